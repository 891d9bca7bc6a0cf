#include "web-server/project/DictionnaireFlux.h"

#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/Formateur.h"

#include "CommunProduits/base/Exceptions.h"

#include <stdexcept>

namespace qv {

namespace {

const TOctetsPartages& Vide() {
    static const TOctetsPartages CVide = std::make_shared<const std::vector<uint8_t>>();
    return CVide;
}

} // namespace

void TypePaireStringBytes::Serialiser(IFormatter& AFormateur) const {
    AFormateur.EcrireString(Cle);
    AFormateur.EcrireBytes(Valeur ? *Valeur : std::vector<uint8_t>());
}

void TypePaireStringBytes::Deserialiser(IFormatter& AFormateur) {
    Cle = AFormateur.LireString();
    Valeur = std::make_shared<const std::vector<uint8_t>>(AFormateur.LireBytes());
}

int32_t TComparateurPairesStringBytes::Comparer(const TypePaireStringBytes& A, const TypePaireStringBytes& B) const {
    int32_t r = 0;
    ComparerChainesSansCasse(A.Cle, B.Cle, r);
    return r;
}

bool TDictionnaireFlux::Chercher(const std::string& ACle, size_t& APosition) const {
    const TypePaireStringBytes cle{ACle, nullptr};
    size_t bas = 0, haut = FPaires.size();
    while (bas < haut) {
        const size_t milieu = bas + (haut - bas) / 2;
        const int32_t c = FComparateur.Comparer(FPaires[milieu], cle);
        if (c == 0) {
            APosition = milieu;
            return true;
        }
        if (c < 0)
            bas = milieu + 1;
        else
            haut = milieu;
    }
    APosition = bas;
    return false;
}

void TDictionnaireFlux::Ajouter(const std::string& ACle, std::vector<uint8_t> AValeur) {
    Ajouter(ACle, std::make_shared<const std::vector<uint8_t>>(std::move(AValeur)));
}

void TDictionnaireFlux::Ajouter(const std::string& ACle, TOctetsPartages AValeur) {
    size_t p = 0;
    if (!Chercher(ACle, p))
        FPaires.insert(FPaires.begin() + static_cast<std::ptrdiff_t>(p),
                       TypePaireStringBytes::Create(ACle, AValeur ? std::move(AValeur) : Vide()));
}

void TDictionnaireFlux::Supprimer(const std::string& ACle) {
    size_t p = 0;
    if (Chercher(ACle, p))
        FPaires.erase(FPaires.begin() + static_cast<std::ptrdiff_t>(p));
}

TOctetsPartages TDictionnaireFlux::GetValeur(const std::string& ACle) const {
    size_t p = 0;
    return Chercher(ACle, p) ? FPaires[p].Valeur : Vide();
}

std::vector<std::string> TDictionnaireFlux::Cles() const {
    std::vector<std::string> r;
    r.reserve(FPaires.size());
    for (const TypePaireStringBytes& p : FPaires)
        r.push_back(p.Cle);
    return r;
}

void TDictionnaireFlux::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    if (FPaires.size() > static_cast<size_t>(INT32_MAX))
        throw std::length_error("TDictionnaireFlux");
    AFormateur.EcrireInteger(static_cast<int32_t>(FPaires.size()));
    for (const TypePaireStringBytes& p : FPaires)
        p.Serialiser(AFormateur);
}

void TDictionnaireFlux::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    const int32_t n = AFormateur.LireInteger();
    if (n < 0)
        throw ERangeError(SErreurVerificationEtendue);
    // The count comes from outside: pairs are appended as they are read, so a false count ends
    // with the stream's read error, not with a huge allocation.
    TypePairesStringBytes paires;
    for (int32_t i = 0; i < n; ++i) {
        TypePaireStringBytes p;
        p.Deserialiser(AFormateur);
        paires.push_back(std::move(p));
    }
    FPaires = std::move(paires);
}

void DeclarerClassesDictionnaireFlux() {
    TDictionnaireFlux::DeclarerMetaInfoClasse();
}

} // namespace qv
