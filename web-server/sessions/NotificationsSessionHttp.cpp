#include "web-server/sessions/NotificationsSessionHttp.h"

#include "web-server/sessions/JSONUtilitaire.h"
#include "web-server/sessions/ObjetsDeSession.h"
#include "web-server/sessions/SessionHttp.h"
#include "web-server/sessions/SessionSecuriteHttp.h"

#include "platform/json/Json.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <regex>

namespace qv {

using plateforme::TObjetJson;

namespace {

constexpr double CJoursAvant1970 = 25569.0;
constexpr double CMinute = 1.0 / 1440;
constexpr double CHeure = 1.0 / 24;

// The member object of that name, added when missing.
TObjetJson& ObjetMembreAjoute(TObjetJson& AObjet, const std::string& ANom) {
    for (size_t i = 0; i < AObjet.Nombre(); ++i)
        if (AObjet.Nom(i) == ANom && AObjet.Valeur(i).Type() == plateforme::TypeValeurJson::Objet)
            return static_cast<TObjetJson&>(AObjet.Valeur(i));
    AObjet.Ajouter(ANom, std::make_unique<TObjetJson>());
    return static_cast<TObjetJson&>(AObjet.Valeur(AObjet.Nombre() - 1));
}

} // namespace

TypeSectionsIdentifiant SectionDeGenreNotification(uint8_t AGenre) noexcept {
    switch (AGenre) {
    case GNotifApp_Securite:
    case GNotifApp_ConseilSecurite:
    case GNotifApp_AnalyseSecurite:
    case GNotifApp_VoteElecReinitMdp:
    case GNotifApp_VoteElecModifCoord:
        return TypeSectionsIdentifiant::secSecurite;
    case GNotifApp_ReservationSalle:
    case GNotifApp_DroitsIENAValider:
    case GNotifApp_DroitsCollectiviteAValider:
        return TypeSectionsIdentifiant::secAdministration;
    case GNotifApp_Sondage:
    case GNotifApp_CommEtablissement:
    case GNotifApp_NouveauBilletBlog:
    case GNotifApp_RelanceActu:
    case GNotifApp_DocSignatureFinalise:
    case GNotifApp_RendezVous:
        return TypeSectionsIdentifiant::secMessagerie;
    case GNotifApp_Periscolaire:
        return TypeSectionsIdentifiant::secPeriscolaire;
    case GNotifApp_NotifPartenaire:
        return TypeSectionsIdentifiant::secPartenaires;
    case GNotifApp_EmargementNumerique:
        return TypeSectionsIdentifiant::secSignature;
    case GNotifApp_VerifSuperpositionCours:
    case GNotifApp_VerifCoursPLG:
    case GNotifApp_ImportExportAuto:
        return TypeSectionsIdentifiant::secAutres;
    default:
        return AGenre >= 34 ? TypeSectionsIdentifiant::secAutres : TypeSectionsIdentifiant::secMesInformations;
    }
}

std::string RendreUrlsCliquables(const std::string& AHtml) {
    // The text is already escaped: a URL ends at a blank, a tag or an entity's quote.
    static const std::regex url(R"((https?://[^\s<>"]+))", std::regex::icase);
    return std::regex_replace(AHtml, url, R"(<a href="$1" target="_blank">$1</a>)");
}

TNotificationsSessionHttp::TNotificationsSessionHttp(TSessionHttp& ASession, TDateTime ADateMAJ)
    : FSession(&ASession) {
    ChangerDateMAJ(ADateMAJ);
}

TNotificationsSessionHttp& TNotificationsSessionHttp::DeSession(TSessionHttp& ASession, TDateTime ADateMAJ) {
    return ObjetDeSession<TNotificationsSessionHttp>(
        ASession, [&] { return CreerObjet<TNotificationsSessionHttp>(ASession, ADateMAJ); });
}

