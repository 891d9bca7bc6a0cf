#include "CommunProduits/data/ZezXi.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/DictionnaireConvertisseurs.h"
#include "CommunProduits/data/ZezBase.h"
#include "CommunProduits/security/ChaineChiffree.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qv {

namespace {

constexpr const char* SErreurSerialisationZezDonnee = "Erreur de sérialisation ZezDonnee %s";
constexpr const char* SErreurDeserialisationZezDonnee = "Erreur de désérialisation ZezDonnee %s";
constexpr const char* SErreurEcritureDonneesTable = "Erreur écriture données de la table %s";
constexpr const char* SDemandeEcritureArticleInexistant = "Demande écriture article inexistant";
constexpr const char* SArticleLocalPour = "Article local pour ";
constexpr const char* SLireDonneeErreurChargement = "LireDonnee %s : Erreur chargement";
constexpr const char* SLireArticleErreurConvertion = "LireArticle %s : Erreur de convertion";
constexpr const char* SLireArticleIdentNul = "LireArticle %s : Ident = 0";
// Local Idents are never stored: such an article is dropped, such a counter refused.
constexpr const char* SLireArticleIdentLocal = "LireArticle %s : Ident local %d";
constexpr const char* SLireEnteteDernierIdentLocal = "LireEntete %s : dernier Ident local %d";
constexpr const char* SLireArticleErreurCreation = "LireArticle %s : Erreur de création - %s";
constexpr const char* SErreurConvertisseursPostTable = "Erreur convertisseurs PostTable %s";
constexpr const char* SErreurConversionDeserialisationNomClasse = "Erreur conversion désérialisation %s (%s)";
constexpr const char* SErreurConversionDeserialisation = "Erreur conversion désérialisation %s";
constexpr const char* SErreurConversionSerialisation = "Erreur conversion sérialisation %s";
constexpr const char* SImpossibleCreerArticle = "Impossible de créer un article (%s) - Erreur = %d";
constexpr const char* SImpossibleModifierArticle = "Impossible de modifier un article (%s) - Erreur = %d";
constexpr const char* SImpossibleSupprimerArticles =
    "Impossible de supprimer des articles (%s) - Erreur = %d";
constexpr const char* SImpossibleSupprimerArticle = "Impossible de supprimer un article (%s) - Erreur = %d";
constexpr const char* SExceptionActionPostLecture = "Exception TActionPostLectureArticle.DoExecuter";
constexpr const char* SPartieSansSerialiseur = "Partie d'enregistrement stocké sans sérialiseur";
// Children kept in the result of a table reading; the reading goes on beyond.
constexpr int32_t CMaximumErreursLecture = 1000;

// A scratch record of the table, given back in every case.
class TArticleTemporaire {
public:
    explicit TArticleTemporaire(TXiClientServeur_* AXi)
        : FXi(AXi), FContenu(AXi ? AXi->AllouerArticle() : nullptr) {}
    ~TArticleTemporaire() {
        if (FContenu)
            FXi->LibererArticle(FContenu);
    }
    TArticleTemporaire(const TArticleTemporaire&) = delete;
    TArticleTemporaire& operator=(const TArticleTemporaire&) = delete;
    void* Get() const noexcept { return FContenu; }

private:
    TXiClientServeur_* FXi;
    void* FContenu;
};

// Runs a hook whose exceptions must not stop a command.
template <class F> void SansException(F&& AAppel) noexcept {
    try {
        AAppel();
    } catch (...) {
    }
}

} // namespace

void AjouterResultatSous(const TRef<IResultat>& ASource, TRef<IResultat>& AResultat, std::string_view AFormat,
                         std::initializer_list<TArgFormat> AArgs) {
    if (!ASource)
        return;
    if (!AResultat)
        AResultat = ErreurZez(Formater(AFormat, AArgs));
    AResultat->AjouterResultat(ASource);
}

// ---- TypeOffsetsDArticle ----

bool TypeOffsetsDArticle::ChercherIdentProche(uint32_t AIdent, int32_t& APosition) const {
    const auto nombre = static_cast<int32_t>(Offsets.size());
    if (nombre == 0)
        return false;
    APosition = std::clamp(APosition, 0, nombre - 1);
    if (Offsets[static_cast<size_t>(APosition)].Ident >= AIdent) {
        while (Offsets[static_cast<size_t>(APosition)].Ident != AIdent) {
            if (APosition == 0 || Offsets[static_cast<size_t>(APosition) - 1].Ident < AIdent)
                return false;
            --APosition;
        }
        return true;
    }
    while (true) {
        ++APosition;
        if (APosition >= nombre) {
            APosition = nombre - 1;
            return false;
        }
        const uint32_t ident = Offsets[static_cast<size_t>(APosition)].Ident;
        if (ident == AIdent)
            return true;
        if (ident > AIdent)
            return false;
    }
}

// ---- Record serialisation ----

