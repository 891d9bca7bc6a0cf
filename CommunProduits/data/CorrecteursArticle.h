#pragma once
// Repairs of an article whose reference field is broken, for the table verifiers: one deletes the
// article, the other sets the field to a fixed value. Each correction answers an error result whose
// message says what was done; an exception during the correction is reported, never raised.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Resultat.h"
#include "CommunProduits/data/XiClientServeur.h"

#include <cstdint>
#include <string>

namespace qv {

class TBaseXi;

inline constexpr const char* SSuppressionArticleEffectuee = "Suppression article effectuée";
inline constexpr const char* SSuppressionArticleImpossible = "Suppression article impossible (%s)";
inline constexpr const char* SModificationArticleEffectuee = "Modification article effectuée";
inline constexpr const char* SModificationArticleImpossibleCorrecteur =
    "Modification article impossible (%s)";
inline constexpr const char* SModificationArticleNumeroInvalide =
    "Modification article impossible - Numero invalide";
inline constexpr const char* SCorrecteurNonInitialise = "Correcteur non initialisé";

struct ICorrecteurArticle : virtual IInterface {
    QV_INTERFACE("{F38CD341-9BBD-495F-82BD-4003DBAD7DE1}");
    // The corrected field, null before Initialiser.
    virtual const TInfoChamp* GetChamp() = 0;
    // False when the table has no Cardinal field of the corrector's name: the corrector is not used.
    virtual bool Initialiser(TBaseXi* ABase, TXiClientServeur_* ATable) = 0;
    virtual TRef<IResultat> Corriger(uint32_t ANumero) = 0;
};

class TCorrecteurArticle : public TImplemente<TObjetInterfacable, ICorrecteurArticle> {
public:
    explicit TCorrecteurArticle(std::string ANomChamp) : FNomChamp(std::move(ANomChamp)) {}

    const TInfoChamp* GetChamp() override { return FChamp; }
    bool Initialiser(TBaseXi* ABase, TXiClientServeur_* ATable) override;
    // No correction.
    TRef<IResultat> Corriger(uint32_t) override { return {}; }

    TBaseXi* Base() const noexcept { return FBase; }
    TXiClientServeur_* Table() const noexcept { return FTable; }
    const std::string& NomChamp() const noexcept { return FNomChamp; }

protected:
    ~TCorrecteurArticle() override = default;

    TBaseXi* FBase = nullptr;
    TXiClientServeur_* FTable = nullptr;
    const TInfoChamp* FChamp = nullptr;
    std::string FNomChamp;
};

// Deletes the article through the table's verified deletion.
class TCorrecteurSuppression : public TCorrecteurArticle {
public:
    using TCorrecteurArticle::TCorrecteurArticle;
    TRef<IResultat> Corriger(uint32_t ANumero) override;

protected:
    ~TCorrecteurSuppression() override = default;
};

// Sets the field to a fixed value through the table's verified modification.
class TCorrecteurModification : public TCorrecteurArticle {
public:
    TCorrecteurModification(std::string ANomChamp, uint32_t AValeur)
        : TCorrecteurArticle(std::move(ANomChamp)), FValeur(AValeur) {}
    TRef<IResultat> Corriger(uint32_t ANumero) override;
    uint32_t Valeur() const noexcept { return FValeur; }

protected:
    ~TCorrecteurModification() override = default;

private:
    uint32_t FValeur;
};

} // namespace qv