TDateTime TNotificationsSessionHttp::Maintenant() const {
    // Local time, as the announced dates are.
    const int64_t instant = FSession ? FSession->Parametres().Horloge.Instant() : 0;
    const std::time_t secondes = static_cast<std::time_t>(instant / 1000);
    std::tm local{};
    localtime_r(&secondes, &local);
    return CJoursAvant1970 + static_cast<double>(instant + int64_t{local.tm_gmtoff} * 1000) / 86400000.0;
}

void TNotificationsSessionHttp::Activer() {
    if (!FSession || !FSession->EstAuthentifiee())
        return;
    FManager = TNotificationsManager::CreateManager([this] { return Maintenant(); });
    EffacerNotificationsProduit();
    RechargerNotificationsUTI();
    AbonnerNotificationsUTI(true);
    FActive = true;
}

void TNotificationsSessionHttp::Detacher() noexcept {
    FAbonnementUTI.reset();
    FSession = nullptr;
}

void TNotificationsSessionHttp::EffacerNotificationsProduit() {
    if (FManager)
        FManager->EffacerSources({sceBaseProduit});
    FSignalerCompteur = true;
}

void TNotificationsSessionHttp::ActualiserNotificationsProduit() {
    if (FActive && FSession && FSession->GetBase())
        EffacerNotificationsProduit();
}

void TNotificationsSessionHttp::ActualiserNotificationsUTI() {
    if (!FActive || !FSession)
        return;
    // The changes followed are those of the base the session has now.
    AbonnerNotificationsUTI(true);
    if (FSession->AvecCompteUTI() && FSession->GetBaseUTI())
        RechargerNotificationsUTI();
}

void TNotificationsSessionHttp::RechargerNotificationsUTI() {
    if (FManager)
        FManager->EffacerSources({sceBaseUTI});
    FSignalerCompteur = true;
    ProgrammerSignalement(1);
    ChargerNotificationsUTI();
}

TSourceNotificationsApplicativesUTI* TNotificationsSessionHttp::SourceUTI() const {
    return FSession ? TSourceNotificationsApplicativesUTI::DeBase(FSession->GetBaseUTI()) : nullptr;
}

void TNotificationsSessionHttp::ChargerNotificationsUTI() {
    TSourceNotificationsApplicativesUTI* source = SourceUTI();
    if (!source || FSession->NumeroCompteUTI() == 0)
        return;
    for (uint32_t cible : source->CiblesDeUtilisateur(FSession->NumeroCompteUTI()))
        SignalerNotificationApplicativeXiUTI(cible);
}

void TNotificationsSessionHttp::AbonnerNotificationsUTI(bool AAbonner) {
    FAbonnementUTI.reset();
    TSourceNotificationsApplicativesUTI* source = AAbonner && FSession && FSession->AvecCompteUTI() ? SourceUTI() : nullptr;
    if (!source)
        return;
    FAbonnementUTI = source->Abonner([this, source](const std::vector<TypeNotificationCibleAppliUTI>& ATab, bool ASuppression) {
        // A change of a base the session has left is not the session's.
        if (SourceUTI() != source)
            return;
        try {
            SurNotificationCibleAppliUTI(ATab, ASuppression);
        } catch (const std::exception& e) {
            // One session's fault stops neither the others nor the users base.
            if (FSession)
                FSession->JournaliserException("TNotificationsSessionHttp.SurNotificationCibleAppliUTI", e);
        }
    });
}

void TNotificationsSessionHttp::SignalerNotificationApplicativeXiUTI(uint32_t ANumeroCible) {
    TSourceNotificationsApplicativesUTI* source = SourceUTI();
    TypeNotificationApplicativeUTI n;
    if (!source || !source->LireNotificationDeCible(ANumeroCible, n))
        return;
    AjouterNotification(
        n.Genre, ANumeroCible, n.Titre, n.Message, n.DateCreation, n.DateExpiration, abnLu, n.Lu,
        [this, ANumeroCible] { MarquerNotificationLue(ANumeroCible); }, nullptr, sceBaseUTI);
}