namespace detail {

void VerifierTypeEnregistrement(const TDescriptionType* AType,
                                std::span<const TDescriptionType* const> AInterdits) {
    if (!AType)
        throw Exception(SPartieSansSerialiseur);
    if (std::find(AInterdits.begin(), AInterdits.end(), AType) != AInterdits.end())
        throw Exception(STypeInterditStructure);
    if (AType->InfoChamp && AType->InfoChamp->Serialiseur_)
        return;
    switch (AType->Kind) {
    case TypeKindChamp::tkRecord:
        for (const TDescriptionChamp& c : AType->Champs)
            VerifierTypeEnregistrement(c.Type, AInterdits);
        return;
    case TypeKindChamp::tkArray:
        VerifierTypeEnregistrement(AType->Element, AInterdits);
        return;
    default:
        if (!TInfosGlobalesSerialiseurs::GetSerialiseur(AType->InfoChamp, static_cast<size_t>(AType->Taille)))
            throw Exception(SPartieSansSerialiseur);
    }
}

namespace {
void AjouterPlan(const TDescriptionType& AType, ptrdiff_t AOffset, std::vector<TPasSerialisation>& APlan) {
    if (AType.InfoChamp && AType.InfoChamp->Serialiseur_) {
        APlan.push_back({AOffset, AType.InfoChamp->Serialiseur_()});
        return;
    }
    switch (AType.Kind) {
    case TypeKindChamp::tkRecord:
        for (const TDescriptionChamp& c : AType.Champs)
            AjouterPlan(*c.Type, AOffset + c.Offset, APlan);
        return;
    case TypeKindChamp::tkArray:
        for (int32_t i = 0; i < AType.NbPlaces; ++i)
            AjouterPlan(*AType.Element, AOffset + static_cast<ptrdiff_t>(i) * AType.Element->Taille, APlan);
        return;
    default: {
        TSerialiseur_ s =
            TInfosGlobalesSerialiseurs::GetSerialiseur(AType.InfoChamp, static_cast<size_t>(AType.Taille));
        if (!s)
            throw Exception(SPartieSansSerialiseur);
        APlan.push_back({AOffset, s});
    }
    }
}
} // namespace

std::vector<TPasSerialisation> PlanSerialisation(const TDescriptionType& AType) {
    std::vector<TPasSerialisation> r;
    AjouterPlan(AType, 0, r);
    return r;
}

} // namespace detail

void TSerialiseurZezChaineChiffree::Serialiser(TypeModeSerialisation AMode, void* AContenu,
                                               IFormatter& AFormateur) {
    // Both stored forms are one shared byte array.
    auto& valeur = static_cast<TypeZezChaineChiffree*>(AContenu)->FValeurChiffree;
    if (AMode == mSerialise)
        AFormateur.EcrireBytes(valeur.Vue());
    else if (std::span<const uint8_t> vue; AFormateur.LireBytesEnPlace(vue))
        valeur = TTableauPartage<uint8_t>(vue);
    else
        valeur = TTableauPartage<uint8_t>(AFormateur.LireBytes());
}

// ---- TCustomZezDonnee ----

TCustomZezDonnee::TCustomZezDonnee(TZezBase* AZezBase, std::string ANom)
    : TImplemente(true), FNom(std::move(ANom)), FZezBase(AZezBase) {
    if (AZezBase)
        FInfosZezBase = static_cast<IInfosZezBase*>(AZezBase);
}

TCustomZezDonnee::~TCustomZezDonnee() {
    SansException([this] { FOnDelete.Invoquer(this); });
}

void TCustomZezDonnee::SetEnvoiPartielActif(bool AActif) {
    if (AActif == FEnvoiPartielActif)
        return;
    FEnvoiPartielActif = AActif;
    if (AActif)
        DebuterEnvoiPartiel();
    else
        TerminerEnvoiPartiel();
}

TRef<IResultat> TCustomZezDonnee::ExecuterCommande(TCommandeModification* ACommande) {
    (void)ACommande;
    return {};
}

void TCustomZezDonnee::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TRef<IResultat> r;
    AjouterResultatSous(AvantEcriture(), r, SErreurSerialisationZezDonnee, {FNom});
    AjouterResultatSous(EcrireEntete(AFormateur), r, SErreurSerialisationZezDonnee, {FNom});
    AjouterResultatSous(EcrireDonnees(AFormateur, AFormat), r, SErreurSerialisationZezDonnee, {FNom});
    AjouterResultatSous(ApresEcriture(), r, SErreurSerialisationZezDonnee, {FNom});
    if (r)
        throw EExceptionSerializationZezDonnee(r);
}

void TCustomZezDonnee::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TRef<IResultat> r;
    AjouterResultatSous(AvantLecture(), r, SErreurDeserialisationZezDonnee, {FNom});
    AjouterResultatSous(LireEntete(AFormateur), r, SErreurDeserialisationZezDonnee, {FNom});
    AjouterResultatSous(LireDonnees(AFormateur, AFormat), r, SErreurDeserialisationZezDonnee, {FNom});
    AjouterResultatSous(ApresLecture(), r, SErreurDeserialisationZezDonnee, {FNom});
    if (r)
        throw EExceptionDeserializationZezDonnee(r);
}

// ---- TCustomZezTable ----

TCustomZezTable::TCustomZezTable(TZezBase* AZezBase, std::string ANom, TypeVersion AVersion,
                                 TypeInfosArticle AInfosArticle)
    : TCustomZezDonnee(AZezBase, std::move(ANom)), FInfosArticle(std::move(AInfosArticle)) {
    SetVersion(std::move(AVersion));
}

void TCustomZezTable::Initialiser() {
    TCustomZezDonnee::Initialiser();
    if (FGestionnaireEnregistrements)
        return;
    FGestionnaireEnregistrements = CreerGestionnaireEnregistrements(FInfosArticle);
    if (!FGestionnaireEnregistrements)
        throw Exception(SPartieSansSerialiseur);
    FEnregistrementTravail = FGestionnaireEnregistrements->AllouerEnregistrement(NomClasse());
    if (FInfosArticle.PersistanceChiffree) {
        FFluxPrive = std::make_unique<TFluxMemoire>();
        FFormateurPrive = std::make_unique<TBinaryFormatter>(TEncodage::UTF8(), FFluxPrive.get());
    }
}

