#pragma once
// One browser session of a web server: what every request of one page of a space needs (its
// number, its user once authenticated, its own cipher of article numbers, its journals, its
// language, its polling period, its connection flags) and the containers through which the other
// layers attach their per-session objects. The web spaces derive from it and answer the
// space-dependent questions; the session map creates and frees it. Main thread only.
#include "web-server/core/SecurisationCompte.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/Offuscation.h"
#include "CommunProduits/base/Serialisable.h"
#include "CommunProduits/data/ReferenceIndirecte.h"
#include "CommunProduits/security/ChiffreurNumeroArticle.h"
#include "web-server/core/ErreursRequeteHttp.h"
#include "web-server/sessions/SessionServicesHttp.h"
#include "web-server/sessions/SessionUploadHttp.h"

#include "platform/json/Json.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TEchangeConnexionHttp;
class TParametresAppelFonction;
class TParametresHttpRequeteCP;
class TAiguilleurRequetesAjax;
class TSecuriteSessionHttp;
class TBaseXi;


struct TInformationsAppareil {
    std::string Modele;
    std::string Platforme;
};

struct TInfoTokenAuth {
    std::string Token;
    uint8_t GenreUtilisateur = 0;
    uint32_t NumeroUtilisateur = 0;
};

// What entering a session's context changed, given back to leave it.
class TBackupImpersonnalisationSessionHttp {
public:
    TRef<IChiffreurNumeroArticle> ChiffreurSerialisation;
    bool AvecChiffreurSerialisation = false;
    bool LangueChangee = false;
    std::vector<uint16_t> LanguesPrecedentes;
    // Entered authenticated: only then is the user session left (a request may authenticate).
    bool SessionUtilisateurEntree = false;
    // Left for the user-session layer to record its own change.
    std::shared_ptr<void> SessionUtilisateur;
};

class TSessionHttp : public TObjetInterfacable {
public:
    // The settings (those of the session map) and the server's extensions outlive the session.
    TSessionHttp(uint32_t ANumero, uint8_t AGenreUtilisateur, TypeEtatModeExclusifHttp AEtatModeExclusif,
                 uint16_t ALangue, TRef<IListeJournauxHttp> AJournaux, TDictionnaireExtensions* AExtensionsServeur,
                 const TParametresSessionsHttp& AParametres);

    uint32_t GetNumero() const noexcept { return FNumero; }
    uint8_t GetGenreUtilisateur() const noexcept { return FGenreUtilisateur; }
    const TParametresSessionsHttp& Parametres() const noexcept { return *FParametres; }
    TDictionnaireObjetParClasse& ObjetsParClasse() noexcept { return FObjetsParClasse; }
    TDictionnaireExtensions& Extensions() noexcept { return *FExtensions; }
    TDictionnaireExtensions* ExtensionsServeur() const noexcept { return FExtensionsServeur; }
    const TRef<IListeJournauxHttp>& ListeJournaux() const noexcept { return FListeJournaux; }
    // Null when the journal is not configured.
    ICustomJournal* JournalExceptions() const noexcept { return FJournalExceptions.Get(); }
    const TRef<IChiffreurNumeroArticle>& ChiffreurNumeroArticle() const noexcept { return FChiffreurNumeroArticle; }
    const TRef<IReferenceIndirecte<TSessionHttp>>& ReferenceIndirecte() const noexcept { return FReferenceIndirecte; }
    TSecuriteSessionHttp* Securite() const;
    // The security object names itself while it lives: every request's look-up of the session
    // reads it, and the per-class dictionary costs a hash of the class name.
    void SetSecuriteEnregistree(TSecuriteSessionHttp* ASecurite, bool AEnregistree) noexcept {
        if (AEnregistree)
            FSecurite = ASecurite;
        else if (FSecurite == ASecurite)
            FSecurite = nullptr;
    }
    // Set by the session map; the requests of the session run through it.
    void SetAiguilleur(TAiguilleurRequetesAjax* AAiguilleur) noexcept { FAiguilleur = AAiguilleur; }
    TAiguilleurRequetesAjax* Aiguilleur() const noexcept { return FAiguilleur; }

