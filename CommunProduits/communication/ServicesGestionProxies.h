#pragma once
// The proxy exchange between two peers. The serving peer publishes IServiceGestionProxies, through
// which a connecting peer fetches the proxies of the services offered to its roles, the annex-data
// manager its calls must write for and the client-server notifications it will receive; then it
// asks the serving peer to check its application constraints. Every peer that serves publishes
// both services when it is activated.
#include "CommunProduits/communication/InvocateursMultiplesCS.h"
#include "CommunProduits/communication/ProxiesServices.h"

#include <vector>

namespace qv {

class TInterlocuteur;

using TypeTableauProxies = std::vector<TRef<IProxyServiceInvocable>>;

struct IServiceGestionProxies : virtual IInterface {
    QV_INTERFACE("{0EC02013-FAA4-4916-BCD2-556B43D6F34E}");
    virtual void RecupererProxies(uint32_t ATypeDeClient, TypeTableauProxies& ATableauProxies,
                                  TRef<IGestionDonneesAnnexes>& AGestion,
                                  TypeTableauProxies& ATableauProxiesNotif) = 0;
};
QV_SERVICE_INVOCABLE(IServiceGestionProxies,
                     QV_METHODE(RecupererProxies, "ATypeDeClient", Sortant("ATableauProxies"),
                                Sortant("AGestion"), Sortant("ATableauProxiesNotif")));

struct IServiceVerificationContraintesApplicatives : virtual IInterface {
    QV_INTERFACE("{2B4A0BFE-B59B-4C21-BDD7-CF45DED5021E}");
    virtual void VerifierContraintesApplicatives() = 0;
};
QV_SERVICE_INVOCABLE(IServiceVerificationContraintesApplicatives,
                     QV_METHODE(VerifierContraintesApplicatives));

// Service flags of the exchange: no annex data, and callable under the channel's initial cipher.
inline constexpr int32_t AutorisationsServiceGestionProxies = 0x8100;
inline constexpr int32_t AutorisationsVerificationContraintes = 0x100;
// Offered only to peers holding this role bit.
inline constexpr uint32_t RolesServiceGestionProxies = 0x80000000u;

// The serving side of the exchange. The peer owns its proxy list and therefore this service: it is
// held without a count.
class TServiceGestionProxies : public TImplemente<TServiceInvocable, IServiceGestionProxies> {
public:
    TServiceGestionProxies(TListeProxiesServicesInvocables* AListeProxies,
                           TGestionnaireInvocateursMultiplesCS* AGestionCS,
                           IAvecGestionDonneesAnnexes* AInterlocuteur,
                           TypeClasseFormatSerialisation AClasseFiltre)
        : TImplemente(AListeProxies), FGestionCS(AGestionCS), FInterlocuteur(AInterlocuteur),
          FClasseFiltre(AClasseFiltre) {}
    void RecupererProxies(uint32_t ATypeDeClient, TypeTableauProxies& ATableauProxies,
                          TRef<IGestionDonneesAnnexes>& AGestion,
                          TypeTableauProxies& ATableauProxiesNotif) override;
    // The peer is deactivated: whoever still holds the service gets SCanalFerme.
    void Detacher() noexcept { FDetache = true; }

protected:
    ~TServiceGestionProxies() override = default;
    void DeclarerProxies() override;

private:
    bool FDetache = false;
    TGestionnaireInvocateursMultiplesCS* FGestionCS;
    IAvecGestionDonneesAnnexes* FInterlocuteur;
    TypeClasseFormatSerialisation FClasseFiltre;
};

// Asks the serving peer's subscribers whether the calling peer may go on.
class TServiceVerificationContraintesApplicatives
    : public TImplemente<TServiceInvocable, IServiceVerificationContraintesApplicatives> {
public:
    TServiceVerificationContraintesApplicatives(TListeProxiesServicesInvocables* AListeProxies,
                                                TInterlocuteur* AInterlocuteur)
        : TImplemente(AListeProxies), FInterlocuteur(AInterlocuteur) {}
    void VerifierContraintesApplicatives() override;
    void Detacher() noexcept { FInterlocuteur = nullptr; }

protected:
    ~TServiceVerificationContraintesApplicatives() override = default;
    void DeclarerProxies() override;

private:
    TInterlocuteur* FInterlocuteur;
};

// The connecting side: through AInvocateur (aimed at the serving peer), lists the proxies offered
// to the invoker's roles in AListe and, when AGestionCS is given, the notifications received from
// that peer in it; then has the serving peer check its constraints when it publishes that check.
// The result is the serving peer's annex-data manager. Whatever fails propagates.
TRef<IGestionDonneesAnnexes> RecupererProxiesDistants(TListeProxiesServicesInvocables& AListe,
                                                      IInvocateurService& AInvocateur,
                                                      TGestionnaireInvocateursMultiplesCS* AGestionCS,
                                                      TypeClasseFormatSerialisation AClasseFiltre);

// Declares the classes that travel in the exchange (proxies, parameter serialisers) and the proxy
// classes of the two services; once at start-up.
void DeclarerClassesEchangeProxies();

} // namespace qv
