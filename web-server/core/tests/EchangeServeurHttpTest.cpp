#include "web-server/core/EchangeServeurHttp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace qv;
using namespace qv::plateforme;

namespace {

struct TLiberateur {
    void operator()(TEchangeServeurHttp* e) const { e->Liberer(); }
};
using TPtrEchange = std::unique_ptr<TEchangeServeurHttp, TLiberateur>;

TPtrEchange NouvelEchange() {
    return TPtrEchange(CreerObjet<TEchangeServeurHttp>());
}

TChaineHttp Chaine(const char* ATexte) {
    return {static_cast<uint32_t>(std::strlen(ATexte)), ATexte};
}

// Writes a request as the service would (texts outside the buffer are enough for these tests).
TRequeteHttp& PoserRequete(TEchangeServeurHttp& AEchange, bool AHttps) {
    AEchange.DimensionnerTamponRequete(cTailleTamponRequeteHttp);
    auto* r = new (AEchange.TamponRequete()) TRequeteHttp{};
    r->IdRequete = 77;
    r->Https = AHttps;
    return *r;
}

std::string Texte(const TChaineHttp& c) {
    return std::string(c.Vue());
}

} // namespace

TEST(EchangeServeurHttp, CookieRecoitHttpOnlyEtSecureSurHttps) {
    struct TCas {
        const char* Valeur;
        bool Https;
        const char* Attendu;
    } cas[] = {
        {"s=1", false, "s=1; HttpOnly"},
        {"s=1; HttpOnly", false, "s=1; HttpOnly"},
        {"s=1", true, "s=1; HttpOnly; Secure"},
        {"s=1; Path=/; secure", true, "s=1; Path=/; secure; HttpOnly"},
        {"s=Secure; HttpOnly", true, "s=Secure; HttpOnly; Secure"}, // a value is not an attribute
        {"s=1; httponly", false, "s=1; httponly; HttpOnly"},         // compared with case
    };
    for (const TCas& c : cas) {
        TPtrEchange e = NouvelEchange();
        PoserRequete(*e, c.Https);
        e->SetCookie(c.Valeur);
        EXPECT_EQ(e->GetEnteteReponse(HttpEnteteSetCookie), c.Attendu) << c.Valeur;
    }
}

TEST(EchangeServeurHttp, ReponsePrepareeDonneEntetesConnusAutresEntetesEtCorps) {
    TPtrEchange e = NouvelEchange();
    e->SetStatut(201, "Created");
    e->SetEnteteReponse(HttpEnteteServer, "Halvane 1.0.0.0");
    e->SetAutreEnteteReponse(ehrReferrerPolicy, "no-referrer");
    e->SetAutreEnteteReponse(erhContentDisposition, "attachment");
    e->SetAutreEnteteReponse(erhXFrameOptions, "x");
    e->SetAutreEnteteReponse(erhXFrameOptions, ""); // removed again
    e->SetCorpsReponse({'a', 'b', 'c'}, "text/plain");
    const TReponseHttp* r = e->PreparerReponse();
    EXPECT_EQ(r->Statut, 201);
    EXPECT_EQ(Texte(r->Raison), "Created");
    EXPECT_EQ(Texte(r->EntetesConnus[HttpEnteteServer]), "Halvane 1.0.0.0");
    EXPECT_EQ(Texte(r->EntetesConnus[HttpEnteteContentLength]), "3");
    EXPECT_EQ(Texte(r->EntetesConnus[HttpEnteteContentType]), "text/plain");
    EXPECT_EQ(r->EntetesConnus[HttpEnteteLocation].Longueur, 0u);
    ASSERT_EQ(r->NbEntetesInconnus, 2u); // in the order of the enumeration, empty ones left out
    EXPECT_EQ(Texte(r->EntetesInconnus[0].Nom), "Content-Disposition");
    EXPECT_EQ(Texte(r->EntetesInconnus[1].Nom), "Referrer-Policy");
    EXPECT_EQ(Texte(r->EntetesInconnus[1].Valeur), "no-referrer");
    ASSERT_EQ(r->NbMorceaux, 1u);
    EXPECT_EQ(std::string(static_cast<const char*>(r->Morceaux[0].Donnees), r->Morceaux[0].Longueur), "abc");

    TPtrEchange vide = NouvelEchange();
    vide->SetStatut(204, "No Content");
    EXPECT_EQ(vide->PreparerReponse()->NbMorceaux, 0u);
}

TEST(EchangeServeurHttp, ErreurInterneEchappeLeMessageSansToucherAuxGuillemets) {
    TPtrEchange e = NouvelEchange();
    e->RepondreErreurInterne("a<b> & \"c\"");
    EXPECT_EQ(e->GetStatut(), 500);
    EXPECT_EQ(e->GetReason(), "Internal Server Error");
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteContentType), "text/html; charset=utf-8");
    const std::string page(e->CorpsReponse().begin(), e->CorpsReponse().end());
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteContentLength), std::to_string(page.size()));
    EXPECT_EQ(page.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
    EXPECT_NE(page.find("<title>Internal Server Error</title>"), std::string::npos);
    EXPECT_NE(page.find("<p>a&lt;b&gt; &amp; \"c\"</p>"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 9), "</html>\r\n");
}

