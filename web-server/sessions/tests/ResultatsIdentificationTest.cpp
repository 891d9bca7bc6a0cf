#include "web-server/sessions/DoubleAuthentification.h"
#include "web-server/sessions/ResultatsIdentification.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qv;

namespace {

std::string Clair(const TValeurOffusquee& AValeur) {
    return ValeurEnClairOuVide(AValeur);
}

TRef<IResultatIdentification> Echec(TypeErreurAuthentification AType, const char* ALogin = "inconnu") {
    return Creer<TEchecIdentification>(TypeLoginOffusque::Create(ALogin), "Titre", "Message", AType);
}

// A method answering what the test gives it, counting its calls and checking the context passed.
class TMethodeEssai : public TImplemente<TObjetInterfacable, IMethodeIdentification> {
public:
    explicit TMethodeEssai(std::function<TRef<IResultatIdentification>()> AReponse) : Reponse(std::move(AReponse)) {}
    std::function<TRef<IResultatIdentification>()> Reponse;
    IInterface* ContexteRecu = nullptr;
    int Appels = 0;
    TRef<IResultatIdentification> IdentifierParMethode(const TypeAttributsIdentification&, IInterface* AContexte) override {
        ++Appels;
        ContexteRecu = AContexte;
        return Reponse();
    }
};

class TRapprochementEssai : public TImplemente<TObjetInterfacable, IRapprochementIdentite> {
public:
    std::vector<TRef<IResultatIdentification>> Recus;
    void RapprocherIdentite(IResultatIdentification* AResultat) override { Recus.emplace_back(AResultat); }
};

TRef<IResultatIdentification> Succes() {
    return Creer<TResultatIdentificationSaml>(GU_BaseUti, 7, 8, 3, "client", TypeSecretAuthentification{}, 0,
                                              TypeLoginOffusque::Create("trouve"));
}

} // namespace

TEST(ResultatsIdentification, CodesDesErreurs) {
    const std::vector<std::pair<TypeErreurAuthentification, std::string>> cas{
        {eCAS_IdentifiantSujet, "11a"}, {eCAS_AttributsSAML, "12"}, {eCAS_AucunTrouve_IdCAS_sansSAML, "21a"},
        {eCAS_Plusieurs_IdScolvia, "43"}, {eCAS_PersonnelVSEtDirection, ""},
        {eEduConnect_VecteurIdentiteIncorrect, "Educnt_VecteurIdentite"}, {eCAS_ErreurFormatDateNaissance, "22c"},
        {static_cast<TypeErreurAuthentification>(38), ""}, {static_cast<TypeErreurAuthentification>(255), ""}};
    for (const auto& [type, code] : cas)
        EXPECT_EQ(TTypeErreurAuthentification::StrCode(type), code) << static_cast<int>(type);
}

TEST(ResultatsIdentification, EchecPorteTitreCodeEtMessage) {
    TRef<IResultatIdentification> r = Creer<TEchecIdentification>(
        TypeLoginOffusque::Create("dupont"), "\u00C9chec de l'authentification", "Aucun compte.", eCAS_AttributsSAML);
    const TRef<IEchecIdentification> e = Supports<IEchecIdentification>(r);
    ASSERT_TRUE(e);
    EXPECT_EQ(std::string(e->GetErreur().what()), "\u00C9chec de l'authentification(erreur 12)\r\nAucun compte.");
    EXPECT_EQ(e->GetTitre(), "\u00C9chec de l'authentification");
    EXPECT_EQ(e->GetMessage(), "Aucun compte.");
    EXPECT_EQ(e->GetTypeErreur(), eCAS_AttributsSAML);
    EXPECT_EQ(Clair(r->GetLogin()), "dupont");
    EXPECT_FALSE(Supports<IDoubleAuthentification>(r));

    const std::vector<std::pair<std::function<void()>, std::string>> refus{
        {[&] { r->GetGenreUtilisateur(); }, "TEchecIdentification.GetGenreUtilisateur"},
        {[&] { r->GetIdentUtilisateurBaseDemandee(); }, "TEchecIdentification.GetIdentUtilisateurBaseDemandee"},
        {[&] { r->GetIdentUtilisateurBasePubliee(); }, "TEchecIdentification.GetIdentUtilisateurBasePubliee"},
        {[&] { r->GetStrIdentiteClient(); }, "TEchecIdentification.GetStrIdentiteClient"},
        {[&] { r->GetSecretAuth(); }, "TEchecIdentification.GetSecretAuth"}};
    for (const auto& [appel, texte] : refus) {
        try {
            appel();
            ADD_FAILURE() << texte;
        } catch (const ENotImplemented& ex) {
            EXPECT_EQ(std::string(ex.what()), texte);
        }
    }
}