    // Ends notifications and callbacks, once: the notifications let go of the session, the user
    // session is destroyed, then the end callback runs; journals its exception. Whoever frees a
    // session calls it first, while the space's overrides still answer.
    void FinSession();
    // Runs the cleanup handlers (per-session caches clean themselves).
    void NettoyerSession();
    void AjouterNettoyage(std::function<void()> AHandler) { FNettoyages.push_back(std::move(AHandler)); }
    void SetSurFinSession(std::function<void()> ACallback) { FSurFinSession = std::move(ACallback); }

    // EExceptionSecuriteHttpExpiration when already authenticated or when the user has no Ident.
    // With a user-session manager, the user session is created.
    void AuthentifierSession();
    bool EstAuthentifiee() const noexcept { return FAuthentifiee; }
    virtual bool EstAuthentifieeEtValide();
    bool EspaceAvecIdentification() const noexcept { return FEspaceAvecIdentification; }
    void SetEspaceAvecIdentification(bool A) noexcept { FEspaceAvecIdentification = A; }
    uint32_t NumeroUtilisateur() const noexcept { return FNumeroUtilisateur; }
    void SetNumeroUtilisateur(uint32_t A) noexcept { FNumeroUtilisateur = A; }
    uint32_t IdentUtilisateur() const noexcept { return FIdentUtilisateur; }
    bool AvecCompteUTI() const noexcept { return FAvecCompteUTI; }
    uint32_t NumeroCompteUTI() const noexcept { return FNumeroCompteUTI; }

    // The served base changed: drops what pointed into the old one; false when the
    // authenticated user no longer exists in it (the session must end).
    bool SetBase(TBaseXi* ABase);
    TBaseXi* GetBase() const noexcept { return FBase; }
    // Finds the user's article again from its Ident (articles are renumbered by a reload); false
    // without a base or a table of users, or when the user is gone.
    bool RafraichirUtilisateur();
    bool UtilisateurConnecteSupprime();
    bool Fermee() const noexcept { return FFermee; }
    void Fermer() noexcept { FFermee = true; }

    // The notifications report the change at the next poll.
    void SetEtatModeExclusif(TypeEtatModeExclusifHttp AEtat);
    // The users base (may be null): the user's account is found again in it, and the notifications
    // of the users base are reloaded.
    void SetBaseUTI(TBaseXi* ABaseUTI);
    TBaseXi* GetBaseUTI() const noexcept { return FBaseUtilisateurs; }
    TypeEtatModeExclusifHttp GetEtatModeExclusif() const noexcept { return FEtatModeExclusif; }
    bool EstModeExclusif() const noexcept { return FEtatModeExclusif != emeh_Normal; }
    uint16_t Langue() const noexcept { return FLangue; }
    // Seconds, the setting clamped to 10..240.
    int32_t PeriodePolling() const noexcept { return FPeriodePolling; }

    // Reads the connection flags from the data of the session's first request.
    void DecoderParametresConnexion(const plateforme::TObjetJson& ADonnees, const std::string& AAppliMobile,
                                    const std::string& AIdentifiantAppareil,
                                    const std::string& ADonneesConnexionChiffrees);
    bool CalculerJetonConnexion(const std::string& APrefixe, const std::string& ACle, std::string& AJeton);
    TypeGenreSourceConnexion GetGenreSourceConnexion() const noexcept;

