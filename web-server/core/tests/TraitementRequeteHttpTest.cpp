#include "web-server/core/TraitementRequeteHttp.h"

#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/tests/RequeteEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

class TTraitementNomme : public TTraitementRequeteHttp {
public:
    explicit TTraitementNomme(std::string ANom, TRef<IImpersonnalisationUtilisateur> AImp = {})
        : TTraitementRequeteHttp(std::move(AImp)), Nom(std::move(ANom)) {}
    std::string Nom;
    int Appels = 0;
    bool Lever = false;

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override {
        ++Appels;
        if (Lever)
            throw EExceptionRequeteHttp("échec");
        AEchange.SetTexteReponse(Nom);
    }
};

// A filter of a URL family: every path that holds its marker.
class TFiltreMarque : public TFiltreTraitementRequeteHttp {
public:
    TFiltreMarque(TypeGenreRequeteHttp AGenre, std::string AMarque, std::vector<std::string>* AVus = nullptr)
        : TFiltreTraitementRequeteHttp(AGenre), Marque(std::move(AMarque)), Vus(AVus) {}
    bool EstConcernePar(TEchangeConnexionHttp&, const std::string& AUriChemin) override {
        if (Vus)
            Vus->push_back(AUriChemin);
        return AUriChemin.find(Marque) != std::string::npos;
    }
    std::string Marque;
    std::vector<std::string>* Vus;
};

class TImpersonnalisationEssai : public TImplemente<TObjetInterfacable, IImpersonnalisationUtilisateur> {
public:
    void* DebuterImpersonnalisation(TEchangeConnexionHttp&) override {
        ++Debuts;
        return this;
    }
    void TerminerImpersonnalisation(void*& AJeton) override {
        EXPECT_EQ(AJeton, this);
        ++Fins;
        AJeton = nullptr;
    }
    int Debuts = 0;
    int Fins = 0;
};

std::string Route(const TAiguilleurHttp& AAiguilleur, uint32_t AVerbe, const std::string& AChemin,
                  const std::string& ARacine = "") {
    TRequeteEssai r;
    r.Verbe = AVerbe;
    r.Chemin = AChemin;
    auto e = r.Creer(ARacine);
    TRef<ITraitementRequeteHttp> t;
    if (!AAiguilleur.TrouverTraitement(*e, t))
        return "(aucun)";
    if (!t)
        return "(vide)";
    return dynamic_cast<TTraitementNomme*>(t.Get())->Nom;
}

} // namespace

