// Arbitrary bytes read as the base cache for reconnection. Reading never raises; a cache that
// reads must give back exactly what a cache composed again from its content gives.
#include "web-server/sessions/CacheZezBase.h"

#include <cstdlib>

namespace {

// The content cipher the seeds were written with: fingerprint A1B2C304, AES information 09 .. 01.
class TFournisseurFuzz : public qv::TImplemente<qv::TObjetInterfacable, qv::IFournisseurChiffreurAESDepuisRSA> {
public:
    const std::vector<uint8_t> Empreinte{0xA1, 0xB2, 0xC3, 0x04};
    const std::vector<uint8_t> InfosAES{9, 8, 7, 6, 5, 4, 3, 2, 1};
    const qv::TRef<qv::IChiffreur> Chiffreur = qv::CreerChiffreurAESDepuisOctets(InfosAES);

    void GetChiffreurDechiffrement(std::span<const uint8_t> AEmpreinte, std::span<const uint8_t> AInfosAES,
                                   qv::TRef<qv::IChiffreur>& AChiffreur) override {
        AChiffreur = {};
        if (std::equal(AEmpreinte.begin(), AEmpreinte.end(), Empreinte.begin(), Empreinte.end()) &&
            std::equal(AInfosAES.begin(), AInfosAES.end(), InfosAES.begin(), InfosAES.end()))
            AChiffreur = Chiffreur;
    }
    void GetChiffreurDechiffrementPourDestinataire(const std::string&, std::span<const uint8_t>,
                                                   qv::TRef<qv::IChiffreur>&) override {
        std::abort();
    }
    void GetInfosChiffrement(qv::TRef<qv::IChiffreur>& AChiffreur, std::vector<uint8_t>& AEmpreinte,
                             std::vector<uint8_t>& AInfosAES) override {
        AChiffreur = Chiffreur;
        AEmpreinte = Empreinte;
        AInfosAES = InfosAES;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static const qv::TRef<TFournisseurFuzz> fournisseur = qv::Creer<TFournisseurFuzz>();
    qv::TypeContenuCacheZezBase contenu;
    if (!qv::TryLireCacheZezBase(std::span(AData, ATaille), *fournisseur, contenu)) {
        if (!contenu.FluxBase.empty() || !contenu.DefinitionsBlocs.empty())
            std::abort();
        return 0;
    }
    qv::TypeInfosChiffrementCacheZezBase infos;
    fournisseur->GetInfosChiffrement(infos.Chiffreur, infos.Empreinte, infos.InfosAES);
    qv::TypeContenuCacheZezBase relu;
    if (!qv::TryLireCacheZezBase(qv::ComposerCacheZezBase(infos, contenu.FluxBase, contenu.DefinitionsBlocs),
                                 *fournisseur, relu) ||
        relu.FluxBase != contenu.FluxBase || relu.DefinitionsBlocs != contenu.DefinitionsBlocs)
        std::abort();
    return 0;
}
