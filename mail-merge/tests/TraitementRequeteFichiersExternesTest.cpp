#include "mail-merge/TraitementRequeteFichiersExternes.h"

#include "CommunProduits/security/CryptageInternet.h"
#include "CommunProduits/security/Hachage.h"
#include "web-server/sessions/EnveloppeEchange.h"
#include "fuzz/GestionSansRsa.h"
#include "mail-merge/CacheFichiersExternes.h"
#include "web-server/core/tests/JournalEssai.h"
#include "web-server/project/FichiersExternesStockage.h"
#include "web-server/project/tests/FichiersExternesEssai.h"
#include "web-server/project/tests/ServeurPagesEssai.h"
#include "web-server/sessions/tests/SessionsEssai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace qv;
using namespace essai_fichiers_externes;

namespace {

// The product's side for the tests: a token "n<k>" is record k, whose answer the test sets.
class TTraitementEssai : public TTraitementRequeteFichiersExternes {
public:
    TTraitementEssai(TGestionnaireFichiersPubliesPontrel* APublies, TRef<ICustomJournal> AJournal, TBaseXi* ABase,
                     TGestionnaireSessionsHttp* ASessions = nullptr)
        : TTraitementRequeteFichiersExternes(APublies, ASessions, std::move(AJournal)), FBase(ABase) {}
    std::map<uint32_t, TInfosFichierExterne> Reponses;
    uint32_t DernieresOptions = 0;
    uint32_t SansDroit = 0;
    std::vector<uint32_t> Autorises;

protected:
    TBaseXi* Base() override { return FBase; }
    TypeElementJSON DecoderAvecSession(const std::string& AJeton, uint32_t ASession, uint32_t& AOptions) override {
        AOptions = 0;
        if (AJeton.size() < 2 || AJeton[0] != 'n')
            return TTraitementRequeteFichiersExternes::DecoderAvecSession(AJeton, ASession, AOptions);
        return TypeElementJSON::Create(static_cast<uint32_t>(std::stoul(AJeton.substr(1))), 1);
    }
    std::unique_ptr<TInfosFichierExterne> CreerInfosFichierExterne(const TypeElementJSON& AElement, uint32_t,
                                                                  uint32_t AOptions) override {
        DernieresOptions = AOptions;
        auto it = Reponses.find(AElement.Numero);
        return it == Reponses.end() ? nullptr : std::make_unique<TInfosFichierExterne>(it->second);
    }
    // A token {"N": k} is record k.
    TypeElementJSON ElementDeJSONENT(const plateforme::TObjetJson& AObjet) override { return Element(AObjet); }
    TypeElementJSON ElementDeJSONSession(const plateforme::TObjetJson& AObjet, uint32_t) override { return Element(AObjet); }
    static TypeElementJSON Element(const plateforme::TObjetJson& AObjet) {
        int64_t n = 0;
        return EntierMembre(AObjet, "N", n) ? TypeElementJSON::Create(static_cast<uint32_t>(n), 1) : TypeElementJSON{};
    }
    bool VerificationDroitFichierExterne(const TypeElementJSON& AElement, uint32_t) override {
        return AElement.Numero != SansDroit;
    }
    void SurFichierAutorise(const TypeElementJSON& AElement, uint32_t) override { Autorises.push_back(AElement.Numero); }

private:
    TBaseXi* FBase;
};

TInfosFichierExterne Fichier(uint32_t ANumero, std::string ALibelle = {}) {
    TInfosFichierExterne r;
    r.NumeroFichier = ANumero;
    r.Libelle = std::move(ALibelle);
    return r;
}

TInfosFichierExterne Adresse(std::string AUrl) {
    TInfosFichierExterne r;
    r.ReponseUrl = TRIFE_URL;
    r.Url = std::move(AUrl);
    return r;
}

class RequeteFichiersExternes : public ::testing::Test {
protected:
    TDossierTemporaire D;
    std::unique_ptr<TBaseXiFichiers> BaseXi = CreerBaseXi<TBaseXiFichiers>(1);
    TRef<TZezBase> Base;
    std::unique_ptr<TGestionnaireFichiersPubliesPontrel> Publies = std::make_unique<TGestionnaireFichiersPubliesPontrel>(false);
    TRef<essai::TJournalTraces<>> Journal = Creer<essai::TJournalTraces<>>();
    TRef<TTraitementEssai> Traitement;
    essai::TServeurPagesEssai Serveur;
    TGestionnaireCacheFichiersExternes* Cache = nullptr;
    uint32_t Photo = 0, Page = 0;
    // The web sessions whose keys encipher the links.
    TParametresSessionsHttp Parametres;
    TRef<TListeJournauxHttp> Journaux = Creer<TListeJournauxHttp>(nullptr, "Essai");
    TDictionnaireExtensions Extensions;
    std::unique_ptr<essai::TGestionnaireEssai> Sessions;
    essai::TRequeteEssai Requete;