TEST(AiguilleurHttp, LiensFiltresEtDefaut) {
    auto a = Creer<TAiguilleurHttp>();
    auto lien = Creer<TTraitementNomme>("lien");
    auto espace = Creer<TTraitementNomme>("espace");
    auto appel = Creer<TTraitementNomme>("appel");
    auto upload = Creer<TTraitementNomme>("upload");
    auto fichiers = Creer<TTraitementNomme>("fichiers");
    a->AjouterLien(GRH_Get, "Docs\\Guide Utilisateur.PDF", lien);
    a->AjouterLien(GRH_Get, "/appelfonction/exact", espace);
    a->AjouterLien(GRH_Post, "/formulaire", espace);
    a->AjouterFiltre(std::make_unique<TFiltreMarque>(GRH_Post, "/upload"), upload);
    a->AjouterFiltre(std::make_unique<TFiltreMarque>(GRH_Post, "/appelfonction/"), appel);
    a->AjouterFiltre(std::make_unique<TFiltreMarque>(GRH_Get, "/appelfonction/"), appel);
    a->SetTraitementParDefaut(GRH_Get, fichiers);
    EXPECT_EQ(a->Liens(GRH_Get)[0].Url(), "/appelfonction/exact");
    EXPECT_EQ(a->Liens(GRH_Get)[1].Url(), "/docs/guide utilisateur.pdf");

    struct Cas {
        uint32_t Verbe;
        const char* Chemin;
        const char* Attendu;
    };
    const Cas cas[] = {
        {HttpVerbeGET, "/docs/guide%20utilisateur.pdf", "lien"},
        {HttpVerbeGET, "/DOCS/Guide Utilisateur.pdf", "lien"},
        {HttpVerbeHEAD, "/docs/guide%20utilisateur.pdf", "(aucun)"}, // HEAD has its own entries
        {HttpVerbeOPTIONS, "/docs/guide%20utilisateur.pdf", "lien"}, // other verbs route as GET
        {HttpVerbeGET, "/appelfonction/exact", "appel"},             // the marker skips the links
        {HttpVerbePOST, "/formulaire", "espace"},
        {HttpVerbePOST, "/appelfonction/upload/3", "upload"},         // filters in order of addition
        {HttpVerbePOST, "/appelfonction/3/123", "appel"},
        {HttpVerbePOST, "/autre", "(aucun)"},
        {HttpVerbeGET, "/index.html", "fichiers"},
        {HttpVerbeDELETE, "/formulaire", "(aucun)"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(Route(*a, c.Verbe, c.Chemin), c.Attendu) << NomVerbeHttp(c.Verbe) << " " << c.Chemin;
    // Relative to the publication root.
    EXPECT_EQ(Route(*a, HttpVerbeGET, "/espace/docs/guide%20utilisateur.pdf", "/espace"), "lien");
}

TEST(AiguilleurHttp, FiltresRecoiventLeCheminBrut) {
    auto a = Creer<TAiguilleurHttp>();
    std::vector<std::string> vus;
    a->AjouterFiltre(std::make_unique<TFiltreMarque>(GRH_Get, "jamais", &vus), Creer<TTraitementNomme>("x"));
    EXPECT_EQ(Route(*a, HttpVerbeGET, "/racine/A%20B", "/racine"), "(aucun)");
    ASSERT_EQ(vus.size(), 1u);
    EXPECT_EQ(vus[0], "/A%20B");
}

TEST(AiguilleurHttp, EntreeSansTraitement) {
    auto a = Creer<TAiguilleurHttp>();
    a->AjouterLien(GRH_Get, "/vide", {});
    EXPECT_EQ(Route(*a, HttpVerbeGET, "/vide"), "(vide)");
}

TEST(AiguilleurHttp, LienEnDoubleEtChangementDUrl) {
    auto a = Creer<TAiguilleurHttp>();
    auto premier = Creer<TTraitementNomme>("premier");
    auto second = Creer<TTraitementNomme>("second");
    a->AjouterLien(GRH_Get, "/a", premier);
    a->AjouterLien(GRH_Get, "/A", second); // ignored: the first link stays
    a->AjouterLien(GRH_Get, "/b", second);
    a->AjouterLien(GRH_Post, "/p", second);
    EXPECT_EQ(a->Liens(GRH_Get).Count(), 2u);
    EXPECT_EQ(Route(*a, HttpVerbeGET, "/a"), "premier");
    EXPECT_EQ(a->GetUrlTraitement(second.Get()), "/b");
    // Taken by another link of the kind: nothing changes.
    EXPECT_FALSE(a->ChangerUrlTraitement(second.Get(), GRH_Get, "/A"));
    EXPECT_EQ(Route(*a, HttpVerbeGET, "/b"), "second");
    EXPECT_FALSE(a->ChangerUrlTraitement(premier.Get(), GRH_Post, "/z"));
    EXPECT_TRUE(a->ChangerUrlTraitement(second.Get(), GRH_Get, "\\0-premier"));
    EXPECT_EQ(a->Liens(GRH_Get)[0].Url(), "/0-premier");
    EXPECT_EQ(Route(*a, HttpVerbeGET, "/0-PREMIER"), "second");
    EXPECT_EQ(Route(*a, HttpVerbeGET, "/b"), "(aucun)");
    a->Vider();
    EXPECT_EQ(Route(*a, HttpVerbeGET, "/a"), "(aucun)");
    EXPECT_EQ(a->Liens(GRH_Post).Count(), 0u);
}

TEST(AiguilleurHttp, RechercheBinaireSurBeaucoupDeLiens) {
    auto a = Creer<TAiguilleurHttp>();
    std::vector<TRef<TTraitementNomme>> traitements;
    for (int i = 500; i > 0; --i) {
        traitements.push_back(Creer<TTraitementNomme>("t" + std::to_string(i)));
        a->AjouterLien(GRH_Get, "/page" + std::to_string(i), traitements.back());
    }
    for (int i = 1; i <= 500; i += 37)
        EXPECT_EQ(Route(*a, HttpVerbeGET, "/Page" + std::to_string(i)), "t" + std::to_string(i));
    EXPECT_EQ(Route(*a, HttpVerbeGET, "/page0"), "(aucun)");
}

TEST(TraitementRequeteHttp, FiltrageDAdressesEn404) {
    auto t = Creer<TTraitementNomme>("t");
    EXPECT_EQ(t->GetTailleMaxUpload(), 10485760);
    TypeBlocIp b1, b2;
    ASSERT_TRUE(TryTexteEnBlocIp("10.0.0.0/8", b1));
    ASSERT_TRUE(TryTexteEnBlocIp("192.168.0.0/16", b2));
    t->SetBlocsIpAutorises({b2, b1}); // any order
    TRequeteEssai dehors;
    dehors.AdresseClient = "203.0.113.9";
    auto e = dehors.Creer();
    t->Traiter(*e, nullptr);
    EXPECT_EQ(t->Appels, 0);
    EXPECT_EQ(e->GetStatut(), 404);
    for (const char* adresse : {"10.1.1.1", "192.168.3.4"}) {
        TRequeteEssai dedans;
        dedans.AdresseClient = adresse;
        auto ed = dedans.Creer();
        t->Traiter(*ed, nullptr);
        EXPECT_EQ(ed->GetTexteReponse(), "t") << adresse;
    }
    t->SetFiltrageIp(false);
    auto e2 = dehors.Creer();
    t->Traiter(*e2, nullptr);
    EXPECT_EQ(e2->GetTexteReponse(), "t");
    // By default every IPv4 and IPv6 client is allowed.
    TRequeteEssai v6;
    v6.AdresseClient = "2001:db8::1";
    auto e3 = v6.Creer();
    Creer<TTraitementNomme>("v6")->Traiter(*e3, nullptr);
    EXPECT_EQ(e3->GetTexteReponse(), "v6");
}

TEST(TraitementRequeteHttp, ImpersonnalisationTermineeMemeSurException) {
    auto serveur = Creer<TImpersonnalisationEssai>();
    auto propre = Creer<TImpersonnalisationEssai>();
    TRequeteEssai r;
    auto e = r.Creer();
    auto t = Creer<TTraitementNomme>("t");
    t->Traiter(*e, serveur.Get());
    EXPECT_EQ(serveur->Debuts, 1);
    EXPECT_EQ(serveur->Fins, 1);
    t->Lever = true;
    EXPECT_THROW(t->Traiter(*e, serveur.Get()), EExceptionRequeteHttp);
    EXPECT_EQ(serveur->Fins, 2);
    // The treatment's own impersonation wins over the server's.
    auto tp = Creer<TTraitementNomme>("p", TRef<IImpersonnalisationUtilisateur>(propre.Get()));
    tp->Traiter(*e, serveur.Get());
    EXPECT_EQ(propre->Debuts, 1);
    EXPECT_EQ(propre->Fins, 1);
    EXPECT_EQ(serveur->Debuts, 2);
}
