#include "CommunProduits/security/AdresseIp.h"

#include "CommunProduits/base/Exceptions.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv;

namespace {

TypeAdresseIp Ip(std::string_view ATexte) {
    return TexteEnAdresseIp(ATexte);
}

TypeBlocIp Bloc(std::string_view ATexte) {
    TypeBlocIp b;
    if (!TryTexteEnBlocIp(ATexte, b))
        throw std::invalid_argument(std::string(ATexte));
    return b;
}

std::vector<std::string> Textes(const TypeBlocsIp& ABlocs) {
    std::vector<std::string> r;
    for (const TypeBlocIp& b : ABlocs)
        r.push_back(BlocIpEnTexte(b) + "-" + AdresseIpEnTexte(b.Plage.Fin));
    return r;
}

TypeBlocsIp Blocs(std::initializer_list<const char*> ATextes) {
    TypeBlocsIp r;
    for (const char* t : ATextes)
        r.push_back(Bloc(t));
    return r;
}

} // namespace

TEST(AdresseIp, TextesLusEtRefuses) {
    struct TCas {
        const char* Texte;
        bool Valide;
        std::vector<uint8_t> Octets;
    };
    const std::vector<uint8_t> boucle6 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const TCas cas[] = {
        {"", true, {}},
        {"192.168.1.1", true, {192, 168, 1, 1}},
        {"010.0.0.1", true, {10, 0, 0, 1}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"192.168.1.256", false, {}},
        {"1.2.3", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1..3.4", false, {}},
        {"1.2.3.", false, {}},
        {"+1.2.3.4", false, {}},
        {" 1.2.3.4", false, {}},
        {"99999999999999999999.1.1.1", false, {}},
        {"::1", true, boucle6},
        {"::", true, std::vector<uint8_t>(16, 0)},
        {"0:0:0:0:0:0:0:1", true, boucle6},
        {"2001:DB8::8:800:200C:417a", true,
         {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0x08, 0x08, 0, 0x20, 0x0c, 0x41, 0x7a}},
        {"1:2:3:4:5:6::", true, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0, 0, 0}},
        // "::" stands for two groups at least.
        {"1:2:3:4:5:6:7::", false, {}},
        {"::2:3:4:5:6:7:8", false, {}},
        {"1:2:3:4:5:6:7", false, {}},
        {"1:2:3:4:5:6:7:8:9", false, {}},
        {"1::2::3", false, {}},
        {":::", false, {}},
        {"1:::2", false, {}},
        {"12345::", false, {}},
        {"g::", false, {}},
        {":1:2:3:4:5:6:7", false, {}},
        // IPv4-mapped addresses are read in hexadecimal groups only.
        {"::ffff:c000:0201", true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xc0, 0, 0x02, 0x01}},
        {"::ffff:192.0.2.1", false, {}},
        {"[::1]", false, {}},
        {"fe80::1%eth0", false, {}},
    };
    for (const TCas& c : cas) {
        TypeAdresseIp a = {9, 9};
        EXPECT_EQ(TryTexteEnAdresseIp(c.Texte, a), c.Valide) << c.Texte;
        EXPECT_EQ(a, c.Valide ? c.Octets : TypeAdresseIp{}) << c.Texte;
    }
    try {
        TexteEnAdresseIp("1.2.3");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "\"1.2.3\" n'est pas une adresse IP valide.");
    }
}