    bool EnConnexionAuto() const noexcept { return FEnConnexionAuto; }
    bool DemandeConnexionAuto() const noexcept { return FDemandeConnexionAuto; }
    bool EnConnexionAppliMobile() const noexcept { return FEnConnexionAppliMobile; }
    bool DemandeConnexionAppliMobile() const noexcept { return FDemandeConnexionAppliMobile; }
    bool DemandeConnexionAppliMobileJeton() const noexcept { return FDemandeConnexionAppliMobileJeton; }
    bool ConnexionAppliMobileRecente() const noexcept { return FConnexionAppliMobileRecente; }
    const std::string& UuidAppliMobile() const noexcept { return FUuidAppliMobile; }
    std::string IdentifiantAppareil() const { return FIdentifiantAppareil.ValeurEnClair(); }
    const TInformationsAppareil& InformationsAppareil() const noexcept { return FInformationsAppareil; }
    const std::string& JetonSAV() const noexcept { return FJetonSAV; }

    // A request runs between the two: the serialiser's article cipher becomes the session's, the
    // calling thread's languages the session's language (when asked), the user session current.
    std::unique_ptr<TBackupImpersonnalisationSessionHttp> EntrerContexteSession(bool AAvecLangue);
    // Puts back what entering changed, in reverse order; null does nothing.
    void SortirContexteSession(std::unique_ptr<TBackupImpersonnalisationSessionHttp> ABackup);

    // --- Space-dependent answers -----------------------------------------------------------------
    virtual uint8_t GetGenreEspace() const { return 0; }
    virtual std::string GetNomEspace() const { return {}; }
    // The home spaces keep the zero IV: their first request sends none.
    virtual bool AvecVecteurInitialisationAES() const { return true; }
    virtual bool AccepteConnexionAuto() { return false; }
    virtual bool AccepteConnexionAppliMobile() { return false; }
    virtual TInfoTokenAuth DecoderJetonSAV(const std::string&) { return {}; }
    virtual std::string GetJetonConnexionAuto(bool) { return {}; }
    virtual std::string GetJetonConnexionAppliMobile(bool) { return {}; }
    virtual std::string GetJetonConnexionAppliMobileJeton(const std::string&) { return {}; }
    // The stable Ident of a user's article in the session's table of users, and back; 0 when
    // unknown. Without a table of users the space answers false to AvecTableUtilisateurs.
    virtual bool AvecTableUtilisateurs() { return false; }
    virtual uint32_t IdentDeUtilisateur(uint32_t) { return 0; }
    virtual uint32_t UtilisateurDeIdent(uint32_t) { return 0; }
    // The users-base account of the connected user (0: none), and the same by Ident.
    virtual uint32_t GetNumeroCompteUTI() { return 0; }
    virtual uint32_t IdentDeCompteUTI(uint32_t) { return 0; }
    virtual uint32_t CompteUTIDeIdent(uint32_t) { return 0; }
    // The delegated login came from a workspace (ENT) and not by its cookie, or by its cookie:
    // from the session's TParametresCASHttpSession, false without one.
    virtual bool EstConnexionDepuisENT() const;
    virtual bool EstConnexionParCookie() const;
    // The user's kind as the user sessions know it, and the user's copy number (0: none).
    virtual uint8_t GetGenreUtilisateurByte() const { return FGenreUtilisateur; }
    virtual uint32_t GetNumeroCopieUtilisateur() const { return 0; }
    // The user session's GUID; "----" for a session without user-session manager.
    virtual std::string GetIdentifiantSession() const { return "----"; }
    // What the user session tells of itself in the journal line of the session.
    virtual std::string StrDureeMaxRequete() const { return {}; }
    virtual std::string InfoUtilisateur() const { return {}; }
    virtual std::string CleUtilisateur() const { return {}; }
    virtual int32_t NombreChangementOnglet() const { return 0; }
    // The longest request of the user session, in ms (0: none).
    virtual int64_t DureeMaxRequete() const { return 0; }