TCustomZezTable::~TCustomZezTable() {
    FFormateurPrive.reset();
    FFluxPrive.reset();
    if (FEnregistrementTravail)
        FGestionnaireEnregistrements->LibererEnregistrement(FEnregistrementTravail);
}

std::vector<const TDescriptionType*> TCustomZezTable::TypesChiffres() {
    return {DescriptionType<TypeChaineChiffree>(), DescriptionType<TypeChaineChiffreeSensible>()};
}

TRef<IResultat> TCustomZezTable::TraiterArticleLu(const std::string& ANomAllocation, uint32_t ANumero,
                                                  void* AMemoire) {
    (void)ANomAllocation, (void)ANumero, (void)AMemoire;
    return {};
}

// ---- TActionPostLectureArticle ----

TRef<IResultat> TActionPostLectureArticle::DoExecuter(uint32_t ANumero) {
    if (!FActif)
        return {};
    try {
        return Executer(ANumero);
    } catch (const std::exception& e) {
        return ErreurZez(std::string(SExceptionActionPostLecture) + e.what());
    }
}

// ---- TZezXi ----

int32_t TZezXi::CalculerNombreArticlesParBloc(int32_t ATailleMoyenne) noexcept {
    const int64_t diviseur = static_cast<int64_t>(ATailleMoyenne) + 4;
    const int64_t n = diviseur > 0 ? 16384 / diviseur : 1;
    return static_cast<int32_t>(std::max<int64_t>(n, 1));
}

TZezXi::TZezXi(const TParametresZezXi& AParametres)
    : TImplemente(AParametres.ZezBase, AParametres.Nom, AParametres.VersionCreation,
                  TypeInfosArticle{AParametres.ChiffreurBase, AParametres.PersistanceChiffree,
                                   AParametres.SensibiliteDonnees}),
      FBaseXi(AParametres.BaseXi), FXi(AParametres.Xi), FSuiviModifications(AParametres.SuiviModifications),
      FNombreArticlesParBloc(CalculerNombreArticlesParBloc(AParametres.TailleMoyenneEnregistrement)),
      FOption(AParametres.Option) {}

TZezXi::~TZezXi() {
    FActionsPostLecture.clear();
    if (FRecordCommande) {
        FDescripteurRecordCommande->Detruire(FRecordCommande);
        ::operator delete(FRecordCommande, std::align_val_t(8));
    }
    if (FStockeCommande)
        FGestionnaireStockeCommande->LibererEnregistrement(FStockeCommande);
}

TEnregistrementStockeCommande::TEnregistrementStockeCommande(TZezXi& AZezXi)
    : FZezXi(AZezXi), FGestionnaire(AZezXi.GestionnaireEnregistrements()) {
    if (!FGestionnaire)
        throw Exception("Table stockée sans gestionnaire d'enregistrements");
    if (AZezXi.FStockeCommandePris) {
        FGestionnairePropre = FGestionnaire;
        FEnregistrement = FGestionnaire->AllouerEnregistrement(AZezXi.Nom());
        return;
    }
    // A handler changed since: the kept record is of its layout no more.
    if (AZezXi.FStockeCommande && AZezXi.FGestionnaireStockeCommande != FGestionnaire) {
        AZezXi.FGestionnaireStockeCommande->LibererEnregistrement(AZezXi.FStockeCommande);
        AZezXi.FStockeCommande = nullptr;
    }
    if (!AZezXi.FStockeCommande) {
        AZezXi.FStockeCommande = FGestionnaire->AllouerEnregistrement(AZezXi.Nom());
        AZezXi.FGestionnaireStockeCommande = FGestionnaire;
    } else {
        FGestionnaire->ReinitialiserEnregistrement(AZezXi.FStockeCommande);
    }
    AZezXi.FStockeCommandePris = true;
    FGarde = true;
    FEnregistrement = AZezXi.FStockeCommande;
}

uint32_t TEnregistrementStockeCommande::Lire(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    const uint32_t ident = AFormateur.LireCardinal();
    FZezXi.LireEnregistrement(AFormateur, AFormat, FEnregistrement);
    return ident;
}

TEnregistrementStockeCommande::~TEnregistrementStockeCommande() {
    if (FGarde)
        FZezXi.FStockeCommandePris = false;
    else
        FGestionnaire->LibererEnregistrement(FEnregistrement);
}

// The record of one article command: the element's kept one when free, else a scratch record of
// the table; either is given back at the end of the command.
class TRecordCommande {
public:
    explicit TRecordCommande(TZezXi& AZezXi) : FZezXi(AZezXi) {
        TXiClientServeur_* xi = AZezXi.FXi;
        if (AZezXi.FRecordCommandePris) {
            FRecord = xi->AllouerArticle();
            return;
        }
        if (!AZezXi.FRecordCommande) {
            const TypeDescripteurArticle& d = xi->Descripteur();
            void* r = ::operator new(static_cast<size_t>(d.TailleContenu), std::align_val_t(8));
            std::memset(r, 0, static_cast<size_t>(d.TailleContenu));
            try {
                d.Construire(r);
            } catch (...) {
                ::operator delete(r, std::align_val_t(8));
                throw;
            }
            AZezXi.FRecordCommande = r;
            AZezXi.FDescripteurRecordCommande = &d;
        }
        AZezXi.FRecordCommandePris = true;
        FGarde = true;
        FRecord = AZezXi.FRecordCommande;
    }
    ~TRecordCommande() {
        if (FGarde)
            FZezXi.FRecordCommandePris = false;
        else
            FZezXi.FXi->LibererArticle(FRecord);
    }
    TRecordCommande(const TRecordCommande&) = delete;
    TRecordCommande& operator=(const TRecordCommande&) = delete;
    void* Get() const noexcept { return FRecord; }
    // The kept record holds the values of the command before: back to the empty record that a new
    // one is.
    void Vider() {
        if (FGarde)
            FZezXi.FXi->ViderContenu(FRecord);
    }

private:
    TZezXi& FZezXi;
    void* FRecord = nullptr;
    bool FGarde = false;
};

