#include "CommunProduits/data/ZezBase.h"

#include "CommunProduits/base/AleatoireCodes.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

TFabriqueCommandesModifications GFabriqueCommandesModifications = nullptr;

bool GuidInferieur(const TGuid& A, const TGuid& B) noexcept {
    return std::memcmp(&A, &B, sizeof(TGuid)) < 0;
}

} // namespace

void SetFabriqueCommandesModifications(TFabriqueCommandesModifications AFabrique) noexcept {
    GFabriqueCommandesModifications = AFabrique;
}

// ---- Command filter ----

void TFiltreCiblesCommandesModification::SurSuppressionIdentifiantImage(const TGuid& AIdentifiant) {
    FBase->RetirerCibleCommandes(AIdentifiant);
}

void TFiltreCiblesCommandesModification::SurEnvoiNotification(IInterlocuteur*, const TGuid& AIdCible,
                                                              int32_t AAutorisations, bool& AAutoriserEnvoi) {
    if (AAutoriserEnvoi && (static_cast<uint32_t>(AAutorisations) & CDrapeauCommandesModification) != 0)
        AAutoriserEnvoi = FBase->EstCibleCommandes(AIdCible);
}

// ---- TZezBase ----

TZezBase::TZezBase(uint32_t ANumeroBase, TBaseXi* ABaseXi, uint8_t AOptions,
                   TRef<IPersonnalisationZezBase> APersonnalisation,
                   TRef<IInformationApplication> AInformationApplication)
    : TImplemente(true),
      FGestionnaireEvenements(std::make_unique<TGestionnaireInvocateursMultiples>(geiPoursuivre)),
      FInformationApplication(std::move(AInformationApplication)), FOptions(AOptions),
      FNumeroBase(ANumeroBase) {
    if (!(AOptions & COptionBaseDetachee))
        FPersonnalisation = APersonnalisation;
    // A detached base holds no customisation but still takes its formats and its own base file from
    // the one given: a clone writes a copy into a file of its own.
    IPersonnalisationZezBase* personnalisation = APersonnalisation.Get();
    if (personnalisation)
        FListeFormateurs = personnalisation->GetListeFormateurs();
    if (ABaseXi)
        FChiffreur = ABaseXi->GetChiffreurBase();
    SetBaseXi(ABaseXi);
    if (personnalisation) {
        FContexteSerialisation = personnalisation->GetContexteSerialisation();
        FFichier = personnalisation->CreerFichierZezBase(this);
        if (FFichier) {
            FFichier->SetNomFichier(FNomFichier);
            FFichier->SetObservateur(personnalisation->GetObservateurSauvegarde().Get());
        }
        if (FListeFormateurs && GFabriqueCommandesModifications)
            FCommandesModifications =
                GFabriqueCommandesModifications(FListeFormateurs.Get(), FContexteSerialisation.Get());
        FSuiviModifications =
            personnalisation->CreerSessionDeTravail(FGestionnaireEvenements.get(), this, this);
    }
    FFiltreCommandes = Creer<TFiltreCiblesCommandesModification>(this);
}

TZezBase::~TZezBase() {
    Detruire();
}

void TZezBase::Detruire() {
    if (FDetruite)
        return;
    FDetruite = true;
    try {
        if (FPersonnalisation)
            FPersonnalisation->LibererInterlocuteurs(this);
    } catch (...) {
    }
    FSuiviModifications = nullptr;
    FSource = nullptr;
    FConvertisseurs.reset();
    FCommandesModifications = nullptr;
    ViderZezDonnees();
    FVerificateur = nullptr;
    try {
        DeclencherEvenement(evt_DestructionBase);
    } catch (...) {
    }
    SetBaseXi(nullptr);
    SetInterlocuteur(nullptr);
    SetInterlocuteurSecondaire(nullptr);
}

TypeVersion TZezBase::GetVersionApplication() {
    return FInformationApplication ? FInformationApplication->GetVersion() : TypeVersion{};
}

