#pragma once
// Skeleton of a base file and partial sending.
//
// The server keeps the last base it received in a cache. To receive the next version without a
// whole transfer it describes its cached file as a skeleton: the file's elements (the parameters,
// each stored table, the commands), each cut into blocks with a SHA-256 fingerprint per block. The
// data server answers with a minimal stream that says, element by element, what to copy from the
// cached file and which bytes are new.
//
//   TRef<TDecoupeurDonneesBrutesStandard> d = Creer<TDecoupeurDonneesBrutesStandard>(definitions, 32768);
//   std::unique_ptr<TSqueletteZezFichier> s = formateurCache.CreerSquelette(d.Get());
//   envoyer(TUtilitairesSqueletteZezFichier::SerialiserEmpreintes(*s));
//   octets = TUtilitairesSqueletteZezFichier::ReconstituerFluxComplet(reponse, formateurCache, *s);
//
// Fingerprint message (binary formatter, UTF-8):
//   UInt32 2 | Int32 fingerprint length F | Int32 element count E
//   E times (parameters and tables, in file order): name | Int32 kind | Int32 block count B
//     B times: F raw bytes | Boolean aligned on articles | [UInt32 first Ident | UInt32 last Ident]
//
// Minimal stream (same encodings):
//   UInt32 L, L bytes (the new headers) | UInt32 N
//   N times: name | Int32 status, then by status:
//     complete from the client:  nothing (the cached element is copied whole)
//     partial from the client:   UInt32 T | UInt32 K | K times: Int32 P, UInt32 L, L bytes
//     complete from the server:  UInt32 L, L bytes
//     filtered:                  nothing
//   UInt32 expected length | Boolean with digest | [16 bytes MD5 of the whole output]
//
// A skeleton holds positions only: the file it describes must not change while it is used. Main
// thread only.
#include "CommunProduits/base/Formateur.h"
#include "CommunProduits/base/InfoType.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/ProduitVantrel.h"
#include "CommunProduits/base/Version.h"
#include "CommunProduits/data/ChiffrementBase.h"
#include "CommunProduits/data/FormatBase.h"
#include "CommunProduits/data/XiType.h"
#include "CommunProduits/data/ZezXi.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* SElementSqueletteIntrouvable = "Element de squelette introuvable %s";
inline constexpr const char* SIntegriteFluxReconstitue = "Problème d'intégrité du flux reconstitué";
inline constexpr const char* SOffsetsDArticleIntrouvable = "OffsetsDArticle introuvable";
inline constexpr const char* SIndiceListeHorsLimites = "Indice de liste hors limites (%d)";
inline constexpr const char* STailleBlocSqueletteNonValide = "Taille de bloc non valide (%d)";

inline constexpr const char* CNomElementParametres = "PARAMETRES";
inline constexpr const char* CNomElementCommandes = "COMMANDES";
inline constexpr uint32_t CVersionMessageEmpreintes = 2;
// The block size the server's cache cuts with.
inline constexpr int32_t CTailleBlocSqueletteCache = 32768;

enum TypeModeDecoupage : uint8_t {
    MD_Statique = 0,           // blocks fixed when the element is built
    MD_FonctionInfosClient = 1 // blocks that follow the other side's fingerprints
};

enum TypeStatutFluxElementSquelette : int32_t {
    SFES_CompletClient = 0,
    SFES_PartielClient = 1,
    SFES_CompletServeur = 2,
    SFES_FiltrerServeur = 3,
};

// One block of an element.
struct TypeInfosDonneesBrute {
    int32_t Ordre = 0; // rank in the element, 0 first (negative: inserted before block -1 - Ordre)
    int64_t Debut = 0; // absolute position in the file
    int64_t Taille = 0;
    uint32_t IdentDebut = 0; // 0 when the block is not aligned on articles
    uint32_t IdentFin = 0;
    std::vector<uint8_t> Empreinte; // SHA-256 of the block's bytes
};
QV_CHAMPS(TypeInfosDonneesBrute, QV_CHAMP(Ordre), QV_CHAMP(Debut), QV_CHAMP(Taille), QV_CHAMP(IdentDebut),
          QV_CHAMP(IdentFin), QV_CHAMP(Empreinte));

