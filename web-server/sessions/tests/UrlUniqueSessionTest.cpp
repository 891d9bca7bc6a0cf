// One-time URLs: identifiers and URLs, the document held alone and served twice, e-mail
// attachments served while the session lives, and the route over loopback with curl.
#include "web-server/sessions/UrlUniqueSession.h"

#include "web-server/sessions/tests/BouclageSessionsEssai.h"

#include <gtest/gtest.h>

#include <regex>

using namespace qv;
using namespace qv::essai;

namespace {

std::vector<uint8_t> Document(const std::string& ATexte) {
    return {ATexte.begin(), ATexte.end()};
}

class UrlUnique : public ServeurSessionsBouclage {
protected:
    // GET of a URL the session handed out (relative to the space).
    std::string Ouvrir(const std::string& AUrl) { return CurlPendantBoucle(*Attente, Url("/" + AUrl)); }
    static std::string Identifiant(const std::string& AUrl) { return AUrl.substr(AUrl.find("&ID=") + 4); }
};

} // namespace

TEST(IdentifiantUrlUnique, ComparaisonSansCasseEtLongueurExacte) {
    const std::string tenu = "PJMAIL0123456789ABCDEF0123456789ABCDEF73906512345";
    std::string bas = tenu;
    for (char& c : bas)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(TCacheStreamUrlUnique_::IdentifiantsEgaux(tenu, tenu));
    EXPECT_TRUE(TCacheStreamUrlUnique_::IdentifiantsEgaux(bas, tenu));
    EXPECT_FALSE(TCacheStreamUrlUnique_::IdentifiantsEgaux(tenu.substr(0, tenu.size() - 1), tenu));
    EXPECT_FALSE(TCacheStreamUrlUnique_::IdentifiantsEgaux(tenu + "0", tenu));
    EXPECT_FALSE(TCacheStreamUrlUnique_::IdentifiantsEgaux("", ""));
    std::string autre = tenu;
    autre[20] = autre[20] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(TCacheStreamUrlUnique_::IdentifiantsEgaux(autre, tenu));
}

TEST_F(UrlUnique, IdentifiantsEtUrl) {
    TJetonStreamUrlUnique& jeton = TJetonStreamUrlUnique::DeSession(*Session);
    std::string url1, url2;
    ASSERT_TRUE(jeton.CreerJeton(Document("a"), "relevé 1%/2.pdf", "application/pdf", "", false, url1));
    ASSERT_TRUE(jeton.CreerJeton(Document("a"), "b.pdf", "application/pdf", "", false, url2));
    // The name is one escaped segment; the identifier 32 random hexadecimal digits, the day
    // number and the milliseconds of the day.
    const std::regex forme(R"(UrlUnique/relev%C3%A9%201%25%2F2\.pdf\?S=)" +
                           std::to_string(Session->GetNumero()) + R"(&ID=[0-9A-F]{32}[0-9]{6}[0-9]{1,8})");
    EXPECT_TRUE(std::regex_match(url1, forme)) << url1;
    EXPECT_NE(Identifiant(url1).substr(0, 32), Identifiant(url2).substr(0, 32));
    std::string pj;
    TCachePJMailUrlUnique::DeSession(*Session).AjouterPJ(Document("p"), "p.txt", "text/plain", pj);
    EXPECT_EQ(Identifiant(pj).rfind("PJMAIL", 0), 0u) << pj;
}

