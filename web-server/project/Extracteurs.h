#pragma once
// The last step of restoring an archive into the external-file store: one item, from an archive
// entry or from bytes, written under the store's root folder of its kind, or tried beforehand.
// Relative names stay under the root: an absolute name or one with ".." is refused.
#include "CommunProduits/security/FluxSecurise.h"
#include "web-server/project/Zippers.h"

#include <string>
#include <vector>

namespace qv {

struct IExtracteurItemPersistancePhysique : virtual IInterface {
    QV_INTERFACE("{BFFF7DC6-C303-4BC8-9FFF-132F89DC735B}");
    // The unzipper's base folder becomes the root and stays so.
    virtual void ExtraireDepuisArchive(IUnZipper& AUnZipper, int32_t AIndice, const std::string& ANomFichierRelatif) = 0;
    virtual void ExtraireDepuisOctets(const std::vector<uint8_t>& AOctets, const std::string& ANomFichierRelatif) = 0;
    virtual void SimulerExtraction(const std::string& ANomFichierRelatif) = 0;
};

class TExtracteurItemPersistancePhysiqueStd : public TImplemente<TObjetInterfacable, IExtracteurItemPersistancePhysique> {
public:
    explicit TExtracteurItemPersistancePhysiqueStd(std::string ARacine) : FRacine(std::move(ARacine)) {}
    void ExtraireDepuisArchive(IUnZipper& AUnZipper, int32_t AIndice, const std::string& ANomFichierRelatif) override;
    void ExtraireDepuisOctets(const std::vector<uint8_t>& AOctets, const std::string& ANomFichierRelatif) override;
    void SimulerExtraction(const std::string& ANomFichierRelatif) override;

private:
    std::string FRacine;
};

// Writes the items in the secure stream format, always compressed, whatever the kind's compression
// option: the store's enciphered form of a kind.
class TExtracteurItemPersistancePhysiqueChiffree
    : public TImplemente<TObjetInterfacable, IExtracteurItemPersistancePhysique> {
public:
    // With ADetruireChiffreur the extractor owns AChiffreur.
    TExtracteurItemPersistancePhysiqueChiffree(std::string ARacine, TFluxSecuriseChiffrement* AChiffreur,
                                               bool ADetruireChiffreur)
        : FRacine(std::move(ARacine)), FChiffreur(AChiffreur), FDetruireChiffreur(ADetruireChiffreur) {}
    void ExtraireDepuisArchive(IUnZipper& AUnZipper, int32_t AIndice, const std::string& ANomFichierRelatif) override;
    void ExtraireDepuisOctets(const std::vector<uint8_t>& AOctets, const std::string& ANomFichierRelatif) override;
    void SimulerExtraction(const std::string& ANomFichierRelatif) override;

protected:
    ~TExtracteurItemPersistancePhysiqueChiffree() override;

private:
    void Chiffrer(TFlux& AClair, const std::string& ANomFichierRelatif);

    std::string FRacine;
    TFluxSecuriseChiffrement* FChiffreur;
    bool FDetruireChiffreur;
};

class TSimulateurExtraction {
public:
    // Makes sure the folder exists (EZipArchive "Le répertoire d'extraction n'a pu être créé") and,
    // for a file, that it can be written: a new file is created and deleted again, an existing
    // one is opened for writing and left as it was.
    static void SimulerExtractionFichier(const std::string& ARepertoireDestination, const std::string& ANomFichier);
};

} // namespace qv
