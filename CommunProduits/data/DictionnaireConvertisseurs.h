#pragma once
// The named converters that a stored base hands to the readers of its tables while a base of an
// older format is read: value translators (old Cardinal -> new Cardinal), converters run once every
// table has been read, and converters run after one given table class. Their reports are gathered
// into one result.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Resultat.h"
#include "CommunProduits/data/XiClientServeur.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

inline constexpr const char* STitreConvertisseursPostLecture =
    "---------------------------------------\r\nCONVERTISSEURS TraiterPostLecture";
inline constexpr const char* STitreConvertisseursPostTable = "Erreurs";

struct IConvertisseurPostLecture : virtual IInterface {
    QV_INTERFACE("{3B5359D7-16E1-4068-83CC-C8BD5DA0AC5F}");
    // Null when there is nothing to report.
    virtual TRef<IResultat> TraiterPostLecture() = 0;
};

struct IConvertisseurPostTable : virtual IInterface {
    QV_INTERFACE("{2C39815F-C1FA-466D-8157-594E94F8A05F}");
    virtual TRef<IResultat> TraiterPostTable(TClassXiCS AXiClass) = 0;
};

struct ITranslateurCardinal : virtual IInterface {
    QV_INTERFACE("{CF0F6A03-1485-4E77-AF47-B2C89693228A}");
    // EListError "Doublons non autorisés" when the old value already has a translation.
    virtual void AjouterTranslation(uint32_t AAncienneValeur, uint32_t ANouvelleValeur) = 0;
    // 0 for 0 and for an old value without translation.
    virtual uint32_t Translater(uint32_t AAncienneValeur) = 0;
};

class TTranslateurCardinal : public TImplemente<TObjetInterfacable, ITranslateurCardinal> {
public:
    using TImplemente::TImplemente;

    void AjouterTranslation(uint32_t AAncienneValeur, uint32_t ANouvelleValeur) override;
    uint32_t Translater(uint32_t AAncienneValeur) override;

protected:
    ~TTranslateurCardinal() override = default;

private:
    std::unordered_map<uint32_t, uint32_t> FDictionnaire;
};

class TDictionnaireConvertisseurs {
public:
    // A name already present keeps its first object.
    void AjouterConvertisseur(const std::string& ANom, TRef<IInterface> AConvertisseur);
    // Also appended, when it is a post-table converter, to the list of each class given.
    void AjouterConvertisseurPostTable(const std::string& ANom, TRef<IInterface> ATranslateur,
                                       std::span<const TClassXiCS> AExecuterApres);
    void AjouterTranslateurCardinal(const std::string& ANom);
    // Nothing when the name holds no value translator.
    void AjouterTranslation(const std::string& ANom, uint32_t AAncienneValeur, uint32_t ANouvelleValeur);
    // 0 when the name holds no value translator.
    uint32_t Translater(const std::string& ANom, uint32_t AAncienneValeur);
    // Null when nothing is registered under the name.
    TRef<IInterface> Get(const std::string& ANom) const;

    // Runs the post-reading converters in registration order; their exceptions become error results.
    // Null when none reported anything.
    TRef<IResultat> TraiterPostLecture();
    // Runs the converters registered after AXiClass, in order; their exceptions pass through.
    TRef<IResultat> TraiterPostTable(TClassXiCS AXiClass);

private:
    // Registered under the name unless the name is taken; true when registered.
    bool Enregistrer(const std::string& ANom, TRef<IInterface> AConvertisseur);

    std::unordered_map<std::string, TRef<IInterface>> FDictionnaire;
    std::vector<std::string> FListeConvertisseursPostLecture;
    std::unordered_map<TClassXiCS, std::vector<TRef<IConvertisseurPostTable>>> FConvertisseursPostTable;
};

} // namespace qv