    // The serialiser of the space takes this cipher of article numbers and gives back the one it
    // had; false when the space has no serialiser.
    virtual bool EchangerChiffreurSerialisation(TRef<IChiffreurNumeroArticle>&) { return false; }
    // The user-session layer makes the session's user session current, and back.
    virtual void EntrerSessionUtilisateur(TBackupImpersonnalisationSessionHttp&) {}
    virtual void SortirSessionUtilisateur(TBackupImpersonnalisationSessionHttp&) {}

    // --- The user side of the session ------------------------------------------------------------
    // The served base or the exclusive mode changed: takes the new dispatcher and state; false
    // ends the session.
    virtual bool ChangementEtat(TAiguilleurRequetesAjax* AAiguilleur, TypeEtatModeExclusifHttp AEtat) {
        SetAiguilleur(AAiguilleur);
        SetEtatModeExclusif(AEtat);
        return true;
    }
    // May refuse the request with its own code.
    virtual bool AccepterRequeteAvantTraitement(TParametresAppelFonction&) { return true; }
    // Runs the request through the dispatcher; an unknown request gets an error signature.
    virtual void ExecuterRequete(TEchangeConnexionHttp& AEchange, TParametresHttpRequeteCP& AParametres);
    // Stores one slice of an upload; the state of the file.
    virtual TypeEtatUpload UploadFichier(TEchangeConnexionHttp&, TypeInfosUploadFile&, plateforme::TObjetJson&) {
        return TEU_Erreur;
    }
    // Fills a poll's answer with the notifications due.
    virtual void RepondreNotificationsPolling(TParametresHttpRequeteCP&) {}
    // A parked poll waits while this is false (no notifications object: ends at once).
    virtual bool EstSignalementDu() { return true; }

    // Writes {"message": AOu, "classException", "messageException", "session"} to "Exceptions".
    void JournaliserException(const char* AOu, const std::exception& AErreur);

protected:
    ~TSessionHttp() override;

private:
    uint32_t FNumero;
    uint8_t FGenreUtilisateur;
    const TParametresSessionsHttp* FParametres;
    // Beside the number: what the map's look-up of a session reads, in one cache line.
    TSecuriteSessionHttp* FSecurite = nullptr;
    bool FFermee = false;
    TDictionnaireObjetParClasse FObjetsParClasse{true};
    std::unique_ptr<TDictionnaireExtensions> FExtensions;
    TDictionnaireExtensions* FExtensionsServeur;
    TRef<IListeJournauxHttp> FListeJournaux;
    TRef<ICustomJournal> FJournalExceptions;
    TRef<IChiffreurNumeroArticle> FChiffreurNumeroArticle;
    TRef<IReferenceIndirecte<TSessionHttp>> FReferenceIndirecte;
    TAiguilleurRequetesAjax* FAiguilleur = nullptr;
    std::vector<std::function<void()>> FNettoyages;
    std::function<void()> FSurFinSession;
    bool FFinSessionFaite = false;
    bool FEspaceAvecIdentification = true;
    bool FAuthentifiee = false;
    uint32_t FNumeroUtilisateur = 0;
    uint32_t FIdentUtilisateur = 0;
    bool FAvecCompteUTI = false;
    uint32_t FNumeroCompteUTI = 0;
    uint32_t FIdentCompteUTI = 0;
    TBaseXi* FBase = nullptr;
    TBaseXi* FBaseUtilisateurs = nullptr;
    TypeEtatModeExclusifHttp FEtatModeExclusif;
    uint16_t FLangue;
    int32_t FPeriodePolling;
    bool FEnConnexionAuto = false;
    bool FDemandeConnexionAuto = false;
    bool FEnConnexionAppliMobile = false;
    bool FDemandeConnexionAppliMobile = false;
    bool FConnexionAppliMobileRecente = false;
    bool FDemandeConnexionAppliMobileJeton = false;
    std::string FUuidAppliMobile;
    TypeMotDePasseOffusque FIdentifiantAppareil;
    TInformationsAppareil FInformationsAppareil;
    std::string FJetonSAV;
};

} // namespace qv
