#include "platform/journal_systeme/JournalSysteme.h"

#include <mutex>
#include <set>
#include <syslog.h>

namespace qv::plateforme {

namespace {

class TSortieSyslog final : public TSortieJournalSysteme {
public:
    bool Enregistrer(const std::string& AEtiquette) override {
        return !AEtiquette.empty() && AEtiquette.find('\0') == std::string::npos;
    }
    void Ecrire(const std::string& AEtiquette, int APriorite, std::string_view ATexte) override {
        std::lock_guard verrou(FMutex);
        // openlog keeps the pointer it is given: the tags live as long as the process, and the
        // tag is set again before each entry since several sources share the one connection.
        const std::string& etiquette = *FEtiquettes.insert(AEtiquette).first;
        if (FEtiquetteCourante != &etiquette) {
            ::openlog(etiquette.c_str(), LOG_PID, LOG_DAEMON);
            FEtiquetteCourante = &etiquette;
        }
        ::syslog(APriorite, "%.*s", static_cast<int>(ATexte.size()), ATexte.data());
    }
    void Desenregistrer(const std::string&) override {}

private:
    std::mutex FMutex;
    std::set<std::string> FEtiquettes;
    const std::string* FEtiquetteCourante = nullptr;
};

TSortieSyslog& Syslog() {
    static TSortieSyslog s;
    return s;
}

TSortieJournalSysteme* GSortie = nullptr; // null: syslog

TSortieJournalSysteme& Sortie() {
    return GSortie ? *GSortie : Syslog();
}

} // namespace

int PrioriteSyslog(uint16_t AType) noexcept {
    switch (AType) {
    case CEvenementAvertissement:
        return LOG_DAEMON | LOG_WARNING;
    case CEvenementInformation:
        return LOG_DAEMON | LOG_INFO;
    case CEvenementSuccesAudit:
        return LOG_AUTH | LOG_NOTICE;
    case CEvenementEchecAudit:
        return LOG_AUTH | LOG_WARNING;
    default:
        return LOG_DAEMON | LOG_ERR;
    }
}

std::string EtiquetteSyslog(std::string_view ANomSource) {
    std::string r(ANomSource);
    for (char& c : r)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == ':' ||
            c == '[' || c == ']')
            c = '_';
    return r;
}

TSortieJournalSysteme* DefinirSortieJournalSysteme(TSortieJournalSysteme* ASortie) noexcept {
    TSortieJournalSysteme* precedente = GSortie;
    GSortie = ASortie;
    return precedente;
}

bool TSourceJournalSysteme::Enregistrer(std::string_view ANomSource) {
    Desenregistrer();
    FEtiquette = EtiquetteSyslog(ANomSource);
    FEnregistree = Sortie().Enregistrer(FEtiquette);
    return FEnregistree;
}

void TSourceJournalSysteme::Ecrire(uint16_t AType, std::string_view ATexte) {
    if (FEnregistree)
        Sortie().Ecrire(FEtiquette, PrioriteSyslog(AType), ATexte);
}

void TSourceJournalSysteme::Desenregistrer() noexcept {
    if (FEnregistree) {
        FEnregistree = false;
        Sortie().Desenregistrer(FEtiquette);
    }
}

} // namespace qv::plateforme