// ---- States ----

void TZezBase::AjouterEtat(int32_t AEtat) {
    if (AEtat < 0 || AEtat > CEtatMaximum)
        return;
    if (EtatPresent(AEtat))
        return;
    // Copy: a table told of a state may not change the registry under the walk.
    const std::vector<TZezXi*> tables = FZezXis;
    for (TZezXi* t : tables)
        t->SurAjoutEtat(AEtat);
    if (AEtat <= 31)
        FEtats |= 1u << AEtat;
    if (AEtat == CEtatEnvoiPartiel)
        EnvoiPartielFichier(true);
}

void TZezBase::EnleverEtat(int32_t AEtat) {
    if (!EtatPresent(AEtat))
        return;
    FEtats &= ~(1u << AEtat);
    if (AEtat == CEtatEnvoiPartiel)
        EnvoiPartielFichier(false);
    const std::vector<TZezXi*> tables = FZezXis;
    for (TZezXi* t : tables)
        t->SurRetraitEtat(AEtat);
}

void TZezBase::EnvoiPartielFichier(bool AActif) {
    if (auto envoi = Supports<IZezEnvoiPartiel>(FFichier.Get()))
        envoi->SetEnvoiPartielActif(AActif);
}

bool TZezBase::EstBaseRecue() {
    return EtatPresent(CEtatLectureACorriger) ||
           (EstLectureFluxRecu() && !EtatPresent(CEtatRelectureNonRecue) && !EtatPresent(CEtatNonRecue));
}

void TZezBase::SetIndicateurIdentite(bool AValeur) {
    FIndicateursIdentite = AValeur ? FIndicateursIdentite | 1u : FIndicateursIdentite & ~1u;
}

void TZezBase::SetIndicateurSecondaire(bool AValeur) {
    FIndicateursIdentite = AValeur ? FIndicateursIdentite | 2u : FIndicateursIdentite & ~2u;
}

// ---- Control ----

void TZezBase::AttacherEnvoyeursCommandes(IInterface* AEnvoyeurLocal, IInterface* AEnvoyeurDistant) {
    (void)AEnvoyeurDistant;
    FEnvoyeurCommandesAttache = AEnvoyeurLocal != nullptr;
}

void TZezBase::SetModificationsControlees(bool AValeur) {
    if (AValeur == FModificationsControlees)
        return;
    FModificationsControlees = AValeur;
    if (AValeur && FObservateurControle)
        FObservateurControle->SurControleActive(this);
}

// ---- Registry ----

void TZezBase::DeclarerZezDonnee(TCustomZezDonnee* AZezDonnee) {
    if (!AZezDonnee)
        return;
    auto [it, nouveau] = FZezDonnees.emplace(AZezDonnee->Nom(), AZezDonnee);
    if (!nouveau) {
        // A name declared twice: the new element replaces the old one, which is let go.
        TCustomZezDonnee* ancien = it->second;
        it->second = AZezDonnee;
        FZezXis.erase(std::remove(FZezXis.begin(), FZezXis.end(), ancien), FZezXis.end());
        auto pos = std::find_if(FListeZezDonnees.begin(), FListeZezDonnees.end(),
                                [ancien](const TRef<TCustomZezDonnee>& d) { return d.Get() == ancien; });
        TRef<TCustomZezDonnee> garde = *pos;
        FListeZezDonnees.erase(pos);
        LibererZezDonnee(garde.Get());
    }
    FListeZezDonnees.emplace_back(AZezDonnee);
    if (auto* xi = dynamic_cast<TZezXi*>(AZezDonnee))
        FZezXis.push_back(xi);
    if (FFichier)
        FFichier->AjouterZezDonnee(AZezDonnee);
}

