#pragma once
// Starting another program and, when asked, waiting for its end with a time limit. Programs are
// started directly with their argument list: no shell ever reads the arguments, so blanks,
// quotes and shell characters in them reach the program unchanged.
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The exit code reported for a program stopped at the end of its time limit.
inline constexpr uint32_t CCodeSortieDelaiDepasse = 1460;

// A started child process. Freeing it never waits: a child still running is reaped in the
// background once it ends.
class TDetenteurProcessus : public TObjetInterfacable {
public:
    explicit TDetenteurProcessus(uint32_t AIdentifiant = 0) : Identifiant(AIdentifiant) {}
    uint32_t Identifiant;
    bool Termine = false; // reaped

    // Without blocking: True with the exit code when the child has ended.
    bool LireCodeSortie(uint32_t& ACode);
    // Ends the child at once; its exit code then becomes the one given.
    void Terminer();

protected:
    ~TDetenteurProcessus() override;
};

// Met when the process ends, when its deadline passes (it is ended, exit code 1460) or when the
// wait is interrupted (it is ended, exit code 0). Polled by the waiting thread.
class TConditionAttenteFinProcessus : public TImplemente<TObjetInterfacable, IConditionFinDAttente> {
public:
    // ADelaiMs: 0 for no deadline. ACompteur: the millisecond counter (tests drive their own).
    TConditionAttenteFinProcessus(TDetenteurProcessus* AProcessus, int64_t ADelaiMs,
                                  TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes);

    bool EstAtteinte(bool AArretDemande, bool AVerificationDemandee) override;
    // The exit code in the low 32 bits, the timed-out flag in the next byte, the cancelled flag
    // in the byte after.
    uint64_t Resultat() const noexcept;

    bool Fini = false;
    uint32_t CodeSortie = 0;
    bool DelaiDepasse = false;
    bool Annule = false;
    int64_t Echeance;

protected:
    ~TConditionAttenteFinProcessus() override = default;

private:
    TRef<TDetenteurProcessus> FProcessus;
    TLectureCompteurMillisecondes FCompteur;
};

// Starts AProgramme (an absolute path) with AArguments after it on its command line. The child's
// standard output and error go to AFichierSortie when it is not empty. On success the holder, when
// given, receives the child. On failure raises "Impossible de lancer %0:s (%1:d - %2:s)." with
// the program, the system error code and its text when ADeclencherException, else returns False.
bool LancerProgramme(const std::string& AProgramme, const std::vector<std::string>& AArguments,
                     bool ADeclencherException, TDetenteurProcessus* ADetenteur = nullptr,
                     const std::string& AFichierSortie = std::string());

// Starts the program as above and waits for its end; ACodeSortie is 0 until it is known. With a
// wait object the wait runs there, looking at the process every 1000 ms, and an interrupted wait
// ends the process and raises the application-stop exception. Without one the thread waits.
// ADelaiMs (0 or less: none) bounds the wait: at its end the process is ended, ACodeSortie is
// 1460 and the answer False. False also when the program could not be started.
bool LancerProgrammeEtAttendre(const std::string& AProgramme, const std::vector<std::string>& AArguments,
                               bool ADeclencherException, uint32_t& ACodeSortie, IAttente* AAttente,
                               int64_t ADelaiMs, const std::string& AFichierSortie = std::string());

} // namespace qv
