#include "platform/journal_systeme/AdressesCode.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace qv::plateforme {
namespace {

std::string NomProgramme() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    std::string c(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return c.substr(c.rfind('/') + 1);
}

__attribute__((noinline)) void Lever() {
    throw std::runtime_error("levée");
}

TEST(AdressesCode, FonctionDuProgrammeDansLeProgramme) {
    std::string nom;
    uintptr_t base = 0;
    auto adresse = reinterpret_cast<uintptr_t>(&Lever);
    ASSERT_TRUE(ModuleDeLAdresse(adresse, nom, base));
    EXPECT_EQ(nom, NomProgramme());
    EXPECT_LE(base, adresse);
}

TEST(AdressesCode, FonctionDUneBibliothequePartagee) {
    std::string nom;
    uintptr_t base = 0;
    ASSERT_TRUE(ModuleDeLAdresse(reinterpret_cast<uintptr_t>(&::getpid), nom, base));
    EXPECT_EQ(nom.rfind("libc", 0), 0u) << nom;
}

TEST(AdressesCode, AdresseHorsDeToutModule) {
    std::string nom = "inchangé";
    uintptr_t base = 7;
    EXPECT_FALSE(ModuleDeLAdresse(0, nom, base));
    EXPECT_FALSE(ModuleDeLAdresse(16, nom, base));
    EXPECT_EQ(nom, "inchangé");
}

TEST(AdressesCode, LieuDeLeveeDansLaFonctionQuiLeve) {
    uintptr_t lieu = 0;
    try {
        Lever();
    } catch (const std::exception& e) {
        lieu = AdresseLevee(dynamic_cast<const void*>(&e));
    }
    ASSERT_NE(lieu, 0u);
    // The place lies in the program, after the start of the raising function and close to it.
    std::string nom;
    uintptr_t base = 0;
    ASSERT_TRUE(ModuleDeLAdresse(lieu, nom, base));
    EXPECT_EQ(nom, NomProgramme());
    auto debut = reinterpret_cast<uintptr_t>(&Lever);
    EXPECT_GT(lieu, debut);
    EXPECT_LT(lieu - debut, 256u);
}

TEST(AdressesCode, ObjetInconnuSansLieu) {
    int x = 0;
    EXPECT_EQ(AdresseLevee(&x), 0u);
    EXPECT_EQ(AdresseLevee(nullptr), 0u);
}

} // namespace
} // namespace qv::plateforme
