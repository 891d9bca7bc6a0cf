#include "web-server/project/AdministrationADistanceHttp.h"

#include "CommunProduits/base/Format.h"
#include "web-server/project/TraitementRequeteFichierHttp.h"
#include "web-server/project/TraitementRequeteFichiersRessource.h"

#include <filesystem>
#include <system_error>

namespace qv {

namespace {

constexpr uint32_t CTailleMaxJournauxMo = 5;
constexpr int32_t CNiveauHistorique = 2;
constexpr const char* CCategorieHistorique = "HIST";

// The events journal of the console, whose daily files the data server collects as
// "EvenementsConsole".
class TJournalEvenementsConsole : public TJournalHttpPeriodiqueSimple, public IFournisseurLogStatistiques {
public:
    TJournalEvenementsConsole(std::string ANom, std::string AModele)
        : TJournalHttpPeriodiqueSimple(std::move(ANom), std::move(AModele), CGestionMemoireAutomatique, true,
                                       CModeDateLocale, false, CTailleMaxJournauxMo, true) {}

    bool ObtenirInterface(const TGuid& AIID, void** AObj) override {
        if (AIID == IFournisseurLogStatistiques::IID) {
            *AObj = static_cast<IFournisseurLogStatistiques*>(this);
            _AddRef();
            return true;
        }
        return TJournalHttpPeriodiqueSimple::ObtenirInterface(AIID, AObj);
    }

