#include "CommunProduits/data/SqueletteZez.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/Offuscation.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/security/Hachage.h"

#include <algorithm>
#include <array>
#include <limits>

namespace qv {

namespace {

int32_t Comparer(uint32_t A, uint32_t B) {
    return A < B ? -1 : (A > B ? 1 : 0);
}

bool OptimisationCacheActivee() {
    return OptionsLibrairies.GestionTransfertFlux.OptimisationCacheActivee;
}

[[noreturn]] void HorsLimites(int64_t APosition) {
    throw EListError(Formater(SIndiceListeHorsLimites, {APosition}));
}

// Reads ATaille bytes at ADebut of AFlux into the end of ASortie; the position is put back.
void AjouterDepuisFlux(TFlux& AFlux, int64_t ADebut, int64_t ATaille, std::vector<uint8_t>& ASortie) {
    if (ATaille <= 0)
        return;
    if (ADebut < 0 || ADebut > AFlux.GetTaille() || ATaille > AFlux.GetTaille() - ADebut)
        throw EReadError(SErreurLectureFlux);
    TRestaurerPositionFlux restaurer(AFlux);
    AFlux.SetPosition(ADebut);
    const size_t avant = ASortie.size();
    ASortie.resize(avant + static_cast<size_t>(ATaille));
    AFlux.LireExactement(ASortie.data() + avant, static_cast<size_t>(ATaille));
}

} // namespace

// ---- TXiInfosDonneesBruteDElement ----

TXiInfosDonneesBruteDElement::TXiInfosDonneesBruteDElement() {
    FIndex =
        CreerIndex(false, [](const TypeInfosDonneesBruteDElement& A, const TypeInfosDonneesBruteDElement& B) {
            if (A.Genre != B.Genre)
                return A.Genre < B.Genre ? -1 : 1;
            if (const int c = A.Nom.compare(B.Nom); c != 0)
                return c < 0 ? -1 : 1;
            if (const int32_t c = Comparer(A.InfosDonnees.IdentDebut, B.InfosDonnees.IdentDebut); c != 0)
                return c;
            return Comparer(A.InfosDonnees.IdentFin, B.InfosDonnees.IdentFin);
        });
}

std::vector<uint32_t> TXiInfosDonneesBruteDElement::NumerosDElement(TypeGenreElementSquelette AGenre,
                                                                    const std::string& ANom) {
    std::vector<uint32_t> r;
    TIterateurIndexXiType<TypeInfosDonneesBruteDElement> c(FIndex);
    while (c.MoveNext())
        if (c.ContenuArticle().Genre == AGenre && c.ContenuArticle().Nom == ANom)
            r.push_back(c.Numero());
    return r;
}

uint32_t TXiInfosDonneesBruteDElement::Chercher(TypeGenreElementSquelette AGenre, const std::string& ANom,
                                                uint32_t AIdentDebut, uint32_t AIdentFin) {
    TypeInfosDonneesBruteDElement cle;
    cle.Genre = AGenre;
    cle.Nom = ANom;
    cle.InfosDonnees.IdentDebut = AIdentDebut;
    cle.InfosDonnees.IdentFin = AIdentFin;
    return FIndex->ChercherNumero(cle);
}

// ---- TDecoupeurDonneesBrutesStandard ----

TDecoupeurDonneesBrutesStandard::TDecoupeurDonneesBrutesStandard(
    TRef<IGestionDefinitionsBlocsZezXi> ADefinitions, int32_t ATailleBloc)
    : FDefinitionsBlocs(std::move(ADefinitions)), FTailleBloc(ATailleBloc),
      FCache(Creer<TXiInfosDonneesBruteDElement>()) {
    // A size of 0 would never end a cutting.
    if (ATailleBloc < 1)
        throw EArgumentException(Formater(STailleBlocSqueletteNonValide, {ATailleBloc}));
}

TypeModeDecoupage TDecoupeurDonneesBrutesStandard::ModeDecoupage(TypeGenreElementSquelette AGenre,
                                                                 const std::string& ANom) {
    if (!OptimisationCacheActivee() || AGenre != GES_ZezDonnee || !FDefinitionsBlocs)
        return MD_Statique;
    TypeOffsetsDArticle offsets;
    if (FDefinitionsBlocs->OffsetsDeTable(ANom, offsets) && !offsets.Offsets.empty())
        return MD_FonctionInfosClient;
    return MD_Statique;
}

bool TDecoupeurDonneesBrutesStandard::DecouperSelonDefinitions(const std::string& ANom, int64_t ADebut,
                                                               size_t ATaille,
                                                               std::vector<TypeInfosDonneesBrute>& ABlocs) {
    if (!FDefinitionsBlocs)
        return false;
    const std::vector<TypeBlocArticles> definitions = FDefinitionsBlocs->BlocsDeTable(ANom);
    if (definitions.empty())
        return false;
    // Definitions saved beside another version of the file would cut outside the element: the
    // fixed cutting is used instead.
    const int64_t fin = ADebut + static_cast<int64_t>(ATaille);
    int64_t precedent = ADebut;
    for (const TypeBlocArticles& d : definitions) {
        if (d.Debut < precedent || d.Debut > fin)
            return false;
        precedent = d.Debut;
    }
    ABlocs.clear();
    ABlocs.reserve(definitions.size() + 1);
    TypeInfosDonneesBrute entete;
    entete.Ordre = 0;
    entete.Debut = ADebut;
    entete.Taille = definitions.front().Debut - ADebut;
    ABlocs.push_back(std::move(entete));
    for (size_t k = 0; k < definitions.size(); ++k) {
        TypeInfosDonneesBrute b;
        b.Ordre = static_cast<int32_t>(k + 1);
        b.Debut = definitions[k].Debut;
        b.Taille = (k + 1 < definitions.size() ? definitions[k + 1].Debut : fin) - b.Debut;
        b.IdentDebut = definitions[k].IdentDebut;
        b.IdentFin = definitions[k].IdentFin;
        ABlocs.push_back(std::move(b));
    }
    return true;
}

std::vector<TypeInfosDonneesBrute>
TDecoupeurDonneesBrutesStandard::Decouper(TypeGenreElementSquelette AGenre, const std::string& ANom,
                                          int64_t ADebut, std::span<const uint8_t> AOctets) {
    std::vector<TypeInfosDonneesBrute> blocs;
    if (!(AGenre == GES_ZezDonnee && OptimisationCacheActivee() &&
          DecouperSelonDefinitions(ANom, ADebut, AOctets.size(), blocs))) {
        const size_t taille = static_cast<size_t>(FTailleBloc);
        const size_t nombre = (AOctets.size() + taille - 1) / taille;
        blocs.reserve(nombre);
        for (size_t i = 0; i < nombre; ++i) {
            TypeInfosDonneesBrute b;
            b.Ordre = static_cast<int32_t>(i);
            b.Debut = ADebut + static_cast<int64_t>(i * taille);
            b.Taille = static_cast<int64_t>(std::min(taille, AOctets.size() - i * taille));
            blocs.push_back(std::move(b));
        }
    }
    for (TypeInfosDonneesBrute& b : blocs)
        b.Empreinte = HacherSHA256(
            AOctets.subspan(static_cast<size_t>(b.Debut - ADebut), static_cast<size_t>(b.Taille)));
    return blocs;
}

void TDecoupeurDonneesBrutesStandard::MemoriserInfos(TypeGenreElementSquelette AGenre,
                                                     const std::string& ANom,
                                                     const std::vector<TypeInfosDonneesBrute>& AInfos) {
    const std::vector<uint32_t> anciens = FCache->NumerosDElement(AGenre, ANom);
    if (!anciens.empty())
        FCache->SupprimerArticles(anciens);
    for (const TypeInfosDonneesBrute& b : AInfos)
        FCache->Ajouter({ANom, AGenre, b});
}

std::vector<uint8_t> TDecoupeurDonneesBrutesStandard::EmpreinteDePlage(TypeGenreElementSquelette AGenre,
                                                                       const std::string& ANom,
                                                                       IFormatter& AFormateur,
                                                                       const TypeInfosDonneesBrute& ABloc) {
    if (const uint32_t n = FCache->Chercher(AGenre, ANom, ABloc.IdentDebut, ABloc.IdentFin))
        return FCache->GetArticle(n).InfosDonnees.Empreinte;
    std::vector<uint8_t> octets;
    AjouterDepuisFlux(AFormateur.GetFlux(), ABloc.Debut, ABloc.Taille, octets);
    TypeInfosDonneesBrute b = ABloc;
    b.Empreinte = HacherSHA256(octets);
    FCache->Ajouter({ANom, AGenre, b});
    return b.Empreinte;
}

std::vector<TypeInfosDonneesBrute> TDecoupeurDonneesBrutesStandard::DecouperSelonClient(
    TypeGenreElementSquelette AGenre, const std::string& ANom, IFormatter& AFormateur,
    std::span<const TypeEmpreinte> AEmpreintesClient,
    const std::vector<TypeInfosDonneesBrute>& AInfosStatiques) {
    TypeOffsetsDArticle o;
    if (!FDefinitionsBlocs || !FDefinitionsBlocs->OffsetsDeTable(ANom, o) || o.Offsets.empty())
        throw Exception(SOffsetsDArticleIntrouvable);
    const auto nombre = static_cast<int32_t>(o.Offsets.size());
    // The articles a to b (none when b < a).
    auto blocArticles = [&](int32_t A, int32_t B, int32_t AOrdre) {
        TypeInfosDonneesBrute b;
        b.Ordre = AOrdre;
        const TypeOffsetDArticle& premier = o.Offsets[static_cast<size_t>(A)];
        b.IdentDebut = premier.Ident;
        b.IdentFin = B < 0 ? 0 : o.Offsets[static_cast<size_t>(B)].Ident;
        b.Debut = o.PositionPremierArticle + premier.Offset;
        if (b.IdentFin < b.IdentDebut || B < A) {
            b.Taille = 0;
        } else {
            const uint32_t apres =
                B + 1 < nombre ? o.Offsets[static_cast<size_t>(B) + 1].Offset : o.OffsetApresDernier;
            b.Taille = static_cast<int64_t>(apres) - static_cast<int64_t>(premier.Offset);
        }
        return b;
    };

    std::vector<TypeInfosDonneesBrute> r;
    int32_t k = 0;
    const auto nombreEmpreintes = static_cast<int32_t>(AEmpreintesClient.size());
    for (int32_t i = 0; i < nombreEmpreintes; ++i) {
        const TypeEmpreinte& f = AEmpreintesClient[static_cast<size_t>(i)];
        if (i == 0 && f.IdentFin == 0) {
            if (!AInfosStatiques.empty())
                r.push_back(AInfosStatiques.front());
            continue;
        }
        if (k >= nombre)
            break;
        int32_t j = k;
        o.ChercherIdentProche(f.IdentDebut, j);
        if (j > k) {
            r.push_back(blocArticles(k, j - 1, -1 - i));
            k = j;
            if (k >= nombre)
                break;
        }
        j = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(j) + o.NombreArticlesParBloc,
                                                   std::numeric_limits<int32_t>::max()));
        if (o.ChercherIdentProche(f.IdentFin, j)) {
            TypeInfosDonneesBrute b = blocArticles(k, j, i);
            if (b.IdentDebut == f.IdentDebut)
                b.Empreinte = EmpreinteDePlage(AGenre, ANom, AFormateur, b);
            r.push_back(std::move(b));
            k = j + 1;
        } else {
            r.push_back(blocArticles(k, j - 1, i));
            k = j;
        }
    }
    if (k < nombre)
        r.push_back(blocArticles(k, nombre - 1, -1 - nombreEmpreintes));
    return r;
}