struct TypeInfosDonneesBruteDElement {
    std::string Nom;
    TypeGenreElementSquelette Genre = GES_EnteteZezFichier;
    TypeInfosDonneesBrute InfosDonnees;
};
QV_CHAMPS(TypeInfosDonneesBruteDElement, QV_CHAMP(Nom), QV_CHAMP(Genre), QV_CHAMP(InfosDonnees));

// The splitter's fingerprint cache, sorted and searched on Genre, Nom, IdentDebut, IdentFin.
class TXiInfosDonneesBruteDElement : public TXi<TypeInfosDonneesBruteDElement> {
public:
    TXiInfosDonneesBruteDElement();
    const char* NomClasse() const noexcept override { return "TXiInfosDonneesBruteDElement"; }
    // The numbers of the records of (AGenre, ANom).
    std::vector<uint32_t> NumerosDElement(TypeGenreElementSquelette AGenre, const std::string& ANom);
    // The record of that range; 0 when absent.
    uint32_t Chercher(TypeGenreElementSquelette AGenre, const std::string& ANom, uint32_t AIdentDebut,
                      uint32_t AIdentFin);

private:
    TIndexComparaison<TypeInfosDonneesBruteDElement>* FIndex; // owned by the table
};

// A fingerprint as the other side sent it.
struct TypeEmpreinte {
    std::vector<uint8_t> Hash;
    uint32_t IdentDebut = 0;
    uint32_t IdentFin = 0;
};

struct TypeEmpreinteElementSquelette {
    std::string Nom;
    TypeGenreElementSquelette Genre = GES_EnteteZezFichier;
    std::vector<TypeEmpreinte> Empreintes;
};

// Cuts an element into fingerprinted blocks.
struct IDecoupeurDonneesBrutes : virtual IInterface {
    QV_INTERFACE("{D1423AF5-8F23-4BE3-A396-CF9C674EF442}");
    virtual TypeModeDecoupage ModeDecoupage(TypeGenreElementSquelette AGenre, const std::string& ANom) = 0;
    virtual int32_t TailleEmpreinte() = 0;
    // AOctets: the element's bytes, which start at ADebut in the file.
    virtual std::vector<TypeInfosDonneesBrute> Decouper(TypeGenreElementSquelette AGenre,
                                                        const std::string& ANom, int64_t ADebut,
                                                        std::span<const uint8_t> AOctets) = 0;
    // Replaces the cached blocks of that element.
    virtual void MemoriserInfos(TypeGenreElementSquelette AGenre, const std::string& ANom,
                                const std::vector<TypeInfosDonneesBrute>& AInfos) = 0;
    virtual std::vector<TypeInfosDonneesBrute>
    DecouperSelonClient(TypeGenreElementSquelette AGenre, const std::string& ANom, IFormatter& AFormateur,
                        std::span<const TypeEmpreinte> AEmpreintesClient,
                        const std::vector<TypeInfosDonneesBrute>& AInfosStatiques) = 0;

protected:
    ~IDecoupeurDonneesBrutes() override = default;
};

// Fixed-size blocks, or, with the library option GestionTransfertFlux.OptimisationCacheActivee, the
// blocks of articles that the block definitions recorded for each stored table.
class TDecoupeurDonneesBrutesStandard : public TImplemente<TObjetInterfacable, IDecoupeurDonneesBrutes> {
public:
    // ADefinitions may be null. EArgumentException for a block size below 1.
    TDecoupeurDonneesBrutesStandard(TRef<IGestionDefinitionsBlocsZezXi> ADefinitions, int32_t ATailleBloc);

