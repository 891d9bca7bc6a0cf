#include "CommunProduits/communication/ServicesGestionProxies.h"

#include "CommunProduits/communication/DonneesAnnexes.h"
#include "CommunProduits/communication/Interlocuteurs.h"
#include "CommunProduits/communication/ParametresCallback.h"

#include <mutex>

namespace qv {

namespace {

class TProxyServiceGestionProxies : public TProxyAppelant<IServiceGestionProxies> {
public:
    using TProxyAppelant::TProxyAppelant;
    void RecupererProxies(uint32_t ATypeDeClient, TypeTableauProxies& ATableauProxies,
                          TRef<IGestionDonneesAnnexes>& AGestion,
                          TypeTableauProxies& ATableauProxiesNotif) override {
        Appeler<&IServiceGestionProxies::RecupererProxies>(ATypeDeClient, ATableauProxies, AGestion,
                                                           ATableauProxiesNotif);
    }
};

class TProxyServiceVerificationContraintes
    : public TProxyAppelant<IServiceVerificationContraintesApplicatives> {
public:
    using TProxyAppelant::TProxyAppelant;
    void VerifierContraintesApplicatives() override {
        Appeler<&IServiceVerificationContraintesApplicatives::VerifierContraintesApplicatives>();
    }
};

// The proxy classes the connecting side calls through: declared before the first exchange even
// when the program did not declare them at start-up.
void DeclarerProxiesEchange() {
    DeclarerProxyAppelant<IServiceGestionProxies, TProxyServiceGestionProxies>();
    DeclarerProxyAppelant<IServiceVerificationContraintesApplicatives,
                          TProxyServiceVerificationContraintes>();
}

TRef<IInfoServiceInvocable> DescriptionGestionProxies() {
    return CreerInfoServiceInvocableAuto<IServiceGestionProxies>(AutorisationsServiceGestionProxies);
}

} // namespace

void TServiceGestionProxies::DeclarerProxies() {
    AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(DescriptionGestionProxies(),
                                                        RolesServiceGestionProxies, false, FClasseFiltre)
                     .Get());
}

void TServiceGestionProxies::RecupererProxies(uint32_t ATypeDeClient, TypeTableauProxies& ATableauProxies,
                                              TRef<IGestionDonneesAnnexes>& AGestion,
                                              TypeTableauProxies& ATableauProxiesNotif) {
    if (FDetache)
        throw Exception(SCanalFerme);
    ATableauProxies = ListeProxies()->TableauProxies(ATypeDeClient);
    // Sent serialised: the asking side writes its annex data as this side reads them.
    AGestion = FInterlocuteur ? FInterlocuteur->GetGestionDonneesAnnexes() : TRef<IGestionDonneesAnnexes>();
    ATableauProxiesNotif = FGestionCS ? FGestionCS->TableauProxies(ATypeDeClient) : TypeTableauProxies();
}

void TServiceVerificationContraintesApplicatives::DeclarerProxies() {
    TRef<IInfoServiceInvocable> d =
        CreerInfoServiceInvocableAuto<IServiceVerificationContraintesApplicatives>();
    d->GetMethodeParNom("VerifierContraintesApplicatives")
        ->SetAutorisationsSpeciales(AutorisationsVerificationContraintes);
    AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(d, 0xFFFFFFFFu, false).Get());
}

void TServiceVerificationContraintesApplicatives::VerifierContraintesApplicatives() {
    if (!FInterlocuteur)
        throw Exception(SCanalFerme);
    FInterlocuteur->ControlerContraintesApplicatives();
}

TRef<IGestionDonneesAnnexes> RecupererProxiesDistants(TListeProxiesServicesInvocables& AListe,
                                                      IInvocateurService& AInvocateur,
                                                      TGestionnaireInvocateursMultiplesCS* AGestionCS,
                                                      TypeClasseFormatSerialisation AClasseFiltre) {
    static std::once_flag declaration;
    std::call_once(declaration, DeclarerProxiesEchange);
    auto proxy = Creer<TProxyGeneriqueServiceInvocable>(DescriptionGestionProxies(),
                                                        RolesServiceGestionProxies, false, AClasseFiltre);
    proxy->SetInvocateur(&AInvocateur);
    TRef<IServiceGestionProxies> service = Supports<IServiceGestionProxies>(proxy->CommeInterface());
    if (!service)
        throw Exception(Formater(SServiceNonRecense, {IServiceGestionProxies::IID.ToString()}));
    TypeTableauProxies proxies, notifications;
    TRef<IGestionDonneesAnnexes> gestion;
    service->RecupererProxies(AInvocateur.GetTypeDeClient(), proxies, gestion, notifications);
    // The arrays come from the other peer: an empty element names no service and is skipped.
    for (const TRef<IProxyServiceInvocable>& p : proxies)
        if (p) {
            p->SetInvocateur(&AInvocateur);
            AListe.AjouterProxy(p.Get());
        }
    if (AGestionCS)
        for (const TRef<IProxyServiceInvocable>& p : notifications)
            if (p)
                AGestionCS->AjouterProxy(p.Get(), apiProxyDelencheInvocateur);
    TRef<IServiceVerificationContraintesApplicatives> verification;
    if (AListe.TryGetService(verification))
        verification->VerifierContraintesApplicatives();
    return gestion;
}

void DeclarerClassesEchangeProxies() {
    TProxyGeneriqueServiceInvocable::DeclarerMetaInfoClasse();
    DeclarerClassesSerialisateursParametres();
    DeclarerClassesParametresCallback();
    DeclarerClassesProxies();
    DeclarerClassesDonneesAnnexes();
    DeclarerProxiesEchange();
}

} // namespace qv