// ---- TElementSquelette ----

TElementSquelette::TElementSquelette(std::string ANom, TypeGenreElementSquelette AGenre, int64_t ADebut,
                                     int64_t ATaille, TFlux* AStream,
                                     TRef<IDecoupeurDonneesBrutes> ADecoupeurDonneesBrutes)
    : FNom(std::move(ANom)), FGenre(AGenre), FDebut(ADebut), FTaille(ATaille),
      FDecoupeurDonneesBrutes(std::move(ADecoupeurDonneesBrutes)) {
    if (!FDecoupeurDonneesBrutes || !AStream)
        return;
    std::vector<uint8_t> octets;
    AjouterDepuisFlux(*AStream, FDebut, FTaille, octets);
    FModeDecoupage = FDecoupeurDonneesBrutes->ModeDecoupage(FGenre, FNom);
    FInfosDonneesBrute = FDecoupeurDonneesBrutes->Decouper(FGenre, FNom, FDebut, octets);
    if (FModeDecoupage == MD_FonctionInfosClient)
        FDecoupeurDonneesBrutes->MemoriserInfos(FGenre, FNom, FInfosDonneesBrute);
}

std::vector<TypeInfosDonneesBrute>
TElementSquelette::GetInfosDonneesBrute(IFormatter& AFormateur,
                                        std::span<const TypeEmpreinte> AEmpreintesClient) {
    if (FModeDecoupage == MD_Statique || !FDecoupeurDonneesBrutes)
        return FInfosDonneesBrute;
    try {
        return FDecoupeurDonneesBrutes->DecouperSelonClient(FGenre, FNom, AFormateur, AEmpreintesClient,
                                                            FInfosDonneesBrute);
    } catch (const std::exception&) {
        return FInfosDonneesBrute;
    }
}

