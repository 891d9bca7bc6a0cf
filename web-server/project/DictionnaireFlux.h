#pragma once
// A small serialisable dictionary of named byte arrays: the attachments an HTTP session keeps for
// its user until they are claimed. Keys are compared by the user's language with case ignored, so
// "Photo" and "photo" are one key.
//
// Written as the pair count (32-bit integer), then per pair in key order its key (string) and its
// value (byte array) with the formatter's writers.
#include "CommunProduits/base/Serialisable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// The value is shared between the pairs and callers that hold it.
using TOctetsPartages = std::shared_ptr<const std::vector<uint8_t>>;

struct TypePaireStringBytes {
    std::string Cle;
    TOctetsPartages Valeur;

    static TypePaireStringBytes Create(std::string ACle, TOctetsPartages AValeur) {
        return {std::move(ACle), std::move(AValeur)};
    }
    void Serialiser(IFormatter& AFormateur) const;
    void Deserialiser(IFormatter& AFormateur);
};

using TypePairesStringBytes = std::vector<TypePaireStringBytes>;

// Compares pairs by their keys only, by the user's language, case ignored.
class TComparateurPairesStringBytes {
public:
    int32_t Comparer(const TypePaireStringBytes& A, const TypePaireStringBytes& B) const;
};

class TDictionnaireFlux : public TObjetSerialisable {
    QV_CLASSE_SERIALISABLE(TDictionnaireFlux, TObjetSerialisable)
    explicit TDictionnaireFlux(bool ALiberationAutomatique = true) noexcept
        : TObjetSerialisable(ALiberationAutomatique) {}

    // Nothing changes when the key is there (case ignored): the old value stays.
    void Ajouter(const std::string& ACle, std::vector<uint8_t> AValeur);
    void Ajouter(const std::string& ACle, TOctetsPartages AValeur);
    void Supprimer(const std::string& ACle);
    // The stored array itself; empty when the key is absent.
    TOctetsPartages GetValeur(const std::string& ACle) const;
    // In key order, as stored.
    std::vector<std::string> Cles() const;
    size_t Nombre() const noexcept { return FPaires.size(); }

    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    // The pairs are taken in the order read: the writer's order is trusted.
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
    // The position of the key, or where it would go.
    bool Chercher(const std::string& ACle, size_t& APosition) const;

    TypePairesStringBytes FPaires;
    TComparateurPairesStringBytes FComparateur;
};

// Declares the class so that a formatter can create it by name; called once at start-up.
void DeclarerClassesDictionnaireFlux();

} // namespace qv
