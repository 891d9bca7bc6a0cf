#include "web-server/core/ProcessusExternes.h"

#include "platform/processus/Lancement.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

namespace qv {

namespace {
// A child nobody waits for any more is reaped in the background so that it leaves no zombie.
void RecupererEnArrierePlan(uint32_t AIdentifiant) {
    std::thread([AIdentifiant] {
        int code = 0;
        plateforme::AttendreFinProgramme(AIdentifiant, code);
    }).detach();
}
} // namespace

// ---- TDetenteurProcessus

bool TDetenteurProcessus::LireCodeSortie(uint32_t& ACode) {
    if (Termine || Identifiant == 0)
        return false;
    int code = 0;
    const int etat = plateforme::EtatFinProgramme(Identifiant, code);
    if (etat == 0)
        return false;
    Termine = true;
    ACode = etat > 0 ? static_cast<uint32_t>(code) : 0;
    return true;
}

void TDetenteurProcessus::Terminer() {
    if (Termine || Identifiant == 0)
        return;
    plateforme::TerminerProgramme(Identifiant);
    int code = 0;
    plateforme::AttendreFinProgramme(Identifiant, code);
    Termine = true;
}

TDetenteurProcessus::~TDetenteurProcessus() {
    uint32_t code = 0;
    if (Identifiant != 0 && !Termine && !LireCodeSortie(code))
        RecupererEnArrierePlan(Identifiant);
}

// ---- TConditionAttenteFinProcessus

TConditionAttenteFinProcessus::TConditionAttenteFinProcessus(TDetenteurProcessus* AProcessus, int64_t ADelaiMs,
                                                             TLectureCompteurMillisecondes ACompteur)
    : Echeance(ADelaiMs != 0 ? ACompteur() + ADelaiMs : std::numeric_limits<int64_t>::max()),
      FProcessus(AProcessus), FCompteur(ACompteur) {}

bool TConditionAttenteFinProcessus::EstAtteinte(bool AArretDemande, bool) {
    if (Fini)
        return true;
    uint32_t code = 0;
    if (FProcessus->LireCodeSortie(code)) {
        CodeSortie = code;
        Fini = true;
        return true;
    }
    if (AArretDemande) {
        Annule = true;
        Fini = true;
        FProcessus->Terminer();
        return true;
    }
    if (Echeance != std::numeric_limits<int64_t>::max() && FCompteur() > Echeance) {
        DelaiDepasse = true;
        CodeSortie = CCodeSortieDelaiDepasse;
        Fini = true;
        FProcessus->Terminer();
        return true;
    }
    return false;
}

uint64_t TConditionAttenteFinProcessus::Resultat() const noexcept {
    return uint64_t{CodeSortie} | (uint64_t{DelaiDepasse} << 32) | (uint64_t{Annule} << 40);
}

// ---- Starting

bool LancerProgramme(const std::string& AProgramme, const std::vector<std::string>& AArguments,
                     bool ADeclencherException, TDetenteurProcessus* ADetenteur,
                     const std::string& AFichierSortie) {
    std::vector<std::string> argv;
    argv.reserve(AArguments.size() + 1);
    argv.push_back(AProgramme);
    argv.insert(argv.end(), AArguments.begin(), AArguments.end());
    uint32_t id = 0;
    const int e = plateforme::LancerProgramme(AProgramme, argv, AFichierSortie, id);
    if (e != 0) {
        if (ADeclencherException)
            throw EOSError("Impossible de lancer " + AProgramme + " (" + std::to_string(e) + " - " +
                           std::strerror(e) + ").");
        return false;
    }
    if (ADetenteur) {
        ADetenteur->Identifiant = id;
        ADetenteur->Termine = false;
    } else
        RecupererEnArrierePlan(id);
    return true;
}

bool LancerProgrammeEtAttendre(const std::string& AProgramme, const std::vector<std::string>& AArguments,
                               bool ADeclencherException, uint32_t& ACodeSortie, IAttente* AAttente,
                               int64_t ADelaiMs, const std::string& AFichierSortie) {
    ACodeSortie = 0;
    TRef<TDetenteurProcessus> processus = Creer<TDetenteurProcessus>();
    if (!LancerProgramme(AProgramme, AArguments, ADeclencherException, processus.Get(), AFichierSortie))
        return false;
    if (AAttente) {
        TRef<TConditionAttenteFinProcessus> condition =
            Creer<TConditionAttenteFinProcessus>(processus.Get(), ADelaiMs > 0 ? ADelaiMs : 0);
        AAttente->Attendre(condition.Get(), 1000);
        if (condition->Annule)
            throw CreerExceptionArretApplication();
        ACodeSortie = condition->CodeSortie;
        return !condition->DelaiDepasse;
    }
    // No wait object: this thread waits; the child is looked at every few milliseconds.
    const int64_t echeance = ADelaiMs > 0 ? LireCompteurMillisecondes() + ADelaiMs : 0;
    uint32_t code = 0;
    while (!processus->LireCodeSortie(code)) {
        if (echeance != 0 && LireCompteurMillisecondes() > echeance) {
            processus->Terminer();
            ACodeSortie = CCodeSortieDelaiDepasse;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ACodeSortie = code;
    return true;
}

} // namespace qv
