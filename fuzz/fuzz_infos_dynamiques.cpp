// Arbitrary bytes taken as a document of the dynamic-messages service. Malformed input must leave
// the messages held usable: any crash or sanitizer report is a finding, and every message given
// to a user carries at most one translation.
#include "web-server/sessions/InformationsDynamiques.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

qv::TInfosDynamiquesEspaces& Infos() {
    // Made once: its read marks are written to a folder of its own.
    static std::unique_ptr<qv::TInfosDynamiquesEspaces> infos = [] {
        const auto dossier = std::filesystem::temp_directory_path() / ("fuzz_infosdyn_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dossier);
        return std::make_unique<qv::TInfosDynamiquesEspaces>(dossier.string(), nullptr, nullptr,
                                                             qv::TypeParametresInfosDynamiques{}, 7200, 600);
    }();
    return *infos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    qv::TInfosDynamiquesEspaces& infos = Infos();
    infos.TraiterNouvellesInfosDynamiques(std::vector<uint8_t>(AData, AData + ASize), false);
    infos.MarquerLu("etudiant", 1, {"A"});
    for (const char* espace : {"etudiant", "professeur", ""})
        for (const qv::TypeInfoDynamique& i : infos.GetInformations(espace, 1))
            if (i.Traductions.size() > 1)
                std::abort();
    return 0;
}
