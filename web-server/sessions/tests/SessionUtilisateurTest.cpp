// A user session on its own: token, filling and its retries, invalidation, extensions, stack; and
// the anonymous administrator's identity and filler.
#include "web-server/sessions/SessionUtilisateur.h"

#include "web-server/sessions/RemplisseurSessionUtilisateur.h"
#include "web-server/sessions/tests/SessionsUtilisateursEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

namespace {

const TGuid CIdSession = TGuid::Parse("{11111111-2222-3333-4444-555555555555}");

TRef<ISessionUtilisateur> Session(std::vector<TRef<IRemplisseurSessionUtilisateur>> ARemplisseurs = {},
                                  const TGuid& AJeton = {}, TQuiEssai** AQui = nullptr) {
    auto qui = std::make_unique<TQuiEssai>(7, 0);
    if (AQui)
        *AQui = qui.get();
    return CreerSessionUtilisateur(gsClientHttp, {CIdSession, 0}, AJeton, {}, {}, std::move(qui),
                                   {9, 0, 0, 7, CProtocoleLoginHttp}, std::move(ARemplisseurs), 0);
}

} // namespace

TEST(SessionUtilisateur, JetonDonneOuTireAuHasard) {
    const TGuid jeton = TGuid::Parse("{AAAAAAAA-0000-0000-0000-000000000001}");
    EXPECT_EQ(Session({}, jeton)->GetJetonReconnexion(), jeton);
    const TGuid a = Session()->GetJetonReconnexion(), b = Session()->GetJetonReconnexion();
    EXPECT_FALSE(a.EstNul());
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.D3 >> 12, 4); // version 4: drawn from the random source
}

TEST(SessionUtilisateur, RemplisseurEnAttenteRedemandeSansAccepte) {
    auto pret = Creer<TRemplisseurEssai>(true);
    auto attente = Creer<TRemplisseurEssai>(false);
    attente->Guid = IExtensionReinitialisable::IID;
    auto refuse = Creer<TRemplisseurEssai>(true, false);
    TRef<ISessionUtilisateur> s = Session({pret, attente, refuse});
    EXPECT_EQ(pret->Remplissages, 1);
    EXPECT_EQ(attente->Remplissages, 0);
    EXPECT_EQ(refuse->Remplissages, 0);
    EXPECT_EQ(attente->Acceptations, 1);

    s->ReprendreRemplissage(); // still not ready
    EXPECT_EQ(attente->Remplissages, 0);
    attente->Pret = true;
    s->ReprendreRemplissage();
    s->ReprendreRemplissage(); // left the pending list: not filled twice
    EXPECT_EQ(attente->Remplissages, 1);
    EXPECT_EQ(attente->Acceptations, 1);
    EXPECT_EQ(pret->Remplissages, 1);
    // Both rights were added: the second is also notified of base loadings, even without pending.
    EXPECT_EQ(attente->Droit->Chargements, 2);
    EXPECT_EQ(pret->Droit->Chargements, 3);
}

TEST(SessionUtilisateur, ExceptionDUnRemplisseurPropageeSuivantsNonDemandes) {
    auto leve = Creer<TRemplisseurEssai>(true);
    leve->Lever = true;
    auto suivant = Creer<TRemplisseurEssai>(true);
    EXPECT_THROW(Session({leve, suivant}), Exception);
    EXPECT_EQ(suivant->Acceptations, 0);
}