    TypeModeDecoupage ModeDecoupage(TypeGenreElementSquelette AGenre, const std::string& ANom) override;
    int32_t TailleEmpreinte() override { return 32; }
    std::vector<TypeInfosDonneesBrute> Decouper(TypeGenreElementSquelette AGenre, const std::string& ANom,
                                                int64_t ADebut, std::span<const uint8_t> AOctets) override;
    void MemoriserInfos(TypeGenreElementSquelette AGenre, const std::string& ANom,
                        const std::vector<TypeInfosDonneesBrute>& AInfos) override;
    // Exception SOffsetsDArticleIntrouvable when the definitions give no article offsets.
    std::vector<TypeInfosDonneesBrute>
    DecouperSelonClient(TypeGenreElementSquelette AGenre, const std::string& ANom, IFormatter& AFormateur,
                        std::span<const TypeEmpreinte> AEmpreintesClient,
                        const std::vector<TypeInfosDonneesBrute>& AInfosStatiques) override;

    int32_t TailleBloc() const noexcept { return FTailleBloc; }
    TXiInfosDonneesBruteDElement& Cache() noexcept { return *FCache; }

protected:
    ~TDecoupeurDonneesBrutesStandard() override = default;

private:
    // The blocks of articles of a table when the option is on and they fit in the element.
    bool DecouperSelonDefinitions(const std::string& ANom, int64_t ADebut, size_t ATaille,
                                  std::vector<TypeInfosDonneesBrute>& ABlocs);
    // The fingerprint of a range, from the cache or read from the file (and then cached).
    std::vector<uint8_t> EmpreinteDePlage(TypeGenreElementSquelette AGenre, const std::string& ANom,
                                          IFormatter& AFormateur, const TypeInfosDonneesBrute& ABloc);

    TRef<IGestionDefinitionsBlocsZezXi> FDefinitionsBlocs;
    int32_t FTailleBloc;
    TRef<TXiInfosDonneesBruteDElement> FCache;
};

// One element of a skeleton.
class TElementSquelette {
public:
    // With a splitter, the element's bytes are read from AStream (its position is kept) and cut
    // into blocks; without one the element has no block.
    TElementSquelette(std::string ANom, TypeGenreElementSquelette AGenre, int64_t ADebut, int64_t ATaille,
                      TFlux* AStream, TRef<IDecoupeurDonneesBrutes> ADecoupeurDonneesBrutes);
    TElementSquelette(const TElementSquelette&) = delete;
    TElementSquelette& operator=(const TElementSquelette&) = delete;

    // The stored blocks, or, when the blocks follow the other side, the splitter's cutting along
    // AEmpreintesClient (the stored blocks when that fails).
    std::vector<TypeInfosDonneesBrute> GetInfosDonneesBrute(IFormatter& AFormateur,
                                                            std::span<const TypeEmpreinte> AEmpreintesClient);

    const std::string& Nom() const noexcept { return FNom; }
    TypeGenreElementSquelette Genre() const noexcept { return FGenre; }
    int64_t Debut() const noexcept { return FDebut; }
    int64_t Taille() const noexcept { return FTaille; }
    void SetTaille(int64_t ATaille) noexcept { FTaille = ATaille; }
    TypeModeDecoupage ModeDecoupage() const noexcept { return FModeDecoupage; }
    const std::vector<TypeInfosDonneesBrute>& InfosDonneesBrute() const noexcept {
        return FInfosDonneesBrute;
    }

private:
    std::string FNom;
    TypeGenreElementSquelette FGenre;
    int64_t FDebut;
    int64_t FTaille;
    std::vector<TypeInfosDonneesBrute> FInfosDonneesBrute;
    TypeModeDecoupage FModeDecoupage = MD_Statique;
    TRef<IDecoupeurDonneesBrutes> FDecoupeurDonneesBrutes;
};

// The elements of a base file, in file order, with its headers.
class TSqueletteZezFichier {
public:
    TSqueletteZezFichier() = default;
    TSqueletteZezFichier(const TSqueletteZezFichier&) = delete;
    TSqueletteZezFichier& operator=(const TSqueletteZezFichier&) = delete;

