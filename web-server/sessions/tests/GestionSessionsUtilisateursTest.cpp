// The user sessions manager: creation per kind, registration, current session and impersonation
// sections, closing (deferred when current), freezing and thawing, purge, monitoring; its
// notifications and its tracer journal.
#include "web-server/sessions/GestionSessionsUtilisateurs.h"

#include "CommunProduits/base/FichiersTexte.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"
#include "web-server/sessions/TraceurSessionsUtilisateurs.h"
#include "web-server/sessions/tests/SessionsUtilisateursEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qv;
using namespace qv::essai;

namespace {

int64_t GCompteurEssai = 1000000;
int64_t CompteurEssai() { return GCompteurEssai; }

class TNotifSessionEssai : public TImplemente<TObjetInterfacable, INotifSession> {
public:
    void NouvelleSession(ISessionUtilisateur*) override { Evenements.push_back("nouvelle"); }
    void ChangementSessionCourante(ISessionUtilisateur* ASession, int32_t ANiveau) override {
        Evenements.push_back(std::string("courante:") + (ASession ? "session" : "nil") + ":" + std::to_string(ANiveau));
    }
    void FermetureSession(ISessionUtilisateur*) override { Evenements.push_back("fermeture"); }
    void SuppressionSession(ISessionUtilisateur*) override { Evenements.push_back("suppression"); }
    int Compter(const std::string& AEvenement) const {
        return static_cast<int>(std::count(Evenements.begin(), Evenements.end(), AEvenement));
    }
    std::vector<std::string> Evenements;
};

class TGestionDeconnexionsEssai : public TImplemente<TObjetInterfacable, IGestionDeconnexions> {
public:
    void DemarrerSurveillance(const TGuid&, IInterlocuteur*, const std::string& ARaison) override {
        Surveillances.push_back(ARaison);
    }
    void ArreterSurveillance(const TGuid&, const TGuid&, const std::string& ARaison) override {
        FinsSurveillance.push_back(ARaison);
    }
    TRef<IInvocateurMultipleInterface> GetInvocateurAbonnesDeconnexions() override { return Abonnes; }
    void LibererSurveillances() override {}
    TRef<IInvocateurMultipleInterface> Abonnes = [] {
        DeclarerClassesGestionDeconnexions();
        return CreerInvocateurMultiple<IAbonneDeconnexions>(geiPoursuivre);
    }();
    std::vector<std::string> Surveillances;
    std::vector<std::string> FinsSurveillance;
};

class TDossierDonneesEssai : public TImplemente<TObjetInterfacable, IDossierSpecial> {
public:
    explicit TDossierDonneesEssai(std::string ADossier) : FDossier(std::move(ADossier)) {}
    std::string Dossier(uint8_t, TypeNiveauDossierSpecial, uint8_t, const std::string&) override { return FDossier; }
    std::string DossierApplication(const std::string&, uint8_t, TypeNiveauDossierSpecial, uint8_t,
                                   const std::string&) override {
        return FDossier;
    }
    std::string DossierContexte(IContexteExecution*) override { return {}; }
    std::string DossierDonnees() override { return FDossier; }
    bool SetDossierDonnees(const std::string&) override { return false; }

private:
    std::string FDossier;
};

// An interlocutor that is only an address for the manager.
class TInterlocuteurEssai : public TImplemente<TObjetInterfacable, IInterlocuteur> {
public:
    TListeProxiesServicesInvocables& GetListeProxies() override { throw Exception("non utilisé"); }
    TGestionnaireInvocateursMultiplesCS* GetGestionnaireInvocateursMultiples() override { return nullptr; }
};

const TGuid CId1 = TGuid::Parse("{00000001-0000-0000-0000-000000000001}");
const TGuid CId2 = TGuid::Parse("{00000002-0000-0000-0000-000000000002}");
const TGuid CInterlocuteur = TGuid::Parse("{0000000A-0000-0000-0000-00000000000A}");
const TGuid CJeton = TGuid::Parse("{0000000B-0000-0000-0000-00000000000B}");

struct TMonde {
    explicit TMonde(int64_t ADureeGel = 0, std::string ADossier = {}, bool ATraces = false) {
        GCompteurEssai = 1000000;
        TSessionUtilisateur::DefinirHorloges(nullptr, CompteurEssai);
        Notifieur = Creer<TNotifieurChangementSession>();
        Events = Creer<TNotifieurEventImpactantSession>();
        Notifs = Creer<TNotifSessionEssai>();
        Notifieur->GetInvocateurNotifSession().Abonner(Notifs.Get());
        Deconnexions = Creer<TGestionDeconnexionsEssai>();
        Accesseur = CreerGestionSessionCourante();
        TRef<IDossierSpecial> dossier;
        if (!ADossier.empty())
            dossier = Creer<TDossierDonneesEssai>(ADossier);
        Gestion = Creer<TGestionSessionsUtilisateurs>(
            TRef<IInformationApplication>(
                Creer<TInformationApplication>("KALENDRA", pvKalendra, GAI_ServeurHttp, TypeVersion::DepuisChaine("1.2.3.4"),
                                               0, FRANCE, meAucun)
                    .Get()),
            Accesseur, Notifieur, Events, ADureeGel, Deconnexions, dossier, ATraces);
        Gestion->SetCompteur(CompteurEssai);
        Gestion->SetNomHoteLocal("serveur.exemple.local");
        Instanciateur = Creer<TInstanciateurQuiEssai>();
        Remplisseur = Creer<TRemplisseurEssai>(true);
        Gestion->AjouterInstanciateurQui(Instanciateur.Get());
        Gestion->AjouterRemplisseur(Remplisseur.Get());
    }
    ~TMonde() {
        Gestion->ArreterGestionSessions();
        TSessionUtilisateur::DefinirHorloges(nullptr, nullptr);
    }
    TRef<ISessionUtilisateur> Client(const TGuid& AId, const TGuid& AJeton = {}, const std::string& APoste = "poste1",
                                     bool ALocale = false, TypeGenreApplicationVantrel AGenre = GAI_Client,
                                     bool ACourante = false) {
        return Gestion->CreerSessionClientExecutable(pvKalendra, AGenre, TypeVersion::DepuisChaine("1.0.0.0"), APoste,
                                                     true, {}, ALocale, {AId, 0}, AJeton, CInterlocuteur, Interlocuteur.Get(),
                                                     {1, 0, GU_BaseUti, 7, 0}, 1, ACourante, 0);
    }
    TRef<ISessionUtilisateur> Http(const TGuid& AId, const std::string& AEspace = "Professeurs") {
        return Gestion->CreerSessionClientHttp({AId, 0}, {}, nullptr, {9, 0, GU_BaseUti, 7, CProtocoleLoginHttp}, false,
                                               AEspace);
    }
    TRef<ISessionUtilisateur> Courante() { return Accesseur->GetSessionCourante(); }

