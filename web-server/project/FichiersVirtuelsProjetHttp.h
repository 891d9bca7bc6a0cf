#pragma once
// The files of the web client that no folder and no resource holds: their text is produced when a
// space asks for it ("traductions.js", "imagesconnexion.js"). A project gives the same array of them
// to each of its spaces, which search it in order.
#include "CommunProduits/base/Ensembles.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "web-server/core/MiseAJourFichiers.h"
#include "web-server/project/RequiresProjet.h"
#include "web-server/project/TraductionsHttp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

struct IFichierVirtuelProjetHttp : virtual IInterface {
    QV_INTERFACE("{D0348FB4-0834-4BE2-85B1-D03DF4402092}");
    // The file's identifier, also its URL relative to the published root.
    virtual std::string GetNom() = 0;
    // The file's text for one space (its number, its name, the base names of its script files).
    virtual std::string GetContenu(uint32_t ANumeroEspace, const std::string& ANomEspace,
                                   const TypeEnsemble<std::string>& AListeFichiersJS) = 0;
    // The version tag of that text.
    virtual std::string GetCRC(uint32_t ANumeroEspace, const std::string& ANomEspace,
                               const TypeEnsemble<std::string>& AListeFichiersJS) = 0;
    // An inactive file cannot be produced; spaces skip it.
    virtual bool EstActif() = 0;
    // Forgets what was computed (the server stops).
    virtual void ViderCache() = 0;
};

using TFichiersVirtuelsProjetHttp = std::vector<TRef<IFichierVirtuelProjetHttp>>;

// "traductions.js": the client's texts used by the scripts of the space that loads it.
class TImplFichierVirtuelTraductions
    : public TImplemente<TObjetInterfacable, IFichierVirtuelProjetHttp, ITraitementGenerationTraduction> {
public:
    // Without a catalogue function the file has no cache and is inactive.
    TImplFichierVirtuelTraductions(TFonctionCreationBlocTraduction ACreateBloc, bool ACacheActif);

    std::string GetNom() override { return "traductions.js"; }
    std::string GetContenu(uint32_t ANumeroEspace, const std::string& ANomEspace,
                           const TypeEnsemble<std::string>& AListeFichiersJS) override;
    std::string GetCRC(uint32_t ANumeroEspace, const std::string& ANomEspace,
                       const TypeEnsemble<std::string>& AListeFichiersJS) override;
    bool EstActif() override { return FCache != nullptr; }
    void ViderCache() override;

    // The TypeScript declarations of the text keys beside the sources (development projects).
    void Generer(const TypeListe<std::string>& AListe) override {
        if (FCache)
            FCache->GenererTS(AListe);
    }

    TCacheTraductionHttp* Cache() const noexcept { return FCache.get(); }

private:
    std::unique_ptr<TCacheTraductionHttp> FCache;
};

// "imagesconnexion.js": the description of the login pictures, read from the background package at
// each request so that a new package shows at the next page load.
class TImplFichierVirtuelImagesConnexion : public TImplemente<TObjetInterfacable, IFichierVirtuelProjetHttp> {
public:
    // Takes the background service from the process-wide extension dictionary: the dictionary's
    // error when it is not registered.
    TImplFichierVirtuelImagesConnexion();

    std::string GetNom() override { return "imagesconnexion.js"; }
    std::string GetContenu(uint32_t ANumeroEspace, const std::string& ANomEspace,
                           const TypeEnsemble<std::string>& AListeFichiersJS) override;
    std::string GetCRC(uint32_t ANumeroEspace, const std::string& ANomEspace,
                       const TypeEnsemble<std::string>& AListeFichiersJS) override;
    bool EstActif() override { return FService != nullptr; }
    void ViderCache() override {}

private:
    TRef<IGestionMiseAJourFondsEcranPontrel> FService;
};

} // namespace qv
