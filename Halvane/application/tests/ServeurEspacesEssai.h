#pragma once
// The spaces server as the administration services and the monitoring reach it, and the stored
// bases they look at.
#include "Halvane/application/ServicesWebAdministration.h"
#include "CommunProduits/data/ZezBase.h"
#include "CommunProduits/data/tests/ZezEssai.h"

#include <memory>

namespace qv::essai {

// The spaces server: the HTTP server's side the services reach, with its blacklist settings.
class TServeurEspacesEssai
    : public TImplemente<TObjetInterfacable, IServeurHttpEspaces, IServeurHttp, ICompteursSaisiesServeurHttp> {
public:
    explicit TServeurEspacesEssai(IParametresBlackListServeurHttp* ABlackList) : FBlackList(ABlackList) {}
    std::string GetUrlEspace(uint32_t) override { return {}; }
    void ChangerUrlEspace(uint32_t, const std::string&) override {}
    TGestionnaireFichiersPubliesServeurHttp* GetGestionnaireFichiersPublies() override { return nullptr; }
    void SetAutoriserLogADistance(bool) override {}
    bool GetAutoriserLogADistance() override { return false; }
    bool EstDemarre() override { return Demarre; }
    void Demarrer() override { Demarre = true; }
    void Arreter(bool) override { Demarre = false; }
    TRef<IBlackListServeurHttp> GetBlackList() override { return TRef<IBlackListServeurHttp>(FBlackList); }
    TRef<IParametresPublicationServeurHttp> GetParametresPublication() override { return {}; }
    TServeurConnexionHttp* GetServeur() override { return nullptr; }
    void EcrireHistorique(const std::string&, const std::string&) override {}
    TRef<IListeJournauxHttp> GetListeJournaux() override { return {}; }
    void SetLogoDepartement(const std::string& AUrlImage, const std::string& AUrlLien) override {
        Logo = AUrlImage + " " + AUrlLien;
    }
    std::string GetUrlImageLogo() override { return {}; }
    std::string GetUrlLienLogo() override { return {}; }
    uint32_t NombreSaisiesEnAttente() override { return SaisiesEnAttente; }
    int32_t NombreSaisiesSansReponse() override { return SaisiesSansReponse; }

    bool Demarre = false;
    std::string Logo;
    uint32_t SaisiesEnAttente = 0;
    int32_t SaisiesSansReponse = 0;

private:
    IParametresBlackListServeurHttp* FBlackList;
};

class TInstanciateurEssai : public TImplemente<TObjetInterfacable, IInstanciateurBase> {
public:
    void CreerBases(int32_t ARang, std::unique_ptr<TBaseXi>& ABaseXi, TRef<TZezBase>& AZezBase) override {
        auto baseXi = CreerBaseXi<essai_zez::TBaseXiZez>(static_cast<uint32_t>(ARang));
        AZezBase = Creer<TZezBase>(static_cast<uint32_t>(ARang), baseXi.get(), 0, nullptr, nullptr);
        ABaseXi = std::move(baseXi);
    }
    TZezBase* GetBasePubliee() override { return Publiee; }
    void SetBasePubliee(TZezBase* ABase) override { Publiee = ABase; }
    TZezBase* Publiee = nullptr;
};

// The publication as the manager keeps it; a start fails when asked to.
class TGestionPublicationEssai : public TImplemente<TObjetInterfacable, IGestionPublicationServeurHttpEspaces> {
public:
    void Publier(bool AAutomatique) override {
        Appels.push_back(AAutomatique ? "publier auto" : "publier");
        if (Echec)
            throw Exception("Le Serveur HTTP n'est pas connecté au Serveur.");
        Publie = true;
    }
    void Arreter(uint8_t AOrigine) override {
        Appels.push_back("arreter " + std::to_string(AOrigine));
        Publie = false;
    }
    void SetPublie(bool A) override { Publie = A; }
    bool GetPublie() override { return Publie; }
    void SetPublicationAutomatique(bool A) override { Automatique = A; }
    bool GetPublicationAutomatique() override { return Automatique; }
    bool Publie = false, Automatique = false, Echec = false;
    std::vector<std::string> Appels;
};

} // namespace qv::essai