bool TZezXi::BaseDetachee() {
    return InfosZezBase() && (InfosZezBase()->GetOptions() & COptionBaseDetachee) != 0;
}

void TZezXi::Initialiser() {
    TCustomZezTable::Initialiser();
    if (FXi && !BaseDetachee() && !FAttache) {
        FXi->SetPersistance(TRef<IPersistanceXiComplete>(this));
        FAttache = true;
    }
}

void TZezXi::Detacher() {
    if (!FAttache)
        return;
    FAttache = false;
    if (FXi && FXi->GetPersistance().Get() == static_cast<IPersistanceXiComplete*>(this))
        FXi->SetPersistance({});
}

std::string TZezXi::NomClasseTable() {
    return FXi ? FXi->NomClasse() : std::string();
}

uint32_t TZezXi::NombreArticles() {
    return FXi ? FXi->NombreArticles() : 0;
}

bool TZezXi::EstLecture() {
    return InfosZezBase() && (InfosZezBase()->GetEtats() & (1u << CEtatLectureDonnees)) != 0;
}

void TZezXi::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    FNombreArticlesStockes = GetEnvoiPartielActif() ? 0 : NombreArticles();
    TCustomZezTable::SerialiserTout(AFormateur, AFormat);
}

TRef<IResultat> TZezXi::EcrireEntete(IFormatter& AFormateur) {
    uint32_t entete[2] = {FXi ? FXi->DernierIdent() : 0, FNombreArticlesStockes};
    AFormateur.EcrireBuffer(entete, sizeof(entete));
    return {};
}

TRef<IResultat> TZezXi::LireEntete(IFormatter& AFormateur) {
    uint32_t entete[2] = {0, 0};
    AFormateur.LireBuffer(entete, sizeof(entete));
    if (FXi && FXi->NombreArticles() > 0 && entete[1] != 0)
        throw EExceptionLectureFichier(ErreurZez(Formater(SLectureTableContenantArticles, {Nom()})));
    // Every article takes at least its marker: a count beyond the bytes left is a damaged block,
    // not a reason to loop.
    const int64_t restants = AFormateur.GetFlux().GetTaille() - AFormateur.GetFlux().GetPosition();
    if (static_cast<int64_t>(entete[1]) * 4 > restants)
        throw EExceptionLectureFichier(ErreurZez(Formater(SCanaryArticleNonVerifie, {Nom()})));
    // A local Ident is never given nor stored: such a counter would give local Idents, or wrap to 0.
    if (FXi && TXiClientServeur_::EstIdentLocal(entete[0]))
        throw EExceptionLectureFichier(
            ErreurZez(Formater(SLireEnteteDernierIdentLocal, {Nom(), static_cast<int64_t>(entete[0])})));
    if (FXi)
        FXi->SetDernierIdent(entete[0]);
    FNombreArticlesStockes = entete[1];
    return {};
}

TRef<IResultat> TZezXi::EcrireDonnees(IFormatter& AFormateur, TypeClasseFormatSerialisation AContexte) {
    if (!FXi || GetEnvoiPartielActif())
        return {};
    TRef<IResultat> r;
    int32_t rang = 0;
    for (uint32_t numero : FXi->NumerosDansOrdreIdent()) {
        ++rang;
        AjouterResultatSous(EcrireArticle(AFormateur, AContexte, numero, rang), r,
                            SErreurEcritureDonneesTable, {Nom()});
    }
    if (static_cast<uint32_t>(rang) != FNombreArticlesStockes)
        throw EExceptionEcritureFichier(ErreurZez(SErreurNombreArticlesEcrits));
    return r;
}

TRef<IResultat> TZezXi::EcrireArticle(IFormatter& AFormateur, TypeClasseFormatSerialisation AContexte,
                                      uint32_t ANumero, int32_t ARang) {
    TFlux& flux = AFormateur.GetFlux();
    const int64_t avant = flux.GetPosition();
    const void* contenu = TCustomXi::GetPtrContenuArticle(FXi, ANumero);
    if (!contenu) {
        AFormateur.EcrireLongWord(CMarqueurArticleNonEcrit);
        return ErreurZez(SDemandeEcritureArticleInexistant);
    }
    const uint32_t ident = FXi->IdentDeContenu(contenu);
    TRef<IResultat> r;
    if (TXiClientServeur_::EstIdentLocal(ident)) {
        r = ErreurZez(std::string(SArticleLocalPour) + FXi->NomClasse());
    } else {
        try {
            GestionnaireEnregistrements()->ReinitialiserEnregistrement(EnregistrementTravail());
            r = ConvertirMemoireVersStockage(contenu, EnregistrementTravail(), CGenreModification, ANumero);
        } catch (const EExceptionSerialisationArticle& e) {
            r = ErreurZez(e.what());
        } catch (const std::exception& e) {
            r = ErreurZez(std::string("Exception = ") + e.what());
        }
    }
    if (r) {
        AFormateur.EcrireLongWord(CMarqueurArticleNonEcrit);
    } else {
        AFormateur.EcrireLongWord(CMarqueurArticleEcrit);
        EcrireEnregistrement(AFormateur, AContexte, EnregistrementTravail());
    }
    if (FObservateurArticles)
        FObservateurArticles->NoterArticle(this, avant, flux.GetPosition(), ident, ARang,
                                           FNombreArticlesStockes);
    return r;
}

