#include "CommunProduits/base/Version.h"

#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Formateur.h"
#include "CommunProduits/base/VersionConstruction.h"
#include "platform/xml/Xml.h"

#include <algorithm>

namespace qv {

namespace {

constexpr uint8_t COctetFormeLongue = 255;
// Nine digits never exceed 999,999,999: a number always fits in 32 bits.
constexpr size_t CChiffresMax = 9;

bool EstChiffre(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

TypeVersion::TypeVersion(const TypeVersion& AVersion, int32_t ANombreNumeros, bool AAgrandireSiNecessaire) {
    size_t n = ANombreNumeros > 0 ? static_cast<size_t>(ANombreNumeros) : 0;
    Numeros.assign(AVersion.Numeros.begin(), AVersion.Numeros.begin() + std::min(n, AVersion.Numeros.size()));
    if (AAgrandireSiNecessaire)
        Numeros.resize(n, 0);
}

std::vector<uint8_t> TypeVersion::EnOctets() const {
    std::vector<uint8_t> r;
    if (Numeros.empty())
        return r;
    bool compacte = Numeros[0] < COctetFormeLongue &&
                    std::all_of(Numeros.begin() + 1, Numeros.end(), [](uint32_t n) { return n <= 255; });
    if (compacte) {
        r.assign(Numeros.begin(), Numeros.end());
        return r;
    }
    r.reserve(1 + 4 * Numeros.size());
    r.push_back(COctetFormeLongue);
    for (uint32_t n : Numeros)
        for (int decalage = 24; decalage >= 0; decalage -= 8)
            r.push_back(static_cast<uint8_t>(n >> decalage));
    return r;
}

TypeVersion TypeVersion::DepuisOctets(std::span<const uint8_t> AVersion) {
    TypeVersion r;
    if (AVersion.empty())
        return r;
    if (AVersion[0] != COctetFormeLongue) {
        r.Numeros.assign(AVersion.begin(), AVersion.end());
        return r;
    }
    std::span<const uint8_t> reste = AVersion.subspan(1);
    if (reste.size() % 4 != 0)
        throw Exception(SNumerosVersionInvalides);
    r.Numeros.reserve(reste.size() / 4);
    for (size_t i = 0; i < reste.size(); i += 4)
        r.Numeros.push_back(uint32_t{reste[i]} << 24 | uint32_t{reste[i + 1]} << 16 |
                            uint32_t{reste[i + 2]} << 8 | uint32_t{reste[i + 3]});
    return r;
}

std::string TypeVersion::EnChaine(std::string_view ASeparateur, int32_t ACommencerA) const {
    std::string r;
    for (size_t i = ACommencerA > 0 ? static_cast<size_t>(ACommencerA) : 0; i < Numeros.size(); ++i) {
        if (!r.empty())
            r += ASeparateur;
        r += std::to_string(Numeros[i]);
    }
    return r;
}

bool TypeVersion::TryDepuisChaine(std::string_view AChaine, TypeVersion& AVersion) {
    AVersion.Numeros.clear();
    size_t i = 0;
    while (i < AChaine.size()) {
        if (!EstChiffre(AChaine[i])) {
            ++i;
            continue;
        }
        size_t debut = i;
        uint32_t n = 0;
        for (; i < AChaine.size() && EstChiffre(AChaine[i]); ++i) {
            if (i - debut == CChiffresMax) {
                AVersion.Numeros.clear();
                return false;
            }
            n = n * 10 + static_cast<uint32_t>(AChaine[i] - '0');
        }
        AVersion.Numeros.push_back(n);
    }
    return true;
}

TypeVersion TypeVersion::DepuisChaine(std::string_view AChaine) {
    TypeVersion r;
    if (!TryDepuisChaine(AChaine, r))
        throw Exception(SNumerosVersionInvalides);
    return r;
}

int32_t TypeVersion::Comparer(const TypeVersion& AGauche, const TypeVersion& ADroite) noexcept {
    size_t commun = std::min(AGauche.Numeros.size(), ADroite.Numeros.size());
    for (size_t i = 0; i < commun; ++i)
        if (AGauche.Numeros[i] != ADroite.Numeros[i])
            return AGauche.Numeros[i] < ADroite.Numeros[i] ? -1 : 1;
    if (AGauche.Numeros.size() == ADroite.Numeros.size())
        return 0;
    return AGauche.Numeros.size() < ADroite.Numeros.size() ? -1 : 1;
}

void TypeVersion::EnleverZerosALaFin() {
    while (!Numeros.empty() && Numeros.back() == 0)
        Numeros.pop_back();
}

void TypeVersion::Serialiser(IFormatter& AFormateur) const {
    AFormateur.EcrireInteger(static_cast<int32_t>(Numeros.size()));
    for (uint32_t n : Numeros)
        AFormateur.EcrireCardinal(n);
}

void TypeVersion::Deserialiser(IFormatter& AFormateur) {
    int32_t nombre = AFormateur.LireInteger();
    if (nombre < 0)
        throw Exception(SNumerosVersionInvalides);
    // The count comes from outside: the numbers are read before room is made for all of them, so
    // a wrong count ends at the end of the stream instead of in a huge allocation.
    std::vector<uint32_t> numeros;
    numeros.reserve(std::min<size_t>(nombre, 64));
    for (int32_t i = 0; i < nombre; ++i)
        numeros.push_back(AFormateur.LireCardinal());
    Numeros = std::move(numeros);
}

namespace {

constexpr std::string_view CElementVersion = "TypeVersion";
constexpr std::string_view CElementNumero = "Numero";

} // namespace

plateforme::TNoeudXml TypeVersion::SerialiserDansXml(plateforme::TNoeudXml ANoeud) const {
    if (plateforme::TNoeudXml ancien = ANoeud.Element(CElementVersion))
        ancien.Supprimer();
    plateforme::TNoeudXml version = ANoeud.AjouterElement(CElementVersion);
    for (uint32_t n : Numeros)
        version.AjouterElement(CElementNumero).AjouterTexte(std::to_string(n));
    return version;
}

void TypeVersion::DeserialiserDepuisXml(plateforme::TNoeudXml ANoeud) {
    std::vector<uint32_t> numeros;
    if (plateforme::TNoeudXml version = ANoeud.Element(CElementVersion)) {
        for (const plateforme::TNoeudXml& numero : version.Elements()) {
            if (numero.Nom() != CElementNumero)
                continue;
            // Every text node counts, as a "Numero/text()" selection would: an empty element
            // brings no number.
            for (plateforme::TNoeudXml t = numero.PremierEnfant(); t; t = t.Suivant()) {
                if (t.Type() != plateforme::TypeNoeudXml::Texte &&
                    t.Type() != plateforme::TypeNoeudXml::CData)
                    continue;
                std::string texte = t.Texte();
                uint64_t n;
                if (!TryTexteVersUInt64(texte, n) || n > UINT32_MAX)
                    throw EConvertError(Formater(SEntierInvalide, {texte}));
                numeros.push_back(static_cast<uint32_t>(n));
            }
        }
    }
    Numeros = std::move(numeros);
}

TypeVersion VersionPrincipale(const TypeVersion& AVersion) {
    return TypeVersion{AVersion.GetNumeroOuZero(0), AVersion.GetNumeroOuZero(1) >> 8};
}

bool EstQuatriemeNumeroEleve(const TypeVersion& AVersion) {
    return AVersion.Numeros.size() == 4 && AVersion.Numeros[3] > 127;
}

int32_t TComparerVersion::ComparerVersion(const void* a, const void* b) noexcept {
    return TypeVersion::Comparer(*static_cast<const TypeVersion*>(a), *static_cast<const TypeVersion*>(b));
}

TRef<IComparateurNonType> TComparerVersion::GetComparateur() {
    return Creer<TComparateurNonTypeFoncComparaison>(&ComparerVersion);
}

namespace {

struct TypeInfosExecutable {
    TypeVersion Version;
    TypePlateforme Plateforme = win64;
    TypePlateforme PlateformeMiseAJour = win64;
};

const TypeInfosExecutable& InfosExecutable() {
    static const TypeInfosExecutable infos = [] {
        TypeInfosExecutable r;
        r.Version = TypeVersion(
            std::vector<uint32_t>(std::begin(CVersionConstruction), std::end(CVersionConstruction)));
        r.Version.EnleverZerosALaFin();
        return r;
    }();
    return infos;
}

} // namespace

TypeVersion VersionExecutable() {
    return InfosExecutable().Version;
}
TypePlateforme PlateformeExecutable() {
    return InfosExecutable().Plateforme;
}
TypePlateforme PlateformeMiseAJour() {
    return InfosExecutable().PlateformeMiseAJour;
}

} // namespace qv