TEST(SessionUtilisateur, InvalideeRefuseLesOperationsGardees) {
    TQuiEssai* qui = nullptr;
    auto r = Creer<TRemplisseurEssai>(true);
    TRef<ISessionUtilisateur> s = Session({r}, {}, &qui);
    EXPECT_FALSE(s->EstInvalideeAvant(INT64_MAX));
    s->MarquerRetiree();
    EXPECT_FALSE(s->EstSessionValide());
    EXPECT_FALSE(s->EstInvalideeAvant(INT64_MAX));
    EXPECT_NO_THROW(s->GetQui()); // retired still answers

    const int avant = *qui->Reinitialisations;
    s->Invalider();
    EXPECT_EQ(*qui->Reinitialisations, avant + 1);
    EXPECT_EQ(r->Droit->Reinitialisations, 1);
    EXPECT_TRUE(s->EstInvalideeAvant(INT64_MAX));
    EXPECT_FALSE(s->EstInvalideeAvant(0));
    EXPECT_EQ(s->GetIdSession(), CIdSession);
    EXPECT_FALSE(s->GetJetonReconnexion().EstNul());
    EXPECT_FALSE(s->EstSessionValide());
    EXPECT_EQ(s->GetNombreSessionsEmpilees(), 0);
    try {
        s->GetQui();
        FAIL();
    } catch (const EExceptionSessionInvalide& e) {
        EXPECT_STREQ(e.what(), "Session invalide");
    }
    EXPECT_THROW(s->AjouterExtension(IDroitEssai::IID, nullptr), EExceptionSessionInvalide);
    EXPECT_THROW(s->GetGenre(), EExceptionSessionInvalide);
}

TEST(SessionUtilisateur, RevaliderVideEtRemplitDeNouveau) {
    auto r = Creer<TRemplisseurEssai>(true);
    TRef<ISessionUtilisateur> s = Session({r});
    const TGuid ancien = s->GetJetonReconnexion();
    s->AjouterExtensionTemporaire(IDroitEssai::IID, static_cast<IDroitEssai*>(Creer<TDroitEssai>(50).Get()));
    s->Invalider();
    const TGuid nouveau = TGuid::Parse("{BBBBBBBB-0000-0000-0000-000000000002}");
    const TGuid interlocuteur = TGuid::Parse("{CCCCCCCC-0000-0000-0000-000000000003}");
    s->Revalider(nouveau, interlocuteur, {3, 1, 0, 7, 0});
    EXPECT_TRUE(s->EstSessionValide());
    EXPECT_FALSE(s->EstInvalideeAvant(INT64_MAX));
    EXPECT_FALSE(nouveau == ancien);
    EXPECT_EQ(s->GetJetonReconnexion(), nouveau);
    EXPECT_EQ(s->GetIdInterlocuteur(), interlocuteur);
    EXPECT_EQ(s->GetInfosConnexion().Statut, 1);
    EXPECT_TRUE(s->GetExtensionsTemporaires().EstVide());
    EXPECT_EQ(r->Remplissages, 2);
    EXPECT_EQ(s->Extension<IDroitEssai>()->Valeur(), 2);
}

TEST(SessionUtilisateur, TemporaireAvantPermanente) {
    TRef<ISessionUtilisateur> s = Session();
    s->AjouterExtension(IDroitEssai::IID, static_cast<IDroitEssai*>(Creer<TDroitEssai>(1).Get()));
    s->AjouterExtensionTemporaire(IDroitEssai::IID, static_cast<IDroitEssai*>(Creer<TDroitEssai>(2).Get()));
    EXPECT_EQ(s->Extension<IDroitEssai>()->Valeur(), 2);
    s->RetirerExtensionTemporaire(IDroitEssai::IID);
    EXPECT_EQ(s->Extension<IDroitEssai>()->Valeur(), 1);
    EXPECT_TRUE(s->ConnaitExtension(IDroitEssai::IID));
    EXPECT_FALSE(s->ConnaitExtension(IDroitAdministrationServeur::IID));
    EXPECT_FALSE(s->Extension<IDroitAdministrationServeur>());
}

TEST(SessionUtilisateur, PileEtInformations) {
    TRef<ISessionUtilisateur> s = Session();
    EXPECT_FALSE(s->DepilerSession());
    TRef<ISessionUtilisateur> a = Session(), b = Session();
    s->EmpilerSession(a.Get());
    s->EmpilerSession(b.Get());
    EXPECT_EQ(s->GetNombreSessionsEmpilees(), 2);
    EXPECT_EQ(s->DepilerSession(), b);
    EXPECT_EQ(s->DepilerSession(), a);
    TGuid guid;
    TRef<IInterface> infos;
    EXPECT_THROW(s->GetInformationsSession(guid, infos), EExtensionNonSupportee_GraveNePasIgnorer);
}

