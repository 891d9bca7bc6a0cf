#pragma once
// Files kept up to date from the maker's download servers. Each file is declared once under a
// GUID with its name, the folder of its downloaded copies, optionally the folder of a copy
// delivered with the program, and a pool of download addresses; the manager downloads it once a
// day, one address of the pool after the other, replaces the saved copy when the content differs,
// uses the newer of the delivered and the saved copy, and tells its subscribers of each success or
// failure. A file declared enciphered is enciphered by the download service as it is written, kept
// so, and deciphered on demand.
//
// Downloads run one at a time on the service's thread, over HTTPS only with the server's
// certificate checked (redirects followed to https only), to a new temporary file in the save
// folder (written, then flushed to disk); a good download replaces the saved copy in one rename
// followed by a folder flush, so that a failure at any point leaves the former copy whole.
//
// Main thread, except the download service's own thread.
#include "CommunProduits/base/Guid.h"
#include "CommunProduits/base/ServicesApplication.h"
#include "CommunProduits/base/ThreadDemandes.h"
#include "CommunProduits/security/ClientHttp.h"
#include "CommunProduits/security/Chiffreur.h"
#include "web-server/core/TachePlanifiee.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace qv {

inline constexpr const char* SNomFichierAMaintenirManquant = "Il faut fournir un nom de fichier à maintenir à jour";
inline constexpr const char* SEmplacementFichierAMaintenirManquant =
    "Il faut fournir un emplacement où enregistrer le fichier %s";
inline constexpr const char* SFichierNonChiffre = "Ce fichier n'est pas chiffré !";
inline constexpr const char* SErreurTelechargementUrl = "Erreur de téléchargement url : %s (%s)";
inline constexpr const char* SAdresseTelechargementVide = "Aucune adresse de téléchargement";
inline constexpr const char* STelechargementHttpsSeulement = "Le téléchargement doit se faire en HTTPS : %s";
inline constexpr const char* SRemplacementImpossible = "Remplacement de %s impossible (%s)";
inline constexpr const char* COrigineHistorique = "HIST";

// Beyond this a download is refused (the body is held in memory).
inline constexpr int64_t CTailleMaxFichierMisAJour = 64LL * 1024 * 1024;

// The key (32 bytes) and IV (16 bytes) of the enciphered files, shared with the maker's download
// servers: a setting of the program, with built-in defaults. Kept scrambled in memory.
void DefinirCleFichiersMisAJour(std::span<const uint8_t> ACle, std::span<const uint8_t> AIv);
void LireCleFichiersMisAJour(std::vector<uint8_t>& ACle, std::vector<uint8_t>& AIv);

struct INotifMiseAJourFichier : virtual IInterface {
    QV_INTERFACE("{8E642E84-F32A-4B35-A9CA-20B996D4CAE1}");
    virtual void SurReponse(const TGuid& AIdentifiant, bool AModifie) = 0;
    virtual void SurErreur(const TGuid& AIdentifiant, const std::string& AErreur) = 0;
};

// The history journal of the server.
struct IJournalHistorique : virtual IInterface {
    QV_INTERFACE("{B589871B-BFA9-45E8-9735-C0AAACD88514}");
    virtual void Ajouter(const std::string& AOrigine, const std::string& ATexte) = 0;
};

struct TypeReferenceTelechargement {
    TGuid Identifiant;
    std::string Url;
    // The body is enciphered with the service's key before it is written.
    bool AChiffrer = false;
    // Where the body goes (the save folder, so that it can be moved in place by a rename); empty:
    // the system's temporary folder.
    std::string Dossier;
};

struct TypeResultatTelechargement {
    TGuid Identifiant;
    // The temporary file holding the body (enciphered when asked); empty on failure.
    std::string Chemin;
    bool EstUneErreur = false;
    // Empty on success.
    std::string Erreur;
    // The address that was used.
    std::string Url;
};
using TSurResultatsTelechargement = std::function<void(std::vector<TypeResultatTelechargement>& AResultats)>;

struct IServiceVantrelMiseAJourFichiers : virtual IServiceVantrel {
    QV_INTERFACE("{6053C1B2-6FB7-4BD7-BD04-4275E77246A6}");
    // An empty URL is ignored.
    virtual void AjouterTelechargement(const TGuid& AIdentifiant, const std::string& AUrl, bool AChiffrer,
                                       const std::string& ADossier = {}) = 0;
    virtual void AffecterSurResultats(TSurResultatsTelechargement ASurResultats) = 0;
};

// The downloaded package of login-page backgrounds.
struct IGestionMiseAJourFondsEcranPontrel : virtual IInterface {
    QV_INTERFACE("{A0061D81-0AE4-496A-8F8B-88B32DCF4532}");
    // False when the entry is not available.
    virtual bool LireMedia(const std::string& ANom, std::vector<uint8_t>& AContenu, std::string& ATypeMedia) = 0;
};

enum TypeFichiersExemplesInstallation : uint8_t { FEI_LettreType, FEI_Banniere };

