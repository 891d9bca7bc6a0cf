#pragma once
// What Halvane registers for its administration and its sessions before the units that give the
// full forms exist: the identity of the application session, a delegation manager without
// configured delegations, the publication adapter of the spaces, and the SOAP monitoring service.
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/InfosSurveillanceApplicatif.h"
#include "CommunProduits/data/ListeBases.h"
#include "Halvane/application/DelegationsPublication.h"
#include "Halvane/application/ServicesWebAdministration.h"
#include "web-server/sessions/RemplisseurSessionUtilisateur.h"
#include "web-server/sessions/SessionUtilisateur.h"

#include <string>
#include <vector>

namespace qv {

// The identity of the changes of delegation settings is diffused through the application's
// multicast invokers; its proxy class is declared with the application's classes.
QV_SERVICE_INVOCABLE(IAbonneModificationParametresDelegation, QV_METHODE(SurModification));
void DeclarerClassesServicesApplicationHalvane();

// The application's own identity: identifier 0, its text the application's version.
class TQuiApplication : public TQui {
public:
    static constexpr uint8_t CGenre = 254;
    explicit TQuiApplication(TRef<IInformationApplication> AInformation)
        : TQui(0, CGenre), FInformation(std::move(AInformation)) {}
    std::string Texte(int32_t AForme) const override;

private:
    TRef<IInformationApplication> FInformation;
};

// Builds the identity of the application session, and of no other.
class TInstanciateurQuiApplication : public TImplemente<TObjetInterfacable, IInstanciateurQui> {
public:
    explicit TInstanciateurQuiApplication(TRef<IInformationApplication> AInformation)
        : FInformation(std::move(AInformation)) {}
    bool AccepteSession(TypeGenreSession AGenre, const TypeContexteRestaurationSession&, IInterface*, uint8_t,
                        uint32_t) override {
        return AGenre == gsApplicative;
    }
    std::unique_ptr<TQui> CreerQui(TypeGenreSession, const TypeContexteRestaurationSession&, IInterface*, uint8_t,
                                   uint32_t, int32_t) override {
        return std::make_unique<TQuiApplication>(FInformation);
    }

private:
    TRef<IInformationApplication> FInformation;
};

inline constexpr const char* SDelegationNonConfiguree = "Délégation d'authentification non configurée : %s";

// The delegations of authentication of a server where none is configured: none is active, none
// is instantiated.
class TGestionDelegationsNonConfigurees : public TImplemente<TObjetInterfacable, IGestionDelegationDAuthentification> {
public:
    std::vector<TRef<IParametresDelegationAuthentification>> GetParametres() override { return {}; }
    bool AvecParametresActifs(TypeDelegationAuthentification) override { return false; }
    // Parameters that are not this manager's: raises SDelegationNonConfiguree.
    void InstancierDelegation(IParametresDelegationAuthentification& AParametres, TypeClientDelegation) override;
    void SupprimerDelegations(TypeClientDelegation) override {}
};

inline constexpr const char* SEspaceInconnu = "Espace inconnu : \"%s\"";

// The publication adapter of the SOAP publication service. Halvane's spaces server serves the
// session routes only, no space of its own: it lists none, and an operation on a space names an
// unknown one (SEspaceInconnu).
class TAuxSWPublicationHalvane : public TImplemente<TObjetInterfacable, IAuxSWPublicationServeurHttp> {
public:
    explicit TAuxSWPublicationHalvane(TRef<IListeZezBases> AListeZezBases) : FListeZezBases(std::move(AListeZezBases)) {}
    std::vector<TEspaceSvcW> GetListeEspaces() override { return {}; }
    void PublierEspace(const std::string& AIdentifiant, bool) override { EspaceInconnu(AIdentifiant); }
    bool GetAvecGestionENT() override { return false; }
    void ActiverUrlPersonnaliseEspace(const std::string& AIdentifiant, bool) override { EspaceInconnu(AIdentifiant); }
    void SetUrlPersonnaliseEspace(const std::string& AIdentifiant, const std::string&) override {
        EspaceInconnu(AIdentifiant);
    }

private:
    [[noreturn]] static void EspaceInconnu(const std::string& AIdentifiant);
    TRef<IListeZezBases> FListeZezBases;
};

// ---- SOAP monitoring service ----

class TSWSurveillanceServeurHttp {
public:
    TSWSurveillanceServeurHttp();
    // The monitoring information is optional: without it the document holds the root alone.
    static void AffecterClassVar(const TDictionnaireExtensions& AExtensions);
    static void LibererClassVar();

    // The document "ROOT" filled by the monitoring information, unindented; a figure that cannot
    // be read leaves the elements before it and an "EXCEPTION" element with its message.
    std::string GetInformations();

private:
    TRef<IInfosSurveillanceApplicatif> FInfosSurveillanceApplicatif;
};

// "ISWSurveillanceServeurHttp" on port "PortSurveillanceServeurHttp".
void EnregistrerServiceSoapSurveillance(TRegistreServicesWebSoap& ARegistre, const TDictionnaireExtensions& AExtensions);
void LibererServiceSoapSurveillance();

} // namespace qv
