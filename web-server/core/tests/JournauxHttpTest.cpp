#include "web-server/core/JournauxHttp.h"

#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/tests/RequeteEssai.h"

#include "web-server/core/tests/JournalEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

namespace {

// A journal that records what it is given, and can be disabled or made to fail.
class TJournalEssai : public essai::TJournalTraces<IJournalHttp> {
public:
    bool Lever = false;
    int Questions = 0;
    std::vector<TypeGenreEvenementHttp> Enregistres;
    std::vector<size_t> Tailles;

    bool AccepteEvenement(const TEvenementHttp& e) override {
        ++Questions;
        return e.Genre() != GEH_Activation;
    }
    void EnregistrerEvenement(const TEvenementHttp& e) override {
        if (Lever)
            throw Exception("disque plein");
        Enregistres.push_back(e.Genre());
        if (auto* d = dynamic_cast<const TReceptionDonneesRequeteHttp*>(&e))
            Tailles.push_back(d->PostedDataBuffer().size());
    }
};

// An event that tells when it is freed.
class TEvenementCompte : public TEvenementHttp {
public:
    explicit TEvenementCompte(int& ALiberes) : TEvenementHttp(GEH_LigneEnteteLue), FLiberes(ALiberes) {}
    ~TEvenementCompte() override { ++FLiberes; }
    int& FLiberes;
};

} // namespace

TEST(JournauxHttp, DistributionAuxJournaux) {
    TGestionnaireJournauxHttp g;
    int liberes = 0;
    g.EnregistrerPuisLibererEvenement(new TEvenementCompte(liberes));
    EXPECT_EQ(liberes, 1); // no journal: freed all the same

    auto inactif = Creer<TJournalEssai>();
    inactif->Niveau = 0;
    auto enPanne = Creer<TJournalEssai>();
    enPanne->Lever = true;
    auto sain = Creer<TJournalEssai>();
    g.AjouterJournal(inactif);
    g.AjouterJournal(enPanne);
    g.AjouterJournal(sain);
    g.EnregistrerPuisLibererEvenement(new TEvenementCompte(liberes));
    EXPECT_EQ(liberes, 2);
    EXPECT_EQ(inactif->Questions, 0); // a disabled journal is not asked
    EXPECT_EQ(enPanne->Questions, 1);
    ASSERT_EQ(sain->Enregistres.size(), 1u); // the failure of the one before does not stop it
    g.EnregistrerPuisLibererEvenement(new TEvenementHttp(GEH_Activation));
    EXPECT_EQ(sain->Enregistres.size(), 1u); // not accepted
    g.Vider();
    EXPECT_EQ(g.Count(), 0u);
}

TEST(JournauxHttp, CorpsDesRequetesCopiesSurDemandeSeulement) {
    TRequeteEssai r;
    r.Verbe = plateforme::HttpVerbePOST;
    r.CorpsTexte("login=jean&motdepasse=secret");
    auto e = r.Creer();
    TGestionnaireJournauxHttp g;
    auto j = Creer<TJournalEssai>();
    g.AjouterJournal(j);
    EXPECT_FALSE(g.AvecCorpsRequetes);
    g.EnregistrerPuisLibererEvenement(new TReceptionDonneesRequeteHttp(*e, g.AvecCorpsRequetes));
    g.AvecCorpsRequetes = true;
    g.EnregistrerPuisLibererEvenement(new TReceptionDonneesRequeteHttp(*e, g.AvecCorpsRequetes));
    EXPECT_EQ(j->Tailles, (std::vector<size_t>{0, 28}));
    TReceptionDonneesRequeteHttp sansCopie(*e);
    EXPECT_EQ(sansCopie.TailleCorps(), 28u);
    EXPECT_EQ(sansCopie.Genre(), GEH_DonneesRequete);
    EXPECT_EQ(&sansCopie.Connexion(), e.get());
    EXPECT_EQ(TReceptionEnteteRequeteHttp(*e).Genre(), GEH_EnteteRequete);
}

TEST(JournauxHttp, SecretsMasquesDansLesEntetes) {
    TRequeteEssai r;
    auto e = r.Creer();
    TEnvoiReponseHttp envoi(*e, "Content-Type: text/html\r\nSet-Cookie: session=ab12; HttpOnly\r\n"
                                "authorization: Basic dXNlcjpwYXNz\r\nX-Autre: 1");
    EXPECT_EQ(envoi.Genre(), GEH_Reponse);
    EXPECT_EQ(envoi.Entete(), std::string("Content-Type: text/html\r\nSet-Cookie: ") + SValeurEnteteMasquee +
                                  "\r\nauthorization: " + SValeurEnteteMasquee + "\r\nX-Autre: 1");
    EXPECT_EQ(MasquerSecretsEntetes("HttpHeaderCookie : qvlang=1036\r\n"),
              std::string("HttpHeaderCookie : ") + SValeurEnteteMasquee + "\r\n");
    EXPECT_EQ(TEnvoiReponseHttp(*e, "").Entete(), "");
}
