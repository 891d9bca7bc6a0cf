// The exchange encryption against an independent implementation: the fixtures below are the
// output of chiffrement-echange.mjs (node:crypto and zlib), which the test also runs when node is
// installed, and the reading of envelopes from outside.
#include "web-server/sessions/EnveloppeEchange.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Compression.h"
#include "CommunProduits/security/CryptageInternet.h"

#include "platform/http/tests/OutilsTestHttp.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

using namespace qv;
using namespace qv::plateforme;

namespace {

struct TFixture {
    bool Client; // the request form: the hexadecimal of the UTF-8 text, raw-deflated
    std::string Texte, Cle;
    const char* Vecteur; // null: no IV
    bool Compression;
    std::string Chiffre;
};

const std::string CLong = R"({"a":")" + std::string(300, 'x') + R"("})";

const std::array<TFixture, 6> CFixtures = {{
    {false, "1", "", nullptr, false, "3FA959B13967E0EF176069E01E23C8D7"},
    {false, R"({"nom":"FonctionParametres","data":{}})", "", nullptr, true,
     "164C5BBF68FA2A05051FDF4E609F13EFBF301285B06288335704286F88648988703A57BFDC266B8995A84BF69096A419"},
    {false, "déjà vu €", "clé de session", "vecteur-initial!", false, "40BBC58A80B3171E899FA9CD87E9A4C3"},
    {false, CLong, "k", "iv", true, "85467F7EBDFC5ED277495C9985AA9367"},
    {true, R"({"data":{"Uuid":"AAAAAAAAAAAAAAAAAAAAAA=="}})", "", nullptr, true,
     "62CE4F6791A9586D243464FF89D76DB9EE11BBF9A0288602071CB8E34C396B77DCFC28836B1AACCA023D7F3CDA30FC95"},
    {true, R"({"data":{"identifiant":"élève"}})", "clé de session", "vecteur-initial!", true,
     "D33A742E0BAA9BAF4CD24254D3D8D962F9C80A9AFDEBC47C3F02AC4E1F05D149A580ADA138E5F5E6B6A42551AD0DFFCE02425A20E2D3426C8B15BDD8E1201DDC"},
}};

// A server answer as the browser reads it: AES, then raw inflate when compressed.
std::string LireReponse(const TFixture& F, const std::string& AChiffre) {
    const std::string clair = TCryptageInternet::TryFluxDecrypteString(AChiffre, F.Cle, F.Vecteur ? F.Vecteur : "", false);
    std::vector<uint8_t> o(clair.begin(), clair.end());
    if (F.Compression)
        DecompresserOctets(o, fcDeflateBrut);
    return {o.begin(), o.end()};
}

} // namespace

TEST(EnveloppeEchange, ReponsesIdentiquesAuxReferences) {
    for (const TFixture& f : CFixtures) {
        if (f.Client)
            continue;
        SCOPED_TRACE(f.Texte.substr(0, 40));
        const std::string nous = ChiffrerTexteEchange(f.Texte, f.Cle, f.Vecteur ? f.Vecteur : "", f.Compression);
        // Deflate levels may differ: without compression the bytes must match, with it both forms
        // read back to the text.
        if (!f.Compression) {
            EXPECT_EQ(nous, f.Chiffre);
        }
        EXPECT_EQ(LireReponse(f, f.Chiffre), f.Texte);
        EXPECT_EQ(LireReponse(f, nous), f.Texte);
    }
}

TEST(EnveloppeEchange, RequetesDuClientDechiffrees) {
    for (const TFixture& f : CFixtures) {
        if (!f.Client)
            continue;
        std::string clair;
        ASSERT_TRUE(DechiffrerTexteEchange(f.Chiffre, f.Cle, f.Vecteur ? f.Vecteur : "", true, 1 << 20, clair));
        EXPECT_EQ(clair, f.Texte);
        // Lower-case hexadecimal reads too; a wrong key, a bad digit, an odd length or a truncated
        // block give the same "no data".
        std::string bas = f.Chiffre;
        for (char& c : bas)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(DechiffrerTexteEchange(bas, f.Cle, f.Vecteur ? f.Vecteur : "", true, 1 << 20, clair));
        for (const std::string& mauvais : {f.Chiffre + "G", f.Chiffre + "0", f.Chiffre.substr(0, 32), std::string("zz")}) {
            EXPECT_FALSE(DechiffrerTexteEchange(mauvais, f.Cle, f.Vecteur ? f.Vecteur : "", true, 1 << 20, clair));
            EXPECT_TRUE(clair.empty());
        }
        EXPECT_FALSE(DechiffrerTexteEchange(f.Chiffre, "autre clé", f.Vecteur ? f.Vecteur : "", true, 1 << 20, clair));
    }
}