TRef<IResultat> TZezXi::LireDonnees(IFormatter& AFormateur, TypeClasseFormatSerialisation AContexte) {
    TRef<IResultat> r;
    // One scratch record for the whole block, emptied before each article as a new one would be.
    TArticleTemporaire temporaire(FXi);
    // The indexes take the block's articles at once at its end; a failure leaves them to do it at
    // their next use.
    FNomClasseLecture = NomClasse();
    if (FXi)
        FXi->DebuterAjoutsEnBloc(FNombreArticlesStockes);
    for (uint32_t rang = 1; rang <= FNombreArticlesStockes; ++rang) {
        if (rang > 1 && temporaire.Get())
            FXi->ViderContenu(temporaire.Get());
        TRef<IResultat> article = LireArticleDans(AFormateur, AContexte, static_cast<int32_t>(rang), temporaire.Get());
        if (article && (!r || r->NombreResultats() < CMaximumErreursLecture))
            AjouterResultatSous(article, r, SLireDonneeErreurChargement, {Nom()});
    }
    if (FXi)
        FXi->TerminerAjoutsEnBloc();
    return r;
}

TRef<IResultat> TZezXi::LireArticleDans(IFormatter& AFormateur, TypeClasseFormatSerialisation AContexte,
                                        int32_t ARang, void* AMemoire) {
    TFlux& flux = AFormateur.GetFlux();
    const int64_t position = flux.GetPosition();
    const uint32_t marqueur = AFormateur.LireLongWord();
    if (marqueur == CMarqueurArticleNonEcrit) {
        if (FObservateurArticles)
            FObservateurArticles->SetActif(false);
        if (InfosZezBase())
            InfosZezBase()->AjouterEtat(CEtatCommandesRejouees);
        return ErreurZez(Formater(SArticleNonEcrit, {Nom()}));
    }
    if (marqueur != CMarqueurArticleEcrit)
        throw EExceptionLectureFichier(ErreurZez(Formater(SCanaryArticleNonVerifie, {Nom()})));
    TRef<IResultat> r;
    try {
        LireEnregistrement(AFormateur, AContexte, EnregistrementTravail());
        if (FXi)
            FXi->InitialiserContenu(AMemoire);
        for (auto& action : FActionsPostLecture)
            action->Init();
        TRef<IResultat> conversion =
            ConvertirStockageVersMemoire(EnregistrementTravail(), AMemoire, CGenreCreation);
        uint32_t ident = 0;
        if (FXi) {
            ident = FXi->IdentDeContenu(AMemoire);
            if (FObservateurArticles)
                FObservateurArticles->NoterArticle(this, position, flux.GetPosition(), ident, ARang,
                                                   FNombreArticlesStockes);
        }
        if (conversion && Supports<IAbandonLectureArticle>(conversion.Get()))
            return {};
        AjouterResultatSous(conversion, r, SLireArticleErreurConvertion, {Nom()});
        if (!FXi)
            return r;
        if (ident == 0 || TXiClientServeur_::EstIdentLocal(ident)) {
            const std::string message =
                ident == 0 ? Formater(SLireArticleIdentNul, {Nom()})
                           : Formater(SLireArticleIdentLocal, {Nom(), static_cast<int64_t>(ident)});
            AjouterResultatSous(ErreurZez(message), r, SLireArticleErreurConvertion, {Nom()});
            return r;
        }
        if (FXi->DernierIdent() < ident)
            FXi->SetDernierIdent(ident);
        // The scratch record goes with this reading: the article takes its values.
        uint32_t numero = FXi->AjouterArticleDeplace(AMemoire);
        if (numero == 0 && FXi->HookEnErreur() && FXi->HookEnErreur()->CorrigerArticle(AMemoire))
            numero = FXi->AjouterArticleDeplace(AMemoire);
        if (numero != 0) {
            AjouterResultatSous(
                TraiterArticleLu(FNomClasseLecture, numero, TCustomXi::GetPtrContenuArticle(FXi, numero)), r,
                SLireArticleErreurConvertion, {Nom()});
            for (auto& action : FActionsPostLecture)
                AjouterResultatSous(action->DoExecuter(numero), r, SLireArticleErreurConvertion, {Nom()});
        } else {
            const std::string hook = FXi->HookEnErreur() ? FXi->HookEnErreur()->ToString() : std::string();
            AjouterResultatSous(ErreurZez(Formater(SLireArticleErreurCreation, {Nom(), hook})), r,
                                SLireArticleErreurConvertion, {Nom()});
        }
    } catch (const EExceptionDeserialisationArticle& e) {
        AjouterResultatSous(ErreurZez(e.what()), r, SLireArticleErreurConvertion, {Nom()});
    }
    return r;
}

