#pragma once
// What the connection state machines share: the server to reach, the login information, free
// fields they give meanings of their own, the connection re-establishment mode and the timing of
// connection attempts.
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/communication/RetablissementConnexion.h"

#include <string>

namespace qv {

// The login information the state machines keep here (the user base gives it).
struct IInfosLogin : virtual IInterface {
    QV_INTERFACE("{205A16A1-158F-42CA-95FC-B45E72DAD9EE}");
};

struct IInformationsMachineAEtats : virtual IInterface {
    QV_INTERFACE("{520D4B9E-8ED5-41BF-B4BA-B8D53FADC4E8}");
    virtual std::string GetAdresseServeur() = 0;
    virtual void SetAdresseServeur(const std::string& AValeur) = 0;
    virtual int32_t GetPortServeur() = 0;
    virtual void SetPortServeur(int32_t AValeur) = 0;
    virtual int32_t GetEntier2() = 0;
    virtual void SetEntier2(int32_t AValeur) = 0;
    virtual TRef<IInfosLogin> GetInfosLogin() = 0;
    virtual void SetInfosLogin(IInfosLogin* AValeur) = 0;
    virtual bool GetIndicateur1() = 0;
    virtual void SetIndicateur1(bool AValeur) = 0;
    virtual int32_t GetEntier3() = 0;
    virtual void SetEntier3(int32_t AValeur) = 0;
    virtual std::string GetTexte2() = 0;
    virtual void SetTexte2(const std::string& AValeur) = 0;
    virtual int32_t GetEntier4() = 0;
    virtual void SetEntier4(int32_t AValeur) = 0;
    virtual std::string GetTexte3() = 0;
    virtual void SetTexte3(const std::string& AValeur) = 0;
    virtual bool GetIndicateur2() = 0;
    virtual void SetIndicateur2(bool AValeur) = 0;
    virtual void EntrerModeRetablissement(int32_t ANbMaxSecondes, bool AIndicateur) = 0;
    virtual void SortirModeRetablissement(TypeRaisonSortieModeRetablissementConnexion ARaison) = 0;
    virtual bool GetIndicateur3() = 0;
    virtual void SetIndicateur3(bool AValeur) = 0;
    virtual bool EnModeRetablissement() = 0;
    // A connection is wanted or the mode is on.
    virtual bool DoitSeConnecter() = 0;
    virtual void SetConnexionDemandee(bool AValeur) = 0;
    virtual bool GetIndicateurEntreeMode() = 0;
    virtual void SetIndicateurEntreeMode(bool AValeur) = 0;
    virtual bool Indicateur5OuMode() = 0;
    virtual void SetIndicateur5(bool AValeur) = 0;
    // Whether the next connection attempt is due.
    virtual bool DelaiReconnexionEcoule(double ADelaiRelanceMinutes, double ADelaiMaxMinutes, bool ADoublement) = 0;
    virtual bool NoterTentative() = 0;
    virtual bool GetIndicateur4() = 0;
    virtual void SetIndicateur4(bool AValeur) = 0;
    // The multicast invoker of IAbonneGestionRetablissementConnexion_; null without subscribers.
    virtual TRef<IInvocateurMultipleInterface> GetInvocateurRetablissement() = 0;
};

class TInformationsMachineAEtats : public TImplemente<TObjetInterfacable, IInformationsMachineAEtats> {
public:
    // AAvecAbonnes: the mode is told to the subscribers of an invoker of its own.
    explicit TInformationsMachineAEtats(bool AAvecAbonnes,
                                        TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes);

    std::string GetAdresseServeur() override { return FAdresseServeur; }
    void SetAdresseServeur(const std::string& AValeur) override { FAdresseServeur = AValeur; }
    int32_t GetPortServeur() override { return FPortServeur; }
    void SetPortServeur(int32_t AValeur) override { FPortServeur = AValeur; }
    int32_t GetEntier2() override { return FEntier2; }
    void SetEntier2(int32_t AValeur) override { FEntier2 = AValeur; }
    TRef<IInfosLogin> GetInfosLogin() override { return FInfosLogin; }
    void SetInfosLogin(IInfosLogin* AValeur) override { FInfosLogin = TRef<IInfosLogin>(AValeur); }
    bool GetIndicateur1() override { return FIndicateur1; }
    void SetIndicateur1(bool AValeur) override { FIndicateur1 = AValeur; }
    int32_t GetEntier3() override { return FEntier3; }
    void SetEntier3(int32_t AValeur) override { FEntier3 = AValeur; }
    std::string GetTexte2() override { return FTexte2; }
    void SetTexte2(const std::string& AValeur) override { FTexte2 = AValeur; }
    int32_t GetEntier4() override { return FEntier4; }
    void SetEntier4(int32_t AValeur) override { FEntier4 = AValeur; }
    std::string GetTexte3() override { return FTexte3; }
    void SetTexte3(const std::string& AValeur) override { FTexte3 = AValeur; }
    bool GetIndicateur2() override { return FIndicateur2; }
    void SetIndicateur2(bool AValeur) override { FIndicateur2 = AValeur; }
    void EntrerModeRetablissement(int32_t ANbMaxSecondes, bool AIndicateur) override;
    void SortirModeRetablissement(TypeRaisonSortieModeRetablissementConnexion ARaison) override;
    bool GetIndicateur3() override { return FIndicateur3; }
    void SetIndicateur3(bool AValeur) override { FIndicateur3 = AValeur; }
    bool EnModeRetablissement() override { return static_cast<bool>(FInfosRetablissement); }
    bool DoitSeConnecter() override { return FConnexionDemandee || EnModeRetablissement(); }
    void SetConnexionDemandee(bool AValeur) override;
    bool GetIndicateurEntreeMode() override { return FIndicateurEntreeMode; }
    void SetIndicateurEntreeMode(bool AValeur) override { FIndicateurEntreeMode = AValeur; }
    bool Indicateur5OuMode() override { return FIndicateur5 || EnModeRetablissement(); }
    void SetIndicateur5(bool AValeur) override { FIndicateur5 = AValeur; }
    bool DelaiReconnexionEcoule(double ADelaiRelanceMinutes, double ADelaiMaxMinutes, bool ADoublement) override;
    // The result means nothing.
    bool NoterTentative() override;
    bool GetIndicateur4() override { return FIndicateur4; }
    void SetIndicateur4(bool AValeur) override { FIndicateur4 = AValeur; }
    TRef<IInvocateurMultipleInterface> GetInvocateurRetablissement() override { return FInvocateur; }

    TRef<IInfosRetablissementConnexion> GetInfosRetablissement() const { return FInfosRetablissement; }

protected:
    ~TInformationsMachineAEtats() override = default;

private:
    void DebuterPeriode();

    TRef<IInvocateurMultipleInterface> FInvocateur;
    TRef<IInfosRetablissementConnexion> FInfosRetablissement;
    std::string FAdresseServeur;
    int32_t FPortServeur = 0;
    int32_t FEntier2 = 0;
    TRef<IInfosLogin> FInfosLogin;
    int32_t FEntier3 = 0;
    std::string FTexte2;
    int32_t FEntier4 = 0;
    std::string FTexte3;
    bool FConnexionDemandee = false;
    bool FIndicateurEntreeMode = false;
    bool FIndicateur5 = false;
    bool FIndicateur4 = true;
    int64_t FDebutAttente = 0;
    int64_t FDerniereTentative = 0;
    bool FIndicateur3 = false;
    bool FIndicateur1 = false;
    bool FIndicateur2 = false;
    TLectureCompteurMillisecondes FCompteur;
};

} // namespace qv