    std::vector<std::string> FichiersDuJour(const std::string&, int32_t ADeltaJour) override {
        TypeInstantJournal instant = Maintenant();
        instant.UtcMillisecondes -= int64_t{ADeltaJour} * 86400000;
        const std::string fichier = NomFichierA(instant);
        std::error_code e;
        if (std::filesystem::is_regular_file(fichier, e))
            return {fichier};
        return {};
    }
    std::string NomDossier() override { return "EvenementsConsole"; }

protected:
    ~TJournalEvenementsConsole() override = default;
};

} // namespace

void TAbonneServeurHttpAdministrationADistance::TraiterErreur(const std::string& AErreur) {
    FServeurAdministration->EcrireHistorique(ChargerChaine(SConsoleAdministrationArretee), AErreur);
}

TAdministrationADistanceHttp::TAdministrationADistanceHttp(
    std::string ANom, TypeExtensionsAdministrationADistanceHttp AExtensions, std::string ADossierJournaux,
    TRef<INotifieurMessagesServeur> ANotifieurMessages, TConteneurProjetsHttp* AConteneur, std::string AEspaceDeNoms,
    std::string APrefixeActionSoap, std::vector<std::string> ANomsServices, TRef<IAdministrationJournal> AJournalExceptions,
    TRefPaquet ARessources)
    : FNom(std::move(ANom)), FDossierJournaux(std::move(ADossierJournaux)),
      FJournalAdmin(std::move(AExtensions.FJournalAdmin)), FJournalApplication(std::move(AExtensions.FJournalApplication)),
      FNotifieurMessages(std::move(ANotifieurMessages)),
      FGestionParametresServiceWebAdmin(std::move(AExtensions.FGestionParametresServiceWebAdmin)),
      FListeFournisseursLog(std::move(AExtensions.FListeFournisseursLog)),
      FInformationApplication(std::move(AExtensions.FInformationApplication)), FConteneur(AConteneur),
      FEspaceDeNoms(std::move(AEspaceDeNoms)), FPrefixeActionSoap(std::move(APrefixeActionSoap)),
      FNomsServices(std::move(ANomsServices)), FRessources(std::move(ARessources)) {
    if (AJournalExceptions)
        AjouterJournal(std::move(AJournalExceptions), {});
    if (FJournalApplication)
        if (TRef<IAdministrationJournal> j = Supports<IAdministrationJournal>(FJournalApplication))
            AjouterJournal(j, CCleJournalApplication);
    FImpersonnalisation = Creer<TImpersonnalisationUtilisateurConsoleHeb>(FDossierJournaux);
}

TAdministrationADistanceHttp::~TAdministrationADistanceHttp() {
    FTraitementSoap = nullptr;
    if (FListeFournisseursLog)
        if (TRef<IAdministrationJournal> j = GetJournal("Evenements"))
            if (TRef<IFournisseurLogStatistiques> f = Supports<IFournisseurLogStatistiques>(j))
                FListeFournisseursLog->Retirer(f.Get());
}

void TAdministrationADistanceHttp::AjouterJournal(TRef<IAdministrationJournal> AJournal, const std::string& ACle) {
    if (!AJournal || GetJournal(AJournal->GetNom()))
        return;
    FJournaux.push_back({std::move(AJournal), ACle});
}

TRef<IAdministrationJournal> TAdministrationADistanceHttp::GetJournal(const std::string& ANom) const {
    for (const TJournalListe& j : FJournaux)
        if (j.Journal->GetNom() == ANom)
            return j.Journal;
    return {};
}

TRef<ICustomJournal> TAdministrationADistanceHttp::GetJournalDeCle(const std::string& ACle) const {
    for (const TJournalListe& j : FJournaux)
        if (!ACle.empty() && j.Cle == ACle)
            return j.Journal;
    return {};
}

void TAdministrationADistanceHttp::GetParametresPublication(bool& ASecurise, uint16_t& APort, std::string& ARacine) const {
    ASecurise = FGestionParametresServiceWebAdmin && FGestionParametresServiceWebAdmin->GetSecurise();
    APort = FGestionParametresServiceWebAdmin ? FGestionParametresServiceWebAdmin->GetPortTcp() : 0;
    ARacine = FGestionParametresServiceWebAdmin ? FGestionParametresServiceWebAdmin->GetRacineUrl() : std::string();
}

void TAdministrationADistanceHttp::EcrireHistorique(const std::string& ATitre, const std::string& ATexte) {
    if (FJournalAdmin)
        FJournalAdmin->AjouterEvenement({CCategorieHistorique}, CNiveauHistorique,
                                        ATitre.empty() ? ATexte : Formater("%s - %s", {ATitre, ATexte}));
    if (FNotifieurMessages)
        if (TRef<IInvocateurMultipleInterface> invocateur = FNotifieurMessages->GetInvocateur())
            if (auto messages = Diffuseur<INotificationMessagesServeur>(*invocateur))
                messages->SurAjoutMessage(ATexte, ATitre, false);
}

void TAdministrationADistanceHttp::InstancierJournaux(const std::string& ADossier) {
    const std::string d = ADossier.empty() || ADossier.back() == '/' ? ADossier : ADossier + "/";
    TRef<TJournalEvenementsConsole> evenements = Creer<TJournalEvenementsConsole>("Evenements", d + "Evenements/.log");
    evenements->Activer(0);
    if (FListeFournisseursLog)
        FListeFournisseursLog->Ajouter(TRef<IFournisseurLogStatistiques>(evenements.Get()));
    AjouterJournal(TRef<IAdministrationJournal>(evenements.Get()), {});
    TRef<TJournalHttpPeriodiqueSimple> traces =
        Creer<TJournalHttpPeriodiqueSimple>("Traces", d + "Traces/.txt", CGestionMemoireAutomatique, true,
                                            CModeDateLocale, false, CTailleMaxJournauxMo, true);
    traces->Activer(0);
    AjouterJournal(TRef<IAdministrationJournal>(traces.Get()), {});
}

void TAdministrationADistanceHttp::AjouterAiguillages(TAiguilleurHttp& AAiguilleur) {
    for (const std::string& n : FNomsServices)
        AAiguilleur.AjouterLien(GRH_Get, n + ".wsdl",
                                Creer<TTraitementRequeteWsdl>(LireModeleWsdl(n, FRessources), n, FEspaceDeNoms,
                                                              FPrefixeActionSoap));
    FTraitementSoap =
        Creer<TTraitementRequeteSoap>(FNomsServices.empty() ? std::string() : LireModeleWsdl(FNomsServices.front(), FRessources));
    AAiguilleur.AjouterFiltre(std::make_unique<TFiltreRequeteFichiersDll>(GRH_Get),
                              Creer<TTraitementRequeteFichiersDll>(FConteneur));
    AAiguilleur.SetTraitementParDefaut(GRH_Get, Creer<TTraitementRequeteFichierHttpPublie>(FConteneur));
}

void TAdministrationADistanceHttp::CreerServeur(TServeurHttp& AServeur, TAiguilleurHttp& AAiguilleur) {
    AAiguilleur.SetTraitementParDefaut(GRH_Post, FTraitementSoap);
    FAbonneServeur = Creer<TAbonneServeurHttpAdministrationADistance>(*this);
    AServeur.Abonner(FAbonneServeur);
}

void TAdministrationADistanceHttp::LibererServeur(TServeurHttp& AServeur) {
    if (FAbonneServeur) {
        AServeur.Desabonner(FAbonneServeur.Get());
        FAbonneServeur = nullptr;
    }
}

} // namespace qv