TEST_F(UrlUnique, DocumentServiDeuxFoisPuis404) {
    std::string url;
    ASSERT_TRUE(TJetonStreamUrlUnique::DeSession(*Session).CreerJeton(
        Document("%PDF-1.4 contenu"), "relevé.pdf", "application/pdf", "", true, url));
    // The identifier is matched whatever its case, and the name segment does not matter.
    std::string bas = Identifiant(url);
    for (char& c : bas)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string autreNom =
        "UrlUnique/autre.pdf?S=" + std::to_string(Session->GetNumero()) + "&ID=" + bas;
    for (const std::string& u : {url, autreNom}) {
        const std::string r = Ouvrir(u);
        EXPECT_EQ(Statut(r), "HTTP/1.1 200") << r;
        EXPECT_EQ(Corps(r), "%PDF-1.4 contenu");
        EXPECT_EQ(EnteteReponse(r, "Content-Type").rfind("application/pdf", 0), 0u) << r;
        EXPECT_EQ(EnteteReponse(r, "Content-Disposition"), "attachment;") << r;
        EXPECT_EQ(EnteteReponse(r, "Cache-Control"), "") << r;
        EXPECT_EQ(EnteteReponse(r, "Pragma"), "") << r;
    }
    EXPECT_EQ(Statut(Ouvrir(url)), "HTTP/1.1 404");
}

TEST_F(UrlUnique, RefusEn404) {
    TJetonStreamUrlUnique& jeton = TJetonStreamUrlUnique::DeSession(*Session);
    std::string ancien, url;
    jeton.CreerJeton(Document("premier-document"), "a.txt", "text/plain", "utf-8", false, ancien);
    jeton.CreerJeton(Document("deux"), "a.txt", "text/plain", "utf-8", false, url);
    const std::string id = Identifiant(url);
    const std::string s = std::to_string(Session->GetNumero());
    for (const std::string& u : {ancien,                                           // replaced by the next one
                                 "UrlUnique/a.txt?S=" + s + "&ID=" + id.substr(1), // cut short
                                 "UrlUnique/a.txt?S=" + s,                         // no identifier
                                 "UrlUnique/a.txt?S=999999&ID=" + id,              // another session
                                 "UrlUnique/a.txt?S=x&ID=" + id}) {
        SCOPED_TRACE(u);
        const std::string r = Ouvrir(u);
        EXPECT_EQ(Statut(r), "HTTP/1.1 404") << r;
        EXPECT_EQ(Corps(r).find("premier-document"), std::string::npos);
    }
    // None of those consumed the document.
    const std::string r = Ouvrir(url);
    EXPECT_EQ(Statut(r), "HTTP/1.1 200") << r;
    EXPECT_EQ(Corps(r), "deux");
    EXPECT_EQ(EnteteReponse(r, "Content-Disposition"), "");
}

TEST_F(UrlUnique, DocumentNonDemandeLibereAuNettoyage) {
    TJetonStreamUrlUnique& jeton = TJetonStreamUrlUnique::DeSession(*Session);
    std::string url;
    jeton.CreerJeton(Document("x"), "a.txt", "text/plain", "", false, url);
    Horloge.Avancer(CDureeJetonUrlUnique);
    Session->NettoyerSession();
    EXPECT_TRUE(jeton.Tenu());
    Horloge.Avancer(1);
    Session->NettoyerSession();
    EXPECT_FALSE(jeton.Tenu());
    EXPECT_EQ(Statut(Ouvrir(url)), "HTTP/1.1 404");
}

TEST_F(UrlUnique, PiecesJointesServiesTantQueLaSessionVit) {
    TCachePJMailUrlUnique& pjs = TCachePJMailUrlUnique::DeSession(*Session);
    std::string a, b;
    pjs.AjouterPJ(Document("premiere"), "a.txt", "text/plain", a);
    pjs.AjouterPJ(Document("seconde"), "b.txt", "text/csv", b);
    for (int i = 0; i < 3; ++i) {
        const std::string r = Ouvrir(b);
        EXPECT_EQ(Statut(r), "HTTP/1.1 200") << r;
        EXPECT_EQ(Corps(r), "seconde");
        EXPECT_EQ(EnteteReponse(r, "Content-Type").rfind("text/csv", 0), 0u) << r;
    }
    EXPECT_EQ(Corps(Ouvrir(a)), "premiere");
    // Gone with the session.
    Gestionnaire->DetruireSession(Session->GetNumero());
    EXPECT_EQ(Statut(Ouvrir(a)), "HTTP/1.1 404");
}
