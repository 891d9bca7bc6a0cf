#pragma once
// What the tests of the user sessions share: identities and fillers that record what they are
// asked, and a right that refreshes itself on base loading.
#include "web-server/sessions/RemplisseurSessionUtilisateur.h"
#include "web-server/sessions/SessionUtilisateur.h"

#include <functional>
#include <string>
#include <vector>

namespace qv::essai {

struct IDroitEssai : virtual IInterface {
    QV_INTERFACE("{5C0E7A31-2B44-4D8F-9A6E-0F1B2C3D4E5F}");
    virtual int Valeur() = 0;
};

class TDroitEssai : public TImplemente<TObjetInterfacable, IDroitEssai, IDroitAbonneChargementBase,
                                       IExtensionReinitialisable> {
public:
    explicit TDroitEssai(int AValeur) : FValeur(AValeur) {}
    int Valeur() override { return FValeur; }
    void SurChargementBase() override { ++Chargements; }
    void Reinitialiser() override { ++Reinitialisations; }
    int Chargements = 0;
    int Reinitialisations = 0;

private:
    int FValeur;
};

class TQuiEssai : public TQui {
public:
    using TQui::TQui;
    void ReinitialiserCaches() override { ++*Reinitialisations; }
    std::string Texte(int32_t AForme) const override { return "Essai" + std::to_string(AForme); }
    std::shared_ptr<int> Reinitialisations = std::make_shared<int>(0);
};

// Builds a TQuiEssai for every session while it accepts.
class TInstanciateurQuiEssai : public TImplemente<TObjetInterfacable, IInstanciateurQui> {
public:
    bool AccepteSession(TypeGenreSession, const TypeContexteRestaurationSession&, IInterface*, uint8_t,
                        uint32_t) override {
        ++Demandes;
        return Accepter;
    }
    std::unique_ptr<TQui> CreerQui(TypeGenreSession, const TypeContexteRestaurationSession&, IInterface*,
                                   uint8_t AGenreUti, uint32_t AIdent, int32_t) override {
        ++Creations;
        return std::make_unique<TQuiEssai>(AIdent, AGenreUti);
    }
    bool Accepter = true;
    int Demandes = 0;
    int Creations = 0;
};

// A filler that waits while Pret is false, then adds a TDroitEssai under IDroitEssai.
class TRemplisseurEssai : public TImplemente<TObjetInterfacable, IRemplisseurSessionUtilisateur> {
public:
    explicit TRemplisseurEssai(bool APret = true, bool AAccepte = true) : Pret(APret), Accepter(AAccepte) {}
    bool Accepte(ISessionUtilisateur*) override {
        ++Acceptations;
        return Accepter;
    }
    bool PeutRemplir(ISessionUtilisateur*) override { return Pret; }
    void Remplir(ISessionUtilisateur* ASession) override {
        ++Remplissages;
        if (Lever)
            throw Exception("remplisseur");
        Droit = Creer<TDroitEssai>(Remplissages);
        ASession->AjouterExtension(Guid, static_cast<IDroitEssai*>(Droit.Get()));
    }
    bool Pret;
    bool Accepter;
    bool Lever = false;
    TGuid Guid = IDroitEssai::IID;
    int Acceptations = 0;
    int Remplissages = 0;
    TRef<TDroitEssai> Droit;
};

} // namespace qv::essai