    void AjouterElement(std::unique_ptr<TElementSquelette> AElement);
    // EListError SIndiceListeHorsLimites beyond the elements.
    TElementSquelette& GetElement(int32_t APosition) const;
    // The elements whose kind is in AGenres; all of them for an empty set.
    int32_t GetNombreElements(TypeGenresElementSquelette AGenres = {}) const;
    // The element at APosition when it has that name, else the first other one of that name;
    // Exception SElementSqueletteIntrouvable when there is none. A position beyond the elements is
    // the list's range error.
    TElementSquelette& GetElementDeNom(const std::string& ANom, int32_t APosition) const;

    TypeEnteteZezFichier EnteteZezFichier;
    bool GestionEnteteZezBase = false;
    TypeProduitVantrel ProduitEcrivain = pvAucun;
    TypeGenreApplicationVantrel TypeLogicielEcrivain = GAI_Indefini;
    TypePaysDistribution PaysDistribution = FRANCE;
    TypeVersion VersionBase;
    TypeEnteteZezBase EnteteZezBase;
    TRef<IGestionSecretChiffrementSymetrique> GestionSecretChiffrement;
    int32_t TailleEmpreinte = 0;

private:
    std::vector<std::unique_ptr<TElementSquelette>> FElementsSquelette;
};

// Receives the blocks of a reading (the base-file reader calls it in file order) and records them
// as elements of a skeleton.
class TConstructeurSquelette : public IConstructeurBlocsZez {
public:
    // The skeleton's fingerprint length becomes the splitter's.
    TConstructeurSquelette(TSqueletteZezFichier& ASquelette,
                           TRef<IDecoupeurDonneesBrutes> ADecoupeurDonneesBrutes);
    virtual ~TConstructeurSquelette() = default;

    void GererEnteteFichier(const TypeEnteteZezFichier& AEnteteFichier, bool AGestionEnteteZezBase,
                            const TypeEnteteZezBase& AEnteteZezBase,
                            TRef<IGestionSecretChiffrementSymetrique> AGestionSecretChiffrement,
                            TypeProduitVantrel AProduitEcrivain,
                            TypeGenreApplicationVantrel ATypeLogicielEcrivain,
                            TypePaysDistribution APaysDistribution, const TypeVersion& AVersionBase) override;
    // "PARAMETRES" from ADebut (before the marker) to the end of the content.
    void GererParametresBase(IFormatter& AFormateur, int64_t ADebut, int64_t ATailleEntete,
                             int32_t ATaille) override;
    // A table from PositionSignature (before its marker) to the end of its content.
    void GererZezDonnee(IFormatter& AFormateur, const std::string& ANomDonnee, int64_t APositionEntete,
                        int64_t ATailleEntete, int32_t ATailleZezDonnee) override;
    // One element "COMMANDES", without blocks, from the first command to the end of the last.
    void GererCommande(IFormatter& AFormateur, int64_t APositionEntete, int64_t ATailleEntete,
                       int32_t ATailleCommande) override;

private:
    void Ajouter(const std::string& ANom, TypeGenreElementSquelette AGenre, int64_t ADebut, int64_t ATaille,
                 IFormatter& AFormateur);

    TSqueletteZezFichier& FSquelette;
    TRef<IDecoupeurDonneesBrutes> FDecoupeurDonneesBrutes;
    TElementSquelette* FElementCommandes = nullptr;
};

class TUtilitairesSqueletteZezFichier {
public:
    TUtilitairesSqueletteZezFichier() = delete;

    // The fingerprint message of the parameters and tables. Exception SValeurHachageTailleInattendue
    // for a block whose fingerprint is not of the skeleton's length.
    static std::vector<uint8_t> SerialiserEmpreintes(const TSqueletteZezFichier& ASquelette);
    // The complete base stream from the data server's minimal stream and the cached file that
    // ASqueletteClient describes. Exception SIntegriteFluxReconstitue when its length or digest is
    // not the announced one; EReadError for a minimal stream that ends early or announces more bytes
    // than it holds; EListError for a block or element the client does not have.
    static std::vector<uint8_t> ReconstituerFluxComplet(std::span<const uint8_t> AFluxMinimalServeur,
                                                        IFormatter& AFormatterCacheClient,
                                                        const TSqueletteZezFichier& ASqueletteClient);
};

} // namespace qv
