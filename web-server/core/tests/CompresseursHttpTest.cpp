#include "web-server/core/CompresseursHttp.h"

#include "CommunProduits/base/Compression.h"
#include "web-server/core/UtilitaireConnexionHttp.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

class Compression : public ::testing::Test {
protected:
    void SetUp() override {
        Gestionnaire.AjouterCompresseur(Creer<TCompresseurGZip>());
        Gestionnaire.AjouterCompresseur(Creer<TCompresseurDeflate>());
        Gestionnaire.Actif = true;
        for (int i = 0; i < 2000; ++i)
            Corps += "<tr><td>ligne " + std::to_string(i) + "</td></tr>\n";
    }

    struct Resultat {
        bool Accepte;
        bool Compresse;
        std::string Format;
        std::vector<uint8_t> Octets;
    };

    Resultat Envoyer(const std::string& AAcceptEncoding, const std::string& ACorps) {
        TFluxMemoire entree(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ACorps.data()), ACorps.size()));
        std::unique_ptr<TFluxMemoire> sortie;
        Resultat r;
        auto formats = TUtilitaireConnexionHttp::GetFormatsCompressionAcceptes(AAcceptEncoding);
        r.Accepte = Gestionnaire.CompresserStream(entree, sortie, *formats, r.Format, r.Compresse);
        EXPECT_TRUE(sortie);
        r.Octets.resize(static_cast<size_t>(sortie->GetTaille()));
        sortie->SetPosition(0);
        if (!r.Octets.empty())
            sortie->LireExactement(r.Octets.data(), r.Octets.size());
        return r;
    }

    std::vector<uint8_t> Brut() const { return {Corps.begin(), Corps.end()}; }

    TGestionnaireCompresseursHttp Gestionnaire;
    std::string Corps;
};

} // namespace

TEST_F(Compression, CodageChoisiSelonLesPoids) {
    struct Cas {
        const char* AcceptEncoding;
        bool Accepte;
        const char* Format; // empty: sent as is
    };
    const Cas cas[] = {
        {"gzip, deflate", true, "gzip"},
        {"deflate, gzip", true, "deflate"},
        {"deflate;q=1, gzip;q=0.5", true, "deflate"},
        {"gzip;q=0.5, deflate", true, "deflate"},
        {"GZIP", true, "gzip"},
        {"br", true, ""},
        {"*", true, "gzip"},
        {"gzip;q=0, *", true, ""},            // gzip named: "*" does not cover it, and no identity
        {"gzip;q=0, identity, *", true, ""},  // identity first in header order
        {"gzip;q=0, *, identity;q=0.5", true, "deflate"},
        {"br, identity;q=0", false, ""},
        {"identity;q=0, *;q=0", false, ""},
        {"", true, ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.AcceptEncoding);
        const Resultat r = Envoyer(c.AcceptEncoding, Corps);
        EXPECT_EQ(r.Accepte, c.Accepte);
        if (!c.Accepte)
            continue;
        EXPECT_EQ(r.Format, c.Format);
        EXPECT_EQ(r.Compresse, !std::string(c.Format).empty());
        std::vector<uint8_t> lu = r.Octets;
        if (r.Format == "gzip") {
            // The gzip header, then a stream that inflates back to the body.
            ASSERT_GE(lu.size(), 2u);
            EXPECT_EQ(lu[0], 0x1F);
            EXPECT_EQ(lu[1], 0x8B);
            EXPECT_LT(lu.size(), Corps.size());
            DecompresserOctets(lu, fcGzip);
        } else if (r.Format == "deflate") {
            EXPECT_LT(lu.size(), Corps.size());
            DecompresserOctets(lu, fcDeflateBrut);
        }
        EXPECT_EQ(lu, Brut());
    }
}

TEST_F(Compression, CorpsVideJamaisCompresse) {
    const Resultat r = Envoyer("gzip", "");
    EXPECT_TRUE(r.Accepte);
    EXPECT_FALSE(r.Compresse);
    EXPECT_EQ(r.Format, "");
    EXPECT_TRUE(r.Octets.empty());
}

TEST_F(Compression, GestionnaireInactif) {
    Gestionnaire.Actif = false;
    Resultat r = Envoyer("gzip, deflate", Corps);
    EXPECT_TRUE(r.Accepte);
    EXPECT_FALSE(r.Compresse);
    EXPECT_EQ(r.Octets, Brut());
    r = Envoyer("gzip, identity;q=0", Corps);
    EXPECT_FALSE(r.Accepte);
}

TEST_F(Compression, CorpsPlusGrandQueLesBlocsDeCopie) {
    std::string grand(3 * (1 << 20) + 17, '\0');
    for (size_t i = 0; i < grand.size(); ++i)
        grand[i] = static_cast<char>(i * 7919 % 251);
    Resultat r = Envoyer("br", grand);
    EXPECT_FALSE(r.Compresse);
    EXPECT_EQ(r.Octets, std::vector<uint8_t>(grand.begin(), grand.end()));
    r = Envoyer("deflate", grand);
    ASSERT_TRUE(r.Compresse);
    DecompresserOctets(r.Octets, fcDeflateBrut);
    EXPECT_EQ(r.Octets, std::vector<uint8_t>(grand.begin(), grand.end()));
}

TEST(CompresseurHttp, AccepteTout) {
    auto g = Creer<TCompresseurGZip>();
    EXPECT_TRUE(g->AccepteTout(*TUtilitaireConnexionHttp::GetFormatsCompressionAcceptes("*")));
    EXPECT_TRUE(g->AccepteTout(*TUtilitaireConnexionHttp::GetFormatsCompressionAcceptes("deflate, *")));
    EXPECT_FALSE(g->AccepteTout(*TUtilitaireConnexionHttp::GetFormatsCompressionAcceptes("gzip;q=0, *")));
    EXPECT_TRUE(g->AccepteFormat("*"));
    EXPECT_FALSE(g->AccepteFormat("deflate"));
}