// ---- TSqueletteZezFichier ----

void TSqueletteZezFichier::AjouterElement(std::unique_ptr<TElementSquelette> AElement) {
    FElementsSquelette.push_back(std::move(AElement));
}

TElementSquelette& TSqueletteZezFichier::GetElement(int32_t APosition) const {
    if (APosition < 0 || static_cast<size_t>(APosition) >= FElementsSquelette.size())
        HorsLimites(APosition);
    return *FElementsSquelette[static_cast<size_t>(APosition)];
}

int32_t TSqueletteZezFichier::GetNombreElements(TypeGenresElementSquelette AGenres) const {
    if (AGenres.EstVide())
        return static_cast<int32_t>(FElementsSquelette.size());
    return static_cast<int32_t>(std::count_if(FElementsSquelette.begin(), FElementsSquelette.end(),
                                              [&](const auto& e) { return AGenres.Contient(e->Genre()); }));
}

TElementSquelette& TSqueletteZezFichier::GetElementDeNom(const std::string& ANom, int32_t APosition) const {
    TElementSquelette& e = GetElement(APosition);
    if (e.Nom() == ANom)
        return e;
    for (const auto& autre : FElementsSquelette)
        if (autre->Nom() == ANom)
            return *autre;
    throw Exception(Formater(SElementSqueletteIntrouvable, {ANom}));
}