TZezXi* TZezBase::DeclarerZezXi(TClasseZezXi AClasse, TClassXiCS AClasseXi, const std::string& ANom,
                                const TypeVersion& AVersionCreation, int32_t ATailleMoyenne, uint8_t AOption,
                                bool APersistanceChiffree, TypeSensibiliteDonnees ASensibilite) {
    TXiClientServeur_* xi = FBaseXi && AClasseXi ? FBaseXi->GetXi(AClasseXi) : nullptr;
    if (AClasse && FVersion >= AVersionCreation) {
        TParametresZezXi p;
        p.ZezBase = this;
        p.BaseXi = FBaseXi;
        p.Xi = xi;
        p.Nom = ANom;
        p.SuiviModifications = FSuiviModifications.Get();
        p.VersionCreation = AVersionCreation;
        p.TailleMoyenneEnregistrement = ATailleMoyenne;
        p.Option = AOption;
        p.ChiffreurBase = FChiffreur;
        p.PersistanceChiffree = APersistanceChiffree;
        p.SensibiliteDonnees = ASensibilite;
        TRef<TZezXi> table = AClasse(p);
        table->SetConvertisseurs(FConvertisseurs.get());
        DeclarerZezDonnee(table.Get());
        return table.Get();
    }
    if (xi && !(FOptions & COptionBaseDetachee))
        xi->SetPersistance(TRef<IPersistanceXiComplete>(Creer<TPersistanceBidonPourIdentsAuto>(xi).Get()));
    return nullptr;
}

TCustomZezDonnee* TZezBase::GetZezDonnee(const std::string& ANom) {
    const std::string nom =
        FTraducteurNoms ? FTraducteurNoms->TraduireNomZezDonnee(ANom, FVersionFichier) : ANom;
    auto it = FZezDonnees.find(nom);
    return it == FZezDonnees.end() ? nullptr : it->second;
}

std::vector<TCustomZezDonnee*> TZezBase::ZezDonnees() const {
    std::vector<TCustomZezDonnee*> r;
    r.reserve(FListeZezDonnees.size());
    for (const auto& d : FListeZezDonnees)
        r.push_back(d.Get());
    return r;
}

void TZezBase::LibererZezDonnee(TCustomZezDonnee* AZezDonnee) noexcept {
    try {
        AZezDonnee->Detacher();
    } catch (...) {
    }
}

void TZezBase::ViderZezDonnees() {
    std::vector<TRef<TCustomZezDonnee>> liste;
    liste.swap(FListeZezDonnees);
    FZezXis.clear();
    FZezDonnees.clear();
    for (auto& d : liste)
        LibererZezDonnee(d.Get());
}

void TZezBase::AffecterFormateurTables(IGestionDefinitionsBlocsZezXi* AObservateur) {
    for (TZezXi* t : FZezXis)
        t->SetObservateurArticles(AObservateur);
}

// ---- Versions ----

void TZezBase::LibererConvertisseurs() {
    for (TZezXi* t : FZezXis)
        t->SetConvertisseurs(nullptr);
    FConvertisseurs.reset();
}

void TZezBase::SetVersion(const TypeVersion& AVersion, bool AVersionFichier) {
    if (AVersionFichier && !EstLectureFluxRecu() && !AVersion.Numeros.empty() && AVersion != FVersion &&
        !FConvertisseurs) {
        FConvertisseurs = std::make_unique<TDictionnaireConvertisseurs>();
        // The tables kept when the first two numbers do not change convert as well.
        for (TZezXi* t : FZezXis)
            t->SetConvertisseurs(FConvertisseurs.get());
    }
    const TypeVersion ancienne(FVersion, 2, false);
    const TypeVersion nouvelle(AVersion, 2, false);
    const bool change = !(ancienne.Numeros == nouvelle.Numeros);
    if (change && !FVersion.Numeros.empty()) {
        if (VersionPrincipale(FVersion) < VersionPrincipale(AVersion) &&
            !(FOptions & COptionGarderIdentifiant))
            NouvelIdentifiantBase(true);
    }
    FVersion = AVersion;
    if (AVersionFichier) {
        FVersionFichier = AVersion;
        FVersionEcriture = AVersion;
    }
    if (!change)
        return;
    ViderZezDonnees();
    if (TypeVersion(FVersion, 2, true) != TypeVersion{0, 0}) {
        DeclarerZezDonnees();
    } else {
        FVersionFichier = {};
        FVersionEcriture = {};
    }
}

