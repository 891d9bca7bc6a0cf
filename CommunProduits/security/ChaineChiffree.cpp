#include "CommunProduits/security/ChaineChiffree.h"

#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/security/Chiffrement.h"
#include "CommunProduits/security/Hachage.h"
#include "platform/crypto/Crypto.h"

#include <cstring>
#include <type_traits>

namespace qv {

namespace {

// The random prefix in front of the text.
constexpr size_t CTaillePrefixe = 4;

// Characters U+0000 to U+0020 at both ends.
std::string_view Rogner(std::string_view ATexte) noexcept {
    while (!ATexte.empty() && static_cast<uint8_t>(ATexte.front()) <= 0x20)
        ATexte.remove_prefix(1);
    while (!ATexte.empty() && static_cast<uint8_t>(ATexte.back()) <= 0x20)
        ATexte.remove_suffix(1);
    return ATexte;
}

IChiffreur& ChiffreurAssigne(IChiffreur* AChiffreur) {
    if (!AChiffreur)
        throw Exception(SChiffreurNonAssigne);
    return *AChiffreur;
}

TTableauPartage<uint8_t> EnTableau(std::vector<uint8_t>&& AOctets) {
    TTableauPartage<uint8_t> r(std::span<const uint8_t>(AOctets.data(), AOctets.size()));
    plateforme::EffacerMemoire(AOctets.data(), AOctets.size());
    return r;
}

int32_t ComparerClairs(std::span<const uint8_t> A, std::span<const uint8_t> B, IChiffreur* AChiffreur, bool ASansCasse) {
    if (OctetsIdentiques(A, B))
        return 0;
    return ComparerChainesLocale(DechiffrerTexte(A, AChiffreur), DechiffrerTexte(B, AChiffreur),
                                 ASansCasse ? TCompareOptions{coIgnoreCase} : TCompareOptions{});
}

TTableauPartage<uint8_t> Rechiffrer(const TTableauPartage<uint8_t>& AValeur, IChiffreur* AAncien, IChiffreur* ANouveau);

} // namespace

std::vector<uint8_t> ChiffrerTexte(std::string_view AClair, IChiffreur* AChiffreur) {
    const std::string_view texte = Rogner(AClair);
    if (texte.empty())
        return {};
    IChiffreur& chiffreur = ChiffreurAssigne(AChiffreur);
    std::vector<uint8_t> clair(CTaillePrefixe + texte.size());
    RemplirOctetsAleatoires(clair.data(), CTaillePrefixe);
    std::memcpy(clair.data() + CTaillePrefixe, texte.data(), texte.size());
    std::vector<uint8_t> chiffre;
    try {
        chiffre = chiffreur.Chiffrer(clair);
    } catch (...) {
        plateforme::EffacerMemoire(clair.data(), clair.size());
        throw;
    }
    plateforme::EffacerMemoire(clair.data(), clair.size());
    return chiffre;
}

std::string DechiffrerTexte(std::span<const uint8_t> AChiffre, IChiffreur* AChiffreur) {
    if (AChiffre.empty())
        return {};
    std::vector<uint8_t> clair = ChiffreurAssigne(AChiffreur).Dechiffrer(AChiffre);
    std::string texte;
    if (clair.size() > CTaillePrefixe)
        texte = TEncodage::UTF8().Decoder(std::span<const uint8_t>(clair).subspan(CTaillePrefixe));
    plateforme::EffacerMemoire(clair.data(), clair.size());
    return texte;
}

// ---- TypeChaineChiffree ----

TypeChaineChiffree TypeChaineChiffree::CreateValChiffree(std::span<const uint8_t> AOctets) {
    return TypeChaineChiffree(TTableauPartage<uint8_t>(AOctets));
}

TypeChaineChiffree TypeChaineChiffree::CreateValChiffree(TTableauPartage<uint8_t> AOctets) {
    return TypeChaineChiffree(std::move(AOctets));
}

TypeChaineChiffree TypeChaineChiffree::Create(std::string_view AClair, IFournisseurChiffreurs& AFournisseur,
                                              bool ALecture) {
    if (Rogner(AClair).empty())
        return {};
    return TypeChaineChiffree(
        EnTableau(ChiffrerTexte(AClair, AFournisseur.GetChiffreurNormal(ALecture).Get())));
}

std::string TypeChaineChiffree::EnClair(IFournisseurChiffreurs& AFournisseur, bool ALecture) const {
    if (EstVide())
        return {};
    return DechiffrerTexte(FValeurChiffree.Vue(), AFournisseur.GetChiffreurNormal(ALecture).Get());
}

TypeChaineChiffree TypeChaineChiffree::ModifierChiffrement(IChiffreur* AAncien, IChiffreur* ANouveau) const {
    return TypeChaineChiffree(Rechiffrer(FValeurChiffree, AAncien, ANouveau));
}

int32_t TypeChaineChiffree::Comparer(const TypeChaineChiffree& A, const TypeChaineChiffree& B, IChiffreur* AChiffreur) {
    return ComparerClairs(A.FValeurChiffree.Vue(), B.FValeurChiffree.Vue(), AChiffreur, false);
}

bool TypeChaineChiffree::Egal(const TypeChaineChiffree& A, const TypeChaineChiffree& B, IChiffreur* AChiffreur) {
    return Comparer(A, B, AChiffreur) == 0;
}

int32_t TypeChaineChiffree::ComparerSansCasse(const TypeChaineChiffree& A, const TypeChaineChiffree& B,
                                              IChiffreur* AChiffreur) {
    return ComparerClairs(A.FValeurChiffree.Vue(), B.FValeurChiffree.Vue(), AChiffreur, true);
}

bool TypeChaineChiffree::EgalSansCasse(const TypeChaineChiffree& A, const TypeChaineChiffree& B, IChiffreur* AChiffreur) {
    return ComparerSansCasse(A, B, AChiffreur) == 0;
}

bool TypeChaineChiffree::EgalAvecFournisseur(const TypeChaineChiffree& A, const TypeChaineChiffree& B,
                                             IFournisseurChiffreurs& AFournisseur) {
    return Egal(A, B, AFournisseur.GetChiffreurNormal(false).Get());
}

bool TypeChaineChiffree::EgalSansCasseAvecFournisseur(const TypeChaineChiffree& A, const TypeChaineChiffree& B,
                                                      IFournisseurChiffreurs& AFournisseur) {
    return EgalSansCasse(A, B, AFournisseur.GetChiffreurNormal(false).Get());
}

bool TypeChaineChiffree::EgalTexte(const TypeChaineChiffree& A, std::string_view ATexte,
                                   IFournisseurChiffreurs& AFournisseur) {
    return ComparerChainesLocale(A.EnClair(AFournisseur), Rogner(ATexte), TCompareOptions{coIgnoreCase}) == 0;
}

// ---- TypeChaineChiffreeSensible ----

TypeChaineChiffreeSensible TypeChaineChiffreeSensible::CreateValChiffree(std::span<const uint8_t> AOctets) {
    return TypeChaineChiffreeSensible(TTableauPartage<uint8_t>(AOctets));
}

TypeChaineChiffreeSensible TypeChaineChiffreeSensible::CreateValChiffree(TTableauPartage<uint8_t> AOctets) {
    return TypeChaineChiffreeSensible(std::move(AOctets));
}

TypeChaineChiffreeSensible TypeChaineChiffreeSensible::Create(std::string_view AClair,
                                                              IFournisseurChiffreurs& AFournisseur,
                                                              bool ALecture) {
    if (Rogner(AClair).empty())
        return {};
    return TypeChaineChiffreeSensible(
        EnTableau(ChiffrerTexte(AClair, AFournisseur.GetChiffreurSensible(ALecture).Get())));
}

std::string TypeChaineChiffreeSensible::EnClair(IFournisseurChiffreurs& AFournisseur, bool ALecture) const {
    if (EstVide())
        return {};
    return DechiffrerTexte(FValeurChiffree.Vue(), AFournisseur.GetChiffreurSensible(ALecture).Get());
}

TypeChaineChiffreeSensible TypeChaineChiffreeSensible::ModifierChiffrement(IChiffreur* AAncien,
                                                                       IChiffreur* ANouveau) const {
    return TypeChaineChiffreeSensible(Rechiffrer(FValeurChiffree, AAncien, ANouveau));
}

int32_t TypeChaineChiffreeSensible::ComparerSansCasseSensible(const TypeChaineChiffreeSensible& A,
                                                              const TypeChaineChiffreeSensible& B,
                                                              IFournisseurChiffreurs& AFournisseur) {
    return ComparerClairs(A.FValeurChiffree.Vue(), B.FValeurChiffree.Vue(),
                          AFournisseur.GetChiffreurSensible(false).Get(), true);
}

bool TypeChaineChiffreeSensible::EgalSansCasseSensible(const TypeChaineChiffreeSensible& A,
                                                       const TypeChaineChiffreeSensible& B,
                                                       IFournisseurChiffreurs& AFournisseur) {
    return ComparerSansCasseSensible(A, B, AFournisseur) == 0;
}

bool TypeChaineChiffreeSensible::DifferentSansCasseSensible(const TypeChaineChiffreeSensible& A,
                                                            const TypeChaineChiffreeSensible& B,
                                                            IFournisseurChiffreurs& AFournisseur,
                                                            int32_t& AComparaison) {
    AComparaison = ComparerSansCasseSensible(A, B, AFournisseur);
    return AComparaison != 0;
}

// ---- TypeTelephoneChiffre ----

TypeTelephoneChiffre TypeTelephoneChiffre::CreateDepuisTypeTelephone(const TypeTelephone& ATelephone,
                                                                     IFournisseurChiffreurs& AFournisseur) {
    return {TypeChaineChiffreeSensible::Create(ATelephone.GetIndicatif(), AFournisseur),
            TypeChaineChiffreeSensible::Create(ATelephone.GetNumero(), AFournisseur)};
}

TypeTelephone TypeTelephoneChiffre::EnTypeTelephone(IFournisseurChiffreurs& AFournisseur) const {
    return TypeTelephone(GetIndicatif(AFournisseur), GetNumero(AFournisseur));
}

std::string TypeTelephoneChiffre::GetIndicatif(IFournisseurChiffreurs& AFournisseur) const {
    return TypeTelephone(FIndicatif.EnClair(AFournisseur), "").GetIndicatif();
}

std::string TypeTelephoneChiffre::GetNumero(IFournisseurChiffreurs& AFournisseur) const {
    return TypeTelephone("", FNumero.EnClair(AFournisseur)).GetNumero();
}

void TypeTelephoneChiffre::SetIndicatif(std::string_view ATexte, IFournisseurChiffreurs& AFournisseur) {
    FIndicatif = TypeChaineChiffreeSensible::Create(TypeTelephone(ATexte, "").GetIndicatif(), AFournisseur);
}

void TypeTelephoneChiffre::SetNumero(std::string_view ATexte, IFournisseurChiffreurs& AFournisseur) {
    FNumero = TypeChaineChiffreeSensible::Create(TypeTelephone("", ATexte).GetNumero(), AFournisseur);
}

std::string TypeTelephoneChiffre::IndicatifFormate(IFournisseurChiffreurs& AFournisseur) const {
    return EnTypeTelephone(AFournisseur).IndicatifFormate();
}

std::string TypeTelephoneChiffre::NumeroFormate(IFournisseurChiffreurs& AFournisseur) const {
    return EnTypeTelephone(AFournisseur).NumeroFormate();
}

namespace {

TTableauPartage<uint8_t> Rechiffrer(const TTableauPartage<uint8_t>& AValeur, IChiffreur* AAncien, IChiffreur* ANouveau) {
    if (AValeur.Longueur() == 0)
        return {};
    std::string clair = DechiffrerTexte(AValeur.Vue(), AAncien);
    TTableauPartage<uint8_t> r = EnTableau(ChiffrerTexte(clair, ANouveau));
    plateforme::EffacerMemoire(clair.data(), clair.size());
    return r;
}

} // namespace

// ---- TComparateurChaineChiffree_ ----

static_assert(std::is_standard_layout_v<TypeChaineChiffree> &&
              std::is_standard_layout_v<TypeChaineChiffreeSensible> &&
              sizeof(TypeChaineChiffree) == sizeof(TTableauPartage<uint8_t>) &&
              sizeof(TypeChaineChiffreeSensible) == sizeof(TTableauPartage<uint8_t>));

int32_t TComparateurChaineChiffree_::Comparer(const void* A, const void* B) {
    return ComparerOctets(static_cast<const TypeChaineChiffree*>(A)->FValeurChiffree.Vue(),
                          static_cast<const TypeChaineChiffree*>(B)->FValeurChiffree.Vue());
}

int32_t TComparateurChaineChiffree_::ComparerOctets(std::span<const uint8_t> A, std::span<const uint8_t> B) {
    if (OctetsIdentiques(A, B))
        return 0;
    TRef<IChiffreur> chiffreur = GetChiffreur();
    return ComparerClairs(A, B, chiffreur.Get(), true);
}

} // namespace qv