TEST(AdresseIp, TexteDesTroisFormes) {
    struct TCas {
        const char* Adresse;
        const char* Complete;
        const char* SansZeros;
        const char* Compressee;
    };
    const TCas cas[] = {
        {"::1", "0000:0000:0000:0000:0000:0000:0000:0001", "0:0:0:0:0:0:0:1", "::1"},
        {"::", "0000:0000:0000:0000:0000:0000:0000:0000", "0:0:0:0:0:0:0:0", "::"},
        // First of two equally long runs.
        {"2001:db8:0:0:1:0:0:1", "2001:0db8:0000:0000:0001:0000:0000:0001", "2001:db8:0:0:1:0:0:1",
         "2001:db8::1:0:0:1"},
        // A single zero group is not compressed; the longer later run wins.
        {"1:0:2:0:0:0:3:4", "0001:0000:0002:0000:0000:0000:0003:0004", "1:0:2:0:0:0:3:4", "1:0:2::3:4"},
        {"1:2:3:4:5:6:7:0", "0001:0002:0003:0004:0005:0006:0007:0000", "1:2:3:4:5:6:7:0", "1:2:3:4:5:6:7:0"},
        {"1:2:3:4:5:6::", "0001:0002:0003:0004:0005:0006:0000:0000", "1:2:3:4:5:6:0:0", "1:2:3:4:5:6::"},
        {"::ffff:c000:201", "0000:0000:0000:0000:0000:ffff:c000:0201", "0:0:0:0:0:ffff:c000:201",
         "::ffff:c000:201"},
    };
    for (const TCas& c : cas) {
        const TypeAdresseIp a = Ip(c.Adresse);
        EXPECT_EQ(AdresseIpEnTexte(a, fiComplete), c.Complete);
        EXPECT_EQ(AdresseIpEnTexte(a, fiSansZeros), c.SansZeros);
        EXPECT_EQ(AdresseIpEnTexte(a, fiCompressee), c.Compressee);
        for (int forme : {fiComplete, fiSansZeros, fiCompressee})
            EXPECT_EQ(Ip(AdresseIpEnTexte(a, forme)), a) << c.Adresse << " " << forme;
    }
    EXPECT_EQ(AdresseIpEnTexte(Ip("010.000.0.001")), "10.0.0.1");
    EXPECT_EQ(AdresseIpEnTexte({}), "");
    try {
        AdresseIpEnTexte({1, 2, 3});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Adresse IP invalide.");
    }
}

TEST(AdresseIp, BlocsCreesEtLus) {
    const TypeBlocIp b = CreerBlocIp(Ip("192.168.13.37"), 20);
    EXPECT_EQ(b.Plage.Debut, Ip("192.168.0.0"));
    EXPECT_EQ(b.Plage.Fin, Ip("192.168.15.255"));
    EXPECT_EQ(BlocIpEnTexte(b), "192.168.0.0/20");

    const TypeBlocIp tout = CreerBlocIp(Ip("1.2.3.4"), 0);
    EXPECT_EQ(tout.Plage.Debut, Ip("0.0.0.0"));
    EXPECT_EQ(tout.Plage.Fin, Ip("255.255.255.255"));
    const TypeBlocIp un = CreerBlocIp(Ip("1.2.3.4"), 32);
    EXPECT_EQ(un.Plage.Debut, un.Plage.Fin);
    const TypeBlocIp six = CreerBlocIp(Ip("2001:db8:abcd::1"), 33);
    EXPECT_EQ(AdresseIpEnTexte(six.Plage.Debut), "2001:db8:8000::");
    EXPECT_EQ(AdresseIpEnTexte(six.Plage.Fin), "2001:db8:ffff:ffff:ffff:ffff:ffff:ffff");

    for (auto [adresse, bits, maximum] : {std::tuple{"1.2.3.4", 33, 32}, std::tuple{"1.2.3.4", -1, 32},
                                          std::tuple{"::1", 129, 128}}) {
        try {
            CreerBlocIp(Ip(adresse), bits);
            FAIL() << adresse << "/" << bits;
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Le suffixe /" + std::to_string(bits) +
                                                 " est hors bornes, sa valeur doit être comprise entre 0 et " +
                                                 std::to_string(maximum) + ".");
        }
    }

    struct TCas {
        const char* Texte;
        bool Valide;
        const char* Debut;
        int32_t Bits;
    };
    const TCas cas[] = {
        {"10.1.2.3/8", true, "10.0.0.0", 8},
        {"10.1.2.3/32", true, "10.1.2.3", 32},
        {"::1/128", true, "::1", 128},
        {"fc00::/7", true, "fc00::", 7},
        {"10.0.0.0/33", false, "", 0},
        {"::/129", false, "", 0},
        {"10.0.0.0", false, "", 0},
        {"10.0.0.0/", false, "", 0},
        {"10.0.0.0/-1", false, "", 0},
        {"10.0.0.0/+8", false, "", 0},
        {"10.0.0.0/8/8", false, "", 0},
        {"10.0.0.0/99999999999999999999", false, "", 0},
        {"10.0.0/8", false, "", 0},
    };
    for (const TCas& c : cas) {
        TypeBlocIp lu;
        EXPECT_EQ(TryTexteEnBlocIp(c.Texte, lu), c.Valide) << c.Texte;
        if (c.Valide) {
            EXPECT_EQ(lu.Plage.Debut, Ip(c.Debut)) << c.Texte;
            EXPECT_EQ(lu.NombreBits, c.Bits) << c.Texte;
        }
    }
}

