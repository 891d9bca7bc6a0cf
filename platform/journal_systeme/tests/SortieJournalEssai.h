#pragma once
// The system journal's output replaced, for the length of a test, by one that records what the
// sources register and write.
#include "platform/journal_systeme/JournalSysteme.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace qv::essai {

struct TEntreeJournalSysteme {
    std::string Etiquette;
    int Priorite;
    std::string Texte;
    friend bool operator==(const TEntreeJournalSysteme&, const TEntreeJournalSysteme&) = default;
};

class TSortieJournalEssai final : public plateforme::TSortieJournalSysteme {
public:
    bool Enregistrer(const std::string& AEtiquette) override {
        Enregistrements.push_back(AEtiquette);
        return Accepter;
    }
    void Ecrire(const std::string& AEtiquette, int APriorite, std::string_view ATexte) override {
        Entrees.push_back({AEtiquette, APriorite, std::string(ATexte)});
    }
    void Desenregistrer(const std::string& AEtiquette) override { Desenregistrements.push_back(AEtiquette); }

    // What Enregistrer answers.
    bool Accepter = true;
    std::vector<std::string> Enregistrements, Desenregistrements;
    std::vector<TEntreeJournalSysteme> Entrees;
};

// Fixture: Sortie is the process's output during each test.
class TEssaiJournalSysteme : public ::testing::Test {
protected:
    void SetUp() override { FPrecedente = plateforme::DefinirSortieJournalSysteme(&Sortie); }
    void TearDown() override { plateforme::DefinirSortieJournalSysteme(FPrecedente); }
    TSortieJournalEssai Sortie;

private:
    plateforme::TSortieJournalSysteme* FPrecedente = nullptr;
};

} // namespace qv::essai
