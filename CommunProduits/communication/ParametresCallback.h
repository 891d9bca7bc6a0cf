#pragma once
// Call-back parameters: an interface the callee calls back while it works or when it finishes. It
// never travels; the caller publishes it under a reply number of its peer and sends the number,
// and the callee gets a proxy whose calls come back as call-back invocations of that number.
// Call-back interfaces are one-way: whatever a call-back would return is dropped.
//
//   TRef<IInfoServiceInvocable> d = CreerInfoServiceInvocableAuto<IServiceExemple>();
//   d->GetMethodeParNom("Preparer")->AffecterSerialiseurParametre(
//       "ACallback", CreerSerialiseurParametreCallback<ICallbackStatutOperation>(fabrique));
#include "CommunProduits/base/DescriptionServices.h"
#include "CommunProduits/base/Progression.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"

namespace qv {

// Converts a declared interface that is not invocable to and from its invocable counterpart.
struct IConvertisseurInterfaceAsync : virtual IInterface {
    QV_INTERFACE("{5208B61E-752C-482D-B076-9B4F477DE66B}");
    // The GUID of the declared interface.
    virtual TGuid GetGuid() = 0;
    // The invocable interface published in place of the declared one.
    virtual TRef<IInterface> ConvertirVersAsync(IInterface* AInterface) = 0;
    // The declared interface handed to the callee in place of the proxy of the invocable one.
    virtual TRef<IInterface> ConvertirDepuisAsync(IInterface* AInterface) = 0;
};

// IFabriqueProgression <-> IFabriqueProgressionAsync.
class TConvertisseurFabriqueProgression : public TImplemente<TObjetInterfacable, IConvertisseurInterfaceAsync> {
public:
    TConvertisseurFabriqueProgression() : TImplemente(true) {}
    TGuid GetGuid() override { return IFabriqueProgression::IID; }
    TRef<IInterface> ConvertirVersAsync(IInterface* AInterface) override;
    TRef<IInterface> ConvertirDepuisAsync(IInterface* AInterface) override;

protected:
    ~TConvertisseurFabriqueProgression() override = default;
};

inline constexpr const char* SCallbackSansInterlocuteur =
    "Paramètre de rappel sans interlocuteur dans le contexte de sérialisation.";
inline constexpr const char* SCallbackSansFabriqueInvocateurs =
    "Paramètre de rappel sans fabrique d'invocateurs.";

// The value is a reply number (Integer, 0 for nil). General form: the interface serialiser's,
// then the call-back interface's description without class.
class TSerialisateurParametreCallback : public TSerialisateurParametreInterface {
    QV_CLASSE_SERIALISABLE(TSerialisateurParametreCallback, TSerialisateurParametreInterface)
    explicit TSerialisateurParametreCallback(bool ALiberationAutomatique = true) noexcept
        : TSerialisateurParametreInterface(ALiberationAutomatique) {}
    // AFabriqueInvocateurs: used on the serving side (the peer's own when null).
    TSerialisateurParametreCallback(TRef<IInfoServiceInvocable> ADescription,
                                    TRef<IFabriqueInvocateursInterlocuteurs> AFabriqueInvocateurs);

    TRef<IInfoServiceInvocable> GetDescription() const { return FDescription; }
    TRef<IConvertisseurInterfaceAsync> GetConvertisseurCourant() const { return FConvertisseur; }

    // The calling side: the held interface is published under a reply number of the peer found
    // under "Interlocuteur" in the formatter's context.
    void Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat,
                    bool AEnPlace) override;
    // The serving side: a proxy calling back the caller of the request being served.
    void Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                      TypeClasseFormatSerialisation AFormat, bool AEnPlace) override;
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    // A description naming another interface than the Guid read is refused.
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TSerialisateurParametreCallback() override = default;
    // AConvertisseur: the declared GUID is its GUID.
    TSerialisateurParametreCallback(TRef<IInfoServiceInvocable> ADescription,
                                    TRef<IFabriqueInvocateursInterlocuteurs> AFabriqueInvocateurs,
                                    TRef<IConvertisseurInterfaceAsync> AConvertisseur);
    // The converter of the class; none here.
    virtual TRef<IConvertisseurInterfaceAsync> GetConvertisseur() { return {}; }