    TRef<TNotifieurChangementSession> Notifieur;
    TRef<TNotifieurEventImpactantSession> Events;
    TRef<TNotifSessionEssai> Notifs;
    TRef<TGestionDeconnexionsEssai> Deconnexions;
    TRef<IAccesseurLectureSessionCourante> Accesseur;
    TRef<TGestionSessionsUtilisateurs> Gestion;
    TRef<TInstanciateurQuiEssai> Instanciateur;
    TRef<TRemplisseurEssai> Remplisseur;
    TRef<TInterlocuteurEssai> Interlocuteur = Creer<TInterlocuteurEssai>();
};

std::string LireJournal(const std::string& ADossier) {
    std::string tout;
    const std::filesystem::path d = std::filesystem::path(ADossier) / "Journaux" / "SessionsUtilisateurs";
    if (!std::filesystem::exists(d))
        return tout;
    for (const auto& f : std::filesystem::directory_iterator(d)) {
        std::ifstream in(f.path());
        std::stringstream s;
        s << in.rdbuf();
        tout += s.str();
    }
    return tout;
}

} // namespace

TEST(GestionSessionsUtilisateurs, SessionApplicativeCouranteEtProtegee) {
    TMonde m;
    m.Gestion->CreerSessionApplicative();
    ASSERT_TRUE(m.Courante());
    EXPECT_EQ(m.Courante()->GetGenre(), gsApplicative);
    EXPECT_TRUE(m.Courante()->GetIdSession().EstNul());
    EXPECT_EQ(m.Courante()->Extension<IInformationsSessionApplicative>()->GetGenreProduit(), pvKalendra);
    try {
        m.Gestion->GetSession(TGuid{});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Erreur interne ! Session applicative usurpée ?");
    }
    EXPECT_EQ(m.Remplisseur->Remplissages, 1);
    EXPECT_EQ(m.Notifs->Compter("nouvelle"), 1);
}

