#pragma once
// Encrypted strings as the in-memory records hold them, and the providers of their ciphers.
//
// An encrypted string is the encryption of 4 random bytes followed by the UTF-8 bytes of the
// trimmed text, so that one text never gives the same bytes twice; the empty array stands for the
// empty text. Ordinary strings use the provider's cipher 0, sensitive ones its cipher 1.
#include "CommunProduits/base/ComparateursGlobaux.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/TableauPartage.h"
#include "CommunProduits/base/ValeursSimples.h"
#include "CommunProduits/security/Chiffreur.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qv {

inline constexpr const char* SChiffreurNonAssigne = "Chiffreur non assigné";

// The ciphers of the encrypted strings. ALecture asks for the cipher that reads what a file holds
// (True) or for the one that writes (False); the in-memory tables, bases and blocks ask for the
// writing one. Either may be null when the provider has none.
struct IFournisseurChiffreurs : virtual IInterface {
    QV_INTERFACE("{721658EA-D3EE-40C4-AFBF-AF89CE610F62}");
    virtual TRef<IChiffreur> GetChiffreurNormal(bool ALecture) = 0;
    virtual TRef<IChiffreur> GetChiffreurSensible(bool ALecture) = 0;
};

// A provider built on one cipher, given as cipher 0 in both directions; it has no cipher 1.
class TFournisseurChiffreurNormale : public TImplemente<TObjetInterfacable, IFournisseurChiffreurs> {
public:
    explicit TFournisseurChiffreurNormale(TRef<IChiffreur> AChiffreur) : FChiffreur(std::move(AChiffreur)) {}

    TRef<IChiffreur> GetChiffreurNormal(bool) override { return FChiffreur; }
    TRef<IChiffreur> GetChiffreurSensible(bool) override { return {}; }

protected:
    ~TFournisseurChiffreurNormale() override = default;

private:
    TRef<IChiffreur> FChiffreur;
};

// The two operations on the bytes of an encrypted string, with a given cipher. A null cipher
// raises "Chiffreur non assigné" (the empty text and the empty array need none).
std::vector<uint8_t> ChiffrerTexte(std::string_view AClair, IChiffreur* AChiffreur);
std::string DechiffrerTexte(std::span<const uint8_t> AChiffre, IChiffreur* AChiffreur);

// Copies share the byte array, which is never changed in place; assigning an equal value keeps the
// array already held.
struct TypeChaineChiffree {
    TTableauPartage<uint8_t> FValeurChiffree;

    TypeChaineChiffree() noexcept = default;
    TypeChaineChiffree(const TypeChaineChiffree&) noexcept = default;
    TypeChaineChiffree(TypeChaineChiffree&&) noexcept = default;
    explicit TypeChaineChiffree(TTableauPartage<uint8_t> AOctets) noexcept
        : FValeurChiffree(std::move(AOctets)) {}
    TypeChaineChiffree& operator=(const TypeChaineChiffree& o) noexcept {
        AffecterSiDifferent(FValeurChiffree, o.FValeurChiffree);
        return *this;
    }
    TypeChaineChiffree& operator=(TypeChaineChiffree&& o) noexcept {
        AffecterSiDifferent(FValeurChiffree, std::move(o.FValeurChiffree));
        return *this;
    }

    static TypeChaineChiffree CreateValChiffree(std::span<const uint8_t> AOctets);
    static TypeChaineChiffree CreateValChiffree(TTableauPartage<uint8_t> AOctets);
    // Encrypts the trimmed text with the provider's cipher 0.
    static TypeChaineChiffree Create(std::string_view AClair, IFournisseurChiffreurs& AFournisseur,
                                     bool ALecture = false);
    std::string EnClair(IFournisseurChiffreurs& AFournisseur, bool ALecture = false) const;
    bool EstVide() const noexcept { return FValeurChiffree.Longueur() == 0; }
    // Decrypted with the old cipher, encrypted again (new prefix) with the new one.
    TypeChaineChiffree ModifierChiffrement(IChiffreur* AAncien, IChiffreur* ANouveau) const;

    // The clear texts compared by the user's language, case counted or ignored; equal bytes
    // compare equal without decrypting.
    static int32_t Comparer(const TypeChaineChiffree& A, const TypeChaineChiffree& B, IChiffreur* AChiffreur);
    static bool Egal(const TypeChaineChiffree& A, const TypeChaineChiffree& B, IChiffreur* AChiffreur);
    static int32_t ComparerSansCasse(const TypeChaineChiffree& A, const TypeChaineChiffree& B, IChiffreur* AChiffreur);
    static bool EgalSansCasse(const TypeChaineChiffree& A, const TypeChaineChiffree& B, IChiffreur* AChiffreur);
    static bool EgalAvecFournisseur(const TypeChaineChiffree& A, const TypeChaineChiffree& B,
                                    IFournisseurChiffreurs& AFournisseur);
    static bool EgalSansCasseAvecFournisseur(const TypeChaineChiffree& A, const TypeChaineChiffree& B,
                                             IFournisseurChiffreurs& AFournisseur);
    // The clear value against the trimmed text, case ignored.
    static bool EgalTexte(const TypeChaineChiffree& A, std::string_view ATexte, IFournisseurChiffreurs& AFournisseur);
};

