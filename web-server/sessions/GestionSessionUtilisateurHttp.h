#pragma once
// The bridge between a browser session and its user session: creates the browser user's session
// in the user sessions manager once authenticated, announces it to the data server so that
// entries are made in the user's name, makes it current around each request of the browser
// session, and removes both when the browser session ends. Main thread only.
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/Journaux.h"
#include "web-server/sessions/GestionSessionsUtilisateurs.h"
#include "web-server/sessions/SessionHttp.h"

#include <string>

namespace qv {

// The data server reports that it failed to create its side of a browser user's session.
struct ICallbackCreationSessionUtilisateurHttp : virtual IInterface {
    QV_INTERFACE("{090260A1-95EE-427C-B7B5-97054EC778F7}");
    virtual void SurErreurCreationSessionHttp(const std::string& AMessage) = 0;
};

// The data server's login service, as this layer uses it.
struct IServiceLoginVantrelAsync : virtual IInterface {
    QV_INTERFACE("{C6D0B607-418D-4EFF-8AB8-FA225CFE8854}");
    virtual void CreerSessionUtilisateurHttp(uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur,
                                             uint8_t AStatutDemande, uint8_t AStatut, uint8_t AProtocole,
                                             uint32_t ANumeroSessionHttp, const TypeIdSession& AIdSessionUtilisateur,
                                             const std::string& ANomEspace,
                                             ICallbackCreationSessionUtilisateurHttp* ACallback) = 0;
    // The same for a session of an application; its slot comes second in the data server's contract.
    virtual void CreerSessionUtilisateurExecutable(uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur,
                                                   TypeGenreApplicationVantrel AGenreApplication, uint8_t AStatutDemande,
                                                   uint8_t AStatut, uint8_t AProtocole, uint8_t AModeLogin,
                                                   const TypeIdSession& AIdSessionUtilisateur,
                                                   const TGuid& AIdReconnexion) = 0;
    virtual void FermerSessionUtilisateurDId(const TGuid& AJetonLogin) = 0;
};

// How the application reaches the data server: its login service when the data server is a
// connected peer offering it (directly or through the relay), and whether the peer of role 1,
// when there is one, is connected. Registered in the application's extensions; absent without a
// data server.
struct IAccesServeurDonneesHttp : virtual IInterface {
    QV_INTERFACE("{B8E24C07-3D91-4F6A-8C15-A7E0D49F2B63}");
    virtual TRef<IServiceLoginVantrelAsync> ServiceLogin() = 0;
    virtual bool InterlocuteurRole1Connecte() = 0;
};

struct IGestionSessionUtilisateurHttp : virtual IInterface {
    QV_INTERFACE("{410AD6C2-6CF5-45E7-A75E-583C1507D41E}");
    virtual void CreerSession(uint32_t ANumeroSession, uint32_t AIdentServeurDonnees, uint8_t AGenreUtilisateur,
                              uint32_t AIdentBaseUti, const std::string& ANomEspace) = 0;
    virtual void DetruireSession() = 0;
    virtual TRef<ISessionUtilisateur> GetSession() = 0;
    virtual void EntrerSessionUtilisateur(TBackupImpersonnalisationSessionHttp* ABackup) = 0;
    virtual void SortirSessionUtilisateur(TBackupImpersonnalisationSessionHttp* ABackup) = 0;
    virtual TypeIdSession GetIdSessionServeur() = 0;
};

// What entering a browser session's user session changed (kept in the session's backup).
struct TSauvegardeSessionUtilisateurHttp {
    bool AvecJetonLogin = false;
    TGuid IdSessionServeur;
    bool AvecSessionUtilisateur = false;
    TypeContexteRestaurationSession ContexteSession;
};

// A saved restoration context, for the hosted-console impersonation.
class TInfosUtilisateurConnecte {
public:
    explicit TInfosUtilisateurConnecte(const TypeContexteRestaurationSession& AContexte) : FContexteSession(AContexte) {}
    const TypeContexteRestaurationSession& ContexteSession() const noexcept { return FContexteSession; }

private:
    TypeContexteRestaurationSession FContexteSession;
};

class TImplGestionSessionUtilisateurHttp : public TImplemente<TObjetInterfacable, IGestionSessionUtilisateurHttp> {
public:
    // AExtensions: the application's (must hold IInformationApplication and
    // IGestionSessionsUtilisateurs); AJournal: the web sessions' journal (may be null).
    TImplGestionSessionUtilisateurHttp(TDictionnaireExtensions& AExtensions, TRef<ICustomJournal> AJournal);

    void CreerSession(uint32_t ANumeroSession, uint32_t AIdentServeurDonnees, uint8_t AGenreUtilisateur,
                      uint32_t AIdentBaseUti, const std::string& ANomEspace) override;
    void DetruireSession() override;
    TRef<ISessionUtilisateur> GetSession() override;
    void EntrerSessionUtilisateur(TBackupImpersonnalisationSessionHttp* ABackup) override;
    void SortirSessionUtilisateur(TBackupImpersonnalisationSessionHttp* ABackup) override;
    TypeIdSession GetIdSessionServeur() override;

    // The data server failed to create its side: the identity is dropped.
    void SurErreurCreationSessionHttp(uint32_t ANumeroSession, const std::string& AMessage);

protected:
    ~TImplGestionSessionUtilisateurHttp() override = default;

private:
    TRef<IServiceLoginVantrelAsync> ServiceLogin(bool AExigerRole1Connecte) const;

    TDictionnaireExtensions& FExtensions;
    TRef<IInformationApplication> FInformationApplication;
    TRef<IGestionSessionsUtilisateurs> FGestionSessions;
    TRef<ICustomJournal> FJournal;
    TypeIdSession FIdSessionServeur;
    bool FSessionCreee = false;
    bool FSessionServeurCreee = false;
};

class TCallbackCreationSessionUtilisateurHttp
    : public TImplemente<TObjetInterfacable, ICallbackCreationSessionUtilisateurHttp> {
public:
    TCallbackCreationSessionUtilisateurHttp(TRef<TImplGestionSessionUtilisateurHttp> AGestion, uint32_t ANumeroSession)
        : FGestion(std::move(AGestion)), FNumeroSession(ANumeroSession) {}
    void SurErreurCreationSessionHttp(const std::string& AMessage) override {
        FGestion->SurErreurCreationSessionHttp(FNumeroSession, AMessage);
    }

private:
    TRef<TImplGestionSessionUtilisateurHttp> FGestion;
    uint32_t FNumeroSession;
};

} // namespace qv
