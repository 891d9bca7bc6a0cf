#include "CommunProduits/security/VerificationCertificatServeur.h"

#include "CommunProduits/base/AidesDiagnostic.h"
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/Format.h"
#include "platform/crypto/Certificats.h"

#include <mutex>

namespace qv {

namespace {

std::mutex GVerrou;
std::function<bool()> GTestAdministrateur;

bool Administrateur() {
    std::function<bool()> test;
    {
        std::lock_guard verrou(GVerrou);
        test = GTestAdministrateur;
    }
    return test ? test() : EstAdministrateur();
}

std::string DateLocale(int64_t AInstant) {
    return FormaterDate("dd/mm/yyyy", HorlogeVersDateHeure(AInstant, false));
}

plateforme::TCertificatsX509 Natifs(const std::vector<TRef<ICertificat>>& ACertificats) {
    plateforme::TCertificatsX509 r;
    for (const auto& c : ACertificats)
        r.push_back(c->GetContexteCertificat());
    return r;
}

} // namespace

void DefinirTestAdministrateurCertificats(std::function<bool()> ATest) {
    std::lock_guard verrou(GVerrou);
    GTestAdministrateur = std::move(ATest);
}

void VerifierCertificatServeurHttps(const TRef<ICertificat>& ACertificat,
                                    const std::vector<TRef<ICertificat>>& ACertificatsFournis,
                                    const TConfirmationInstallationChaine& AConfirmer) {
    if (!ACertificat)
        throw Exception(SCertificatIntrouvablePourHttps);
    if ((ACertificat->GetUsagesEtendus() & CUsageEtenduServeur) == 0)
        throw Exception(SCertificatPasServeur);
    if (!ACertificat->AClePrivee())
        throw Exception(SCertificatSansClePrivee);
    const int64_t maintenant = MaintenantCertificats();
    if (maintenant < ACertificat->GetDebutValidite() || maintenant > ACertificat->GetFinValidite())
        throw Exception(Formater(SCertificatValiditeDates, {DateLocale(ACertificat->GetDebutValidite()),
                                                            DateLocale(ACertificat->GetFinValidite())}));

    TRef<IMagasinCertificats> racines = OuvrirMagasinCertificatsSysteme("ROOT", true);
    TRef<IMagasinCertificats> autorites = OuvrirMagasinCertificatsSysteme("CA", true);
    // Trusted: the system's bundle and the machine's roots. Helpers: the machine's intermediate
    // authorities and what came with the certificate. An untrusted chain is refused.
    std::vector<TRef<ICertificat>> aides = autorites->ListerCertificats();
    aides.insert(aides.end(), ACertificatsFournis.begin(), ACertificatsFournis.end());
    plateforme::TCertificatsX509 chaine;
    std::string erreur;
    if (!plateforme::VerifierChaine(*ACertificat->GetContexteCertificat(), Natifs(aides),
                                    Natifs(racines->ListerCertificats()), InstantVersUnix(maintenant), chaine, erreur))
        throw Exception(Formater(SCertificatNeConvientPas,
                                 {static_cast<unsigned long>(0x800B0109), erreur, "VerifierChaine"}));

    std::vector<TRef<ICertificat>> manquants;
    for (size_t i = 1; i < chaine.size(); ++i) {
        TRef<ICertificat> element = CreerCertificat(chaine[i]);
        const std::vector<uint8_t> empreinte = element->GetEmpreinte(CAlgoSHA1);
        if (racines->ChercherParEmpreinte(empreinte) || autorites->ChercherParEmpreinte(empreinte))
            continue;
        // A root of the system's bundle is known to every client of the machine already.
        if (i + 1 == chaine.size() && chaine[i]->NomSujet(plateforme::TFormeNom::X500) ==
                                          chaine[i]->NomEmetteur(plateforme::TFormeNom::X500))
            continue;
        manquants.push_back(element);
    }
    if (manquants.empty())
        return;
    if (!Administrateur() || !AConfirmer || !AConfirmer(manquants))
        throw Exception(SCertificatChaineManquante);
    for (const TRef<ICertificat>& c : manquants)
        autorites->AjouterCertificat(*ChargerCertificat(c->GetEncode()));
}

} // namespace qv