TEST(SessionUtilisateur, DroitsInsuffisantsSerialisable) {
    try {
        LeverDroitsInsuffisants();
        FAIL();
    } catch (const EExceptionSerialisable& e) {
        EXPECT_STREQ(e.what(), "Droits insuffisants");
        EXPECT_STREQ(e.NomClasse(), "EExceptionDroitsInsuffisants");
    }
    // Declared, it reaches a remote caller with its class.
    DeclarerClasses_WebServerSessions();
    std::unique_ptr<Exception> relue =
        DeserialiserException(SerialiserException(EExceptionDroitsInsuffisants(SDroitsInsuffisants)));
    ASSERT_TRUE(relue);
    EXPECT_STREQ(relue->NomClasse(), "EExceptionDroitsInsuffisants");
    EXPECT_STREQ(relue->what(), "Droits insuffisants");
}

TEST(AdminServeurAnonyme, InstanciateurSeulementPourLUtilisateurMoins2DeLaBaseUti) {
    auto inst = Creer<TInstanciateurQuiAdminServeurAnonyme>();
    struct TCas {
        TypeGenreSession Genre;
        uint8_t GenreUti;
        uint32_t Ident;
        bool Accepte;
    };
    const TCas cas[] = {
        {gsClientHttp, GU_BaseUti, CIdentAdminServeurAnonyme, true},
        {gsClientExecutable, GU_BaseUti, CIdentAdminServeurAnonyme, true},
        {gsClientHttp, GU_ServeurDonnees, CIdentAdminServeurAnonyme, false},
        {gsApplicative, GU_BaseUti, CIdentAdminServeurAnonyme, false},
        {gsApi, GU_BaseUti, CIdentAdminServeurAnonyme, false},
        {gsClientHttp, GU_BaseUti, 3, false},
    };
    for (const TCas& k : cas)
        EXPECT_EQ(inst->AccepteSession(k.Genre, {}, nullptr, k.GenreUti, k.Ident), k.Accepte)
            << int(k.Genre) << " " << int(k.GenreUti) << " " << k.Ident;
}

TEST(AdminServeurAnonyme, SessionReçoitLeSeulDroitDuBit3) {
    auto inst = Creer<TInstanciateurQuiAdminServeurAnonyme>();
    auto remplisseur = Creer<TRemplisseurSessionAdminServeurAnonyme>();
    std::unique_ptr<TQui> qui = inst->CreerQui(gsClientHttp, {}, nullptr, GU_BaseUti, CIdentAdminServeurAnonyme, 0);
    EXPECT_EQ(qui->GetGenre(), 255);
    EXPECT_EQ(qui->Texte(5), "Admin");
    TRef<ISessionUtilisateur> s = CreerSessionUtilisateur(gsClientHttp, {CIdSession, 0}, {}, {}, {}, std::move(qui),
                                                          {}, {remplisseur}, 0);
    TRef<IDroitAdministrationServeur> d = s->Extension<IDroitAdministrationServeur>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetValeur(), 8);
    EXPECT_FALSE(d->Droit0() || d->Droit1() || d->Droit2() || d->Droit4());
    EXPECT_TRUE(d->Droit3());
    // Another identity is not filled.
    TRef<ISessionUtilisateur> autre = Session({remplisseur});
    EXPECT_FALSE(autre->Extension<IDroitAdministrationServeur>());
    TRef<ISessionUtilisateur> admin2 = CreerSessionUtilisateur(
        gsClientHttp, {CIdSession, 0}, {}, {}, {}, std::make_unique<TQuiAdminServeur>(5), {}, {remplisseur}, 0);
    EXPECT_FALSE(admin2->Extension<IDroitAdministrationServeur>());
}
