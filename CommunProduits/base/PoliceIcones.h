#pragma once
// The icons of the Glyvane font as the drawing code receives them: the glyph's code in the font's
// private-use area, a small mark drawn over it, colours, state and size, an optional glyph drawn over
// the whole frame; the names of the font's icons; the sections of the notification centre; and
// three small interfaces implemented by the web side's image cache and by the user's settings.
#include "CommunProduits/base/CouleursTheme.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Traductions.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TImageWic;

// One UTF-16 code unit: the glyph's code point.
using TypeCodeChar = char16_t;

enum class TypeGlyvaneSuperposition : uint8_t {
    fsNone,
    fsCheckNone,
    fsCheckPartial,
    fsCheckAll,
    fsDelete,
    fsLock,
    fsUnlock,
    fsAsterisk,
    fsQuestion,
    fsExclamation,
    fsExclamationRond,
    fsInformation,
    fsMail,
    fsPJ,
    fsIndividu,
    fsZez,
    fsPastille,
    fsNePasDeranger,
    fsCircle,
    fsAjouter,
    fsLien,
    fsEtoile,
    fsRepeat,
    fsRefresh,
    fsResizeV,
    fsResizeH,
    fsArrowLeft,
    fsArrowRight,
    fsArrowUp,
    fsArrowDown,
    fsConfig,
    fsVS,
    fsHeure,
    fsParam,
    fsAbsent,
    fsEntreprise,
    fsReply,
    fsEditer,
    fsLoupe,
    fsEleve,
    fsSablier,
    fsAlternance,
    fsPourCent,
    fsListe,
    fsCloche,
    fsLaurier,
    fsPremierSecours,
    fsSensInterdit,
    fsFicheTVide,
    fsFicheTPleine,
    fsMegaphone,
    fsJeuExterieur,
    fsBulleVide,
    fsDeploye,
    fsReploye,
    fsPartage,
    fsOeil,
    fsEnvoyer,
    fsFood,
};

enum class TypeGlyvaneColor : uint8_t {
    fcNone,
    fcRed,
    fcGreen,
    fcBlue,
    fcLightBlue,
    fcOrange,
    fcGrayed,
    fcWhite,
    fcBlack,
    fcBaseColor,
};

enum class TypeGlyvFillMode : uint8_t { fmRect, fmWideRect, fmEllipse, fmCircle, fmDetoure };

enum class TypeGlyvaneState : uint8_t { efsNormal, efsDisabled, efsDown };

enum class TypeGlyvaneRatio : uint8_t { rGrand, rNormal, rMoyen, rPetit };

enum class TypeGlyvaneHorsCadre : uint8_t { hcNone, hcMoins1_3, hcMoins1_4, hcACote };

enum class TypeAlignementVertical : uint8_t { Haut, Bas, Centre };

struct TypeInfoSuperposition {
    TypeGlyvaneSuperposition Superposition = TypeGlyvaneSuperposition::fsNone;
    TypeAlignementVertical SuperposVAlign = TypeAlignementVertical::Haut;
    // Drawn instead of a mark.
    std::string SuperposText;
    TypeGlyvaneColor SuperposClr = TypeGlyvaneColor::fcNone;
    TypeGlyvaneHorsCadre SuperposHorsCadre = TypeGlyvaneHorsCadre::hcNone;
    friend bool operator==(const TypeInfoSuperposition&, const TypeInfoSuperposition&) = default;
};

// For the drawing code.
struct TypeInfoSuperpositionInternalReserved {
    TypeCodeChar SuperposChar = 0;
    TCouleur SuperposTColor = 0;
    TypeGlyvFillMode FillMode = TypeGlyvFillMode::fmRect;
    TypeInfoSuperposition Origin;
};

// A glyph, or several, drawn over the whole frame.
struct TypeFullFrameSuperpositionInfoChar {
    TypeCodeChar FFFCodeChar = 0;
    // Several glyphs drawn instead of the one code.
    std::string FFFGlyvString;
    TypeGlyvaneColor GlyvaneColor = TypeGlyvaneColor::fcNone;
    TypeGlyvaneRatio Ratio = TypeGlyvaneRatio::rGrand;
    // Outlined.
    bool Detoure = false;

    static TypeFullFrameSuperpositionInfoChar Empty();
    static TypeFullFrameSuperpositionInfoChar CreateFFBasic(TypeCodeChar ACodeChar, TypeGlyvaneRatio ARatio,
                                                            TypeGlyvaneColor AGlyvaneColor);
    bool FFInitialized() const noexcept { return FFFCodeChar != 0 || !FFFGlyvString.empty(); }
    std::string FullFrameCharsString() const;
    // fcWhite when white text is readable on AColor, else fcBlack.
    void SetCouleurCorrespondante(TCouleur AColor);
    friend bool operator==(const TypeFullFrameSuperpositionInfoChar&,
                           const TypeFullFrameSuperpositionInfoChar&) = default;
};

