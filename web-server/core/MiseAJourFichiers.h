#pragma once
// Files kept up to date from the maker's download servers. Each file is declared once under a
// GUID with its name, the folder of its downloaded copies, optionally the folder of a copy
// delivered with the program, and a pool of download addresses; the manager downloads it once a
// day, one address of the pool after the other, replaces the saved copy when the content differs,
// uses the newer of the delivered and the saved copy, and tells its subscribers of each success or
// failure. Enciphered files are stored enciphered and deciphered on demand.
//
// Downloads go over HTTPS only, with the server's certificate checked, to a temporary file in the
// save folder (written, then flushed to disk); a good download replaces the saved copy in one
// rename followed by a folder flush, so that a failure at any point leaves the former copy whole.
//
// Main thread, except the download service's own thread.
#include "CommunProduits/base/Guid.h"
#include "CommunProduits/base/ServicesApplication.h"
#include "CommunProduits/security/ClientHttp.h"
#include "CommunProduits/security/Chiffreur.h"
#include "web-server/core/TachePlanifiee.h"

#include <condition_variable>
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
inline constexpr const char* SReponseTelechargement = "Réponse HTTP %s %s";
inline constexpr const char* SContenuChiffreIllisible = "Le contenu téléchargé ne se déchiffre pas";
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

struct TypeResultatTelechargement {
    TGuid Identifiant;
    // The address that was used.
    std::string Url;
    // The downloaded copy (empty on failure).
    std::string CheminFichierTemporaire;
    bool Erreur = false;
    std::string TexteErreur;
};
using TGestionResultatsTelechargement = std::function<void(std::vector<TypeResultatTelechargement>&)>;

// Downloads on a thread of its own; results handed over on the service's idle pass.
class TServiceVantrelMiseAJourFichiers : public TServiceVantrelNonReentrant {
public:
    TServiceVantrelMiseAJourFichiers(TSessionClientsHttp& ASessions, std::span<const uint8_t> ACle,
                                     std::span<const uint8_t> AIv);
    void SetGestionResultats(TGestionResultatsTelechargement AGestion) { FGestion = std::move(AGestion); }
    // Any thread. The downloaded copy is written in ADossier (the save folder, so that it can be
    // moved in place by a rename). An enciphered file must decipher with the service's key.
    void Telecharger(const TGuid& AIdentifiant, const std::string& AUrl, bool AChiffre, const std::string& ADossier);
    bool Traiter() override;
    // Interrupts the transfer under way and ends the thread; requests still queued are dropped.
    void Arreter();
    // Requests queued or running.
    size_t NombreEnCours();

protected:
    ~TServiceVantrelMiseAJourFichiers() override;

private:
    struct TDemande {
        TGuid Identifiant;
        std::string Url;
        bool Chiffre;
        std::string Dossier;
    };
    void Boucle();
    TypeResultatTelechargement Executer(const TDemande& ADemande);

    TSessionClientsHttp& FSessions;
    TRef<IChiffreur> FChiffreur;
    TGestionResultatsTelechargement FGestion;
    std::mutex FVerrou;
    std::condition_variable FCondition;
    std::deque<TDemande> FDemandes;
    std::vector<TypeResultatTelechargement> FResultats;
    size_t FEnCours = 0;
    TRequeteHttp* FRequete = nullptr;
    bool FArret = false;
    std::thread FThread;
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
    QV_INTERFACE("{10D08241-C791-402F-9393-1708504C1261}");
    virtual void DeclarerFichier(const TGuid& AIdentifiant, const std::string& ANomFichier,
                                 const std::string& ACheminEnregistrement, const std::string& ACheminOrigine,
                                 const std::vector<std::string>& APoolUrlTelechargement, bool AChiffrer,
                                 bool ATracerEchec) = 0;
    virtual bool RetirerFichier(const TGuid& AIdentifiant) = 0;
    virtual void AjouterUrlTelechargement(const TGuid& AIdentifiant, const std::string& AUrl) = 0;
    virtual void ModifierPoolUrlTelechargement(const TGuid& AIdentifiant,
                                               const std::vector<std::string>& APoolUrlTelechargement) = 0;
    virtual std::string GetCheminAUtiliser(const TGuid& AIdentifiant) = 0;
    virtual std::vector<uint8_t> LireContenuDechiffre(const TGuid& AIdentifiant) = 0;
    virtual void TelechargerFichier(const TGuid& AIdentifiant) = 0;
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
    // ASessions outlives the manager: the downloads run through it until the manager is freed.
    TGestionnaireMiseAJourFichiers(TSessionClientsHttp& ASessions, TRef<IJournalHistorique> AJournal,
                                   TLectureDateHeure AMaintenant = DateHeureLocaleActuelle);

    void DeclarerFichier(const TGuid& AIdentifiant, const std::string& ANomFichier,
                         const std::string& ACheminEnregistrement, const std::string& ACheminOrigine,
                         const std::vector<std::string>& APoolUrlTelechargement, bool AChiffrer,
                         bool ATracerEchec) override;
    bool RetirerFichier(const TGuid& AIdentifiant) override;
    void AjouterUrlTelechargement(const TGuid& AIdentifiant, const std::string& AUrl) override;
    void ModifierPoolUrlTelechargement(const TGuid& AIdentifiant,
                                       const std::vector<std::string>& APoolUrlTelechargement) override;
    std::string GetCheminAUtiliser(const TGuid& AIdentifiant) override;
    std::vector<uint8_t> LireContenuDechiffre(const TGuid& AIdentifiant) override;
    void TelechargerFichier(const TGuid& AIdentifiant) override;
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