// The same with the provider's cipher 1.
struct TypeChaineChiffreeSensible {
    TTableauPartage<uint8_t> FValeurChiffree;

    TypeChaineChiffreeSensible() noexcept = default;
    TypeChaineChiffreeSensible(const TypeChaineChiffreeSensible&) noexcept = default;
    TypeChaineChiffreeSensible(TypeChaineChiffreeSensible&&) noexcept = default;
    explicit TypeChaineChiffreeSensible(TTableauPartage<uint8_t> AOctets) noexcept
        : FValeurChiffree(std::move(AOctets)) {}
    TypeChaineChiffreeSensible& operator=(const TypeChaineChiffreeSensible& o) noexcept {
        AffecterSiDifferent(FValeurChiffree, o.FValeurChiffree);
        return *this;
    }
    TypeChaineChiffreeSensible& operator=(TypeChaineChiffreeSensible&& o) noexcept {
        AffecterSiDifferent(FValeurChiffree, std::move(o.FValeurChiffree));
        return *this;
    }

    static TypeChaineChiffreeSensible CreateValChiffree(std::span<const uint8_t> AOctets);
    static TypeChaineChiffreeSensible CreateValChiffree(TTableauPartage<uint8_t> AOctets);
    static TypeChaineChiffreeSensible Create(std::string_view AClair, IFournisseurChiffreurs& AFournisseur,
                                             bool ALecture = false);
    std::string EnClair(IFournisseurChiffreurs& AFournisseur, bool ALecture = false) const;
    bool EstVide() const noexcept { return FValeurChiffree.Longueur() == 0; }
    TypeChaineChiffreeSensible ModifierChiffrement(IChiffreur* AAncien, IChiffreur* ANouveau) const;

    // Case ignored, with the provider's cipher 1.
    static int32_t ComparerSansCasseSensible(const TypeChaineChiffreeSensible& A, const TypeChaineChiffreeSensible& B,
                                             IFournisseurChiffreurs& AFournisseur);
    static bool EgalSansCasseSensible(const TypeChaineChiffreeSensible& A, const TypeChaineChiffreeSensible& B,
                                      IFournisseurChiffreurs& AFournisseur);
    // The comparison in AComparaison; true when it is not 0.
    static bool DifferentSansCasseSensible(const TypeChaineChiffreeSensible& A, const TypeChaineChiffreeSensible& B,
                                           IFournisseurChiffreurs& AFournisseur, int32_t& AComparaison);
};

// A telephone number held encrypted with the provider's cipher 1, both parts digits only.
struct TypeTelephoneChiffre {
    TypeChaineChiffreeSensible FIndicatif;
    TypeChaineChiffreeSensible FNumero;

    static TypeTelephoneChiffre CreateDepuisTypeTelephone(const TypeTelephone& ATelephone,
                                                          IFournisseurChiffreurs& AFournisseur);
    TypeTelephone EnTypeTelephone(IFournisseurChiffreurs& AFournisseur) const;
    std::string GetIndicatif(IFournisseurChiffreurs& AFournisseur) const;
    std::string GetNumero(IFournisseurChiffreurs& AFournisseur) const;
    // The text normalised as the telephone record does, then encrypted.
    void SetIndicatif(std::string_view ATexte, IFournisseurChiffreurs& AFournisseur);
    void SetNumero(std::string_view ATexte, IFournisseurChiffreurs& AFournisseur);
    std::string IndicatifFormate(IFournisseurChiffreurs& AFournisseur) const;
    std::string NumeroFormate(IFournisseurChiffreurs& AFournisseur) const;
};

// Orders encrypted strings by their clear texts, case ignored, by the user's language; equal
// bytes compare equal without decrypting. The untyped form compares two TypeChaineChiffree (or two
// TypeChaineChiffreeSensible: both hold one shared array) given by address.
class TComparateurChaineChiffree_ : public TImplemente<TObjetInterfacable, IComparateurNonType> {
public:
    using TImplemente::TImplemente;

    int32_t Comparer(const void* A, const void* B) override;
    int32_t ComparerOctets(std::span<const uint8_t> A, std::span<const uint8_t> B);

protected:
    ~TComparateurChaineChiffree_() override = default;
    // The cipher that decrypts the compared values.
    virtual TRef<IChiffreur> GetChiffreur() = 0;
};

} // namespace qv
