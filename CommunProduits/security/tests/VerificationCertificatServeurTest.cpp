#include "CommunProduits/security/VerificationCertificatServeur.h"

#include "CommunProduits/security/tests/PkiEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using qv::essai::Pki;

namespace {

struct TEnvironnement {
    essai::TDossierEssai Dossier;
    bool Administrateur = false;
    TEnvironnement() {
        DefinirDossiersMagasinsCertificats((Dossier.Chemin / "machine").string(), (Dossier.Chemin / "utilisateur").string());
        DefinirTestAdministrateurCertificats([this] { return Administrateur; });
    }
    ~TEnvironnement() {
        DefinirDossiersMagasinsCertificats("", "");
        DefinirTestAdministrateurCertificats({});
        DefinirHorlogeCertificats({});
    }
};

void AttendreRefus(const TRef<ICertificat>& ACertificat, const std::vector<TRef<ICertificat>>& AFournis,
                   const TConfirmationInstallationChaine& AConfirmer, const std::string& ADebut) {
    try {
        VerifierCertificatServeurHttps(ACertificat, AFournis, AConfirmer);
        ADD_FAILURE() << "accepté";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind(ADebut, 0), 0u) << e.what();
    }
}

} // namespace

TEST(VerificationCertificatServeur, RefusDansLOrdre) {
    TEnvironnement env;
    AttendreRefus({}, {}, {}, "Le certificat est introuvable.");
    AttendreRefus(CreerCertificat(Pki().ClientSeul), {}, {},
                  "Le certificat ne convient pas car il n'a pas pour rôle de garantir l'identité d'un serveur distant.");
    AttendreRefus(ChargerCertificat(Pki().Serveur->Der()), {}, {},
                  "Le certificat ne convient pas car il n'y a pas de clé privée associée.");
    TRef<ICertificat> serveur = CreerCertificat(Pki().Serveur);
    DefinirHorlogeCertificats([&] { return serveur->GetDebutValidite() - 1000; });
    AttendreRefus(serveur, {}, {}, "Le certificat n'est valide que du ");
    DefinirHorlogeCertificats({});
    // The root is trusted nowhere: refused, even for an administrator who would confirm.
    env.Administrateur = true;
    AttendreRefus(serveur, {CreerCertificat(Pki().Intermediaire)}, [](const auto&) { return true; },
                  "Le certificat ne convient pas (VerifierChaine, 0x800B0109) : ");
}

TEST(VerificationCertificatServeur, ChaineInstalleeSurConfirmation) {
    TEnvironnement env;
    OuvrirMagasinCertificatsSysteme("ROOT", true)->AjouterCertificat(*ChargerCertificat(Pki().Racine->Der()));
    TRef<ICertificat> serveur = CreerCertificat(Pki().Serveur);
    const std::vector<TRef<ICertificat>> fournis = {CreerCertificat(Pki().Intermediaire)};
    const std::string manquant = "Le certificat ne convient pas car le certificat racine ou un certificat "
                                 "intermédiaire est manquant.";
    // Without the intermediate the chain cannot be built.
    AttendreRefus(serveur, {}, {}, "Le certificat ne convient pas (VerifierChaine");
    // Not an administrator; an administrator without confirmation, or who declines.
    int demandes = 0;
    auto confirmer = [&](bool AReponse) {
        return [&demandes, AReponse](const std::vector<TRef<ICertificat>>& AAutorites) {
            ++demandes;
            EXPECT_EQ(AAutorites.size(), 1u);
            EXPECT_EQ(AAutorites[0]->GetObjet(CNomSimple), "FR, Vantrel Essais, Intermediaire Essais");
            return AReponse;
        };
    };
    AttendreRefus(serveur, fournis, confirmer(true), manquant);
    EXPECT_EQ(demandes, 0);
    env.Administrateur = true;
    AttendreRefus(serveur, fournis, {}, manquant);
    AttendreRefus(serveur, fournis, confirmer(false), manquant);
    EXPECT_EQ(demandes, 1);
    EXPECT_TRUE(OuvrirMagasinCertificatsSysteme("CA", true)->ListerCertificats().empty());
    VerifierCertificatServeurHttps(serveur, fournis, confirmer(true));
    EXPECT_EQ(demandes, 2);
    ASSERT_EQ(OuvrirMagasinCertificatsSysteme("CA", true)->ListerCertificats().size(), 1u);
    // Installed: the check passes with nothing supplied and asks nothing.
    env.Administrateur = false;
    VerifierCertificatServeurHttps(serveur);
    EXPECT_EQ(demandes, 2);
}

TEST(VerificationCertificatServeur, AutoSigneSansToucherAuxMagasins) {
    TEnvironnement env;
    auto autoSigne = essai::CreerCertificatEssai(
        {"auto", 9, {{NID_ext_key_usage, "serverAuth"}, {NID_key_usage, "digitalSignature,keyEncipherment"}}}, nullptr);
    TRef<ICertificat> c = CreerCertificat(autoSigne);
    AttendreRefus(c, {}, {}, "Le certificat ne convient pas (VerifierChaine");
    OuvrirMagasinCertificatsSysteme("ROOT", true)->AjouterCertificat(*ChargerCertificat(autoSigne->Der()));
    VerifierCertificatServeurHttps(c, {}, [](const auto&) -> bool { throw std::logic_error("demande inattendue"); });
    EXPECT_TRUE(OuvrirMagasinCertificatsSysteme("CA", true)->ListerCertificats().empty());
}