void TNotificationsSessionHttp::SurNotificationCibleAppliUTI(const std::vector<TypeNotificationCibleAppliUTI>& ATab,
                                                             bool ASuppressionCible) {
    TSourceNotificationsApplicativesUTI* source = SourceUTI();
    if (!source || !FSession->AvecCompteUTI())
        return;
    for (const TypeNotificationCibleAppliUTI& e : ATab) {
        if (e.NumeroUtilisateur != FSession->NumeroCompteUTI())
            continue;
        FSignalerCompteur = true;
        ProgrammerSignalement(1);
        if (!ASuppressionCible) {
            SignalerNotificationApplicativeXiUTI(e.NumeroCible);
            continue;
        }
        TypeNotificationApplicativeUTI n;
        if (FManager && source->LireNotificationDeCible(e.NumeroCible, n))
            FManager->DeleteNotification(SectionDeGenreNotification(n.Genre),
                                         IdentifiantNotification(n.Genre, e.NumeroCible));
    }
}

void TNotificationsSessionHttp::MarquerNotificationLue(uint32_t ANumeroCible) {
    TSourceNotificationsApplicativesUTI* source = SourceUTI();
    if (source && ANumeroCible != 0)
        source->MarquerCiblesLues({ANumeroCible});
}

void TNotificationsSessionHttp::SignalerChangementModeExclusif(bool A) {
    FSignalerModeExclusif = A;
    if (A)
        ProgrammerSignalement(2);
}

bool TNotificationsSessionHttp::EstSignalementDu() const {
    return FEcheance != 0 && FSession &&
           FSession->GetEtatModeExclusif() != emeh_BaseARechargerApresModeExclusif &&
           FSession->Parametres().Horloge.Compteur() >= FEcheance;
}

void TNotificationsSessionHttp::ProgrammerSignalement(int AGenre) {
    if (!FSession)
        return;
    const int64_t delai = AGenre == 0 ? 500 : AGenre == 1 ? 200 : 0;
    const int64_t echeance = FSession->Parametres().Horloge.Compteur() + delai;
    FEcheance = FEcheance == 0 ? echeance : std::min(FEcheance, echeance);
}

void TNotificationsSessionHttp::SurNotificationMAJServeur(TDateTime ADate) {
    ChangerDateMAJ(ADate);
    ProgrammerSignalement(2);
}

void TNotificationsSessionHttp::ChangerDateMAJ(TDateTime ADate) {
    if (ADate != 0)
        FEtatMAJ = 1;
    else if (FDateMAJ > 0)
        FEtatMAJ = 2;
    else if (FEtatMAJ == 1)
        FEtatMAJ = 0;
    FDateMAJ = ADate;
}

void TNotificationsSessionHttp::AjouterSignalementsReponse(TObjetJson& AReponse) {
    if (!FSession)
        return;
    if (FSignalerModeExclusif) {
        FSignalerModeExclusif = false;
        AReponse.Ajouter("ModeExclusif",
                         std::make_unique<plateforme::TBooleenJson>(FSession->EstModeExclusif()));
    }
    if (FEtatMAJ == 1) {
        const TDateTime maintenant = Maintenant();
        // Whole minutes and hours, as the announce counts them.
        const double ecart = FDateMAJ - maintenant;
        const bool tropAncienne = std::trunc(-ecart / CMinute) > 4;
        const bool tropLoin = std::trunc(std::fabs(ecart) / CHeure) > 5;
        if (!tropAncienne && !tropLoin) {
            const double reste = std::max(0.0, FDateMAJ - CMinute - maintenant);
            if (FSession->EstAuthentifieeEtValide() || reste == 0) {
                TJSONUtilitaire::SetDuree(&ObjetMembreAjoute(AReponse, "notifications"), "dureeMAJServeur",
                                          TypeDuree(reste));
                FEtatMAJ = 0;
            }
        }
    } else if (FEtatMAJ == 2 && FSession->EstAuthentifieeEtValide()) {
        ObjetMembreAjoute(AReponse, "notifications")
            .Ajouter("MAJAnnulation", std::make_unique<plateforme::TBooleenJson>(true));
        FEtatMAJ = 0;
    }
    if (FSignalerCompteur && FManager && ParametresUtilisateurEnvoyes()) {
        FSignalerCompteur = false;
        ObjetMembreAjoute(AReponse, "notifications")
            .Ajouter("compteurCentraleNotif", std::make_unique<plateforme::TNombreJson>(
                                                  static_cast<int64_t>(FManager->GetNotificationCount())));
    }
    FEcheance = 0;
}

