#include "CommunProduits/security/CryptageInternet.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/security/Chiffrement.h"
#include "CommunProduits/security/tests/PkiEssai.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace qv;

namespace {

// The browser side, written independently with Node's crypto and zlib: every argument and the
// answer travel in hexadecimal.
constexpr const char* CScriptNavigateur = R"JS(
const crypto = require('crypto');
const zlib = require('zlib');
const [mode, texteHex, cleHex, ivHex, compression, aleatoire] = process.argv.slice(2);
const texte = Buffer.from(texteHex, 'hex').toString('utf8');
const cle = crypto.createHash('md5').update(Buffer.from(cleHex, 'hex')).digest();
const iv = ivHex.length ? crypto.createHash('md5').update(Buffer.from(ivHex, 'hex')).digest() : Buffer.alloc(16);
let sortie;
if (mode === 'dechiffrer') {
  const d = crypto.createDecipheriv('aes-128-cbc', cle, iv);
  let clair = Buffer.concat([d.update(Buffer.from(texte, 'hex')), d.final()]);
  if (compression === '1') clair = zlib.inflateRawSync(clair);
  let t = clair.toString('utf8');
  if (aleatoire === '1') { let r = ''; for (let i = 0; i < t.length; i += 2) r += t[i]; t = r; }
  sortie = Buffer.from(t, 'utf8');
} else {
  let t = texte;
  if (aleatoire === '1') {
    const a = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';
    let r = ''; for (let i = 0; i < t.length; i++) r += a[crypto.randomInt(62)] + t[i]; t = r;
  }
  let b = Buffer.from(t, 'utf8');
  if (compression === '1') b = zlib.deflateRawSync(Buffer.from(b.toString('hex').toUpperCase(), 'latin1'));
  const c = crypto.createCipheriv('aes-128-cbc', cle, iv);
  sortie = Buffer.from(Buffer.concat([c.update(b), c.final()]).toString('hex').toUpperCase(), 'latin1');
}
process.stdout.write(sortie.toString('hex'));
)JS";

class Navigateur : public testing::Test {
protected:
    essai::TDossierEssai Dossier;
    std::string Script = (Dossier.Chemin / "navigateur.js").string();

    void SetUp() override { std::ofstream(Script) << CScriptNavigateur; }

    static std::string Hexa(std::string_view t) { return TamponVersHexa(t.data(), t.size()); }

    std::string Node(const char* AMode, std::string_view ATexte, std::string_view ACle, std::string_view AIv,
                     bool ACompression, bool AAleatoire) {
        // Empty arguments quoted, so that they keep their place.
        const std::string commande = "node '" + Script + "' " + AMode + " '" + Hexa(ATexte) + "' '" + Hexa(ACle) +
                                     "' '" + Hexa(AIv) + "' " + (ACompression ? "1" : "0") + " " + (AAleatoire ? "1" : "0");
        FILE* f = popen(commande.c_str(), "r");
        EXPECT_NE(f, nullptr);
        std::string sortie;
        char tampon[4096];
        size_t n;
        while (f && (n = fread(tampon, 1, sizeof tampon, f)) > 0)
            sortie.append(tampon, n);
        EXPECT_EQ(f ? pclose(f) : -1, 0) << commande;
        std::vector<uint8_t> octets;
        EXPECT_TRUE(TryHexaVersOctets(sortie, octets)) << sortie;
        return {octets.begin(), octets.end()};
    }
};

struct TCasEchange {
    std::string Donnees, Cle, Iv;
};

const TCasEchange CCas[] = {
    {"", "cle-session", ""},
    {"{\"action\":\"ouvrir\",\"id\":42}", "cle-session", "vecteur"},
    {"Élève Noël – 漢字 et des accents éèàù", "clé-utilisateur-é", "iv-é"},
    {std::string(5000, 'z') + "fin", "k", ""},
};

} // namespace

// What the server sends, the browser reads: with and without random characters and compression.
TEST_F(Navigateur, LeNavigateurDechiffreLeServeur) {
    for (const TCasEchange& c : CCas)
        for (bool compression : {false, true})
            for (bool aleatoire : {false, true}) {
                SCOPED_TRACE(c.Donnees.substr(0, 30) + (compression ? " z" : "") + (aleatoire ? " a" : ""));
                const std::string chiffre = TCryptageHttp::EncrypterDonnees(c.Donnees, c.Cle, c.Iv, aleatoire,
                                                                            TCryptageHttp::AvecAES, compression);
                EXPECT_EQ(chiffre.find_first_not_of("0123456789ABCDEF"), std::string::npos);
                EXPECT_EQ(Node("dechiffrer", chiffre, c.Cle, c.Iv, compression, aleatoire), c.Donnees);
            }
}