void TZezXi::LireEnregistrement(IFormatter& AFormateur, TypeClasseFormatSerialisation AContexte,
                                void* AEnregistrement) {
    (void)AContexte;
    if (!InfosArticle().PersistanceChiffree) {
        GestionnaireEnregistrements()->LireEnregistrement(AEnregistrement, AFormateur);
        return;
    }
    TFluxMemoire& flux = *FluxPrive();
    try {
        const std::vector<uint8_t> chiffre = AFormateur.LireBytes();
        if (!InfosArticle().ChiffreurBase)
            throw Exception(SChiffreurNonAssigne);
        const std::vector<uint8_t> clair =
            InfosArticle().ChiffreurBase->Dechiffrer(chiffre, 0, InfosArticle().SensibiliteDonnees);
        flux.SetTaille(0);
        flux.Ecrire(clair.data(), clair.size());
        flux.SetPosition(0);
        FormateurPrive()->SetEncoding(AFormateur.GetEncoding());
        GestionnaireEnregistrements()->LireEnregistrement(AEnregistrement, *FormateurPrive());
        const bool complet = flux.Restants() == 0;
        flux.SetTaille(0);
        if (!complet)
            throw Exception("");
    } catch (...) {
        flux.SetTaille(0);
        throw EExceptionLectureFichier(nullptr);
    }
}

void TZezXi::EcrireEnregistrement(IFormatter& AFormateur, TypeClasseFormatSerialisation AContexte,
                                  const void* AEnregistrement) {
    (void)AContexte;
    if (!InfosArticle().PersistanceChiffree) {
        GestionnaireEnregistrements()->EcrireEnregistrement(AEnregistrement, AFormateur);
        return;
    }
    TFluxMemoire& flux = *FluxPrive();
    try {
        flux.SetTaille(0);
        flux.SetPosition(0);
        FormateurPrive()->SetEncoding(AFormateur.GetEncoding());
        GestionnaireEnregistrements()->EcrireEnregistrement(AEnregistrement, *FormateurPrive());
        if (!InfosArticle().ChiffreurBase)
            throw Exception(SChiffreurNonAssigne);
        const std::vector<uint8_t> chiffre =
            InfosArticle().ChiffreurBase->Chiffrer(flux.Octets(), InfosArticle().SensibiliteDonnees);
        flux.SetTaille(0);
        AFormateur.EcrireBytes(chiffre);
    } catch (const std::exception& e) {
        flux.SetTaille(0);
        throw EExceptionEcritureFichier(ErreurZez(e.what()));
    }
}

TRef<IResultat> TZezXi::ApresLecture() {
    if (!FXi)
        return {};
    if (FBaseXi)
        FBaseXi->CreerArticlesInitiaux(FXi->ClasseXi(), InfosZezBase() && InfosZezBase()->EstBaseRecue());
    TRef<IResultat> r;
    if (FConvertisseurs)
        AjouterResultatSous(FConvertisseurs->TraiterPostTable(FXi->ClasseXi()), r,
                            SErreurConvertisseursPostTable, {Nom()});
    return r;
}

// ---- IPersistanceXi ----

uint32_t TZezXi::Creer(const void* ARecord) {
    TArticleTemporaire record(FXi);
    FXi->CopierContenu(ARecord, record.Get());
    const uint32_t ident = FXi->IdentSuivant();
    FXi->AffecterIdent(record.Get(), ident);
    AvantCreation(record.Get(), ident);
    const uint32_t numero = FXi->AjouterArticle(record.Get());
    if (numero == 0) {
        TRef<TResultatBaseCreationImpossible> r = qv::Creer<TResultatBaseCreationImpossible>();
        r->SetZezXi(this);
        if (FXi->DerniereErreur() == cResultatAjoutRefuse && FXi->HookEnErreur())
            r->SetInfosRefus(FXi->HookEnErreur()->ToString());
        r->CreerException()->Lever();
    }
    FXi->SetDernierIdent(ident);
    EnregistrerCreation(numero);
    if (FSuiviModifications)
        FSuiviModifications->Ouvrir();
    ApresCreation(numero);
    return numero;
}

void TZezXi::Modifier(uint32_t ANumero, const void* ARecord) {
    AvantModification(ANumero, ARecord);
    if (!FXi->ModifierArticleVerifie(ANumero, ARecord, omvReferencesModifieesVerifiees)) {
        TRef<TResultatBaseModificationImpossible> r = qv::Creer<TResultatBaseModificationImpossible>();
        r->SetZezXi(this);
        if (FXi->DerniereErreur() == cResultatModificationRefusee && FXi->HookEnErreur())
            r->SetInfosRefus(FXi->HookEnErreur()->ToString());
        r->CreerException()->Lever();
    }
    EnregistrerModification(ANumero);
    if (FSuiviModifications)
        FSuiviModifications->Ouvrir();
    ApresModification(ANumero);
}

void TZezXi::Supprimer(std::span<const uint32_t> ANumeros) {
    std::exception_ptr exceptionAvant;
    try {
        AvantSuppression(ANumeros);
    } catch (...) {
        exceptionAvant = std::current_exception();
    }
    EnregistrerSuppression(ANumeros);
    if (!FXi->SupprimerArticles(ANumeros)) {
        TRef<TResultatBaseSuppressionImpossible> r = qv::Creer<TResultatBaseSuppressionImpossible>();
        r->SetZezXi(this);
        r->CreerException()->Lever();
    }
    if (exceptionAvant)
        std::rethrow_exception(exceptionAvant);
    if (FSuiviModifications)
        FSuiviModifications->Ouvrir();
    ApresSuppression(ANumeros);
}

