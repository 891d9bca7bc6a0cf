#include "CommunProduits/base/SignauxArret.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Guid.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "CommunProduits/base/Offuscation.h"

#include "platform/service/MessagesProcessus.h"
#include "platform/service/Signaux.h"

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <unicode/ustring.h>
#include <unistd.h>

namespace qv {

namespace {

std::string ChangerCasse(std::string_view ATexte, bool AMajuscules) {
    std::u16string source = Utf8VersUtf16(ATexte);
    std::u16string resultat(source.size() + 16, u'\0');
    for (int essai = 0; essai < 2; ++essai) {
        UErrorCode erreur = U_ZERO_ERROR;
        auto f = AMajuscules ? u_strToUpper : u_strToLower;
        // "" is the root locale: no language-specific rule (Turkish i, Lithuanian dots).
        int32_t n = f(reinterpret_cast<UChar*>(resultat.data()), static_cast<int32_t>(resultat.size()),
                      reinterpret_cast<const UChar*>(source.data()), static_cast<int32_t>(source.size()), "",
                      &erreur);
        if (erreur == U_BUFFER_OVERFLOW_ERROR) {
            resultat.assign(static_cast<size_t>(n), u'\0');
            continue;
        }
        if (U_FAILURE(erreur))
            break;
        resultat.resize(static_cast<size_t>(n));
        return Utf16VersUtf8(resultat);
    }
    return std::string(ATexte);
}

} // namespace

// ---- Stop --------------------------------------------------------------------------------------

void TGestionArretAppGraphique::DemanderArret() {
    if (IApplicationBoucle* boucle = ApplicationBoucle())
        boucle->Terminate();
}

TGestionSignauxArretApp::TGestionSignauxArretApp(TRef<IGestionArretApp> AGestionArret)
    : FGestionArret(std::move(AGestionArret)) {}

bool TGestionSignauxArretApp::TraiterSignal(uint32_t ATypeSignal) {
    switch (ATypeSignal) {
    case plateforme::CEvenementCtrlC:
    case plateforme::CEvenementCtrlBreak:
    case plateforme::CEvenementFermeture:
    case plateforme::CEvenementFinSession:
    case plateforme::CEvenementArretSysteme:
        if (FGestionArret)
            FGestionArret->DemanderArret();
        return true;
    default:
        return false;
    }
}

namespace {

struct TEtatSignaux {
    std::mutex Verrou;
    TRef<IGestionSignauxArretApp> Gestion;
    std::unique_ptr<plateforme::TInterceptionSignaux> Interception;
    bool Enregistre = false;
};

TEtatSignaux& EtatSignaux() {
    static TEtatSignaux e;
    return e;
}

bool SurSignalConsole(int ASignal) {
    TRef<IGestionSignauxArretApp> gestion;
    {
        auto& e = EtatSignaux();
        std::lock_guard l(e.Verrou);
        gestion = e.Gestion;
    }
    uint32_t evenement = plateforme::EvenementConsolePourSignal(ASignal);
    return gestion && evenement != plateforme::CEvenementAucun && gestion->TraiterSignal(evenement);
}

void FinaliserSignaux() {
    DefinirGestionSignaux({});
}

} // namespace

void DefinirGestionSignaux(TRef<IGestionSignauxArretApp> AGestionSignaux) {
    auto& e = EtatSignaux();
    std::unique_ptr<plateforme::TInterceptionSignaux> ancienne;
    {
        std::lock_guard l(e.Verrou);
        e.Gestion = AGestionSignaux;
        if (!AGestionSignaux)
            ancienne = std::move(e.Interception);
        if (AGestionSignaux && !e.Enregistre) {
            e.Enregistre = true;
            TClasseFinalisable::EnregistrerClasseFinalisable(&FinaliserSignaux, cfFinalisationTardive);
        }
    }
    // Joined outside the lock: the signal thread takes it to find the handler.
    ancienne.reset();
    if (AGestionSignaux && !e.Interception) {
        try {
            e.Interception = std::make_unique<plateforme::TInterceptionSignaux>(plateforme::SignauxConsole(),
                                                                                &SurSignalConsole);
        } catch (const std::system_error& x) {
            throw CreerExceptionAvecMessage(SErreurInterneSysteme, static_cast<uint32_t>(x.code().value()),
                                            "signalfd");
        }
    }
}

void InstallerGestionSignauxArret(TRef<IGestionArretApp> AGestionArret) {
    if (AGestionArret)
        DefinirGestionSignaux(TRef<IGestionSignauxArretApp>(Creer<TGestionSignauxArretApp>(AGestionArret)));
    else
        DefinirGestionSignaux({});
}

// ---- Messages between processes ------------------------------------------------------------------

namespace {

struct TRegistreMessages {
    std::mutex Verrou;
    std::map<std::string, uint32_t> ParNom;
    std::map<uint32_t, std::string> ParIdentifiant;
    uint32_t Prochain = 0xC000;
};

TRegistreMessages& RegistreMessages() {
    static TRegistreMessages r;
    return r;
}

bool NomDuMessage(uint32_t AMessage, std::string& ANom) {
    auto& r = RegistreMessages();
    std::lock_guard l(r.Verrou);
    auto i = r.ParIdentifiant.find(AMessage);
    if (i == r.ParIdentifiant.end())
        return false;
    ANom = i->second;
    return true;
}

uint32_t IdentifiantDuMessage(const std::string& ANom) {
    auto& r = RegistreMessages();
    std::lock_guard l(r.Verrou);
    auto i = r.ParNom.find(ANom);
    return i == r.ParNom.end() ? 0 : i->second;
}

} // namespace

std::string NomOperationInterProcessus(TypeOperationInterProcessus AOperation) {
    switch (AOperation) {
    case OIP_ArretDemande:
        return "OIP_ArretDemande";
    }
    return std::to_string(static_cast<int>(AOperation));
}

uint32_t EnregistrerMessageInterProcessus(const std::string& ANomMessage) {
    if (ANomMessage.empty() || ANomMessage.size() > plateforme::CLongueurMaxNomMessage)
        return 0;
    auto& r = RegistreMessages();
    std::lock_guard l(r.Verrou);
    auto [i, nouveau] = r.ParNom.try_emplace(ANomMessage, r.Prochain);
    if (nouveau) {
        r.ParIdentifiant.emplace(r.Prochain, ANomMessage);
        ++r.Prochain;
    }
    return i->second;
}

uint32_t MessageInterProcessus(const std::string& ANom, TypeOperationInterProcessus AOperation) {
    return EnregistrerMessageInterProcessus(
        Formater("%s#%s", {ChangerCasse(ANom, false), NomOperationInterProcessus(AOperation)}));
}

uint32_t SessionProcessus() {
    return plateforme::SessionProcessus();
}

void DiffuserMessageInterProcessus(uint32_t AMessage, bool AAvecSession) {
    plateforme::TMessageProcessus message;
    if (!NomDuMessage(AMessage, message.Nom))
        return;
    message.Param1 = AAvecSession ? SessionProcessus() : 0;
    std::string dossier;
    if (plateforme::DossierExecution(dossier) != 0)
        return;
    plateforme::DiffuserMessageProcessus(dossier, message);
}

namespace {

struct TEtatReception {
    std::mutex Verrou;
    std::unique_ptr<plateforme::TRecepteurMessagesProcessus> Recepteur;
    TRef<IGestionArretApp> GestionArret;
    uint32_t MessageArret = 0;
    bool Enregistre = false;
};

TEtatReception& EtatReception() {
    static TEtatReception e;
    return e;
}

void SurMessageRecu(const plateforme::TMessageProcessus& AMessage) {
    uint32_t identifiant = IdentifiantDuMessage(AMessage.Nom);
    if (identifiant == 0)
        return; // a message this program does not know
    TRef<IGestionArretApp> arret;
    uint32_t messageArret;
    {
        auto& e = EtatReception();
        std::lock_guard l(e.Verrou);
        arret = e.GestionArret;
        messageArret = e.MessageArret;
    }
    if (identifiant == messageArret && arret) {
        arret->DemanderArret();
        return;
    }
    if (IApplicationBoucle* boucle = ApplicationBoucle())
        boucle->PosterMessage({identifiant, AMessage.Param1, AMessage.Param2});
}

} // namespace

void DemarrerReceptionMessagesInterProcessus(TRef<IGestionArretApp> AGestionArret) {
    ArreterReceptionMessagesInterProcessus();
    uint32_t messageArret = MessageInterProcessus(TLigneDeCommande::ParamStr(0), OIP_ArretDemande);
    std::string dossier;
    if (int code = plateforme::DossierExecution(dossier))
        throw CreerExceptionAvecMessage(SErreurInterneSysteme, static_cast<uint32_t>(code), "mkdir");
    auto& e = EtatReception();
    {
        std::lock_guard l(e.Verrou);
        e.GestionArret = AGestionArret;
        e.MessageArret = messageArret;
        if (!e.Enregistre) {
            e.Enregistre = true;
            TClasseFinalisable::EnregistrerClasseFinalisable(&ArreterReceptionMessagesInterProcessus,
                                                             cfFinalisationTardive);
        }
    }
    try {
        auto recepteur = std::make_unique<plateforme::TRecepteurMessagesProcessus>(
            plateforme::CheminRecepteurProcessus(dossier, ::getpid()), &SurMessageRecu);
        std::lock_guard l(e.Verrou);
        e.Recepteur = std::move(recepteur);
    } catch (const std::system_error& x) {
        throw CreerExceptionAvecMessage(SErreurInterneSysteme, static_cast<uint32_t>(x.code().value()),
                                        "bind");
    }
}

void ArreterReceptionMessagesInterProcessus() {
    auto& e = EtatReception();
    std::unique_ptr<plateforme::TRecepteurMessagesProcessus> recepteur;
    {
        std::lock_guard l(e.Verrou);
        recepteur = std::move(e.Recepteur);
        e.GestionArret = nullptr;
        e.MessageArret = 0;
    }
    // Joined outside the lock: the receiving thread takes it.
    recepteur.reset();
}

// ---- Instance guard ------------------------------------------------------------------------------

TGestionInstancesApplication::TGestionInstancesApplication(
    TRef<IInformationApplication> AInformationApplication, TRef<IContexteExecution> AContexteExecution,
    bool AGlobal, int32_t ANombreComposantesVersion, const std::string& ASuffixe) {
    std::string version =
        TypeVersion(AInformationApplication->GetVersion(), ANombreComposantesVersion, true).EnChaine(".", 0);
    std::string nom = Formater(
        "%s %s %s", {AInformationApplication->GetNomApplication(), version, AContexteExecution->GetNom()});
    FNomInstance = Formater("%s\\%s%s", {AGlobal ? "Global" : "Local", nom, ASuffixe});
    FMessageActivation = EnregistrerMessageInterProcessus(FNomInstance);
}

std::string TGestionInstancesApplication::NomSlot(int32_t AIndice) const {
    return AIndice > 1 ? FNomInstance + std::to_string(AIndice) : FNomInstance;
}

int TGestionInstancesApplication::PrendreSlot(int32_t AIndice, plateforme::TSlotInstance& ASlot) const {
    std::string dossier;
    if (int code = plateforme::DossierExecution(dossier))
        return code;
    return ASlot.Prendre(dossier + "/" + plateforme::NomFichierObjet(NomSlot(AIndice)) + ".verrou");
}

bool TGestionInstancesApplication::ReserverInstance(int32_t ANombreMax) {
    if (FSemaphore.EstPris())
        return true;
    for (int32_t i = 1; i <= ANombreMax; ++i) {
        plateforme::TSlotInstance slot;
        if (PrendreSlot(i, slot) == 0) {
            FSemaphore = std::move(slot);
            return true;
        }
    }
    return false;
}

bool TGestionInstancesApplication::AutreInstanceLancee(int32_t ANombreMax) {
    for (int32_t i = 1; i <= ANombreMax; ++i) {
        plateforme::TSlotInstance slot;
        if (PrendreSlot(i, slot) != 0)
            return true;
    }
    return false;
}

bool TGestionInstancesApplication::ControlerInstance(int32_t ANombreMax, std::string& AMessage,
                                                     bool ANotifier) {
    AMessage.clear();
    if (ReserverInstance(ANombreMax))
        return true;
    AMessage = ANombreMax == 1 ? std::string(SInstanceUnique) : Formater(SInstancesMax, {ANombreMax});
    if (ANotifier && FMessageActivation != 0)
        DiffuserMessageInterProcessus(FMessageActivation, true);
    return false;
}

// ---- Execution context ---------------------------------------------------------------------------

std::string NomContexteParDefaut() {
    auto empreinte = HacherChaineMD5(ChangerCasse(TLigneDeCommande::ParamStr(0), true));
    return TGuid::DepuisOctets(empreinte.data()).ToString();
}

TRef<IContexteExecution> CreerContexteExecution(const std::string& aCommutateur, uint8_t AIndicateur,
                                                const std::string& ANom, bool AGenererNom,
                                                bool AAutoriserAbsence) {
    std::string nom = ANom;
    // A switch without a value (the last argument, or followed by another switch) is missing too.
    if (nom.empty() && (!TLigneDeCommande::ValeurParam(aCommutateur, nom) || nom.empty())) {
        if (AGenererNom)
            nom = NomContexteParDefaut();
        else if (AAutoriserAbsence)
            return {};
        else
            throw Exception(SParametresExecutionAbsents);
    }
    return Creer<TContexteExecution>(AIndicateur, std::move(nom));
}

} // namespace qv