TEST(AdresseIp, AppartenanceAuxListesTriees) {
    struct TCas {
        const char* Adresse;
        bool Privee;
        bool Bouclage;
    };
    const TCas cas[] = {
        {"127.0.0.1", false, true},       {"127.255.255.255", false, true}, {"128.0.0.1", false, false},
        {"126.255.255.255", false, false}, {"::1", false, true},             {"::2", false, false},
        {"10.200.0.1", true, false},      {"11.0.0.0", false, false},       {"172.16.0.0", true, false},
        {"172.31.255.255", true, false},  {"172.32.0.0", false, false},     {"172.15.255.255", false, false},
        {"192.168.0.1", true, false},     {"192.169.0.1", false, false},    {"fd12::1", true, false},
        {"fc00::", true, false},          {"fe00::", false, false},         {"", false, false},
        // A mapped IPv4 address is an IPv6 address: the IPv4 blocks do not hold it.
        {"::ffff:7f00:1", false, false},  {"::ffff:a00:1", false, false},
    };
    for (const TCas& c : cas) {
        EXPECT_EQ(EstAdresseIpPrivee(Ip(c.Adresse)), c.Privee) << c.Adresse;
        EXPECT_EQ(EstAdresseIpBouclage(Ip(c.Adresse)), c.Bouclage) << c.Adresse;
    }
    // The search covers only the entries up to the given last one.
    const TypeBlocsIp liste = Blocs({"1.0.0.0/8", "3.0.0.0/8", "5.0.0.0/8", "7.0.0.0/8", "::/8"});
    EXPECT_TRUE(AdresseDansBlocs(liste, 4, Ip("7.1.1.1")));
    EXPECT_FALSE(AdresseDansBlocs(liste, 2, Ip("7.1.1.1")));
    EXPECT_FALSE(AdresseDansBlocs(liste, -1, Ip("1.1.1.1")));
    EXPECT_TRUE(AdresseDansBlocs(liste, 1000, Ip("::2")));
    EXPECT_FALSE(AdresseDansBlocs(liste, 4, Ip("4.0.0.0")));
    EXPECT_FALSE(AdresseDansBlocs({}, 0, Ip("4.0.0.0")));
}

TEST(AdresseIp, PlagesEnBlocsMinimaux) {
    struct TCas {
        const char* Debut;
        const char* Fin;
        std::vector<std::string> Attendu;
    };
    const TCas cas[] = {
        {"10.0.0.1", "10.0.0.6",
         {"10.0.0.1/32-10.0.0.1", "10.0.0.2/31-10.0.0.3", "10.0.0.4/31-10.0.0.5", "10.0.0.6/32-10.0.0.6"}},
        {"0.0.0.0", "255.255.255.255", {"0.0.0.0/0-255.255.255.255"}},
        {"1.2.3.4", "1.2.3.4", {"1.2.3.4/32-1.2.3.4"}},
        {"10.0.0.0", "10.0.1.255", {"10.0.0.0/23-10.0.1.255"}},
        {"10.0.0.255", "10.0.1.0", {"10.0.0.255/32-10.0.0.255", "10.0.1.0/32-10.0.1.0"}},
        {"255.255.255.254", "255.255.255.255", {"255.255.255.254/31-255.255.255.255"}},
        {"::", "::ffff", {"::/112-::ffff"}},
        {"::1", "::7", {"::1/128-::1", "::2/127-::3", "::4/126-::7"}},
        {"::ffff:0:0", "::ffff:ffff:ffff", {"::ffff:0:0/96-::ffff:ffff:ffff"}},
    };
    for (const TCas& c : cas)
        EXPECT_EQ(Textes(PlageEnBlocsIp({Ip(c.Debut), Ip(c.Fin)})), c.Attendu) << c.Debut << " " << c.Fin;

    try {
        PlageEnBlocsIp({Ip("10.0.0.6"), Ip("10.0.0.1")});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Plage d'adresses IP vide.");
    }
    EXPECT_THROW(PlageEnBlocsIp({Ip("10.0.0.1"), Ip("::1")}), Exception);
    EXPECT_THROW(PlageEnBlocsIp({{}, {}}), Exception);
}

