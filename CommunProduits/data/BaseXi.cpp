#include "CommunProduits/data/BaseXi.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/JournalException.h"

namespace qv {

namespace {

IFournisseurChiffreurs& Fournisseur(const TRef<IFournisseurChiffreurs>& AFournisseur) {
    if (!AFournisseur)
        throw Exception("Chiffreur non assigné");
    return *AFournisseur;
}

TRef<IFournisseurChiffreurs> FournisseurDe(const TRef<IChiffreurBase>& AChiffreur) {
    return Supports<IFournisseurChiffreurs>(AChiffreur);
}

} // namespace

// ---- TRequetesXi ----

TRef<IFournisseurChiffreurs> TRequetesXi::GetFournisseurChiffreurs() const {
    return FournisseurDe(FChiffreurBase);
}

std::string TRequetesXi::EnChaineEnClair(const TypeChaineChiffree& AValeur) const {
    return AValeur.EnClair(Fournisseur(GetFournisseurChiffreurs()));
}

std::string TRequetesXi::EnChaineEnClairSensible(const TypeChaineChiffreeSensible& AValeur) const {
    return AValeur.EnClair(Fournisseur(GetFournisseurChiffreurs()));
}

// ---- TypeTransactionBaseXi ----

void TypeTransactionBaseXi::Debuter(TBaseXi& ABase) {
    Base = &ABase;
    Objets = &ABase.FObjetsTransactionnels;
    NombreTables = 0;
    for (const TRef<TXiClientServeur_>& xi : ABase.FTables) {
        xi->DebuterTransaction();
        ++NombreTables;
    }
    Objets->DebuterTransaction();
}

void TypeTransactionBaseXi::Valider() {
    if (!Base)
        return;
    TypeTransactionBaseXi t = *this;
    Oublier();
    for (int32_t i = 0; i < t.NombreTables; ++i)
        t.Base->FTables[static_cast<size_t>(i)]->ValiderTransaction();
    t.Objets->ValiderTransaction();
}

void TypeTransactionBaseXi::Annuler() {
    if (!Base)
        return;
    TypeTransactionBaseXi t = *this;
    Oublier();
    for (int32_t i = 0; i < t.NombreTables; ++i)
        t.Base->FTables[static_cast<size_t>(i)]->AnnulerTransaction();
    t.Objets->AnnulerTransaction();
}

// ---- TGestionArticlesInitiauxEtCommandes ----

std::vector<uint32_t> TGestionArticlesInitiauxEtCommandes::CompterArticles() const {
    std::vector<uint32_t> compteurs;
    compteurs.reserve(static_cast<size_t>(FBase->NombreXi()));
    for (int32_t i = 0; i < FBase->NombreXi(); ++i)
        compteurs.push_back(FBase->GetXiParIndice(i)->NombreArticles());
    return compteurs;
}

void TGestionArticlesInitiauxEtCommandes::NoterTablesAccrues(const std::vector<uint32_t>& ACompteurs) {
    for (int32_t i = 0; i < FBase->NombreXi(); ++i) {
        TXiClientServeur_* xi = FBase->GetXiParIndice(i);
        const uint32_t avant =
            static_cast<size_t>(i) < ACompteurs.size() ? ACompteurs[static_cast<size_t>(i)] : 0;
        if (xi->NombreArticles() > avant)
            FClasses.insert(xi->ClasseXi());
    }
}

// ---- TBaseXi ----

TBaseXi::TBaseXi(uint32_t ANumeroBase)
    : FExtensions(std::make_unique<TDictionnaireExtensions>()),
      FObjets(std::make_unique<TDictionnaireObjetParClasse>(true)), FNumeroBase(ANumeroBase),
      FPublisher(std::make_unique<TPublisherBaseXi>(this)), FChiffreurBase(Creer<TChiffreurBase>()) {}

TBaseXi::~TBaseXi() {
    FExtensions->Vider();
    FExtensions.reset();
    FObjets.reset();
    FGestionnairesArticlesInitiaux.clear();
    FObjetsTransactionnels = TListeObjetsTransactionnels();
    FRequetes.clear();
    FTablesParClasse.clear();
    FTablesParClasseParente.clear();
    FTables.clear();
    FParametres.clear();
    FPublisher.reset();
}

void TBaseXi::Construire() {
    if (FConstruite)
        return;
    FConstruite = true;
    CreerParametres();
    CreerTables();
    CreerAssociationsGenres();
    CreerRequetes();
    CreerRequetesVisu();
    for (const TRef<TXiClientServeur_>& xi : FTables)
        xi->SetAssocGenres(&FAssoc);
    // Every table exists and the kind map is complete before the first reference is declared.
    for (const TRef<TXiClientServeur_>& xi : FTables)
        xi->DeclarerReferences();
    for (const TRef<TRequetesXi>& r : FRequetes)
        r->SetAssocGenres(&FAssoc);
}

void TBaseXi::AjouterParametres(TParametresBase* AParametres) {
    FParametres.emplace_back(AParametres);
    AParametres->SetPublisher(FPublisher.get());
    AParametres->SetExtensions(FExtensions.get());
    AParametres->SetChiffreurBase(FChiffreurBase);
}

void TBaseXi::AjouterXi(TXiClientServeur_* AXi) {
    FTables.emplace_back(AXi);
    FTablesParClasse[AXi->ClasseXi()] = AXi;
    AXi->SetExtensions(FExtensions.get());
    AXi->SetChiffreurBase(FChiffreurBase);
}

void TBaseXi::AjouterRequetes(TRequetesXi* ARequetes) {
    FRequetes.emplace_back(ARequetes);
    ARequetes->SetExtensions(FExtensions.get());
    ARequetes->SetChiffreurBase(FChiffreurBase);
    for (TObjetTransactionnel* o : ARequetes->ObjetsTransactionnels())
        AjouterObjetsTransactionnels(o);
}

TXiClientServeur_* TBaseXi::GetXiParIndice(int32_t AIndice) const {
    if (AIndice < 0 || static_cast<size_t>(AIndice) >= FTables.size())
        throw EListError(Formater("Index de liste hors limites (%d)", {AIndice}));
    return FTables[static_cast<size_t>(AIndice)].Get();
}

TXiClientServeur_* TBaseXi::GetXi(TClassXiCS AClasse) const {
    auto it = FTablesParClasse.find(AClasse);
    return it == FTablesParClasse.end() ? nullptr : it->second;
}

TXiClientServeur_* TBaseXi::GetXiDeClasse(TClassXiCS AClasse) {
    if (TXiClientServeur_* xi = GetXi(AClasse))
        return xi;
    auto it = FTablesParClasseParente.find(AClasse);
    if (it != FTablesParClasseParente.end())
        return it->second;
    for (const TRef<TXiClientServeur_>& xi : FTables)
        if (HeriteDe(xi->ClasseXi(), AClasse)) {
            FTablesParClasseParente[AClasse] = xi.Get();
            return xi.Get();
        }
    return nullptr;
}

bool TBaseXi::ServiceRecense(const TGuid& AGuid) const {
    return FInterlocuteur && FInterlocuteur->GetListeProxies().ProxyRecense(AGuid);
}

bool TBaseXi::TryGetServiceDeGuid(const TGuid& AGuid, void** AService) const {
    *AService = nullptr;
    return FInterlocuteur && FInterlocuteur->GetListeProxies().TryGetServiceDeGuid(AGuid, AService);
}

void* TBaseXi::GetServiceDeGuid(const TGuid& AGuid) const {
    void* p = nullptr;
    if (!TryGetServiceDeGuid(AGuid, &p))
        throw EProxyNonRecense_GraveNePasIgnorer(Formater(SServiceNonRecense, {AGuid.ToString()}));
    return p;
}

TRef<IFournisseurChiffreurs> TBaseXi::GetFournisseurChiffreurs() const {
    return FournisseurDe(FChiffreurBase);
}

TypeChaineChiffree TBaseXi::EnChaineChiffree(std::string_view AClair) const {
    return TypeChaineChiffree::Create(AClair, Fournisseur(GetFournisseurChiffreurs()));
}

std::string TBaseXi::EnChaineEnClair(const TypeChaineChiffree& AValeur) const {
    return AValeur.EnClair(Fournisseur(GetFournisseurChiffreurs()));
}

TypeChaineChiffreeSensible TBaseXi::EnChaineChiffreeSensible(std::string_view AClair) const {
    return TypeChaineChiffreeSensible::Create(AClair, Fournisseur(GetFournisseurChiffreurs()));
}

std::string TBaseXi::EnChaineEnClairSensible(const TypeChaineChiffreeSensible& AValeur) const {
    return AValeur.EnClair(Fournisseur(GetFournisseurChiffreurs()));
}

void TBaseXi::DeclarerGestionnaireArticlesInitiaux(TClassXiCS AClasse,
                                                   IGestionnaireArticlesInitiaux* AGestionnaire) {
    FGestionnairesArticlesInitiaux[AClasse] = AGestionnaire;
    if (AGestionnaire)
        AGestionnaire->SetContexte(FContexteArticlesInitiaux.Get());
}

void TBaseXi::SetContexteArticlesInitiaux(IContexteArticlesInitiaux* AContexte) {
    for (auto& [classe, gestionnaire] : FGestionnairesArticlesInitiaux)
        if (gestionnaire)
            gestionnaire->SetContexte(AContexte);
    FContexteArticlesInitiaux = AContexte;
}

void TBaseXi::CreerArticlesInitiaux(TClassXiCS AClasse, bool ABaseRecue) {
    if (!AClasse) {
        // By index: a manager could register tables of its own meanwhile, never remove one.
        for (size_t i = 0; i < FTables.size(); ++i)
            CreerArticlesInitiaux(FTables[i]->ClasseXi(), ABaseRecue);
        return;
    }
    auto it = FGestionnairesArticlesInitiaux.find(AClasse);
    TXiClientServeur_* xi = GetXi(AClasse);
    if (it == FGestionnairesArticlesInitiaux.end() || !it->second || !xi)
        return;
    const auto nombre = static_cast<int32_t>(xi->NombreArticles());
    TGestionArticlesInitiauxEtCommandes* gestion = GetGestionArticlesInitiauxEtCommandes();
    std::vector<uint32_t> compteurs;
    if (gestion)
        compteurs = gestion->CompterArticles();
    // The manager is held: it may unregister itself while it runs.
    TRef<IGestionnaireArticlesInitiaux> gestionnaire = it->second;
    ExecuterGestionnaireArticlesInitiaux(*gestionnaire, ABaseRecue, nombre);
    if (gestion)
        gestion->NoterTablesAccrues(compteurs);
}

void TBaseXi::PurgerArticlesNonReferences() {
    for (TClassXiCS classe : ClassesAPurger()) {
        TXiClientServeur_* xi = GetXi(classe);
        if (!xi)
            continue;
        for (uint32_t numero : xi->GetNumerosArticles()) {
            try {
                if (xi->ArticleExiste(numero) && xi->NombreReferencants(numero) == 0)
                    xi->Supprimer(numero);
            } catch (const std::exception& E) {
                JournaliserExceptionGlobale(E, "PurgerArticlesNonReferences");
            } catch (...) {
                JournaliserMessageGlobal("PurgerArticlesNonReferences", "exception inconnue");
            }
        }
    }
}

void TBaseXi::ViderBase() {
    for (const TRef<TXiClientServeur_>& xi : FTables)
        xi->Vider();
    FObjetsTransactionnels.Vider();
}

void TBaseXi::LibererValeursInterditesTables() {
    for (const TRef<TXiClientServeur_>& xi : FTables)
        xi->LibererValeursInterdites();
}

TRef<ITransactionZezBase> TBaseXi::DebuterTransaction(bool ASimulation) {
    if (!FBaseTrans)
        throw EBaseSansTransaction(SBaseSansAccesTransactions);
    return FBaseTrans->DebuterTransaction(ASimulation);
}

} // namespace qv
