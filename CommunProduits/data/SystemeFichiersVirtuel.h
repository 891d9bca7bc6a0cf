#pragma once
// A tree of files addressed by paths over a storage of byte strings numbered by ident. Each file
// has a typed value, named children (other files, by ident) and named attributes with typed
// values, and is stored whole as one byte string under its own ident. Typed reads and writes go
// through caches keyed by path and isolation level, checked against the storage's revisions.
//
//   fs.EcrireValeur<std::string>("/ressources/logo/@TypeMedia", "image/png", false);
//   std::string type;
//   if (fs.TryLireValeur<std::string>("/ressources/logo/@TypeMedia", type, false)) ...
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Guid.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace qv {

QV_DECLARER_EXCEPTION(EExceptionSfv, Exception);

inline constexpr const char* SErreurEncodageSfv = "Erreur d'encodage.";
inline constexpr const char* SNomCheminMalForme = "Nom de chemin mal formé.";
inline constexpr const char* SElementIntrouvableSfv = "Élément introuvable";

using TBytesSfv = std::vector<uint8_t>;

// The encodings of the store's formats. Every operation works on a cursor and a count of bytes
// left, advances the one and decreases the other; passing the end fails with "Erreur d'encodage.".
class TEncodeurDecodeurSfv {
public:
    virtual ~TEncodeurDecodeurSfv() = default;

    // A non-negative size as 7-bit groups, most significant first, bit 7 set on all but the last.
    virtual int GetTailleEncodageTaille(int64_t ATaille) const;
    virtual void EcrireTaille(uint8_t*& AP, size_t& AReste, int64_t ATaille) const;
    virtual int64_t LireTaille(const uint8_t*& AP, size_t& AReste) const;

    void EcrireByte(uint8_t*& AP, size_t& AReste, uint8_t AValeur) const;
    uint8_t LireByte(const uint8_t*& AP, size_t& AReste) const;
    void EcrireInteger(uint8_t*& AP, size_t& AReste, int32_t AValeur) const;
    int32_t LireInteger(const uint8_t*& AP, size_t& AReste) const;
    void EcrireGuid(uint8_t*& AP, size_t& AReste, const TGuid& AValeur) const;
    TGuid LireGuid(const uint8_t*& AP, size_t& AReste) const;
    void EcrireValeurNonTypee(uint8_t*& AP, size_t& AReste, const void* AValeur, size_t ATaille) const;
    void LireValeurNonTypee(const uint8_t*& AP, size_t& AReste, void* AValeur, size_t ATaille) const;
    // The size, then the bytes.
    size_t GetTailleEncodageBytes(size_t ATaille) const;
    void EcrireBytes(uint8_t*& AP, size_t& AReste, const uint8_t* ADonnees, size_t ATaille) const;
    TBytesSfv LireBytes(const uint8_t*& AP, size_t& AReste) const;
    // The UTF-8 bytes as by EcrireBytes; the size is an upper bound for a text of that length.
    size_t GetTailleEncodageString(const std::string& ATexte) const;
    void EcrireString(uint8_t*& AP, size_t& AReste, const std::string& ATexte) const;
    std::string LireString(const uint8_t*& AP, size_t& AReste) const;

    [[noreturn]] static void ErreurEncodage();
};

// ---- Files ----

enum : int32_t {
    CGenreValeurSfvVide = 0,
    CGenreValeurSfvBytes = 1,
    CGenreValeurSfvString = 2,
    CGenreValeurSfvInteger = 3,
    CGenreValeurSfvDouble = 4,
    CGenreValeurSfvBoolean = 5,
};

struct TypeValeurSfv {
    int32_t Genre = CGenreValeurSfvVide;
    TBytesSfv Contenu;
    bool EstVide() const noexcept { return Genre == CGenreValeurSfvVide; }
    bool operator==(const TypeValeurSfv&) const = default;
};

struct TypeRefElementFichierSfv {
    std::string Nom;
    int32_t Ident = 0;
    bool operator==(const TypeRefElementFichierSfv&) const = default;
};

struct TypeAttributFichierSfv {
    std::string Nom;
    TypeValeurSfv Valeur;
    bool operator==(const TypeAttributFichierSfv&) const = default;
};

// Children and attributes sorted by name, each name once.
struct TypeFichierSfv {
    TypeValeurSfv Valeur;
    std::vector<TypeRefElementFichierSfv> RefElements;
    std::vector<TypeAttributFichierSfv> Attributs;
    bool operator==(const TypeFichierSfv&) const = default;
};

// Names of children, attributes and cache paths are ordered by their UTF-8 bytes (the order of
// the code points): stable and the same on every machine.
int ComparerNomsSfv(const std::string& A, const std::string& B) noexcept;

// ---- Storage ----

// A storage of byte strings numbered by ident.
class TSousSystemeSfv {
public:
    virtual ~TSousSystemeSfv() = default;
    virtual int32_t GetNiveauIsolation() { return 0; }
    // Empty: no datum.
    virtual TBytesSfv LireDonnees(int32_t AIdent, int32_t ANiveauIsolation) = 0;
    // Empty data delete the datum.
    virtual void EcrireDonnees(int32_t AIdent, int32_t ANiveauIsolation, const TBytesSfv& ADonnees) = 0;
    // Changes whenever the datum changes; 0 for no datum.
    virtual int32_t GetRevision(int32_t AIdent, int32_t ANiveauIsolation) = 0;
    // An ident without datum.
    virtual int32_t NouvelIdent(int32_t ANiveauIsolation) = 0;
};

// ---- Caches ----

struct TypeEntreeCacheSfv {
    std::string Chemin;
    int32_t NiveauIsolation = 0;
    int32_t Ident = 0;
    int32_t Revision = 0;
    int64_t TickcountDernierAcces = 0;
};

class TCustomCacheSfv {
public:
    virtual ~TCustomCacheSfv() = default;
    // Deletes the entry of (AChemin, ANiveauIsolation) and those of the paths under it.
    void Oublier(const std::string& AChemin, int32_t ANiveauIsolation);
    // Deletes the entries stored or updated before ATickcountMin.
    void PurgerEntreesInactives(int64_t ATickcountMin);
    size_t NombreEntrees() const noexcept { return FEntreesCache.size(); }

protected:
    virtual void SupprimerEntrees(size_t APosition, size_t ANombre);
    // Position of (AChemin, ANiveauIsolation), or where it would be inserted.
    bool Chercher(const std::string& AChemin, int32_t ANiveauIsolation, size_t& APosition) const;

    std::vector<TypeEntreeCacheSfv> FEntreesCache;
};

template <class T> class TCacheSfv_ : public TCustomCacheSfv {
public:
    // A valid entry: its ident's revision at that level is unchanged (otherwise it is deleted).
    bool TryGetValeur(const std::string& AChemin, int32_t ANiveauIsolation, TSousSystemeSfv& ASousSysteme,
                      int32_t& AIdent, int32_t& ARevision, T& AValeur);
    // "Doublons non autorisés" when an entry for (AChemin, ANiveauIsolation) exists.
    void SetValeur(const std::string& AChemin, int32_t ANiveauIsolation, int32_t AIdent, int32_t ARevision,
                   const T& AValeur);

protected:
    void SupprimerEntrees(size_t APosition, size_t ANombre) override;
    void Inserer(size_t APosition, const std::string& AChemin, int32_t ANiveauIsolation, int32_t AIdent,
                 int32_t ARevision, const T& AValeur);
    std::vector<T> FValeurs;
};

template <class T> class TCacheSfv : public TCacheSfv_<T> {
public:
    virtual TypeValeurSfv Serialiser(const TEncodeurDecodeurSfv& AEncodeur, const T& AValeur) const = 0;
    // "Erreur d'encodage." for another genre or a content of the wrong length.
    virtual T Deserialiser(const TEncodeurDecodeurSfv& AEncodeur, const TypeValeurSfv& AValeur) const = 0;
};

class TCacheTBytesSfv : public TCacheSfv<TBytesSfv> {
public:
    TypeValeurSfv Serialiser(const TEncodeurDecodeurSfv&, const TBytesSfv& AValeur) const override;
    TBytesSfv Deserialiser(const TEncodeurDecodeurSfv&, const TypeValeurSfv& AValeur) const override;
};
class TCacheStringSfv : public TCacheSfv<std::string> {
public:
    TypeValeurSfv Serialiser(const TEncodeurDecodeurSfv&, const std::string& AValeur) const override;
    std::string Deserialiser(const TEncodeurDecodeurSfv&, const TypeValeurSfv& AValeur) const override;
};
class TCacheIntegerSfv : public TCacheSfv<int32_t> {
public:
    TypeValeurSfv Serialiser(const TEncodeurDecodeurSfv&, const int32_t& AValeur) const override;
    int32_t Deserialiser(const TEncodeurDecodeurSfv&, const TypeValeurSfv& AValeur) const override;
};
class TCacheDoubleSfv : public TCacheSfv<double> {
public:
    TypeValeurSfv Serialiser(const TEncodeurDecodeurSfv&, const double& AValeur) const override;
    double Deserialiser(const TEncodeurDecodeurSfv&, const TypeValeurSfv& AValeur) const override;
};
class TCacheBooleanSfv : public TCacheSfv<bool> {
public:
    TypeValeurSfv Serialiser(const TEncodeurDecodeurSfv&, const bool& AValeur) const override;
    bool Deserialiser(const TEncodeurDecodeurSfv&, const TypeValeurSfv& AValeur) const override;
};

class TCacheFichiersSfv : public TCacheSfv_<TypeFichierSfv> {
public:
    TBytesSfv Serialiser(const TEncodeurDecodeurSfv& AEncodeur, const TypeFichierSfv& AFichier) const;
    // "Erreur d'encodage." for short data or bytes left over; both arrays come out sorted.
    TypeFichierSfv Deserialiser(const TEncodeurDecodeurSfv& AEncodeur, const TBytesSfv& ABlob) const;
    // Updates the entry in place, or inserts it.
    void MajFichier(const std::string& AChemin, int32_t ANiveauIsolation, int32_t AIdent, int32_t ARevision,
                    const TypeFichierSfv& AFichier);
};

// The typed caches by class of cache (TCacheSfv_<T>); owns them.
class TCachesValeursSfv {
public:
    // "Élément introuvable" when none is registered.
    TCustomCacheSfv& GetCache(std::type_index AClasse) const;
    // "Doublons non autorisés" for a second cache of one class.
    void AjouterCache(std::type_index AClasse, std::unique_ptr<TCustomCacheSfv> ACache);
    void Oublier(const std::string& AChemin, int32_t ANiveauIsolation);
    void PurgerEntreesInactives(int64_t ATickcountMin);

private:
    std::vector<std::pair<std::type_index, std::unique_ptr<TCustomCacheSfv>>> FElements;
};

// ---- File system ----

class TSystemeFichiersVirtuel : public TSousSystemeSfv {
public:
    explicit TSystemeFichiersVirtuel(int32_t AIdentRacine);
    ~TSystemeFichiersVirtuel() override;
    TSystemeFichiersVirtuel(const TSystemeFichiersVirtuel&) = delete;
    TSystemeFichiersVirtuel& operator=(const TSystemeFichiersVirtuel&) = delete;

    // T: TBytesSfv, std::string, int32_t, double or bool. False when the path has no value.
    template <class T> bool TryLireValeur(const std::string& AChemin, T& AValeur, bool AGarderEnCache);
    template <class T> void EcrireValeur(const std::string& AChemin, const T& AValeur, bool AGarderEnCache);
    // Deletes the cache entries stored or updated more than ADelai ms ago; 0: every entry.
    void PurgerCaches(int64_t ADelai);
    // Deletes every cache entry of the isolation level: for a storage whose data of that level
    // went back to an earlier state, where idents and revisions will be given again.
    void OublierNiveau(int32_t ANiveau);

    int32_t IdentRacine() const noexcept { return FIdentRacine; }

protected:
    template <class T> void AjouterCacheValeurs(std::unique_ptr<TCacheSfv_<T>> ACache);

    bool LireFichier(const std::string& AChemin, int32_t ANiveau, bool AGarderEnCache,
                     TypeFichierSfv& AFichier, int32_t& AIdent, int32_t& ARevision);
    bool LireValeurSfv(const std::string& AChemin, int32_t ANiveau, bool AGarderEnCache,
                       TypeValeurSfv& AValeur, int32_t& AIdent, int32_t& ARevision);
    int32_t EcrireFichier(const std::string& AChemin, int32_t ANiveau, const TypeFichierSfv& AFichier,
                          int32_t AIdent, bool AGarderEnCache, bool AMajCache);
    void CreerFichier(const std::string& AChemin, int32_t ANiveau, const TypeFichierSfv& AFichier,
                      bool AGarderEnCache, int32_t& AIdent, int32_t& ARevision);
    void AjouterRefElement(const std::string& AChemin, int32_t ANiveau, const std::string& ANom,
                           int32_t AIdent);
    void EcrireValeurSfv(const std::string& AChemin, int32_t ANiveau, const TypeValeurSfv& AValeur,
                         bool AGarderEnCache, int32_t& AIdent, int32_t& ARevision);
    void OublierCaches(const std::string& AChemin, int32_t ANiveau);

    const int32_t FIdentRacine;
    TEncodeurDecodeurSfv FEncodeur;
    TCacheFichiersSfv FCacheFichiers;
    TCachesValeursSfv FCachesValeurs;
    std::mutex FSectionCritique;
};

// Splits a path into its parent and its name: "Nom de chemin mal formé." without "/".
void SeparerCheminSfv(const std::string& AChemin, std::string& AParent, std::string& ANom);

// ---- Templates ----

template <class T>
bool TCacheSfv_<T>::TryGetValeur(const std::string& AChemin, int32_t ANiveauIsolation,
                                 TSousSystemeSfv& ASousSysteme, int32_t& AIdent, int32_t& ARevision,
                                 T& AValeur) {
    size_t p = 0;
    if (!Chercher(AChemin, ANiveauIsolation, p))
        return false;
    const TypeEntreeCacheSfv& e = FEntreesCache[p];
    if (ASousSysteme.GetRevision(e.Ident, ANiveauIsolation) != e.Revision) {
        SupprimerEntrees(p, 1);
        return false;
    }
    AIdent = e.Ident;
    ARevision = e.Revision;
    AValeur = FValeurs[p];
    return true;
}

template <class T>
void TCacheSfv_<T>::SetValeur(const std::string& AChemin, int32_t ANiveauIsolation, int32_t AIdent,
                              int32_t ARevision, const T& AValeur) {
    size_t p = 0;
    if (Chercher(AChemin, ANiveauIsolation, p))
        throw EListError(SDoublonsNonAutorises);
    Inserer(p, AChemin, ANiveauIsolation, AIdent, ARevision, AValeur);
}

template <class T> void TCacheSfv_<T>::SupprimerEntrees(size_t APosition, size_t ANombre) {
    TCustomCacheSfv::SupprimerEntrees(APosition, ANombre);
    FValeurs.erase(FValeurs.begin() + static_cast<ptrdiff_t>(APosition),
                   FValeurs.begin() + static_cast<ptrdiff_t>(APosition + ANombre));
}

int64_t TickcountSfv() noexcept;

template <class T>
void TCacheSfv_<T>::Inserer(size_t APosition, const std::string& AChemin, int32_t ANiveauIsolation,
                            int32_t AIdent, int32_t ARevision, const T& AValeur) {
    FEntreesCache.insert(FEntreesCache.begin() + static_cast<ptrdiff_t>(APosition),
                         TypeEntreeCacheSfv{AChemin, ANiveauIsolation, AIdent, ARevision, TickcountSfv()});
    FValeurs.insert(FValeurs.begin() + static_cast<ptrdiff_t>(APosition), AValeur);
}

template <class T> void TSystemeFichiersVirtuel::AjouterCacheValeurs(std::unique_ptr<TCacheSfv_<T>> ACache) {
    std::lock_guard verrou(FSectionCritique);
    FCachesValeurs.AjouterCache(std::type_index(typeid(TCacheSfv_<T>)), std::move(ACache));
}

template <class T>
bool TSystemeFichiersVirtuel::TryLireValeur(const std::string& AChemin, T& AValeur, bool AGarderEnCache) {
    std::lock_guard verrou(FSectionCritique);
    auto& cache = static_cast<TCacheSfv<T>&>(FCachesValeurs.GetCache(std::type_index(typeid(TCacheSfv_<T>))));
    const int32_t niveau = GetNiveauIsolation();
    int32_t ident = 0, revision = 0;
    if (cache.TryGetValeur(AChemin, niveau, *this, ident, revision, AValeur))
        return true;
    TypeValeurSfv valeur;
    if (!LireValeurSfv(AChemin, niveau, AGarderEnCache, valeur, ident, revision))
        return false;
    AValeur = cache.Deserialiser(FEncodeur, valeur);
    if (AGarderEnCache)
        cache.SetValeur(AChemin, niveau, ident, revision, AValeur);
    return true;
}

template <class T>
void TSystemeFichiersVirtuel::EcrireValeur(const std::string& AChemin, const T& AValeur,
                                           bool AGarderEnCache) {
    std::lock_guard verrou(FSectionCritique);
    auto& cache = static_cast<TCacheSfv<T>&>(FCachesValeurs.GetCache(std::type_index(typeid(TCacheSfv_<T>))));
    const int32_t niveau = GetNiveauIsolation();
    const TypeValeurSfv valeur = cache.Serialiser(FEncodeur, AValeur);
    int32_t ident = 0, revision = 0;
    EcrireValeurSfv(AChemin, niveau, valeur, AGarderEnCache, ident, revision);
    if (AGarderEnCache) {
        cache.Oublier(AChemin, niveau);
        cache.SetValeur(AChemin, niveau, ident, revision, AValeur);
    }
}

} // namespace qv
