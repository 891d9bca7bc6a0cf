#pragma once
// Whether a certificate can serve HTTPS on this machine: server-authentication usage, a private
// key, within its validity, and a chain up to an authority the machine trusts (the system's bundle
// or the machine's "ROOT" store). The chain's authorities that the machine's "ROOT" and "CA"
// stores do not hold yet are added to "CA", by an administrator, and only when the confirmation
// function agrees (without one, nothing is installed and the check refuses).
#include "CommunProduits/security/Certificats.h"

#include <functional>

namespace qv {

inline constexpr const char* SCertificatIntrouvablePourHttps = "Le certificat est introuvable.";
inline constexpr const char* SCertificatPasServeur =
    "Le certificat ne convient pas car il n'a pas pour rôle de garantir l'identité d'un serveur distant.";
inline constexpr const char* SCertificatSansClePrivee =
    "Le certificat ne convient pas car il n'y a pas de clé privée associée.";
inline constexpr const char* SCertificatValiditeDates = "Le certificat n'est valide que du %0:s au %1:s.";
inline constexpr const char* SCertificatNeConvientPas = "Le certificat ne convient pas (%2:s, 0x%0:.8x) : %1:s";
inline constexpr const char* SCertificatChaineManquante =
    "Le certificat ne convient pas car le certificat racine ou un certificat intermédiaire est manquant. Veuillez "
    "retenter l'opération en exécutant l'application en tant qu'administrateur Windows.";

// The authorities to add to the machine's "CA" store; true to add them.
using TConfirmationInstallationChaine = std::function<bool(const std::vector<TRef<ICertificat>>& AAutorites)>;

// ACertificatsFournis: certificates that came with it (a PKCS#12 file's others) to build the chain.
void VerifierCertificatServeurHttps(const TRef<ICertificat>& ACertificat,
                                    const std::vector<TRef<ICertificat>>& ACertificatsFournis = {},
                                    const TConfirmationInstallationChaine& AConfirmer = {});

// The administrator test of the check (tests replace it); empty goes back to the process's own.
void DefinirTestAdministrateurCertificats(std::function<bool()> ATest);

} // namespace qv
