#pragma once
// Fixtures shared by the tests of languages, resource modules and translations.
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Langues.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "CommunProduits/base/ModulesRessources.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qv::test_langues {

namespace fs = std::filesystem;

using essai::EcrireFichier;
using essai::LireFichier;
using essai::TDossierTemporaire;

inline void EcrireFichier(const std::string& AFichier, const std::vector<uint8_t>& AContenu) {
    EcrireFichier(AFichier,
                  std::string_view(reinterpret_cast<const char*>(AContenu.data()), AContenu.size()));
}

inline std::vector<uint8_t> Octets(std::string_view ATexte) {
    return {ATexte.begin(), ATexte.end()};
}

// A resource-string table as the build writes it, in Windows-1252.
struct TChaineDrc {
    std::string Cle;
    int Id;
    std::string Litteral; // as written between L" and "
};
inline std::vector<uint8_t> Drc(const std::vector<TChaineDrc>& AChaines) {
    std::string t = "/* table */\r\n";
    for (const TChaineDrc& c : AChaines) {
        char id[16];
        std::snprintf(id, sizeof id, "%05d", c.Id);
        t += "#define " + c.Cle + " " + id + "\r\n";
    }
    t += "\r\nSTRINGTABLE\r\nBEGIN\r\n";
    for (const TChaineDrc& c : AChaines)
        t += "\t" + c.Cle + ",\tL\"" + c.Litteral + "\"\r\n";
    t += "END\r\n";
    return TEncodage::ANSI().VersOctets(t);
}

inline TRefPaquet Paquet(std::vector<TPaquetRessources::TEntree> AEntrees) {
    return TPaquetRessources::DepuisOctets(TPaquetRessources::Empaqueter(std::move(AEntrees)));
}
inline TRefPaquet PaquetDrc(const std::vector<TChaineDrc>& AChaines) {
    return Paquet({{CGenreRcData, "DRC", 0, Drc(AChaines)}});
}

// A resource module: a version and the translation texts by language.
inline std::vector<uint8_t> Module(const std::string& AVersion,
                                   const std::vector<std::pair<uint16_t, std::string>>& AChaines) {
    std::vector<TPaquetRessources::TEntree> e;
    if (!AVersion.empty())
        e.push_back({CGenreVersion, CNomVersion, 0, Octets(AVersion)});
    for (const auto& [langue, texte] : AChaines)
        e.push_back({CGenreRcData, "CHAINES", langue, Octets(texte)});
    return TPaquetRessources::Empaqueter(std::move(e));
}

// Runs AAction on a new thread (fresh preferred languages) and returns what it returns.
template <class F> auto SurNouveauThread(F AAction) {
    decltype(AAction()) r{};
    std::thread t([&] { r = AAction(); });
    t.join();
    return r;
}

inline std::vector<TypeIdLangue> Repli() {
    return LanguesPrefereesAvecRepli();
}

// The process's command line and languages, and the main thread's languages, restored at the end.
class TEtatProcessusLangues {
public:
    TEtatProcessusLangues() {
        for (int i = 0; i <= TLigneDeCommande::ParamCount(); ++i)
            FArguments.push_back(TLigneDeCommande::ParamStr(i));
    }
    ~TEtatProcessusLangues() {
        TLigneDeCommande::DefinirArguments(FArguments);
        DefinirLanguesInterface({});
        DefinirLanguesPrefereesThread({});
    }
    void Arguments(std::vector<std::string> AArguments) {
        AArguments.insert(AArguments.begin(), "/opt/prog/prog");
        TLigneDeCommande::DefinirArguments(std::move(AArguments));
    }

private:
    std::vector<std::string> FArguments;
};

} // namespace qv::test_langues