// Every address of a range falls in exactly one of its blocks, and none outside it.
TEST(AdresseIp, PlagesCouvertesExactement) {
    const std::pair<uint32_t, uint32_t> plages[] = {{3, 200}, {0, 255}, {17, 17}, {64, 127}, {1, 254}, {250, 255}};
    for (auto [d, f] : plages) {
        const TypeBlocsIp blocs = PlageEnBlocsIp({{10, 0, 0, uint8_t(d)}, {10, 0, 0, uint8_t(f)}});
        for (uint32_t x = 0; x < 256; ++x) {
            int dans = 0;
            for (const TypeBlocIp& b : blocs)
                dans += AdresseDansBlocs({b}, 0, {10, 0, 0, uint8_t(x)});
            EXPECT_EQ(dans, x >= d && x <= f ? 1 : 0) << d << "-" << f << " " << x;
        }
    }
}

TEST(AdresseIp, FusionDeListes) {
    struct TCas {
        TypeBlocsIp A;
        TypeBlocsIp B;
        std::vector<std::string> Attendu;
    };
    const TCas cas[] = {
        {Blocs({"10.0.0.0/25"}), Blocs({"10.0.0.128/25"}), {"10.0.0.0/24-10.0.0.255"}},
        {Blocs({"10.0.0.0/25", "10.0.0.128/25"}), {}, {"10.0.0.0/25-10.0.0.127", "10.0.0.128/25-10.0.0.255"}},
        {{}, Blocs({"10.0.0.0/25"}), {"10.0.0.0/25-10.0.0.127"}},
        // Overlapping entries: B's inside A's.
        {Blocs({"10.0.0.0/8"}), Blocs({"10.1.0.0/16"}), {"10.0.0.0/8-10.255.255.255"}},
        // Apart: kept as they are, in order, IPv4 first.
        {Blocs({"10.0.0.0/24", "::1/128"}), Blocs({"192.168.0.0/16"}),
         {"10.0.0.0/24-10.0.0.255", "192.168.0.0/16-192.168.255.255", "::1/128-::1"}},
        // A run reaching back over an entry of the same list.
        {Blocs({"10.0.0.0/26", "10.0.0.64/26"}), Blocs({"10.0.0.128/25"}), {"10.0.0.0/24-10.0.0.255"}},
        // The last address of the space: no overflow past it.
        {Blocs({"255.255.255.254/32"}), Blocs({"255.255.255.255/32"}), {"255.255.255.254/31-255.255.255.255"}},
        {Blocs({"::/1"}), Blocs({"8000::/1"}), {"::/0-ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"}},
    };
    for (const TCas& c : cas)
        EXPECT_EQ(Textes(FusionnerBlocsIp(c.A, c.B)), c.Attendu);
}

TEST(AdresseIp, CopieIndependante) {
    TypeBlocsIp origine = Blocs({"10.0.0.0/8"});
    TypeBlocsIp copie = CopierBlocsIp(origine);
    origine[0].Plage.Debut[0] = 11;
    EXPECT_EQ(copie[0].Plage.Debut, Ip("10.0.0.0"));
}
