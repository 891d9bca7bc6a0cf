#pragma once
// Thumbnails of the images stored as external files: six box sizes, made on one background
// thread, taken over by an idle application service on the main loop, held in memory or in a
// temporary file with a sliding lifetime and purged once expired. Everything but the making
// itself runs on the main loop, without locks.
//
//   TGestionMiniatures g(fichiersTemporaires, journal, fournisseur, 86400000);
//   auto octets = g.RecupererMiniature(ident, TypeGenreMiniature::GM_200, date); // empty: ask again later
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/FournisseurFichierTemporaire.h"
#include "CommunProduits/base/JournalException.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/ServicesApplication.h"
#include "CommunProduits/base/ThreadDemandes.h"
#include "platform/images/Images.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv {

enum class TypeGenreMiniature : uint8_t { GM_100, GM_200, GM_300, GM_400, GM_500, GM_600 };
enum class TypeEtatFabricationMiniature : uint8_t { EFM_NonDemandee, EFM_EnCours, EFM_Prete, EFM_Erreur };
enum class TypePersistanceMiniature : uint8_t { PM_RAM, PM_Disque };

// Side of the square box of each kind, in pixels.
inline constexpr std::array<int32_t, 6> CCoteMiniature = {100, 200, 300, 400, 500, 600};

QV_DECLARER_EXCEPTION(ExceptionImageInvalide, Exception);

struct TypeMiniature {
    TypeEtatFabricationMiniature Etat = TypeEtatFabricationMiniature::EFM_NonDemandee;
    TypePersistanceMiniature TypePersistance = TypePersistanceMiniature::PM_RAM;
    // Lifetime granted at each use, in ms.
    int64_t DureeCache = 0;
    std::string FichierCache;
    std::vector<uint8_t> Contenu;
    // Monotonic clock reading after which the thumbnail may be purged.
    int64_t ExpirationCache = 0;
};

struct TypeDemandeFabrication {
    uint32_t Ident = 0;
    TypeGenreMiniature GenreMiniature = TypeGenreMiniature::GM_100;
    std::vector<uint8_t> ContenuOriginal;
};

struct TypeResultatFabrication {
    uint32_t Ident = 0;
    TypeGenreMiniature GenreMiniature = TypeGenreMiniature::GM_100;
    std::vector<uint8_t> ContenuMiniature;
    // Empty on success.
    std::string MessageException;
};

// One thumbnail: decoded within the limits, turned by its EXIF orientation, fitted into the box
// of its kind (enlarged when smaller) and encoded again in its own format (PNG for GIF, which has
// no encoder here); the original bytes when the fit changes nothing. A failure is the message.
TypeResultatFabrication FabriquerMiniature(const TypeDemandeFabrication& ADemande,
                                           const plateforme::TLimitesImage& ALimites = {});

struct INotifFournisseurImageOriginale : virtual IInterface {
    QV_INTERFACE("{540285FE-02A1-4DB1-8FEF-FE96185237C2}");
    virtual void SignalerChargementFournisseur() = 0;
    virtual void SignalerDeChargementFournisseur() = 0;
    virtual void SignalerSuppression(uint32_t AIdent) = 0;
    virtual void SignalerModification(uint32_t AIdent) = 0;
};

// The source of full-size images: the loaded data base's external files.
struct IFournisseurImageOriginale : virtual IInterface {
    QV_INTERFACE("{FF38C5C8-0ABD-416F-983C-537B0F3CA49F}");
    // False when the image does not exist.
    virtual bool GetCheckSum(uint32_t AIdent, std::vector<uint8_t>& ACheckSum) = 0;
    virtual std::string GetIdentifiantFournisseur() = 0;
    // Raises when the image does not exist.
    virtual void GetImageOriginale(uint32_t AIdent, std::vector<uint8_t>& AContenu, TDateTime& ADateModification,
                                   std::vector<uint8_t>& ACheckSum) = 0;
    virtual void Abonner(INotifFournisseurImageOriginale* AAbonne) = 0;
    virtual void Desabonner(INotifFournisseurImageOriginale* AAbonne) = 0;
};

// The thumbnails of one image.
class TMiniatures {
public:
    TMiniatures(TRef<IFournisseurFichierTemporaireApplicatif> AFichiersTemporaires, TRef<IJournalException> AJournal)
        : FFichiersTemporaires(std::move(AFichiersTemporaires)), FJournal(std::move(AJournal)) {}

    TypeMiniature GetInfosMiniature(TypeGenreMiniature AGenre) const { return FMiniatures[Rang(AGenre)]; }
    void AffecterInfosMiniature(TypeGenreMiniature AGenre, TypeMiniature AInfos) {
        FMiniatures[Rang(AGenre)] = std::move(AInfos);
    }
    bool Existe(TypeGenreMiniature AGenre) const {
        return FMiniatures[Rang(AGenre)].Etat != TypeEtatFabricationMiniature::EFM_NonDemandee;
    }
    void AffecterCaracteristiquesOriginal(TDateTime ADateModification, std::vector<uint8_t> ACheckSum) {
        FDateModification = ADateModification;
        FCheckSum = std::move(ACheckSum);
    }
    TDateTime DateModification() const noexcept { return FDateModification; }
    const std::vector<uint8_t>& CheckSum() const noexcept { return FCheckSum; }

