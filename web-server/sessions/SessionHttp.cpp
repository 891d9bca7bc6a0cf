#include "web-server/sessions/SessionHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/Langues.h"
#include "CommunProduits/base/ObjetJSON.h"
#include "CommunProduits/security/Hachage.h"
#include "web-server/sessions/DispatchRequetesAjax.h"
#include "web-server/sessions/EnveloppeEchange.h"
#include "web-server/sessions/GestionSessionUtilisateurHttp.h"
#include "web-server/sessions/NotificationsSessionHttp.h"
#include "web-server/sessions/ParametresCASHttpSession.h"
#include "web-server/sessions/SessionSecuriteHttp.h"

#include <algorithm>

namespace qv {

using namespace plateforme;

namespace {

constexpr uint16_t CLangueParDefaut = 1036;
// Connection data of the client applications stay valid ten minutes.
constexpr double CValiditeDonneesConnexionJours = 10.0 / (24 * 60);
constexpr double CJoursAvant1970 = 25569.0;

} // namespace

TSessionHttp::TSessionHttp(uint32_t ANumero, uint8_t AGenreUtilisateur, TypeEtatModeExclusifHttp AEtatModeExclusif,
                           uint16_t ALangue, TRef<IListeJournauxHttp> AJournaux,
                           TDictionnaireExtensions* AExtensionsServeur, const TParametresSessionsHttp& AParametres)
    : TObjetInterfacable(false), FNumero(ANumero), FGenreUtilisateur(AGenreUtilisateur), FParametres(&AParametres),
      FExtensions(std::make_unique<TDictionnaireExtensions>()), FExtensionsServeur(AExtensionsServeur),
      FListeJournaux(std::move(AJournaux)), FEtatModeExclusif(AEtatModeExclusif),
      FLangue(ALangue ? ALangue : CLangueParDefaut),
      FPeriodePolling(std::clamp(AParametres.DureeVieMaxPolling, 10, 240)) {
    if (FListeJournaux)
        FJournalExceptions = FListeJournaux->GetJournal("Exceptions");
    FChiffreurNumeroArticle = Creer<TChiffreurNumeroArticle_>();
    FReferenceIndirecte = Creer<TReferenceIndirecte<TSessionHttp>>(this);
}

TSessionHttp::~TSessionHttp() {
    FinSession();
    FReferenceIndirecte->Set(nullptr);
    FChiffreurNumeroArticle = nullptr;
    FExtensions->Vider();
    FObjetsParClasse.Vider();
}

TSecuriteSessionHttp* TSessionHttp::Securite() const {
    return FSecurite ? FSecurite : FObjetsParClasse.Get_<TSecuriteSessionHttp>(true);
}

void TSessionHttp::JournaliserException(const char* AOu, const std::exception& AErreur) {
    JournaliserExceptionSession(FJournalExceptions.Get(), AOu, AErreur, FNumero);
}

namespace {

// The session's notifications, when it has them (never created here).
TNotificationsSessionHttp* NotificationsDe(TDictionnaireObjetParClasse& AObjets) {
    TNotificationsSessionHttp* n = nullptr;
    return AObjets.TryGet_(n) ? n : nullptr;
}

} // namespace

void TSessionHttp::FinSession() {
    try {
        if (TNotificationsSessionHttp* n = NotificationsDe(FObjetsParClasse))
            n->Detacher();
        // Once only: a second end finds the user session gone.
        if (TRef<IGestionSessionUtilisateurHttp> g = FExtensions->Get<IGestionSessionUtilisateurHttp>(true);
            g && !FFinSessionFaite)
            g->DetruireSession();
        FFinSessionFaite = true;
        auto fin = std::move(FSurFinSession);
        FSurFinSession = nullptr;
        if (fin)
            fin();
    } catch (const std::exception& e) {
        JournaliserException("TSessionHttp.FinSession", e);
    }
}

void TSessionHttp::NettoyerSession() {
    try {
        for (auto& n : std::vector<std::function<void()>>(FNettoyages))
            n();
    } catch (const std::exception& e) {
        JournaliserException("TSessionHttp.NettoyerSession", e);
    }
}

void TSessionHttp::AuthentifierSession() {
    if (FAuthentifiee)
        EExceptionSecuriteHttpExpiration::Declencher("[TSessionHttp.AuthentifierSession] Deja authentifié");
    FAvecCompteUTI = false;
    FNumeroCompteUTI = FIdentCompteUTI = 0;
    FAuthentifiee = true;
    FIdentUtilisateur = IdentDeUtilisateur(FNumeroUtilisateur);
    if (FIdentUtilisateur == 0)
        EExceptionSecuriteHttpExpiration::Declencher("[TSessionHttp.AuthentifierSession] echec conversion en Ident");
    FNumeroCompteUTI = GetNumeroCompteUTI();
    FAvecCompteUTI = FNumeroCompteUTI != 0;
    if (FAvecCompteUTI)
        FIdentCompteUTI = IdentDeCompteUTI(FNumeroCompteUTI);
    if (TRef<IGestionSessionUtilisateurHttp> g = FExtensions->Get<IGestionSessionUtilisateurHttp>(true))
        g->CreerSession(FNumero, FIdentUtilisateur, GetGenreUtilisateurByte(), GetNumeroCopieUtilisateur(),
                        GetNomEspace());
}

void TSessionHttp::SetEtatModeExclusif(TypeEtatModeExclusifHttp AEtat) {
    FEtatModeExclusif = AEtat;
    if (TNotificationsSessionHttp* n = NotificationsDe(FObjetsParClasse))
        n->SignalerChangementModeExclusif(true);
}

void TSessionHttp::SetBaseUTI(TBaseXi* ABaseUTI) {
    FBaseUtilisateurs = ABaseUTI;
    if (FAvecCompteUTI)
        FNumeroCompteUTI = CompteUTIDeIdent(FIdentCompteUTI);
    if (TNotificationsSessionHttp* n = NotificationsDe(FObjetsParClasse))
        n->ActualiserNotificationsUTI();
}

bool TSessionHttp::EstConnexionDepuisENT() const {
    const TParametresCASHttpSession* p = TParametresCASHttpSession::DeSession(*this);
    return p && p->EstDepuisENT();
}

bool TSessionHttp::EstConnexionParCookie() const {
    const TParametresCASHttpSession* p = TParametresCASHttpSession::DeSession(*this);
    return p && p->ParCookie;
}

bool TSessionHttp::RafraichirUtilisateur() {
    if (!FBase || !AvecTableUtilisateurs())
        return false;
    FNumeroUtilisateur = UtilisateurDeIdent(FIdentUtilisateur);
    return FNumeroUtilisateur != 0;
}

bool TSessionHttp::UtilisateurConnecteSupprime() {
    if (!FEspaceAvecIdentification || !EstAuthentifieeEtValide() || !FBase)
        return false;
    if (!AvecTableUtilisateurs())
        return true;
    if (UtilisateurDeIdent(FIdentUtilisateur) == 0)
        return true;
    return FAvecCompteUTI && CompteUTIDeIdent(FIdentCompteUTI) == 0;
}

bool TSessionHttp::SetBase(TBaseXi* ABase) {
    FBase = ABase;
    FObjetsParClasse.DeEnregistrerObjet<TJetonBEEHttp>(true);
    if (FBase && FEspaceAvecIdentification && EstAuthentifieeEtValide())
        return RafraichirUtilisateur();
    return true;
}

bool TSessionHttp::EstAuthentifieeEtValide() {
    if (!FAuthentifiee)
        return false;
    // With account protection, only once it has been passed.
    TRef<IGestionSecurisationCompteServeur> securisation = FExtensions->Get<IGestionSecurisationCompteServeur>(true);
    return !securisation || securisation->GetSecurisationValidee();
}

void TSessionHttp::ExecuterRequete(TEchangeConnexionHttp&, TParametresHttpRequeteCP& AParametres) {
    std::unique_ptr<TBackupImpersonnalisationSessionHttp> backup = EntrerContexteSession(true);
    bool connue = false;
    try {
        connue = FAiguilleur && FAiguilleur->Executer(AParametres.NomRequete(), AParametres);
    } catch (...) {
        SortirContexteSession(std::move(backup));
        throw;
    }
    SortirContexteSession(std::move(backup));
    if (!connue)
        AParametres.CreerReponseErreur("");
}

std::unique_ptr<TBackupImpersonnalisationSessionHttp> TSessionHttp::EntrerContexteSession(bool AAvecLangue) {
    auto backup = std::make_unique<TBackupImpersonnalisationSessionHttp>();
    if (FAuthentifiee) {
        EntrerSessionUtilisateur(*backup);
        backup->SessionUtilisateurEntree = true;
    }
    TRef<IChiffreurNumeroArticle> chiffreur = FChiffreurNumeroArticle;
    if (EchangerChiffreurSerialisation(chiffreur)) {
        backup->AvecChiffreurSerialisation = true;
        backup->ChiffreurSerialisation = std::move(chiffreur);
    }
    if (AAvecLangue) {
        backup->LanguesPrecedentes = LanguesPrefereesThread();
        try {
            const TypeIdLangue langue = FLangue;
            DefinirLanguesPrefereesThread(std::span<const TypeIdLangue>(&langue, 1));
            backup->LangueChangee = true;
        } catch (const std::exception&) {
            DefinirLanguesPrefereesThread(backup->LanguesPrecedentes);
        }
    }
    return backup;
}

void TSessionHttp::SortirContexteSession(std::unique_ptr<TBackupImpersonnalisationSessionHttp> ABackup) {
    if (!ABackup)
        return;
    if (ABackup->LangueChangee)
        DefinirLanguesPrefereesThread(ABackup->LanguesPrecedentes);
    if (ABackup->AvecChiffreurSerialisation)
        EchangerChiffreurSerialisation(ABackup->ChiffreurSerialisation);
    if (ABackup->SessionUtilisateurEntree)
        SortirSessionUtilisateur(*ABackup);
}

void TSessionHttp::DecoderParametresConnexion(const TObjetJson& ADonnees, const std::string& AAppliMobile,
                                              const std::string& AIdentifiantAppareil,
                                              const std::string& ADonneesConnexionChiffrees) {
    if (!ADonneesConnexionChiffrees.empty()) {
        std::string clair;
        if (DechiffrerTexteEchange(ADonneesConnexionChiffrees, FParametres->CleDonneesConnexion,
                                   FParametres->VecteurDonneesConnexion, false,
                                   FParametres->TailleMaxDonneesDecompressees, clair)) {
            if (auto o = LireObjetJsonEchange(clair, FParametres->ProfondeurMaxJson)) {
                try {
                    const double date = Iso8601VersDateHeure(TexteMembre(*o, "date"), true);
                    const double maintenant =
                        CJoursAvant1970 + static_cast<double>(FParametres->Horloge.Instant()) / 86400000.0;
                    if (date + CValiditeDonneesConnexionJours > maintenant) {
                        FConnexionAppliMobileRecente = true;
                        if (!AIdentifiantAppareil.empty()) {
                            FUuidAppliMobile = AIdentifiantAppareil;
                            FIdentifiantAppareil = TypeMotDePasseOffusque::Create(AIdentifiantAppareil);
                        }
                    }
                } catch (const EConvertError&) {
                    // No valid date: the data are not recent.
                }
            }
        }
    }
    bool avecDemandeMobile = false, avecEnMobile = false;
    FDemandeConnexionAuto = BooleenMembre(ADonnees, "demandeConnexionAuto") && AccepteConnexionAuto();
    FEnConnexionAuto = BooleenMembre(ADonnees, "enConnexionAuto") && AccepteConnexionAuto();
    FDemandeConnexionAppliMobile =
        BooleenMembre(ADonnees, "demandeConnexionAppliMobile", &avecDemandeMobile) && AccepteConnexionAppliMobile();
    FDemandeConnexionAppliMobileJeton =
        BooleenMembre(ADonnees, "demandeConnexionAppliMobileJeton") && AccepteConnexionAppliMobile();
    FEnConnexionAppliMobile =
        BooleenMembre(ADonnees, "enConnexionAppliMobile", &avecEnMobile) && AccepteConnexionAppliMobile();
    if (!avecDemandeMobile && FConnexionAppliMobileRecente)
        FDemandeConnexionAppliMobile = true;
    if (!avecDemandeMobile && !avecEnMobile && AAppliMobile == "1")
        FEnConnexionAppliMobile = true;
    const std::string uuid = TexteMembre(ADonnees, "uuidAppliMobile");
    if ((FDemandeConnexionAppliMobile || FEnConnexionAppliMobile || FDemandeConnexionAppliMobileJeton) &&
        ADonnees.Trouver("uuidAppliMobile")) {
        FUuidAppliMobile = uuid;
        FIdentifiantAppareil = TypeMotDePasseOffusque::Create(uuid);
    }
    FInformationsAppareil = {};
    if (const TObjetJson* infos = ObjetMembre(ADonnees, "informationsAppareil")) {
        FInformationsAppareil.Modele = TexteMembre(*infos, "modele");
        FInformationsAppareil.Platforme = TexteMembre(*infos, "platforme");
    }
    const std::string jetonSAV = TexteMembre(ADonnees, "loginTokenSAV");
    if (!jetonSAV.empty()) {
        const TInfoTokenAuth info = DecoderJetonSAV(jetonSAV);
        if (!info.Token.empty()) {
            FNumeroUtilisateur = info.NumeroUtilisateur;
            FJetonSAV = info.Token;
            FDemandeConnexionAuto = FEnConnexionAuto = false;
            FDemandeConnexionAppliMobileJeton = FEnConnexionAppliMobile = false;
        }
    }
}

bool TSessionHttp::CalculerJetonConnexion(const std::string& APrefixe, const std::string& ACle,
                                          std::string& AJeton) {
    std::string jeton;
    if (FEnConnexionAuto)
        jeton = GetJetonConnexionAuto(false);
    else if (FEnConnexionAppliMobile)
        jeton = GetJetonConnexionAppliMobile(false);
    else if (FDemandeConnexionAppliMobileJeton)
        jeton = GetJetonConnexionAppliMobileJeton(ACle);
    else if (!FJetonSAV.empty()) {
        AJeton = FJetonSAV;
        return true;
    } else
        return false;
    const std::string hexa = ChiffrerTexteEchange(jeton, ACle, FParametres->VecteurDonneesConnexion, false);
    AJeton = APrefixe + OctetsVersHexa(HacherSHA256(hexa.data(), hexa.size()));
    return true;
}

TypeGenreSourceConnexion TSessionHttp::GetGenreSourceConnexion() const noexcept {
    return FEnConnexionAppliMobile || FConnexionAppliMobileRecente ? GSC_ApplicationMobile : GSC_Navigateur;
}

} // namespace qv
