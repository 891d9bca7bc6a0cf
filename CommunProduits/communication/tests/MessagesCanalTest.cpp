// The bytes of channel messages: protocol-17 batches, protocol-3 frames, compression then
// encryption, both keys; and the refusal of every malformed length.
#include "CommunProduits/base/Compression.h"
#include "CommunProduits/communication/MessagesCanal.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

std::vector<uint8_t> Hex(std::string_view A) {
    std::vector<uint8_t> r;
    for (size_t k = 0; k + 1 < A.size(); k += 2)
        r.push_back(uint8_t(std::stoi(std::string(A.substr(k, 2)), nullptr, 16)));
    return r;
}

std::vector<uint8_t> Octets(std::string_view A) {
    return {A.begin(), A.end()};
}

TMessageCanal MessageEssai(uint32_t AAutorisations, std::vector<uint8_t> ADonnees) {
    TMessageCanal m;
    m.IdSource = TGuid::Parse("{11111111-2222-3333-4444-555555555555}");
    m.IdCible = TGuid::Parse("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
    m.IdEchange = 7;
    m.Autorisations = AAutorisations;
    m.Donnees = std::move(ADonnees);
    return m;
}

TChiffrementCanal ChiffrementAmorce() {
    return {CreerChiffreurAmorce(), {}};
}

std::string Message(const std::function<void()>& AAction) {
    try {
        AAction();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(MessagesCanal, LotCompresseEtChiffreParLaCleDAmorceOctetPourOctet) {
    TChiffrementCanal c = ChiffrementAmorce();
    const TMessageCanal m =
        MessageEssai(aiChiffrementAmorce | aiCompression | aiRequete, Octets("bonjour bonjour bonjour"));
    const std::vector<uint8_t> lot = ConstruireLot({EncoderMessageLot(m, c)});
    EXPECT_EQ(lot, Hex("11000000010000004400000004050000c9ab1c702e14de549d19393ff862e46cb81ded2b748dc7583d8fb8b6e8c7"
                       "fcdf427750ded8894898a7cd01bc2aebd176792cd434692e841df28f965d0c693ab8"));
    const auto elements = DecouperLot(lot);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(DecoderMessageLot(elements[0], c), m);
    EXPECT_EQ(ConstruireLotUnMessage(m.IdSource, m.IdCible, m.IdEchange, m.Autorisations, m.Donnees, c), lot);
}

TEST(MessagesCanal, ChiffrementEnPlaceDonneLesOctetsDuChiffrementOrdinaire) {
    TChiffrementCanal c = ChiffrementAmorce();
    c.Canal = CreerChiffreurCanal(std::vector<uint8_t>(16, 3));
    for (const uint32_t autorisations : {0u, uint32_t(aiChiffrementAmorce), uint32_t(aiCompression)})
        for (const size_t taille : {size_t{0}, size_t{15}, size_t{16}, size_t{17}, size_t{70001}})
            for (const size_t debut : {size_t{0}, size_t{5}}) {
                std::vector<uint8_t> tampon(debut + taille);
                for (size_t k = 0; k < tampon.size(); ++k)
                    tampon[k] = uint8_t(k * 13 + k / 7);
                const std::vector<uint8_t> avant(tampon.begin(), tampon.begin() + static_cast<ptrdiff_t>(debut));
                const std::vector<uint8_t> attendu =
                    c.Chiffrer(std::span<const uint8_t>(tampon).subspan(debut), autorisations);
                c.ChiffrerEnPlace(tampon, debut, autorisations);
                EXPECT_EQ(std::vector<uint8_t>(tampon.begin(), tampon.begin() + static_cast<ptrdiff_t>(debut)), avant);
                EXPECT_TRUE(std::equal(tampon.begin() + static_cast<ptrdiff_t>(debut), tampon.end(), attendu.begin(),
                                       attendu.end()))
                    << autorisations << " " << taille << " " << debut;
            }
    // Without the channel's cipher the bytes are refused as before.
    c.Canal = nullptr;
    std::vector<uint8_t> tampon = Octets("abc");
    EXPECT_EQ(Message([&] { c.ChiffrerEnPlace(tampon, 0, 0); }), SCleChiffrementNonDefinie);
}

TEST(MessagesCanal, LotDUnMessageConstruitEnPlaceMemesOctetsQueLeLotGeneral) {
    std::vector<uint8_t> secret(16, 7);
    TChiffrementCanal c = ChiffrementAmorce();
    c.Canal = CreerChiffreurCanal(secret);
    std::vector<uint8_t> gros(100000);
    for (size_t k = 0; k < gros.size(); ++k)
        gros[k] = uint8_t(k % 251);
    for (const auto& [autorisations, donnees] : std::vector<std::pair<uint32_t, std::vector<uint8_t>>>{
             {aiRequete, {}},
             {aiReponse | aiCompression, gros},
             {aiChiffrementAmorce | aiRequete, Octets("abc")},
         }) {
        const TMessageCanal m = MessageEssai(autorisations, donnees);
        const std::vector<uint8_t> lot =
            ConstruireLotUnMessage(m.IdSource, m.IdCible, m.IdEchange, m.Autorisations, m.Donnees, c);
        EXPECT_EQ(lot, ConstruireLot({EncoderMessageLot(m, c)})) << autorisations;
        const auto elements = DecouperLot(lot);
        ASSERT_EQ(elements.size(), 1u);
        EXPECT_EQ(DecoderMessageLot(elements[0], c), m);
    }
}

TEST(MessagesCanal, CleDeCanalDeriveeDuSecret) {
    std::vector<uint8_t> secret(10);
    for (size_t k = 0; k < secret.size(); ++k)
        secret[k] = uint8_t(k);
    TChiffrementCanal c = ChiffrementAmorce();
    const TMessageCanal m = MessageEssai(aiRequete, Octets("xyz"));
    EXPECT_EQ(Message([&] { EncoderMessageLot(m, c); }), SCleChiffrementNonDefinie);
    c.Canal = CreerChiffreurCanal(secret);
    const std::vector<uint8_t> element = EncoderMessageLot(m, c);
    EXPECT_EQ(element, Hex("0400000046fe9c88d6a1021afa9c152ad4e0940acb84883c283132c7fb7c00f33dac5cece3260d46ec077f6"
                           "ef3d2866cfb385b34"));
    // The other end with the same secret reads it; without it, it cannot.
    TChiffrementCanal autre{CreerChiffreurAmorce(), CreerChiffreurCanal(secret)};
    EXPECT_EQ(DecoderMessageLot(element, autre), m);
    autre.Canal = nullptr;
    EXPECT_EQ(Message([&] { DecoderMessageLot(element, autre); }), SCleChiffrementNonDefinie);
    // A notification without channel key deciphers to nothing, which is then malformed.
    std::vector<uint8_t> notification = element;
    notification[0] |= aiNotification;
    EXPECT_EQ(Message([&] { DecoderMessageLot(notification, autre); }), SFormatDonneesIncorrect);
}

TEST(MessagesCanal, CleDAmorceEstUnReglage) {
    const std::vector<uint8_t> defaut = CleAmorceCanaux();
    ASSERT_EQ(defaut.size(), 32u);
    const TMessageCanal m = MessageEssai(aiChiffrementAmorce | aiReponse, Octets("r"));
    TChiffrementCanal avant = ChiffrementAmorce();
    const std::vector<uint8_t> element = EncoderMessageLot(m, avant);
    DefinirCleAmorceCanaux(std::vector<uint8_t>(16, 0x42));
    TChiffrementCanal apres = ChiffrementAmorce();
    EXPECT_NE(EncoderMessageLot(m, apres), element);
    RetablirCleAmorceCanaux();
    EXPECT_EQ(CleAmorceCanaux(), defaut);
}

TEST(MessagesCanal, TrameAncienneOctetPourOctet) {
    TChiffrementCanal c = ChiffrementAmorce();
    uint8_t signature[16];
    SignatureRequeteAncienne().VersOctets(signature);
    std::vector<uint8_t> contenu(signature, signature + 16);
    contenu.insert(contenu.end(), {'a', 'b', 'c'});
    const std::vector<uint8_t> trame = EncoderTrameAncienne(aiChiffrementAmorce | aiRequete, 9, false, contenu, c);
    EXPECT_EQ(trame, Hex("0300000004010000090000002000000000000000092edc7a0c7363498a5e92a1c1d75fb88c79bc2b793f0def835"
                         "4c9d6ee9fe1a4abe43587f4fca0fb93e182e5ee8d43ef"));
    const TTrameAncienne lue = DecoderTrameAncienne(trame, c);
    EXPECT_EQ(lue.Autorisations, aiChiffrementAmorce | aiRequete);
    EXPECT_EQ(lue.IdEchange, 9);
    EXPECT_FALSE(lue.Reponse);
    EXPECT_EQ(lue.Contenu, contenu);

    // A reply's status and length change places, with 3 padding bytes, and back.
    const std::vector<uint8_t> reponse = {1, 3, 0, 0, 0, 'x', 'y', 'z'};
    const std::vector<uint8_t> ancienne = ReponseVersAncienne(reponse);
    EXPECT_EQ(ancienne, (std::vector<uint8_t>{3, 0, 0, 0, 1, 0, 0, 0, 'x', 'y', 'z'}));
    EXPECT_EQ(ReponseDepuisAncienne(ancienne), reponse);
    EXPECT_EQ(Message([] { ReponseVersAncienne(std::vector<uint8_t>(4)); }), SFormatDonneesIncorrect);
    EXPECT_EQ(Message([] { ReponseDepuisAncienne(std::vector<uint8_t>(7)); }), SFormatDonneesIncorrect);

    std::vector<uint8_t> longueurFausse = trame;
    longueurFausse[12]++;
    std::vector<uint8_t> autreProtocole = trame;
    autreProtocole[0] = 17;
    for (const auto& t : {longueurFausse, autreProtocole, std::vector<uint8_t>(trame.begin(), trame.begin() + 35)})
        EXPECT_EQ(Message([&] { DecoderTrameAncienne(t, c); }), SFormatDonneesIncorrect);
}

TEST(MessagesCanal, LotsMalFormesRefuses) {
    auto u32 = [](std::vector<uint8_t>& A, uint32_t V) {
        for (int k = 0; k < 4; ++k)
            A.push_back(uint8_t(V >> (8 * k)));
    };
    auto lot = [&](std::initializer_list<uint32_t> AEntiers, std::vector<uint8_t> ASuite = {}) {
        std::vector<uint8_t> r;
        for (uint32_t v : AEntiers)
            u32(r, v);
        r.insert(r.end(), ASuite.begin(), ASuite.end());
        return r;
    };
    EXPECT_TRUE(DecouperLot(lot({17, 0})).empty());
    EXPECT_EQ(DecouperLot(lot({17, 2, 1}, {9, 0, 0, 0, 0})).size(), 2u);
    struct TCas {
        const char* Nom;
        std::vector<uint8_t> Lot;
    };
    for (const TCas& c : std::vector<TCas>{{"trop court", lot({17})},
                                           {"vide suivi d'octets", lot({17, 0}, {0})},
                                           {"compte demesure", lot({17, 0xFFFFFFFF})},
                                           {"compte au-dela des octets", lot({17, 3, 0, 0})},
                                           {"longueur au-dela", lot({17, 1, 5}, {1, 2, 3, 4})},
                                           {"longueur negative", lot({17, 1, 0x80000000u}, {1})},
                                           {"octets en trop", lot({17, 1, 1}, {1, 2})}})
        EXPECT_EQ(Message([&] { DecouperLot(c.Lot); }), SFormatDonneesIncorrect) << c.Nom;

    // Elements whose content does not hold what it says.
    TChiffrementCanal ch = ChiffrementAmorce();
    const uint32_t a = aiChiffrementAmorce | aiRequete;
    auto chiffre = [&](uint32_t AClair, std::vector<uint8_t> AContenu) {
        std::vector<uint8_t> e;
        u32(e, AClair);
        const std::vector<uint8_t> c = ch.Chiffrer(AContenu, AClair);
        e.insert(e.end(), c.begin(), c.end());
        return e;
    };
    std::vector<uint8_t> interne;
    u32(interne, a);
    interne.resize(40, 0);
    u32(interne, 2);
    interne.insert(interne.end(), {1, 2});
    EXPECT_EQ(DecoderMessageLot(chiffre(a, interne), ch).Donnees, (std::vector<uint8_t>{1, 2}));
    std::vector<uint8_t> autresDrapeaux = interne;
    autresDrapeaux[0] ^= aiReponse;
    std::vector<uint8_t> longueurPlusUn = interne;
    longueurPlusUn[40]++;
    for (const auto& e : {chiffre(a, autresDrapeaux), chiffre(a, longueurPlusUn),
                          chiffre(a, std::vector<uint8_t>(interne.begin(), interne.begin() + 43)),
                          std::vector<uint8_t>{4, 1, 0, 0}})
        EXPECT_EQ(Message([&] { DecoderMessageLot(e, ch); }), SFormatDonneesIncorrect);
    // Damaged ciphertext is refused, not read.
    std::vector<uint8_t> abime = chiffre(a, interne);
    abime.back() ^= 1;
    EXPECT_THROW(DecoderMessageLot(abime, ch), std::exception);
}

TEST(MessagesCanal, DecompressionBornee) {
    TChiffrementCanal c = ChiffrementAmorce();
    const std::vector<uint8_t> zeros(1 << 20, 0);
    const std::vector<uint8_t> chiffre = c.Chiffrer(zeros, aiChiffrementAmorce | aiCompression);
    EXPECT_LT(chiffre.size(), 4096u);
    EXPECT_EQ(c.Dechiffrer(chiffre, aiChiffrementAmorce | aiCompression).size(), zeros.size());
    EXPECT_THROW(c.Dechiffrer(chiffre, aiChiffrementAmorce | aiCompression, 1000), ELimiteDecompression);
}
