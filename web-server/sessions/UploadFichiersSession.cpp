#include "web-server/sessions/UploadFichiersSession.h"

#include "CommunProduits/base/Chaines.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/project/ListeJournauxHttp.h"
#include "web-server/sessions/SessionGestionnaireHttp.h"
#include "web-server/sessions/SessionHttp.h"

#include "platform/crypto/Crypto.h"
#include "platform/http/ServiceHttp.h"
#include "platform/images/Images.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace qv {

namespace {

// Unclaimed finished files and an idle upload are dropped after these.
constexpr int64_t CDelaiFichiersTermines = 300000;
constexpr int64_t CDelaiUploadEnCours = 120000;

int64_t LireNombre(std::string_view ATexte) {
    int64_t n = 0;
    const auto [fin, err] = std::from_chars(ATexte.data(), ATexte.data() + ATexte.size(), n);
    if (err == std::errc::result_out_of_range)
        throw std::out_of_range("Content-Range : nombre hors limites");
    (void)fin;
    return n;
}

std::string EnMinuscules(std::string_view ATexte) {
    std::string s(ATexte);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool EstExtensionImage(const std::string& ANomFichier) {
    const size_t p = ANomFichier.rfind('.');
    if (p == std::string::npos)
        return false;
    const std::string ext = EnMinuscules(std::string_view(ANomFichier).substr(p));
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".gif";
}

} // namespace

bool LirePlageContenu(std::string_view AValeur, int64_t& ADebut, int64_t& AFin, int64_t& ATotal) {
    // "\s*(bytes)\s+([0-9]+)-([0-9]+)/([0-9]+)$", anchored at the end only: read from the end.
    auto chiffres = [&](size_t& AFinTexte) {
        size_t d = AFinTexte;
        while (d > 0 && std::isdigit(static_cast<unsigned char>(AValeur[d - 1])))
            --d;
        const std::string_view n = AValeur.substr(d, AFinTexte - d);
        AFinTexte = d;
        return n;
    };
    size_t p = AValeur.size();
    const std::string_view total = chiffres(p);
    if (total.empty() || p == 0 || AValeur[p - 1] != '/')
        return false;
    --p;
    const std::string_view fin = chiffres(p);
    if (fin.empty() || p == 0 || AValeur[p - 1] != '-')
        return false;
    --p;
    const std::string_view debut = chiffres(p);
    if (debut.empty())
        return false;
    const size_t avantBlancs = p;
    while (p > 0 && std::isspace(static_cast<unsigned char>(AValeur[p - 1])))
        --p;
    if (p == avantBlancs || p < 5 || AValeur.substr(p - 5, 5) != "bytes")
        return false;
    ADebut = LireNombre(debut);
    AFin = LireNombre(fin);
    ATotal = LireNombre(total);
    return true;
}

std::string NomFichierSansChemin(std::string_view ANom) {
    const size_t p = ANom.find_last_of("/\\");
    return std::string(p == std::string_view::npos ? ANom : ANom.substr(p + 1));
}

// --- Image conversion ---------------------------------------------------------------------------

std::vector<uint8_t> TConvertisseurImage::Convertir(const std::vector<uint8_t>& AOctets) {
    using namespace plateforme;
    const TypeFormatFichierImage format = ReconnaitreFormat(AOctets);
    const TImagePixels image = DecoderImage(AOctets);
    const int32_t l = image.Largeur();
    const int32_t h = image.Hauteur();
    if (l <= CCoteMaxImageUpload && h <= CCoteMaxImageUpload)
        return AOctets;
    // The longer side becomes 1500, the other in proportion.
    int32_t nl = CCoteMaxImageUpload;
    int32_t nh = CCoteMaxImageUpload;
    if (l >= h)
        nh = std::max<int32_t>(1, static_cast<int32_t>((int64_t{h} * CCoteMaxImageUpload + l / 2) / l));
    else
        nl = std::max<int32_t>(1, static_cast<int32_t>((int64_t{l} * CCoteMaxImageUpload + h / 2) / h));
    const TImagePixels reduite = Redimensionner(image, nl, nh, TypeInterpolation::Surface);
    switch (format) {
    case TypeFormatFichierImage::Png:
        return EncoderPng(reduite);
    case TypeFormatFichierImage::Jpeg:
        return EncoderJpeg(reduite);
    case TypeFormatFichierImage::Bmp:
        return EncoderBmp(reduite);
    default:
        throw EImage(TypeErreurImage::FormatNonPrisEnCharge, "Format d'image non réencodable");
    }
}

// --- The session's cache ------------------------------------------------------------------------

TCacheSessionUploadFichier::TCacheSessionUploadFichier(TSessionHttp& ASession,
                                                       std::shared_ptr<TQuotaUploadsSessions> AQuota)
    : FSession(&ASession), FQuota(std::move(AQuota)), FNettoyage(ASession, [this] { VerifierExpiration(); }) {
}

TCacheSessionUploadFichier::~TCacheSessionUploadFichier() {
    if (FDictionnaireFlux && FDictionnaireFlux->Nombre() > 0)
        Journaliser("  !! Une PJ existe sur la destruction de session", {}, true);
    if (FUploadEnCours)
        Journaliser("  !! Un upload est en cours sur la destruction de session", FUploadEnCours->IdFichier,
                    true);
    FUploadEnCours.reset();
    ViderFichiers();
}

TCacheSessionUploadFichier&
TCacheSessionUploadFichier::DeSession(TSessionHttp& ASession, std::shared_ptr<TQuotaUploadsSessions> AQuota) {
    return ObjetDeSession<TCacheSessionUploadFichier>(
        ASession, [&] { return new TCacheSessionUploadFichier(ASession, std::move(AQuota)); });
}

int64_t TCacheSessionUploadFichier::Tick() const {
    return FSession->Parametres().Horloge.Compteur();
}

void TCacheSessionUploadFichier::Journaliser(const std::string& AMessage, const std::string& AIdFichier,
                                             bool AErreur,
                                             const std::function<void(TJSONObject&)>& AComplement) {
    const TRef<IListeJournauxHttp>& journaux = FSession->ListeJournaux();
    if (!journaux)
        return;
    auto ligne = [&] {
        auto o = std::make_unique<TJSONObject>();
        o->AjouterChaine("message", AMessage).AjouterEntier("session", FSession->GetNumero());
        if (!AIdFichier.empty())
            o->AjouterChaine("IDFichier", AIdFichier);
        if (AComplement)
            AComplement(*o);
        if (AErreur)
            o->AjouterBooleen("error", true);
        return o;
    };
    if (TRef<IAdministrationJournal> j = journaux->GetJournal("Saisie"))
        j->TracerJSON(ligne());
    if (AErreur)
        if (TRef<IAdministrationJournal> j = journaux->GetJournal("ErreursSaisie"))
            j->TracerJSON(ligne());
}

bool TCacheSessionUploadFichier::PlaceDisponible(int64_t AOctets, const std::string& AIdFichier) {
    const int64_t session = TailleRetenue() + AOctets;
    const bool parSession = FQuota && session > FQuota->MaxParSession;
    const bool global = FQuota && FQuota->Utilise + AOctets > FQuota->MaxGlobal;
    if (!parSession && !global)
        return true;
    Journaliser(parSession ? "  !! Upload refusé, taille maximale de la session atteinte"
                           : "  !! Upload refusé, taille maximale du serveur atteinte",
                AIdFichier, true, [&](TJSONObject& o) { o.AjouterEntier("TaillePJ", AOctets); });
    return false;
}

void TCacheSessionUploadFichier::SupprimerUploadEnCours() {
    if (!FUploadEnCours)
        return;
    if (FQuota)
        FQuota->Utilise -= static_cast<int64_t>(FUploadEnCours->Contenu.size());
    FUploadEnCours.reset();
}

void TCacheSessionUploadFichier::SupprimerFichier(const std::string& AIdFichier) {
    if (!FDictionnaireFlux)
        return;
    if (TOctetsPartages v = FDictionnaireFlux->GetValeur(AIdFichier)) {
        FTailleFichiers -= static_cast<int64_t>(v->size());
        if (FQuota)
            FQuota->Utilise -= static_cast<int64_t>(v->size());
        FDictionnaireFlux->Supprimer(AIdFichier);
    }
    if (FDictionnaireFlux->Nombre() == 0)
        FDictionnaireFlux = nullptr;
}

void TCacheSessionUploadFichier::ViderFichiers() {
    if (FQuota)
        FQuota->Utilise -= FTailleFichiers;
    FTailleFichiers = 0;
    FDictionnaireFlux = nullptr;
}

TypeEtatUpload TCacheSessionUploadFichier::AjouterFichier(const std::string& AIdFichier,
                                                          const std::string& ANomFichier,
                                                          const std::vector<uint8_t>& AMD5,
                                                          std::vector<uint8_t>& AOctets,
                                                          IConvertisseur* AConvertisseur) {
    FAnnuler = false;
    if (AOctets.empty()) {
        Journaliser(" !! AjouterPieceJointe Fichier vide", AIdFichier, true, [&](TJSONObject& o) {
            o.AjouterEntier("TaillePJ", 0).AjouterChaine("NomFichier", ANomFichier);
        });
        return TEU_Erreur;
    }
    if (!AMD5.empty()) {
        std::array<uint8_t, 64> empreinte{};
        size_t taille = 0;
        if (!plateforme::EmpreinteMd5(AOctets.data(), AOctets.size(), empreinte, taille).Reussi())
            throw std::runtime_error("MD5 indisponible");
        const std::span<const uint8_t> serveur(empreinte.data(), taille);
        if (!std::equal(serveur.begin(), serveur.end(), AMD5.begin(), AMD5.end())) {
            Journaliser("  !! Echec upload MD5 incorrect", AIdFichier, true, [&](TJSONObject& o) {
                o.AjouterChaine("MD5Serveur", OctetsVersHexa(serveur))
                    .AjouterChaine("MD5Client", OctetsVersHexa(AMD5));
            });
            return TEU_Erreur;
        }
    }
    if (FDictionnaireFlux && FDictionnaireFlux->GetValeur(AIdFichier)) {
        Journaliser("  !! AjouterPieceJointe, IdFichier écrasé", AIdFichier, true);
        SupprimerFichier(AIdFichier);
    }
    if (AConvertisseur) {
        try {
            std::vector<uint8_t> converti = AConvertisseur->Convertir(AOctets);
            if (converti.size() != AOctets.size()) {
                const int64_t avant = static_cast<int64_t>(AOctets.size());
                AOctets = std::move(converti);
                Journaliser("AjouterPieceJointe Conversion image", AIdFichier, false, [&](TJSONObject& o) {
                    o.AjouterChaine("nomFichier", ANomFichier)
                        .AjouterBooleen("convertisseur", true)
                        .AjouterEntier("TaillePJ", static_cast<int64_t>(AOctets.size()))
                        .AjouterEntier("TaillePJAvant", avant);
                });
            }
        } catch (const std::exception& e) {
            Journaliser("  !! AjouterPieceJointe, Conversion en échec", AIdFichier, true,
                        [&](TJSONObject& o) { o.AjouterChaine("messageException", e.what()); });
        }
    }
    const int64_t taille = static_cast<int64_t>(AOctets.size());
    if (!FDictionnaireFlux)
        FDictionnaireFlux = Creer<TDictionnaireFlux>();
    FDictionnaireFlux->Ajouter(AIdFichier, std::move(AOctets));
    AOctets.clear();
    FTailleFichiers += taille;
    if (FQuota)
        FQuota->Utilise += taille;
    FTickcountMaxModification = Tick() + CDelaiFichiersTermines;
    Journaliser("AjouterPieceJointe", AIdFichier, false, [&](TJSONObject& o) {
        o.AjouterEntier("TaillePJ", taille).AjouterChaine("nomFichier", ANomFichier);
    });
    return TEU_Reussi;
}

TypeEtatUpload TCacheSessionUploadFichier::AjouterPieceJointe(TypeInfosUploadFile& AInfos) {
    if (AInfos.IdFichier.empty())
        return TEU_Erreur;
    if (FModeDemo)
        return TEU_Reussi;
    if (AInfos.LengthFlux > 0 && AInfos.EndFlux >= AInfos.LengthFlux) {
        Journaliser("  !! Upload en cours, erreur EndFlux", AInfos.IdFichier, true, [&](TJSONObject& o) {
            o.AjouterEntier("endFlux", AInfos.EndFlux).AjouterEntier("lengthFlux", AInfos.LengthFlux);
        });
        SupprimerUploadEnCours();
        return TEU_Erreur;
    }
    const int64_t taille = static_cast<int64_t>(AInfos.Contenu.size());
    if (AInfos.StartFlux == 0 && (AInfos.LengthFlux == 0 || AInfos.LengthFlux == AInfos.EndFlux + 1)) {
        try {
            if (FUploadEnCours) {
                Journaliser("  !! Upload en cours écrasé", FUploadEnCours->IdFichier, true);
                SupprimerUploadEnCours();
            }
            if (!PlaceDisponible(taille, AInfos.IdFichier))
                return TEU_Erreur;
            const TypeEtatUpload etat = AjouterFichier(AInfos.IdFichier, AInfos.NomFichier, AInfos.MD5,
                                                       AInfos.Contenu, AInfos.Convertisseur.Get());
            if (etat == TEU_Reussi)
                AInfos.DetacherFlux();
            return etat;
        } catch (const std::exception& e) {
            Journaliser("  !! Echec upload pj par tranche", AInfos.IdFichier, true,
                        [&](TJSONObject& o) { o.AjouterChaine("messageException", e.what()); });
            return TEU_Erreur;
        }
    }
    try {
        if (FUploadEnCours && (AInfos.StartFlux == 0 || FUploadEnCours->IdFichier != AInfos.IdFichier)) {
            Journaliser("  !! Upload en cours écrasé", FUploadEnCours->IdFichier, true);
            SupprimerUploadEnCours();
        }
        if (AInfos.StartFlux == 0) {
            if (!PlaceDisponible(taille, AInfos.IdFichier))
                return TEU_Erreur;
            FUploadEnCours = std::make_unique<TUploadEnCours>();
            FUploadEnCours->IdFichier = AInfos.IdFichier;
            FUploadEnCours->Contenu = std::move(AInfos.Contenu);
            FUploadEnCours->TickcountMax = Tick() + CDelaiUploadEnCours;
            if (FQuota)
                FQuota->Utilise += taille;
            AInfos.DetacherFlux();
            Journaliser("Début upload pj par tranche ", AInfos.IdFichier, false, [&](TJSONObject& o) {
                o.AjouterChaine("requete", AInfos.NomRequete).AjouterChaine("nomFichier", AInfos.NomFichier);
            });
            return TEU_EnCours;
        }
        if (!FUploadEnCours) {
            Journaliser("  !! Echec upload pj par tranche, upload démarré non trouvé", AInfos.IdFichier,
                        true);
            return TEU_Erreur;
        }
        if (static_cast<int64_t>(FUploadEnCours->Contenu.size()) != AInfos.StartFlux) {
            SupprimerUploadEnCours();
            Journaliser("  !! Echec upload pj par tranche, StartFlux incorrect", AInfos.IdFichier, true);
            return TEU_Erreur;
        }
        if (!PlaceDisponible(taille, AInfos.IdFichier)) {
            SupprimerUploadEnCours();
            return TEU_Erreur;
        }
        FUploadEnCours->Contenu.insert(FUploadEnCours->Contenu.end(), AInfos.Contenu.begin(),
                                       AInfos.Contenu.end());
        if (FQuota)
            FQuota->Utilise += taille;
        FUploadEnCours->TickcountMax = Tick() + CDelaiUploadEnCours;
        if (AInfos.LengthFlux != AInfos.EndFlux + 1)
            return TEU_EnCours;
        // The assembled bytes move to the finished files: count them there only.
        std::vector<uint8_t> octets = std::move(FUploadEnCours->Contenu);
        FUploadEnCours->Contenu.clear();
        if (FQuota)
            FQuota->Utilise -= static_cast<int64_t>(octets.size());
        SupprimerUploadEnCours();
        return AjouterFichier(AInfos.IdFichier, AInfos.NomFichier, AInfos.MD5, octets,
                              AInfos.Convertisseur.Get());
    } catch (const std::exception& e) {
        SupprimerUploadEnCours();
        Journaliser("  !! Echec upload pj par tranche", AInfos.IdFichier, true,
                    [&](TJSONObject& o) { o.AjouterChaine("messageException", e.what()); });
        return TEU_Erreur;
    }
}

TRef<TDictionnaireFlux> TCacheSessionUploadFichier::GetPieceJointe(int64_t ATailleMax, bool ADetacherFlux,
                                                                   bool& AEstAnnule) {
    AEstAnnule = FAnnuler;
    if (ADetacherFlux)
        FAnnuler = false;
    try {
        if (FUploadEnCours) {
            Journaliser("GetPieceJointe : un upload est en cours, il est supprimé", FUploadEnCours->IdFichier,
                        true);
            SupprimerUploadEnCours();
        }
        if (!FDictionnaireFlux)
            return nullptr;
        if (ATailleMax == 0) {
            Journaliser("  !! Pieces jointes assignée non autorisé sur la requete", {}, false);
            ViderFichiers();
            return nullptr;
        }
        for (const std::string& id : FDictionnaireFlux->Cles()) {
            const TOctetsPartages v = FDictionnaireFlux->GetValeur(id);
            if (v && static_cast<int64_t>(v->size()) > ATailleMax) {
                Journaliser("  !! piece jointe supprimée : superieur à la taille autorisée", id, false);
                SupprimerFichier(id);
                if (!FDictionnaireFlux)
                    return nullptr;
            }
        }
        if (!ADetacherFlux)
            return nullptr;
        const std::vector<std::string> cles = FDictionnaireFlux->Cles();
        std::string ids;
        for (const std::string& id : cles)
            ids += (ids.empty() ? "" : ",") + id;
        Journaliser("    > GetPieceJointe", {}, false, [&](TJSONObject& o) { o.AjouterChaine("IDs", ids); });
        if (FQuota)
            FQuota->Utilise -= FTailleFichiers;
        FTailleFichiers = 0;
        FTickcountMaxModification = 0;
        TRef<TDictionnaireFlux> fichiers = FDictionnaireFlux;
        FDictionnaireFlux = nullptr;
        return fichiers;
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool TCacheSessionUploadFichier::Effacer() {
    bool efface = false;
    if (FUploadEnCours) {
        Journaliser("  -> Effacer pj en cours", FUploadEnCours->IdFichier, false);
        SupprimerUploadEnCours();
        efface = true;
    }
    if (FDictionnaireFlux) {
        std::string ids;
        for (const std::string& id : FDictionnaireFlux->Cles())
            ids += (ids.empty() ? "" : ",") + id;
        Journaliser("  -> Effacer pjs finies", {}, false,
                    [&](TJSONObject& o) { o.AjouterChaine("IDs", ids); });
        ViderFichiers();
        efface = true;
    }
    return efface;
}

void TCacheSessionUploadFichier::Annuler() {
    FAnnuler = true;
    if (!FUploadEnCours && !FDictionnaireFlux)
        Journaliser("  -> Annulation pj (pas de pj en cours)", {}, false,
                    [](TJSONObject& o) { o.AjouterBooleen("cancelUpload", true); });
    Effacer();
}

void TCacheSessionUploadFichier::VerifierExpiration() {
    const int64_t maintenant = Tick();
    if (FDictionnaireFlux && FTickcountMaxModification != 0 && maintenant > FTickcountMaxModification) {
        std::string ids;
        for (const std::string& id : FDictionnaireFlux->Cles())
            ids += (ids.empty() ? "" : ",") + id;
        Journaliser("  !! [Expiration Piece jointe] Pièce jointe non demandée", {}, true,
                    [&](TJSONObject& o) { o.AjouterChaine("IDs", ids); });
        ViderFichiers();
        FTickcountMaxModification = 0;
    }
    if (FUploadEnCours && maintenant > FUploadEnCours->TickcountMax) {
        Journaliser("  !! [Expiration Piece jointe en cours] Upload non terminée", FUploadEnCours->IdFichier,
                    true);
        SupprimerUploadEnCours();
    }
}

// --- The route ----------------------------------------------------------------------------------

bool TFiltreRequeteUploadFileSession::EstConcernePar(TEchangeConnexionHttp&, const std::string& AUriChemin) {
    return EnMinuscules(std::string_view(AUriChemin).substr(0, 19)) == "/uploadfilesession/";
}

TTraitementRequeteUploadFileSession::TTraitementRequeteUploadFileSession(
    TGestionnaireSessionsHttp& AGestionnaire)
    : FGestionnaire(&AGestionnaire), FConvertisseurImage(Creer<TConvertisseurImage>()) {
    SetTailleMaxUpload(CTailleMaxRequete);
}

void TTraitementRequeteUploadFileSession::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    TypeInfosUploadFile infos;
    std::string nom;
    AEchange.GetFichierFormulaire("files[]", infos.Contenu, nom);
    infos.NomFichier = NomFichierSansChemin(nom);
    int64_t numeroSession = 0;
    {
        const std::string ns = AEchange.GetParametreRequete("u_ns");
        const auto [fin, err] = std::from_chars(ns.data(), ns.data() + ns.size(), numeroSession);
        if (err != std::errc() || fin != ns.data() + ns.size() || numeroSession < 0 ||
            numeroSession > UINT32_MAX)
            numeroSession = 0;
    }
    const std::string numeroOrdre = AEchange.GetParametreRequete("u_no");
    infos.IdFichier = AEchange.GetParametreRequete("u_idF");
    infos.NomRequete = AEchange.GetParametreRequete("u_idR");
    infos.MD5 = HexaVersOctets(AEchange.GetParametreRequete("MD5"));

    int64_t debut = 0, fin = 0, total = 0;
    if (LirePlageContenu(AEchange.GetEnteteRequete(plateforme::HttpEnteteContentRange), debut, fin, total) &&
        total != 0) {
        infos.StartFlux = debut;
        infos.EndFlux = fin;
        infos.LengthFlux = total;
    } else {
        infos.StartFlux = 0;
        infos.LengthFlux = static_cast<int64_t>(infos.Contenu.size());
        infos.EndFlux = std::max<int64_t>(0, infos.LengthFlux - 1);
    }
    if (EstExtensionImage(infos.NomFichier))
        infos.Convertisseur = FConvertisseurImage;

    TypeEtatUpload etat = TEU_Inconnu;
    std::string reponse = FGestionnaire->UploadFichierParTranche(
        AEchange, static_cast<uint32_t>(numeroSession), numeroOrdre, infos, etat);
    AEchange.SetTypeMime("application/json");
    AEchange.SetTexteReponse(std::move(reponse));
    switch (etat) {
    case TEU_Inconnu:
    case TEU_Erreur:
        AEchange.SetStatut(416, "Range Not Satisfiable");
        break;
    case TEU_EnCours:
        AEchange.SetStatut(206, "Partial Content");
        if (infos.StartFlux > 0)
            AEchange.GetSuiviConnexion().IgnorerSuivi = true;
        break;
    case TEU_Reussi:
        break;
    }
}

} // namespace qv