private:
    TRef<IInfoServiceInvocable> FDescription;
    TRef<IFabriqueInvocateursInterlocuteurs> FFabriqueInvocateurs;
    TRef<IConvertisseurInterfaceAsync> FConvertisseur;
};

// Progress-bar factories: the local IFabriqueProgression travels as its IFabriqueProgressionAsync.
// Only read from descriptions received from peers.
class TSerialisateurFabriqueProgression final : public TSerialisateurParametreCallback {
    QV_CLASSE_SERIALISABLE(TSerialisateurFabriqueProgression, TSerialisateurParametreCallback)
    explicit TSerialisateurFabriqueProgression(bool ALiberationAutomatique = true) noexcept
        : TSerialisateurParametreCallback(ALiberationAutomatique) {}
    // ADescription: that of IFabriqueProgressionAsync, as the sending side declares it.
    TSerialisateurFabriqueProgression(TRef<IInfoServiceInvocable> ADescription,
                                      TRef<IFabriqueInvocateursInterlocuteurs> AFabriqueInvocateurs);

protected:
    TRef<IConvertisseurInterfaceAsync> GetConvertisseur() override;
};

// The caller's side of one call-back exchange: replays call-back invocations on the caller's
// interface until the exchange ends.
class TAbonneReponseCallback : public TImplemente<TObjetInterfacable, IAbonneReponseServiceInvocable> {
public:
    explicit TAbonneReponseCallback(TRef<TProxyGeneriqueServiceInvocable> AProxy)
        : TImplemente(true), FProxy(std::move(AProxy)) {}
    void SurReponse(int32_t AIndiceMethode, IContexteSerialisation* AContexteSerialisation,
                    std::span<const uint8_t> AParametres, uint32_t AAutorisations) override;
    void SurException(std::unique_ptr<Exception>) override {}
    // Tells an implementation that supports ICallbackServiceAsynchrone, then lets it go.
    void SurFin(bool AInterrompu, const std::string& AMessage) override;
    bool EstActif() const noexcept { return static_cast<bool>(FProxy); }

protected:
    ~TAbonneReponseCallback() override = default;

private:
    TRef<TProxyGeneriqueServiceInvocable> FProxy;
};

TRef<ISerialisateurParametre> CreerSerialiseurParametreCallback(TRef<IInfoServiceInvocable> ADescription,
                                                                TRef<IFabriqueInvocateursInterlocuteurs> AFabrique);
template <class I>
TRef<ISerialisateurParametre> CreerSerialiseurParametreCallback(TRef<IFabriqueInvocateursInterlocuteurs> AFabrique,
                                                                int32_t AAutorisationsSpeciales = 0) {
    return CreerSerialiseurParametreCallback(CreerInfoServiceInvocableAuto<I>(AAutorisationsSpeciales),
                                             std::move(AFabrique));
}

// The caller's side replays call-backs with its own description of the interface (one read from
// a peer carries no replay): each call-back interface this process implements is declared once.
using TFabriqueDescriptionCallback = TRef<IInfoServiceInvocable> (*)();
void DeclarerDescriptionCallback(const TGuid& AGuid, TFabriqueDescriptionCallback AFabrique);
// Null when none is declared.
TRef<IInfoServiceInvocable> DescriptionCallbackLocale(const TGuid& AGuid);
template <class I> void DeclarerCallback() {
    DeclarerDescriptionCallback(I::IID, [] { return CreerInfoServiceInvocableAuto<I>(); });
}

void DeclarerClassesParametresCallback();

} // namespace qv
