#pragma once
// What ties a connection to the data server to the life of logins and to its end: the holder of
// the login-event subscribers, the applicative disconnection (its reasons, the data server's
// notices before it cuts the link or blacklists the address, and the object that turns them into
// one call of the connection's handler), and the exception that tells a client why it was
// disconnected. Main thread only, like every service call.
#include "CommunProduits/base/ExceptionSerialisable.h"
#include "CommunProduits/base/GestionGlobaleEvenements.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv {

// Sent as its ordinal to and from the data server; 2 and 7 to 10 are reserved.
enum TypeModeDeconnexionApplicatif : uint8_t {
    MDA_Aucun = 0,
    MDA_DeconnexionParAdministrateur = 1,
    MDA_ArretFonctionServeur = 3,
    MDA_AdresseIpInterditeACeTypeDeClient = 4,
    MDA_AdresseIpBlacklistee = 5,
    MDA_DeconnexionParAdministrateurAvantRedemarrage = 6
};

class EExceptionDeconnexionClient : public EExceptionSerialisable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EExceptionDeconnexionClient, EExceptionSerialisable)
    explicit EExceptionDeconnexionClient(std::string AMessage) : EExceptionSerialisable(std::move(AMessage)) {}
    EExceptionDeconnexionClient(TypeModeDeconnexionApplicatif AModeDeconnexion, std::string ATitre, std::string AMessage)
        : EExceptionSerialisable(std::move(AMessage)), FModeDeconnexion(AModeDeconnexion), FTitre(std::move(ATitre)) {}

    TypeModeDeconnexionApplicatif ModeDeconnexion() const noexcept { return FModeDeconnexion; }
    const std::string& Titre() const noexcept { return FTitre; }
    // After the message: the mode (8 bits), then the title.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
    TypeModeDeconnexionApplicatif FModeDeconnexion = MDA_Aucun;
    std::string FTitre;
};

// Declares the exceptions of this unit to the readers of serialised exceptions.
void DeclarerClassesExceptionSerialisable_EvenementsLogin();

// Called by the data server.
struct INotifCSDeconnexion : virtual IInterface {
    QV_INTERFACE("{A8BD91F6-3353-4889-A821-8AC757B65663}");
    virtual void SurDeconnexionImminente(TypeModeDeconnexionApplicatif aMode) = 0;
    virtual void SurNotificationBlacklistage(TypeModeDeconnexionApplicatif aMode, int64_t ADelaiAvantReconnexionMs) = 0;
};

struct IGestionDeconnexionApplicatif : virtual IInterface {
    QV_INTERFACE("{5E1B7C3A-92D4-4F86-A0E7-3C8D5B1F6A29}");
    virtual void DeconnecterApplicatif(TypeModeDeconnexionApplicatif AMode, int64_t ADuree, bool ADeconnecterClient,
                                       const std::string& AMessage, IInterface* AArgument) = 0;
};

// The connection's handler: the mode, a duration in milliseconds, a message and one further argument.
using TGestionnaireDeconnexionApplicatif =
    std::function<void(TypeModeDeconnexionApplicatif AMode, int64_t ADuree, const std::string& AMessage,
                       IInterface* AArgument)>;
// The data-server client's own disconnection: the mode, the duration and whether at once.
using TDeconnexionClientServeurDonnees =
    std::function<void(TypeModeDeconnexionApplicatif AMode, int64_t ADuree, bool AImmediat)>;

class TGestionDeconnexionApplicatif
    : public TImplemente<TObjetInterfacable, IGestionDeconnexionApplicatif, INotifCSDeconnexion> {
public:
    // Either may be empty: it is then skipped.
    TGestionDeconnexionApplicatif(TDeconnexionClientServeurDonnees ADeconnecterClient,
                                  TGestionnaireDeconnexionApplicatif AGestionnaire);

    // The handler only: the link is cut by the data server.
    void SurDeconnexionImminente(TypeModeDeconnexionApplicatif aMode) override;
    // The client is disconnected at once, then the handler is told the delay before a reconnection.
    void SurNotificationBlacklistage(TypeModeDeconnexionApplicatif aMode, int64_t ADelaiAvantReconnexionMs) override;
    void DeconnecterApplicatif(TypeModeDeconnexionApplicatif AMode, int64_t ADuree, bool ADeconnecterClient,
                               const std::string& AMessage, IInterface* AArgument) override;

protected:
    ~TGestionDeconnexionApplicatif() override = default;

private:
    void Signaler(TypeModeDeconnexionApplicatif AMode, int64_t ADuree, const std::string& AMessage,
                  IInterface* AArgument);

    TDeconnexionClientServeurDonnees FDeconnecterClient;
    TGestionnaireDeconnexionApplicatif FGestionnaire;
};

struct IGestionEvenementsLogin : virtual IInterface {
    QV_INTERFACE("{D94A2F61-7C3E-4B08-B5D1-E6F0A83C2917}");
    // Where the login-client manager publishes its login events and subscribers register.
    virtual TGestionnaireInvocateursMultiples& GetGestionnaireEvenements() = 0;
};

class TGestionEvenementsLogin : public TImplemente<TObjetInterfacable, IGestionEvenementsLogin> {
public:
    TGestionEvenementsLogin() : FGestionnaire(std::make_unique<TGestionnaireInvocateursMultiples>()) {}
    TGestionnaireInvocateursMultiples& GetGestionnaireEvenements() override { return *FGestionnaire; }

protected:
    ~TGestionEvenementsLogin() override = default;

private:
    std::unique_ptr<TGestionnaireInvocateursMultiples> FGestionnaire;
};

} // namespace qv