// ---- Article commands ----

TRef<IResultat> TZezXi::AppliquerCommandeArticle(void* AStocke, uint8_t AGenre, uint32_t AIdent) {
    if (!FXi || (AGenre != CGenreCreation && AGenre != CGenreModification))
        return {};
    const bool lecture = EstLecture();
    if (lecture && AGenre == CGenreCreation && FBaseXi) {
        TGestionArticlesInitiauxEtCommandes* gestion = FBaseXi->GetGestionArticlesInitiauxEtCommandes();
        if (gestion && !gestion->SansCreationInitiale(FXi->ClasseXi()))
            throw EExceptionLectureConflitCommandeCreationArticleInitial(nullptr);
    }
    uint32_t numero = 0;
    if (AGenre == CGenreModification) {
        numero = FXi->ChercherNumeroParIdent(AIdent);
        if (numero == 0)
            return {};
    }
    TRecordCommande record(*this);
    if (AGenre == CGenreCreation) {
        record.Vider();
        FXi->InitialiserContenu(record.Get());
    } else {
        GarderChampsNonConvertis(TCustomXi::GetPtrContenuArticle(FXi, numero), record.Get());
    }
    TRef<IResultat> conversion = ConvertirStockageVersMemoire(AStocke, record.Get(), AGenre);
    if (!lecture && AGenre == CGenreCreation && conversion && conversion->EstErreur())
        throw EExceptionArretClientNecessaire(ErreurZez(conversion->GetMessage()));
    if (!lecture) {
        if (AGenre == CGenreCreation)
            SansException([&] { AvantCreation(record.Get(), 0); });
        else
            SansException([&] { AvantModification(numero, record.Get()); });
    }
    const uint32_t ident = FXi->IdentDeContenu(record.Get());
    // The record is the command's: the article takes its values.
    if (AGenre == CGenreCreation) {
        numero = FXi->AjouterArticleDeplace(record.Get());
        if (numero == 0)
            return ErreurZez(Formater(SImpossibleCreerArticle, {Nom(), -FXi->DerniereErreur()}));
        if (FXi->DernierIdent() < ident && TXiClientServeur_::EstIdentNonLocal(ident))
            FXi->SetDernierIdent(ident);
        if (lecture)
            return TraiterArticleLu(NomClasse(), numero, TCustomXi::GetPtrContenuArticle(FXi, numero));
        SansException([&] { ApresCreation(numero); });
        return {};
    }
    if (FXi->DernierIdent() < ident && TXiClientServeur_::EstIdentNonLocal(ident))
        FXi->SetDernierIdent(ident);
    if (!FXi->ModifierArticleVerifie(numero, record.Get(), omvReferencesModifieesVerifiees | omvRecordDeplace))
        return ErreurZez(Formater(SImpossibleModifierArticle, {Nom(), -FXi->DerniereErreur()}));
    if (lecture)
        return TraiterArticleLu(NomClasse(), numero, TCustomXi::GetPtrContenuArticle(FXi, numero));
    SansException([&] { ApresModification(numero); });
    return {};
}

TRef<IResultat> TZezXi::AppliquerCommandeSuppression(std::span<const uint32_t> ANumeros) {
    if (!FXi)
        return {};
    const bool lecture = EstLecture();
    if (!lecture)
        SansException([&] { AvantSuppression(ANumeros); });
    if (!FXi->SupprimerArticles(ANumeros))
        return ErreurZez(
            Formater(ANumeros.size() > 1 ? SImpossibleSupprimerArticles : SImpossibleSupprimerArticle,
                     {Nom(), -FXi->DerniereErreur()}));
    if (!lecture)
        SansException([&] { ApresSuppression(ANumeros); });
    return {};
}

void TZezXi::GarderChampsNonConvertis(const void* AActuel, void* ARecord) {
    FXi->CopierContenu(AActuel, ARecord);
}

void TZezXi::CopierArticlePourCommande(uint32_t ANumero, uint32_t& AIdent, void* AStocke) {
    const void* contenu = FXi ? TCustomXi::GetPtrContenuArticle(FXi, ANumero) : nullptr;
    if (!contenu) {
        AIdent = 0;
        return;
    }
    AIdent = FXi->IdentDeContenu(contenu);
    GestionnaireEnregistrements()->ReinitialiserEnregistrement(AStocke);
    ConvertirMemoireVersStockage(contenu, AStocke, CGenreModification, ANumero);
}

// ---- For the layouts ----

void TZezXi::SignalerErreurDeserialisation(TRef<IResultat>& AResultat, const std::string& ATexte) {
    AjouterResultatSous(ErreurZez(ATexte), AResultat, SErreurConversionDeserialisationNomClasse,
                        {Nom(), std::string(NomClasse())});
}

void TZezXi::ErreurConversionSerialisation(TRef<IResultat>& AResultat, const std::string& ATexte) {
    AjouterResultatSous(ErreurZez(ATexte), AResultat, SErreurConversionSerialisation, {Nom()});
}

namespace {
IChiffreurBase& ChiffreurDeTable(TXiClientServeur_* AXi, const TypeInfosArticle& AInfos) {
    IChiffreurBase* c =
        AXi && AXi->GetChiffreurBase() ? AXi->GetChiffreurBase().Get() : AInfos.ChiffreurBase.Get();
    if (!c)
        throw Exception(SChiffreurNonAssigne);
    return *c;
}
} // namespace