TEST(EnveloppeEchange, ScriptDeReferenceDonneLesFixtures) {
    if (test::Executer("node --version 2>/dev/null").rfind("v", 0) != 0)
        GTEST_SKIP() << "node absent: the pinned fixtures stand";
    // The script lies in the sources: looked for from the build folder upwards.
    std::filesystem::path script;
    for (auto d = std::filesystem::current_path(); !d.empty(); d = d.parent_path()) {
        if (std::filesystem::exists(d / "web-server/sessions/tests/chiffrement-echange.mjs")) {
            script = d / "web-server/sessions/tests/chiffrement-echange.mjs";
            break;
        }
        if (d == d.parent_path())
            break;
    }
    ASSERT_FALSE(script.empty());
    const std::string sortie = test::Executer("node '" + script.string() + "'");
    for (const TFixture& f : CFixtures)
        EXPECT_NE(sortie.find('"' + f.Chiffre + '"'), std::string::npos) << f.Chiffre;
}

TEST(EnveloppeEchange, DecompressionBornee) {
    // 200 KiB of one character deflate to a few hundred bytes: past the bound, no data.
    const std::string gros = R"({"a":")" + std::string(200 * 1024, 'x') + R"("})";
    const std::string hexa = OctetsVersHexa(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(gros.data()), gros.size()));
    const std::string chiffre = ChiffrerTexteEchange(hexa, "", "", true);
    EXPECT_LT(chiffre.size(), 4096u);
    std::string clair;
    EXPECT_FALSE(DechiffrerTexteEchange(chiffre, "", "", true, 64 * 1024, clair));
    EXPECT_TRUE(DechiffrerTexteEchange(chiffre, "", "", true, 1 << 20, clair));
    EXPECT_EQ(clair, gros);
}

TEST(EnveloppeEchange, LectureDeLEnveloppe) {
    auto p = TParametresAppelFonction::Lire(
        R"({"session":1234567,"no":"ABC","id":"Lire","dataSec":"00","dataNonSec":{"fichiers":[]},"echecReseau":true})", 16);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->NumeroSession, 1234567u);
    EXPECT_EQ(p->NumeroOrdreChiffre, "ABC");
    EXPECT_EQ(p->NomFonction, "Lire");
    EXPECT_EQ(p->DonneesChiffrees(), "00");
    EXPECT_EQ(p->JSONDonnees(), nullptr);
    ASSERT_TRUE(p->JSONFichiers());
    EXPECT_TRUE(p->EchecReseau());

    struct TCas {
        const char* Corps;
        bool Lu;
        uint32_t Session;
    };
    const TCas cas[] = {
        {"[1]", false, 0},
        {"{\"session\":", false, 0},
        {R"({"session":-5})", true, 0},
        {R"({"session":1.5})", true, 0},
        {R"({"session":"12"})", true, 0},
        {R"({"session":99999999999})", true, 0},
        {R"({"session":2e3})", true, 2000},
    };
    for (const TCas& k : cas) {
        auto q = TParametresAppelFonction::Lire(k.Corps, 16);
        EXPECT_EQ(q != nullptr, k.Lu) << k.Corps;
        if (q) {
            EXPECT_EQ(q->NumeroSession, k.Session) << k.Corps;
        }
    }
    // Nesting past the bound is refused rather than read.
    EXPECT_FALSE(TParametresAppelFonction::Lire(R"({"a":)" + std::string(40, '[') + std::string(40, ']') + "}", 16));
}

// The data of a request, decrypted and read in one step: UTF-8 is checked by the reader alone,
// so text that is not UTF-8 must still be refused there.
TEST(EnveloppeEchange, ObjetDechiffreEnUneEtape) {
    const auto client = [](const std::string& AJson, const std::string& ACle) {
        const std::string hexa =
            OctetsVersHexa(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(AJson.data()), AJson.size()));
        return ChiffrerTexteEchange(hexa, ACle, "iv", true);
    };
    struct TCas {
        std::string Json;
        std::string CleLecture;
        bool Lu;
    } cas[] = {
        {R"({"data":{"nom":"élève"}})", "k", true},
        {"{\"data\":{\"nom\":\"\xC3\x28\"}}", "k", false},     // bad continuation byte
        {"{\"data\":{\"nom\":\"\xED\xA0\x80\"}}", "k", false}, // surrogate
        {"{\"data\":{\"nom\":\"\xC0\xAF\"}}", "k", false},     // overlong
        {R"(["data"])", "k", false},
        {R"({"data":{}})", "autre", false},
    };
    for (const TCas& c : cas) {
        auto o = DechiffrerObjetJsonEchange(client(c.Json, "k"), c.CleLecture, "iv", true, 1 << 16, 16);
        EXPECT_EQ(o != nullptr, c.Lu) << c.Json;
        std::string clair;
        if (c.Lu) {
            EXPECT_EQ(TexteMembre(*ObjetMembre(*o, "data"), "nom"), "élève");
            // The same as the two steps.
            ASSERT_TRUE(DechiffrerTexteEchange(client(c.Json, "k"), "k", "iv", true, 1 << 16, clair));
            EXPECT_EQ(TexteJson(*LireObjetJsonEchange(clair, 16)), TexteJson(*o));
        }
    }
}