TEST(GestionSessionsUtilisateurs, AucunQuiRienNEstEnregistre) {
    TMonde m;
    m.Instanciateur->Accepter = false;
    try {
        m.Http(CId1);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Aucun Qui trouvé pour cette session !");
    }
    EXPECT_EQ(m.Gestion->NombreSessionsOuvertes(), 0u);
}

TEST(GestionSessionsUtilisateurs, FermerLaCouranteEstDiffere) {
    TMonde m;
    m.Gestion->CreerSessionApplicative();
    TRef<ISessionUtilisateur> c = m.Client(CId1, {}, "p", false, GAI_Client, true);
    EXPECT_EQ(m.Courante(), c);
    m.Gestion->FermerSessionsClient(CId1, nullptr);
    EXPECT_TRUE(m.Gestion->ExisteSession(CId1, false));
    EXPECT_TRUE(c->EstSessionValide());
    m.Gestion->BasculerSurLaSessionApplicative();
    EXPECT_FALSE(m.Gestion->ExisteSession(CId1, false));
    EXPECT_FALSE(c->EstSessionValide());
    EXPECT_EQ(m.Notifs->Compter("fermeture"), 1);
}

TEST(GestionSessionsUtilisateurs, MemeIdSessionFermeLaPremiereDefinitivement) {
    TMonde m(60000);
    TRef<ISessionUtilisateur> a = m.Http(CId1);
    TRef<ISessionUtilisateur> b = m.Http(CId1);
    EXPECT_FALSE(a->EstSessionValide());
    EXPECT_EQ(m.Gestion->GetSession(CId1), b);
    EXPECT_EQ(m.Gestion->NombreSessionsGelees(), 0u); // definitive: not frozen
}

TEST(GestionSessionsUtilisateurs, SansGelUneSessionFermeeNeRevientPas) {
    TMonde m(0);
    TRef<ISessionUtilisateur> a = m.Client(CId1, CJeton);
    m.Gestion->FermerSessionsInterlocuteur(CInterlocuteur, m.Interlocuteur.Get(), {}, false);
    EXPECT_EQ(m.Gestion->NombreSessionsGelees(), 0u);
    EXPECT_FALSE(m.Gestion->TrouverSessionGelee(EmpreinteSimpleJeton(CJeton)));
    TRef<ISessionUtilisateur> b = m.Client(CId1, CJeton);
    EXPECT_FALSE(a == b);
}

TEST(GestionSessionsUtilisateurs, GelPuisDegelRendLaMemeSession) {
    TMonde m(60000);
    TRef<ISessionUtilisateur> a = m.Client(CId1, CJeton, "poste1");
    EXPECT_EQ(m.Gestion->FermerSessionsInterlocuteur(CInterlocuteur, m.Interlocuteur.Get(), {}, false),
              std::vector<TypeIdSession>{CId1});
    EXPECT_EQ(m.Gestion->NombreSessionsGelees(), 1u);
    EXPECT_FALSE(a->EstSessionValide());
    EXPECT_TRUE(m.Gestion->ExisteSession(CId1, true));
    EXPECT_FALSE(m.Gestion->ExisteSession(CId1, false));
    EXPECT_EQ(m.Gestion->TrouverSessionGelee(EmpreinteSimpleJeton(CJeton)), a);
    EXPECT_FALSE(m.Gestion->TrouverSessionGelee(EmpreinteJetonReconnexion(CJeton))); // the key is not accepted as is

    TRef<ISessionUtilisateur> b = m.Client(CId2, CJeton, "autre");
    EXPECT_EQ(b, a);
    EXPECT_TRUE(a->EstSessionValide());
    EXPECT_EQ(a->GetJetonReconnexion(), CJeton);
    EXPECT_EQ(a->GetIdSession(), CId1);
    EXPECT_EQ(a->Extension<IInformationsSessionClientExecutable>()->GetNomPoste(), "poste1");
    EXPECT_EQ(m.Remplisseur->Remplissages, 2);
    EXPECT_EQ(m.Gestion->NombreSessionsGelees(), 0u);
    EXPECT_EQ(m.Deconnexions->Surveillances.back(), "Dégel de la session");
}

