#pragma once
// Files a user attaches to an entry travel apart from the JSON exchange: the web client posts them,
// whole or in slices, to "/uploadfilesession/"; the session keeps the finished files until the
// entry request that needs them takes them. One upload at a time per session, slices in order.
//
// What a session may hold is bounded twice: per session, and over all the sessions of the server
// (a shared quota), so that many sessions cannot together exhaust the memory.
#include "CommunProduits/base/ObjetJSON.h"
#include "web-server/core/ErreursRequeteHttp.h"
#include "web-server/core/TraitementRequeteHttp.h"
#include "web-server/project/DictionnaireFlux.h"
#include "web-server/sessions/ObjetsDeSession.h"
#include "web-server/sessions/SessionUploadHttp.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TSessionHttp;
class TGestionnaireSessionsHttp;

// Reads "bytes <first>-<last>/<total>" at the end of a Content-Range value. False (the request
// carries the whole file) when the text does not have that form; std::out_of_range when a number
// does not fit 63 bits.
bool LirePlageContenu(std::string_view AValeur, int64_t& ADebut, int64_t& AFin, int64_t& ATotal);

// The last segment of a client's file name, whichever separator its system uses.
std::string NomFichierSansChemin(std::string_view ANom);

// The bytes every upload cache of a server holds together, and the bounds.
struct TQuotaUploadsSessions {
    int64_t MaxParSession = int64_t{500} << 20;
    int64_t MaxGlobal = int64_t{2} << 30;
    int64_t Utilise = 0;
};

// Side of the box larger images are scaled into.
inline constexpr int32_t CCoteMaxImageUpload = 1500;

// PNG, JPEG, BMP and GIF larger than 1500 x 1500 come back scaled into that box, in their own
// format; smaller ones unchanged. EImage when the bytes are no picture, and for a large GIF (read
// but not written here: it is then kept as received).
class TConvertisseurImage : public TImplemente<TObjetInterfacable, IConvertisseur> {
public:
    std::vector<uint8_t> Convertir(const std::vector<uint8_t>& AOctets) override;
};

// The uploads of one browser session; lives in the session's per-class objects, freed with it.
class TCacheSessionUploadFichier {
public:
    // Cleans itself on the session's cleanup. A null quota bounds nothing beyond the session.
    TCacheSessionUploadFichier(TSessionHttp& ASession, std::shared_ptr<TQuotaUploadsSessions> AQuota);
    ~TCacheSessionUploadFichier();
    TCacheSessionUploadFichier(const TCacheSessionUploadFichier&) = delete;
    TCacheSessionUploadFichier& operator=(const TCacheSessionUploadFichier&) = delete;

    // The session's cache, created and registered the first time.
    static TCacheSessionUploadFichier& DeSession(TSessionHttp& ASession,
                                                 std::shared_ptr<TQuotaUploadsSessions> AQuota);

    TypeEtatUpload AjouterPieceJointe(TypeInfosUploadFile& AInfos);
    // The finished files (null when none). Detached, the caller owns them and the cache forgets
    // them; otherwise the cache keeps them. ATailleMax 0: the request takes no attachment.
    TRef<TDictionnaireFlux> GetPieceJointe(int64_t ATailleMax, bool ADetacherFlux, bool& AEstAnnule);
    bool Effacer();
    void Annuler();
    // Drops what waited too long; run by the session's cleanup.
    void VerifierExpiration();

    // Demonstration mode: uploads succeed and nothing is kept.
    void SetModeDemo(bool A) noexcept { FModeDemo = A; }
    bool UploadEnCours() const noexcept { return FUploadEnCours != nullptr; }
    size_t NombreFichiers() const noexcept { return FDictionnaireFlux ? FDictionnaireFlux->Nombre() : 0; }
    // Bytes held: finished files and the upload in progress.
    int64_t TailleRetenue() const noexcept {
        return FTailleFichiers + (FUploadEnCours ? static_cast<int64_t>(FUploadEnCours->Contenu.size()) : 0);
    }

private:
    struct TUploadEnCours {
        std::vector<uint8_t> Contenu;
        std::string IdFichier;
        int64_t TickcountMax = 0;
    };
    TypeEtatUpload AjouterFichier(const std::string& AIdFichier, const std::string& ANomFichier,
                                  const std::vector<uint8_t>& AMD5, std::vector<uint8_t>& AOctets,
                                  IConvertisseur* AConvertisseur);
    // False (with a journal line) when AOctets more bytes would pass a bound.
    bool PlaceDisponible(int64_t AOctets, const std::string& AIdFichier);
    void SupprimerUploadEnCours();
    void SupprimerFichier(const std::string& AIdFichier);
    void ViderFichiers();
    int64_t Tick() const;
    // A line {"message", "session", ...}; an error also goes to "ErreursSaisie".
    void Journaliser(const std::string& AMessage, const std::string& AIdFichier, bool AErreur,
                     const std::function<void(TJSONObject&)>& AComplement = {});

    TSessionHttp* FSession;
    std::shared_ptr<TQuotaUploadsSessions> FQuota;
    TRef<TDictionnaireFlux> FDictionnaireFlux;
    int64_t FTailleFichiers = 0; // bytes of FDictionnaireFlux
    int64_t FTickcountMaxModification = 0;
    std::unique_ptr<TUploadEnCours> FUploadEnCours;
    bool FAnnuler = false;
    bool FModeDemo = false;
    TAbonnementNettoyageSession FNettoyage;
};

// Accepts POST requests whose path, in lower case, begins with "/uploadfilesession/".
class TFiltreRequeteUploadFileSession : public TFiltreTraitementRequeteHttp {
public:
    TFiltreRequeteUploadFileSession() : TFiltreTraitementRequeteHttp(GRH_Post) {}
    bool EstConcernePar(TEchangeConnexionHttp& AEchange, const std::string& AUriChemin) override;
};

// One POST of a file or a slice in multipart/form-data; answers the session map's JSON with 200
// (file complete), 206 (slice accepted) or 416 (refused).
class TTraitementRequeteUploadFileSession : public TTraitementRequeteHttp {
public:
    static constexpr int64_t CTailleMaxRequete = 52428800;
    explicit TTraitementRequeteUploadFileSession(TGestionnaireSessionsHttp& AGestionnaire);

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    TGestionnaireSessionsHttp* FGestionnaire;
    TRef<IConvertisseur> FConvertisseurImage;
};

} // namespace qv
