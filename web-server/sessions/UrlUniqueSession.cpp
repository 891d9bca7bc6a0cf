#include "web-server/sessions/UrlUniqueSession.h"

#include "CommunProduits/base/AleatoireCodes.h"
#include "CommunProduits/base/EncodageUrl.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/sessions/SessionGestionnaireHttp.h"
#include "web-server/sessions/SessionHttp.h"

#include "platform/crypto/Crypto.h"
#include "platform/http/ServiceHttp.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>

namespace qv {

namespace {

std::string EnMajuscules(std::string_view ATexte) {
    std::string s(ATexte);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Days from 0001-01-01 (day 1) to 1970-01-01, as time stamps count them.
constexpr int64_t CJourTimeStamp1970 = 719163;

} // namespace

std::string TCacheStreamUrlUnique_::NouvelIdentifiant(std::string_view APrefixe) const {
    const int64_t instant = FSession->Parametres().Horloge.Instant();
    const std::time_t secondes = static_cast<std::time_t>(instant / 1000);
    std::tm local{};
    localtime_r(&secondes, &local);
    // Local time as seconds since 1970, to count local days and the time of day.
    const int64_t localMs = (int64_t{secondes} + local.tm_gmtoff) * 1000 + instant % 1000;
    const int64_t jour = localMs / 86400000 + CJourTimeStamp1970;
    const int64_t ms = localMs % 86400000;
    return EnMajuscules(std::string(APrefixe) + TQVFactoryGUID::CreateGUIDHexa() + std::to_string(jour) +
                        std::to_string(ms));
}

std::string TCacheStreamUrlUnique_::ConstruireUrl(std::string_view ANom,
                                                  std::string_view AIdentifiant) const {
    return std::string(CRouteUrlUnique) + "/" +
           EncoderUrlOptions(ANom, URL_ESCAPE_SEGMENT_ONLY | URL_ESCAPE_PERCENT) +
           "?S=" + std::to_string(FSession->GetNumero()) + "&ID=" + std::string(AIdentifiant);
}

bool TCacheStreamUrlUnique_::IdentifiantsEgaux(std::string_view ADemande, std::string_view ATenu) {
    if (ATenu.empty() || ADemande.size() != ATenu.size())
        return false;
    const std::string demande = EnMajuscules(ADemande);
    return plateforme::OctetsEgauxTempsConstant(demande.data(), ATenu.data(), ATenu.size());
}

// --- The generated document ---------------------------------------------------------------------

TJetonStreamUrlUnique::TJetonStreamUrlUnique(TSessionHttp& ASession)
    : TCacheStreamUrlUnique_(ASession), FNettoyage(ASession, [this] { VerifierExpiration(); }) {}

TJetonStreamUrlUnique& TJetonStreamUrlUnique::DeSession(TSessionHttp& ASession) {
    return ObjetDeSession<TJetonStreamUrlUnique>(ASession,
                                                 [&] { return new TJetonStreamUrlUnique(ASession); });
}

void TJetonStreamUrlUnique::Liberer() {
    FJeton.Stream.clear();
    FJeton.Stream.shrink_to_fit();
    FJeton.Tenu = false;
}

bool TJetonStreamUrlUnique::CreerJeton(std::vector<uint8_t> AContenu, std::string_view ANom,
                                       std::string AContentType, std::string ACharset, bool AAttachment,
                                       std::string& AUrl) {
    Liberer();
    FJeton.GUID = NouvelIdentifiant("");
    FJeton.TickcountMax = FSession->Parametres().Horloge.Compteur() + CDureeJetonUrlUnique;
    FJeton.Stream = std::move(AContenu);
    FJeton.Tenu = true;
    FJeton.ContentType = std::move(AContentType);
    FJeton.Charset = std::move(ACharset);
    FJeton.Attachment = AAttachment;
    FJeton.Compteur = 0;
    AUrl = ConstruireUrl(ANom, FJeton.GUID);
    return true;
}

bool TJetonStreamUrlUnique::ExtraireStreamDeGUID(std::string_view AGUID, std::unique_ptr<TFlux>& AStream,
                                                 std::string& AContentType, std::string& ACharset,
                                                 bool& AAttachment) {
    try {
        if (!FJeton.Tenu || !IdentifiantsEgaux(AGUID, FJeton.GUID))
            return false;
        AStream = std::make_unique<TFluxMemoire>(std::span<const uint8_t>(FJeton.Stream));
        AContentType = FJeton.ContentType;
        ACharset = FJeton.Charset;
        AAttachment = FJeton.Attachment;
        if (++FJeton.Compteur >= CNombreServicesJetonUrlUnique)
            Liberer();
        return true;
    } catch (const std::exception& e) {
        FSession->JournaliserException("_TParametresHttpSession.ExtraireStreamDeGUID", e);
        return false;
    }
}

void TJetonStreamUrlUnique::VerifierExpiration() {
    if (FJeton.Tenu && FSession->Parametres().Horloge.Compteur() > FJeton.TickcountMax)
        Liberer();
}

// --- Attachments of sent e-mails ----------------------------------------------------------------

TCachePJMailUrlUnique& TCachePJMailUrlUnique::DeSession(TSessionHttp& ASession) {
    return ObjetDeSession<TCachePJMailUrlUnique>(ASession,
                                                 [&] { return new TCachePJMailUrlUnique(ASession); });
}

bool TCachePJMailUrlUnique::AjouterPJ(std::vector<uint8_t> AContenu, std::string_view ANom,
                                      std::string AContentType, std::string& AUrl) {
    TypePJ pj{NouvelIdentifiant("PJMail"), std::move(AContenu), std::move(AContentType)};
    AUrl = ConstruireUrl(ANom, pj.GUID);
    FListe.push_back(std::move(pj));
    return true;
}

bool TCachePJMailUrlUnique::ExtraireStreamDeGUID(std::string_view AGUID, std::vector<uint8_t>& AContenu,
                                                 std::string& AContentType) const {
    for (const TypePJ& pj : FListe)
        if (!pj.Contenu.empty() && IdentifiantsEgaux(AGUID, pj.GUID)) {
            AContenu = pj.Contenu;
            AContentType = pj.ContentType;
            return true;
        }
    return false;
}

// --- The route ----------------------------------------------------------------------------------

bool TFiltreRequeteUrlUnique::EstConcernePar(TEchangeConnexionHttp&, const std::string& AUriChemin) {
    static const std::string motif = "/" + EnMajuscules(CRouteUrlUnique);
    return AUriChemin.size() >= motif.size() &&
           EnMajuscules(std::string_view(AUriChemin).substr(0, motif.size())) == motif;
}

void TTraitementRequeteUrlUnique::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    int64_t numero = 0;
    const std::string s = AEchange.GetParametreRequete("S");
    const auto [fin, err] = std::from_chars(s.data(), s.data() + s.size(), numero);
    if (err != std::errc() || fin != s.data() + s.size() || numero <= 0 || numero > UINT32_MAX)
        numero = 0;
    TSessionHttp* session = numero ? FGestionnaire->TrouverSession(static_cast<uint32_t>(numero)) : nullptr;
    if (!session) {
        AEchange.RepondreNonTrouve();
        return;
    }
    const std::string id = AEchange.GetParametreRequete("ID");
    std::unique_ptr<TFlux> corps;
    std::string typeMime, charset;
    TJetonStreamUrlUnique* jeton = nullptr;
    bool attachement = false;
    if (session->ObjetsParClasse().TryGet_(jeton) && jeton &&
        jeton->ExtraireStreamDeGUID(id, corps, typeMime, charset, attachement)) {
        if (attachement)
            AEchange.SetAutreEnteteReponse(erhContentDisposition, "attachment;");
    } else {
        TCachePJMailUrlUnique* pjs = nullptr;
        std::vector<uint8_t> contenu;
        if (session->ObjetsParClasse().TryGet_(pjs) && pjs &&
            pjs->ExtraireStreamDeGUID(id, contenu, typeMime))
            corps = std::make_unique<TFluxMemoire>(std::move(contenu));
    }
    if (!corps) {
        AEchange.RepondreNonTrouve();
        return;
    }
    AEchange.SetTypeMime(typeMime);
    AEchange.SetCharset(charset);
    AEchange.SetEnteteReponse(plateforme::HttpEnteteCacheControl, "");
    AEchange.SetEnteteReponse(plateforme::HttpEntetePragma, "");
    AEchange.SetStreamReponse(std::move(corps));
}

} // namespace qv