// The settings a download thread copies into a session of its own.
struct TypeParametresSessionTelechargement {
    TypeInfoCreationSessionClientsHttp InfoCreation;
    // Trusted authorities in a PEM file; empty: the system's.
    std::string FichierAutorites;
    static TypeParametresSessionTelechargement De(const TSessionClientsHttp& ASession) {
        return {ASession.InfoCreation(), ASession.FichierAutorites()};
    }
};

// The download thread: requests first in, first out, results kept for the main loop. A failure is
// a result, never an exception across threads.
class TThreadMiseAjourFichiers : public TThreadDemandes<TypeReferenceTelechargement, TypeResultatTelechargement> {
public:
    // Starts the thread; the key and IV are dropped once the cipher is made.
    TThreadMiseAjourFichiers(TypeParametresSessionTelechargement ASession, std::vector<uint8_t> ACleAES,
                             std::vector<uint8_t> AVecteurInitialisation);
    ~TThreadMiseAjourFichiers() override { Arreter(); }

    // The status code read as text: three characters, the first "2".
    static bool EstCodeSucces(const std::string& AStatut);
    // The failure text of an answer: the status text (the code when there is none), then " - " and
    // the body when there is one, read as UTF-8 when the content type says "; charset=utf-8", else
    // as Windows-1252.
    static std::string TexteErreurReponse(const std::string& AStatut, const std::string& ATexteStatut,
                                          const std::string& ATypeContenu, const std::vector<uint8_t>& ACorps);
    // One download with this session, wait object and cipher (may be none when nothing is to be
    // enciphered). Raises on network, TLS, URL and file failures.
    static TypeResultatTelechargement Telecharger(const TypeReferenceTelechargement& AReference,
                                                  TSessionClientsHttp& ASession, TRef<IAttente> AAttente,
                                                  IChiffreur* AChiffreur);

protected:
    void AvantBoucle() override;
    TypeResultatTelechargement Traiter(TypeReferenceTelechargement& AReference) override;
    void ApresBoucle() override;

private:
    TypeParametresSessionTelechargement FParametresSession;
    std::vector<uint8_t> FCleAES;
    std::vector<uint8_t> FVecteurInitialisation;
    // Made and used on the thread.
    std::unique_ptr<TSessionClientsHttp> FSession;
    TRef<IAttente> FAttente;
    TRef<IChiffreur> FChiffreur;
    std::string FErreurChiffreur;
};

// Takes requests on the main loop, hands them to its thread at each idle pass and delivers the
// finished results there, in the order the downloads ended. Inactive: no thread, requests wait.
class TServiceVantrelMiseAJourFichiers : public TImplemente<TObjetInterfacable, IServiceVantrelMiseAJourFichiers> {
public:
    // ACle: 32 bytes, AIv: 16 bytes, the ones the manager deciphers with.
    TServiceVantrelMiseAJourFichiers(TypeParametresSessionTelechargement ASessionsHttp, std::span<const uint8_t> ACle,
                                     std::span<const uint8_t> AIv);

    bool GetActif() override { return FThread != nullptr; }
    // On: starts the thread. Off: stops it, delivers what it finished, drops every request left.
    void SetActif(bool AActif) override;
    // Delivers the finished results (the handler is called even with none), then hands the
    // pending requests to the thread.
    bool Traiter() override;
    // One pass at a time.
    bool Entrer() override {
        if (FNiveauEntree != 0)
            return false;
        ++FNiveauEntree;
        return true;
    }
    void Sortir() override { --FNiveauEntree; }
    void AjouterTelechargement(const TGuid& AIdentifiant, const std::string& AUrl, bool AChiffrer,
                               const std::string& ADossier = {}) override;
    void AffecterSurResultats(TSurResultatsTelechargement ASurResultats) override {
        FSurResultats = std::move(ASurResultats);
    }
    // The settings that the next thread's session copies.
    void SetParametresSession(TypeParametresSessionTelechargement AParametres) { FSessionsHttp = std::move(AParametres); }
    // The running thread, none while inactive.
    TThreadMiseAjourFichiers* Thread() const noexcept { return FThread.get(); }

protected:
    ~TServiceVantrelMiseAJourFichiers() override;

private:
    void Livrer();

    TypeParametresSessionTelechargement FSessionsHttp;
    std::unique_ptr<TThreadMiseAjourFichiers> FThread;
    std::vector<TypeReferenceTelechargement> FListe;
    TSurResultatsTelechargement FSurResultats;
    std::vector<uint8_t> FCleAES;
    std::vector<uint8_t> FVecteurInitialisation;
    int32_t FNiveauEntree = 0;
};

// One declared file. Owned by the manager's dictionary.
class TInformationsFichierAMettreAJour {
public:
    TInformationsFichierAMettreAJour(const std::string& ANomFichier, const std::string& ACheminEnregistrement,
                                     const std::string& ACheminOrigine,
                                     const std::vector<std::string>& APoolUrlTelechargement, bool AChiffrer,
                                     bool ATracerEchec);
    void AjouterUrlTelechargement(const std::string& AUrlTelechargement);
    // Replaces the pool; the next address is drawn at random in it.
    void ModifierPoolUrlTelechargement(const std::vector<std::string>& APoolUrlTelechargement);
    // The next address (empty for an empty pool); the position moves on, back to the first after
    // the last.
    std::string UrlTelechargement();

