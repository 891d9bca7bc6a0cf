#pragma once
// Delegations of authentication held in memory, a delegation that does not validate raising, and
// the data server's publication service noting what it is told.
#include "Halvane/application/DelegationsPublication.h"

#include "CommunProduits/base/Exceptions.h"

#include <string>
#include <vector>

namespace qv::essai {

class TParametresDelegationEssai : public TImplemente<TObjetInterfacable, IParametresDelegationAuthentification> {
public:
    TParametresDelegationEssai(std::string ANom, TypeDelegationAuthentification AGenre, bool AActif, bool ALoginDirect,
                               bool AValide)
        : Nom(std::move(ANom)), Genre(AGenre), Actif(AActif), LoginDirect(ALoginDirect), Valide(AValide) {}
    bool GetActif() override { return Actif; }
    TypeDelegationAuthentification GetGenre() override { return Genre; }
    std::string GetNom() override { return Nom; }
    bool GetLoginDirect() override { return LoginDirect; }
    std::string Nom;
    TypeDelegationAuthentification Genre;
    bool Actif, LoginDirect, Valide;
};

class TGestionDelegationsEssai : public TImplemente<TObjetInterfacable, IGestionDelegationDAuthentification> {
public:
    void Ajouter(std::string ANom, TypeDelegationAuthentification AGenre, bool AActif = true, bool ALoginDirect = false,
                 bool AValide = true) {
        Parametres.push_back(Creer<TParametresDelegationEssai>(std::move(ANom), AGenre, AActif, ALoginDirect, AValide));
    }
    std::vector<TRef<IParametresDelegationAuthentification>> GetParametres() override {
        return {Parametres.begin(), Parametres.end()};
    }
    bool AvecParametresActifs(TypeDelegationAuthentification AGenre) override {
        for (const auto& p : Parametres)
            if (p->Actif && p->Genre == AGenre)
                return true;
        return false;
    }
    void InstancierDelegation(IParametresDelegationAuthentification& AParametres, TypeClientDelegation) override {
        auto& p = dynamic_cast<TParametresDelegationEssai&>(AParametres);
        if (!p.Valide)
            throw Exception("Paramètres de " + p.Nom + " invalides");
        Appels.push_back("instancier " + p.Nom);
    }
    void SupprimerDelegations(TypeClientDelegation) override { Appels.push_back("supprimer"); }
    std::vector<TRef<TParametresDelegationEssai>> Parametres;
    std::vector<std::string> Appels;
};

class TServiceInfosPontrelEssai : public TImplemente<TObjetInterfacable, IServiceInfosPontrel> {
public:
    void NotifierPublicationPontrel(const std::string& AUrl, TypeModesAuthentificationPontrel AModes,
                                    const TypePersonnalisationsURLEspace& APersonnalisations) override {
        std::string m;
        for (auto [mode, nom] : {std::pair{MAPN_Vantrel, "Vantrel"}, std::pair{MAPN_Cas, "Cas"},
                                 std::pair{MAPN_WsFed, "WsFed"}, std::pair{MAPN_Saml, "Saml"}})
            if (AModes.Contient(mode))
                m += std::string(m.empty() ? "" : ",") + nom;
        Appels.push_back("publication " + AUrl + " {" + m + "} " + std::to_string(APersonnalisations.size()));
        if (Echec)
            throw Exception("serveur de données injoignable");
    }
    void NotifierDePublication() override { Appels.push_back("arret"); }
    std::vector<std::string> Appels;
    bool Echec = false;
};

} // namespace qv::essai