TEST(GestionSessionsUtilisateurs, PurgeDesSessionsGeleesTropAnciennes) {
    TMonde m(60000);
    m.Client(CId1, CJeton);
    m.Gestion->FermerSessionsInterlocuteur(CInterlocuteur, nullptr, {}, false);
    GCompteurEssai += 59999;
    m.Gestion->PurgerSessionsGelees(true);
    EXPECT_EQ(m.Gestion->NombreSessionsGelees(), 1u);
    GCompteurEssai += 1;
    EXPECT_FALSE(m.Gestion->TrouverSessionGelee(EmpreinteSimpleJeton(CJeton)));
    EXPECT_EQ(m.Gestion->NombreSessionsGelees(), 0u);
    EXPECT_EQ(m.Notifs->Compter("suppression"), 1);
    // The scheduled purge exists only with freezing, and purges the old ones alone.
    ASSERT_TRUE(m.Gestion->TachePurge());
    EXPECT_FALSE(TMonde(0).Gestion->TachePurge());
    TSessionUtilisateur::DefinirHorloges(nullptr, CompteurEssai);
    m.Client(CId1, CJeton);
    m.Gestion->FermerSessionsInterlocuteur(CInterlocuteur, nullptr, {}, false);
    m.Gestion->TachePurge()->Executer();
    EXPECT_EQ(m.Gestion->NombreSessionsGelees(), 1u);
    GCompteurEssai += 60000;
    m.Gestion->TachePurge()->Executer();
    EXPECT_EQ(m.Gestion->NombreSessionsGelees(), 0u);
}

TEST(GestionSessionsUtilisateurs, SectionsDImpersonnalisationImbriquees) {
    TMonde m;
    m.Gestion->CreerSessionApplicative();
    TRef<ISessionUtilisateur> locale = m.Client(CId1, {}, "p", true);
    TRef<ISessionUtilisateur> http = m.Http(CId2);
    m.Gestion->SetSessionCourante(http.Get(), 0);
    auto& impact = m.Events->GetInvocateurNotifImpact();
    TypeContexteImpersonnalisation app, loc;
    impact.Invoquer([&](INotifImpactSessionsUtilisateur& n) { n.EntrerSectionImpersonnalisationEnTantQueApp(app); });
    EXPECT_TRUE(m.Courante()->GetIdSession().EstNul());
    impact.Invoquer([&](INotifImpactSessionsUtilisateur& n) {
        n.EntrerSectionImpersonnalisationEnTantQueClientLocale(loc, false);
    });
    EXPECT_EQ(m.Courante(), locale);
    impact.Invoquer([&](INotifImpactSessionsUtilisateur& n) { n.SortirSectionImpersonnalisation(loc); });
    EXPECT_TRUE(m.Courante()->GetIdSession().EstNul());
    impact.Invoquer([&](INotifImpactSessionsUtilisateur& n) { n.SortirSectionImpersonnalisation(app); });
    EXPECT_EQ(m.Courante(), http);
    EXPECT_EQ(m.Notifs->Evenements.back(), "courante:session:0");
}

TEST(GestionSessionsUtilisateurs, SectionClientLocalAbsentToleree) {
    TMonde m;
    m.Gestion->CreerSessionApplicative();
    TypeContexteImpersonnalisation c;
    auto& impact = m.Events->GetInvocateurNotifImpact();
    impact.Invoquer([&](INotifImpactSessionsUtilisateur& n) {
        n.EntrerSectionImpersonnalisationEnTantQueClientLocale(c, true);
    });
    EXPECT_EQ(c.NiveauImpersonnalisation, CNiveauSansBascule);
    const size_t avant = m.Notifs->Evenements.size();
    impact.Invoquer([&](INotifImpactSessionsUtilisateur& n) { n.SortirSectionImpersonnalisation(c); });
    EXPECT_EQ(m.Notifs->Evenements.size(), avant);
    // Not tolerated: the empty identity is refused.
    EXPECT_THROW(impact.Invoquer([&](INotifImpactSessionsUtilisateur& n) {
        n.EntrerSectionImpersonnalisationEnTantQueClientLocale(c, false);
    }),
                 Exception);
}