TEST(ResultatsIdentification, ResultatSamlPublieSelonLeGenre) {
    TypeSecretAuthentification secret;
    secret.SurNouvelUtilisateurAvecMotDePasse(TypeLoginOffusque::Create("u"), TypeMotDePasseOffusque::Create("p1234"));
    TRef<IResultatIdentificationSaml> donnees = Creer<TResultatIdentificationSaml>(
        GU_ServeurDonnees, 5, 9, 3, "ident", secret, 0, TypeLoginOffusque::Create("u"));
    EXPECT_EQ(donnees->GetIdentUtilisateurBasePubliee(), 9u);
    EXPECT_EQ(donnees->GetIdentUtilisateurBaseDemandee(), 3u);
    EXPECT_EQ(donnees->GetGenreUtilisateur(), GU_ServeurDonnees);
    EXPECT_EQ(donnees->GetStrIdentiteClient(), "ident");
    EXPECT_EQ(donnees->GetIndicateur(), 0);
    EXPECT_TRUE(donnees->GetSecretAuth().VerifierMotDePasse(TypeMotDePasseOffusque::Create("p1234")));
    EXPECT_FALSE(Supports<IEchecIdentification>(donnees));
    TRef<IResultatIdentificationSaml> base = Creer<TResultatIdentificationSaml>(
        GU_BaseUti, 5, 9, 3, "ident", secret, 1, TypeLoginOffusque::Create("u"));
    EXPECT_EQ(base->GetIdentUtilisateurBasePubliee(), 5u);
    EXPECT_EQ(base->GetIndicateur(), 1);
}

TEST(ResultatsIdentification, DoubleAuthentificationSansUtilisateur) {
    TRef<IResultatIdentification> r = Creer<TResultatIdentification>(TypeLoginOffusque::Create(" Martin "));
    EXPECT_TRUE(Supports<IDoubleAuthentification>(r));
    EXPECT_FALSE(Supports<IEchecIdentification>(r));
    EXPECT_EQ(r->GetGenreUtilisateur(), GU_BaseUti);
    EXPECT_EQ(r->GetIdentUtilisateurBasePubliee(), 0u);
    EXPECT_EQ(r->GetIdentUtilisateurBaseDemandee(), 0u);
    EXPECT_EQ(r->GetStrIdentiteClient(), "");
    EXPECT_EQ(Clair(r->GetLogin()), "Martin");
    const TypeSecretAuthentification s = r->GetSecretAuth();
    EXPECT_EQ(s.StatutMDP_, SMDP_Initial);
    EXPECT_EQ(s.DateModif_, 0);
    EXPECT_EQ(s.DateSignalementMDPExpire_, 0);
    EXPECT_EQ(Clair(s.EmpreinteMotDePasse_) + Clair(s.Alea_) + Clair(s.MotDePasseInitial_) + Clair(s.Login), "");
    EXPECT_TRUE(s.EmpreinteEmpreinteLogin.empty());
}

TEST(DoubleAuthentification, MethodeLitLeLoginDeLAttribut) {
    struct Cas {
        const char* NomAttribut;
        TypeAttributsIdentification Infos;
        std::string Login;
    };
    const std::vector<Cas> cas{
        {"uid", {{{"mail", {"a@b"}}, {"uid", {"  jdupont "}}}}, "jdupont"},
        {"uid", {{{"uid", {"un", "deux"}}}}, ""},
        {"uid", {{{"mail", {"a@b"}}}}, ""},
        {"uid", {{{"uid", {}}}}, ""},
        {"", {{{"NameId", {"nom"}}, {"uid", {"autre"}}}}, "nom"},
    };
    for (const Cas& c : cas) {
        TRef<TMethodeIdentificationDoubleAuth> m = Creer<TMethodeIdentificationDoubleAuth>(c.NomAttribut);
        TRef<IResultatIdentification> r = m->IdentifierParMethode(c.Infos, nullptr);
        ASSERT_TRUE(r);
        EXPECT_TRUE(Supports<IDoubleAuthentification>(r));
        EXPECT_EQ(Clair(r->GetLogin()), c.Login) << c.NomAttribut;
    }
    EXPECT_EQ(Creer<TMethodeIdentificationDoubleAuth>("")->NomAttribut(), "NameId");
}