    void SignalerDebutFabrication(TypeGenreMiniature AGenre, int64_t ADureeCache, TypePersistanceMiniature APersistance);
    void SignalerErreurFabrication(TypeGenreMiniature AGenre, const std::string& AMessageErreur);
    void SignalerSuccesFabrication(TypeGenreMiniature AGenre, std::vector<uint8_t> AContenuMiniature);
    // Empty while in progress; every read extends the life. ExceptionImageInvalide for a kind in
    // error.
    std::vector<uint8_t> Get(TypeGenreMiniature AGenre);
    void UpdateCaracteristiquesCache(TypeGenreMiniature AGenre, int64_t ADureeCache,
                                     TypePersistanceMiniature APersistance);
    void PurgeCache();
    void SupprimerFichiers();
    void TailleCaches(int32_t& ANombreRAM, int64_t& ATailleRAM, int32_t& ANombreDisque, int64_t& ATailleDisque) const;

private:
    static size_t Rang(TypeGenreMiniature AGenre) { return static_cast<size_t>(AGenre); }

    TRef<IFournisseurFichierTemporaireApplicatif> FFichiersTemporaires;
    TRef<IJournalException> FJournal;
    TDateTime FDateModification = 0;
    std::vector<uint8_t> FCheckSum;
    std::array<TypeMiniature, 6> FMiniatures;
};

// The background thread: requests first in, first out; results collected by the main loop.
class TThreadFabricationMiniatures : public TThreadDemandes<TypeDemandeFabrication, TypeResultatFabrication> {
public:
    TThreadFabricationMiniatures() { Demarrer(); }
    // Stops and waits; queued requests are dropped.
    ~TThreadFabricationMiniatures() override { Arreter(); }

    void AjouterFabrication(TypeDemandeFabrication ADemande) {
        std::vector<TypeDemandeFabrication> d;
        d.push_back(std::move(ADemande));
        Ajouter(std::move(d));
    }
    std::vector<TypeResultatFabrication> RecupererMiniatures() { return Recuperer(); }

protected:
    TypeResultatFabrication Traiter(TypeDemandeFabrication& ADemande) override { return FabriquerMiniature(ADemande); }
};

class TGestionMiniatures;

struct IServiceVantrelMiniatures : virtual IServiceVantrel {
    QV_INTERFACE("{3C685ADF-4D52-41A4-B27C-7D5DC855591B}");
    virtual void AjouterFabrication(uint32_t AIdent, TypeGenreMiniature AGenre, std::vector<uint8_t> AContenuOriginal) = 0;
};

class TGestionMiniatures {
public:
    // Registers its idle service, not active: the thread starts with a first request or a load.
    // AFichierPersistance: where the finished thumbnails are kept while the provider is unloaded
    // ("Miniatures.bin" of the working folder); empty: they are not kept.
    TGestionMiniatures(TRef<IFournisseurFichierTemporaireApplicatif> AFichiersTemporaires,
                       TRef<IJournalException> AJournal, TRef<IFournisseurImageOriginale> AFournisseur,
                       int64_t APeriodePurgeCache, std::string AFichierPersistance = {});
    static constexpr const char* CNomFichierPersistance = "Miniatures.bin";
    ~TGestionMiniatures();
    TGestionMiniatures(const TGestionMiniatures&) = delete;
    TGestionMiniatures& operator=(const TGestionMiniatures&) = delete;

    void GererMiniature(uint32_t AIdent, TypeGenreMiniature AGenre, int64_t ADureeCache,
                        TypePersistanceMiniature APersistance, bool AForcerFabrication);
    // Empty while the thumbnail is not ready (it is then asked for, on disk, for a day).
    std::vector<uint8_t> RecupererMiniature(uint32_t AIdent, TypeGenreMiniature AGenre, TDateTime& ADateModification);
    void TailleCaches(int32_t& ANombreRAM, int64_t& ATailleRAM, int32_t& ANombreDisque, int64_t& ATailleDisque) const;
    void PurgeCache();
    void GererChargementFournisseur();
    void GererDechargementFournisseur();
    void GererSuppression(uint32_t AIdent);
    void GererModification(uint32_t AIdent) { GererSuppression(AIdent); }

    IServiceVantrelMiniatures& Service() { return *FService; }
    const TMiniatures* Entree(uint32_t AIdent) const;

private:
    friend class TServiceVantrelMiniatures;
    void Lire();
    void Ecrire();
    void Vider();
    void LancerFabrication(uint32_t AIdent, TypeGenreMiniature AGenre, int64_t ADureeCache,
                           TypePersistanceMiniature APersistance);
    void TraiterResultatFabrication(const TypeResultatFabrication& AResultat);
    void Journaliser(const std::exception& E, const char* AContexte);

    TRef<IFournisseurFichierTemporaireApplicatif> FFichiersTemporaires;
    TRef<IJournalException> FJournal;
    TRef<IFournisseurImageOriginale> FFournisseur;
    TRef<INotifFournisseurImageOriginale> FAbonne;
    std::map<uint32_t, std::unique_ptr<TMiniatures>> FDicoMiniatures;
    TRef<IServiceVantrelMiniatures> FService;
    std::string FFichierPersistance;
};

} // namespace qv
