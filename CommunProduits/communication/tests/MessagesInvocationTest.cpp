// Message payloads against their layouts written out by hand, the checks of received payloads,
// announcements and exceptions crossing in replies.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/communication/MessagesInvocation.h"

#include "../../base/tests/OutilsEssai.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qv;

namespace {

using Octets = std::vector<uint8_t>;

Octets H(std::string_view AHex) { return essai::Hex(AHex); }
Octets Cat(std::initializer_list<Octets> AMorceaux) { return essai::Concatener(AMorceaux); }
Octets De(std::span<const uint8_t> AOctets) { return {AOctets.begin(), AOctets.end()}; }

const TGuid G1 = TGuid::Parse("{01020304-0506-0708-090A-0B0C0D0E0F10}");
const Octets G1Octets = H("04030201 0605 0807 090A0B0C0D0E0F10");
const TGuid G2 = TGuid::Parse("{A0B0C0D0-E0F0-1121-3141-516171819101}");
const Octets G2Octets = H("D0C0B0A0 F0E0 2111 3141516171819101");

std::string MessageDe(const std::function<void()>& AAppel) {
    try {
        AAppel();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "<rien levé>";
}

TEST(MessagesInvocation, GenreSelonLOrdreDesBits) {
    struct {
        uint32_t Autorisations;
        TypeGenreMessage Genre;
    } cas[] = {
        {0x5, TypeGenreMessage::AnnonceConnectes},
        {0x521, TypeGenreMessage::AnnonceConnectes},
        {0x122, TypeGenreMessage::AnnonceDeconnectes},
        {0x4100, TypeGenreMessage::Sonde},
        {0x4004, TypeGenreMessage::Sonde},
        {0x100C, TypeGenreMessage::Requete},
        {0x1008, TypeGenreMessage::Reponse},
        {0x200008, TypeGenreMessage::Reponse},
        {0x200000, TypeGenreMessage::SecretCanal},
        {0x400000, TypeGenreMessage::FermetureCanal},
        {0x40001070, TypeGenreMessage::Aucun},
    };
    for (const auto& c : cas)
        EXPECT_EQ(GenreMessage(c.Autorisations), c.Genre) << std::hex << c.Autorisations;
}

TEST(MessagesInvocation, Requetes) {
    const Octets attendue = Cat({G1Octets, H("03000000"), H("02000000"), H("01000000"), H("AABB"), H("CC")});
    EXPECT_EQ(EcrireRequete(G1, 3, H("AABB"), H("CC")), attendue);
    TRequeteLue r = LireRequete(attendue);
    EXPECT_EQ(r.GuidService, G1);
    EXPECT_EQ(r.IndiceMethode, 3);
    EXPECT_EQ(De(r.Parametres), H("AABB"));
    EXPECT_EQ(De(r.DonneesAnnexes), H("CC"));

    // 28 bytes with P = A = 0: valid and empty.
    const Octets vide = Cat({G1Octets, H("FFFFFFFF 00000000 00000000")});
    r = LireRequete(vide);
    EXPECT_EQ(r.IndiceMethode, -1);
    EXPECT_TRUE(r.Parametres.empty() && r.DonneesAnnexes.empty());

    Octets plusCourt(attendue.begin(), attendue.end() - 1), plusLong = Cat({attendue, H("00")});
    const Octets refusees[] = {
        plusCourt, plusLong, Octets(27),
        // Lengths that overflow 32 bits when added, or negative.
        Cat({G1Octets, H("00000000 FFFFFF7F FFFFFF7F")}), Cat({G1Octets, H("00000000 FFFFFFFF 01000000"), H("00")}),
    };
    for (const auto& o : refusees)
        EXPECT_EQ(MessageDe([&] { LireRequete(o); }), SRequeteFormatIncorrect) << o.size();
    EXPECT_THROW(LireRequete(plusCourt), EExceptionSerialisable);
}

TEST(MessagesInvocation, ReponsesSecretsEtFermetures) {
    EXPECT_EQ(EcrireReponse(false, H("0102")), H("00 02000000 0102"));
    EXPECT_EQ(EcrireReponse(true, {}), H("01 00000000"));
    TReponseLue r = LireReponse(H("00 00000000"));
    EXPECT_FALSE(r.Exception);
    EXPECT_TRUE(r.Corps.empty());
    EXPECT_TRUE(LireReponse(H("01 01000000 FF")).Exception);
    for (const Octets& o : {H("00 000000"), H("00 01000000"), H("00 00000000 00"), H("00 FFFFFFFF")})
        EXPECT_EQ(MessageDe([&] { LireReponse(o); }), SReponseFormatIncorrect) << o.size();

    EXPECT_EQ(EcrireSecretCanal(G2, H("112233")), Cat({G2Octets, H("03000000 112233")}));
    TSecretCanalLu s = LireSecretCanal(Cat({G2Octets, H("00000000")}));
    EXPECT_EQ(s.IdInterlocuteur, G2);
    EXPECT_TRUE(s.Secret.empty());
    EXPECT_EQ(MessageDe([&] { LireSecretCanal(Cat({G2Octets, H("02000000 11")})); }), SReponseFormatIncorrect);

    EXPECT_EQ(EcrireFermetureCanal(G2), G2Octets);
    EXPECT_EQ(LireFermetureCanal(G2Octets), G2);
    EXPECT_EQ(MessageDe([&] { LireFermetureCanal(Cat({G2Octets, H("00")})); }), SReponseFormatIncorrect);
}

TEST(MessagesInvocation, VerificationALaReception) {
    struct {
        uint32_t Autorisations;
        Octets Donnees;
        const char* Message; // null: accepted
    } cas[] = {
        {0x4, Cat({G1Octets, H("00000000 00000000 00000000")}), nullptr},
        {0x4, Octets(5), SRequeteFormatIncorrect},
        {0x8, Octets(5), nullptr},
        {0x8, Octets(4), SReponseFormatIncorrect},
        {0x200000, Octets(19), SReponseFormatIncorrect},
        {0x400000, Octets(17), SReponseFormatIncorrect},
        {0x400000, Octets(16), nullptr},
        {0x5, Octets(3), nullptr}, // an announcement: its payload is read by the route table
        {0x4100, {}, nullptr},
        {0x1010, Octets(28), SRequeteFormatIncorrect},
    };
    for (const auto& c : cas) {
        std::string m = MessageDe([&] { VerifierMessage(c.Autorisations, c.Donnees); });
        EXPECT_EQ(m, c.Message ? c.Message : "<rien levé>") << std::hex << c.Autorisations;
    }
}

TEST(MessagesInvocation, Annonces) {
    TypeInfoInterlocuteursConnectesPortableEtDeclarant a;
    a.IdInterlocuteurDeclarant = G1;
    TypeInfoInterlocuteurConnectePortable i;
    i.Identifiant = G2;
    i.IdCible = G1;
    i.IdInterlocuteurOrig = G2;
    i.IdInterlocuteurDeclarant = G1;
    i.Roles = 0x80;
    i.InfoProtection = H("7B7D"); // {}
    i.Itineraire = {{{}, true, G2}, {H("7B7D"), false, {}}};
    a.Interlocuteurs = {i};
    const Octets attendue = Cat({
        H("02000000"), G1Octets, H("01000000"),
        G2Octets, G1Octets, G2Octets, G1Octets, H("80000000"), H("02000000 7B7D"), Octets(16),
        H("02000000"),
        H("00000000"), H("01"), G2Octets,
        H("02000000 7B7D"), H("00"),
    });
    EXPECT_EQ(a.Serialiser(), attendue);

    TypeInfoInterlocuteursConnectesPortableEtDeclarant lue;
    lue.Deserialiser(attendue);
    EXPECT_EQ(lue.IdInterlocuteurDeclarant, G1);
    ASSERT_EQ(lue.Interlocuteurs.size(), 1u);
    EXPECT_EQ(lue.Interlocuteurs[0], i);

    lue.Deserialiser(Cat({H("02000000"), G1Octets, H("00000000")}));
    EXPECT_TRUE(lue.Interlocuteurs.empty());
    struct {
        Octets Donnees;
        const char* Message;
    } refusees[] = {
        {Cat({H("01000000"), G1Octets, H("00000000")}), SRoutageFormatIncorrect},
        {Cat({H("02000000"), G1Octets, H("19000000")}), SRoutageFormatIncorrect}, // 25 entries in 24 bytes
        {Cat({H("02000000"), G1Octets, H("01000000"), Octets(10)}), SErreurLectureFlux},
    };
    for (const auto& r : refusees)
        EXPECT_EQ(MessageDe([&] { lue.Deserialiser(r.Donnees); }), r.Message);
}

QV_DECLARER_EXCEPTION(EErreurLocale, Exception);

class EErreurEssai : public EExceptionSerialisable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EErreurEssai, EExceptionSerialisable)
    using EExceptionSerialisable::EExceptionSerialisable;
};

