#include "Halvane/application/ImplGestionPublicationServeurHttpEspaces.h"

#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/data/ZezBase.h"

#include <string>

namespace qv {

namespace {

constexpr const char* CNoeudOptions = "OPTIONS";
constexpr const char* CPublicationAutomatique = "PUBLICATIONAUTOMATIQUE";
constexpr const char* CCategorieApplication = "APPLICATION";
constexpr const char* CMessagePublication = "Publication";

class TAbonneServeurHttpGestionPublicationEspaces : public TImplemente<TObjetInterfacable, IAbonneServeurHttp> {
public:
    explicit TAbonneServeurHttpGestionPublicationEspaces(TGestionPublicationServeurHttpEspaces* AGestion)
        : FGestion(AGestion) {}
    void TraiterFinInitialisation() override { FGestion->SurDemarrageServeurHttp(); }
    void TraiterTrace(const std::string&) override {}
    void TraiterErreur(const std::string& AErreur) override { FGestion->SurErreurServeurHttp(AErreur); }
    void TraiterArret(int32_t ACompteurReentrance) override { FGestion->SurArretServeurHttp(ACompteurReentrance); }

private:
    TGestionPublicationServeurHttpEspaces* FGestion;
};

// Writes one line and indents the journal until it goes, whatever happens in between.
class TIndentationJournal {
public:
    TIndentationJournal(ICustomJournal* AJournal, const std::string& ALigne) : FJournal(AJournal) {
        if (FJournal) {
            FJournal->Tracer(ALigne);
            FJournal->Indenter();
        }
    }
    ~TIndentationJournal() {
        if (FJournal)
            FJournal->Desindenter();
    }
    TIndentationJournal(const TIndentationJournal&) = delete;
    TIndentationJournal& operator=(const TIndentationJournal&) = delete;

private:
    ICustomJournal* FJournal;
};

const char* Mode(bool AAutomatique) { return AAutomatique ? "(auto)" : "(manuel)"; }

} // namespace

TGestionPublicationServeurHttpEspaces::TGestionPublicationServeurHttpEspaces(
    TGestionnaireInvocateursMultiples* AInvocateurs, TRef<IPersistanceParametresApplicatif> APersistance,
    TRef<IServeurHttp> AServeurHttp, TRef<ICustomJournal> AJournalApplication,
    TAbonnesAuxGestionPublicationEspaces AAbonnes, TRef<IListeZezBases> AListeZezBases,
    TRef<IParametresPublicationServeurHttp> AParametresPublication, TRef<IAdminJournalEvenement> AJournalAdmin)
    : FInvocateurs(AInvocateurs), FPersistance(std::move(APersistance)), FServeurHttp(std::move(AServeurHttp)),
      FJournalApplication(std::move(AJournalApplication)), FAbonnes(std::move(AAbonnes)),
      FListeZezBases(std::move(AListeZezBases)), FParametresPublication(std::move(AParametresPublication)),
      FJournalAdmin(std::move(AJournalAdmin)) {
    for (const auto& abonne : FAbonnes)
        abonne->Initialiser(this);
    ChargerParametres();
    if (FListeZezBases)
        FAbonneurListeBases = std::make_unique<TAbonneurEvenementListeZezBase>(
            FListeZezBases.Get(), -1, TAbonneurEvenementListeZezBase::TFctEvenementZezBase{&SurEvenementBase, this},
            TAbonneurEvenementListeZezBase::TFctSessionTravail{});
    if (FServeurHttp)
        if (TServeurConnexionHttp* serveur = FServeurHttp->GetServeur()) {
            FAbonneServeurHttp = Creer<TAbonneServeurHttpGestionPublicationEspaces>(this);
            serveur->Abonner(FAbonneServeurHttp);
        }
}

TGestionPublicationServeurHttpEspaces::~TGestionPublicationServeurHttpEspaces() {
    FAbonneurListeBases.reset();
    FAbonnes.clear();
    if (FAbonneServeurHttp && FServeurHttp)
        if (TServeurConnexionHttp* serveur = FServeurHttp->GetServeur())
            serveur->Desabonner(FAbonneServeurHttp.Get());
}

void TGestionPublicationServeurHttpEspaces::ChargerParametres() {
    if (!FPersistance)
        return;
    TNoeudXml noeud;
    bool depuisModele = false;
    int32_t version = 0;
    if (!FPersistance->AtteindreNoeud(CSectionParametresPublication, noeud, depuisModele, version))
        return;
    if (depuisModele) {
        // The file is to hold the section the template gave.
        SauverParametres();
        return;
    }
    if (version != 1)
        return;
    if (const TNoeudXml options = noeud.Element(CNoeudOptions))
        if (const TNoeudXml valeur = options.Element(CPublicationAutomatique)) {
            try {
                const int valeurLue = std::stoi(valeur.Texte());
                if (valeurLue >= 0 && valeurLue <= 2)
                    FPublicationAutomatique = static_cast<uint8_t>(valeurLue);
            } catch (const std::exception&) {
                // An unreadable value counts as never set.
            }
        }
}

void TGestionPublicationServeurHttpEspaces::SauverParametres() {
    if (!FPersistance)
        return;
    TNoeudXml noeud = FPersistance->AjouterNoeud(CSectionParametresPublication, 1, true);
    noeud.AjouterElement(CNoeudOptions)
        .AjouterElement(CPublicationAutomatique)
        .AjouterTexte(std::to_string(FPublicationAutomatique));
    FPersistance->EcrireFichier();
}

void TGestionPublicationServeurHttpEspaces::SetPublicationAutomatique(bool AAutomatique) {
    FPublicationAutomatique = AAutomatique ? 1 : 2;
    SauverParametres();
}

void TGestionPublicationServeurHttpEspaces::SetBaseXi(TBaseXi* ABaseXi) {
    FBaseXi = ABaseXi;
    if (FJournalApplication)
        FJournalApplication->Tracer(ABaseXi ? "TGestionPublicationServeurHttpEspaces.SetBaseXi"
                                            : "TGestionPublicationServeurHttpEspaces.SetBaseXi (NIL)");
}

void TGestionPublicationServeurHttpEspaces::SurEvenementBase(void* AObjet, TZezBase* ABase,
                                                             TypeEvenementZezBase AEvenement) {
    auto* gestion = static_cast<TGestionPublicationServeurHttpEspaces*>(AObjet);
    if (AEvenement == evt_FinLectureBase)
        gestion->SetBaseXi(ABase->GetBaseXi());
    else if (AEvenement == evt_AvantFermetureBase)
        gestion->SetBaseXi(nullptr);
}

void TGestionPublicationServeurHttpEspaces::SurDemarrageServeurHttp() {
    if (FJournalApplication)
        FJournalApplication->Tracer("Serveur http démarré");
    if (FPublicationManuelle)
        SetPublicationAutomatique(true);
}

void TGestionPublicationServeurHttpEspaces::SignalerChangement() {
    if (FInvocateurs)
        FInvocateurs->GetInvocateur<TEvenementChangementPublicationServeurHttpEspaces>().Invoquer(FPublie);
}

void TGestionPublicationServeurHttpEspaces::Publier(bool AAutomatique) {
    FPublicationManuelle = !AAutomatique;
    bool securise = false;
    uint16_t port = 0;
    std::string adresse, racine, adressePublique, nomMachine;
    if (FParametresPublication)
        FParametresPublication->GetInfos(securise, port, adresse, racine, adressePublique, nomMachine);
    TIndentationJournal indentation(FJournalApplication.Get(),
                                    std::string("TGestionPublicationServeurHttpEspaces.Publier ") + Mode(AAutomatique));
    if (!FBaseXi)
        throw Exception(SServeurHttpNonConnecte);
    const auto echec = [this] {
        Arreter(COrigineArretErreurServeurHttp);
        if (FJournalApplication)
            FJournalApplication->Tracer("Echec du démarrage.");
        if (FJournalAdmin)
            FJournalAdmin->AjouterEvenement({CCategorieApplication}, 2, CMessagePublication);
    };
    bool demarre = false;
    TypeModesAuthentificationPontrel modes{MAPN_Vantrel};
    try {
        if (FDelegations)
            modes = VerifierDelegations(*FDelegations, !AAutomatique, {FJournalApplication.Get(), FJournalAdmin.Get()});
        AvantDemarrage();
        if (FJournalApplication)
            FJournalApplication->TracerFormat("Démarrage du ServeurHttp sur le port \"%d\" et sur l'interface \"%s\"",
                                              {port, adresse});
        FServeurHttp->Demarrer();
        demarre = FServeurHttp->EstDemarre();
    } catch (...) {
        echec();
        throw;
    }
    if (!demarre) {
        echec();
        return;
    }
    if (FJournalApplication)
        FJournalApplication->Tracer("Démarrage OK.");
    if (FJournalAdmin)
        FJournalAdmin->AjouterEvenement({CCategorieApplication}, 0, CMessagePublication);
    FPublie = true;
    SignalerChangement();
    const uint32_t jeton = OuvrirContexteNotification();
    FServeurDonnees.NotifierPublication(adressePublique, modes, GetPersonnalisationsURLEspaces());
    FermerContexteNotification(jeton);
}

void TGestionPublicationServeurHttpEspaces::Arreter(uint8_t AOrigine) {
    const bool etaitPublie = FPublie;
    FPublicationManuelle = false;
    if (AOrigine == COrigineArretAdministrateur)
        SetPublicationAutomatique(false);
    {
        TIndentationJournal indentation(FJournalApplication.Get(),
                                        std::string("TGestionPublicationServeurHttpEspaces.Arreter ") +
                                            Mode(AOrigine != COrigineArretAdministrateur));
        FPublie = false;
        if (FDelegations)
            FDelegations->SupprimerDelegations(dcLeger);
        try {
            if (FServeurHttp)
                FServeurHttp->Arreter(AOrigine == COrigineArretApplication);
        } catch (const std::exception& e) {
            const Exception* ex = dynamic_cast<const Exception*>(&e);
            if (FJournalApplication)
                FJournalApplication->TracerFormat("Exception arrêt FServeurHttpEspaces %s - %s",
                                                  {ex ? ex->NomClasse() : "Exception", e.what()});
        }
        SignalerChangement();
        if (etaitPublie) {
            const uint32_t jeton = OuvrirContexteNotification();
            FServeurDonnees.NotifierArret();
            FermerContexteNotification(jeton);
        }
        if (FJournalApplication)
            FJournalApplication->Tracer("Fin - TGestionPublicationServeurHttpEspaces.Arreter");
    }
}

void TGestionPublicationServeurHttpEspaces::SurArretServeurHttp(int32_t ACompteurReentrance) {
    if (ACompteurReentrance != 1 || !FPublie)
        return;
    if (FJournalApplication)
        FJournalApplication->Tracer("Arret serveur http sur erreur");
    if (FServeurHttp)
        FServeurHttp->EcrireHistorique("Publication arretée.", "Une erreur s'est produite");
    Arreter(COrigineArretErreurServeurHttp);
}

void TGestionPublicationServeurHttpEspaces::SurErreurServeurHttp(const std::string& AErreur) {
    if (FJournalApplication)
        FJournalApplication->TracerFormat("Exception serveur http : %s", {AErreur});
}

} // namespace qv
