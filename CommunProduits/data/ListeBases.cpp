#include "CommunProduits/data/ListeBases.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/data/TableXi.h"

#include <algorithm>
#include <array>
#include <exception>

namespace qv {

namespace {

constexpr std::array<const char*, 3> CNomsEvenementsListeBase = {"ELB_AjoutCreation", "ELB_AjoutManuel",
                                                                 "ELB_Suppression"};

std::string SansDossier(const std::string& ANom) {
    const size_t p = ANom.find_last_of('/');
    return p == std::string::npos ? ANom : ANom.substr(p + 1);
}

std::string Dossier(const std::string& ANom) {
    const size_t p = ANom.find_last_of('/');
    return p == std::string::npos ? std::string() : ANom.substr(0, p + 1);
}

} // namespace

// ---- TPublisherListeBases ----

std::vector<std::string> TPublisherListeBases::EvenementListeBases(TypeEvenementListeBase AEvt) {
    return {CNomsEvenementsListeBase.at(AEvt)};
}

void TPublisherListeBases::NotifierEvenementListeBases(TypeEvenementListeBase AEvt, void* AArg) {
    const std::vector<std::string> chemin = EvenementListeBases(AEvt);
    Notifier(chemin, AArg);
}

bool TPublisherListeBases::QuelEvenementListeBases(std::string_view AMorceauEvt,
                                                   TypeEvenementListeBase& AEvt) {
    for (size_t i = 0; i < CNomsEvenementsListeBase.size(); ++i)
        if (AMorceauEvt == CNomsEvenementsListeBase[i]) {
            AEvt = static_cast<TypeEvenementListeBase>(i);
            return true;
        }
    return false;
}

// ---- TListeZezBases ----

TListeZezBases::TListeZezBases(TRef<IGestionTraitementDiffere> AGestionTraitementDiffere)
    : TImplemente(true), FPublisher(std::make_unique<TPublisherListeBases>()),
      FGestionTraitementDiffere(std::move(AGestionTraitementDiffere)) {}

TListeZezBases::~TListeZezBases() {
    try {
        LibererBases();
    } catch (...) {
        // Nothing can be raised from here; every base has gone anyway.
    }
    FPublisher.reset();
}

TZezBase* TListeZezBases::BasePubliee() {
    return FInstanciateur ? FInstanciateur->GetBasePubliee() : nullptr;
}

TypeEmplacementBase* TListeZezBases::Emplacement(int32_t ARang) const noexcept {
    if (ARang < 0 || ARang >= NombreEmplacements())
        return nullptr;
    return FEmplacements[static_cast<size_t>(ARang)].get();
}

TZezBase* TListeZezBases::CreerBase(int32_t ARang, IInstanciateurBase* AInstanciateur) {
    if (ARang < 0)
        throw ERangeError(Formater(SRangDeBaseNegatif, {ARang}));
    if (ZezBase(ARang))
        throw EListError(Formater(SRangDeBaseOccupe, {ARang}));
    IInstanciateurBase* instanciateur = AInstanciateur ? AInstanciateur : FInstanciateur.Get();
    if (!instanciateur)
        throw EListError(SAucunInstanciateurBase);
    // The tables of different bases number their articles from different values.
    if (OptionsLibrairies.xi.decalagenumeros == cDecalageFixe)
        TCustomXi::SetCompteurDecalageNumeros(static_cast<uint32_t>(ARang) * 100000u + 10000u);
    while (NombreEmplacements() <= ARang)
        FEmplacements.push_back(std::make_unique<TypeEmplacementBase>());
    TypeEmplacementBase nouveau;
    try {
        instanciateur->CreerBases(ARang, nouveau.BaseXi, nouveau.ZezBase);
    } catch (...) {
        try {
            Vider(nouveau);
        } catch (...) {
        }
        throw;
    }
    TypeEmplacementBase& e = *FEmplacements[static_cast<size_t>(ARang)];
    e.ZezBase = std::move(nouveau.ZezBase);
    e.BaseXi = std::move(nouveau.BaseXi);
    FPublisher->NotifierEvenementListeBases(ELB_AjoutCreation, &e);
    return e.ZezBase.Get();
}

TZezBase* TListeZezBases::ZezBase(int32_t ARang) {
    TypeEmplacementBase* e = Emplacement(ARang);
    return e ? e->ZezBase.Get() : nullptr;
}

TBaseXi* TListeZezBases::BaseXi(int32_t ARang) {
    TypeEmplacementBase* e = Emplacement(ARang);
    return e ? e->BaseXi.get() : nullptr;
}

void TListeZezBases::Vider(TypeEmplacementBase& AEmplacement) {
    std::exception_ptr erreur;
    if (TRef<TZezBase> z = std::move(AEmplacement.ZezBase)) {
        try {
            z->Detruire();
        } catch (...) {
            erreur = std::current_exception();
        }
        z = nullptr;
    }
    AEmplacement.BaseXi.reset();
    if (erreur)
        std::rethrow_exception(erreur);
}

bool TListeZezBases::SupprimerBase(int32_t ARang) {
    TypeEmplacementBase* e = Emplacement(ARang);
    if (!e || !e->ZezBase)
        return false;
    FPublisher->NotifierEvenementListeBases(ELB_Suppression, e);
    Vider(*e);
    return true;
}

int32_t TListeZezBases::RangDeBase(TZezBase* ABase) {
    if (!ABase)
        return -1;
    for (int32_t i = 0; i < NombreEmplacements(); ++i)
        if (FEmplacements[static_cast<size_t>(i)]->ZezBase.Get() == ABase)
            return i;
    return -1;
}

TZezBase* TListeZezBases::BaseChargeeDe(int32_t ARang) {
    TZezBase* z = ZezBase(ARang);
    return z && z->EstChargee() ? z : nullptr;
}

bool TListeZezBases::BaseChargee(int32_t ARang) {
    return BaseChargeeDe(ARang) != nullptr;
}

bool TListeZezBases::BaseModifiee(int32_t ARang) {
    TZezBase* z = ZezBase(ARang);
    return z && z->EstModifiee();
}

std::string TListeZezBases::NomFichierBase(int32_t ARang) {
    TZezBase* z = BaseChargeeDe(ARang);
    return z ? SansDossier(z->NomFichier()) : std::string();
}

std::string TListeZezBases::NomAffichageBase(int32_t ARang) {
    TZezBase* z = BaseChargeeDe(ARang);
    return z ? z->GetNomAffichage() : std::string();
}

std::string TListeZezBases::RepertoireBase(int32_t ARang) {
    TZezBase* z = BaseChargeeDe(ARang);
    return z ? Dossier(z->NomFichier()) : std::string();
}

int32_t TListeZezBases::PremierRangLibre(int32_t ARangAEviter) {
    for (int32_t i = 0; i < NombreEmplacements(); ++i)
        if (i != ARangAEviter && !FEmplacements[static_cast<size_t>(i)]->ZezBase)
            return i;
    const int32_t n = NombreEmplacements();
    return n == ARangAEviter ? n + 1 : n;
}

void TListeZezBases::LibererBases() {
    std::exception_ptr erreur;
    for (std::unique_ptr<TypeEmplacementBase>& e : FEmplacements) {
        try {
            Vider(*e);
        } catch (...) {
            if (!erreur)
                erreur = std::current_exception();
        }
    }
    if (erreur)
        std::rethrow_exception(erreur);
}

// ---- TAbonneurEvenementListeZezBase ----

TAbonneurEvenementListeZezBase::TAbonneurEvenementListeZezBase(IListeZezBases* AListeZezBases,
                                                               int32_t ARangBase,
                                                               TFctEvenementZezBase AFctEvenementZezBase,
                                                               TFctSessionTravail AFctSessionTravail)
    : FListeZezBases(AListeZezBases), FRangBase(ARangBase), FFctEvenementZezBase(AFctEvenementZezBase),
      FFctSessionTravail(AFctSessionTravail) {
    FListeZezBases->Publisher().AbonnerATout(
        CallbackMethode<&TAbonneurEvenementListeZezBase::SurEvenementListe>(this));
}

TAbonneurEvenementListeZezBase::~TAbonneurEvenementListeZezBase() {
    FListeZezBases->Publisher().Desabonner(
        CallbackMethode<&TAbonneurEvenementListeZezBase::SurEvenementListe>(this), TPublisher::TypeChemin{});
    for (TZezBase* suivie : FBasesSuivies) {
        const int32_t rang = FListeZezBases->RangDeBase(suivie);
        if (rang < 0)
            continue;
        TGestionnaireInvocateursMultiples& g = FListeZezBases->ZezBase(rang)->GestionnaireEvenements();
        g.GetInvocateur<TEvenementZezBase>().Desabonner(FFctEvenementZezBase);
        if (FFctSessionTravail.Code)
            g.GetInvocateur<TSessionDeTravailChangeEvent>().Desabonner(FFctSessionTravail);
    }
}

void TAbonneurEvenementListeZezBase::SurEvenementListe(TPublisher&, std::span<const std::string> AEvenement,
                                                       void* AArg) {
    auto* e = static_cast<TypeEmplacementBase*>(AArg);
    if (!e || !e->ZezBase || AEvenement.empty())
        return;
    TZezBase& base = *e->ZezBase;
    if (FRangBase != -1 && static_cast<uint32_t>(FRangBase) != base.GetNumeroBase())
        return;
    TypeEvenementListeBase evt;
    if (!TPublisherListeBases::QuelEvenementListeBases(AEvenement[0], evt))
        return;
    TGestionnaireInvocateursMultiples& g = base.GestionnaireEvenements();
    switch (evt) {
    case ELB_AjoutCreation:
    case ELB_AjoutManuel:
        if (FFctEvenementZezBase.Code)
            g.GetInvocateur<TEvenementZezBase>().Abonner(FFctEvenementZezBase);
        if (FFctSessionTravail.Code)
            g.GetInvocateur<TSessionDeTravailChangeEvent>().Abonner(FFctSessionTravail);
        if (std::find(FBasesSuivies.begin(), FBasesSuivies.end(), &base) == FBasesSuivies.end())
            FBasesSuivies.push_back(&base);
        break;
    case ELB_Suppression:
        if (FFctSessionTravail.Code)
            g.GetInvocateur<TSessionDeTravailChangeEvent>().Desabonner(FFctSessionTravail);
        std::erase(FBasesSuivies, &base);
        break;
    }
}

// ---- TZezSessionDeTravail ----

TZezSessionDeTravail::TZezSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire,
                                           IInfosZezBase* AZezBase, TBaseXi* ABaseXi)
    : TImplemente(true), FGestionnaire(AGestionnaire), FZezBase(AZezBase), FBaseXi(ABaseXi) {}

bool TZezSessionDeTravail::PeutOuvrir(bool, bool, bool) {
    return !FBaseXi || !FBaseXi->DrapeauBaseTrans();
}

void TZezSessionDeTravail::Annoncer() {
    if (!FGestionnaire)
        return;
    if (auto* i = FGestionnaire->InvocateurExistant<TSessionDeTravailChangeEvent>())
        i->Invoquer(this);
}

void TZezSessionDeTravail::Ouvrir(bool AForcer, bool AAvecControle, bool ASilencieux) {
    if (FOuverte || !PeutOuvrir(AForcer, AAvecControle, ASilencieux))
        return;
    FOuverte = true;
    Annoncer();
}

void TZezSessionDeTravail::Fermer() {
    if (!FOuverte)
        return;
    FOuverte = false;
    Annoncer();
}

} // namespace qv
