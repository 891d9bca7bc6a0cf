#pragma once
// The connection re-establishment mode as its subscribers see it: why the mode ended, what the
// components keep during the mode, and the interface they are told through.
#include "CommunProduits/base/Serialisable.h"
#include "CommunProduits/communication/InvocateursMultiples.h"

namespace qv {

enum TypeRaisonSortieModeRetablissementConnexion : int32_t {
    RSMRC_Connecte,
    RSMRC_ReconnexionImpossible,
    RSMRC_AbandonUtilisateur,
};

struct IInfosRetablissementConnexion : virtual IInterface {
    QV_INTERFACE("{740D4C7A-3961-4E96-A3A5-6364137EB913}");
    // What the components keep to restore during the mode, one object per class.
    virtual TDictionnaireObjetParClasse& GetObjetsParClasse() = 0;
};

struct IPriveeInfosRetablissementConnexion : virtual IInterface {
    QV_INTERFACE("{5961CF80-C8CE-4852-B7EF-0FAE80C5795D}");
    virtual void ViderObjetsParClasse() = 0;
};

class TInfosRetablissementConnexion
    : public TImplemente<TObjetInterfacable, IInfosRetablissementConnexion, IPriveeInfosRetablissementConnexion> {
public:
    TInfosRetablissementConnexion() : TImplemente(true) {}
    TDictionnaireObjetParClasse& GetObjetsParClasse() override { return FObjets; }
    void ViderObjetsParClasse() override { FObjets.Vider(); }

protected:
    ~TInfosRetablissementConnexion() override = default;

private:
    TDictionnaireObjetParClasse FObjets;
};

struct IAbonneGestionRetablissementConnexion_ : virtual IInterface {
    QV_INTERFACE("{6F08245F-C64A-4945-979A-0F06F4506120}");
    virtual void SurEntreeModeRetablissementConnexion(TRef<IInfosRetablissementConnexion> AInfosRetablissementConnexion,
                                                      int32_t ANbMaxSecondes) = 0;
    virtual void SurSortieModeRetablissementConnexion(TypeRaisonSortieModeRetablissementConnexion ARaison,
                                                      TRef<IInfosRetablissementConnexion> AInfosRetablissementConnexion) = 0;
};
QV_SERVICE_INVOCABLE(IAbonneGestionRetablissementConnexion_,
                     QV_METHODE(SurEntreeModeRetablissementConnexion, "AInfosRetablissementConnexion", "ANbMaxSecondes"),
                     QV_METHODE(SurSortieModeRetablissementConnexion, "ARaison", "AInfosRetablissementConnexion"));

class TProxyAbonneGestionRetablissementConnexion : public TProxyAppelant<IAbonneGestionRetablissementConnexion_> {
public:
    using TProxyAppelant::TProxyAppelant;
    void SurEntreeModeRetablissementConnexion(TRef<IInfosRetablissementConnexion> AInfos, int32_t ANbMaxSecondes) override {
        Appeler<&IAbonneGestionRetablissementConnexion_::SurEntreeModeRetablissementConnexion>(AInfos, ANbMaxSecondes);
    }
    void SurSortieModeRetablissementConnexion(TypeRaisonSortieModeRetablissementConnexion ARaison,
                                              TRef<IInfosRetablissementConnexion> AInfos) override {
        Appeler<&IAbonneGestionRetablissementConnexion_::SurSortieModeRetablissementConnexion>(ARaison, AInfos);
    }
};

struct IAbonneGestionRetablissementConnexion : IAbonneGestionRetablissementConnexion_ {
    QV_INTERFACE("{1D73D31A-D006-42E2-BE9F-C44265289EBD}");
    virtual void Desabonner() = 0;
};

// Base of the subscribers to the re-establishment mode: subscribed at creation to the invoker it
// is given (after the others), until Desabonner.
class TAbonneGestionRetablissementConnexion
    : public TImplemente<TObjetInterfacable, IAbonneGestionRetablissementConnexion> {
public:
    explicit TAbonneGestionRetablissementConnexion(TRef<IInvocateurMultipleInterface> AInvocateur)
        : TImplemente(true), FInvocateur(std::move(AInvocateur)) {
        if (FInvocateur)
            FInvocateur->Abonner(static_cast<IAbonneGestionRetablissementConnexion_*>(this));
    }
    void Desabonner() override {
        if (FInvocateur)
            FInvocateur->Desabonner(static_cast<IAbonneGestionRetablissementConnexion_*>(this));
    }
    // The invoker asks for the parent interface.
    bool ObtenirInterface(const TGuid& AIID, void** AObj) override {
        if (AIID == IAbonneGestionRetablissementConnexion_::IID) {
            *AObj = static_cast<IAbonneGestionRetablissementConnexion_*>(this);
            _AddRef();
            return true;
        }
        return TImplemente::ObtenirInterface(AIID, AObj);
    }

protected:
    ~TAbonneGestionRetablissementConnexion() override = default;

private:
    TRef<IInvocateurMultipleInterface> FInvocateur;
};

} // namespace qv