// ---- TConstructeurSquelette ----

TConstructeurSquelette::TConstructeurSquelette(TSqueletteZezFichier& ASquelette,
                                               TRef<IDecoupeurDonneesBrutes> ADecoupeurDonneesBrutes)
    : FSquelette(ASquelette), FDecoupeurDonneesBrutes(std::move(ADecoupeurDonneesBrutes)) {
    if (FDecoupeurDonneesBrutes)
        FSquelette.TailleEmpreinte = FDecoupeurDonneesBrutes->TailleEmpreinte();
}

void TConstructeurSquelette::GererEnteteFichier(
    const TypeEnteteZezFichier& AEnteteFichier, bool AGestionEnteteZezBase,
    const TypeEnteteZezBase& AEnteteZezBase,
    TRef<IGestionSecretChiffrementSymetrique> AGestionSecretChiffrement, TypeProduitVantrel AProduitEcrivain,
    TypeGenreApplicationVantrel ATypeLogicielEcrivain, TypePaysDistribution APaysDistribution,
    const TypeVersion& AVersionBase) {
    FSquelette.EnteteZezFichier = AEnteteFichier;
    FSquelette.GestionEnteteZezBase = AGestionEnteteZezBase;
    FSquelette.EnteteZezBase = AEnteteZezBase;
    FSquelette.GestionSecretChiffrement = std::move(AGestionSecretChiffrement);
    FSquelette.ProduitEcrivain = AProduitEcrivain;
    FSquelette.TypeLogicielEcrivain = ATypeLogicielEcrivain;
    FSquelette.PaysDistribution = APaysDistribution;
    FSquelette.VersionBase = AVersionBase;
}

