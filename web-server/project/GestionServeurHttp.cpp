#include "web-server/project/GestionServeurHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "web-server/project/AdminConfigHttp.h"

#include <typeinfo>

namespace qv {

namespace {

TypeBlocIp Bloc(const char* AAdresse, int32_t ABits) {
    return CreerBlocIp(TexteEnAdresseIp(AAdresse), ABits);
}

TypeBlocsIp& ReseauxSupport() {
    // Ranges reserved for benchmarking: no real client comes from them until the setting is given.
    static TypeBlocsIp reseaux = {Bloc("198.18.0.0", 19), Bloc("198.18.32.0", 22), Bloc("198.18.36.0", 23)};
    return reseaux;
}

const char* NomException(const std::exception& AException) {
    const Exception* e = dynamic_cast<const Exception*>(&AException);
    return e ? e->NomClasse() : "Exception";
}

std::string MajusculesAsciiTexte(std::string ATexte) {
    for (char& c : ATexte)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return ATexte;
}

constexpr const char* CNoeudOptions = "OPTIONS";
constexpr const char* CNoeudLogo = "LOGODEPARTEMENT";
constexpr const char* CNoeudCollectivite = "COLLECTIVITE";

std::string TexteEnfant(const TNoeudXml& ANoeud, const char* ANom) {
    const TNoeudXml e = ANoeud.Element(ANom);
    return e ? e.Texte() : std::string();
}

int64_t EntierEnfant(const TNoeudXml& ANoeud, const char* ANom) {
    try {
        return std::stoll(std::string(Rogner(TexteEnfant(ANoeud, ANom))));
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

const TypeBlocsIp& ReseauxSupportDistant() {
    return ReseauxSupport();
}

void DefinirReseauxSupportDistant(TypeBlocsIp ABlocs) {
    ReseauxSupport() = std::move(ABlocs);
}

std::string ConstruirePrefixeUrl(bool ASecurise, const std::string& AAdresse, uint16_t APort,
                                 const std::string& ARacine) {
    const std::string hote = AAdresse.empty() || AAdresse == "0.0.0.0" ? "+" : AAdresse;
    std::string racine = ARacine;
    if (!racine.empty() && racine.front() != '/')
        racine.insert(0, "/");
    return Formater("%0:s://%1:s:%2:d%3:s/",
                    {ASecurise ? "https" : "http", hote, static_cast<unsigned>(APort), racine});
}

TGestionServeurHttp::TGestionServeurHttp(bool AAutoLiberation, std::string ANom, uint32_t AVerbesAutorises,
                                         TRef<IPersistanceParametresApplicatif> APersistanceParametres,
                                         std::string ACheminJournaux, std::vector<TypeProjetHttp> AProjets,
                                         TRef<IBlackListServeurHttp> ABlackList,
                                         TRef<IParametresPublicationServeurHttp> AParametresPublication,
                                         TRef<IListeJournauxHttp> AListeJournaux,
                                         TypeModeConsultationJournaux AModeConsultationJournaux,
                                         TRef<IAttente> AAttente)
    : TImplemente(AAutoLiberation), FCheminJournaux(std::move(ACheminJournaux)),
      FModeConsultationJournaux(AModeConsultationJournaux), FNom(std::move(ANom)),
      FVerbesAutorises(AVerbesAutorises), FPersistanceParametres(std::move(APersistanceParametres)),
      FAiguilleur(Creer<TAiguilleurHttp>()),
      FGestionnaireJournaux(std::make_shared<TGestionnaireJournauxHttp>()),
      FGestionnaireCompresseurs(std::make_shared<TGestionnaireCompresseursHttp>()),
      FListeJournaux(std::move(AListeJournaux)), FProjets(std::move(AProjets)),
      FBlackList(std::move(ABlackList)), FParametresPublication(std::move(AParametresPublication)),
      FAttente(std::move(AAttente)) {
    if (FListeJournaux) {
        FJournalApplication = FListeJournaux->GetJournal("Application");
        FJournalExceptions = FListeJournaux->GetJournal("Exceptions");
    }
    FGestionnaireCompresseurs->AjouterCompresseur(Creer<TCompresseurGZip>());
    FGestionnaireCompresseurs->AjouterCompresseur(Creer<TCompresseurDeflate>());
    FGestionnaireCompresseurs->Actif = true;
    // The container lives in this object: the callback cannot outlive it.
    FConteneurProjets.SetCallbackMessage(
        [this](const std::string& ATitre, const std::string& ATexte) { EcrireHistorique(ATitre, ATexte); });
    if (FModeConsultationJournaux != MCJ_Aucune)
        FTraitementConsultationJournaux = Creer<TTraitementRequeteConsultationJournalHttp>();
}

TGestionServeurHttp::~TGestionServeurHttp() {
    FGestionnaireJournaux->Vider();
    LibererServeur();
    FAiguilleur->Vider();
}

void TGestionServeurHttp::AfterConstruction() {
    TImplemente::AfterConstruction();
    ChargerProjets();
    std::string dossier = FCheminJournaux;
    if (!dossier.empty() && dossier.back() != '/')
        dossier += '/';
    dossier += FNom;
    if (dossier.back() != '/')
        dossier += '/';
    InstancierJournaux(dossier);
    AjouterAiguillages();
    InstallerPagesJournaux();
    ChargerParametres();
    CreerServeur();
}

std::string TGestionServeurHttp::CleParametres() const {
    return "GESTIONSERVEURHTTP_" + MajusculesAsciiTexte(FNom);
}

void TGestionServeurHttp::ChargerProjets() {
    for (const TypeProjetHttp& p : FProjets) {
        TFichiersVirtuelsProjetHttp fichiers;
        fichiers.push_back(Creer<TImplFichierVirtuelTraductions>(p.FuncBlocTraductionHttp, true));
        fichiers.insert(fichiers.end(), p.FichiersVirtuels.begin(), p.FichiersVirtuels.end());
        FConteneurProjets.AjouterProjet(
            p.Identifiant, std::make_unique<TProjetHttpProd>(p.Identifiant, true, fichiers), true);
    }
}

void TGestionServeurHttp::InstallerPagesJournaux() {
    if (!FTraitementConsultationJournaux)
        return;
    FTraitementConsultationJournaux->SetFiltrageIp(true);
    FAiguilleur->AjouterLien(GRH_Get, "log.html", FTraitementConsultationJournaux);
    for (const TypeJournauxServeur& s : FTraitementConsultationJournaux->GetServeurs()) {
        for (const TRef<ITraitementRequeteHttp>& t : s.GetTraitements())
            t->SetFiltrageIp(true);
        if (s.TraitementConnexionEnCours)
            FAiguilleur->AjouterLien(GRH_Get, "ConnexionEnCours" + s.Id + ".html",
                                     s.TraitementConnexionEnCours);
        if (s.TraitementBlackListEnCours)
            FAiguilleur->AjouterLien(GRH_Get, "BlacklistEnCours" + s.Id + ".html",
                                     s.TraitementBlackListEnCours);
        if (s.TraitementTest)
            FAiguilleur->AjouterLien(GRH_Get, "Test" + s.Id + ".html", s.TraitementTest);
        if (s.TraitementDiagnosticCAS)
            FAiguilleur->AjouterLien(GRH_Get, "diagnosticCAS" + s.Id + ".xml", s.TraitementDiagnosticCAS);
    }
}

void TGestionServeurHttp::AppliquerAdressesConsultationJournaux() {
    if (!FTraitementConsultationJournaux)
        return;
    TypeBlocsIp blocs = {Bloc("127.0.0.0", 8)};
    if (GetAutoriserLogADistance())
        blocs = FusionnerBlocsIp(blocs, ReseauxSupportDistant());
    blocs = FusionnerBlocsIp(blocs, {Bloc("::1", 128)});
    FTraitementConsultationJournaux->SetBlocsIpAutorises(blocs);
    for (const TypeJournauxServeur& s : FTraitementConsultationJournaux->GetServeurs())
        for (const TRef<ITraitementRequeteHttp>& t : s.GetTraitements())
            t->SetBlocsIpAutorises(blocs);
}

void TGestionServeurHttp::ChargerParametres() {
    TNoeudXml noeud;
    bool depuisModele = false;
    int32_t version = 0;
    if (FPersistanceParametres &&
        FPersistanceParametres->AtteindreNoeud(CleParametres(), noeud, depuisModele, version) &&
        version == 1 && !depuisModele) {
        if (const TNoeudXml options = noeud.Element(CNoeudOptions))
            FAutoriserLogADistance = EntierEnfant(options, "AUTORISERLOGADISTANCE") != 0;
        if (const TNoeudXml logo = noeud.Element(CNoeudLogo)) {
            FUrlImageLogo = TexteEnfant(logo, "URLIMAGE");
            FUrlLienLogo = TexteEnfant(logo, "URLLIEN");
        }
        if (const TNoeudXml collectivite = noeud.Element(CNoeudCollectivite))
            FGenreCollectivite = static_cast<uint32_t>(EntierEnfant(collectivite, "GENRECOLLECTIVITE"));
    }
    // A block of the default document only is copied, with the values in force, into the
    // application's own.
    if (noeud && depuisModele)
        SauverParametres();
    AppliquerAdressesConsultationJournaux();
}

void TGestionServeurHttp::SauverParametres() {
    if (!FPersistanceParametres)
        return;
    if (TNoeudXml noeud = FPersistanceParametres->AjouterNoeud(CleParametres(), 1, false)) {
        const auto remplacer = [&noeud](const char* ANom) {
            if (TNoeudXml ancien = noeud.Element(ANom))
                ancien.Supprimer();
            return noeud.AjouterElement(ANom);
        };
        remplacer(CNoeudOptions)
            .AjouterElement("AUTORISERLOGADISTANCE")
            .AjouterTexte(FAutoriserLogADistance ? "1" : "0");
        TNoeudXml logo = remplacer(CNoeudLogo);
        logo.AjouterElement("URLIMAGE").AjouterTexte(FUrlImageLogo);
        logo.AjouterElement("URLLIEN").AjouterTexte(FUrlLienLogo);
        remplacer(CNoeudCollectivite)
            .AjouterElement("GENRECOLLECTIVITE")
            .AjouterTexte(std::to_string(FGenreCollectivite));
    }
    FPersistanceParametres->EcrireFichier();
}

void TGestionServeurHttp::SetAutoriserLogADistance(bool AValeur) {
    if (AValeur == FAutoriserLogADistance)
        return;
    FAutoriserLogADistance = AValeur;
    SauverParametres();
    AppliquerAdressesConsultationJournaux();
}

bool TGestionServeurHttp::GetAutoriserLogADistance() {
    switch (FModeConsultationJournaux) {
    case MCJ_DistanceToujours:
        return true;
    case MCJ_DistanceSurOption:
        return FAutoriserLogADistance;
    default:
        return false;
    }
}

void TGestionServeurHttp::SetLogoDepartement(const std::string& AUrlImage, const std::string& AUrlLien) {
    FUrlImageLogo = AUrlImage;
    FUrlLienLogo = AUrlLien;
    SauverParametres();
}

void TGestionServeurHttp::SetGenreCollectivite(uint32_t AGenre) {
    FGenreCollectivite = AGenre;
    SauverParametres();
}

void TGestionServeurHttp::AppliquerFiltrageAdressesAutorisees() {
    if (!FServeur)
        return;
    if (!FBlackList || !FBlackList->GetFiltrageAdressesAutorisees()) {
        FServeur->SetFiltreAdresses(false, {});
        return;
    }
    TypeBlocsIp blocs;
    for (const std::string& texte : FBlackList->GetAdressesAutorisees()) {
        TypeAdresseIp adresse;
        // A block written with its prefix length is not an address: skipped.
        if (TryTexteEnAdresseIp(Rogner(texte), adresse) && !adresse.empty())
            blocs = FusionnerBlocsIp(blocs, {CreerBlocIp(adresse, static_cast<int32_t>(adresse.size() * 8))});
    }
    FServeur->SetFiltreAdresses(true, std::move(blocs));
}

void TGestionServeurHttp::CreerServeur() {
    FServeur =
        Creer<TServeurConnexionHttp>("", FAiguilleur, FGestionnaireCompresseurs, FGestionnaireJournaux,
                                     FImpersonnalisation, FJournalExceptions, FVerbesAutorises, FAttente);
}

void TGestionServeurHttp::LibererServeur() {
    if (FServeur) {
        FServeur->Detruire();
        FServeur = nullptr;
    }
}

bool TGestionServeurHttp::EstDemarre() {
    return FServeur && FServeur->GetActif();
}

void TGestionServeurHttp::TracerApplication(const std::string& ATexte) {
    if (FJournalApplication)
        FJournalApplication->Tracer(ATexte);
}

void TGestionServeurHttp::Demarrer() {
    if (!FConteneurProjets.ErreursChargement().empty() && FConteneurProjets.CallbackMessage())
        FConteneurProjets.CallbackMessage()(SPublicationImpossible,
                                            FConteneurProjets.MessageErreursChargement(false));
    try {
        AvantDemarrage();
        bool securise = false;
        uint16_t port = 0;
        std::string adresse, racine, adressePublique, nomMachine;
        if (!FParametresPublication)
            throw Exception("Paramètres de publication absents");
        FParametresPublication->GetInfos(securise, port, adresse, racine, adressePublique, nomMachine);
        if (securise)
            VerifierLiaisonCertificatPort(port);
        if (!FServeur)
            CreerServeur();
        AppliquerFiltrageAdressesAutorisees();
        FServeur->SetPrefixeUrl(ConstruirePrefixeUrl(securise, adresse, port, racine));
        std::string chemin = racine;
        if (!chemin.empty() && chemin.front() != '/')
            chemin.insert(0, "/");
        while (!chemin.empty() && chemin.back() == '/')
            chemin.pop_back();
        FServeur->SetRacine(chemin);
        FServeur->Activer(true);
        TracerApplication(SDemarrageServeurHttp);
    } catch (const std::exception& e) {
        TracerApplication(Formater(SErreurDemarrageServeurHttp, {FNom, e.what()}));
        EcrireHistorique(SPublicationImpossible, e.what());
    }
}

void TGestionServeurHttp::Arreter(bool ALiberer) {
    if (EstDemarre()) {
        TracerApplication(Formater(SArretServeurHttp, {FNom}));
        try {
            FServeur->Activer(false);
        } catch (const std::exception& e) {
            TracerApplication(Formater(SExceptionArretServeurHttp, {NomException(e), e.what()}));
        }
    }
    try {
        FConteneurProjets.ArreterServeur();
    } catch (const std::exception& e) {
        TracerApplication(Formater(SExceptionArretConteneur, {NomException(e), e.what()}));
    }
    if (ALiberer) {
        FAiguilleur->Vider();
        SurArretDefinitif();
    }
}

TRef<IAdministrationJournal>
TUtilitaireGestionServeurHttp::InstancierJournalException(const std::string& ACheminJournaux) {
    auto j = Creer<TJournalHttpPeriodiqueSimpleJSON>("Exceptions", ACheminJournaux + "Exceptions/.log",
                                                     CGestionMemoireAutomatique, true, 5, false);
    j->Activer(1);
    return j;
}

TRef<IAdministrationJournal>
TUtilitaireGestionServeurHttp::InstancierJournalSaisies(const std::string& ACheminJournaux) {
    auto j = Creer<TJournalHttpPeriodiqueSimpleJSON>("Saisie", ACheminJournaux + "Saisies/.log",
                                                     CGestionMemoireAutomatique, true, 20, true);
    j->Activer(1);
    return j;
}

} // namespace qv
