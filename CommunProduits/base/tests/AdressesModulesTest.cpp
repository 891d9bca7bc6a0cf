#include "CommunProduits/base/AdressesModules.h"

#include "CommunProduits/base/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

using namespace qv;

namespace {

std::string NomProgramme() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    const std::string c(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return c.substr(c.rfind('/') + 1);
}

__attribute__((noinline)) void LeverIci() {
    throw Exception("levée");
}

bool EstHexaMajuscule(const std::string& ATexte) {
    return !ATexte.empty() && ATexte.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

TEST(AdressesModules, AdresseEnHexa) {
    EXPECT_EQ(AdresseEnHexa(0), "0000000000000000");
    EXPECT_EQ(AdresseEnHexa(0x1A2B), "0000000000001A2B");
    EXPECT_EQ(AdresseEnHexa(UINTPTR_MAX), "FFFFFFFFFFFFFFFF");
}

TEST(AdressesModules, AdresseDuProgramme) {
    const auto a = reinterpret_cast<uintptr_t>(&LeverIci);
    const std::string t = AdresseDansModule(a, false);
    const std::string prefixe = NomProgramme() + "+";
    ASSERT_EQ(t.rfind(prefixe, 0), 0u) << t;
    const std::string decalage = t.substr(prefixe.size());
    EXPECT_TRUE(EstHexaMajuscule(decalage)) << t;
    // As few digits as needed, and an offset inside the image.
    EXPECT_NE(decalage[0], '0') << t;
    EXPECT_LT(std::stoull(decalage, nullptr, 16), a);
}

TEST(AdressesModules, AdresseHorsDeToutModule) {
    EXPECT_EQ(AdresseDansModule(16, false), "");
    EXPECT_EQ(AdresseDansModule(16, true), "0000000000000010");
}

TEST(AdressesModules, LieuDeLExceptionEnCours) {
    std::string lieu;
    try {
        LeverIci();
    } catch (const Exception&) {
        lieu = AdresseException();
    }
    EXPECT_EQ(lieu.rfind(NomProgramme() + "+", 0), 0u) << lieu;
    // Outside a handler nothing is known.
    EXPECT_EQ(AdresseException(), "0000000000000000");
}

} // namespace
