#pragma once
// The system's event log: syslog(3). Entries carry the event types of the original log (error,
// warning, information, audit success, audit failure), turned into syslog priorities here.
// Event identifiers and categories have no place in a syslog entry and are not written.
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::plateforme {

// Event types, with the values the callers give them.
inline constexpr uint16_t CEvenementErreur = 1;
inline constexpr uint16_t CEvenementAvertissement = 2;
inline constexpr uint16_t CEvenementInformation = 4;
inline constexpr uint16_t CEvenementSuccesAudit = 8;
inline constexpr uint16_t CEvenementEchecAudit = 16;

// Facility and level of an event type: audits go to the security facility (LOG_AUTH), the rest
// to LOG_DAEMON; an unknown type is an error.
int PrioriteSyslog(uint16_t AType) noexcept;

// The syslog tag of a source name: whitespace, ':', '[' and ']' would end the tag early in the
// readers of the log, so each becomes '_'; an empty name gives an empty tag.
std::string EtiquetteSyslog(std::string_view ANomSource);

// Where the entries go. The default writes through openlog/syslog; tests put their own in place.
class TSortieJournalSysteme {
public:
    virtual ~TSortieJournalSysteme() = default;
    // False when the source cannot be used (nothing is written then).
    virtual bool Enregistrer(const std::string& AEtiquette) = 0;
    virtual void Ecrire(const std::string& AEtiquette, int APriorite, std::string_view ATexte) = 0;
    virtual void Desenregistrer(const std::string& AEtiquette) = 0;
};

// Replaces the process's output (null puts syslog back) and returns the previous one (null for
// syslog). Set it before sources are created and while none writes.
TSortieJournalSysteme* DefinirSortieJournalSysteme(TSortieJournalSysteme* ASortie) noexcept;

// One event source of the log, used by one thread at a time.
class TSourceJournalSysteme {
public:
    TSourceJournalSysteme() = default;
    ~TSourceJournalSysteme() { Desenregistrer(); }
    TSourceJournalSysteme(const TSourceJournalSysteme&) = delete;
    TSourceJournalSysteme& operator=(const TSourceJournalSysteme&) = delete;

    // False, and not registered, when the output refuses the source (an empty or NUL-holding
    // name is refused by syslog's output).
    bool Enregistrer(std::string_view ANomSource);
    bool EstEnregistree() const noexcept { return FEnregistree; }
    // One entry; nothing when not registered.
    void Ecrire(uint16_t AType, std::string_view ATexte);
    void Desenregistrer() noexcept;

private:
    std::string FEtiquette;
    bool FEnregistree = false;
};

} // namespace qv::plateforme
