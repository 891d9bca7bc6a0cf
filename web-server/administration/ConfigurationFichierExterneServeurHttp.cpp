#include "web-server/administration/ConfigurationFichierExterneServeurHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Chemins.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qv {

namespace {

constexpr std::array<std::pair<uint32_t, const char*>, 23> CGenresPublies{{
    {1, "DOCUMENTJOINT"},          {9, "DOCJOINTSTAGE"},         {10, ""},
    {12, "QCM"},                   {13, "DOCJOINTELEVE"},        {18, "DOCUMENTCASIER"},
    {24, "DOCJOINTABSENCE"},       {25, "DOCJOINTSUIVIETUDIANT"}, {27, "PIECEJOINTETAFELEVE"},
    {30, "DOCJOINTDEVOIR"},        {31, "DOCJOINTMEMOCOURS"},    {32, "DOCJOINTFICHEPROF"},
    {33, "DOCJOINTPROGRAMME"},     {34, "DOCJOINTDEVOIRSUJET"},  {38, "DOCJOINTISINFORMATION"},
    {39, "DOCJOINTISSONDAGE"},     {40, "IMAGEFONDECRAN"},       {41, "MODELEDOCUMENT"},
    {42, ""},                      {45, "DOCJOINTENTREPRISE"},   {47, "DOCJOINTPEDAGOGIQUE"},
    {48, "ENVOIDOCUMENTARCHIVES"}, {50, "DOCJOINTACTIONSUIVIETUDIANT"},
}};

// An XML boolean: "true" or "1", case and surrounding blanks aside.
bool EstVrai(const std::string& ATexte) {
    const std::string t = MinusculesAscii(Rogner(ATexte));
    return t == "true" || t == "1";
}

} // namespace

bool CodeGenrePublie(uint32_t AGenre, const char*& ACode) {
    auto it = std::find_if(CGenresPublies.begin(), CGenresPublies.end(), [&](const auto& g) { return g.first == AGenre; });
    if (it == CGenresPublies.end())
        return false;
    ACode = it->second;
    return true;
}

TConfigurationFichierExterneServeurHttp::TConfigurationFichierExterneServeurHttp(
    TRef<IFournisseurInformationsBase> AFournisseur, TRef<IFournisseurRepertoiresConfigures> AStockRepertoires,
    TRef<IDossierSpecial> ADossierSpecial, TypePaysDistribution APays, TRef<IListePersistanceParametresApplicatif> AParametres)
    : TConfigurationFichierExterneZK(std::move(AFournisseur), std::move(AStockRepertoires), ADossierSpecial, APays),
      FDossierSpecialServeur(std::move(ADossierSpecial)), FParametres(std::move(AParametres)) {}

TNoeudXml TConfigurationFichierExterneServeurHttp::RacineParametres() {
    if (!FParametres)
        return {};
    TRef<IPersistanceParametresApplicatif> document = FParametres->Persistance(NDS_Application);
    return document ? document->GetDocument().Racine() : TNoeudXml();
}

void TConfigurationFichierExterneServeurHttp::AdapterInfosGenre(TInfosGenreFichierExterne& AInfos) {
    const char* code = nullptr;
    if (!CodeGenrePublie(AInfos.Genre, code))
        return;
    AInfos.Options |= OptionsGenre({OGFEX_APublier});
    const TNoeudXml racine = RacineParametres();
    const TNoeudXml repertoires = racine ? racine.Element("REPERTOIRES") : TNoeudXml();
    const TNoeudXml desactiver = repertoires ? repertoires.Element("DESACTIVERCACHE") : TNoeudXml();
    if (!desactiver || !EstVrai(desactiver.Texte())) {
        AInfos.Options |= OptionsGenre({OGFEX_ASynchroniser, OGFEX_SuppressionFichiersObsoletes});
        const std::string donnees = FDossierSpecialServeur ? FDossierSpecialServeur->DossierDonnees() : std::string();
        AInfos.RepertoireRacinePrincipal = TPath::Make(donnees, CDossierCacheFichiersExternes, true);
        return;
    }
    // The first REPERTOIRE whose CODE is the kind's names its folder; the base's own folder below it.
    for (const TNoeudXml& repertoire : repertoires.Elements()) {
        if (repertoire.Nom() != "REPERTOIRE")
            continue;
        const TNoeudXml c = repertoire.Element("CODE");
        if ((c ? c.Texte() : std::string()) != code)
            continue;
        const TNoeudXml chemin = repertoire.Element("CHEMIN");
        const std::string dossier = chemin ? chemin.Texte() : std::string();
        if (dossier.empty())
            return;
        const std::string base = FournisseurInformationsBase() ? FournisseurInformationsBase()->GetIdentifiantBase() : "";
        try {
            // The base's name comes from its header: it may not lead out of the configured folder.
            TPath::MakeDansDossier(dossier, base);
            AInfos.RepertoireRacinePrincipal = TPath::Make(dossier, base, true);
        } catch (const EArgumentException&) {
        }
        return;
    }
}

TInstanciateurConfigurationFichierExterneServeurHttp::TInstanciateurConfigurationFichierExterneServeurHttp(
    TRef<IFournisseurRepertoiresConfigures> AStockRepertoires, TRef<IDossierSpecial> ADossierSpecial,
    TRef<IListePersistanceParametresApplicatif> AParametres, TypePaysDistribution APays, TBaseXi* ABaseXi)
    : TInstanciateurConfigurationFichierExterneZK(std::move(AStockRepertoires), std::move(ADossierSpecial), APays, ABaseXi),
      FParametres(std::move(AParametres)) {}

TRef<IConfigurationFichierExterne> TInstanciateurConfigurationFichierExterneServeurHttp::Instancier() {
    return TRef<IConfigurationFichierExterne>(Creer<TConfigurationFichierExterneServeurHttp>(
                                                  FournisseurInformationsBase(), FStockRepertoires, FDossierSpecial,
                                                  FPays, FParametres)
                                                  .Get());
}

} // namespace qv
