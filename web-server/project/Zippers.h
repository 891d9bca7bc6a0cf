#pragma once
// ZIP archives of the program. TQVZipper writes an archive to a file or to a caller's stream;
// TCompresseurZipper is the archive writer of the data base and external-file archiving: it takes
// every unchanged file (same name, same CRC-32) already compressed from a reference archive.
// TQVUnZipper reads archives: masks, selection, extraction under a base folder (every entry name
// kept inside it) and reading into streams. Every archive fault is an EZipArchive.
#include "CommunProduits/base/CompresseurZip.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Progression.h"
#include "platform/zip/Zip.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

QV_DECLARER_EXCEPTION(EZipArchive, Exception);

// Names compare without regard to ASCII case, "/" and "\" alike.
std::string CleNomZip(const std::string& ANom);
// The parts of a relative name ("/" and "\" alike, empty parts and "." dropped); EZipArchive
// "Nom d'entrée refusé" for a name that is absolute, names a drive, holds ".." or a NUL.
std::vector<std::string> ComposantsSurs(const std::string& ANom);

struct IZipper : virtual IInterface {
    QV_INTERFACE("{BA95AF3F-7D94-4025-A271-4D36E9081E2E}");
    // Appends to an existing archive, or creates it.
    virtual void OuvrirFichier(const std::string& ANomFichierZip) = 0;
    // A new archive written into the caller's stream at Fermer.
    virtual void OuvrirFlux(TFlux& AFlux) = 0;
    virtual void OuvrirFluxEcriture(TFlux& AFlux) = 0;
    virtual void Fermer() = 0;
    // EZipArchive when an entry of that name (case and separators aside) is already there.
    virtual void AjouterOctets(const std::string& ANomDansArchive, const std::vector<uint8_t>& AOctets) = 0;
    // The whole stream, from its start.
    virtual void AjouterFlux(const std::string& ANomDansArchive, TFlux& AFlux) = 0;
    // Nothing is added when the name is already in the archive.
    virtual void AjouterFichier(const std::string& ANomFichierDisque, const std::string& ANomDansArchive) = 0;
    // An entry as RecupererFluxCompresse gives it, stored unchanged under ANomFichier.
    virtual void AjouterFluxCompresse(const std::string& ANomFichier, TFlux& AFlux) = 0;
    virtual std::unique_ptr<TFluxMemoire> RecupererFluxCompresse(int32_t AIndice) = 0;
    virtual int32_t NombreFichiers() = 0;
    virtual int32_t IndiceDe(const std::string& ANom) = 0;
    virtual uint32_t CRC32(int32_t AIndice) = 0;
    virtual bool AccepteFluxCompresses() = 0;
    virtual bool EstOuvert() = 0;
    virtual void ChangerDateDerniereModification(int32_t AIndice, int32_t ADerniereModification) = 0;
    virtual void ChangerExternalAttributes(int32_t AIndice, uint32_t AValeur) = 0;
};

class TQVZipper : public TImplemente<TObjetInterfacable, IZipper> {
public:
    void OuvrirFichier(const std::string& ANomFichierZip) override;
    void OuvrirFlux(TFlux& AFlux) override;
    void OuvrirFluxEcriture(TFlux& AFlux) override { OuvrirFlux(AFlux); }
    void Fermer() override;
    void AjouterOctets(const std::string& ANomDansArchive, const std::vector<uint8_t>& AOctets) override;
    void AjouterFlux(const std::string& ANomDansArchive, TFlux& AFlux) override;
    void AjouterFichier(const std::string& ANomFichierDisque, const std::string& ANomDansArchive) override;
    void AjouterFluxCompresse(const std::string& ANomFichier, TFlux& AFlux) override;
    std::unique_ptr<TFluxMemoire> RecupererFluxCompresse(int32_t AIndice) override;
    int32_t NombreFichiers() override;
    int32_t IndiceDe(const std::string& ANom) override;
    uint32_t CRC32(int32_t AIndice) override;
    bool AccepteFluxCompresses() override { return true; }
    bool EstOuvert() override { return FArchive.Mode() != plateforme::TArchiveZip::TypeMode::Ferme; }
    void ChangerDateDerniereModification(int32_t AIndice, int32_t ADerniereModification) override;
    void ChangerExternalAttributes(int32_t AIndice, uint32_t AValeur) override;

private:
    void Reinitialiser();
    void Noter(int64_t AIndice, const std::string& ANom);

