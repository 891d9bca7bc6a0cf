#include "product-data/tables/ConfigurationFichierExterneZK.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/Exceptions.h"

#include <algorithm>
#include <array>

namespace qv {

namespace {

constexpr std::array<TypeGenreFichierExterneZK, 35> CGenres{{
    {1, "DOCUMENTJOINT", "DocJoint", "Allegato", true, true},
    {2, "LETTRETYPE", "LettreType", "ModelliLettere", false, false},
    {3, "COURRIERARCHIVES", "LettreExp", "LetteraInv", false, false},
    {4, "FORMATIMPRESSION", "FormatImp", "FormatImp", false, false},
    {5, "", "", "", false, false},
    {8, "RAPPORTDIMPORT", "Rapports import", "Report importazione", true, true},
    {9, "DOCJOINTSTAGE", "DocStage", "DocStage", false, false},
    {10, "PHOTO", "PHOTO", "FOTO", true, false},
    {12, "QCM", "QCM", "Esercizi", false, false},
    {13, "DOCJOINTELEVE", "DocJointEtudiant", "DocJointEtudiant", true, true},
    {18, "DOCUMENTCASIER", "DocumentCasier", "DocumentCasier", true, true},
    {21, "", "UTILISATEURS", "UTILISATEURS", false, false},
    {22, "DOCJOINTMATIERE", "DocMatiere", "DoceMateria", true, true},
    {23, "SIGNATUREEMAIL", "SignatureEMail", "FirmaEMail", false, false},
    {24, "DOCJOINTABSENCE", "DocAbsence", "AllAssenza", true, true},
    {25, "DOCJOINTSUIVIETUDIANT", "DocSuiviEtudiant", "DocPromemoriaStudente", true, true},
    {26, "FORMATIMPORTEXPORT", "FormatImportExport", "FormatoImportExport", false, false},
    {27, "PIECEJOINTETAFELEVE", "DocRenduTAFEleve", "DocRenduTAFEleve", true, true},
    {28, "DOCJOINTRETARD", "DocRetard", "DoceRitardo", true, true},
    {29, "DOCJOINTDISPENSE", "DocDispense", "DoceEsonero", true, true},
    {30, "DOCJOINTDEVOIR", "DocDevoir", "Allegati compiti", true, true},
    {31, "DOCJOINTMEMOCOURS", "DocMemoCours", "DocMemoAttivita", true, true},
    {32, "DOCJOINTFICHEPROF", "DocFicheProf", "DocFicheProf", true, true},
    {33, "DOCJOINTPROGRAMME", "DocJointProgramme", "DocJointProgramme", true, true},
    {34, "DOCJOINTDEVOIRSUJET", "DocDevoirSujet", "DocDevoirSujet", true, true},
    {38, "DOCJOINTISINFORMATION", "DocInformation", "DocInformation", true, true},
    {39, "DOCJOINTISSONDAGE", "DocSondage", "DocSondage", true, true},
    {40, "IMAGEFONDECRAN", "FondEcran", "Sfondo", false, false},
    {41, "MODELEDOCUMENT", "ModeleDocument", "ModeleDocument", true, true},
    {42, "DOCJOINTSUIVIDESTAGE", "DocSuiviDeStage", "DocSuiviDeStage", true, true},
    {44, "LOGOORGANISME", "LogoOrganisme", "LogoOrganisme", false, false},
    {45, "DOCJOINTENTREPRISE", "DocEntreprise", "DocEntreprise", true, true},
    {47, "DOCJOINTPEDAGOGIQUE", "DocPedagogique", "DocPedagogique", true, true},
    {48, "ENVOIDOCUMENTARCHIVES", "DocumentEnvoye", "DocumentEnvoye", false, false},
    {50, "DOCJOINTACTIONSUIVIETUDIANT", "DocActionSuiviEtudiant", "DocActionSuiviEtudiant", true, true},
}};

// The folder part of a path, up to and including its last separator.
std::string DossierDe(const std::string& AChemin) {
    const size_t p = AChemin.find_last_of("/\\");
    return p == std::string::npos ? std::string() : AChemin.substr(0, p + 1);
}

} // namespace

std::span<const TypeGenreFichierExterneZK> GenresFichiersExternesZK() {
    return CGenres;
}

const TypeGenreFichierExterneZK* GenreFichierExterneZK(uint32_t AGenre) {
    auto it = std::lower_bound(CGenres.begin(), CGenres.end(), AGenre,
                               [](const TypeGenreFichierExterneZK& g, uint32_t n) { return g.Genre < n; });
    return it != CGenres.end() && it->Genre == AGenre ? &*it : nullptr;
}

std::string TModificateurNomFichierAssocieHebergeZK::ModifierNomFichier(const std::string& ANomFichier) {
    const std::string prefixe = FAncienRepertoire + "\\";
    if (ANomFichier.size() < prefixe.size() ||
        !EgalSansCasseAscii(std::string_view(ANomFichier).substr(0, prefixe.size()), prefixe))
        return ANomFichier;
    return FNouveauRepertoire + "\\" + ANomFichier.substr(prefixe.size());
}

TConfigurationFichierExterneZK::TConfigurationFichierExterneZK(TRef<IFournisseurInformationsBase> AFournisseur,
                                                               TRef<IFournisseurRepertoiresConfigures> AStockRepertoires,
                                                               TRef<IDossierSpecial> ADossierSpecial,
                                                               TypePaysDistribution APays)
    : TConfigurationFichierExterne(std::move(AFournisseur)), FStockRepertoires(std::move(AStockRepertoires)),
      FDossierSpecial(std::move(ADossierSpecial)), FPays(APays) {}

void TConfigurationFichierExterneZK::CalculerRepertoires(const std::string& ACheminBase) {
    // A base /srv/Bases/Ecole.zez keeps its files in /srv/Bases/Ecole.
    std::string nom = ACheminBase.substr(DossierDe(ACheminBase).size());
    const std::string extension = ExtensionFichier(nom);
    nom = std::string(Rogner(std::string_view(nom).substr(0, nom.size() - extension.size())));
    FRepertoireRacineParDefaut = nom.empty() ? std::string() : DossierDe(ACheminBase) + nom;
    if (FRepertoireRacineParDefaut.empty() && FDossierSpecial)
        FRepertoireRacineParDefaut =
            FDossierSpecial->Dossier(CRacineDonneesCommunes, NDS_AppliVersionnee, 0, {}) + "_SysTransaction";
    FRepertoireTransaction = FRepertoireRacineParDefaut + "_SysTransaction";
}

void TConfigurationFichierExterneZK::Initialiser(const std::string& ACheminBase) {
    CalculerRepertoires(ACheminBase);
    std::string designation;
    if (IFournisseurInformationsBase* fournisseur = FournisseurInformationsBase())
        designation = fournisseur->GetIdentifiantBase();
    for (const TypeGenreFichierExterneZK& g : CGenres) {
        auto infos = std::make_unique<TInfosGenreFichierExterne>();
        infos->Genre = g.Genre;
        infos->RepertoireRacinePrincipal = RepertoireConfigureGenre(g.Genre, designation);
        if (infos->RepertoireRacinePrincipal.empty())
            infos->RepertoireRacinePrincipal = FRepertoireRacineParDefaut;
        infos->SousRepertoireGenre = SousRepertoireGenre(g.Genre);
        infos->Options = static_cast<TypeOptionsGenreFichierExterne>(
            (g.AChiffrer ? OptionsGenre({OGFEX_AChiffrer}) : 0) | (g.ACompresser ? OptionsGenre({OGFEX_ACompresser}) : 0));
        AdapterInfosGenre(*infos);
        AjouterInfosGenre(std::move(infos));
    }
}

std::string TConfigurationFichierExterneZK::CleStockageGenre(uint32_t AGenre) const {
    const TypeGenreFichierExterneZK* g = GenreFichierExterneZK(AGenre);
    return g ? g->CleStockage : std::string();
}

std::string TConfigurationFichierExterneZK::SousRepertoireGenre(uint32_t AGenre) const {
    const TypeGenreFichierExterneZK* g = GenreFichierExterneZK(AGenre);
    if (!g)
        return {};
    return FPays == ITALIE ? g->SousRepertoireItalie : g->SousRepertoire;
}

std::string TConfigurationFichierExterneZK::RepertoireConfigureGenre(uint32_t AGenre,
                                                                     const std::string& ANomFichier) const {
    const std::string cle = CleStockageGenre(AGenre);
    if (!FStockRepertoires || cle.empty())
        return {};
    const std::string repertoire = FStockRepertoires->RepertoireConfigure(cle);
    if (repertoire.empty())
        return {};
    // The name comes from the base's header: it may not lead out of the relocated folder, and a name
    // that would counts as none.
    try {
        return TPath::MakeDansDossier(repertoire, ANomFichier);
    } catch (const EArgumentException&) {
        return {};
    }
}

void TConfigurationFichierExterneZK::GetInfosHebergement(uint32_t AGenre, const std::string& AAncienRepertoire,
                                                         const std::string& ARepertoireStd,
                                                         const std::string& ANouveauRepertoire, std::string& ARacine,
                                                         std::vector<TRef<IModificateurNomFichier>>& AModificateurs) {
    AModificateurs.clear();
    const std::string configure = RepertoireConfigureGenre(AGenre, {});
    if (!configure.empty()) {
        ARacine = configure;
        AModificateurs.emplace_back(
            Creer<TModificateurNomFichierAssocieHebergeZK>(AAncienRepertoire, ANouveauRepertoire).Get());
    } else {
        ARacine = DossierDe(FRepertoireRacineParDefaut);
        AModificateurs.emplace_back(Creer<TModificateurNomFichierStd>(AAncienRepertoire, ARepertoireStd).Get());
    }
}

TInstanciateurConfigurationFichierExterneZK::TInstanciateurConfigurationFichierExterneZK(
    TRef<IFournisseurRepertoiresConfigures> AStockRepertoires, TRef<IDossierSpecial> ADossierSpecial,
    TypePaysDistribution APays, TBaseXi* ABaseXi)
    : TInstanciateurConfigurationFichierExterne(
          TRef<IFournisseurInformationsBase>(Creer<TFournisseurInformationsBaseChargee>(ABaseXi).Get())),
      FStockRepertoires(std::move(AStockRepertoires)), FDossierSpecial(std::move(ADossierSpecial)), FPays(APays) {}

TRef<IConfigurationFichierExterne> TInstanciateurConfigurationFichierExterneZK::Instancier() {
    return TRef<IConfigurationFichierExterne>(
        Creer<TConfigurationFichierExterneZK>(FournisseurInformationsBase(), FStockRepertoires, FDossierSpecial, FPays)
            .Get());
}

} // namespace qv