TEST(GestionSessionsUtilisateurs, ChangementCouranteNilEtExtensionsTemporairesVidees) {
    TMonde m;
    TRef<ISessionUtilisateur> a = m.Http(CId1);
    m.Gestion->SetSessionCourante(a.Get(), 0);
    a->AjouterExtensionTemporaire(IDroitEssai::IID, static_cast<IDroitEssai*>(Creer<TDroitEssai>(3).Get()));
    m.Gestion->SetSessionCourante(nullptr, -1);
    EXPECT_FALSE(a->GetExtensionsTemporaires().EstVide()); // level -1 keeps them
    EXPECT_EQ(m.Notifs->Evenements.back(), "courante:nil:-1");
    m.Gestion->SetSessionCourante(a.Get(), 0);
    m.Gestion->SetSessionCourante(nullptr, 0);
    EXPECT_TRUE(a->GetExtensionsTemporaires().EstVide());
}

TEST(GestionSessionsUtilisateurs, BaseChargeeRelanceLesRemplisseurs) {
    TMonde m;
    auto attente = Creer<TRemplisseurEssai>(false);
    attente->Guid = IExtensionReinitialisable::IID;
    m.Gestion->AjouterRemplisseur(attente.Get());
    TRef<ISessionUtilisateur> a = m.Http(CId1);
    EXPECT_EQ(attente->Remplissages, 0);
    attente->Pret = true;
    m.Events->GetInvocateurNotifImpact().Invoquer(
        [](INotifImpactSessionsUtilisateur& n) { n.SurEvenementImpactantSessions(EIS_ChargementBase); });
    EXPECT_EQ(attente->Remplissages, 1);
}

TEST(GestionSessionsUtilisateurs, NomDePosteLocalhostSensibleALaCasse) {
    TMonde m;
    auto poste = [&](const TGuid& AId, const std::string& ANom) {
        return m.Client(AId, {}, ANom)->Extension<IInformationsSessionClientExecutable>()->GetNomPoste();
    };
    EXPECT_EQ(poste(CId1, "serveur.exemple.local"), "localhost");
    EXPECT_EQ(poste(CId2, "SERVEUR.exemple.local"), "SERVEUR.exemple.local");
}

TEST(GestionSessionsUtilisateurs, SurveillanceEtDecomptes) {
    TMonde m;
    m.Gestion->CreerSessionApplicative();
    m.Client(CId1, {}, "p1", false, GAI_Client);
    m.Client(TGuid::Parse("{00000003-0000-0000-0000-000000000003}"), {}, "p2", false, GAI_ServeurHttp);
    m.Client(TGuid::Parse("{00000004-0000-0000-0000-000000000004}"), {}, "p3", true, GAI_Client); // local: not counted
    m.Http(CId2, "Parents");
    const TypeNombreClientsConnectes n = m.Gestion->CompterClientsParGenre();
    EXPECT_EQ(n.NbClients, 1);
    EXPECT_EQ(n.NbServeursHttp, 1);
    EXPECT_EQ(n.NbRelais, 0);
    EXPECT_TRUE(m.Gestion->GetAffichageSessions(0).empty());
    EXPECT_EQ(m.Gestion->GetAffichageSessions(CFiltreAffichageClients).size(), 2u);
    const auto http = m.Gestion->GetAffichageSessions(CFiltreAffichageHttp);
    ASSERT_EQ(http.size(), 1u);
    EXPECT_EQ(http[0].NomEspace, "Parents");
    EXPECT_EQ(http[0].StrIdentite, "Essai3");
    const auto d = m.Gestion->GetDecompteSurveillance();
    ASSERT_EQ(d.size(), 2u);
    int lourds = 0;
    for (const auto& e : d) {
        lourds += e.ClientLourd;
        if (e.ClientLourd)
            EXPECT_EQ(e.Espace, "Enseignant");
        else
            EXPECT_EQ(e.Espace, "Parents");
    }
    EXPECT_EQ(lourds, 1);
    EXPECT_EQ(m.Gestion->ChercherSession(gsClientHttp, pvAucun, GAI_Client, GU_BaseUti, 7)->GetIdSession(), CId2);
    EXPECT_FALSE(m.Gestion->ChercherSession(gsClientHttp, pvAucun, GAI_Client, GU_BaseUti, 8));
}