// ---- Identifier ----

std::string TZezBase::GetIdentifiantBase() const {
    return EtatPresent(CEtatCopieArchive) ? std::string() : FIdentifiantBase;
}

void TZezBase::SetIdentifiantBase(const std::string& AIdentifiant) {
    FIdentifiantBase = AIdentifiant;
    if (FBaseXi)
        TSetupBaseXi::SetIdentifiantBase(*FBaseXi, AIdentifiant);
}

void TZezBase::NouvelIdentifiantBase(bool AAnnoncer) {
    SetIdentifiantBase(TQVFactoryGUID::CreateGUID());
    if (AAnnoncer)
        DeclencherEvenement(evt_ChangementIdentifiantBase);
}

// ---- Peers ----

IAbonneInterlocuteur* TZezBase::FiltreCommandes() const noexcept {
    return FFiltreCommandes.Get();
}

void TZezBase::SetInterlocuteur(IInterlocuteur* AInterlocuteur) {
    if (AInterlocuteur == FInterlocuteur.Get())
        return;
    if (FInterlocuteur) {
        FInterlocuteur->Activer(false);
        if (FFiltreCommandes)
            FInterlocuteur->RetirerAbonne(FFiltreCommandes.Get());
    }
    FInterlocuteur = AInterlocuteur;
    if (FInterlocuteur && FFiltreCommandes)
        FInterlocuteur->AjouterAbonne(FFiltreCommandes.Get());
    ChoisirInterlocuteur();
}

void TZezBase::SetInterlocuteurSecondaire(IInterlocuteur* AInterlocuteur) {
    if (AInterlocuteur == FInterlocuteurSecondaire.Get())
        return;
    FInterlocuteurSecondaire = AInterlocuteur;
    ChoisirInterlocuteur();
}

void TZezBase::DebuterSimulation() {
    ++FNombreSimulations;
    ChoisirInterlocuteur();
}

void TZezBase::TerminerSimulation() {
    if (FNombreSimulations > 0)
        --FNombreSimulations;
    ChoisirInterlocuteur();
}

void TZezBase::SetBaseXi(TBaseXi* ABaseXi) {
    FBaseXi = ABaseXi;
    ChoisirInterlocuteur();
}

void TZezBase::ChoisirInterlocuteur() {
    if (!FBaseXi || (FOptions & COptionBaseDetachee))
        return;
    IInterlocuteur* choisi = !FInterlocuteurSecondaire || FNombreSimulations > 0
                                 ? FInterlocuteur.Get()
                                 : FInterlocuteurSecondaire.Get();
    TSetupBaseXi::SetInterlocuteur(*FBaseXi, choisi,
                                   choisi ? choisi->GetGestionnaireInvocateursMultiples() : nullptr);
}

void TZezBase::AjouterCibleCommandes(const TGuid& AIdentifiant) {
    auto it = std::lower_bound(FListeCiblesCommandes.begin(), FListeCiblesCommandes.end(), AIdentifiant,
                               GuidInferieur);
    if (it == FListeCiblesCommandes.end() || !(*it == AIdentifiant))
        FListeCiblesCommandes.insert(it, AIdentifiant);
}

bool TZezBase::EstCibleCommandes(const TGuid& AIdentifiant) const {
    return std::binary_search(FListeCiblesCommandes.begin(), FListeCiblesCommandes.end(), AIdentifiant,
                              GuidInferieur);
}

void TZezBase::RetirerCibleCommandes(const TGuid& AIdentifiant) {
    auto it = std::lower_bound(FListeCiblesCommandes.begin(), FListeCiblesCommandes.end(), AIdentifiant,
                               GuidInferieur);
    if (it != FListeCiblesCommandes.end() && *it == AIdentifiant)
        FListeCiblesCommandes.erase(it);
}

