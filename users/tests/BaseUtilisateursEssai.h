#pragma once
// A users base for the tests: its manager, a peer whose proxy list holds the account-protection
// service applied to the base itself, and a few accounts.
#include "CommunProduits/data/tests/FichierZezBaseEssai.h"
#include "users/GestionBaseUtilisateurs.h"
#include "users/ServiceSecurisationCompteBU.h"

#include <fstream>
#include <string>
#include <vector>

namespace essai_uti {

// A profiles file that holds "PROFILS" then the base's rows; anything else does not read.
class TZezBaseUTIEssai : public qv::TZezBaseUTI {
public:
    std::string Fichier;
    qv::TypeModeOuvertureFichier Mode = qv::GOF_Aucun;
    bool Verrouille = false;
    int Ecritures = 0;
    std::string Contenu = "PROFILS";

    void LireBaseDepuisFichiers(const std::string& AFichier, const std::vector<qv::TypeModeOuvertureFichier>& AModes,
                                bool) override {
        if (Verrouille) {
            qv::TGestionnaireResultatVerrouillageFichierUTI::SignalerEchec(AFichier);
        }
        std::ifstream f(AFichier, std::ios::binary);
        std::string texte((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (texte.rfind("PROFILS", 0) != 0)
            throw qv::EExceptionLectureStream(qv::ErreurZez("en-tête inconnu"));
        Contenu = texte;
        Fichier = AFichier;
        Mode = AModes.front();
    }
    void CreerFichier(const std::string& AFichier, qv::TypeModeOuvertureFichier AMode, bool) override {
        Fichier = AFichier;
        Mode = AMode;
        EnregistrerFichier();
    }
    void EnregistrerFichier() override {
        std::ofstream f(Fichier, std::ios::binary);
        if (!(f << Contenu))
            throw qv::Exception("écriture impossible");
        ++Ecritures;
    }
    void EcrireBaseSous(const std::string& AFichier) override { std::ofstream(AFichier, std::ios::binary) << Contenu; }
    void Fermer() override { Mode = qv::GOF_Aucun; }
    qv::TypeModeOuvertureFichier ModeOuvertureCourant() override { return Mode; }
    void EcrireContenu(qv::TFlux& AFlux) override {
        const uint32_t n = static_cast<uint32_t>(Contenu.size());
        AFlux.Ecrire(&n, 4);
        AFlux.Ecrire(Contenu.data(), n);
    }
    void LireContenu(qv::TFlux& AFlux) override {
        uint32_t n = 0;
        AFlux.LireExactement(&n, 4);
        Contenu.assign(n, '\0');
        AFlux.LireExactement(Contenu.data(), n);
    }
};

class TInstanciateurEssai : public qv::TImplemente<qv::TObjetInterfacable, qv::IInstanciateurBaseUTI> {
public:
    std::vector<uint8_t> Genres;
    bool Verrouille = false;
    qv::TypeBasesUtilisateurs CreerBases(uint8_t AGenre) override {
        Genres.push_back(AGenre);
        qv::TypeBasesUtilisateurs b;
        b.Base = qv::CreerBaseXi<qv::TBaseXiUTI>(7, "UTI");
        b.Base->GetChiffreurBase()->SetGestionSecret(
            qv::TGestionSecretChiffrementSymetrique::Creer(essai_fichier_zez::SourceCles(), 0).Get());
        auto zez = qv::Creer<TZezBaseUTIEssai>();
        zez->Verrouille = Verrouille;
        b.ZezBase = zez;
        return b;
    }
};

class TInterlocuteurEssai : public qv::TImplemente<qv::TObjetInterfacable, qv::IInterlocuteur> {
public:
    qv::TListeProxiesServicesInvocables Liste;
    qv::TListeProxiesServicesInvocables& GetListeProxies() override { return Liste; }
    qv::TGestionnaireInvocateursMultiplesCS* GetGestionnaireInvocateursMultiples() override { return nullptr; }
};

inline qv::TRef<qv::IInformationApplication> InformationApplication() {
    return qv::TRef<qv::IInformationApplication>(
        qv::Creer<qv::TInformationApplication>("HALVANE", qv::pvKalendra, qv::GAI_ServeurHttp, qv::TypeVersion{}, 0,
                                               qv::FRANCE, qv::meAucun)
            .Get());
}

inline uint32_t CreerUtilisateur(qv::TBaseXiUTI& ABase, const std::string& ANom, const std::string& ALogin,
                                 const std::string& AMotDePasse, const std::string& AEmail = {}) {
    qv::TypeUtilisateur u;
    u.Nom = ANom;
    u.Email = AEmail;
    u.SecretAuthentification.SurNouvelUtilisateurAvecMotDePasse(qv::TypeLoginOffusque::Create(ALogin),
                                                                qv::TypeMotDePasseOffusque::Create(AMotDePasse));
    ABase.Utilisateurs()->Creer(&u);
    return u.Ident;
}

inline uint32_t CreerSource(qv::TBaseXiUTI& ABase, uint32_t AUtilisateur, qv::TypeGenreSourceConnexion AGenre,
                            const std::string& AIdentifiant, const std::string& ALibelleSysteme,
                            const std::string& ALibelle) {
    qv::IFournisseurChiffreurs& f = *ABase.GetFournisseurChiffreurs();
    qv::TypeSourceConnexionConnue s;
    s.NumeroUtilisateur = AUtilisateur;
    s.Genre = AGenre;
    s.IdentifiantSysteme = qv::TypeChaineChiffree::Create(AIdentifiant, f);
    s.LibelleSysteme = qv::TypeChaineChiffree::Create(ALibelleSysteme, f);
    s.LibelleSaisi = qv::TypeChaineChiffree::Create(ALibelle, f);
    s.DatePremiereConnexion = s.DateDerniereConnexion = 40000;
    ABase.SourcesConnexionConnues()->Creer(&s);
    return s.Ident;
}

} // namespace essai_uti
