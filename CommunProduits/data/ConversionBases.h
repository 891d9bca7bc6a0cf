#pragma once
// Four small services around the reading of a stored base:
// - TCompactageZezBase hands a base file this program cannot read directly to a converter plug-in
//   of the program's own folder (name pattern "ConvBase*.dll", or the file named by "DllConvBase"),
//   after a backup of the file;
// - TListePatcheursZezBase runs, after a reading, the corrective patches a product declares for
//   given products and version ranges;
// - TDebugZezBase keeps the text of the last reading errors and, with the command-line parameter
//   "logerreurbase", appends it to a journal file;
// - TNomCopie makes the successive candidate names of a copy within a maximum length.
//
//   TNomCopie noms("Semaine", "", "", 30, 10, false, false);
//   noms.ProchainNomDestination();   // "Semaine - Copie", then "Semaine - Copie (2)"...
//
// Main thread only.
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/Progression.h"
#include "CommunProduits/base/Resultat.h"
#include "CommunProduits/base/Version.h"
#include "CommunProduits/data/DefinitionsBlocs.h"
#include "CommunProduits/data/VerificationBase.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qv {

class TBaseXi;

// ---- Converter plug-ins ----

inline constexpr const char* CMasqueConvertisseurs = "ConvBase*.dll";
inline constexpr const char* CParametreDllConvBase = "DllConvBase";
inline constexpr const char* SCompactageEnCours = "Compactage en cours...";
inline constexpr const char* STitreOuvertureImpossible = "Ouverture impossible";
inline constexpr const char* SBaseMalCompactee =
    "La base n'est pas correctement compactée.\r\nVeuillez l'enregistrer à nouveau avec %s pour pouvoir "
    "l'ouvrir dans %s.";
inline constexpr const char* SDllConvBaseRefusee =
    "Le paramètre DllConvBase doit nommer un fichier du dossier du programme : %s";

// The exports of a converter plug-in (C linkage).
extern "C" {
using TFctVersionEstGeree = uint8_t (*)(uint8_t AProduit, uint32_t AV1, uint32_t AV2, uint32_t AV3,
                                        uint32_t AV4);
using TFctConvertir = int32_t (*)(uint32_t AFormat, const uint8_t* AOctets, uint64_t ANombre,
                                  uint8_t** AOctetsConvertis, uint64_t* ANombreConvertis);
using TFctLibererMemoire = void (*)(uint8_t* AOctetsConvertis);
}

class TCompactageZezBase : public TImplemente<TObjetInterfacable, ICompactageZezBase> {
public:
    // ADossierConvertisseurs: where the plug-ins are; empty: the program's own folder.
    explicit TCompactageZezBase(std::string ADossierConvertisseurs = {});

    // True when converted; EExceptionAbandonLecture when no plug-in converts this version
    // (CausePreRenseignee, SBaseMalCompactee), when the conversion or the backup failed
    // (ErreurInconnue), or when "DllConvBase" names anything but a file of the folder.
    bool ConvertirBase(const std::string& ANomFichier, IInformationApplication* AInformationApplication,
                       uint8_t AProduit, const TypeVersion& AVersion, IProgression* AProgression) override;

    // Full paths: the folder's entries matching CMasqueConvertisseurs, then the "DllConvBase" file.
    // EExceptionAbandonLecture (SDllConvBaseRefusee) for a value with a folder part or "..".
    std::vector<std::string> Candidats() const;
    // ANomFichier without its extension + "_CMD" [+ n when n > 0] + ".bak", for the first n from 0
    // whose file does not exist.
    static std::string NomFichierSauvegarde(const std::string& ANomFichier);

protected:
    ~TCompactageZezBase() override = default;

private:
    std::string FDossier;
};

// ---- Patches ----

// A set of product codes 0 to 31: bit n for product n.
using TypeProduitsVantrel = uint32_t;
constexpr TypeProduitsVantrel ProduitsVantrel(std::initializer_list<uint8_t> AProduits) noexcept {
    TypeProduitsVantrel r = 0;
    for (uint8_t p : AProduits)
        if (p < 32)
            r |= TypeProduitsVantrel(1) << p;
    return r;
}

enum TypeOptionApplicationPatch : uint8_t { OAP_SurConversionBase = 0, OAP_DebugSeulement = 1 };
// Bit n for option n.
using TypeOptionsApplicationPatch = uint8_t;
constexpr TypeOptionsApplicationPatch
OptionsPatch(std::initializer_list<TypeOptionApplicationPatch> AOptions) noexcept {
    TypeOptionsApplicationPatch r = 0;
    for (TypeOptionApplicationPatch o : AOptions)
        r = static_cast<TypeOptionsApplicationPatch>(r | (1u << o));
    return r;
}

using TypeProcedurePatch = std::function<void()>;

struct TypePatcheur {
    TypeProduitsVantrel Produits = 0;
    // Empty: no lower bound.
    TypeVersion VersionMin;
    // The first version no longer concerned; empty: no upper bound.
    TypeVersion VersionMax;
    TypeOptionsApplicationPatch Options = 0;
    TypeProcedurePatch FctPatch;
};