void TConstructeurSquelette::Ajouter(const std::string& ANom, TypeGenreElementSquelette AGenre,
                                     int64_t ADebut, int64_t ATaille, IFormatter& AFormateur) {
    FSquelette.AjouterElement(std::make_unique<TElementSquelette>(
        ANom, AGenre, ADebut, ATaille, &AFormateur.GetFlux(), FDecoupeurDonneesBrutes));
}

void TConstructeurSquelette::GererParametresBase(IFormatter& AFormateur, int64_t ADebut,
                                                 int64_t ATailleEntete, int32_t ATaille) {
    Ajouter(CNomElementParametres, GES_ParametresBase, ADebut, ATailleEntete + ATaille, AFormateur);
    TFlux& flux = AFormateur.GetFlux();
    flux.SetPosition(flux.GetPosition() + ATaille);
}

void TConstructeurSquelette::GererZezDonnee(IFormatter& AFormateur, const std::string& ANomDonnee,
                                            int64_t APositionEntete, int64_t ATailleEntete,
                                            int32_t ATailleZezDonnee) {
    Ajouter(ANomDonnee, GES_ZezDonnee, PositionSignature,
            (APositionEntete - PositionSignature) + ATailleEntete + ATailleZezDonnee, AFormateur);
    TFlux& flux = AFormateur.GetFlux();
    flux.SetPosition(flux.GetPosition() + ATailleZezDonnee);
}

void TConstructeurSquelette::GererCommande(IFormatter& AFormateur, int64_t APositionEntete,
                                           int64_t ATailleEntete, int32_t ATailleCommande) {
    const int64_t etendue = (APositionEntete - PositionSignature) + ATailleEntete + ATailleCommande;
    if (!FElementCommandes) {
        auto e = std::make_unique<TElementSquelette>(CNomElementCommandes, GES_Commandes, PositionSignature,
                                                     etendue, nullptr, nullptr);
        FElementCommandes = e.get();
        FSquelette.AjouterElement(std::move(e));
    } else {
        FElementCommandes->SetTaille(FElementCommandes->Taille() + etendue);
    }
    TFlux& flux = AFormateur.GetFlux();
    flux.SetPosition(flux.GetPosition() + ATailleCommande);
}

// ---- TUtilitairesSqueletteZezFichier ----

