#pragma once
// The settings of a blacklist kept in memory, for the administration services' tests.
#include "web-server/administration/AdministrationSecuriteHttp.h"

#include <algorithm>
#include <string>
#include <vector>

namespace essai_securite_http {

using namespace qv;

// The settings of a blacklist, kept in memory; every setter call is noted.
class TBlackListParametres : public TImplemente<TObjetInterfacable, IParametresBlackListServeurHttp> {
public:
    TBlackListParametres() : TImplemente(true) {}
    int32_t Duree = 20, DureeQuarantaine = 30, Tentatives = 10;
    bool Quarantaine = false, Filtrage = false, EnteteHTTP = false;
    std::vector<std::string> Privilegiees, Autorisees, Appels;

    int32_t DureeExpirationSession() override { return Duree; }
    bool QuarantaineIPSuspecteActive() override { return Quarantaine; }
    void SignalerEvenement(TEchangeConnexionHttp&, TypeEvenementAccesSurSite) override {}
    bool EstBloque(TEchangeConnexionHttp&) override { return false; }
    std::string GetRapportXML() override { return {}; }
    bool GetFiltrageAdressesAutorisees() override { return Filtrage; }
    std::vector<std::string> GetAdressesAutorisees() override { return Autorisees; }
    TRef<IAdministrationJournal> GetJournal() override { return {}; }

    void SetDureeExpirationSession(int32_t A) override { Noter("duree " + std::to_string(A)), Duree = A; }
    void SetQuarantaineIPSuspecte(bool A) override { Noter("quarantaine " + std::to_string(A)), Quarantaine = A; }
    int32_t GetDureeQuarantaineIPSuspecte() override { return DureeQuarantaine; }
    void SetDureeQuarantaineIPSuspecte(int32_t A) override {
        Noter("dureequarantaine " + std::to_string(A)), DureeQuarantaine = A;
    }
    int32_t GetNombreDeTentativesAvantBlacklistage() override { return Tentatives; }
    void SetNombreDeTentativesAvantBlacklistage(int32_t A) override {
        Noter("tentatives " + std::to_string(A)), Tentatives = A;
    }
    std::vector<std::string> GetAdressesPrivilegiees() override { return Privilegiees; }
    bool AjouterAdressePrivilegiee(const std::string& A) override { return Noter("+priv " + A), Ajouter(Privilegiees, A); }
    bool SupprimerAdressePrivilegiee(const std::string& A) override {
        return Noter("-priv " + A), Supprimer(Privilegiees, A);
    }
    bool ModifierAdressePrivilegiee(const std::string& O, const std::string& A) override {
        return Noter("~priv " + O + ">" + A), Modifier(Privilegiees, O, A);
    }
    void SetFiltrageAdressesAutorisees(bool A) override { Noter("filtrage " + std::to_string(A)), Filtrage = A; }
    bool AjouterAdresseAutorisee(const std::string& A) override { return Noter("+aut " + A), Ajouter(Autorisees, A); }
    bool SupprimerAdresseAutorisee(const std::string& A) override { return Noter("-aut " + A), Supprimer(Autorisees, A); }
    bool ModifierAdresseAutorisee(const std::string& O, const std::string& A) override {
        return Noter("~aut " + O + ">" + A), Modifier(Autorisees, O, A);
    }
    bool GetActivationAuthentificationEnteteHTTP() override { return EnteteHTTP; }
    void SetActivationAuthentificationEnteteHTTP(bool A) override { Noter("entete " + std::to_string(A)), EnteteHTTP = A; }
    void EffacerBlackList() override { Noter("effacer"); }

private:
    void Noter(std::string A) { Appels.push_back(std::move(A)); }
    static bool Ajouter(std::vector<std::string>& L, const std::string& A) {
        if (std::find(L.begin(), L.end(), A) != L.end())
            return false;
        L.push_back(A);
        return true;
    }
    static bool Supprimer(std::vector<std::string>& L, const std::string& A) { return std::erase(L, A) > 0; }
    static bool Modifier(std::vector<std::string>& L, const std::string& O, const std::string& A) {
        auto i = std::find(L.begin(), L.end(), O);
        if (i == L.end())
            return false;
        *i = A;
        return true;
    }
};

} // namespace essai_securite_http
