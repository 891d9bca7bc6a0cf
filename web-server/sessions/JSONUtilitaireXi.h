#pragma once
// Records of the in-memory tables as the browser sees them: element objects {"L", "N", "G", "P"}
// whose "N" holds the table's kind and the article's stable identifier, enciphered with the
// browser session's cipher ("12#<cipher text>", "12#345" without a cipher, "0" for no article).
// Elements sent back are turned into article numbers again, and refused when they name another
// table or an article that no longer exists.
//
//   TSerialisationDonneesAjax serialisation;
//   TJSONUtilitaireXi eleves(xi, nullptr);
//   eleves.SetSerialisationDonneesAjax(&serialisation);
//   auto o = eleves.ArticleToJSON(numero, "", -1, -2, true);
//   uint32_t relu;
//   eleves.GetNumeroJSON(o.get(), relu);      // relu == numero
#include "web-server/sessions/JSONUtilitaire.h"

#include "CommunProduits/security/ChiffreurNumeroArticle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TXiClientServeur_;
class TIndexComparaison_;
class TSerialisationDonneesAjax;

struct TypeElementJSON {
    uint32_t Numero = 0;
    uint32_t OrdGenreTable = 0;
    std::string Libelle;
    int32_t Genre = -1;
    int32_t Position = -1;

    static TypeElementJSON Init() { return {}; }
    static TypeElementJSON Create(uint32_t ANumero, uint32_t AOrdGenreTable) {
        TypeElementJSON r;
        r.Numero = ANumero;
        r.OrdGenreTable = AOrdGenreTable;
        return r;
    }
    TypeElementJSON& SetLibelle(std::string ALibelle) {
        Libelle = std::move(ALibelle);
        return *this;
    }
    TypeElementJSON& SetGenre(int32_t AGenre) {
        Genre = AGenre;
        return *this;
    }
    TypeElementJSON& SetPosition(int32_t APosition) {
        Position = APosition;
        return *this;
    }
    friend bool operator==(const TypeElementJSON&, const TypeElementJSON&) = default;
};

// The position that asks for the article's rank in the mapper's index.
inline constexpr int32_t CPositionDansIndex = -2;

// The mapper of one in-memory table (neither the table, the index nor the serializer is owned).
class TJSONUtilitaireXi : public TJSONUtilitaire {
public:
    TJSONUtilitaireXi(TXiClientServeur_* AXi, TIndexComparaison_* AIndex) : FXi(AXi), FIndex(AIndex) {}

    void SetSerialisationDonneesAjax(TSerialisationDonneesAjax* ASerialisationDonneesAjax) {
        FSerialisationDonneesAjax = ASerialisationDonneesAjax;
    }
    // The kind written before "#"; set by the serializer that registers the mapper.
    void SetGenreTable(int32_t AGenreTable) { FGenreTable = AGenreTable; }
    int32_t GenreTable() const noexcept { return FGenreTable; }
    TXiClientServeur_* Xi() const noexcept { return FXi; }

    // The default label of an article; empty here.
    virtual std::string StrLibelle(uint32_t ANumero);

    // Members "L" (with AAvecLibelle, ALibelle or else StrLibelle, when not empty), "N" always,
    // "G" when AGenre >= 0, "P" when APosition >= 0 (-2: the rank in the index when there is one).
    std::unique_ptr<TObjetJson> ArticleToJSON(uint32_t ANumero, std::string_view ALibelle, int32_t AGenre,
                                              int32_t APosition, bool AAvecLibelle);
    std::unique_ptr<TObjetJson> ArticleToJSON(const TypeElementJSON& AElement, bool AAvecLibelle);
    // The element and its number; every member that reads is taken whatever the number gives.
    bool JSONToArticle(const TObjetJson* AJSON, TypeElementJSON& AArticle);
    // The article of "N": True when it exists and, for a mapper with a kind, "N" names that kind.
    // ANumero keeps the number found even when the result is False.
    bool GetNumeroJSON(const TObjetJson* AJSON, uint32_t& ANumero);
    bool GetNumeroJSON(TObjetJson* AJSONParent, std::string_view ANom, uint32_t& ANumero);
    // The numbers of the array's elements that read, in order.
    std::vector<uint32_t> GetListeNumerosJSON(TTableauJson* AJSONArray);
    TypeListe<uint32_t> GetNumerosJSON(TTableauJson* AJSONArray);
    // The kind of an "N" text ("12#..." gives 12); 0 when it carries none.
    static int32_t GetGenreTableDeNumeroChiffre(std::string_view ANumeroChiffre, bool AAvecCryptage);

protected:
    // "N" of an article: kind, "#" and the enciphered (or decimal) Ident; "0" without one.
    std::string NumeroChiffre(uint32_t ANumero);

    TXiClientServeur_* FXi;
    TIndexComparaison_* FIndex;
    int32_t FGenreTable = 0;
    TSerialisationDonneesAjax* FSerialisationDonneesAjax = nullptr;
};

// The JSON serializer of a web project: holds the article-number cipher of the request being
// served (null outside a session's context, numbers then travel as plain identifiers).
class TSerialisationDonneesAjax : public TJSONUtilitaireProduit {
public:
    TSerialisationDonneesAjax() = default;
    virtual ~TSerialisationDonneesAjax() = default;

    void SetChiffreurNumeroArticle(TRef<IChiffreurNumeroArticle> Value) { FChiffreurNumeroArticle = std::move(Value); }
    const TRef<IChiffreurNumeroArticle>& ChiffreurNumeroArticle() const noexcept { return FChiffreurNumeroArticle; }

private:
    TRef<IChiffreurNumeroArticle> FChiffreurNumeroArticle;
};

} // namespace qv
