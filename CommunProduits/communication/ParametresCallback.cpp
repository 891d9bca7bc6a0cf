#include "CommunProduits/communication/ParametresCallback.h"

#include "CommunProduits/communication/CallbacksStatutOperation.h"

#include <cstring>
#include <map>
#include <mutex>

namespace qv {

namespace {

// Roles of the proxies that carry call-backs: never offered to a remote role.
constexpr uint32_t RolesProxyCallback = 0x80000000u;

IInterface* ReferenceDe(const void* AAdresse) noexcept {
    IInterface* i;
    std::memcpy(&i, AAdresse, sizeof i);
    return i;
}
// The slot takes AReference and drops its former one.
void PoserReference(void* AAdresse, TRef<IInterface> AReference) noexcept {
    IInterface* ancienne = ReferenceDe(AAdresse);
    IInterface* nouvelle = AReference.Detacher();
    std::memcpy(AAdresse, &nouvelle, sizeof nouvelle);
    if (ancienne)
        ancienne->_Release();
}

TInterlocuteur* InterlocuteurDuContexte(IFormatter& AFormateur) {
    auto contexte = Supports<IContexteSerialisation>(AFormateur.GetContexte().Get());
    TObjetInterfacable* o = nullptr;
    if (!contexte || !contexte->TryGetObjet("Interlocuteur", o))
        return nullptr;
    return dynamic_cast<TInterlocuteur*>(o);
}

TInterlocuteur& InterlocuteurExige(IFormatter& AFormateur) {
    TInterlocuteur* p = InterlocuteurDuContexte(AFormateur);
    if (!p)
        throw Exception(SCallbackSansInterlocuteur);
    return *p;
}

// The call-back interfaces this process implements, by GUID.
struct TRegistreCallbacks {
    std::mutex Verrou;
    std::map<TGuid, TFabriqueDescriptionCallback> Fabriques;
};
TRegistreCallbacks& RegistreCallbacks() {
    static TRegistreCallbacks r;
    return r;
}

} // namespace

void DeclarerDescriptionCallback(const TGuid& AGuid, TFabriqueDescriptionCallback AFabrique) {
    TRegistreCallbacks& r = RegistreCallbacks();
    std::lock_guard verrou(r.Verrou);
    r.Fabriques[AGuid] = AFabrique;
}

TRef<IInfoServiceInvocable> DescriptionCallbackLocale(const TGuid& AGuid) {
    TFabriqueDescriptionCallback fabrique = nullptr;
    {
        TRegistreCallbacks& r = RegistreCallbacks();
        std::lock_guard verrou(r.Verrou);
        auto it = r.Fabriques.find(AGuid);
        if (it != r.Fabriques.end())
            fabrique = it->second;
    }
    return fabrique ? fabrique() : TRef<IInfoServiceInvocable>();
}

TRef<IInterface> TConvertisseurFabriqueProgression::ConvertirVersAsync(IInterface* AInterface) {
    auto fabrique = Supports<IFabriqueProgression>(AInterface);
    if (!fabrique)
        return {};
    TRef<IFabriqueProgressionAsync> async = fabrique->GetFabriqueAsync();
    return TRef<IInterface>(static_cast<IInterface*>(async.Get()));
}

TRef<IInterface> TConvertisseurFabriqueProgression::ConvertirDepuisAsync(IInterface* AInterface) {
    auto async = Supports<IFabriqueProgressionAsync>(AInterface);
    if (!async)
        return {};
    TRef<IFabriqueProgression> locale = CreerFabriqueProgression(async);
    return TRef<IInterface>(static_cast<IInterface*>(locale.Get()));
}

TSerialisateurParametreCallback::TSerialisateurParametreCallback(
    TRef<IInfoServiceInvocable> ADescription, TRef<IFabriqueInvocateursInterlocuteurs> AFabriqueInvocateurs)
    : TSerialisateurParametreInterface(ADescription->GetGuidService()), FDescription(std::move(ADescription)),
      FFabriqueInvocateurs(std::move(AFabriqueInvocateurs)) {}

TSerialisateurParametreCallback::TSerialisateurParametreCallback(
    TRef<IInfoServiceInvocable> ADescription, TRef<IFabriqueInvocateursInterlocuteurs> AFabriqueInvocateurs,
    TRef<IConvertisseurInterfaceAsync> AConvertisseur)
    : TSerialisateurParametreInterface(AConvertisseur ? AConvertisseur->GetGuid() : ADescription->GetGuidService()),
      FDescription(std::move(ADescription)), FFabriqueInvocateurs(std::move(AFabriqueInvocateurs)),
      FConvertisseur(std::move(AConvertisseur)) {}

TSerialisateurFabriqueProgression::TSerialisateurFabriqueProgression(
    TRef<IInfoServiceInvocable> ADescription, TRef<IFabriqueInvocateursInterlocuteurs> AFabriqueInvocateurs)
    : TSerialisateurParametreCallback(std::move(ADescription), std::move(AFabriqueInvocateurs),
                                      TRef<IConvertisseurInterfaceAsync>(Creer<TConvertisseurFabriqueProgression>().Get())) {}

void TSerialisateurParametreCallback::Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                 TypeClasseFormatSerialisation, bool AEnPlace) {
    if (AEnPlace)
        return;
    int32_t numero = 0;
    if (IInterface* i = ReferenceDe(AConteneur.GetAdresseValeur())) {
        TInterlocuteur& interlocuteur = InterlocuteurExige(AFormateur);
        // A description received from a peer cannot replay calls: this side's own declaration
        // of the interface serves them.
        TRef<IInfoServiceInvocable> description = DescriptionCallbackLocale(FDescription->GetGuidService());
        auto proxy =
            Creer<TProxyGeneriqueServiceInvocable>(description ? description : FDescription, RolesProxyCallback, true);
        TRef<IInterface> service(i);
        if (FConvertisseur)
            service = FConvertisseur->ConvertirVersAsync(i);
        proxy->SetService(service.Get());
        auto abonne = Creer<TAbonneReponseCallback>(proxy);
        numero = interlocuteur.GetGestionnaireReponses().AjouterAbonne(abonne.Get());
    }
    AFormateur.EcrireInteger(numero);
}

