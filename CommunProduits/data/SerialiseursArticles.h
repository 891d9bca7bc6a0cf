#pragma once
// Parameter serialisers of the data services' remote calls. Article numbers are local to one copy
// of a base, so a number travels as its article's Ident and a whole article in its stored form;
// the receiving peer turns them back into its own numbers and records.
//
//   info.GetParametre(1).SetSerialisateur(Creer<TSerialisateurArticle>(baseXi->Membres));
//   info.GetParametre(2).SetSerialisateur(Creer<TSerialisateurNumeroArticle>(baseXi->Membres));
//
// A serialiser finds the stored table of its table by storage name in the serialisation context
// of the formatter it is given (IFormatter::GetContexte), and a serialiser rebuilt on a peer from
// a service description finds the peer's own tables in the same way.
// Used by the thread that owns the base; nothing is locked.
#include "CommunProduits/base/DescriptionServices.h"
#include "CommunProduits/base/Serialisable.h"
#include "CommunProduits/data/XiClientServeur.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv {

class TZezXi;

// The value side of a parameter serialiser: writing and reading one value of a call, describing
// the type for a service description, and handling values in the call's frames.
struct ISerialisateurValeurParametre : virtual IInterface {
    QV_INTERFACE("{6F0A3C52-7B1E-4D8A-9E43-2C5D8B71A0E4}");
    // ACouples: the containers of the parameters coupled with this one in the same call, in
    // coupling order.
    virtual void EcrireValeur(const void* AValeur, IFormatter& AFormateur,
                              std::span<const void* const> ACouples) = 0;
    virtual void LireValeur(void* AValeur, IFormatter& AFormateur, std::span<const void* const> ACouples) = 0;
    // A section "Classe" holding the class name, then the serialiser's own sections.
    virtual void DecrireType(IFormatter& AFormateur) = 0;
    virtual void CopierValeur(const void* ASource, void* ADestination) = 0;
    virtual void ViderValeur(void* AValeur) = 0;
    virtual void FinaliserValeur(void* AValeur) = 0;

protected:
    ~ISerialisateurValeurParametre() override = default;
};

inline constexpr const char* SGenreHorsTables = "Genre %d hors des tables du sérialiseur (%d tables)";
inline constexpr const char* SGenreAbsent = "Aucun paramètre couplé ne donne le genre";
inline constexpr const char* SPasUneZezXi = "L'élément %s n'est pas une table stockée";
inline constexpr const char* SZezXiSansTable = "La table stockée %s n'a pas de table en mémoire";
inline constexpr const char* SSerialiseurSansTable = "Sérialiseur d'article sans table";

// A whole article (the parameter's container is a record of the table) in its stored form.
class TSerialisateurArticle final
    : public TImplemente<TSerialisateurParametre, ISerialisateurValeurParametre> {
    QV_CLASSE_SERIALISABLE(TSerialisateurArticle, TSerialisateurParametre)
    // Rebuilt from a description: the table comes with DeserialiserTout.
    explicit TSerialisateurArticle(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}
    // AXi is not owned: the service describing its methods lives no longer than its base.
    explicit TSerialisateurArticle(TXiClientServeur_* AXi);

    TXiClientServeur_* Xi() const noexcept { return FXi; }
    TSerialiseur_ Serialiseur() const noexcept { return FSerialiseur; }

    int32_t GetTaille() override;
    bool EstGere() override;

    // EResultat of the conversion's error; "Élément introuvable" for a storage name the context
    // lacks.
    void EcrireValeur(const void* AValeur, IFormatter& AFormateur,
                      std::span<const void* const> ACouples) override;
    void LireValeur(void* AValeur, IFormatter& AFormateur, std::span<const void* const> ACouples) override;
    void DecrireType(IFormatter& AFormateur) override;
    using TSerialisateurParametre::CopierValeur;
    void CopierValeur(const void* ASource, void* ADestination) override;
    void ViderValeur(void* AValeur) override;
    void FinaliserValeur(void* AValeur) override;

    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TSerialisateurArticle() override = default;

private:
    TZezXi& ZezXi(IFormatter& AFormateur);
    const TypeDescripteurArticle& Descripteur() const;

    TXiClientServeur_* FXi = nullptr;
    TSerialiseur_ FSerialiseur = nullptr;
    // Found on first use, in the context of the formatter of that use. A stored element lives as
    // long as its base, as does the table.
    TZezXi* FZezXi = nullptr;
};

// An article number (UInt32 container) travelling as its Ident.
class TSerialisateurNumeroArticle final
    : public TImplemente<TSerialisateurParametreRaw, ISerialisateurValeurParametre> {
    QV_CLASSE_SERIALISABLE(TSerialisateurNumeroArticle, TSerialisateurParametreRaw)
    explicit TSerialisateurNumeroArticle(bool ALiberationAutomatique = true);
    explicit TSerialisateurNumeroArticle(TXiClientServeur_* AXi);

    TXiClientServeur_* Xi() const noexcept { return FXi; }

    // EExceptionArticleInexistant for a number, or an Ident, that has no article; 0 stays 0.
    void EcrireValeur(const void* AValeur, IFormatter& AFormateur,
                      std::span<const void* const> ACouples) override;
    void LireValeur(void* AValeur, IFormatter& AFormateur, std::span<const void* const> ACouples) override;
    void DecrireType(IFormatter& AFormateur) override;
    using TSerialisateurParametreRaw::CopierValeur;
    void CopierValeur(const void* ASource, void* ADestination) override;
    void ViderValeur(void* AValeur) override;
    void FinaliserValeur(void* AValeur) override;

    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TSerialisateurNumeroArticle() override = default;

private:
    TXiClientServeur_* FXi = nullptr;
};

// An article number whose table depends on a kind: the kind is the Byte value of the first
// parameter coupled with this one, and indexes the array of tables. A kind without table (null
// entry) sends the number unchanged.
class TSerialisateurNumeroEtGenreArticle final
    : public TImplemente<TSerialisateurParametreRaw, ISerialisateurValeurParametre> {
    QV_CLASSE_SERIALISABLE(TSerialisateurNumeroEtGenreArticle, TSerialisateurParametreRaw)
    explicit TSerialisateurNumeroEtGenreArticle(bool ALiberationAutomatique = true);
    // The tables from 0 to ADernier (clamped to the span); the array is copied.
    TSerialisateurNumeroEtGenreArticle(std::span<TXiClientServeur_* const> ATables, int32_t ADernier);

    const std::vector<TXiClientServeur_*>& Tables() const noexcept { return FTables; }

    // ERangeError for a kind beyond the tables, on writing and on reading: a kind the receiver does
    // not know cannot be turned into one of its numbers.
    void EcrireValeur(const void* AValeur, IFormatter& AFormateur,
                      std::span<const void* const> ACouples) override;
    void LireValeur(void* AValeur, IFormatter& AFormateur, std::span<const void* const> ACouples) override;
    void DecrireType(IFormatter& AFormateur) override;
    using TSerialisateurParametreRaw::CopierValeur;
    void CopierValeur(const void* ASource, void* ADestination) override;
    void ViderValeur(void* AValeur) override;
    void FinaliserValeur(void* AValeur) override;

    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TSerialisateurNumeroEtGenreArticle() override = default;

private:
    TXiClientServeur_* Table(uint8_t AGenre) const;

    std::vector<TXiClientServeur_*> FTables;
};

// Declares the three classes to the registry of serialisable classes, so that a peer can rebuild
// them from a description. Safe to call again.
void DeclarerSerialiseursArticles();

} // namespace qv