TEST(MessagesInvocation, ExceptionsDansLesReponses) {
    DeclarerClassesSerialisation_Base();
    DeclarerClassesExceptionSerialisable_Base();
    EErreurEssai::DeclarerMetaInfoClasse();

    // A serialisable exception comes back with its class.
    Octets o = EcrireReponseException(EErreurEssai("refusé"));
    TReponseLue r = LireReponse(o);
    ASSERT_TRUE(r.Exception);
    auto e = LireExceptionReponse(r.Corps);
    ASSERT_NE(dynamic_cast<EErreurEssai*>(e.get()), nullptr);
    EXPECT_EQ(e->Message(), "refusé");

    // Any other is wrapped, keeping its message and class name.
    e = LireExceptionReponse(LireReponse(EcrireReponseException(EErreurLocale("locale"))).Corps);
    auto* rendue = dynamic_cast<EExceptionRendueSerialisable*>(e.get());
    ASSERT_NE(rendue, nullptr);
    EXPECT_EQ(rendue->Message(), "locale");
    EXPECT_EQ(rendue->NomClasseExceptionOrigine(), "EErreurLocale");

    // A class this side does not know: a plain exception telling why.
    Octets inconnue;
    {
        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        f.EcrireString("EINCONNUEAILLEURS");
        inconnue = flux.Copier();
    }
    e = LireExceptionReponse(inconnue);
    EXPECT_EQ(e->Message(), "Une exception s'est produite mais n'a pas pu être transmise (Les méta-informations de nom "
                            "\"EINCONNUEAILLEURS\" sont incomplètes ou manquantes.).");
}

} // namespace