// What each patch changed, grouped by message.
class TRapportPatcheur {
public:
    struct TEntreeLog {
        std::string MessagePublic;
        std::string MessageDebug;
        auto operator<=>(const TEntreeLog&) const = default;
    };
    struct TInfoLog {
        TClassXiCS ClasseXi = nullptr;
        std::vector<uint32_t> Idents;
    };
    std::map<TEntreeLog, TInfoLog> FDict;
};

inline constexpr const char* SSeparateurPatchs = "------------------------------------";

class TListePatcheursZezBase : public TImplemente<TObjetInterfacable, IListePatcheursZezBase> {
public:
    // Call DeclarerPatcheurs once the object is built (Creer does not: the subclass's patches may use
    // its own fields).
    TListePatcheursZezBase(TBaseXi* ABaseXi, TypeVersion AVersionFichier, uint8_t AProduit, uint8_t AOctet1,
                           uint8_t AOctet2);

    virtual void SetBaseXi(TBaseXi* ABaseXi) { FBaseXi = ABaseXi; }
    virtual void DeclarerPatcheurs() = 0;

    void AjouterPatcheur(TypeProduitsVantrel AProduits, const TypeVersion& AVersionMin,
                         const TypeVersion& AVersionMax, TypeOptionsApplicationPatch AOptions,
                         TypeProcedurePatch APatch);
    void AjouterPatcheurSansVersion(TypeProduitsVantrel AProduits, TypeOptionsApplicationPatch AOptions,
                                    TypeProcedurePatch APatch);
    void AjouterPatcheurAvantVersion(TypeProduitsVantrel AProduits, const TypeVersion& AVersionMax,
                                     TypeOptionsApplicationPatch AOptions, TypeProcedurePatch APatch);
    // Adds a patch's result under the accumulated one (a TErreur of the list's class name, made at the
    // first result); nothing for none.
    void AjouterErreurPatch(const TRef<IResultat>& AResultat);
    // Runs the patches that apply, in declaration order; their exceptions pass. A SSeparateurPatchs
    // TErreur holding the accumulated result, or null.
    TRef<IResultat> AppliquerPatchs(bool ASurConversion) override;

    TBaseXi* BaseXi() const noexcept { return FBaseXi; }
    const TypeVersion& VersionFichier() const noexcept { return FVersionFichier; }
    uint8_t Produit() const noexcept { return FProduit; }
    uint8_t Octet1() const noexcept { return FOctet1; }
    uint8_t Octet2() const noexcept { return FOctet2; }
    const TRef<IResultat>& Resultat() const noexcept { return FResultat; }
    TRapportPatcheur& Rapport() noexcept { return FRapport; }
    const std::vector<TypePatcheur>& Patcheurs() const noexcept { return FPatcheurs; }
    // For the patches' own use; both set to 0 before each patch.
    int32_t Compteur1 = 0;
    int32_t Compteur2 = 0;

protected:
    ~TListePatcheursZezBase() override = default;

private:
    TBaseXi* FBaseXi;
    std::vector<TypePatcheur> FPatcheurs;
    TypeVersion FVersionFichier;
    uint8_t FProduit;
    uint8_t FOctet1;
    uint8_t FOctet2;
    TRef<IResultat> FResultat;
    TRapportPatcheur FRapport;
};

// ---- Reading-error journal ----

inline constexpr const char* CParametreLogErreurBase = "logerreurbase";
inline constexpr const char* SDetail = "Détail :";

// The result's message, then its children's: on one line " (Détail : a - b)", else
// "\r\n\r\nDétail :\r\n" and each child's message after "\r\n".
std::string TexteResultatAvecDetail(const TRef<IResultat>& AResultat, bool ASurUneLigne);

class TDebugZezBase : public TImplemente<TObjetInterfacable, IDebugZezBase> {
public:
    TDebugZezBase(TRef<IRapporteurErreursBase> ARapporteur, std::string AEntete);

    void SignalerErreursLecture(const TRef<IResultat>& AResultat) override;
    std::string DerniereErreur() override;

protected:
    ~TDebugZezBase() override = default;

private:
    TRef<IRapporteurErreursBase> FRapporteur;
    std::string FDerniereErreur;
    std::string FEntete;
};

// ---- Copy names ----

inline constexpr const char* SCopie = "Copie";

struct TNomCopie {
    std::string FNomOrigine;
    std::string FNomRepertoire;
    std::string FNomExtension;
    int32_t FEssai = 0;
    std::string FChaineCopie;
    int32_t FTailleMaxi = 0;
    int32_t FNombreMaxEssai = 0;
    bool FCommencerParNomIdentique = false;

    TNomCopie(std::string ANomOrigine, std::string ANomLecteurEtRepertoire, std::string ANomExtension,
              int32_t ATailleMaxi, int32_t ANombreMaxEssai, bool AUniquementNumero,
              bool ACommencerParNomIdentique);
    // Empty when no name can be made (no origin, or a maximum too small for the copy text).
    std::string ProchainNomDestination();
    bool NombreMaximalEssaiAtteint() const noexcept { return FEssai >= FNombreMaxEssai; }
};

} // namespace qv
