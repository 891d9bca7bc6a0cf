#include "CommunProduits/data/SystemeFichiersVirtuel.h"

#include "CommunProduits/base/Attente.h"

#include <algorithm>
#include <cstring>

namespace qv {

// ---- Encoder ----

void TEncodeurDecodeurSfv::ErreurEncodage() {
    throw EExceptionSfv(SErreurEncodageSfv);
}

int TEncodeurDecodeurSfv::GetTailleEncodageTaille(int64_t ATaille) const {
    if (ATaille < 0)
        ErreurEncodage();
    int n = 1;
    for (uint64_t v = static_cast<uint64_t>(ATaille) >> 7; v != 0; v >>= 7)
        ++n;
    return n;
}

void TEncodeurDecodeurSfv::EcrireTaille(uint8_t*& AP, size_t& AReste, int64_t ATaille) const {
    const int n = GetTailleEncodageTaille(ATaille);
    if (AReste < static_cast<size_t>(n))
        ErreurEncodage();
    const auto v = static_cast<uint64_t>(ATaille);
    for (int i = n - 1; i >= 0; --i) {
        uint8_t octet = static_cast<uint8_t>((v >> (7 * i)) & 0x7F);
        if (i > 0)
            octet |= 0x80;
        *AP++ = octet;
    }
    AReste -= static_cast<size_t>(n);
}

int64_t TEncodeurDecodeurSfv::LireTaille(const uint8_t*& AP, size_t& AReste) const {
    uint64_t v = 0;
    for (int i = 0; i < 10; ++i) {
        if (AReste == 0)
            ErreurEncodage();
        const uint8_t octet = *AP++;
        --AReste;
        v = (v << 7) | (octet & 0x7F);
        if ((octet & 0x80) == 0) {
            if (v > static_cast<uint64_t>(INT64_MAX))
                ErreurEncodage();
            return static_cast<int64_t>(v);
        }
        if (v > (static_cast<uint64_t>(INT64_MAX) >> 7))
            ErreurEncodage();
    }
    ErreurEncodage();
}

void TEncodeurDecodeurSfv::EcrireByte(uint8_t*& AP, size_t& AReste, uint8_t AValeur) const {
    EcrireValeurNonTypee(AP, AReste, &AValeur, 1);
}

uint8_t TEncodeurDecodeurSfv::LireByte(const uint8_t*& AP, size_t& AReste) const {
    uint8_t v = 0;
    LireValeurNonTypee(AP, AReste, &v, 1);
    return v;
}

void TEncodeurDecodeurSfv::EcrireInteger(uint8_t*& AP, size_t& AReste, int32_t AValeur) const {
    const auto v = static_cast<uint32_t>(AValeur);
    const uint8_t o[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    EcrireValeurNonTypee(AP, AReste, o, 4);
}

int32_t TEncodeurDecodeurSfv::LireInteger(const uint8_t*& AP, size_t& AReste) const {
    uint8_t o[4];
    LireValeurNonTypee(AP, AReste, o, 4);
    return static_cast<int32_t>(static_cast<uint32_t>(o[0]) | static_cast<uint32_t>(o[1]) << 8 |
                                static_cast<uint32_t>(o[2]) << 16 | static_cast<uint32_t>(o[3]) << 24);
}

void TEncodeurDecodeurSfv::EcrireGuid(uint8_t*& AP, size_t& AReste, const TGuid& AValeur) const {
    uint8_t o[16];
    AValeur.VersOctets(o);
    EcrireValeurNonTypee(AP, AReste, o, 16);
}

TGuid TEncodeurDecodeurSfv::LireGuid(const uint8_t*& AP, size_t& AReste) const {
    uint8_t o[16];
    LireValeurNonTypee(AP, AReste, o, 16);
    return TGuid::DepuisOctets(o);
}

void TEncodeurDecodeurSfv::EcrireValeurNonTypee(uint8_t*& AP, size_t& AReste, const void* AValeur,
                                                size_t ATaille) const {
    if (AReste < ATaille)
        ErreurEncodage();
    if (ATaille)
        std::memcpy(AP, AValeur, ATaille);
    AP += ATaille;
    AReste -= ATaille;
}

void TEncodeurDecodeurSfv::LireValeurNonTypee(const uint8_t*& AP, size_t& AReste, void* AValeur,
                                              size_t ATaille) const {
    if (AReste < ATaille)
        ErreurEncodage();
    if (ATaille)
        std::memcpy(AValeur, AP, ATaille);
    AP += ATaille;
    AReste -= ATaille;
}

size_t TEncodeurDecodeurSfv::GetTailleEncodageBytes(size_t ATaille) const {
    return static_cast<size_t>(GetTailleEncodageTaille(static_cast<int64_t>(ATaille))) + ATaille;
}

void TEncodeurDecodeurSfv::EcrireBytes(uint8_t*& AP, size_t& AReste, const uint8_t* ADonnees,
                                       size_t ATaille) const {
    EcrireTaille(AP, AReste, static_cast<int64_t>(ATaille));
    EcrireValeurNonTypee(AP, AReste, ADonnees, ATaille);
}

TBytesSfv TEncodeurDecodeurSfv::LireBytes(const uint8_t*& AP, size_t& AReste) const {
    const int64_t n = LireTaille(AP, AReste);
    if (static_cast<uint64_t>(n) > AReste)
        ErreurEncodage();
    TBytesSfv r(AP, AP + n);
    AP += n;
    AReste -= static_cast<size_t>(n);
    return r;
}

size_t TEncodeurDecodeurSfv::GetTailleEncodageString(const std::string& ATexte) const {
    // Texts are UTF-8 already: their byte count is the bound.
    return GetTailleEncodageBytes(ATexte.size());
}

void TEncodeurDecodeurSfv::EcrireString(uint8_t*& AP, size_t& AReste, const std::string& ATexte) const {
    EcrireBytes(AP, AReste, reinterpret_cast<const uint8_t*>(ATexte.data()), ATexte.size());
}

std::string TEncodeurDecodeurSfv::LireString(const uint8_t*& AP, size_t& AReste) const {
    const TBytesSfv b = LireBytes(AP, AReste);
    return std::string(b.begin(), b.end());
}

// ---- Names and ticks ----

int ComparerNomsSfv(const std::string& A, const std::string& B) noexcept {
    const int c = A.compare(B);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int64_t TickcountSfv() noexcept {
    return LireCompteurMillisecondes();
}

void SeparerCheminSfv(const std::string& AChemin, std::string& AParent, std::string& ANom) {
    const size_t p = AChemin.rfind('/');
    if (p == std::string::npos)
        throw EExceptionSfv(SNomCheminMalForme);
    AParent = AChemin.substr(0, p);
    ANom = AChemin.substr(p + 1);
}

// ---- Caches ----

bool TCustomCacheSfv::Chercher(const std::string& AChemin, int32_t ANiveauIsolation,
                               size_t& APosition) const {
    const auto it = std::lower_bound(FEntreesCache.begin(), FEntreesCache.end(), 0,
                                     [&](const TypeEntreeCacheSfv& e, int) {
                                         if (e.NiveauIsolation != ANiveauIsolation)
                                             return e.NiveauIsolation < ANiveauIsolation;
                                         return ComparerNomsSfv(e.Chemin, AChemin) < 0;
                                     });
    APosition = static_cast<size_t>(it - FEntreesCache.begin());
    return it != FEntreesCache.end() && it->NiveauIsolation == ANiveauIsolation && it->Chemin == AChemin;
}

void TCustomCacheSfv::SupprimerEntrees(size_t APosition, size_t ANombre) {
    FEntreesCache.erase(FEntreesCache.begin() + static_cast<ptrdiff_t>(APosition),
                        FEntreesCache.begin() + static_cast<ptrdiff_t>(APosition + ANombre));
}

void TCustomCacheSfv::Oublier(const std::string& AChemin, int32_t ANiveauIsolation) {
    size_t p = 0;
    if (Chercher(AChemin, ANiveauIsolation, p))
        SupprimerEntrees(p, 1);
    // The paths under it (attributes and descendants) are one run in byte order.
    const std::string prefixe = AChemin + "/";
    Chercher(prefixe, ANiveauIsolation, p);
    size_t fin = p;
    while (fin < FEntreesCache.size() && FEntreesCache[fin].NiveauIsolation == ANiveauIsolation &&
           FEntreesCache[fin].Chemin.compare(0, prefixe.size(), prefixe) == 0)
        ++fin;
    if (fin > p)
        SupprimerEntrees(p, fin - p);
}

void TCustomCacheSfv::PurgerEntreesInactives(int64_t ATickcountMin) {
    for (size_t i = FEntreesCache.size(); i-- > 0;)
        if (FEntreesCache[i].TickcountDernierAcces < ATickcountMin)
            SupprimerEntrees(i, 1);
}

namespace {

[[noreturn]] void ErreurEncodage() {
    TEncodeurDecodeurSfv::ErreurEncodage();
}

void VerifierGenre(const TypeValeurSfv& AValeur, int32_t AGenre, size_t ATaille) {
    if (AValeur.Genre != AGenre || (ATaille != 0 && AValeur.Contenu.size() != ATaille))
        ErreurEncodage();
}

TypeValeurSfv Valeur(int32_t AGenre, const void* AOctets, size_t ATaille) {
    const auto* p = static_cast<const uint8_t*>(AOctets);
    return TypeValeurSfv{AGenre, TBytesSfv(p, p + ATaille)};
}

} // namespace

TypeValeurSfv TCacheTBytesSfv::Serialiser(const TEncodeurDecodeurSfv&, const TBytesSfv& AValeur) const {
    return TypeValeurSfv{CGenreValeurSfvBytes, AValeur};
}
TBytesSfv TCacheTBytesSfv::Deserialiser(const TEncodeurDecodeurSfv&, const TypeValeurSfv& AValeur) const {
    VerifierGenre(AValeur, CGenreValeurSfvBytes, 0);
    return AValeur.Contenu;
}
TypeValeurSfv TCacheStringSfv::Serialiser(const TEncodeurDecodeurSfv&, const std::string& AValeur) const {
    return Valeur(CGenreValeurSfvString, AValeur.data(), AValeur.size());
}
std::string TCacheStringSfv::Deserialiser(const TEncodeurDecodeurSfv&, const TypeValeurSfv& AValeur) const {
    VerifierGenre(AValeur, CGenreValeurSfvString, 0);
    return std::string(AValeur.Contenu.begin(), AValeur.Contenu.end());
}
TypeValeurSfv TCacheIntegerSfv::Serialiser(const TEncodeurDecodeurSfv& AEncodeur,
                                           const int32_t& AValeur) const {
    uint8_t o[4];
    uint8_t* p = o;
    size_t reste = 4;
    AEncodeur.EcrireInteger(p, reste, AValeur);
    return Valeur(CGenreValeurSfvInteger, o, 4);
}
int32_t TCacheIntegerSfv::Deserialiser(const TEncodeurDecodeurSfv& AEncodeur,
                                       const TypeValeurSfv& AValeur) const {
    VerifierGenre(AValeur, CGenreValeurSfvInteger, 4);
    const uint8_t* p = AValeur.Contenu.data();
    size_t reste = 4;
    return AEncodeur.LireInteger(p, reste);
}
TypeValeurSfv TCacheDoubleSfv::Serialiser(const TEncodeurDecodeurSfv&, const double& AValeur) const {
    uint64_t bits = 0;
    std::memcpy(&bits, &AValeur, 8);
    uint8_t o[8];
    for (int i = 0; i < 8; ++i)
        o[i] = static_cast<uint8_t>(bits >> (8 * i));
    return Valeur(CGenreValeurSfvDouble, o, 8);
}
double TCacheDoubleSfv::Deserialiser(const TEncodeurDecodeurSfv&, const TypeValeurSfv& AValeur) const {
    VerifierGenre(AValeur, CGenreValeurSfvDouble, 8);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(AValeur.Contenu[static_cast<size_t>(i)]) << (8 * i);
    double v = 0;
    std::memcpy(&v, &bits, 8);
    return v;
}
TypeValeurSfv TCacheBooleanSfv::Serialiser(const TEncodeurDecodeurSfv&, const bool& AValeur) const {
    const uint8_t o = AValeur ? 1 : 0;
    return Valeur(CGenreValeurSfvBoolean, &o, 1);
}
bool TCacheBooleanSfv::Deserialiser(const TEncodeurDecodeurSfv&, const TypeValeurSfv& AValeur) const {
    VerifierGenre(AValeur, CGenreValeurSfvBoolean, 1);
    return AValeur.Contenu[0] != 0;
}

TBytesSfv TCacheFichiersSfv::Serialiser(const TEncodeurDecodeurSfv& AEncodeur,
                                        const TypeFichierSfv& AFichier) const {
    size_t taille = 12 + AEncodeur.GetTailleEncodageBytes(AFichier.Valeur.Contenu.size());
    for (const auto& r : AFichier.RefElements)
        taille += AEncodeur.GetTailleEncodageString(r.Nom) + 4;
    for (const auto& a : AFichier.Attributs)
        taille += AEncodeur.GetTailleEncodageString(a.Nom) + 4 +
                  AEncodeur.GetTailleEncodageBytes(a.Valeur.Contenu.size());
    TBytesSfv r(taille);
    uint8_t* p = r.data();
    size_t reste = taille;
    AEncodeur.EcrireInteger(p, reste, AFichier.Valeur.Genre);
    AEncodeur.EcrireBytes(p, reste, AFichier.Valeur.Contenu.data(), AFichier.Valeur.Contenu.size());
    AEncodeur.EcrireInteger(p, reste, static_cast<int32_t>(AFichier.RefElements.size()));
    for (const auto& e : AFichier.RefElements) {
        AEncodeur.EcrireString(p, reste, e.Nom);
        AEncodeur.EcrireInteger(p, reste, e.Ident);
    }
    AEncodeur.EcrireInteger(p, reste, static_cast<int32_t>(AFichier.Attributs.size()));
    for (const auto& a : AFichier.Attributs) {
        AEncodeur.EcrireString(p, reste, a.Nom);
        AEncodeur.EcrireInteger(p, reste, a.Valeur.Genre);
        AEncodeur.EcrireBytes(p, reste, a.Valeur.Contenu.data(), a.Valeur.Contenu.size());
    }
    r.resize(taille - reste);
    return r;
}

TypeFichierSfv TCacheFichiersSfv::Deserialiser(const TEncodeurDecodeurSfv& AEncodeur,
                                               const TBytesSfv& ABlob) const {
    TypeFichierSfv f;
    const uint8_t* p = ABlob.data();
    size_t reste = ABlob.size();
    f.Valeur.Genre = AEncodeur.LireInteger(p, reste);
    f.Valeur.Contenu = AEncodeur.LireBytes(p, reste);
    // Every entry takes at least 5 bytes: a count beyond what is left is not believed.
    const int32_t nbElements = AEncodeur.LireInteger(p, reste);
    if (nbElements < 0 || static_cast<size_t>(nbElements) > reste / 5)
        ErreurEncodage();
    f.RefElements.resize(static_cast<size_t>(nbElements));
    for (auto& e : f.RefElements) {
        e.Nom = AEncodeur.LireString(p, reste);
        e.Ident = AEncodeur.LireInteger(p, reste);
    }
    const int32_t nbAttributs = AEncodeur.LireInteger(p, reste);
    if (nbAttributs < 0 || static_cast<size_t>(nbAttributs) > reste / 6)
        ErreurEncodage();
    f.Attributs.resize(static_cast<size_t>(nbAttributs));
    for (auto& a : f.Attributs) {
        a.Nom = AEncodeur.LireString(p, reste);
        a.Valeur.Genre = AEncodeur.LireInteger(p, reste);
        a.Valeur.Contenu = AEncodeur.LireBytes(p, reste);
    }
    if (reste != 0)
        ErreurEncodage();
    std::stable_sort(f.RefElements.begin(), f.RefElements.end(),
                     [](const auto& a, const auto& b) { return ComparerNomsSfv(a.Nom, b.Nom) < 0; });
    std::stable_sort(f.Attributs.begin(), f.Attributs.end(),
                     [](const auto& a, const auto& b) { return ComparerNomsSfv(a.Nom, b.Nom) < 0; });
    return f;
}

void TCacheFichiersSfv::MajFichier(const std::string& AChemin, int32_t ANiveauIsolation, int32_t AIdent,
                                   int32_t ARevision, const TypeFichierSfv& AFichier) {
    size_t p = 0;
    if (!Chercher(AChemin, ANiveauIsolation, p)) {
        Inserer(p, AChemin, ANiveauIsolation, AIdent, ARevision, AFichier);
        return;
    }
    FEntreesCache[p].Ident = AIdent;
    FEntreesCache[p].Revision = ARevision;
    FEntreesCache[p].TickcountDernierAcces = TickcountSfv();
    FValeurs[p] = AFichier;
}

TCustomCacheSfv& TCachesValeursSfv::GetCache(std::type_index AClasse) const {
    const auto it = std::lower_bound(FElements.begin(), FElements.end(), AClasse,
                                     [](const auto& e, std::type_index c) { return e.first < c; });
    if (it == FElements.end() || it->first != AClasse)
        throw EListError(SElementIntrouvableSfv);
    return *it->second;
}

void TCachesValeursSfv::AjouterCache(std::type_index AClasse, std::unique_ptr<TCustomCacheSfv> ACache) {
    const auto it = std::lower_bound(FElements.begin(), FElements.end(), AClasse,
                                     [](const auto& e, std::type_index c) { return e.first < c; });
    if (it != FElements.end() && it->first == AClasse)
        throw EListError(SDoublonsNonAutorises);
    FElements.insert(it, {AClasse, std::move(ACache)});
}

void TCachesValeursSfv::Oublier(const std::string& AChemin, int32_t ANiveauIsolation) {
    for (auto& e : FElements)
        e.second->Oublier(AChemin, ANiveauIsolation);
}

void TCachesValeursSfv::PurgerEntreesInactives(int64_t ATickcountMin) {
    for (auto& e : FElements)
        e.second->PurgerEntreesInactives(ATickcountMin);
}

// ---- File system ----

TSystemeFichiersVirtuel::TSystemeFichiersVirtuel(int32_t AIdentRacine) : FIdentRacine(AIdentRacine) {
    AjouterCacheValeurs<TBytesSfv>(std::make_unique<TCacheTBytesSfv>());
    AjouterCacheValeurs<std::string>(std::make_unique<TCacheStringSfv>());
    AjouterCacheValeurs<int32_t>(std::make_unique<TCacheIntegerSfv>());
    AjouterCacheValeurs<double>(std::make_unique<TCacheDoubleSfv>());
    AjouterCacheValeurs<bool>(std::make_unique<TCacheBooleanSfv>());
}

TSystemeFichiersVirtuel::~TSystemeFichiersVirtuel() = default;

void TSystemeFichiersVirtuel::PurgerCaches(int64_t ADelai) {
    std::lock_guard verrou(FSectionCritique);
    // 0: everything, including entries stored in this very millisecond.
    const int64_t min = ADelai <= 0 ? INT64_MAX : TickcountSfv() - ADelai;
    FCacheFichiers.PurgerEntreesInactives(min);
    FCachesValeurs.PurgerEntreesInactives(min);
}

void TSystemeFichiersVirtuel::OublierNiveau(int32_t ANiveau) {
    std::lock_guard verrou(FSectionCritique);
    // The root and every path under it: all the entries of the level.
    OublierCaches("", ANiveau);
}

void TSystemeFichiersVirtuel::OublierCaches(const std::string& AChemin, int32_t ANiveau) {
    FCacheFichiers.Oublier(AChemin, ANiveau);
    FCachesValeurs.Oublier(AChemin, ANiveau);
}

bool TSystemeFichiersVirtuel::LireFichier(const std::string& AChemin, int32_t ANiveau, bool AGarderEnCache,
                                          TypeFichierSfv& AFichier, int32_t& AIdent, int32_t& ARevision) {
    if (FCacheFichiers.TryGetValeur(AChemin, ANiveau, *this, AIdent, ARevision, AFichier))
        return true;
    if (AChemin.empty())
        AIdent = FIdentRacine;
    else {
        std::string parent, nom;
        SeparerCheminSfv(AChemin, parent, nom);
        TypeFichierSfv fichierParent;
        int32_t identParent = 0, revisionParent = 0;
        if (!LireFichier(parent, ANiveau, true, fichierParent, identParent, revisionParent))
            return false;
        const auto& refs = fichierParent.RefElements;
        const auto it =
            std::lower_bound(refs.begin(), refs.end(), nom, [](const auto& r, const std::string& n) {
                return ComparerNomsSfv(r.Nom, n) < 0;
            });
        if (it == refs.end() || it->Nom != nom)
            return false;
        AIdent = it->Ident;
    }
    const TBytesSfv donnees = LireDonnees(AIdent, ANiveau);
    if (donnees.empty())
        return false;
    AFichier = FCacheFichiers.Deserialiser(FEncodeur, donnees);
    ARevision = GetRevision(AIdent, ANiveau);
    if (AGarderEnCache)
        FCacheFichiers.MajFichier(AChemin, ANiveau, AIdent, ARevision, AFichier);
    return true;
}

bool TSystemeFichiersVirtuel::LireValeurSfv(const std::string& AChemin, int32_t ANiveau, bool AGarderEnCache,
                                            TypeValeurSfv& AValeur, int32_t& AIdent, int32_t& ARevision) {
    TypeFichierSfv fichier;
    const size_t a = AChemin.find("/@");
    if (a != std::string::npos) {
        if (!LireFichier(AChemin.substr(0, a), ANiveau, AGarderEnCache, fichier, AIdent, ARevision))
            return false;
        const std::string nom = AChemin.substr(a + 2);
        const auto& attrs = fichier.Attributs;
        const auto it =
            std::lower_bound(attrs.begin(), attrs.end(), nom, [](const auto& x, const std::string& n) {
                return ComparerNomsSfv(x.Nom, n) < 0;
            });
        if (it == attrs.end() || it->Nom != nom)
            return false;
        AValeur = it->Valeur;
        return true;
    }
    if (!LireFichier(AChemin, ANiveau, AGarderEnCache, fichier, AIdent, ARevision) ||
        fichier.Valeur.EstVide())
        return false;
    AValeur = std::move(fichier.Valeur);
    return true;
}

int32_t TSystemeFichiersVirtuel::EcrireFichier(const std::string& AChemin, int32_t ANiveau,
                                               const TypeFichierSfv& AFichier, int32_t AIdent,
                                               bool AGarderEnCache, bool AMajCache) {
    EcrireDonnees(AIdent, ANiveau, FCacheFichiers.Serialiser(FEncodeur, AFichier));
    const int32_t revision = GetRevision(AIdent, ANiveau);
    if (AGarderEnCache && AMajCache)
        FCacheFichiers.MajFichier(AChemin, ANiveau, AIdent, revision, AFichier);
    else {
        OublierCaches(AChemin, ANiveau);
        if (AGarderEnCache)
            FCacheFichiers.SetValeur(AChemin, ANiveau, AIdent, revision, AFichier);
    }
    return revision;
}

void TSystemeFichiersVirtuel::CreerFichier(const std::string& AChemin, int32_t ANiveau,
                                           const TypeFichierSfv& AFichier, bool AGarderEnCache,
                                           int32_t& AIdent, int32_t& ARevision) {
    if (AChemin.empty()) {
        AIdent = FIdentRacine;
        ARevision = EcrireFichier(AChemin, ANiveau, AFichier, AIdent, AGarderEnCache, true);
        return;
    }
    std::string parent, nom;
    SeparerCheminSfv(AChemin, parent, nom);
    AIdent = NouvelIdent(ANiveau);
    ARevision = EcrireFichier(AChemin, ANiveau, AFichier, AIdent, AGarderEnCache, true);
    AjouterRefElement(parent, ANiveau, nom, AIdent);
}

void TSystemeFichiersVirtuel::AjouterRefElement(const std::string& AChemin, int32_t ANiveau,
                                                const std::string& ANom, int32_t AIdent) {
    TypeFichierSfv fichier;
    int32_t ident = 0, revision = 0;
    if (LireFichier(AChemin, ANiveau, true, fichier, ident, revision)) {
        auto& refs = fichier.RefElements;
        const auto it =
            std::lower_bound(refs.begin(), refs.end(), ANom, [](const auto& r, const std::string& n) {
                return ComparerNomsSfv(r.Nom, n) < 0;
            });
        if (it != refs.end() && it->Nom == ANom)
            it->Ident = AIdent;
        else
            refs.insert(it, TypeRefElementFichierSfv{ANom, AIdent});
        EcrireFichier(AChemin, ANiveau, fichier, ident, true, true);
        return;
    }
    fichier = TypeFichierSfv{};
    fichier.RefElements.push_back({ANom, AIdent});
    CreerFichier(AChemin, ANiveau, fichier, true, ident, revision);
}

void TSystemeFichiersVirtuel::EcrireValeurSfv(const std::string& AChemin, int32_t ANiveau,
                                              const TypeValeurSfv& AValeur, bool AGarderEnCache,
                                              int32_t& AIdent, int32_t& ARevision) {
    TypeFichierSfv fichier;
    int32_t revision = 0;
    const size_t a = AChemin.find("/@");
    if (a != std::string::npos) {
        const std::string cheminFichier = AChemin.substr(0, a);
        const std::string nom = AChemin.substr(a + 2);
        if (LireFichier(cheminFichier, ANiveau, false, fichier, AIdent, revision)) {
            auto& attrs = fichier.Attributs;
            const auto it =
                std::lower_bound(attrs.begin(), attrs.end(), nom, [](const auto& x, const std::string& n) {
                    return ComparerNomsSfv(x.Nom, n) < 0;
                });
            const bool insere = it == attrs.end() || it->Nom != nom;
            if (insere)
                attrs.insert(it, TypeAttributFichierSfv{nom, AValeur});
            else
                it->Valeur = AValeur;
            ARevision = EcrireFichier(cheminFichier, ANiveau, fichier, AIdent, AGarderEnCache, insere);
        } else {
            fichier.Attributs.push_back({nom, AValeur});
            CreerFichier(cheminFichier, ANiveau, fichier, AGarderEnCache, AIdent, ARevision);
        }
        return;
    }
    if (LireFichier(AChemin, ANiveau, false, fichier, AIdent, revision)) {
        fichier.Valeur = AValeur;
        ARevision = EcrireFichier(AChemin, ANiveau, fichier, AIdent, AGarderEnCache, false);
    } else {
        fichier.Valeur = AValeur;
        CreerFichier(AChemin, ANiveau, fichier, AGarderEnCache, AIdent, ARevision);
    }
}

} // namespace qv