// One icon.
struct TypeInfoChar {
    TypeCodeChar FCodeChar = 0;
    std::string FGlyvString;
    TypeGlyvaneRatio FRatio = TypeGlyvaneRatio::rGrand;
    TypeInfoSuperposition InfoSuperposition;
    TCouleur FontColor = 0;
    TCouleur BkgColor = 0;
    TCouleur DetourageColor = 0;
    TypeGlyvaneState PictoState = TypeGlyvaneState::efsNormal;
    bool DetourageForce = false;
    // A white disc under the glyph.
    bool AvecRondBlancDessous = false;
    TypeFullFrameSuperpositionInfoChar FullFrameSuperpositionInfo;
    std::string HintGlyvane;

    static TypeInfoChar CreateBasic(TypeCodeChar ACodeChar, TCouleur AColor, TypeGlyvaneState AState,
                                    TypeGlyvaneRatio ARatio);
    static TypeInfoChar CreateFull(TypeCodeChar ACodeChar, TypeGlyvaneSuperposition ASuperposition,
                                   TypeAlignementVertical ASupVAlign, TypeGlyvaneColor ASuperposColor,
                                   TypeGlyvaneState AState);
    static TypeInfoChar CreateFullSupText(TypeCodeChar ACodeChar, const std::string& ASuperposText,
                                          TypeAlignementVertical ASupVAlign, TypeGlyvaneColor ASuperposColor,
                                          TypeGlyvaneState AState);
    static TypeInfoChar Empty();
    bool Initialized() const noexcept { return FCodeChar != 0 || !FGlyvString.empty(); }
    // FGlyvString when set, else the one character of FCodeChar (UTF-8).
    std::string CharsString() const;
    friend bool operator==(const TypeInfoChar&, const TypeInfoChar&) = default;
};

// ---- Icon names ----

struct TNomIconeGlyvane {
    std::string Nom; // "C_icon_" and the icon's name
    TypeCodeChar Code;
};

// The font's icons in ascending code order, built at the first call and kept to the end.
const std::vector<TNomIconeGlyvane>& ListeNomsIconesGlyvane();
// The code of the icon named ANom ("C_icon_..."), 0 when there is none.
TypeCodeChar CodeIconeGlyvane(std::string_view ANom);

// ---- Notification sections ----

enum class TypeSectionsIdentifiant : uint8_t {
    secSecurite,
    secAdministration,
    secMessagerie,
    secCommercial,
    secMesInformations,
    secPeriscolaire,
    secForum,
    secPartenaires,
    secAutres,
    secSignature,
    secEmploiDuTemps,
};

struct TypeInfosSection {
    // Display position.
    TypeSectionsIdentifiant IndexAffichage;
    std::string TitleCaption;
    TypeCodeChar TitleIcon;
    TCouleur Color;
};

QV_CHAINE_RESSOURCE(SectionsNotifications, SSectionSecurite, "Sécurité");
QV_CHAINE_RESSOURCE(SectionsNotifications, SSectionAdministration, "Administration");
QV_CHAINE_RESSOURCE(SectionsNotifications, SSectionCommunication, "Communication");
QV_CHAINE_RESSOURCE(SectionsNotifications, SSectionCommercial, "Commercial");
QV_CHAINE_RESSOURCE(SectionsNotifications, SSectionServicesPeriscolaires, "Services périscolaires");
QV_CHAINE_RESSOURCE(SectionsNotifications, SSectionMesInformations, "Mes informations");
QV_CHAINE_RESSOURCE(SectionsNotifications, SSectionForumsPedagogiques, "Forums pédagogiques");
QV_CHAINE_RESSOURCE(SectionsNotifications, SSectionServicesEtablissement, "Services établissement");
QV_CHAINE_RESSOURCE(SectionsNotifications, SSectionSignature, "Signature");
QV_CHAINE_RESSOURCE(SectionsNotifications, SSectionEmploiDuTemps, "Emploi du temps");

inline constexpr size_t CNombreSections = 11;

// One row per section in enumeration order; the captions are loaded (translated) at the first call.
const std::array<TypeInfosSection, CNombreSections>& InfosSections();

// ---- Interfaces implemented elsewhere ----

// Whether the spell checker is on for a user.
struct IPersistanceEtatActivationCorrecteur : virtual IInterface {
    QV_INTERFACE("{98FED540-5476-4A48-B1F5-825A19A35A7B}");
    // A change marks the owner's settings modified.
    virtual void SetCorrecteurActif(bool AActif) = 0;
    virtual bool GetCorrecteurActif() = 0;
};

// The user's custom colours.
struct ICustomColors : virtual IInterface {
    QV_INTERFACE("{40592872-D91A-4227-9889-3A8BAEE90383}");
    virtual std::vector<std::string> GetCouleursPersonnalisees() = 0;
    virtual void SetCouleursPersonnalisees(const std::vector<std::string>& ACouleurs) = 0;
};

} // namespace qv