TEST(EchangeServeurHttp, EntetesDeLaRequeteLusEtTracesSansSecrets) {
    TPtrEchange e = NouvelEchange();
    TRequeteHttp& r = PoserRequete(*e, false);
    r.EntetesConnus[HttpEnteteHost] = Chaine("exemple.fr");
    r.EntetesConnus[HttpEnteteCookie] = Chaine("session=secret");
    r.EntetesConnus[HttpEnteteAuthorization] = Chaine("Basic c2VjcmV0");
    static const TEnteteInconnuHttp inconnus[] = {{Chaine("X-Forwarded-For"), Chaine("10.1.2.3")},
                                                  {Chaine("x-forwarded-for"), Chaine("second")}};
    r.NbEntetesInconnus = 2;
    r.EntetesInconnus = inconnus;
    EXPECT_EQ(e->GetIdRequete(), 77u);
    EXPECT_EQ(e->GetEnteteRequete(HttpEnteteCookie), "session=secret");
    EXPECT_EQ(e->GetEnteteRequete(HttpEnteteUserAgent), "");
    EXPECT_EQ(e->GetEnteteRequeteInconnu("X-FORWARDED-FOR"), "10.1.2.3");
    EXPECT_EQ(e->GetEnteteRequeteInconnu("Absent"), "");
    const std::string texte = e->TexteEntetesConnus("|");
    EXPECT_EQ(texte, "HttpHeaderAuthorization : (masqué)|HttpHeaderCookie : (masqué)|HttpHeaderHost : exemple.fr|");
    EXPECT_EQ(texte.find("secret"), std::string::npos);
    EXPECT_EQ(e->TexteEntetesInconnus(), "X-Forwarded-For : 10.1.2.3\r\nx-forwarded-for : second\r\n");
}

TEST(EchangeServeurHttp, TamponsGrandissentEnGardantLeurDebutEtCorpsSAjoute) {
    TPtrEchange e = NouvelEchange();
    EXPECT_EQ(e->GetIdRequete(), 0u); // no buffer yet: an empty request
    e->DimensionnerTamponRequete(8);
    std::memcpy(e->TamponRequete(), "12345678", 8);
    e->DimensionnerTamponRequete(16);
    const char* p = static_cast<const char*>(e->TamponRequete());
    EXPECT_EQ(std::string(p, 8), "12345678");
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(p[i], 0);
    e->DimensionnerTamponCorps(4);
    std::memcpy(e->TamponCorps(), "wxyz", 4);
    e->AjouterDonneesCorps(2);
    e->AjouterDonneesCorps(0);
    e->AjouterDonneesCorps(4);
    EXPECT_EQ(std::string(e->CorpsRequete.begin(), e->CorpsRequete.end()), "wxwxyz");
}

TEST(EchangeServeurHttp, DatesAuFormatDesEntetes) {
    // 1994-11-06 08:49:37 UTC as a date-time.
    const double date = 25569.0 + 784111777.0 / 86400.0;
    TPtrEchange e = NouvelEchange();
    e->SetDerniereModification(date);
    e->SetExpiration(date + 1);
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteLastModified), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(e->GetEnteteReponse(HttpEnteteExpires), "Mon, 07 Nov 1994 08:49:37 GMT");
}

namespace {
class TConditionTest : public TConditionAttenteEchangeServeurHttp {
public:
    using TConditionAttenteEchangeServeurHttp::TConditionAttenteEchangeServeurHttp;
    bool EstEnAttente() override { return EnAttente; }
    void SignalerFinEchange() override { ++FinsSignalees; }
    bool EnAttente = true;
    int FinsSignalees = 0;
};
} // namespace

TEST(EchangeServeurHttp, ConditionAttacheeSuitSonEtatEtEstDetacheeEnFinDEchange) {
    TPtrEchange e = NouvelEchange();
    EXPECT_FALSE(e->TraitementEnCoursNonTermine());
    TRef<TConditionTest> c = Creer<TConditionTest>(0);
    e->SetTraitementEnCours(c);
    EXPECT_TRUE(e->TraitementEnCoursNonTermine()); // not active: not finished
    EXPECT_FALSE(e->AvecTraitementEnCours());
    c->Activer();
    EXPECT_TRUE(e->AvecTraitementEnCours());
    c->EnAttente = false;
    EXPECT_FALSE(e->TraitementEnCoursNonTermine());
    e->TerminerTraitement(false);
    EXPECT_EQ(c->FinsSignalees, 0);
    EXPECT_NE(e->GetTraitementEnCours(), nullptr);
    e->TerminerTraitement(true);
    EXPECT_EQ(c->FinsSignalees, 1);
    EXPECT_EQ(e->GetTraitementEnCours(), nullptr);
}