    void SetUp() override {
        BaseXi->Fichiers->SetGestionFichierPhysique(TRef<IGestionFichierPhysiqueFichierExterne>(
            Creer<TGestionFichierPhysiqueFichierExterneNativeWindows>(
                TRef<IGestionChiffrementAsymCertificatBasNiveau>(Creer<essai::TGestionSansRsa>().Get()),
                TRef<IInstanciateurConfigurationFichierExterne>(Creer<TInstanciateurEssai>(D.Nom()).Get()), false)
                .Get()));
        BaseXi->Fichiers->InitialiserGestionFichierPhysique(D.Nom("base.zz"));
        Photo = Ajouter(GPhoto, "Eleves\\a.jpg", "JPEG-octets");
        Page = Ajouter(GPhoto, "Eleves\\p.bin", "<html><script>x</script></html>");
        Base = Creer<TZezBase>(1, BaseXi.get(), 0, nullptr, nullptr);
        Publies->AffecterBase(Base.Get());
        Cache = new TGestionnaireCacheFichiersExternes(Base.Get(), BaseXi.get());
        Base->AjouterEtat(CEtatChargee);
        Base->DeclencherEvenement(evt_ChargementBaseChange);

        Extensions.Ajouter<IBlackListServeurHttp>(Creer<essai::TBlackListEssai>());
        Sessions = std::make_unique<essai::TGestionnaireEssai>(Parametres, Journaux, &Extensions);
        Sessions->SetBase(BaseXi.get());
        Sessions->Activer();
        Traitement = Creer<TTraitementEssai>(Publies.get(), TRef<ICustomJournal>(Journal.Get()), BaseXi.get(),
                                             Sessions.get());
        Traitement->Reponses[1] = Fichier(Photo, "photo.jpg");
        Traitement->Reponses[2] = Fichier(Photo);
        Traitement->Reponses[2].Autorise = false;
        Traitement->Reponses[3] = Adresse("www.exemple.fr/x?a=1");
        Traitement->Reponses[4] = Adresse("ftp://hote/x");
        // A file the published list does not hold.
        Traitement->Reponses[5] = Fichier(9999);
        Traitement->Reponses[6] = Fichier(Photo);
        Traitement->SansDroit = 6;
        Traitement->Reponses[7] = Fichier(Page, "page.html");
        Traitement->Reponses[8] = TInfosFichierExterne{};
        Traitement->Reponses[8].ReponseUrl = TRIFE_NOTFOUND;
        Serveur.Aiguilleur->AjouterFiltre(std::make_unique<TFiltreRequeteFichiersExternes>(),
                                          TRef<ITraitementRequeteHttp>(Traitement.Get()));
        Serveur.Demarrer();
    }
    void TearDown() override {
        Sessions.reset();
        Publies.reset();
        Base->Detruire();
        Base = nullptr;
        BaseXi.reset();
        // The cache's timer made the process's task registry: gone before the static objects.
        TSingletonTachesPlanifiees::Finaliser();
    }
    uint32_t Ajouter(uint32_t AGenre, const std::string& AChemin, const std::string& AContenu) {
        const std::vector<uint8_t> octets(AContenu.begin(), AContenu.end());
        TypeFichierExterne f;
        f.Genre = AGenre;
        f.CheminRelatif_ = AChemin;
        f.Taille = static_cast<int64_t>(octets.size());
        f.Checksum = HacherMD5(octets);
        const uint32_t n = BaseXi->Fichiers->Creer(f);
        BaseXi->Fichiers->EcrireContenuFichier(n, f, octets);
        return n;
    }
    std::string Get(const std::string& AChemin) { return Serveur.Curl(Serveur.Url(AChemin)); }
    bool Trace(const std::string& ADebut) {
        return std::any_of(Journal->Traces.begin(), Journal->Traces.end(),
                           [&](const std::string& t) { return t.rfind(ADebut, 0) == 0; });
    }
};

std::string Statut(const std::string& AReponse) { return AReponse.substr(9, 3); }

TEST_F(RequeteFichiersExternes, FichierPublieAvecLeTypeDeSonLibelle) {
    Cache->TableInfosFichierCache().Ajouter(Photo, EFX_ATransferer);
    for (const char* prefixe : {"/fichiersexternes/", "/FichiersExternes/", "/fichiersexternes_"}) {
        const std::string r = Get(std::string(prefixe) + "n1/photo.jpg?Session=12");
        EXPECT_EQ(Statut(r), "200") << prefixe << r;
        EXPECT_NE(r.find("Content-Type: image/jpeg"), std::string::npos) << r;
        EXPECT_EQ(r.substr(r.size() - 11), "JPEG-octets");
    }
    uint32_t article;
    TypeInfosFichierATraiter infos;
    ASSERT_TRUE(Cache->TableInfosFichierCache().Chercher(Photo, article, infos));
    EXPECT_EQ(infos.FPriorite, 2u) << "a browser waits for it";
    EXPECT_EQ(Traitement->Autorises, (std::vector<uint32_t>{1, 1, 1}));
}

TEST_F(RequeteFichiersExternes, RefusEtRedirections) {
    struct Cas {
        const char* Chemin;
        const char* Statut;
        const char* Attendu; // a header line or a trace
    } cas[] = {
        {"/fichiersexternes/n1/photo.jpg", "404", "TTraitementRequeteFichiersExternes.Verifier> Numéro session 0 "},
        {"/fichiersexternes/n1/photo.jpg?Session=abc", "404", "TTraitementRequeteFichiersExternes.Verifier> Numéro session 0 "},
        {"/fichiersexternes/n1?Session=3", "404", "TTraitementRequeteFichiersExternes.Verifier> LElementJSON.Numero = 0; session: 3"},
        // The product forbids it, or knows nothing of the record: the empty portrait's status.
        {"/fichiersexternes/n99/x?Session=3", "451", "451"},
        {"/fichiersexternes/n2/x?Session=3", "451", "451"},
        {"/fichiersexternes/n3/x?Session=3", "302", "Location: http://www.exemple.fr/x?a=1"},
        {"/fichiersexternes/n4/x?Session=3", "302", "Location: ftp://hote/x"},
        {"/fichiersexternes/n5/d.pdf?Session=3", "404", "TTraitementRequeteFichiersExternes.Verifier> NOT Assigned (lInfos); session: 3"},
        {"/fichiersexternes/n6/x?Session=3", "404", "TTraitementRequeteFichiersExternes.Verifier> VerificationDroitFichierExterne - Pas le droit"},
        {"/fichiersexternes/n8/x?Session=3", "404", "TTraitementRequeteFichiersExternes.Verifier> dernier else; session: 3"},
        {"/fichiersexternes/ent/zz/x", "404", "TTraitementRequeteFichiersExternes.Verifier> LElementJSON.Numero = 0; session: 0"},
    };
    for (const Cas& c : cas) {
        Journal->Traces.clear();
        const std::string r = Get(c.Chemin);
        EXPECT_EQ(Statut(r), c.Statut) << c.Chemin << "\n" << r;
        EXPECT_TRUE(r.find(c.Attendu) != std::string::npos || Trace(c.Attendu)) << c.Chemin << "\n" << r;
    }
    EXPECT_TRUE(Traitement->Autorises.empty());
}

// A link from the workspace needs no session: its token is enciphered with the partners' key.
TEST_F(RequeteFichiersExternes, JetonDeLEspaceNumeriqueDeTravail) {
    TCryptageInternet::DefinirCleENT("cle-des-partenaires");
    const std::string jeton = TCryptageInternet::FluxCrypteString(R"({"N":1})", "cle-des-partenaires", "", false);
    std::string r = Get("/fichiersexternes/ent/" + jeton + "/photo.jpg");
    EXPECT_EQ(Statut(r), "200") << r;
    EXPECT_EQ(r.substr(r.size() - 11), "JPEG-octets");
    // Enciphered with another key: no record.
    const std::string autre = TCryptageInternet::FluxCrypteString(R"({"N":1})", "autre-cle", "", false);
    r = Get("/fichiersexternes/ENT/" + autre + "/photo.jpg");
    EXPECT_EQ(Statut(r), "404") << r;
    TCryptageInternet::DefinirCleENT("");
}

// The token of a session link is enciphered with the session's IV, and with its key once the user
// is logged in.
TEST_F(RequeteFichiersExternes, JetonChiffreParLaSession) {
    TSessionHttp* session = Sessions->CreerSession(*Requete.Creer(), 3);
    ASSERT_NE(session, nullptr);
    TSecuriteSessionHttp* securite = session->Securite();
    ASSERT_NE(securite, nullptr);
    const std::string numero = std::to_string(session->GetNumero());
    const std::string iv = securite->VecteurInitialisationAES();
    const std::string avant = ChiffrerTexteEchange(R"({"N":1,"urlStat":true})", "", iv, false);
    std::string r = Get("/fichiersexternes/" + avant + "/photo.jpg?Session=" + numero);
    EXPECT_EQ(Statut(r), "200") << r;
    EXPECT_EQ(Traitement->DernieresOptions, COptionUrlStat);

    session->SetNumeroUtilisateur(7);
    session->AuthentifierSession();
    const std::string apres =
        ChiffrerTexteEchange(R"({"N":1,"universalLink":true})", securite->CleAES(), iv, false);
    r = Get("/fichiersexternes/" + apres + "/photo.jpg?Session=" + numero);
    EXPECT_EQ(Statut(r), "200") << r;
    EXPECT_EQ(Traitement->DernieresOptions, COptionLienUniversel);
    // The key before the login no longer opens links, nor does another session.
    EXPECT_EQ(Statut(Get("/fichiersexternes/" + avant + "/photo.jpg?Session=" + numero)), "404");
    EXPECT_EQ(Statut(Get("/fichiersexternes/" + apres + "/photo.jpg?Session=77")), "404");
    EXPECT_EQ(Statut(Get("/fichiersexternes/zz-pas-hexa/photo.jpg?Session=" + numero)), "404");
}

TEST_F(RequeteFichiersExternes, ContenuInterpreteParLeNavigateurEnPieceJointe) {
    const std::string r = Get("/fichiersexternes/n7/page.html?Session=5");
    EXPECT_EQ(Statut(r), "200") << r;
    EXPECT_NE(r.find("Content-Type: text/html"), std::string::npos) << r;
    EXPECT_NE(r.find("Content-Disposition: attachment"), std::string::npos) << r;
}

TEST_F(RequeteFichiersExternes, CopieDesynchroniseeNonServie) {
    Ecrire(D.Nom("principale/PHOTO/Eleves/a.jpg"), "autre contenu");
    const std::string r = Get("/fichiersexternes/n1/photo.jpg?Session=12");
    EXPECT_EQ(Statut(r), "404") << r;
}

TEST(FiltreRequeteFichiersExternes, JetonDuChemin) {
    bool ent = false;
    EXPECT_EQ(TTraitementRequeteFichiersExternes::Jeton("/fichiersexternes/ABC/nom.pdf", ent), "ABC");
    EXPECT_FALSE(ent);
    EXPECT_EQ(TTraitementRequeteFichiersExternes::Jeton("/fichiersexternes/ENT/DEF/nom.pdf", ent), "DEF");
    EXPECT_TRUE(ent);
    EXPECT_EQ(TTraitementRequeteFichiersExternes::Jeton("/fichiersexternes/ABC", ent), "");
    EXPECT_EQ(TTraitementRequeteFichiersExternes::Jeton("/fichiersexternes", ent), "");
}

} // namespace
