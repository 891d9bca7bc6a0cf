#pragma once
// Updates of installed files: the download service that the file-update manager uses, and the
// interfaces of the update units. Requests are taken on the main loop, downloaded one at a time on
// the service's own thread (HTTPS only, certificates verified, redirects not followed), each body
// written to a new temporary file (enciphered with AES-256-CBC when asked), and the results handed
// back on the main loop, in the order the downloads finished, to the handler set by the owner.
//
//   TRef<TServiceVantrelMiseAJourFichiers> s = Creer<TServiceVantrelMiseAJourFichiers>(session, cle, iv);
//   s->AffecterSurResultats([](const std::vector<TypeResultatTelechargement>& R) { ... });
//   TServicesApplication::Ajouter(s.Get(), dsiIdle, psiIndifferent, true);
//   s->AjouterTelechargement(id, "https://exemple/fonds.zip", true);
#include "CommunProduits/base/Guid.h"
#include "CommunProduits/base/ServicesApplication.h"
#include "CommunProduits/security/Chiffreur.h"
#include "CommunProduits/security/ClientHttp.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv {

inline constexpr const char* SAdresseTelechargementNonSecurisee =
    "L'adresse de téléchargement doit être en HTTPS";

struct TypeReferenceTelechargement {
    TGuid Identifiant;
    std::string Url;
    bool AChiffrer = false;
};

struct TypeResultatTelechargement {
    TGuid Identifiant;
    // The temporary file holding the body; empty on failure.
    std::string Chemin;
    bool EstUneErreur = false;
    std::string Erreur;
};

using TSurResultatsTelechargement = std::function<void(const std::vector<TypeResultatTelechargement>& AResultats)>;

struct IServiceVantrelMiseAJourFichiers : virtual IServiceVantrel {
    QV_INTERFACE("{6053C1B2-6FB7-4BD7-BD04-4275E77246A6}");
    // An empty URL is ignored.
    virtual void AjouterTelechargement(const TGuid& AIdentifiant, const std::string& AUrl, bool AChiffrer) = 0;
    virtual void AffecterSurResultats(TSurResultatsTelechargement ASurResultats) = 0;
};

// What the file-update manager tells its subscribers.
struct INotifMiseAJourFichier : virtual IInterface {
    QV_INTERFACE("{8E642E84-F32A-4B35-A9CA-20B996D4CAE1}");
    // AAMettreAJour: the file in use was replaced by the new one.
    virtual void SurReponse(const TGuid& AIdentifiant, bool AAMettreAJour) = 0;
    virtual void SurErreur(const TGuid& AIdentifiant, const std::string& AMessage) = 0;
};

// The file-update manager, as the application's extensions hold it.
struct IGestionnaireMiseAjourFichiers : virtual IInterface {
    QV_INTERFACE("{57045A97-981D-487A-9356-2CFF3AB54B24}");
    // Nothing for a known identifier; asks for a download at once when no usable copy exists.
    virtual void AjouterFichier(const TGuid& AIdentifiant, const std::string& ANomFichier,
                                const std::string& ACheminEnregistrement, const std::string& ACheminOrigine,
                                const std::vector<std::string>& APoolUrlTelechargement, bool AChiffrer,
                                bool ATracerEchec) = 0;
    virtual bool SupprimerFichier(const TGuid& AIdentifiant) = 0;
    virtual void AjouterUrlTelechargement(const TGuid& AIdentifiant, const std::string& AUrlTelechargement) = 0;
    virtual void ModifierPoolUrlTelechargement(const TGuid& AIdentifiant,
                                               const std::vector<std::string>& APoolUrlTelechargement) = 0;
    // Empty when there is no copy or the identifier is unknown.
    virtual std::string GetCheminAUtiliser(const TGuid& AIdentifiant) = 0;
    // Raises "Ce fichier n'est pas chiffré !" for a file stored plain.
    virtual std::vector<uint8_t> GetContenuDechiffre(const TGuid& AIdentifiant) = 0;
    virtual void MettreAJour(const TGuid& AIdentifiant) = 0;
    virtual void Abonner(INotifMiseAJourFichier* AAbonne) = 0;
    virtual void Desabonner(INotifMiseAJourFichier* AAbonne) = 0;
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
};

// The download thread: requests first in, first out, results kept for the main loop. A failure is
// a result, never an exception across threads.
class TThreadMiseAjourFichiers {
public:
    // Starts the thread. ARepertoireTemporaire: where bodies go (empty: the system's folder).
    TThreadMiseAjourFichiers(TypeParametresSessionTelechargement ASession, std::vector<uint8_t> ACleAES,
                             std::vector<uint8_t> AVecteurInitialisation, std::string ARepertoireTemporaire = {});
    ~TThreadMiseAjourFichiers();
    TThreadMiseAjourFichiers(const TThreadMiseAjourFichiers&) = delete;
    TThreadMiseAjourFichiers& operator=(const TThreadMiseAjourFichiers&) = delete;

    // Lets a download in progress end, drops the queued ones, waits for the thread.
    void Arreter();
    bool ArretDemande() const noexcept { return FArretDemande.load(); }
    void AjouterReferences(const std::vector<TypeReferenceTelechargement>& AReferences);
    std::vector<TypeResultatTelechargement> RecupererResultats();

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
                                                  IChiffreur* AChiffreur, const std::string& ARepertoireTemporaire);

private:
    void Executer();

    TypeParametresSessionTelechargement FParametresSession;
    std::vector<uint8_t> FCleAES;
    std::vector<uint8_t> FVecteurInitialisation;
    std::string FRepertoireTemporaire;
    std::mutex FSectionCritique;
    std::condition_variable FEvenement;
    bool FSignale = false;
    std::atomic<bool> FArretDemande{false};
    std::deque<TypeReferenceTelechargement> FListeFichiersATelecharger;
    std::vector<TypeResultatTelechargement> FResultats;
    std::thread FThread;
};

class TServiceVantrelMiseAJourFichiers : public TImplemente<TObjetInterfacable, IServiceVantrelMiseAJourFichiers> {
public:
    // ACleAES: 32 bytes, AVecteurInitialisation: 16 bytes, the ones the manager deciphers with.
    TServiceVantrelMiseAJourFichiers(TypeParametresSessionTelechargement ASessionsHttp, std::vector<uint8_t> ACleAES,
                                     std::vector<uint8_t> AVecteurInitialisation);

    bool GetActif() override { return FThread != nullptr; }
    // One pass at a time.
    bool Entrer() override {
        if (FNiveauEntree != 0)
            return false;
        ++FNiveauEntree;
        return true;
    }
    void Sortir() override { --FNiveauEntree; }
    // On: starts the thread. Off: stops it, delivers what it finished, drops every request left.
    void SetActif(bool AActif) override;
    // Delivers the finished results (the handler is called even with none), then hands the
    // pending requests to the thread.
    bool Traiter() override;
    void AjouterTelechargement(const TGuid& AIdentifiant, const std::string& AUrl, bool AChiffrer) override;
    void AffecterSurResultats(TSurResultatsTelechargement ASurResultats) override {
        FSurResultats = std::move(ASurResultats);
    }

    // Where the threads started from now on write the bodies (empty: the system's folder).
    void SetRepertoireTemporaire(std::string ARepertoire) { FRepertoireTemporaire = std::move(ARepertoire); }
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
    std::string FRepertoireTemporaire;
    int32_t FNiveauEntree = 0;
};

} // namespace qv