void TSerialisateurParametreCallback::Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                   TypeClasseFormatSerialisation, bool AEnPlace) {
    if (AEnPlace)
        return;
    int32_t numero = AFormateur.LireInteger();
    TRef<IInterface> valeur;
    if (numero != 0) {
        TInterlocuteur& interlocuteur = InterlocuteurExige(AFormateur);
        TRef<IFabriqueInvocateursInterlocuteurs> fabrique =
            FFabriqueInvocateurs ? FFabriqueInvocateurs : interlocuteur.GetFabriqueInvocateurs();
        if (!fabrique)
            throw Exception(SCallbackSansFabriqueInvocateurs);
        auto proxy = Creer<TProxyGeneriqueServiceInvocable>(FDescription, RolesProxyCallback, true);
        TRef<IInvocateurService> invocateur = fabrique->CreerInvocateur(
            interlocuteur, interlocuteur.GetIdAppelantCourant(), numero,
            static_cast<uint32_t>(FDescription->GetAutorisationsSpeciales()) | aiRappel);
        proxy->SetInvocateur(invocateur.Get());
        valeur = TRef<IInterface>(static_cast<IInterface*>(static_cast<IProxyServiceInvocable*>(proxy.Get())));
        if (FConvertisseur)
            valeur = FConvertisseur->ConvertirDepuisAsync(valeur.Get());
    }
    PoserReference(AConteneur.GetAdresseValeur(), std::move(valeur));
}

void TSerialisateurParametreCallback::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametreInterface::SerialiserTout(AFormateur, AFormat);
    (AFormat ? AFormat : TFSTout::Classe())->Ecrire(Supports<IFSTout>(FDescription.Get()).Get(), AFormateur, AFormat);
}

void TSerialisateurParametreCallback::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametreInterface::DeserialiserTout(AFormateur, AFormat);
    auto d = Creer<TInfoServiceInvocable>(0);
    (AFormat ? AFormat : TFSTout::Classe())->Lire(static_cast<IFSTout*>(d.Get()), AFormateur, AFormat);
    FConvertisseur = GetConvertisseur();
    // The declared GUID is the converter's when there is one, else the description's: any other
    // pairing would publish or call an interface under another's name.
    const TGuid attendu = FConvertisseur ? FConvertisseur->GetGuid() : d->GetGuidService();
    if (attendu != GetGuid())
        throw EReadError(SErreurLectureFlux);
    FDescription = TRef<IInfoServiceInvocable>(d.Get());
    if (TInterlocuteur* interlocuteur = InterlocuteurDuContexte(AFormateur))
        FFabriqueInvocateurs = interlocuteur->GetFabriqueInvocateurs();
}

void TSerialisateurParametreCallback::SerialiserPourTrace(IFormatter& AFormateur,
                                                          TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametreInterface::SerialiserPourTrace(AFormateur, AFormat);
    AFormateur.DebutEcritureElement("InfoService");
    if (auto t = Supports<IFSPourTrace>(FDescription.Get()))
        t->SerialiserPourTrace(AFormateur, AFormat);
    AFormateur.FinEcritureElement();
}

TRef<IConvertisseurInterfaceAsync> TSerialisateurFabriqueProgression::GetConvertisseur() {
    auto c = Creer<TConvertisseurFabriqueProgression>();
    return TRef<IConvertisseurInterfaceAsync>(c.Get());
}

void TAbonneReponseCallback::SurReponse(int32_t AIndiceMethode, IContexteSerialisation* AContexteSerialisation,
                                        std::span<const uint8_t> AParametres, uint32_t AAutorisations) {
    if (!FProxy)
        return;
    // Call-backs have no reply: what the call gives back is dropped.
    TRef<TProxyGeneriqueServiceInvocable> proxy = FProxy;
    proxy->Invoquer(AIndiceMethode, AContexteSerialisation, AParametres, AAutorisations, nullptr);
}

void TAbonneReponseCallback::SurFin(bool AInterrompu, const std::string& AMessage) {
    TRef<TProxyGeneriqueServiceInvocable> proxy = std::move(FProxy);
    if (!proxy)
        return;
    if (auto c = Supports<ICallbackServiceAsynchrone>(proxy->GetService().Get()))
        c->SurFin(AInterrompu, AMessage);
}

TRef<ISerialisateurParametre> CreerSerialiseurParametreCallback(TRef<IInfoServiceInvocable> ADescription,
                                                                TRef<IFabriqueInvocateursInterlocuteurs> AFabrique) {
    auto s = Creer<TSerialisateurParametreCallback>(std::move(ADescription), std::move(AFabrique));
    return TRef<ISerialisateurParametre>(static_cast<ISerialisateurParametre*>(s.Get()));
}

void DeclarerClassesParametresCallback() {
    TSerialisateurParametreCallback::DeclarerMetaInfoClasse();
    TSerialisateurFabriqueProgression::DeclarerMetaInfoClasse();
}

} // namespace qv
