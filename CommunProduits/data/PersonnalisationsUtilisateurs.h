#pragma once
// The personal settings of each user of a base (list layouts, displays...), kept as opaque byte
// streams beside the base file, one file per user and kind of client program:
//
//   /bases/Lycee.zz  →  /bases/Lycee/UTILISATEURS/03_000004D2_01.util   (user kind 3, user 1234,
//                                                                         client kind 1)
//
// A second file ("imp") holds settings imported from elsewhere: it is handed over behind the user's
// own stream and disappears at the next save.
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* CDossierUtilisateurs = "UTILISATEURS";
inline constexpr const char* CExtensionFluxUtilisateur = "util";
inline constexpr const char* CExtensionFluxImporte = "imp";
// "FimP" little-endian: separates the user's stream from the imported one.
inline constexpr uint32_t CMarqueFluxImporte = 0x506D6946;
inline constexpr const char* SFluxPersonnalisationsTropGrand =
    "Le fichier de personnalisations %s est trop grand.";

// The folder of a base's side files: the base file's folder, then its name without extension,
// spaces and control characters trimmed from both ends. "/bases/Lycee .zz" gives "/bases/Lycee".
std::string DossierAnnexesBase(const std::string& ANomBase);
// Every user's file of the base: "<side folder>/UTILISATEURS/*.*".
std::string MasqueFluxUtilisateurs(const std::string& ANomBase);

class TGestionnaireFluxPersonnalisationsUtilisateur {
public:
    // "<side folder>/UTILISATEURS/KK_IIIIIIII_CC.<extension>", in upper-case hexadecimal.
    static std::string NomFichier(const std::string& ANomBase, uint8_t AGenreUtilisateur,
                                  uint32_t AIdentifiant, uint8_t AGenreClient, const char* AExtension);

    // Empty without a user's file (an imported file alone is not read). Otherwise the user's bytes,
    // then, when an imported file exists, CMarqueFluxImporte and that file as an unsigned 32-bit byte
    // count followed by its bytes.
    std::vector<uint8_t> RecupererFlux(const std::string& ANomBase, uint8_t AGenreUtilisateur,
                                       uint32_t AIdentifiant, uint8_t AGenreClient);
    // Replaces the user's file by ABytes (folders made when needed, readers never see half a file),
    // then deletes the imported file.
    void SauverFlux(const std::vector<uint8_t>& AOctets, const std::string& ANomBase,
                    uint8_t AGenreUtilisateur, uint32_t AIdentifiant, uint8_t AGenreClient);
    // Deletes the user's file; AAbsent tells there was none. The imported file stays.
    void EffacerFlux(const std::string& ANomBase, uint8_t AGenreUtilisateur, uint32_t AIdentifiant,
                     uint8_t AGenreClient, bool& AAbsent);
};

} // namespace qv
