#include "Halvane/application/ClientBasNiveauSvcMaj.h"

#include "Halvane/application/ConnexionSvcMaj.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Langues.h"
#include "CommunProduits/base/LancementADistance.h"
#include "CommunProduits/base/ProduitVantrel.h"
#include "CommunProduits/base/ApplicationBoucle.h"

#include <filesystem>
#include <unistd.h>

namespace qv {

namespace {

constexpr const char* CMajAutomatique = "MajAutomatique";
constexpr const char* CMajHeureFixe = "MajHeureFixe";
constexpr const char* CMajDerniereVersion = "MajDerniereVersion";
constexpr const char* CHeureMaj = "HeureMaj";
constexpr const char* CMajDemarrage = "MajDemarrage";

bool LireBooleen(const plateforme::TNoeudXml& ANoeud, const char* ANom, bool ADefaut) {
    const plateforme::TNoeudXml e = ANoeud.Element(ANom);
    return e ? e.Texte() == "1" || e.Texte() == "true" : ADefaut;
}

} // namespace

std::string NomComposantSvcMaj(TypeGenreApplicationVantrel AGenre) {
    // In the order of the application kinds.
    static constexpr const char* noms[] = {"monoposte",   "client",   "serveur",         "relais",
                                           "zez",         "controleur", "serviceweb",    "adminserveur",
                                           "adminrelais", "adminnet", "admincontroleur", "adminserviceweb",
                                           "zurediri",    "",         "surveillant",     "admindata",
                                           "data"};
    return AGenre < std::size(noms) ? noms[AGenre] : "";
}

std::string SuffixePlateformeSvcMaj(uint8_t APlateforme) {
    switch (APlateforme) {
    case 1:
        return "_win64";
    case 2:
        return "_osx64";
    default:
        return {};
    }
}

std::optional<TypeCopieDistanteSvcMaj> CopieDistanteDuProcessus() {
    if (!TSingletonLancementADistance::EstInitialementLanceSurDisqueDistant() ||
        TSingletonLancementADistance::ExeOriginalDistant().empty())
        return std::nullopt;
    return TypeCopieDistanteSvcMaj{TSingletonLancementADistance::ExeOriginalDistant(),
                                   TSingletonLancementADistance::LigneDeCommandeOriginale()};
}

TClientBasNiveauSvcMaj::TClientBasNiveauSvcMaj(TRef<IInformationApplication> AInformationApplication,
                                               TRef<IPersistanceParametresApplicatif> APersistance,
                                               TypeParamClientSvcMaj ADefauts, bool ALanceEnModeMaj,
                                               std::string AExecutable, std::string ALigneDeCommande,
                                               TRef<INotificateurMajProgrammee> ANotificateur,
                                               std::optional<TypeCopieDistanteSvcMaj> ACopieDistante)
    : FInformationApplication(std::move(AInformationApplication)), FPersistance(std::move(APersistance)),
      FNotificateur(std::move(ANotificateur)), FParametres(ADefauts), FLanceEnModeMaj(ALanceEnModeMaj),
      FCopieDistante(std::move(ACopieDistante)) {
    if (FCopieDistante) {
        // The service updates the source, not this copy.
        AExecutable = FCopieDistante->Executable;
        ALigneDeCommande = FCopieDistante->LigneDeCommande;
    }
    LireParametres();
    const std::string identifiant = MinusculesAscii(NomProduitVantrel(FInformationApplication->GetProduit()));
    FInfo.IdProcessus = static_cast<uint32_t>(::getpid());
    FInfo.NomProduit = identifiant + SuffixePlateformeSvcMaj(FInformationApplication->GetPlateforme());
    FInfo.NomComposant = NomComposantSvcMaj(FInformationApplication->GetGenreApplication());
    FInfo.PaysDistrib = NomDossierPaysDistribution(FInformationApplication->GetPaysDistribution());
    FInfo.NomCommercial = FInformationApplication->GetNomProduitAnnee();
    FInfo.NomExecutable = AExecutable;
    FInfo.LigneDeCommande = std::move(ALigneDeCommande);
    std::error_code e;
    FInfo.CheminDemarrage = std::filesystem::current_path(e).string();
    FInfo.Version = FInformationApplication->GetVersion();
    FDossierExecutable = std::filesystem::u8path(AExecutable).parent_path().string();
    for (uint8_t p : {0, 1, 2})
        FIdentifiantsProduit.push_back(identifiant + SuffixePlateformeSvcMaj(p));
    // This program runs on the first platform.
    FMeilleurIdentifiantProduit = identifiant;
    ActualiserOptionsEffectives();
    // A subscriber that raises does not keep the next ones from their notice.
    DeclarerProxiesSvcMaj();
    FAbonnes = CreerInvocateurMultiple<IAbonneClientSvcMaj>(geiPoursuivre);
    if (FNotificateur)
        FNotificateur->DefinirAbonne(Diffuseur<IAbonneClientSvcMaj>(*FAbonnes));
}

void TClientBasNiveauSvcMaj::Abonner(TRef<IAbonneClientSvcMaj> AAbonne) {
    if (AAbonne)
        FAbonnes->Abonner(AAbonne.Get());
}

void TClientBasNiveauSvcMaj::Desabonner(TRef<IAbonneClientSvcMaj> AAbonne) {
    if (AAbonne)
        FAbonnes->Desabonner(AAbonne.Get());
}

bool TClientBasNiveauSvcMaj::MajProgrammee(TypeProduitVantrel& AProduit, TypeGenreApplicationVantrel& AGenreApp,
                                           TypeVersion& AVersion, int32_t& ANbSecondesAvantMaj,
                                           TypeNatureDelaiAvantMaj& ANatureDelai) {
    if (!FNotificateur) {
        AVersion = {};
        return false;
    }
    return FNotificateur->MajProgrammee(AProduit, AGenreApp, AVersion, ANbSecondesAvantMaj, ANatureDelai);
}

void TClientBasNiveauSvcMaj::LireParametres() {
    if (!FPersistance)
        return;
    plateforme::TNoeudXml n;
    bool depuisModele = false;
    int32_t version = 1;
    if (FPersistance->AtteindreNoeud(CNoeudParamClientSvcMaj, n, depuisModele, version) && !depuisModele) {
        TypeParamClientSvcMaj p;
        const auto option = [&](const char* ANom, TypeOptionSvcMaj AOption) {
            if (LireBooleen(n, ANom, FParametres.OptionsMaj.Contient(AOption)))
                p.OptionsMaj.Inclure(AOption);
        };
        option(CMajAutomatique, osmMajAutomatique);
        option(CMajHeureFixe, osmMajHeureFixe);
        option(CMajDerniereVersion, osmDerniereVersion);
        const plateforme::TNoeudXml h = n.Element(CHeureMaj);
        p.HeureMaj = FParametres.HeureMaj;
        if (h)
            try {
                p.HeureMaj = std::stoi(h.Texte());
            } catch (const std::exception&) {
            }
        p.MajDemarrage = LireBooleen(n, CMajDemarrage, FParametres.MajDemarrage);
        FParametres = p;
        return;
    }
    // First start of a copy whose source folder this process cannot write into: no update could
    // reach the source, so none is made automatic.
    if (FCopieDistante) {
        const std::string dossier = std::filesystem::u8path(FCopieDistante->Executable).parent_path().string();
        if (::access(dossier.empty() ? "." : dossier.c_str(), W_OK) != 0) {
            FParametres.OptionsMaj.Exclure(osmMajAutomatique);
            FParametres.MajDemarrage = false;
        }
    }
    EcrireParametres();
}

void TClientBasNiveauSvcMaj::EcrireParametres() {
    if (!FPersistance)
        return;
    plateforme::TNoeudXml n = FPersistance->AjouterNoeud(CNoeudParamClientSvcMaj, 1, true);
    const auto booleen = [](bool A) { return A ? "1" : "0"; };
    n.AjouterElement(CMajAutomatique).DefinirTexte(booleen(FParametres.OptionsMaj.Contient(osmMajAutomatique)));
    n.AjouterElement(CMajHeureFixe).DefinirTexte(booleen(FParametres.OptionsMaj.Contient(osmMajHeureFixe)));
    n.AjouterElement(CMajDerniereVersion).DefinirTexte(booleen(FParametres.OptionsMaj.Contient(osmDerniereVersion)));
    n.AjouterElement(CHeureMaj).DefinirTexte(std::to_string(FParametres.HeureMaj));
    n.AjouterElement(CMajDemarrage).DefinirTexte(booleen(FParametres.MajDemarrage));
    FPersistance->EcrireFichier();
}

bool TClientBasNiveauSvcMaj::ActualiserOptionsEffectives() {
    TypeOptionsSvcMaj options;
    int32_t heure = 0;
    if (FParametres.OptionsMaj.Contient(osmMajAutomatique)) {
        options = FParametres.OptionsMaj;
        heure = FParametres.HeureMaj;
    }
    const bool change = !(options == FInfo.OptionsMaj) || heure != FInfo.HeureMaj;
    FInfo.OptionsMaj = options;
    FInfo.HeureMaj = heure;
    return change;
}

void TClientBasNiveauSvcMaj::Reprogrammer() {
    if (!FNotificateur)
        return;
    if (!FNotificationsActives || !FVersionConfirmee || !FParametres.OptionsMaj.Contient(osmMajAutomatique) ||
        !FParametres.OptionsMaj.Contient(osmMajHeureFixe)) {
        FNotificateur->AnnulerMaj();
        return;
    }
    FNotificateur->SetProchaineMaj(FInformationApplication->GetProduit(), FInformationApplication->GetGenreApplication(),
                                   FVersionDisponible, FParametres.HeureMaj);
}

void TClientBasNiveauSvcMaj::SetParametres(const TypeParamClientSvcMaj& AParametres) {
    FParametres = AParametres;
    EcrireParametres();
    if (ActualiserOptionsEffectives() && FPret && FService)
        FService->ChangerOptionsMaj(FInfo.IdProcessus, FInfo.OptionsMaj, FInfo.HeureMaj);
    Reprogrammer();
}

void TClientBasNiveauSvcMaj::SetVersionDisponible(const TypeVersion& AVersion) {
    if (AVersion == FVersionDisponible)
        return;
    FVersionDisponible = AVersion;
    FVersionConfirmee = false;
}

void TClientBasNiveauSvcMaj::SetNotificationsActives(bool AActives) {
    FNotificationsActives = AActives;
    Reprogrammer();
}

void TClientBasNiveauSvcMaj::SurNouvelleVersionDisponible(const TypeVersion& AVersion) {
    if (AVersion == FVersionDisponible) {
        FVersionConfirmee = true;
    } else if (FParametres.OptionsMaj.Contient(osmDerniereVersion) && AVersion > FVersionDisponible) {
        FVersionDisponible = AVersion;
        FVersionConfirmee = true;
    }
    Reprogrammer();
}

void TClientBasNiveauSvcMaj::SurConnexionService(TRef<IServiceSvcMaj> AService,
                                                 TRef<IServiceSvcMajMajeure> AServiceMajeure) {
    FService = std::move(AService);
    FServiceMajeure = std::move(AServiceMajeure);
}

void TClientBasNiveauSvcMaj::SurDeconnexionService() {
    FPret = false;
    FService = nullptr;
    FServiceMajeure = nullptr;
}

TypeInfoMajSvcMaj TClientBasNiveauSvcMaj::GetInfoMaj() {
    ActualiserOptionsEffectives();
    return FInfo;
}

bool TClientBasNiveauSvcMaj::ArretPossible(bool, std::string& ARaison) {
    ARaison.clear();
    return true;
}

bool TClientBasNiveauSvcMaj::ArretPossiblePourMaj(std::string& ARaisonRefus) {
    const bool possible = ArretPossible(true, ARaisonRefus);
    if (!possible && FNotificateur)
        FNotificateur->AnnulerMaj();
    return possible;
}

void TClientBasNiveauSvcMaj::ArretPourMaj(bool& ARelancer) {
    ARelancer = !FLanceEnModeMaj;
    FPret = false;
    FArretPourMajDemande = true;
    if (IApplicationBoucle* boucle = ApplicationBoucle())
        boucle->Terminate();
    Diffuseur<IAbonneClientSvcMaj>(*FAbonnes)->SurArretPourMaj();
}

IServiceSvcMaj& TClientBasNiveauSvcMaj::Service() {
    if (!FPret || !FService)
        throw EAbort(ChargerChaine(SConnexionSvcMajNonEtablie));
    return *FService;
}

IServiceSvcMajMajeure& TClientBasNiveauSvcMaj::ServiceMajeure() {
    Service();
    if (!FServiceMajeure)
        throw EAbort(ChargerChaine(SSvcMajObsolete));
    return *FServiceMajeure;
}

TypeVersion TClientBasNiveauSvcMaj::ChercherDerniereVersion(bool AForcer) {
    TypeVersion v;
    Service().ChercherDerniereVersionEx(FInfo.IdProcessus, AForcer, v);
    return v;
}

bool TClientBasNiveauSvcMaj::VersionDisponible(const TypeVersion& AVersion) {
    const bool disponible = Service().VersionDisponible(FInfo.IdProcessus, AVersion);
    if (AVersion == FVersionDisponible)
        FVersionConfirmee = disponible;
    return disponible;
}

void TClientBasNiveauSvcMaj::TelechargerVersion(const TypeVersion& AVersion) {
    Service().TelechargerVersion(FInfo.IdProcessus, AVersion);
}

int32_t TClientBasNiveauSvcMaj::NombreAutresClientsDeMemeExecutable() {
    return Service().NombreAutresClientsDeMemeExecutable(FInfo.IdProcessus);
}

void TClientBasNiveauSvcMaj::InstallerVersion(const TypeVersion& AVersion) {
    IServiceSvcMaj& s = Service();
    if (!s.DroitDEcrireDans(FDossierExecutable))
        throw Exception(Formater(ChargerChaine(SSvcMajEcritureImpossible), {FDossierExecutable}));
    s.InstallerVersion(FInfo.IdProcessus, AVersion);
}

bool TClientBasNiveauSvcMaj::ServiceTelechargementAccessible() {
    return Service().ServiceTelechargementAccessible();
}

void TClientBasNiveauSvcMaj::ValiderParametresWinhttp() {
    Service().ValiderParametresWinhttp();
}

bool TClientBasNiveauSvcMaj::DroitDEcrireDans(const std::string& AChemin) {
    return Service().DroitDEcrireDans(AChemin);
}

std::string TClientBasNiveauSvcMaj::GetJournal(const std::vector<std::string>& ACategories, int32_t AIndiceJournal) {
    return Service().GetJournal(ACategories, AIndiceJournal);
}

bool TClientBasNiveauSvcMaj::InstallerVersionAEchoue(const TypeVersion& AVersion, int32_t AIntervalle) {
    return Service().InstallerVersionAEchoue(FInfo.IdProcessus, AVersion, AIntervalle);
}

std::string TClientBasNiveauSvcMaj::LaVersionEstInstallee(const TypeVersion& AVersion) {
    return ServiceMajeure().LaVersionEstInstallee(FIdentifiantsProduit, FMeilleurIdentifiantProduit, FInfo.NomComposant,
                                                  FInfo.PaysDistrib, AVersion);
}

std::string TClientBasNiveauSvcMaj::InstallerVersionMajeure(const TypeVersion& AVersion) {
    IServiceSvcMajMajeure& s = ServiceMajeure();
    return s.InstallerVersionMajeure(FInfo.IdProcessus, FMeilleurIdentifiantProduit,
                                     FInformationApplication->GetNomProduitAnnee(), AVersion);
}

} // namespace qv