std::vector<uint8_t>
TUtilitairesSqueletteZezFichier::SerialiserEmpreintes(const TSqueletteZezFichier& ASquelette) {
    const TypeGenresElementSquelette envoyes{GES_ParametresBase, GES_ZezDonnee};
    const int32_t tailleEmpreinte = ASquelette.TailleEmpreinte;
    TBinaryFormatter f(TEncodage::UTF8());
    f.EcrireLongWord(CVersionMessageEmpreintes);
    f.EcrireLongInt(tailleEmpreinte);
    f.EcrireLongInt(ASquelette.GetNombreElements(envoyes));
    for (int32_t p = 0; p < ASquelette.GetNombreElements(); ++p) {
        const TElementSquelette& e = ASquelette.GetElement(p);
        if (!envoyes.Contient(e.Genre()))
            continue;
        f.EcrireString(e.Nom());
        f.EcrireLongInt(e.Genre());
        f.EcrireLongInt(static_cast<int32_t>(e.InfosDonneesBrute().size()));
        for (const TypeInfosDonneesBrute& b : e.InfosDonneesBrute()) {
            if (tailleEmpreinte < 0 || b.Empreinte.size() != static_cast<size_t>(tailleEmpreinte))
                throw Exception(SValeurHachageTailleInattendue);
            f.EcrireBuffer(b.Empreinte.data(), b.Empreinte.size());
            const bool aligne = b.IdentFin != 0;
            f.EcrireBoolean(aligne);
            if (aligne) {
                f.EcrireLongWord(b.IdentDebut);
                f.EcrireLongWord(b.IdentFin);
            }
        }
    }
    return static_cast<TFluxMemoire&>(f.GetFlux()).Copier();
}

namespace {

// The rebuilding of one stream: the minimal stream read in order, the output in memory. A first
// pass only measures the output, so that a stream announcing another length fails before anything
// is copied, and the copy never goes past the announced length.
class TReconstitution {
public:
    TReconstitution(std::span<const uint8_t> AFluxMinimal, IFormatter& ACache)
        : FFlux(AFluxMinimal), FMinimal(TEncodage::UTF8(), &FFlux), FCache(ACache.GetFlux()) {}

    std::vector<uint8_t> Executer(const TSqueletteZezFichier& ASquelette) {
        FMesure = true;
        Parcourir(ASquelette);
        const uint32_t tailleAttendue = FMinimal.LireLongWord();
        if (tailleAttendue != FTaille)
            throw Exception(SIntegriteFluxReconstitue);
        FMesure = false;
        FLimite = tailleAttendue;
        FTaille = 0;
        FFlux.SetPosition(0);
        FSortie.reserve(tailleAttendue);
        Parcourir(ASquelette);
        if (FMinimal.LireLongWord() != FSortie.size())
            throw Exception(SIntegriteFluxReconstitue);
        if (FMinimal.LireBoolean()) {
            std::array<uint8_t, 16> attendu{};
            FMinimal.LireBuffer(attendu.data(), attendu.size());
            if (!OctetsIdentiques(HacherMD5(FSortie), attendu))
                throw Exception(SIntegriteFluxReconstitue);
        }
        return std::move(FSortie);
    }

private:
    void Parcourir(const TSqueletteZezFichier& ASquelette) {
        CopierMorceau();
        const uint32_t nombre = FMinimal.LireLongWord();
        // Every element takes at least its name's count and its status: the loop ends with the input.
        for (uint32_t p = 0; p < nombre; ++p) {
            const std::string nom = FMinimal.LireString();
            const int32_t statut = FMinimal.LireLongInt();
            switch (statut) {
            case SFES_CompletClient: {
                const TElementSquelette& e = ElementClient(ASquelette, nom, p);
                CopierDuCache(e.Debut(), e.Taille());
                break;
            }
            case SFES_PartielClient:
                CopierPartiel(ElementClient(ASquelette, nom, p).InfosDonneesBrute());
                break;
            case SFES_CompletServeur:
                CopierMorceau();
                break;
            case SFES_FiltrerServeur:
                break;
            default:
                throw ERangeError(SErreurLectureFlux);
            }
        }
    }

    // Counts ATaille more bytes of output; past what a UInt32 length can announce, or past the
    // announced length, the stream cannot be the one announced.
    void Compter(int64_t ATaille) {
        if (ATaille <= 0)
            return;
        FTaille += static_cast<uint64_t>(ATaille);
        if (FTaille > FLimite)
            throw Exception(SIntegriteFluxReconstitue);
    }