    plateforme::TArchiveZip FArchive;
    TFlux* FFluxSortie = nullptr;
    std::unordered_map<std::string, int32_t> FIndices;
    // Entries copied compressed are read from these when the archive is written.
    std::vector<std::unique_ptr<plateforme::TArchiveZip>> FSources;
};

// Pairs a root folder with a folder below it, for searches over several roots.
struct TypeInformationsCheminRacine {
    std::string RepertoireBaseDirectory;
    std::string RepertoireComplet;
    TypeInformationsCheminRacine(std::string ARepertoireBaseDirectory, std::string ARepertoireComplet)
        : RepertoireBaseDirectory(std::move(ARepertoireBaseDirectory)), RepertoireComplet(std::move(ARepertoireComplet)) {}
};

class TCompresseurZipper : public TCompresseurZip {
public:
    TCompresseurZipper(const std::string& ANomFichierZip, TRef<IZipper> AZipper, TRef<IZipper> AZipperReference,
                       bool AForcerExtensionZip);
    TCompresseurZipper(TRef<IZipper> AZipper, TRef<IZipper> AZipperReference);

    // ".zip" is added unless the name already ends so (any case) with AForcerExtensionZip, or,
    // without it, unless the name has an extension.
    static std::string NomArchive(const std::string& ANomFichierZip, bool AForcerExtensionZip);
    void Ouvrir(const std::string& ANomFichierZip, bool AForcerExtensionZip) override;
    // False when the disk file does not exist.
    bool AjouterFichier(const std::string& ANomFichierDisque, const TypeInformationsArchiveStream& AInfos,
                        ITransformateurNomFichierAAjouter* ATransformateur) override;
    bool AjouterFichierDepuisStream(const std::string& ANomFichier, TFlux& AFlux,
                                    const TypeInformationsArchiveStream& AInfos,
                                    ITransformateurNomFichierAAjouter* ATransformateur) override;

    static std::string NomDansArchive(const std::string& ANomFichierDisque, const TypeInformationsArchiveStream& AInfos,
                                      ITransformateurNomFichierAAjouter* ATransformateur);
    const TRef<IZipper>& Zipper() const noexcept { return FZipper; }
    const TRef<IZipper>& ZipperReference() const noexcept { return FZipperReference; }
    void SetProgression(TRef<IProgression> AProgression);
    int32_t NombreFichiersArchives() const noexcept { return FNombreFichiersArchives; }

private:
    int32_t IndiceDansReference(const std::string& ANom, const std::string& ANomFichierDisque);

    TRef<IZipper> FZipper;
    TRef<IZipper> FZipperReference;
    int32_t FNombreFichiersArchives = 0;
    TRef<IProgression> FProgression;
};

// 0 when the size or the position is 0 or less, 100 from the size on.
int32_t PourcentageProgression(int64_t APosition, int64_t ATaille);
// "*" any run, "?" one character; "*" and "*.*" match any text. Case is the caller's.
bool CorrespondJoker(const std::string& ATexte, const std::string& AMasque);
// One mask (its drive part ignored) against an entry name, ASCII case ignored.
bool CorrespondMasque(const std::string& ANom, const std::string& AMasque);
// Masks separated by ";", blanks around each ignored.
bool CorrespondListeMasques(const std::string& ANom, const std::string& AMasques);

