#include "CommunProduits/base/Offuscation.h"

#include "CommunProduits/base/Aleatoire.h"
#include "CommunProduits/base/AleatoireCodes.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Format.h"
#include "platform/crypto/Crypto.h"

#include <unicode/utf8.h>

#include <cstring>

namespace qv {

namespace {

constexpr size_t CTaillePrefixe = 4;
constexpr size_t CTailleBloc = 16;

// Wipes a clear value when it goes out of scope, whichever way.
template <class T> class TEffaceur {
public:
    explicit TEffaceur(T& AValeur) noexcept : FValeur(AValeur) {}
    ~TEffaceur() { plateforme::EffacerMemoire(FValeur.data(), FValeur.size() * sizeof(FValeur[0])); }
    TEffaceur(const TEffaceur&) = delete;
    TEffaceur& operator=(const TEffaceur&) = delete;

private:
    T& FValeur;
};

bool EstUtf8Valide(std::span<const uint8_t> AOctets) noexcept {
    const int32_t n = static_cast<int32_t>(AOctets.size());
    int32_t i = 0;
    while (i < n) {
        UChar32 c;
        U8_NEXT(AOctets.data(), i, n, c);
        if (c < 0)
            return false;
    }
    return true;
}

std::span<const uint8_t> OctetsDe(std::string_view ATexte) noexcept {
    return {reinterpret_cast<const uint8_t*>(ATexte.data()), ATexte.size()};
}

} // namespace

// ---- Byte scrambling ----

std::vector<uint8_t> OffusquerOctets(std::span<const uint8_t> AOctets, uint32_t APrefixe) {
    const size_t n = AOctets.size();
    const size_t bloc = (n | (CTailleBloc - 1)) + 1;
    const uint8_t bourrage = static_cast<uint8_t>(bloc - n);
    std::vector<uint8_t> r(CTaillePrefixe + bloc);
    for (size_t i = 0; i < CTaillePrefixe; ++i)
        r[i] = static_cast<uint8_t>(APrefixe >> (8 * i));
    const std::vector<uint8_t> cle = SuiteOctetsDerivee(r.data(), CTaillePrefixe, bloc);
    uint8_t* b = r.data() + CTaillePrefixe;
    // The clear bytes only pass through the register: the result is written scrambled.
    for (size_t i = 0; i < bloc; ++i)
        b[i] = static_cast<uint8_t>((i < n ? AOctets[i] : bourrage) ^ cle[i]);
    return r;
}

std::vector<uint8_t> OffusquerOctets(std::span<const uint8_t> AOctets) {
    uint32_t prefixe;
    TirerOctetsSurs(&prefixe, sizeof prefixe);
    return OffusquerOctets(AOctets, prefixe);
}

bool TryDesoffusquerOctets(std::span<const uint8_t> AOctets, std::vector<uint8_t>& AResultat) {
    plateforme::EffacerMemoire(AResultat.data(), AResultat.size());
    AResultat.clear();
    const size_t n = AOctets.size();
    if (n < CTaillePrefixe + CTailleBloc || (n - CTaillePrefixe) % CTailleBloc != 0)
        return false;
    const size_t bloc = n - CTaillePrefixe;
    const std::vector<uint8_t> cle = SuiteOctetsDerivee(AOctets.data(), CTaillePrefixe, bloc);
    const uint8_t* b = AOctets.data() + CTaillePrefixe;
    const uint8_t p = b[bloc - 1] ^ cle[bloc - 1];
    if (p < 1 || p > CTailleBloc)
        return false;
    // The first pad byte is not looked at, the last one was read above.
    for (size_t i = bloc - p + 1; i + 1 < bloc; ++i)
        if ((b[i] ^ cle[i]) != p)
            return false;
    AResultat.resize(bloc - p);
    for (size_t i = 0; i < AResultat.size(); ++i)
        AResultat[i] = b[i] ^ cle[i];
    return true;
}

std::vector<uint8_t> DesoffusquerOctets(std::span<const uint8_t> AOctets) {
    std::vector<uint8_t> r;
    if (!TryDesoffusquerOctets(AOctets, r))
        throw Exception(SErreurDesoffuscation);
    return r;
}

std::vector<uint8_t> OffusquerTexte(std::string_view ATexte) {
    return OffusquerOctets(OctetsDe(ATexte));
}

bool TryDesoffusquerTexte(std::span<const uint8_t> AOctets, std::string& ATexte) {
    plateforme::EffacerMemoire(ATexte.data(), ATexte.size());
    ATexte.clear();
    std::vector<uint8_t> clair;
    TEffaceur effaceClair(clair);
    if (!TryDesoffusquerOctets(AOctets, clair))
        return false;
    if (EstUtf8Valide(clair)) {
        ATexte.assign(clair.begin(), clair.end());
    } else {
        std::u16string u = Utf8VersUtf16({reinterpret_cast<const char*>(clair.data()), clair.size()});
        TEffaceur effaceU(u);
        ATexte = Utf16VersUtf8(u);
    }
    return true;
}

std::string DesoffusquerTexte(std::span<const uint8_t> AOctets) {
    std::string r;
    if (!TryDesoffusquerTexte(AOctets, r))
        throw Exception(SErreurDesoffuscation);
    return r;
}

// ---- Comparison modes ----

int32_t ModeComparaisonVersCode(TCompareOptions AMode) noexcept {
    return (AMode.Contient(coIgnoreCase) ? 1 : 0) | (AMode.Contient(coIgnoreNonSpace) ? 2 : 0);
}

TCompareOptions CodeVersModeComparaison(int32_t ACode) noexcept {
    constexpr uint16_t CSansCasse = TCompareOptions{coIgnoreCase}.Valeur();
    constexpr uint16_t CSansAccents = TCompareOptions{coIgnoreNonSpace}.Valeur();
    return TCompareOptions::DepuisValeur(
        static_cast<uint16_t>(((ACode & 1) ? CSansCasse : 0) | ((ACode & 2) ? CSansAccents : 0)));
}

int32_t ComparerModesComparaison(TCompareOptions A, TCompareOptions B) noexcept {
    if (A == B)
        return 0;
    int32_t r;
    ComparerEntiers(ModeComparaisonVersCode(A), ModeComparaisonVersCode(B), r);
    return r;
}

int32_t ComparerOffusques(std::span<const uint8_t> A, std::span<const uint8_t> B, TCompareOptions AOptions) {
    if (A.size() == B.size() &&
        (A.empty() || A.data() == B.data() || std::memcmp(A.data(), B.data(), A.size()) == 0))
        return 0;
    std::string a = DesoffusquerTexte(A);
    TEffaceur effaceA(a);
    std::string b = DesoffusquerTexte(B);
    TEffaceur effaceB(b);
    return ComparerChainesLocale(a, b, AOptions);
}

// ---- Digests ----

std::array<uint8_t, 16> HacherChaineMD5(std::string_view AChaine) {
    std::array<uint8_t, 64> empreinte{};
    size_t taille = 0;
    const plateforme::TResultatCrypto r =
        plateforme::EmpreinteMd5(AChaine.data(), AChaine.size(), empreinte, taille);
    if (!r.Reussi())
        throw Exception(Formater(SErreurInterneSysteme, {static_cast<unsigned long>(r.Code),
                                                         plateforme::TexteErreurCrypto(r.Code), r.Fonction}));
    if (taille != 16)
        throw Exception(SValeurHachageTailleInattendue);
    std::array<uint8_t, 16> resultat;
    std::memcpy(resultat.data(), empreinte.data(), 16);
    return resultat;
}

// ---- Scrambled logins and passwords ----

std::string TValeurOffusquee::ValeurEnClair() const {
    return DesoffusquerTexte(ValeurOffusquee.Vue());
}

std::string TValeurOffusquee::EnHexa() const {
    const uint32_t code = static_cast<uint32_t>(ModeComparaisonVersCode(ModeComparaison));
    const uint8_t octetsCode[4] = {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
                                   static_cast<uint8_t>(code >> 16), static_cast<uint8_t>(code >> 24)};
    return OctetsVersHexa(ValeurOffusquee.Vue()) + TamponVersHexa(octetsCode, sizeof octetsCode);
}

std::string TValeurOffusquee::ValeurPourRecherche() const {
    std::string clair = ValeurEnClair();
    TEffaceur efface(clair);
    const TCompareOptions mode =
        TCompareOptions::DepuisValeur(ModeComparaison.Valeur() & ~TCompareOptions{coIgnoreNonSpace}.Valeur());
    return NormaliserPourRecherche(clair, mode, true);
}

int32_t TValeurOffusquee::Comparer(const TValeurOffusquee& AGauche, const TValeurOffusquee& ADroite) {
    return ComparerPourIndex(
        AGauche, ADroite,
        TCompareOptions::DepuisValeur(AGauche.ModeComparaison.Valeur() | ADroite.ModeComparaison.Valeur()));
}

int32_t TValeurOffusquee::ComparerPourIndex(const TValeurOffusquee& AGauche, const TValeurOffusquee& ADroite,
                                            TCompareOptions AModeComparaison) {
    return ComparerOffusques(AGauche.ValeurOffusquee.Vue(), ADroite.ValeurOffusquee.Vue(), AModeComparaison);
}

bool TValeurOffusquee::MemeValeurQue(const TValeurOffusquee& AAutre) const {
    return Comparer(*this, AAutre) == 0;
}

int32_t TValeurOffusquee::ComparerModeEtValeur(const TValeurOffusquee& AAutre) const {
    if (int32_t r = ComparerModesComparaison(ModeComparaison, AAutre.ModeComparaison))
        return r;
    return Comparer(*this, AAutre);
}

void TValeurOffusquee::AffecterAvecMode(std::string_view AValeur, TCompareOptions AMode) {
    const std::vector<uint8_t> octets = OffusquerTexte(Rogner(AValeur));
    ValeurOffusquee = TTableauPartage<uint8_t>(std::span<const uint8_t>(octets));
    ModeComparaison = AMode;
}

void TValeurOffusquee::AffecterHexa(std::string_view AValeurHexa) {
    const size_t l = AValeurHexa.size();
    if (l < 8 || l % 2 != 0)
        throw EConvertError(SValeurHexadecimaleIncorrecte);
    std::vector<uint8_t> octets((l - 8) / 2);
    HexaVersTampon(AValeurHexa.substr(0, l - 8), octets.data(), octets.size());
    uint8_t code[4];
    HexaVersTampon(AValeurHexa.substr(l - 8), code, sizeof code);
    const uint32_t valeur =
        uint32_t{code[0]} | uint32_t{code[1]} << 8 | uint32_t{code[2]} << 16 | uint32_t{code[3]} << 24;
    ValeurOffusquee = TTableauPartage<uint8_t>(std::span<const uint8_t>(octets));
    ModeComparaison = CodeVersModeComparaison(static_cast<int32_t>(valeur));
}

void TValeurOffusquee::CopierDe(const TValeurOffusquee& ASource) {
    ValeurOffusquee = TTableauPartage<uint8_t>(ASource.ValeurOffusquee.Vue());
    ModeComparaison = ASource.ModeComparaison;
}

TypeLoginOffusque TypeLoginOffusque::Create(std::string_view ALoginEnClair) {
    TypeLoginOffusque r;
    r.AffecterValeur(ALoginEnClair);
    return r;
}

TypeLoginOffusque TypeLoginOffusque::CreateHexa(std::string_view AValeurHexa) {
    TypeLoginOffusque r;
    r.AffecterHexa(AValeurHexa);
    return r;
}

TypeLoginOffusque TypeLoginOffusque::Dupliquer() const {
    TypeLoginOffusque r;
    r.CopierDe(*this);
    return r;
}

TypeMotDePasseOffusque TypeMotDePasseOffusque::Create(std::string_view AMotDePasseEnClair) {
    TypeMotDePasseOffusque r;
    r.AffecterValeur(AMotDePasseEnClair);
    return r;
}

TypeMotDePasseOffusque TypeMotDePasseOffusque::CreateHexa(std::string_view AValeurHexa) {
    TypeMotDePasseOffusque r;
    r.AffecterHexa(AValeurHexa);
    return r;
}

TypeMotDePasseOffusque TypeMotDePasseOffusque::Dupliquer() const {
    TypeMotDePasseOffusque r;
    r.CopierDe(*this);
    return r;
}

} // namespace qv
