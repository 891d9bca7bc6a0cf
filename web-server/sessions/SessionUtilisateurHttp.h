#pragma once
// The user side of a browser session: runs its requests once the envelope passed the security
// checks (the page's first request "FonctionParametres" apart, a page older than a day refused,
// the client asked to repeat while the data are being reloaded), measures the slowest request,
// fills the answers of the long poll, accepts upload slices and decides whether the session
// survives a change of the base or of the exclusive mode. The web spaces supply the
// space-dependent operations. One per session, in its object dictionary; main thread only.
#include "web-server/core/ErreursRequeteHttp.h"
#include "web-server/sessions/DispatchRequetesAjax.h"
#include "web-server/sessions/EnveloppeEchange.h"
#include "web-server/sessions/SessionHttp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TEchangeConnexionHttp;

// What the user side needs of the session's upload cache.
class IStockageUploadSession {
public:
    virtual ~IStockageUploadSession() = default;
    // Stores one slice; the state of its file.
    virtual TypeEtatUpload StockerTranche(TypeInfosUploadFile& AInfos) = 0;
    // Takes the finished file's streams (each at most ATailleMax bytes); false when none.
    virtual bool PrendreFichierTermine(const std::string& AIdFichier, int64_t ATailleMax,
                                       std::vector<std::vector<uint8_t>>& AFlux) = 0;
};

// Largest announced size of an uploaded file: 500 MiB, excluded.
inline constexpr int64_t CTailleMaxUploadSession = 524288000;

class TSessionUtilisateurHttp {
public:
    TSessionUtilisateurHttp(TAiguilleurRequetesAjax* AAiguilleur, TSessionHttp& ASession, IListeJournauxHttp* AJournaux);
    virtual ~TSessionUtilisateurHttp() = default;
    TSessionUtilisateurHttp(const TSessionUtilisateurHttp&) = delete;
    TSessionUtilisateurHttp& operator=(const TSessionUtilisateurHttp&) = delete;

    int64_t DureeMaxRequete() const noexcept { return FDureeMaxRequete; }
    const std::string& StrDureeMaxRequete() const noexcept { return FStrDureeMaxRequete; }
    TAiguilleurRequetesAjax* Aiguilleur() const noexcept { return FAiguilleurRequetesAjax; }
    TSessionHttp& SessionHttp() const noexcept { return FSessionHttp; }

    // Called by the security object.
    void Execute(TEchangeConnexionHttp& AEchange, TParametresHttpRequeteCP& AParametres);
    TypeEtatUpload UploadFichier(TEchangeConnexionHttp& AEchange, TypeInfosUploadFile& AInfos,
                                 plateforme::TObjetJson& AReponse);
    void RepondreNotificationsPolling(TParametresHttpRequeteCP& AParametres);
    // False: the manager frees the session.
    bool ChangementEtat(TAiguilleurRequetesAjax* AAiguilleur, TypeEtatModeExclusifHttp AEtat);

    // --- Space-dependent operations ---------------------------------------------------------
    virtual void SetAiguilleur(TAiguilleurRequetesAjax* AAiguilleur);
    virtual bool AccepterUpload(const TypeInfosUploadFile& AInfos);
    virtual void SurSaisieDeconnexion(TEchangeConnexionHttp&) {}
    // Runs "FonctionParametres"; false refuses the page.
    virtual bool ExecuterPremiereRequete(TParametresHttpRequeteCP& AParametres) = 0;
    virtual void ExecuterRequeteAjax(TParametresHttpRequeteCP& AParametres) = 0;
    virtual void AjouterNotificationsPolling(TParametresHttpRequeteCP&) {}
    virtual bool AccepterRequeteAvantTraitement(TParametresAppelFonction& AEnveloppe);
    virtual int32_t GetNombreChangementOnglet() { return 0; }
    virtual std::string InfoUtilisateur() = 0;
    virtual std::string CleUtilisateur() = 0;
    // The users base is loaded (requests wait for it).
    virtual bool BaseUtilisateursChargee() { return true; }
    // The base the dispatcher serves (the session is bound to it after a reload).
    virtual TBaseXi* BaseDeAiguilleur(TAiguilleurRequetesAjax*) { return FSessionHttp.GetBase(); }
    // The session's upload cache; null when it has none.
    virtual IStockageUploadSession* CacheUpload() { return nullptr; }
    // The user's stable identifier for the journals.
    virtual uint32_t IdentUtilisateurJournal() { return FSessionHttp.IdentUtilisateur(); }

protected:
    void JournaliserException(const char* AMessage, const std::exception& AErreur, const std::string& ARequete);

private:
    void ExecuterRequeteUtilisateur(TEchangeConnexionHttp& AEchange, TParametresHttpRequeteCP& AParametres);
    int64_t Tick() const { return FSessionHttp.Parametres().Horloge.Compteur(); }
    int64_t Instant() const { return FSessionHttp.Parametres().Horloge.Instant(); }

    TAiguilleurRequetesAjax* FAiguilleurRequetesAjax = nullptr;
    bool FPremiereRequete = true;
    int64_t FDateDePremiereOperation; // ms since 1970 (the session layer's clock)
    int64_t FDureeMaxRequete = 0;
    std::string FStrDureeMaxRequete;
    TSessionHttp& FSessionHttp;
    TRef<ICustomJournal> FJournalExceptionHttp;
    TRef<ICustomJournal> FJournalPerformances;
};

struct IGestionSessionUtilisateurHttp;

// A browser session with a user side and, once authenticated, a user session: what the security
// object asks of the session goes to the user side; entering the session's context makes its user
// session current.
class TSessionHttpAvecUtilisateur : public TSessionHttp {
public:
    using TSessionHttp::TSessionHttp;

    // Takes the user side (owned by the object dictionary).
    void SetSessionUtilisateur(TSessionUtilisateurHttp* AUtilisateur);
    TSessionUtilisateurHttp* SessionUtilisateur() const noexcept { return FUtilisateur; }
    // Registers the bridge to the user sessions; the end of the session destroys its user session.
    void AttacherGestionUtilisateur(TRef<IGestionSessionUtilisateurHttp> AGestion);

    bool ChangementEtat(TAiguilleurRequetesAjax* AAiguilleur, TypeEtatModeExclusifHttp AEtat) override;
    bool AccepterRequeteAvantTraitement(TParametresAppelFonction& AEnveloppe) override;
    void ExecuterRequete(TEchangeConnexionHttp& AEchange, TParametresHttpRequeteCP& AParametres) override;
    TypeEtatUpload UploadFichier(TEchangeConnexionHttp& AEchange, TypeInfosUploadFile& AInfos,
                                 plateforme::TObjetJson& AReponse) override;
    void RepondreNotificationsPolling(TParametresHttpRequeteCP& AParametres) override;
    std::string StrDureeMaxRequete() const override;
    int64_t DureeMaxRequete() const override;
    std::string InfoUtilisateur() const override;
    std::string CleUtilisateur() const override;
    int32_t NombreChangementOnglet() const override;
    std::string GetIdentifiantSession() const override;
    void EntrerSessionUtilisateur(TBackupImpersonnalisationSessionHttp& ABackup) override;
    void SortirSessionUtilisateur(TBackupImpersonnalisationSessionHttp& ABackup) override;

protected:
    ~TSessionHttpAvecUtilisateur() override = default;

private:
    TRef<IGestionSessionUtilisateurHttp> GestionUtilisateur() const;
    TSessionUtilisateurHttp* FUtilisateur = nullptr;
};

} // namespace qv