// ---- Events ----

void TZezBase::DeclencherEvenement(TypeEvenementZezBase AEvenement) {
    if (auto* invocateur = FGestionnaireEvenements->InvocateurExistant<TEvenementZezBase>())
        invocateur->Invoquer(this, AEvenement);
}

// ---- Misc ----

void TZezBase::SetNomFichier(const std::string& ANom) {
    FNomFichier = ANom;
    if (FFichier)
        FFichier->SetNomFichier(ANom);
}

std::string TZezBase::GetNomAffichage() const {
    if (!FNomAffichage.empty())
        return FNomAffichage;
    const size_t p = FNomFichier.find_last_of('/');
    return p == std::string::npos ? FNomFichier : FNomFichier.substr(p + 1);
}

bool TZezBase::EstModifiee() {
    return FSuiviModifications && FSuiviModifications->EstOuverte();
}

void TZezBase::InstallerVerificateur() {
    if (!FPersonnalisation)
        return;
    if (TRef<IInterface> v = FPersonnalisation->CreerVerificateur(FBaseXi))
        SetVerificateur(std::move(v));
}

void TZezBase::BloquerCommandes() {
    if (FCommandesModifications)
        FCommandesModifications->VerrouillerMAJ();
    if (FPersonnalisation)
        FPersonnalisation->BloquerCommandes(this);
}

void TZezBase::DebloquerCommandes() {
    if (FCommandesModifications)
        FCommandesModifications->DeverrouillerMAJ(FBaseXi ? &FBaseXi->GestionnaireEvenements() : nullptr);
}

bool TZezBase::DebuterMiseAJour() {
    if (FVerrouMiseAJour)
        return false;
    FVerrouMiseAJour = true;
    return true;
}

void TZezBase::TerminerMiseAJour() {
    FVerrouMiseAJour = false;
    if (!FFichier || !FFichier->CommandesEnAttente())
        return;
    try {
        FFichier->ViderTampons();
    } catch (const EExceptionEcritureFichierPhysique&) {
        FermerBase();
        throw EExceptionArretServeurNecessaire(ErreurZez(SErreurEcritureFichierFlush));
    }
}

bool TZezBase::ModificationsProvisoires() {
    return FNumeroBase != 0 && !EtatPresent(CEtatModificationsDefinitives);
}

TRef<TZezBase> TZezBase::CreerMemeClasse(uint32_t ANumeroBase, TBaseXi* ABaseXi, uint8_t AOptions,
                                         TRef<IPersonnalisationZezBase> APersonnalisation,
                                         TRef<IInformationApplication> AInformationApplication) {
    return Creer<TZezBase>(ANumeroBase, ABaseXi, AOptions, std::move(APersonnalisation),
                           std::move(AInformationApplication));
}

TRef<TZezBase> TZezBase::CreerClone() {
    TRef<TZezBase> clone =
        CreerMemeClasse(FNumeroBase, FBaseXi, static_cast<uint8_t>(FOptions | COptionBaseDetachee),
                        FPersonnalisation, FInformationApplication);
    clone->FIdentifiantBase = GetIdentifiantBase();
    clone->FIndicateursIdentite = FIndicateursIdentite;
    clone->FGestionResultatVerrouillage = FGestionResultatVerrouillage;
    clone->FSource = this;
    clone->CopierReglages(*this);
    clone->SetVersion(FVersion, false);
    if (EtatPresent(CEtatCopieArchive))
        clone->AjouterEtat(CEtatCopieArchive);
    return clone;
}

void TZezBase::CopierReglages(TZezBase& ASource) {
    FProduitFormat = ASource.FProduitFormat;
    FChiffreur = ASource.FChiffreur;
    if (FFichier && ASource.FFichier && ASource.FFichier->GetExtension() != FFichier->GetExtension())
        FFichier->SetExtension(ASource.FFichier->GetExtension());
}

} // namespace qv
