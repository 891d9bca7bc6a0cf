// Arbitrary bytes opened as a single-file store: the first byte chooses whether they are the
// store's file or a recovery file beside a sound empty store. Opening and reading every datum
// must end in a qv::Exception or succeed: any crash, sanitizer report or other exception is a
// finding.
#include "CommunProduits/data/StockageMonoFichier.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string& Dossier() {
    static const std::string d = [] {
        char modele[] = "/tmp/qv-fuzz-mft-XXXXXX";
        if (!::mkdtemp(modele))
            std::abort();
        return std::string(modele);
    }();
    return d;
}

void Ecrire(const std::string& ANom, const uint8_t* AData, size_t ATaille) {
    std::ofstream f(ANom, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(AData), static_cast<std::streamsize>(ATaille));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    if (ATaille == 0)
        return 0;
    const std::string nom = Dossier() + "/Ressources.bin";
    for (const char* suffixe : {"", ".rec", ".rec.tmp"})
        ::unlink((nom + suffixe).c_str());
    if (AData[0] & 1) {
        Ecrire(nom + ".rec", AData + 1, ATaille - 1);
    } else {
        Ecrire(nom, AData + 1, ATaille - 1);
    }
    try {
        qv::TMonoFichierTransactionnel m(qv::mftAutonome, "", nom, 0);
        for (int32_t i = 1; i < 64; ++i) {
            (void)m.LireDonnees(i, 1);
            (void)m.GetRevision(i, 1);
        }
        std::string texte;
        (void)m.TryLireValeur<std::string>("", texte, false);
    } catch (const qv::Exception&) {
    }
    return 0;
}