struct IUnZipper : virtual IInterface {
    QV_INTERFACE("{EE55BE8A-5E21-4504-A39C-CDE5B2E7267E}");
    virtual void OuvrirFichier(const std::string& ANomFichierZip) = 0;
    virtual void OuvrirFlux(TFlux& AFlux) = 0;
    virtual void OuvrirFluxLecture(TFlux& AFlux) = 0;
    virtual void Fermer() = 0;
    virtual void ExtraireTout() = 0;
    virtual void ExtraireSelon(const std::string& AMasques) = 0;
    virtual void ExtraireFichier(const std::string& ANom) = 0;
    virtual void ExtraireIndice(int32_t AIndice) = 0;
    virtual void LireFichierDansFlux(const std::string& ANom, TFlux& AFlux) = 0;
    virtual void LireIndiceDansFlux(int32_t AIndice, TFlux& AFlux) = 0;
    virtual void ExtraireIndiceSous(int32_t AIndice, const std::string& ANomFichierRelatifImpose) = 0;
    virtual std::unique_ptr<TFluxMemoire> RecupererFluxCompresse(int32_t AIndice) = 0;
    virtual void Selectionner(const std::string& AMasque, bool AMasqueUnique) = 0;
    virtual void ViderSelection() = 0;
    virtual int32_t NombreFichiers() = 0;
    virtual int32_t IndiceDe(const std::string& ANom) = 0;
    // The name with "\" for "/".
    virtual std::string NomFichier(int32_t AIndice) = 0;
    virtual std::string NomFichierDisque(int32_t AIndice) = 0;
    virtual bool EstSelectionne(int32_t AIndice) = 0;
    virtual bool EstOuvert() = 0;
    virtual std::vector<int32_t> IndicesSelectionnes() = 0;
    virtual std::string GetRepertoireBase() = 0;
    virtual void SetRepertoireBase(const std::string& ARepertoire) = 0;
    virtual void SetOptions(uint8_t AOptions) = 0;
    using TSurProgression = std::function<void(void* AEmetteur, int32_t APourcentage)>;
    virtual TSurProgression GetSurProgression() = 0;
    virtual void SetSurProgression(TSurProgression AEvenement) = 0;
};

class TQVUnZipper : public TImplemente<TObjetInterfacable, IUnZipper> {
public:
    // ExtraireSelon also extracts folder entries.
    static constexpr uint8_t COptionRepertoires = 1;
    // Entries keep their folder path under the base folder.
    static constexpr uint8_t COptionSousRepertoires = 2;

    explicit TQVUnZipper(plateforme::TLimitesZip ALimites = {}) : FLimites(ALimites) {}

    void OuvrirFichier(const std::string& ANomFichierZip) override;
    void OuvrirFlux(TFlux& AFlux) override;
    void OuvrirFluxLecture(TFlux& AFlux) override { OuvrirFlux(AFlux); }
    void Fermer() override;
    void ExtraireTout() override;
    void ExtraireSelon(const std::string& AMasques) override;
    void ExtraireFichier(const std::string& ANom) override;
    void ExtraireIndice(int32_t AIndice) override;
    void LireFichierDansFlux(const std::string& ANom, TFlux& AFlux) override;
    void LireIndiceDansFlux(int32_t AIndice, TFlux& AFlux) override;
    void ExtraireIndiceSous(int32_t AIndice, const std::string& ANomFichierRelatifImpose) override;
    std::unique_ptr<TFluxMemoire> RecupererFluxCompresse(int32_t AIndice) override;
    void Selectionner(const std::string& AMasque, bool AMasqueUnique) override;
    void ViderSelection() override;
    int32_t NombreFichiers() override;
    int32_t IndiceDe(const std::string& ANom) override;
    std::string NomFichier(int32_t AIndice) override;
    std::string NomFichierDisque(int32_t AIndice) override { return NomFichier(AIndice); }
    bool EstSelectionne(int32_t AIndice) override;
    bool EstOuvert() override { return FArchive.Mode() != plateforme::TArchiveZip::TypeMode::Ferme; }
    std::vector<int32_t> IndicesSelectionnes() override { return FIndicesSelectionnes; }
    std::string GetRepertoireBase() override { return FRepertoireBase; }
    void SetRepertoireBase(const std::string& ARepertoire) override { FRepertoireBase = ARepertoire; }
    void SetOptions(uint8_t AOptions) override { FOptions = AOptions; }
    TSurProgression GetSurProgression() override { return FSurProgression; }
    void SetSurProgression(TSurProgression AEvenement) override { FSurProgression = std::move(AEvenement); }

private:
    void Indexer();
    bool EstRepertoire(int32_t AIndice);
    // Writes the entry under the base folder; answers the path written.
    std::string Extraire(int32_t AIndice, const std::string& ANomImpose);
    void VerifierIndice(int32_t AIndice);

    plateforme::TArchiveZip FArchive;
    plateforme::TLimitesZip FLimites;
    std::string FRepertoireBase;
    uint8_t FOptions = 0;
    bool FOuvertSurFlux = false;
    std::vector<int32_t> FIndicesSelectionnes;
    std::unordered_map<std::string, int32_t> FIndices;
    TSurProgression FSurProgression;
};

} // namespace qv