// What the browser sends (random character first, hexadecimal inside the compression), the server reads.
TEST_F(Navigateur, LeServeurDechiffreLeNavigateur) {
    for (const TCasEchange& c : CCas)
        for (bool compression : {false, true})
            for (bool aleatoire : {false, true}) {
                SCOPED_TRACE(c.Donnees.substr(0, 30) + (compression ? " z" : "") + (aleatoire ? " a" : ""));
                const std::string chiffre = Node("chiffrer", c.Donnees, c.Cle, c.Iv, compression, aleatoire);
                EXPECT_EQ(TCryptageHttp::DecrypterDonnees(chiffre, c.Cle, c.Iv, aleatoire, TCryptageHttp::AvecAES,
                                                          compression),
                          c.Donnees);
            }
    // Without compression or random characters both sides write the very same text.
    for (const TCasEchange& c : CCas)
        EXPECT_EQ(TCryptageInternet::FluxCrypteString(c.Donnees, c.Cle, c.Iv, false),
                  Node("chiffrer", c.Donnees, c.Cle, c.Iv, false, false));
}

TEST(CryptageInternet, CaracteresAleatoires) {
    EXPECT_EQ(TCryptageInternet::EnleverTexteAleatoire("abcde"), "bd");
    EXPECT_EQ(TCryptageInternet::EnleverTexteAleatoire("xÉyé"), "Éé");
    EXPECT_EQ(TCryptageInternet::AjouterTexteAleatoire(""), "");
    const std::string avec = TCryptageInternet::AjouterTexteAleatoire("aé漢");
    const std::u16string u = Utf8VersUtf16(avec);
    ASSERT_EQ(u.size(), 6u);
    EXPECT_EQ(u[0], u'a');
    EXPECT_EQ(u[2], u'é');
    EXPECT_EQ(u[4], u'漢');
    const std::string aleas = TCryptageInternet::GenererAleas(200);
    EXPECT_EQ(aleas.size(), 200u);
    EXPECT_EQ(aleas.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos);
    EXPECT_NE(aleas, TCryptageInternet::GenererAleas(200));
    EXPECT_EQ(TCryptageInternet::CodageHexadecimalToString("C3A974"), "ét");
    EXPECT_EQ(TCryptageHttp::EncrypterDonnees("abc", "k", "", false, TCryptageHttp::AvecUnicode, true), "abc");
    EXPECT_EQ(TCryptageHttp::DecrypterDonnees("xaybzc", "k", "", true, TCryptageHttp::AvecRien, true), "abc");
}

TEST(CryptageInternet, EchecsDeDechiffrement) {
    const std::string vide = TCryptageInternet::FluxCrypteString("", "k", "", false);
    EXPECT_EQ(vide.size(), 32u);
    const std::string chiffre = TCryptageInternet::FluxCrypteString("données", "k", "iv", true);
    EXPECT_EQ(TCryptageInternet::TryFluxDecrypteString(chiffre, "autre", "iv", true), "");
    EXPECT_EQ(TCryptageHttp::DecrypterDonnees(chiffre, "k", "autre", false, TCryptageHttp::AvecAES, true), "");
    try {
        TCryptageInternet::FluxDecrypteString(chiffre, "autre", "iv", true);
        FAIL();
    } catch (const EExceptionChiffrement& e) {
        EXPECT_STREQ(e.what(), "Échec de l'opération de chiffrement");
    }
    // Our own compressed output has no inner hexadecimal layer: read as the browser's, it fails.
    EXPECT_EQ(TCryptageInternet::TryFluxDecrypteString(chiffre, "k", "iv", true), "");
    for (const char* faux : {"0G", "ABC", "zz00"}) {
        try {
            TCryptageInternet::TryFluxDecrypteString(faux, "k", "", false);
            FAIL() << faux;
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Valeur héxadécimale incorrecte");
        }
    }
}

TEST(CryptageInternet, JetonsDAssistanceEtCleDesPartenaires) {
    // Sum of the code units: "a" is 97, "aa" 194.
    TCryptageHttp::DefinirModuleTokenSAV(97);
    const auto jeton = [](const char* t) { return TCryptageInternet::FluxCrypteString(t, "k", "v", false); };
    EXPECT_TRUE(TCryptageHttp::ValiderTokenSAV(jeton("a"), "k", "v"));
    EXPECT_TRUE(TCryptageHttp::ValiderTokenSAV(jeton("aa"), "k", "v"));
    EXPECT_FALSE(TCryptageHttp::ValiderTokenSAV(jeton("b"), "k", "v"));
    EXPECT_FALSE(TCryptageHttp::ValiderTokenSAV(jeton("a"), "k", "autre"));
    EXPECT_FALSE(TCryptageHttp::ValiderTokenSAV(jeton(""), "k", "v"));
    EXPECT_FALSE(TCryptageHttp::ValiderTokenSAV("", "k", "v"));
    TCryptageHttp::DefinirModuleTokenSAV(98);
    EXPECT_FALSE(TCryptageHttp::ValiderTokenSAV(jeton("a"), "k", "v"));
    EXPECT_TRUE(TCryptageHttp::ValiderTokenSAV(jeton("b"), "k", "v"));
    TCryptageHttp::DefinirModuleTokenSAV(0);

    TCryptageInternet::DefinirCleENT("cle-partenaire");
    EXPECT_EQ(TCryptageInternet::FluxDecrypteStringENT(
                  TCryptageInternet::FluxCrypteString("identité", "cle-partenaire", "", false)),
              "identité");
    TCryptageInternet::DefinirCleENT("");
    EXPECT_THROW(TCryptageInternet::FluxDecrypteStringENT(
                     TCryptageInternet::FluxCrypteString("identité", "cle-partenaire", "", false)),
                 EExceptionChiffrement);
}
