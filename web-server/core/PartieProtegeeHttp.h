#pragma once
// Protected blocks of the web client's sources: declarations that mirror the server's own types
// and constants (enumerations, size limits, the mail pattern), rewritten by the server when a web
// project is read in development mode, so that nobody keeps two copies by hand.
//
// A file with a block reads: head, opening marker, CR LF, content, closing line with the CRC of
// the block, tail. ".scss" files use "//" markers.
#include "CommunProduits/base/ObjetInterfacable.h"

#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr std::string_view CDebutPartieProtegee =
    "/*»»»»»»»»»» PARTIE PROTÉGÉE A NE PAS MODIFIER ! ««««««««««*/";
inline constexpr std::string_view CFinPartieProtegee = "/*»»»»»»»»»» FIN PARTIE PROTÉGÉE | ";
inline constexpr std::string_view CDebutPartieProtegeeScss =
    "//»»»»»»»»»» PARTIE PROTÉGÉE A NE PAS MODIFIER ! ««««««««««*/";
inline constexpr std::string_view CFinPartieProtegeeScss = "//»»»»»»»»»» FIN PARTIE PROTÉGÉE | ";
inline constexpr std::string_view CFermetureLignePartieProtegee = " ««««««««««*/";

// Limits of the password and login fields, shared with the web client.
inline constexpr int CTailleMaxMotDePasse = 32;
inline constexpr int CTailleMinLogin = 2;
inline constexpr int CTailleMaxLogin = 128;

struct IPartieProtegeeHttp : virtual IInterface {
    QV_INTERFACE("{955738C3-CFA8-4FF5-8D60-8B83A4EF704B}");
    // Rewrites the protected block of the file when it differs from what the server generates.
    virtual void MettreAJourFichier(const std::string& AChemin) = 0;
};

// An enumeration by name and value identifiers, in ordinal order.
struct TDescriptionEnumeration {
    std::string Nom;
    std::vector<std::string> Valeurs;
};

// The TypeScript text of an enumeration, lines joined by CR LF (no line end after the last): the
// documentation comment, "enum Nom {", one line per value, "}", "export {Nom};". Values are
// written as their ordinal, or as their identifier between single quotes.
std::string GenererEnumerationTs(const TDescriptionEnumeration& AEnumeration, std::string_view ACommentaire = {},
                                 bool AValeursEnChaines = false);

// Enumerations owned by other layers register themselves here to be written into the sources;
// a second registration of a name replaces the first. Main thread, before projects are read.
void EnregistrerEnumerationPartieProtegee(TDescriptionEnumeration AEnumeration);
// Null when the name was never registered.
const TDescriptionEnumeration* ChercherEnumerationPartieProtegee(std::string_view ANom);

class TGenerationPartieProtegeeHttp : public TImplemente<TObjetInterfacable, IPartieProtegeeHttp> {
public:
    // The block content the file must carry, chosen by the end of the path ("\" or "/" then the
    // file name, letter case ignored); empty for a file the generator does not know.
    virtual std::string Generer(const std::string& AChemin);
    // Nothing is opened when the content is empty. The file is opened with no sharing; failures to
    // open, read or write raise the file error, the file left as it was.
    void MettreAJourFichier(const std::string& AChemin) override;

    // The file's text (UTF-8, without byte-order mark) with its block set to AContenu; false when
    // the block already holds exactly that content. The result starts with no byte-order mark.
    static bool Reecrire(std::string_view ATexte, std::string_view AContenu, bool AScss, std::string& AResultat);
    // The CRC written on the closing line: zlib's crc32 started from 0xFFFFFFFF.
    static uint32_t CRCPartieProtegee(std::string_view ABloc);

protected:
    ~TGenerationPartieProtegeeHttp() override = default;
    // True when the path ends with a separator and ANomFichier, letter case ignored.
    static bool FinitPar(const std::string& AChemin, std::string_view ANomFichier);
};

} // namespace qv
