#pragma once
// How the physical store reads and writes the contents of external files: a plain accessor, and an
// enciphered one for the kinds whose configuration asks for it. The enciphered one writes the secure
// stream format (key wrapped by the server's certificate, optionally compressed) and falls back to the
// plain accessor for any file not in that format, so that files written before enciphering was
// switched on for a kind stay readable. Every write replaces the file atomically: a crash leaves the
// old contents or the new ones under the file's name, never a part.
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/security/FluxSecurise.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// Paths are full paths. Sizes and digests are those of the plain contents (MD5, 16 bytes).
struct IAccesseurContenuFichier : virtual IInterface {
    QV_INTERFACE("{02548864-D395-46DC-9414-56F07398283C}");
    virtual std::vector<uint8_t> LireTout(const std::string& AChemin) = 0;
    // Positioned at the start of the contents.
    virtual std::unique_ptr<TFlux> OuvrirLecture(const std::string& AChemin) = 0;
    // Creates or replaces the file.
    virtual void EcrireTout(const std::string& AChemin, const std::vector<uint8_t>& AContenu, bool AAvecCompression) = 0;
    virtual void GetInformations(const std::string& AChemin, int64_t& ATaille, std::vector<uint8_t>& AEmpreinteMD5,
                                 TDateTime& ADateDerniereModification) = 0;
    // True when the contents have the expected size and MD5 (then in AContenu).
    virtual bool LireSiConforme(const std::string& AChemin, int64_t ATaille, const std::vector<uint8_t>& AEmpreinteMD5,
                                std::vector<uint8_t>& AContenu, TDateTime& ADateDerniereModification) = 0;

protected:
    ~IAccesseurContenuFichier() override = default;
};

class TAccesseurContenuFichier : public TImplemente<TObjetInterfacable, IAccesseurContenuFichier> {
public:
    std::vector<uint8_t> LireTout(const std::string& AChemin) override;
    std::unique_ptr<TFlux> OuvrirLecture(const std::string& AChemin) override;
    // AAvecCompression is ignored.
    void EcrireTout(const std::string& AChemin, const std::vector<uint8_t>& AContenu, bool AAvecCompression) override;
    void GetInformations(const std::string& AChemin, int64_t& ATaille, std::vector<uint8_t>& AEmpreinteMD5,
                         TDateTime& ADateDerniereModification) override;
    // A file of no byte never matches.
    bool LireSiConforme(const std::string& AChemin, int64_t ATaille, const std::vector<uint8_t>& AEmpreinteMD5,
                        std::vector<uint8_t>& AContenu, TDateTime& ADateDerniereModification) override;

protected:
    ~TAccesseurContenuFichier() override = default;
};

class TAccesseurContenuFichierChiffree : public TImplemente<TObjetInterfacable, IAccesseurContenuFichier> {
public:
    TAccesseurContenuFichierChiffree(TRef<IGestionChiffrementAsymCertificatBasNiveau> AGestion,
                                     TRef<IAccesseurContenuFichier> AAccesseurClair);

    std::vector<uint8_t> LireTout(const std::string& AChemin) override;
    std::unique_ptr<TFlux> OuvrirLecture(const std::string& AChemin) override;
    // Always enciphered, compressed when asked.
    void EcrireTout(const std::string& AChemin, const std::vector<uint8_t>& AContenu, bool AAvecCompression) override;
    // From the header, without deciphering; the plain accessor's answer for a file not in the format.
    void GetInformations(const std::string& AChemin, int64_t& ATaille, std::vector<uint8_t>& AEmpreinteMD5,
                         TDateTime& ADateDerniereModification) override;
    bool LireSiConforme(const std::string& AChemin, int64_t ATaille, const std::vector<uint8_t>& AEmpreinteMD5,
                        std::vector<uint8_t>& AContenu, TDateTime& ADateDerniereModification) override;

protected:
    ~TAccesseurContenuFichierChiffree() override = default;

private:
    std::unique_ptr<TFluxSecuriseDechiffrementCertificat> FDechiffreur;
    std::unique_ptr<TFluxSecuriseChiffrement> FChiffreur;
    TRef<IAccesseurContenuFichier> FAccesseurClair;
};

// Replaces AChemin's contents atomically (temporary file of the same folder, synchronised, renamed,
// folder synchronised); the system error is raised on failure and the file is left as it was.
void EcrireFichierRemplace(const std::string& AChemin, const std::vector<uint8_t>& AContenu);

} // namespace qv
