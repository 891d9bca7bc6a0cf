#include "web-server/sessions/GestionSessionUtilisateurHttp.h"

#include "CommunProduits/base/ObjetJSON.h"
#include "web-server/sessions/SessionServicesHttp.h"

namespace qv {

namespace {

constexpr uint8_t CStatutDemandeHttp = 9;

} // namespace

TImplGestionSessionUtilisateurHttp::TImplGestionSessionUtilisateurHttp(TDictionnaireExtensions& AExtensions,
                                                                       TRef<ICustomJournal> AJournal)
    : FExtensions(AExtensions), FInformationApplication(AExtensions.Get<IInformationApplication>()),
      FGestionSessions(AExtensions.Get<IGestionSessionsUtilisateurs>()), FJournal(std::move(AJournal)),
      FIdSessionServeur(GuidAleatoire()) {}

TRef<IServiceLoginVantrelAsync> TImplGestionSessionUtilisateurHttp::ServiceLogin(bool AExigerRole1Connecte) const {
    TRef<IAccesServeurDonneesHttp> acces = FExtensions.Get<IAccesServeurDonneesHttp>(true);
    if (!acces)
        return {};
    if (AExigerRole1Connecte && !acces->InterlocuteurRole1Connecte())
        return {};
    return acces->ServiceLogin();
}

void TImplGestionSessionUtilisateurHttp::CreerSession(uint32_t ANumeroSession, uint32_t AIdentServeurDonnees,
                                                      uint8_t AGenreUtilisateur, uint32_t AIdentBaseUti,
                                                      const std::string& ANomEspace) {
    if (FSessionCreee)
        throw Exception("TImplGestionSessionUtilisateurHttp : une session est deja créee sur la session http");
    try {
        const uint32_t ident = AGenreUtilisateur == GU_ServeurDonnees ? AIdentServeurDonnees : AIdentBaseUti;
        FGestionSessions->CreerSessionClientHttp(
            {FIdSessionServeur, 0}, TGuid{}, nullptr,
            {CStatutDemandeHttp, 0, AGenreUtilisateur, ident, CProtocoleLoginHttp}, false, ANomEspace);
        FSessionCreee = true;
        if (TRef<IServiceLoginVantrelAsync> service = ServiceLogin(false)) {
            TRef<ICallbackCreationSessionUtilisateurHttp> callback =
                Creer<TCallbackCreationSessionUtilisateurHttp>(TRef<TImplGestionSessionUtilisateurHttp>(this),
                                                               ANumeroSession);
            service->CreerSessionUtilisateurHttp(AGenreUtilisateur, ident, CStatutDemandeHttp, 0, CProtocoleLoginHttp,
                                                 ANumeroSession, FIdSessionServeur, ANomEspace, callback.Get());
            FSessionServeurCreee = true;
        }
    } catch (const std::exception& e) {
        if (!FJournal)
            return;
        auto o = std::make_unique<TJSONObject>();
        o->AjouterChaine("message", "TImplGestionSessionUtilisateurHttp.CreerSession  - IdSessionServeur " +
                                        FIdSessionServeur.ToString())
            .AjouterEntier("session", ANumeroSession)
            .AjouterChaine("classException", NomClasseErreur(e))
            .AjouterChaine("messageException", e.what())
            .AjouterChaine("idSessionServeur", FIdSessionServeur.ToString());
        FJournal->TracerJSON(std::move(o));
    }
}

void TImplGestionSessionUtilisateurHttp::SurErreurCreationSessionHttp(uint32_t ANumeroSession,
                                                                      const std::string& AMessage) {
    FIdSessionServeur = TGuid{};
    if (!FJournal)
        return;
    auto o = std::make_unique<TJSONObject>();
    o->AjouterChaine("message", "Erreur création session serveur (perte IdSessionServeur) > " + AMessage)
        .AjouterEntier("session", ANumeroSession);
    FJournal->TracerJSON(std::move(o));
}

void TImplGestionSessionUtilisateurHttp::DetruireSession() {
    try {
        if (FSessionCreee && !FIdSessionServeur.EstNul())
            FGestionSessions->FermerSessionsClient(FIdSessionServeur, nullptr);
        if (FSessionServeurCreee)
            if (TRef<IServiceLoginVantrelAsync> service = ServiceLogin(true))
                service->FermerSessionUtilisateurDId(FIdSessionServeur);
    } catch (const std::exception& e) {
        if (!FJournal)
            return;
        auto o = std::make_unique<TJSONObject>();
        o->AjouterChaine("message", "TImplGestionSessionUtilisateurHttp.DetruireSession  - IdSessionServeur " +
                                        FIdSessionServeur.ToString())
            .AjouterChaine("classException", NomClasseErreur(e))
            .AjouterChaine("messageException", e.what())
            .AjouterChaine("idSessionServeur", FIdSessionServeur.ToString());
        FJournal->TracerJSON(std::move(o));
    }
}

TRef<ISessionUtilisateur> TImplGestionSessionUtilisateurHttp::GetSession() {
    return FSessionCreee ? FGestionSessions->GetSession(FIdSessionServeur) : TRef<ISessionUtilisateur>();
}

TypeIdSession TImplGestionSessionUtilisateurHttp::GetIdSessionServeur() {
    return FSessionCreee ? FIdSessionServeur : TGuid{};
}

void TImplGestionSessionUtilisateurHttp::EntrerSessionUtilisateur(TBackupImpersonnalisationSessionHttp* ABackup) {
    if (!ABackup)
        return;
    auto sauvegarde = std::make_shared<TSauvegardeSessionUtilisateurHttp>();
    ABackup->SessionUtilisateur = sauvegarde;
    sauvegarde->AvecJetonLogin = false;
    sauvegarde->AvecSessionUtilisateur = static_cast<bool>(FGestionSessions);
    if (!FGestionSessions)
        return;
    sauvegarde->ContexteSession = FGestionSessions->GetContexteRestauration();
    try {
        FGestionSessions->BasculerSurSession(FIdSessionServeur, true);
    } catch (...) {
        // Nothing was switched: leaving must not restore.
        sauvegarde->AvecSessionUtilisateur = false;
        throw;
    }
}

void TImplGestionSessionUtilisateurHttp::SortirSessionUtilisateur(TBackupImpersonnalisationSessionHttp* ABackup) {
    if (!ABackup || !ABackup->SessionUtilisateur)
        return;
    auto* sauvegarde = static_cast<TSauvegardeSessionUtilisateurHttp*>(ABackup->SessionUtilisateur.get());
    if (sauvegarde->AvecSessionUtilisateur && FGestionSessions)
        FGestionSessions->RestaurerContexte(sauvegarde->ContexteSession);
}

} // namespace qv