TypeChaineChiffree TZezXi::EnChaineChiffree(const TypeZezChaineChiffree& AValeur) {
    if (AValeur.FValeurChiffree.Longueur() == 0)
        return {};
    return AValeur.EnChaineChiffree(ChiffreurDeTable(FXi, InfosArticle()));
}

TypeChaineChiffreeSensible TZezXi::EnChaineChiffreeSensible(const TypeZezChaineChiffreeSensible& AValeur,
                                                            bool AEcritSensible) {
    if (AValeur.FValeurChiffree.Longueur() == 0)
        return {};
    return AValeur.EnChaineChiffreeSensible(ChiffreurDeTable(FXi, InfosArticle()), AEcritSensible);
}

void TZezXi::VerifierValeurEnumeree(int64_t AValeur, const TInfoType* AType, TRef<IResultat>& AResultat) {
    const TInfoType* type = AType && AType->Genre == TypeGenreType::Ensemble ? AType->Element : AType;
    if (!AType || (AType->Genre != TypeGenreType::Enumeration && AType->Genre != TypeGenreType::Ensemble) ||
        !type)
        ErreurConversionSerialisation(AResultat, "AValeur doit être un énuméré ou un ensemble");
    else if (type->Ordinal != TypeOrdinal::U8)
        ErreurConversionSerialisation(AResultat, "Valeur de TOrdType non gérée");
    else if (AValeur < type->Min || AValeur > type->Max)
        ErreurConversionSerialisation(AResultat, "Valeur hors limites");
}

namespace {

// The shared rule of the two conversions: 0 stays 0 unless a value is required, a value the target
// table lacks gives the default when one is allowed, else an error under the converted table.
uint32_t ConvertirValeur(TXiClientServeur_* ACible, uint32_t AValeur, uint32_t AConvertie, bool AObligatoire,
                         TXiClientServeur_* ATableConvertie, TRef<IResultat>& AResultat, bool ADefautAutorise,
                         uint32_t ADefaut, const char* ANomValeur, const char* ATitre) {
    if (AValeur != 0) {
        if (AConvertie != 0)
            return AConvertie;
    } else if (!AObligatoire) {
        return 0;
    }
    if (ADefautAutorise)
        return ADefaut;
    const std::string cible =
        ACible ? std::string("Article inexistant ") + ACible->NomClasse() : "Table inexistante";
    TRef<IResultat> erreur =
        ErreurZez(Formater("%s - %s = %d", {cible, std::string(ANomValeur), static_cast<int64_t>(AValeur)}));
    if (ATableConvertie)
        AjouterResultatSous(erreur, AResultat, ATitre, {std::string(ATableConvertie->NomClasse())});
    else
        AjouterResultatSous(erreur, AResultat, "Table obsolète et supprimée");
    return 0;
}

} // namespace

uint32_t TZezXi::ConvertirIdentEnNumero(TXiClientServeur_* ACible, uint32_t AIdent, bool AObligatoire,
                                        TXiClientServeur_* ATableConvertie, TRef<IResultat>& AResultat,
                                        bool ADefautAutorise, uint32_t ADefaut) {
    const uint32_t numero = AIdent != 0 && ACible ? ACible->ChercherNumeroParIdent(AIdent) : 0;
    return ConvertirValeur(ACible, AIdent, numero, AObligatoire, ATableConvertie, AResultat, ADefautAutorise,
                           ADefaut, "IDENT", SErreurConversionDeserialisation);
}

uint32_t TZezXi::ConvertirNumeroEnIdent(TXiClientServeur_* ACible, uint32_t ANumero, bool AObligatoire,
                                        TXiClientServeur_* ATableConvertie, TRef<IResultat>& AResultat,
                                        bool ADefautAutorise, uint32_t ADefaut) {
    const uint32_t ident = ANumero != 0 && ACible ? ACible->GetIdent(ANumero) : 0;
    return ConvertirValeur(ACible, ANumero, ident, AObligatoire, ATableConvertie, AResultat, ADefautAutorise,
                           ADefaut, "Numero", SErreurConversionSerialisation);
}

// ---- TPersistanceBidonPourIdentsAuto ----

uint32_t TPersistanceBidonPourIdentsAuto::Creer(const void* ARecord) {
    TArticleTemporaire record(FXi);
    FXi->CopierContenu(ARecord, record.Get());
    const uint32_t ident = FXi->ProchainIdent();
    FXi->AffecterIdent(record.Get(), ident);
    const uint32_t numero = FXi->AjouterArticle(record.Get());
    if (numero == 0) {
        FXi->SetDernierIdent(ident - 1);
        throw EExceptionCreationImpossible(FXi);
    }
    return numero;
}

void TPersistanceBidonPourIdentsAuto::Modifier(uint32_t ANumero, const void* ARecord) {
    if (!FXi->ModifierArticleVerifie(ANumero, ARecord, omvReferencesModifieesVerifiees))
        throw EExceptionModificationImpossible();
}

void TPersistanceBidonPourIdentsAuto::Supprimer(std::span<const uint32_t> ANumeros) {
    if (!FXi->SupprimerArticles(ANumeros))
        throw EExceptionArticleInexistant(FXi, ANumeros.empty() ? 0 : ANumeros.front());
}

std::string TPersistanceBidonPourIdentsAuto::GetNom() {
    return std::string(FXi->NomClasse()) + "_tmp";
}

} // namespace qv
