#include "Halvane/application/SourcesIdentifiants.h"

namespace qv {

std::optional<uint32_t> TXiSourceIdentifiant::ChercherParNom(const std::string& ANom) {
    for (uint32_t n : NumerosDansOrdreIdent()) {
        TypeSourceIdentifiant s;
        if (LireArticle(n, &s) && s.Nom == ANom)
            return n;
    }
    return std::nullopt;
}

std::optional<uint32_t> TXiSourceIdentifiant::ChercherParGenre(TypeGenreSourceIdentifiant AGenre,
                                                               const std::string& AIdentifiantInterne) {
    for (uint32_t n : NumerosDansOrdreIdent()) {
        TypeSourceIdentifiant s;
        if (LireArticle(n, &s) && s.Genre == AGenre && s.IdentifiantInterne == AIdentifiantInterne)
            return n;
    }
    return std::nullopt;
}

TypeSourceIdentifiant LireSourceIdentifiant(const TypeZezSourceIdentifiant& AStocke) {
    return {AStocke.Ident, AStocke.Nom, AStocke.IdentifiantInterne,
            AStocke.Genre == gsiInconnu ? static_cast<uint8_t>(gsiPartenaire) : AStocke.Genre};
}

TypeSourceIdentifiant LireSourceIdentifiantAvantDelegationsParEspace(const TypeZezSourceIdentifiant& AStocke) {
    std::string interne = AStocke.IdentifiantInterne;
    if (AStocke.Nom == "ADFS")
        interne = CIdentifiantInterneADFS;
    else if (AStocke.Nom == "CAS")
        interne = CIdentifiantInterneCAS;
    return {AStocke.Ident, AStocke.Nom, interne, AStocke.Genre};
}

TypeZezSourceIdentifiant EcrireSourceIdentifiant(const TypeSourceIdentifiant& AMemoire) {
    return {AMemoire.Ident, AMemoire.Nom, AMemoire.IdentifiantInterne, AMemoire.Genre};
}

TypeChoixStockageSourcesIdentifiants ChoisirStockageSourcesIdentifiants(const TypeVersion& AVersionBase,
                                                                       uint8_t AGenreProduit) {
    TypeChoixStockageSourcesIdentifiants c;
    c.AvantDelegationsParEspace = AGenreProduit == 4 && AVersionBase < TypeVersion{2021};
    if (AGenreProduit == 1)
        c.VersionTable = TypeVersion{27, 0, 0, 0};
    else if (AGenreProduit == 4)
        c.VersionTable = TypeVersion{15, 0, 0, 0};
    return c;
}

const std::vector<TypeSourceIdentifiantIntegree>& SourcesIdentifiantsIntegrees() {
    static const std::vector<TypeSourceIdentifiantIntegree> sources = {
        {"ADFS", CIdentifiantInterneADFS, gsiDelegationAuthentification},
        {"CAS", CIdentifiantInterneCAS, gsiDelegationAuthentification},
        {"GraineInternePourICal", "", gsiGraineInternePourPartenaire},
        {"GraineInternePourBaseUti", "", gsiGraineInternePourPartenaire},
        {"Saml", "{8F0CA423-039E-4522-8C2F-C308EC88EB47}", gsiDelegationAuthentification},
        {"EduConnect", "{BB964FCE-69EA-4CA6-8B74-732B00C3369F}", gsiDelegationAuthentification},
        {"GraineDigipostePartnerUserId", "", gsiGraineInternePourPartenaire},
        {"GraineDigiposteRouteCode", "", gsiServicesCloud},
        {"Emargement", "", gsiServiceEmargement},
    };
    return sources;
}

int32_t AssurerSourcesIdentifiantsIntegrees(TXiSourceIdentifiant& ATable, IServiceSourceIdentifiantCP* AService,
                                            bool AConsultation) {
    int32_t crees = 0;
    for (const TypeSourceIdentifiantIntegree& s : SourcesIdentifiantsIntegrees()) {
        if (ATable.ChercherParNom(s.Nom))
            continue;
        const std::string interne = s.IdentifiantInterne;
        if (!interne.empty() && ATable.ChercherParGenre(s.Genre, interne))
            continue;
        if (AConsultation || !AService)
            continue;
        AService->Creer(s.Nom, interne, s.Genre);
        ++crees;
    }
    return crees;
}

TRef<IResultat> TZezSourceIdentifiant::ConvertirVersMemoire(TypeZezSourceIdentifiant& AStocke,
                                                            TypeSourceIdentifiant* AMemoire, uint8_t) {
    if (AMemoire)
        *AMemoire = LireSourceIdentifiant(AStocke);
    return {};
}

TRef<IResultat> TZezSourceIdentifiant::ConvertirVersStockage(const TypeSourceIdentifiant& AMemoire,
                                                             TypeZezSourceIdentifiant& AStocke, uint8_t, uint32_t) {
    AStocke = EcrireSourceIdentifiant(AMemoire);
    return {};
}

TRef<IResultat> TZezSourceIdentifiantAvantDelegationsParEspace::ConvertirVersMemoire(TypeZezSourceIdentifiant& AStocke,
                                                                                     TypeSourceIdentifiant* AMemoire,
                                                                                     uint8_t) {
    if (AMemoire)
        *AMemoire = LireSourceIdentifiantAvantDelegationsParEspace(AStocke);
    return {};
}

void TGestionnaireArticlesInitiauxSourceIdentifiant::CreerArticlesObligatoires(bool AContenuRecu) {
    TXiSourceIdentifiant* table = FBase->GetXi<TXiSourceIdentifiant>();
    if (!table)
        return;
    TRef<IServiceSourceIdentifiantCP> service;
    FBase->TryGetService(service);
    AssurerSourcesIdentifiantsIntegrees(*table, service.Get(), AContenuRecu);
}

TZezXi* TInstanciateurSourceIdentifiant::Instancier(TZezBase& ABase, int32_t ATailleMoyenne, uint8_t AOptionCache) {
    const TypeChoixStockageSourcesIdentifiants choix =
        ChoisirStockageSourcesIdentifiants(ABase.GetVersion(), ABase.GetProduitEntete());
    TZezXi* table = ABase.DeclarerZezXi(choix.AvantDelegationsParEspace
                                            ? &FabriqueZezXi<TZezSourceIdentifiantAvantDelegationsParEspace>
                                            : &FabriqueZezXi<TZezSourceIdentifiant>,
                                        &TXiSourceIdentifiant::InfoClasse(), CNomTableSourcesIdentifiants,
                                        choix.VersionTable, ATailleMoyenne, AOptionCache, false, SD_Normale);
    if (TBaseXi* b = ABase.GetBaseXi())
        b->DeclarerGestionnaireArticlesInitiaux(&TXiSourceIdentifiant::InfoClasse(),
                                                Creer<TGestionnaireArticlesInitiauxSourceIdentifiant>(*b).Get());
    return table;
}

} // namespace qv
