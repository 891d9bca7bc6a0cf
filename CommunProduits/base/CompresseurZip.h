#pragma once
// What an archive writer is asked for each added file, and the writer's abstract form.
// The ZIP writers themselves derive from TCompresseurZip.

#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <string>

namespace qv {

class TFlux;
class TFluxFichier;

// Per added file: how its entry name is derived and which date and attributes the entry gets.
// A caller starts from a value with all three flags false.
struct TypeInformationsArchiveStream {
    bool AvecBaseDirectory = false;
    bool AvecDerniereModification = false;
    bool AvecAttributsExternes = false;
    std::string BaseDirectory;
    // MS-DOS form, local time: date in the high 16 bits, time in the low 16 bits.
    int32_t DerniereModification = 0;
    uint32_t AttributsExternes = 0;

    void SetBaseDirectory(const std::string& ABaseDirectory);
    // The open file's last write time; -1 when it cannot be read or has no MS-DOS form.
    void SetDerniereModificationForFileStream(const TFluxFichier& AFlux);
};

// Replaces the built-in naming rule of a disk file's entry.
struct ITransformateurNomFichierAAjouter : virtual IInterface {
    QV_INTERFACE("{5B49BC2C-043F-4B8A-BC88-3C39DB485BD6}");
    virtual std::string Transformer(const std::string& ANomFichierDisque, const std::string& ABaseDirectory,
                                    bool AAvecBaseDirectory) = 0;
};

class TCompresseurZip {
public:
    virtual ~TCompresseurZip() = default;
    virtual void Ouvrir(const std::string& ANomFichierZip, bool AForcerExtensionZip) = 0;
    virtual bool AjouterFichier(const std::string& ANomFichierDisque,
                                const TypeInformationsArchiveStream& AInfos,
                                ITransformateurNomFichierAAjouter* ATransformateur) = 0;
    // A writer that cannot take streams adds nothing.
    virtual bool AjouterFichierDepuisStream(const std::string& ANomFichier, TFlux& AFlux,
                                            const TypeInformationsArchiveStream& AInfos,
                                            ITransformateurNomFichierAAjouter* ATransformateur) {
        (void)ANomFichier, (void)AFlux, (void)AInfos, (void)ATransformateur;
        return false;
    }
};

} // namespace qv