const TNotificationProps*
TNotificationsSessionHttp::ChercherNotification(const std::string& AIdentifiant) const {
    if (!FManager)
        return nullptr;
    for (const auto& [id, section] : FManager->Sections())
        for (const auto& n : section.Notifications)
            if (n->Identifiant == AIdentifiant)
                return n.get();
    return nullptr;
}

int32_t TNotificationsSessionHttp::GetCompteurNotification(const std::string& AIdentifiant) const {
    const TNotificationProps* n = ChercherNotification(AIdentifiant);
    return n ? n->FCompteur : 0;
}

std::string TNotificationsSessionHttp::IdentifiantNotification(uint8_t AGenre, uint32_t ANumero) const {
    const TSecuriteSessionHttp* securite = FSession ? FSession->Securite() : nullptr;
    return "not_app_" + std::to_string(AGenre) + "_" +
           (securite ? securite->ChiffrerAES(std::to_string(ANumero)) : "");
}

void TNotificationsSessionHttp::AjouterNotification(
    uint8_t AGenre, uint32_t ANumero, const std::string& ATitre, const std::string& AMessage, TDateTime ADate,
    TDateTime AExpiration, TypeActionBoutonNotif AAction, bool ALu, std::function<void()> ASurBouton,
    std::function<void()> ASurClic, TypeSourceGeneration ASource) {
    if (!FManager || AGenre == GNotifApp_ImportExportAuto)
        return;
    std::string message;
    if (!ExtraireMarqueTexteHtml(AMessage, message)) {
        if (AGenre != GNotifApp_ReservationSalle && AGenre != GNotifApp_VoteElecReinitMdp &&
            AGenre != GNotifApp_VoteElecModifCoord)
            message = RendreUrlsCliquables(TexteEnHtml(AMessage));
    }
    auto props = TNotificationProps::CreateUnique(
        ADate, IdentifiantNotification(AGenre, ANumero), EchapperHTML(ATitre), std::move(message),
        FModeDemo ? nullptr : std::move(ASurBouton), AAction, {ALu ? affHistorique : affZone}, ASource);
    props->DateExpiration = AExpiration;
    props->Numero = ANumero;
    if (!FModeDemo)
        props->OnClick = std::move(ASurClic);
    FManager->AddOrUpdateNotification(SectionDeGenreNotification(AGenre), std::move(props));
}

void TNotificationsSessionHttp::SignalerMDPInvalide() {
    if (!FManager)
        return;
    FManager->AddOrUpdateNotification(
        TypeSectionsIdentifiant::secSecurite, TNotificationProps::CreateUnique(
                         Maintenant(), CIdNotificationMDPInvalide, "Votre mot de passe n'est plus conforme",
                         "Votre établissement ayant renforcé sa politique de sécurité, nous vous conseillons "
                         "de modifier votre mot "
                         "de passe en respectant les nouvelles règles.",
                         [this] {
                             if (FManager)
                                 FManager->DeleteNotification(TypeSectionsIdentifiant::secSecurite, CIdNotificationMDPInvalide);
                         },
                         abnFermer, {affZone}, sceBaseProduit));
    FSignalerCompteur = true;
    ProgrammerSignalement(1);
}

} // namespace qv
