#include "CommunProduits/base/StockageTLV.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Format.h"

#include <cstring>
#include <limits>

namespace qv {

namespace {

using TypeValeurProp = TProprietes::TypeValeurProp;

constexpr size_t CTailleEntete = 6;

// The value length of each fixed-size kind; 0 for the others.
constexpr int32_t TailleFixe(uint8_t ATag) noexcept {
    switch (ATag) {
    case TProprietes::tvInteger:
    case TProprietes::tvCardinal:
        return 4;
    case TProprietes::tvInt64:
    case TProprietes::tvDouble:
    case TProprietes::tvTDateTime:
        return 8;
    case TProprietes::tvBoolean:
        return 1;
    case TProprietes::tvSet:
        return 32;
    default:
        return 0;
    }
}

uint64_t LirePetitBoutiste(const uint8_t* AOctets, size_t ATaille) noexcept {
    uint64_t r = 0;
    for (size_t i = ATaille; i-- > 0;)
        r = r << 8 | AOctets[i];
    return r;
}

void EcrirePetitBoutiste(uint8_t* AOctets, uint64_t AValeur, size_t ATaille) noexcept {
    for (size_t i = 0; i < ATaille; ++i, AValeur >>= 8)
        AOctets[i] = static_cast<uint8_t>(AValeur);
}

// The levels of sub-trees a name read as a path goes down ("a.b" one, "a." none).
int32_t NiveauxDuNom(std::string_view ANom) noexcept {
    int32_t n = 0;
    for (size_t i = 0; i + 1 < ANom.size(); ++i)
        if (ANom[i] == '.')
            ++n;
    return n;
}

[[noreturn]] void ImbricationExcessive() {
    throw EExceptionSauvegardeurTLV(Formater(STLVImbricationExcessive, {CImbricationMaxTLV}));
}

} // namespace

int32_t TSauvegardeurTLV::LireEntier() {
    uint8_t o[4];
    FSTream->LireExactement(o, sizeof o);
    return static_cast<int32_t>(static_cast<uint32_t>(LirePetitBoutiste(o, sizeof o)));
}

void TSauvegardeurTLV::VerifierRestant(int32_t ATaille) {
    if (ATaille > FSTream->OctetsRestants())
        throw EReadError(SErreurLectureFlux);
}

void TSauvegardeurTLV::Sauter(int32_t ATaille) {
    VerifierRestant(ATaille);
    FSTream->SetPosition(FSTream->GetPosition() + ATaille);
}

int32_t TSauvegardeurTLV::Lire(TProprietes& AProprietes) {
    AProprietes.Vider();
    uint8_t entete[CTailleEntete];
    FSTream->LireExactement(entete, sizeof entete);
    if (std::memcmp(entete, SEnteteTLV, CTailleEntete) != 0)
        throw EExceptionSauvegardeurTLV(
            Formater(STLVEnteteNonRespecte, {SEnteteTLV, OctetsVersHexa(std::span<const uint8_t>(entete))}));
    const int32_t nombre = LireEntier();
    if (nombre < 0)
        throw EExceptionSauvegardeurTLV(Formater(STLVNombreNegatif, {nombre}));

    int32_t nonLus = 0;
    // Each entry takes at least 10 bytes, so a false count ends with the stream.
    for (int32_t i = 0; i < nombre; ++i) {
        const int32_t longueurNom = LireEntier();
        if (longueurNom <= 0)
            throw EExceptionSauvegardeurTLV(STLVNomLuVide);
        VerifierRestant(longueurNom);
        std::vector<uint8_t> octetsNom(static_cast<size_t>(longueurNom));
        FSTream->LireExactement(octetsNom.data(), octetsNom.size());
        const std::string nom = TEncodage::UTF8().Decoder(octetsNom);
        // A name is a path: its levels count with the nested documents.
        const int32_t niveau = FNiveau + NiveauxDuNom(nom);
        if (niveau > CImbricationMaxTLV)
            ImbricationExcessive();

        uint8_t tag;
        FSTream->LireExactement(&tag, 1);
        if (tag == TProprietes::tvProprietes) {
            if (niveau + 1 > CImbricationMaxTLV)
                ImbricationExcessive();
            auto sous = std::make_unique<TProprietes>();
            TProprietes& cible = *sous;
            AProprietes.Ajouter(nom, TypeValeurProp(std::move(sous)));
            nonLus += TSauvegardeurTLV(*FSTream, niveau + 1).Lire(cible);
            continue;
        }
        const int32_t taille = LireEntier();
        if (taille < 0)
            throw EExceptionSauvegardeurTLV(STLVTailleNegative);

        switch (tag) {
        case TProprietes::tvString: {
            VerifierRestant(taille);
            std::vector<uint8_t> octets(static_cast<size_t>(taille));
            FSTream->LireExactement(octets.data(), octets.size());
            AProprietes.Ajouter(nom, TEncodage::UTF8().Decoder(octets));
            break;
        }
        case TProprietes::tvBlob: {
            VerifierRestant(taille);
            TypeValeurProp v;
            v.TypeProp = TProprietes::tvBlob;
            v.VBlob.resize(static_cast<size_t>(taille));
            FSTream->LireExactement(v.VBlob.data(), v.VBlob.size());
            AProprietes.Ajouter(nom, std::move(v));
            break;
        }
        case TProprietes::tvInteger:
        case TProprietes::tvCardinal:
        case TProprietes::tvInt64:
        case TProprietes::tvDouble:
        case TProprietes::tvBoolean:
        case TProprietes::tvSet:
        case TProprietes::tvTDateTime: {
            if (taille != TailleFixe(tag)) {
                Sauter(taille);
                break;
            }
            TypeValeurProp v;
            v.TypeProp = static_cast<TProprietes::TypeTypeProp>(tag);
            FSTream->LireExactement(v.VSet.data(), static_cast<size_t>(taille));
            if (tag == TProprietes::tvBoolean) {
                v.VBoolean = v.VSet[0] != 0;
            } else if (tag != TProprietes::tvSet) {
                // The overlaid values are read in the machine's order.
                const uint64_t bits = LirePetitBoutiste(v.VSet.data(), static_cast<size_t>(taille));
                v.VSet = {};
                if (taille == 4) {
                    v.VCardinal = static_cast<uint32_t>(bits);
                } else if (tag == TProprietes::tvInt64) {
                    v.VInt64 = static_cast<int64_t>(bits);
                } else {
                    double d;
                    std::memcpy(&d, &bits, sizeof d);
                    v.VDouble = d;
                }
            }
            AProprietes.Ajouter(nom, std::move(v));
            break;
        }
        default:
            Sauter(taille);
            ++nonLus;
            break;
        }
    }
    return nonLus;
}

void TSauvegardeurTLV::EcrireEntier(int32_t AValeur) {
    uint8_t o[4];
    EcrirePetitBoutiste(o, static_cast<uint32_t>(AValeur), sizeof o);
    FSTream->Ecrire(o, sizeof o);
}

void TSauvegardeurTLV::EcrireLongueur(size_t ATaille) {
    if (ATaille > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw ERangeError(SErreurVerificationEtendue);
    EcrireEntier(static_cast<int32_t>(ATaille));
}

void TSauvegardeurTLV::Ecrire(const TProprietes* AProprietes) {
    if (!AProprietes)
        return;
    if (FNiveau > CImbricationMaxTLV)
        ImbricationExcessive();
    FSTream->Ecrire(SEnteteTLV, CTailleEntete);
    const int32_t nombre = AProprietes->NbProprietes();
    EcrireEntier(nombre);
    std::string nom;
    TypeValeurProp v;
    for (int32_t i = 0; i < nombre; ++i) {
        AProprietes->GetPropNumero(i, nom, v);
        if (nom.empty())
            throw EExceptionSauvegardeurTLV(STLVNomVide);
        EcrireLongueur(nom.size());
        FSTream->Ecrire(nom.data(), nom.size());
        const uint8_t tag = v.TypeProp;
        FSTream->Ecrire(&tag, 1);
        switch (v.TypeProp) {
        case TProprietes::tvProprietes:
            if (!v.VProprietes)
                throw EExceptionSauvegardeurTLV(Formater(SSousProprietesAbsentes, {static_cast<int>(tag)}));
            TSauvegardeurTLV(*FSTream, FNiveau + 1).Ecrire(v.VProprietes.get());
            break;
        case TProprietes::tvString:
            EcrireLongueur(v.VString.size());
            FSTream->Ecrire(v.VString.data(), v.VString.size());
            break;
        case TProprietes::tvBlob:
            EcrireLongueur(v.VBlob.size());
            FSTream->Ecrire(v.VBlob.data(), v.VBlob.size());
            break;
        case TProprietes::tvSet:
            EcrireEntier(32);
            FSTream->Ecrire(v.VSet.data(), v.VSet.size());
            break;
        case TProprietes::tvBoolean: {
            EcrireEntier(1);
            const uint8_t b = v.VBoolean ? 1 : 0;
            FSTream->Ecrire(&b, 1);
            break;
        }
        case TProprietes::tvInteger:
        case TProprietes::tvCardinal:
        case TProprietes::tvInt64:
        case TProprietes::tvDouble:
        case TProprietes::tvTDateTime: {
            const int32_t taille = TailleFixe(tag);
            uint64_t bits = 0;
            if (taille == 4) {
                bits = v.VCardinal;
            } else if (v.TypeProp == TProprietes::tvInt64) {
                bits = static_cast<uint64_t>(v.VInt64);
            } else {
                std::memcpy(&bits, &v.VDouble, sizeof bits);
            }
            uint8_t o[8];
            EcrirePetitBoutiste(o, bits, static_cast<size_t>(taille));
            EcrireEntier(taille);
            FSTream->Ecrire(o, static_cast<size_t>(taille));
            break;
        }
        default:
            throw EExceptionSauvegardeurTLV(Formater(STLVTagInconnu, {static_cast<int>(tag)}));
        }
    }
}

int32_t TSauvegardeurTLV::LireTLV(TProprietes& AProprietes, TFlux& AStream) {
    return TSauvegardeurTLV(AStream).Lire(AProprietes);
}

void TSauvegardeurTLV::EcrireTLV(const TProprietes* AProprietes, TFlux& AStream) {
    TSauvegardeurTLV(AStream).Ecrire(AProprietes);
}

} // namespace qv
