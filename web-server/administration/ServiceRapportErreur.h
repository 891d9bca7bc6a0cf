#pragma once
// Error reports sent to the maker's error-report web service: the "RapportErreur" XML document
// of one error, posted on a secondary thread to the report address (a setting; no address, no
// sending). Also the stored policy that allows automatic reports.
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv {

class TSessionClientsHttp;

// What one report says.
struct TInfosRapportErreur {
    std::string NomProduit;
    std::string NomComposant;
    std::string Pays;       // two letters
    uint8_t Plateforme = 0;
    std::string Version;
    std::string Adresse;    // of the error
    std::string NomClasse;
    std::string CauseTechnique;
    std::string Commentaire;
    std::string FormatDecimal;
    std::string DateMachine;
    std::string AffichageCourant;
    std::string FichesOuvertes;
    std::string Moniteurs;
    std::string TQui;
    std::string ModeConnexion;
    bool DisqueDistant = false;
    std::string Machine;
    std::string SystemeExploitation;
    bool Administrateur = false;
    bool Debug = false;
};

struct IServiceRapportErreur : virtual IInterface {
    QV_INTERFACE("{4E0C8F0A-6B52-4F1B-9D1E-2C7A0B5E93D1}");
    // Builds the report and posts it without waiting; failures stay on the sending thread.
    virtual void Envoyer(const TInfosRapportErreur& AInfos) = 0;
};

// The report document.
std::string DocumentRapportErreur(const TInfosRapportErreur& AInfos);

class TServiceRapportErreur final : public TImplemente<TObjetInterfacable, IServiceRapportErreur> {
public:
    // AUrl: "https://host[:port]/path" (http for a test address); empty: nothing is sent.
    TServiceRapportErreur(TSessionClientsHttp& ASessions, std::string AUrl);
    void Envoyer(const TInfosRapportErreur& AInfos) override;

protected:
    // Waits for the reports still being sent.
    ~TServiceRapportErreur() override;

private:
    std::mutex FMutex;
    std::vector<std::thread> FEnvois;
    TSessionClientsHttp& FSessions;
    std::string FUrl;
};

// Whether automatic reports are allowed: attribute "ActiveAuto" of the settings element
// "TypeParamRapportErreur", false when absent.
struct IStockagePolitiqueRapportErreur : virtual IInterface {
    QV_INTERFACE("{9B3E5D21-77A4-4C0E-8F61-3D2A6C1B4E70}");
    virtual bool GetActiveAuto() = 0;
    virtual void SetActiveAuto(bool AValeur) = 0;
};

} // namespace qv