    std::string FCheminEnregistrement;
    std::string FCheminOrigine;
    std::string FCheminAUtiliser;
    bool FAChiffrer;
    bool FTracerEchec;
    std::vector<std::string> FPoolUrlTelechargement;
    int32_t FPositionUrl = 0;
};

struct IGestionnaireMiseAjourFichiers : virtual IInterface {
    QV_INTERFACE("{57045A97-981D-487A-9356-2CFF3AB54B24}");
    virtual void AjouterFichier(const TGuid& AIdentifiant, const std::string& ANomFichier,
                                 const std::string& ACheminEnregistrement, const std::string& ACheminOrigine,
                                 const std::vector<std::string>& APoolUrlTelechargement, bool AChiffrer,
                                 bool ATracerEchec) = 0;
    virtual bool SupprimerFichier(const TGuid& AIdentifiant) = 0;
    virtual void AjouterUrlTelechargement(const TGuid& AIdentifiant, const std::string& AUrl) = 0;
    virtual void ModifierPoolUrlTelechargement(const TGuid& AIdentifiant,
                                               const std::vector<std::string>& APoolUrlTelechargement) = 0;
    virtual std::string GetCheminAUtiliser(const TGuid& AIdentifiant) = 0;
    virtual std::vector<uint8_t> GetContenuDechiffre(const TGuid& AIdentifiant) = 0;
    virtual void MettreAJour(const TGuid& AIdentifiant) = 0;
    virtual void Abonner(TRef<INotifMiseAJourFichier> AAbonne) = 0;
    virtual void Desabonner(TRef<INotifMiseAJourFichier> AAbonne) = 0;
};

class TGestionnaireMiseAJourFichiers;

// The daily pass, on a timer of its own.
class TTacheMiseAJourFichiers : public TTachePlanifiee {
public:
    TTacheMiseAJourFichiers(TGestionnaireMiseAJourFichiers* AGestionnaire, TLectureDateHeure AMaintenant);
    void Executer() override;
    void Detacher() { FGestionnaire = nullptr; }

private:
    TGestionnaireMiseAJourFichiers* FGestionnaire;
};

class TGestionnaireMiseAJourFichiers : public TImplemente<TObjetInterfacable, IGestionnaireMiseAjourFichiers> {
public:
    // The download thread works with a session of its own made with ASessions' settings.
    TGestionnaireMiseAJourFichiers(TSessionClientsHttp& ASessions, TRef<IJournalHistorique> AJournal,
                                   TLectureDateHeure AMaintenant = DateHeureLocaleActuelle);

    void AjouterFichier(const TGuid& AIdentifiant, const std::string& ANomFichier,
                         const std::string& ACheminEnregistrement, const std::string& ACheminOrigine,
                         const std::vector<std::string>& APoolUrlTelechargement, bool AChiffrer,
                         bool ATracerEchec) override;
    bool SupprimerFichier(const TGuid& AIdentifiant) override;
    void AjouterUrlTelechargement(const TGuid& AIdentifiant, const std::string& AUrl) override;
    void ModifierPoolUrlTelechargement(const TGuid& AIdentifiant,
                                       const std::vector<std::string>& APoolUrlTelechargement) override;
    std::string GetCheminAUtiliser(const TGuid& AIdentifiant) override;
    std::vector<uint8_t> GetContenuDechiffre(const TGuid& AIdentifiant) override;
    void MettreAJour(const TGuid& AIdentifiant) override;
    void Abonner(TRef<INotifMiseAJourFichier> AAbonne) override;
    void Desabonner(TRef<INotifMiseAJourFichier> AAbonne) override;

    // The daily pass: every declared file from its next address.
    void ExecuterPassage();
    ITachePlanifiee* Tache() const noexcept { return FTache.Get(); }
    TServiceVantrelMiseAJourFichiers& Service() noexcept { return *FService; }
    // Enciphers with the files' cipher (what the download servers do).
    std::vector<uint8_t> Chiffrer(std::span<const uint8_t> AOctets) { return FChiffreur->Chiffrer(AOctets); }

protected:
    ~TGestionnaireMiseAJourFichiers() override;

private:
    void Demander(const TGuid& AIdentifiant, TInformationsFichierAMettreAJour& AInfos);
    void TraiterResultats(std::vector<TypeResultatTelechargement>& AResultats);
    std::vector<TRef<INotifMiseAJourFichier>> CopieAbonnes() const { return FAbonnes; }

    TRef<TTacheMiseAJourFichiers> FTache;
    std::map<TGuid, std::unique_ptr<TInformationsFichierAMettreAJour>> FFichiers;
    TRef<TServiceVantrelMiseAJourFichiers> FService;
    std::vector<TRef<INotifMiseAJourFichier>> FAbonnes;
    TRef<IChiffreur> FChiffreur;
    TRef<IJournalHistorique> FJournal;
};

} // namespace qv