    void CopierDuCache(int64_t ADebut, int64_t ATaille) {
        Compter(ATaille);
        if (!FMesure)
            AjouterDepuisFlux(FCache, ADebut, ATaille, FSortie);
    }

    static const TElementSquelette& ElementClient(const TSqueletteZezFichier& ASquelette,
                                                  const std::string& ANom, uint32_t APosition) {
        if (APosition > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
            HorsLimites(APosition);
        return ASquelette.GetElementDeNom(ANom, static_cast<int32_t>(APosition));
    }

    // UInt32 L, then L bytes, copied to the output.
    void CopierMorceau() {
        const uint32_t longueur = FMinimal.LireLongWord();
        if (longueur > FFlux.Restants())
            throw EReadError(SErreurLectureFlux);
        Compter(longueur);
        if (FMesure) {
            FFlux.SetPosition(FFlux.GetPosition() + longueur);
            return;
        }
        const size_t avant = FSortie.size();
        FSortie.resize(avant + longueur);
        FMinimal.LireBuffer(FSortie.data() + avant, longueur);
    }

    void CopierBlocClient(const std::vector<TypeInfosDonneesBrute>& ABlocs, uint64_t AIndice) {
        if (AIndice >= ABlocs.size())
            HorsLimites(static_cast<int64_t>(AIndice));
        const TypeInfosDonneesBrute& b = ABlocs[static_cast<size_t>(AIndice)];
        CopierDuCache(b.Debut, b.Taille);
    }

    // The client's blocks with the server's chunks put in place of some and between others.
    void CopierPartiel(const std::vector<TypeInfosDonneesBrute>& ABlocs) {
        const uint32_t total = FMinimal.LireLongWord();
        const uint32_t entrees = FMinimal.LireLongWord();
        uint64_t i = 0; // next client block
        uint64_t j = 0; // blocks emitted
        // Indices are checked against the client's blocks before each copy: a bogus P or T fails
        // at once instead of looping.
        auto copierJusqua = [&](uint64_t ALimite) {
            if (ALimite > ABlocs.size() && ALimite > i)
                HorsLimites(static_cast<int64_t>(std::min<uint64_t>(ALimite, ABlocs.size())));
            for (; i < ALimite; ++i, ++j)
                CopierBlocClient(ABlocs, i);
        };
        for (uint32_t e = 0; e < entrees; ++e) {
            const int32_t p = FMinimal.LireLongInt();
            if (p >= 0) {
                copierJusqua(static_cast<uint64_t>(p));
                CopierMorceau();
                ++i;
            } else {
                copierJusqua(static_cast<uint64_t>(-1 - static_cast<int64_t>(p)));
                CopierMorceau();
            }
            ++j;
        }
        if (j < total) {
            const uint64_t reste = total - j;
            if (i + reste > ABlocs.size())
                HorsLimites(static_cast<int64_t>(std::min<uint64_t>(i + reste, ABlocs.size())));
            for (uint64_t n = 0; n < reste; ++n, ++i, ++j)
                CopierBlocClient(ABlocs, i);
        }
    }

    TFluxMemoire FFlux;
    TBinaryFormatter FMinimal;
    TFlux& FCache;
    std::vector<uint8_t> FSortie;
    bool FMesure = true;
    uint64_t FTaille = 0; // output counted so far
    uint64_t FLimite = std::numeric_limits<uint32_t>::max();
};

} // namespace

std::vector<uint8_t>
TUtilitairesSqueletteZezFichier::ReconstituerFluxComplet(std::span<const uint8_t> AFluxMinimalServeur,
                                                         IFormatter& AFormatterCacheClient,
                                                         const TSqueletteZezFichier& ASqueletteClient) {
    TReconstitution r(AFluxMinimalServeur, AFormatterCacheClient);
    return r.Executer(ASqueletteClient);
}

} // namespace qv
