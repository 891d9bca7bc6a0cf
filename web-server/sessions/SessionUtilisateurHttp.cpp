#include "web-server/sessions/SessionUtilisateurHttp.h"

#include "CommunProduits/base/ObjetJSON.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/security/ChiffreurNumeroArticle.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/sessions/GestionSessionUtilisateurHttp.h"
#include "web-server/sessions/SessionServicesHttp.h"

namespace qv {

using namespace plateforme;

namespace {

constexpr int64_t CMillisecondesParHeure = 3600000;
// A page lives while fewer than 25 whole hours have passed since its first request.
constexpr int64_t CHeuresVieMaxPage = 24;
const char* const CFonctionParametres = "FonctionParametres";
const char* const CSaisieDeconnexion = "SaisieDeconnexion";

void Expirer(TParametresAppelFonction* AEnveloppe, TypeHttpErreurRequete ACode) {
    if (!AEnveloppe)
        return;
    AEnveloppe->CodeErreur = ACode;
    AEnveloppe->SessionExpiree = true;
}

void Evenement(TParametresAppelFonction* AEnveloppe, TypeEvenementAccesSurSite AEvenement) {
    if (AEnveloppe)
        AEnveloppe->EvenementAcces = AEvenement;
}

} // namespace

TSessionUtilisateurHttp::TSessionUtilisateurHttp(TAiguilleurRequetesAjax* AAiguilleur, TSessionHttp& ASession,
                                                 IListeJournauxHttp* AJournaux)
    : FSessionHttp(ASession) {
    if (AJournaux) {
        FJournalExceptionHttp = AJournaux->GetJournal("Exceptions");
        FJournalPerformances = AJournaux->GetJournal("Performance");
    }
    // The constructor of a web space's form has not run yet: the base operation stores it.
    FAiguilleurRequetesAjax = AAiguilleur;
    FDateDePremiereOperation = Instant();
}

void TSessionUtilisateurHttp::SetAiguilleur(TAiguilleurRequetesAjax* AAiguilleur) { FAiguilleurRequetesAjax = AAiguilleur; }

bool TSessionUtilisateurHttp::AccepterRequeteAvantTraitement(TParametresAppelFonction& AEnveloppe) {
    if (FSessionHttp.GetEtatModeExclusif() == emeh_BaseARechargerApresModeExclusif || FAiguilleurRequetesAjax)
        return true;
    AEnveloppe.CodeErreur = HttpErreurRequete_PageExpiree_1;
    return false;
}

void TSessionUtilisateurHttp::JournaliserException(const char* AMessage, const std::exception& AErreur,
                                                   const std::string& ARequete) {
    if (!FJournalExceptionHttp)
        return;
    auto o = std::make_unique<TJSONObject>();
    o->AjouterChaine("message", AMessage);
    if (!ARequete.empty())
        o->AjouterChaine("requete", ARequete);
    o->AjouterEntier("session", FSessionHttp.GetNumero())
        .AjouterChaine("espace", FSessionHttp.GetNomEspace())
        .AjouterEntier("userId", IdentUtilisateurJournal())
        .AjouterChaine("classException", NomClasseErreur(AErreur))
        .AjouterChaine("messageException", AErreur.what());
    FJournalExceptionHttp->TracerJSON(std::move(o));
}

void TSessionUtilisateurHttp::Execute(TEchangeConnexionHttp& AEchange, TParametresHttpRequeteCP& AParametres) {
    TParametresAppelFonction* enveloppe = AParametres.ParametresAppelFonction();
    if (!FAiguilleurRequetesAjax && FSessionHttp.GetEtatModeExclusif() != emeh_BaseARechargerApresModeExclusif) {
        Expirer(enveloppe, HttpErreurRequete_PageExpiree_1);
        return;
    }
    if (enveloppe)
        enveloppe->SessionExpiree = false;
    std::unique_ptr<TBackupImpersonnalisationSessionHttp> backup;
    try {
        backup = FSessionHttp.EntrerContexteSession(false);
        if (FPremiereRequete) {
            if (AParametres.NomRequete() != CFonctionParametres || !FAiguilleurRequetesAjax ||
                !ExecuterPremiereRequete(AParametres))
                Expirer(enveloppe, HttpErreurRequete_PageExpiree_1);
            else {
                FPremiereRequete = false;
                FDateDePremiereOperation = Instant();
            }
            Evenement(enveloppe, E_A_AccesSurPagePublique);
        } else if ((Instant() - FDateDePremiereOperation) / CMillisecondesParHeure > CHeuresVieMaxPage)
            Expirer(enveloppe, HttpErreurRequete_PageExpiree_1);
        else
            ExecuterRequeteUtilisateur(AEchange, AParametres);
    } catch (const std::exception& e) {
        JournaliserException("TSessionUtilisateurHttp.Execute !!Expiration session!!", e, AParametres.NomRequete());
        AEchange.SetTraitementEnCours({});
        if (dynamic_cast<const EExceptionChiffrementNumeroArticle*>(&e))
            Expirer(enveloppe, HttpErreurRequete_ChiffrementRessourceIncorrect);
        else if (dynamic_cast<const EExceptionSecuriteHttpExpiration*>(&e)) {
            Expirer(enveloppe, HttpErreurRequete_AccesRefuse);
            Evenement(enveloppe, E_A_AccesSurPagePriveRefuse);
        } else
            Expirer(enveloppe, HttpErreurRequete_Exception);
    }
    FSessionHttp.SortirContexteSession(std::move(backup));
}

void TSessionUtilisateurHttp::ExecuterRequeteUtilisateur(TEchangeConnexionHttp& AEchange,
                                                         TParametresHttpRequeteCP& AParametres) {
    TParametresAppelFonction* enveloppe = AParametres.ParametresAppelFonction();
    if (enveloppe)
        enveloppe->SessionExpiree = false;
    const int64_t debut = Tick();
    if (AParametres.NomRequete() == CSaisieDeconnexion) {
        Evenement(enveloppe, E_A_AccesSurPagePriveAutorise);
        SurSaisieDeconnexion(AEchange);
        // The answer is sent, then the session is freed.
        if (enveloppe)
            enveloppe->SessionExpiree = true;
    } else if (FSessionHttp.GetEtatModeExclusif() == emeh_BaseARechargerApresModeExclusif || !BaseUtilisateursChargee()) {
        Evenement(enveloppe, E_A_AccesSurPagePriveAutorise);
        auto attente = std::make_unique<TObjetJson>();
        auto parametres = std::make_unique<TObjetJson>();
        parametres->Ajouter("repeterRequete", std::make_unique<TBooleenJson>(true));
        parametres->Ajouter("_mo_", std::make_unique<TBooleenJson>(true));
        attente->Ajouter("ParametresAtt", std::move(parametres));
        AParametres.AjouterReponseRepetitionAttente(std::move(attente));
    } else if (FAiguilleurRequetesAjax) {
        ExecuterRequeteAjax(AParametres);
        if (FSessionHttp.Fermee()) {
            Expirer(enveloppe, HttpErreurRequete_PageExpiree_1);
            AEchange.SetTraitementEnCours({});
        }
    } else
        Expirer(enveloppe, HttpErreurRequete_PageExpiree_1);
    const int64_t duree = Tick() - debut;
    if (duree > FDureeMaxRequete) {
        FDureeMaxRequete = duree;
        FStrDureeMaxRequete = std::to_string(duree) + " ms (" + AParametres.NomRequete() + ")";
    }
    if (OptionsLibrairies.debug && !AEchange.TraitementEnCoursNonTermine()) {
        AParametres.AjouterMembreRacine("Chrono", std::make_unique<TNombreJson>(duree));
        if (AParametres.EstUneAttente())
            AParametres.AjouterMembreRacine("chronoAttenteSaisie",
                                            std::make_unique<TNombreJson>(Tick() - AParametres.TickDebutAttente()));
    }
}

void TSessionUtilisateurHttp::RepondreNotificationsPolling(TParametresHttpRequeteCP& AParametres) {
    TParametresAppelFonction* enveloppe = AParametres.ParametresAppelFonction();
    try {
        if (FSessionHttp.UtilisateurConnecteSupprime())
            throw EExceptionSecuriteHttpExpiration("L'utilisateur connecté n'existe plus");
        std::unique_ptr<TBackupImpersonnalisationSessionHttp> backup = FSessionHttp.EntrerContexteSession(false);
        try {
            AjouterNotificationsPolling(AParametres);
        } catch (...) {
            FSessionHttp.SortirContexteSession(std::move(backup));
            throw;
        }
        FSessionHttp.SortirContexteSession(std::move(backup));
    } catch (const std::exception& e) {
        JournaliserException("TSessionUtilisateurHttp.Polling", e, {});
        if (dynamic_cast<const EExceptionSecuriteHttpExpiration*>(&e)) {
            Expirer(enveloppe, HttpErreurRequete_AccesRefuse);
            Evenement(enveloppe, E_A_AccesSurPagePriveRefuse);
        } else if (enveloppe)
            enveloppe->CodeErreur = HttpErreurRequete_Exception;
    }
}

bool TSessionUtilisateurHttp::AccepterUpload(const TypeInfosUploadFile& AInfos) {
    return !AInfos.Contenu.empty() && FAiguilleurRequetesAjax && CacheUpload() && !AInfos.NomFichier.empty() &&
           FSessionHttp.EstAuthentifieeEtValide() && AInfos.LengthFlux < CTailleMaxUploadSession;
}

TypeEtatUpload TSessionUtilisateurHttp::UploadFichier(TEchangeConnexionHttp&, TypeInfosUploadFile& AInfos,
                                                      TObjetJson& AReponse) {
    TypeEtatUpload etat = TEU_Erreur;
    IStockageUploadSession* cache = CacheUpload();
    if (AccepterUpload(AInfos) && cache)
        etat = cache->StockerTranche(AInfos);
    if (etat == TEU_Reussi && AInfos.SurUploadTermine) {
        std::vector<std::vector<uint8_t>> flux;
        if (!cache->PrendreFichierTermine(AInfos.IdFichier, CTailleMaxUploadSession, flux) || flux.size() != 1)
            etat = TEU_Erreur;
        else
            AInfos.SurUploadTermine(flux[0], AReponse);
    }
    return etat;
}

bool TSessionUtilisateurHttp::ChangementEtat(TAiguilleurRequetesAjax* AAiguilleur, TypeEtatModeExclusifHttp AEtat) {
    SetAiguilleur(AAiguilleur);
    const TypeEtatModeExclusifHttp precedent = FSessionHttp.GetEtatModeExclusif();
    FSessionHttp.SetEtatModeExclusif(AEtat);
    FSessionHttp.SetAiguilleur(AAiguilleur);
    if (AAiguilleur) {
        if (precedent == emeh_BaseARechargerApresModeExclusif && AEtat != precedent)
            return FSessionHttp.SetBase(BaseDeAiguilleur(AAiguilleur));
        return true;
    }
    FSessionHttp.SetBase(nullptr);
    return AEtat == emeh_BaseARechargerApresModeExclusif &&
           (FSessionHttp.EstAuthentifiee() || !FSessionHttp.EspaceAvecIdentification());
}

// ---------------------------------------------------------------------------------------------

void TSessionHttpAvecUtilisateur::SetSessionUtilisateur(TSessionUtilisateurHttp* AUtilisateur) {
    ObjetsParClasse().EnregistrerObjet(AUtilisateur, true);
    FUtilisateur = AUtilisateur;
}

void TSessionHttpAvecUtilisateur::AttacherGestionUtilisateur(TRef<IGestionSessionUtilisateurHttp> AGestion) {
    // The end of the session destroys the user session (FinSession): the end callback stays the
    // security object's.
    Extensions().AjouterExtension(IGestionSessionUtilisateurHttp::IID, AGestion.Get());
}

bool TSessionHttpAvecUtilisateur::ChangementEtat(TAiguilleurRequetesAjax* AAiguilleur, TypeEtatModeExclusifHttp AEtat) {
    return FUtilisateur ? FUtilisateur->ChangementEtat(AAiguilleur, AEtat)
                        : TSessionHttp::ChangementEtat(AAiguilleur, AEtat);
}

bool TSessionHttpAvecUtilisateur::AccepterRequeteAvantTraitement(TParametresAppelFonction& AEnveloppe) {
    return FUtilisateur ? FUtilisateur->AccepterRequeteAvantTraitement(AEnveloppe) : true;
}

void TSessionHttpAvecUtilisateur::ExecuterRequete(TEchangeConnexionHttp& AEchange, TParametresHttpRequeteCP& AParametres) {
    if (FUtilisateur)
        FUtilisateur->Execute(AEchange, AParametres);
    else
        TSessionHttp::ExecuterRequete(AEchange, AParametres);
}

TypeEtatUpload TSessionHttpAvecUtilisateur::UploadFichier(TEchangeConnexionHttp& AEchange, TypeInfosUploadFile& AInfos,
                                                          plateforme::TObjetJson& AReponse) {
    return FUtilisateur ? FUtilisateur->UploadFichier(AEchange, AInfos, AReponse) : TEU_Erreur;
}

void TSessionHttpAvecUtilisateur::RepondreNotificationsPolling(TParametresHttpRequeteCP& AParametres) {
    if (FUtilisateur)
        FUtilisateur->RepondreNotificationsPolling(AParametres);
}

std::string TSessionHttpAvecUtilisateur::StrDureeMaxRequete() const {
    return FUtilisateur ? FUtilisateur->StrDureeMaxRequete() : std::string();
}

int64_t TSessionHttpAvecUtilisateur::DureeMaxRequete() const { return FUtilisateur ? FUtilisateur->DureeMaxRequete() : 0; }

std::string TSessionHttpAvecUtilisateur::InfoUtilisateur() const {
    return FUtilisateur ? FUtilisateur->InfoUtilisateur() : std::string();
}

std::string TSessionHttpAvecUtilisateur::CleUtilisateur() const {
    return FUtilisateur ? FUtilisateur->CleUtilisateur() : std::string();
}

int32_t TSessionHttpAvecUtilisateur::NombreChangementOnglet() const {
    return FUtilisateur ? FUtilisateur->GetNombreChangementOnglet() : 0;
}

TRef<IGestionSessionUtilisateurHttp> TSessionHttpAvecUtilisateur::GestionUtilisateur() const {
    return const_cast<TSessionHttpAvecUtilisateur*>(this)->Extensions().Get<IGestionSessionUtilisateurHttp>(true);
}

std::string TSessionHttpAvecUtilisateur::GetIdentifiantSession() const {
    TRef<IGestionSessionUtilisateurHttp> g = GestionUtilisateur();
    if (!g)
        return TSessionHttp::GetIdentifiantSession();
    return g->GetIdSessionServeur().ToString();
}

void TSessionHttpAvecUtilisateur::EntrerSessionUtilisateur(TBackupImpersonnalisationSessionHttp& ABackup) {
    if (TRef<IGestionSessionUtilisateurHttp> g = GestionUtilisateur())
        g->EntrerSessionUtilisateur(&ABackup);
}

void TSessionHttpAvecUtilisateur::SortirSessionUtilisateur(TBackupImpersonnalisationSessionHttp& ABackup) {
    if (TRef<IGestionSessionUtilisateurHttp> g = GestionUtilisateur())
        g->SortirSessionUtilisateur(&ABackup);
}

} // namespace qv