TEST(DoubleAuthentification, GestionnaireEssaieLesMethodesSecondaires) {
    TRef<IInterface> ctx = Creer<TRapprochementEssai>();
    const TypeAttributsIdentification infos{{{"NameId", {"a", "b"}}}};

    // No account for the identifier: the double authentication answers, the reconciliation is told.
    {
        TRef<TMethodeEssai> principale = Creer<TMethodeEssai>([] { return Echec(eCAS_AucunTrouve_IdCAS_sansSAML); });
        TRef<TRapprochementEssai> rapprochement = Creer<TRapprochementEssai>();
        TRef<TGestionnaireIdentification> g = Creer<TGestionnaireIdentification>(
            principale, std::vector<TRef<IMethodeIdentification>>{Creer<TMethodeIdentificationDoubleAuth>("")},
            rapprochement);
        TRef<IResultatIdentification> r = g->IdentifierUtilisateur(infos, ctx.Get());
        EXPECT_EQ(principale->ContexteRecu, ctx.Get());
        EXPECT_TRUE(Supports<IDoubleAuthentification>(r));
        EXPECT_EQ(Clair(r->GetLogin()), "");
        ASSERT_EQ(rapprochement->Recus.size(), 1u);
        EXPECT_EQ(rapprochement->Recus[0], r);
    }
    // Any other failure, or no secondary method: the primary result as it is.
    for (const auto& [type, secondaires] :
         std::vector<std::pair<TypeErreurAuthentification, int>>{{eCAS_AucunTrouve_IdCAS_sansSAML, 0},
                                                                 {eCAS_AucunTrouve_IdCAS_avecSAML, 1},
                                                                 {eCAS_Plusieurs_IdCAS, 1}}) {
        TRef<IResultatIdentification> primaire = Echec(type);
        TRef<TMethodeEssai> secondaire = Creer<TMethodeEssai>([] { return Succes(); });
        TRef<TRapprochementEssai> rapprochement = Creer<TRapprochementEssai>();
        std::vector<TRef<IMethodeIdentification>> liste;
        if (secondaires)
            liste.emplace_back(secondaire);
        TRef<TGestionnaireIdentification> g = Creer<TGestionnaireIdentification>(
            Creer<TMethodeEssai>([&] { return primaire; }), liste, rapprochement);
        EXPECT_EQ(g->IdentifierUtilisateur(infos, nullptr), primaire) << static_cast<int>(type);
        EXPECT_EQ(secondaire->Appels, 0);
        EXPECT_TRUE(rapprochement->Recus.empty());
    }
    // A failing secondary method gives way to the next; without reconciliation all goes the same.
    {
        TRef<TMethodeEssai> premiere = Creer<TMethodeEssai>([] { return Echec(eCAS_AucunTrouve_Identite); });
        TRef<IResultatIdentification> trouve = Succes();
        TRef<TMethodeEssai> seconde = Creer<TMethodeEssai>([&] { return trouve; });
        TRef<TMethodeEssai> troisieme = Creer<TMethodeEssai>([] { return Succes(); });
        TRef<TGestionnaireIdentification> g = Creer<TGestionnaireIdentification>(
            Creer<TMethodeEssai>([] { return Echec(eCAS_AucunTrouve_IdCAS_sansSAML); }),
            std::vector<TRef<IMethodeIdentification>>{premiere, seconde, troisieme}, TRef<IRapprochementIdentite>{});
        EXPECT_EQ(g->IdentifierUtilisateur(infos, nullptr), trouve);
        EXPECT_EQ(troisieme->Appels, 0);
    }
    // All secondary methods fail: the last failure.
    {
        TRef<IResultatIdentification> derniere = Echec(eCAS_AucunTrouve_Identite, "b");
        TRef<TRapprochementEssai> rapprochement = Creer<TRapprochementEssai>();
        TRef<TGestionnaireIdentification> g = Creer<TGestionnaireIdentification>(
            Creer<TMethodeEssai>([] { return Echec(eCAS_AucunTrouve_IdCAS_sansSAML); }),
            std::vector<TRef<IMethodeIdentification>>{
                Creer<TMethodeEssai>([] { return Echec(eCAS_AucunTrouve_Identite, "a"); }),
                Creer<TMethodeEssai>([&] { return derniere; })},
            rapprochement);
        EXPECT_EQ(g->IdentifierUtilisateur(infos, nullptr), derniere);
        EXPECT_TRUE(rapprochement->Recus.empty());
    }
}

TEST(DoubleAuthentification, MethodeSansResultatEstUneErreur) {
    const TypeAttributsIdentification infos;
    TRef<TGestionnaireIdentification> sansPrincipal = Creer<TGestionnaireIdentification>(
        Creer<TMethodeEssai>([] { return TRef<IResultatIdentification>{}; }),
        std::vector<TRef<IMethodeIdentification>>{}, TRef<IRapprochementIdentite>{});
    try {
        sansPrincipal->IdentifierUtilisateur(infos, nullptr);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), SRechercheIdentifiantUniqueSansResultat);
    }
    TRef<TGestionnaireIdentification> sansSecondaire = Creer<TGestionnaireIdentification>(
        Creer<TMethodeEssai>([] { return Echec(eCAS_AucunTrouve_IdCAS_sansSAML); }),
        std::vector<TRef<IMethodeIdentification>>{Creer<TMethodeEssai>([] { return TRef<IResultatIdentification>{}; })},
        TRef<IRapprochementIdentite>{});
    try {
        sansSecondaire->IdentifierUtilisateur(infos, nullptr);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), SRechercheSecondaireSansResultat);
    }
    EXPECT_THROW(sansSecondaire->Identifier(infos, nullptr), ENotImplemented);
}