TEST(GestionSessionsUtilisateurs, DeconnexionDUnClientFermeSesSessions) {
    TMonde m;
    TRef<ISessionUtilisateur> a = m.Client(CId1);
    ASSERT_EQ(m.Deconnexions->Abonnes->NbAbonnes(), 1);
    EXPECT_EQ(m.Deconnexions->Surveillances.back(),
              "pour TGestionSessionsUtilisateurs (suite à une création de la session " + CId1.ToString() + ")");
    Diffuseur<IAbonneDeconnexions>(*m.Deconnexions->Abonnes)
        ->SurSuppressionIdentifiantImageClient(CInterlocuteur, TRef<IInterlocuteur>(m.Interlocuteur.Get()));
    EXPECT_FALSE(a->EstSessionValide());
    EXPECT_EQ(m.Deconnexions->FinsSurveillance.back(),
              "pour TGestionSessionsUtilisateurs suite à la fermeture de la session " + CId1.ToString());
}

TEST(GestionSessionsUtilisateurs, SessionApiEtDuplication) {
    TMonde m;
    TRef<ISessionUtilisateur> api = m.Gestion->CreerSessionApi({CId1, 0}, GU_BaseUti, 7, {"lire"});
    ASSERT_EQ(api->GetObjetsAssocies().size(), 1u);
    EXPECT_TRUE(Supports<IDroitsApi>(api->GetObjetsAssocies()[0])->ADroit("lire"));
    EXPECT_FALSE(m.Courante());
    TRef<ISessionUtilisateur> copie = m.Gestion->DupliquerSession(api.Get());
    EXPECT_TRUE(copie->GetIdSession().EstNul());
    EXPECT_EQ(copie->Extension<IInformationsSessionApi>()->GetGenreProduit(), pvKalendra);
    EXPECT_EQ(m.Gestion->NombreSessionsOuvertes(), 1u); // the copy is not registered
    m.Gestion->FermerSessionsApi(CId1);
    EXPECT_EQ(m.Gestion->NombreSessionsOuvertes(), 0u);
}

TEST(TraceurSessionsUtilisateurs, RienSansLOption) {
    essai::TDossierTemporaire dossier;
    {
        TMonde m(0, dossier.Chemin(), false);
        m.Http(CId1);
    }
    EXPECT_EQ(LireJournal(dossier.Chemin()), "");
}

TEST(TraceurSessionsUtilisateurs, LignesDeLaVieDUneSession) {
    essai::TDossierTemporaire dossier;
    {
        TMonde m(0, dossier.Chemin(), true);
        auto attente = Creer<TRemplisseurEssai>(false);
        attente->Guid = IExtensionReinitialisable::IID;
        m.Gestion->AjouterRemplisseur(attente.Get());
        TRef<ISessionUtilisateur> s = m.Http(CId1);
        s->MarquerRetiree();
        s->ReprendreRemplissage();
        m.Gestion->FermerSessionsHttp();
    }
    const std::string j = LireJournal(dossier.Chemin());
    const std::string id = CId1.ToString();
    const size_t activee = j.find("Trace activée");
    const size_t creation = j.find("Création de la session " + id + " de genre ClientHttp (utilisateur : genre=0, ident=7)");
    const size_t remplissage = j.find("Remplissage de la session " + id + " (reste 1 remplisseurs à appeler)");
    ASSERT_NE(activee, std::string::npos) << j;
    EXPECT_LT(activee, creation);
    ASSERT_NE(creation, std::string::npos) << j;
    EXPECT_LT(creation, remplissage);
    EXPECT_NE(remplissage, std::string::npos) << j;
    EXPECT_NE(j.find("Suite du remplissage de la session Session invalide de l'utilisateur genre=0, ident=7 (il reste 1 "
                     "remplisseurs à appeler)"),
              std::string::npos)
        << j;
    EXPECT_NE(j.find("Nouvelle session mémorisée : " + id + " (nb sessions ouvertes : 1; nb sessions gelées : 0)"),
              std::string::npos);
    EXPECT_NE(j.find("La session " + id + " n'est plus enregistrée"), std::string::npos);
    EXPECT_NE(j.find("Suppression de la session " + id), std::string::npos);
    // The reconnection token itself is never written.
    EXPECT_EQ(j.find("token de reconnexion {"), std::string::npos);
}
