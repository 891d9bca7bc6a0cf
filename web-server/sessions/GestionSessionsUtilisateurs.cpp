#include "web-server/sessions/GestionSessionsUtilisateurs.h"

#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/ProduitVantrel.h"
#include "CommunProduits/security/Hachage.h"
#include "platform/systeme/Systeme.h"
#include "web-server/sessions/TraceurSessionsUtilisateurs.h"

namespace qv {

namespace {

constexpr double CPeriodePurgeJours = 30.0 / 86400.0;
constexpr double CDelaiPremierePurgeJours = 4.0 / (24 * 60);

const TypeInfosConnexionSession CInfosApplicative{3, 0, 0, 0, 0};

std::string NomHoteComplet() {
    std::string hote, domaine;
    if (plateforme::LireParametresReseau(hote, domaine) != 0)
        return hote;
    return domaine.empty() ? hote : hote + "." + domaine;
}

// Information object of a session, or null when its kind's extension is missing.
template <class I> TRef<I> Informations(ISessionUtilisateur* ASession) {
    void* p = nullptr;
    if (!ASession->GetExtensions().TryGetNonType(I::IID, &p))
        return {};
    return TRef<I>::Attacher(static_cast<I*>(p));
}

int64_t CompteurSysteme() { return LireCompteurMillisecondes(); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Subscribers

class TAbonneEventImpactantSession : public TImplemente<TObjetInterfacable, INotifImpactSessionsUtilisateur> {
public:
    explicit TAbonneEventImpactantSession(TGestionSessionsUtilisateurs* AGestion) : FGestion(AGestion) {}
    void SurEvenementImpactantSessions(TypeEventImpactantSession AEvenement) override {
        if (AEvenement == EIS_ChargementBase)
            FGestion->ReprendreRemplissageSessions();
    }
    void EntrerSectionImpersonnalisationEnTantQueApp(TypeContexteImpersonnalisation& AContexte) override {
        AContexte.NiveauImpersonnalisation = FGestion->EntrerSectionEnTantQueApp();
    }
    void EntrerSectionImpersonnalisationEnTantQueClientLocale(TypeContexteImpersonnalisation& AContexte,
                                                              bool ATolererAbsenceSession) override {
        AContexte.NiveauImpersonnalisation = FGestion->EntrerSectionEnTantQueClientLocale(ATolererAbsenceSession);
    }
    void SortirSectionImpersonnalisation(const TypeContexteImpersonnalisation& AContexte) override {
        FGestion->SortirSection(AContexte.NiveauImpersonnalisation);
    }
    void BasculerSurLaSessionApplicative() override { FGestion->BasculerSurLaSessionApplicative(); }

private:
    TGestionSessionsUtilisateurs* FGestion;
};

class TAbonneDeconnexions : public TImplemente<TObjetInterfacable, IAbonneDeconnexions> {
public:
    explicit TAbonneDeconnexions(TGestionSessionsUtilisateurs* AGestion) : FGestion(AGestion) {}
    void SurSuppressionIdentifiantImageClient(const TGuid& AIdInterlocuteur, TRef<IInterlocuteur> AInterlocuteur) override {
        FGestion->FermerSessionsInterlocuteur(AIdInterlocuteur, AInterlocuteur.Get(), {}, false);
    }

private:
    TGestionSessionsUtilisateurs* FGestion;
};

TTacheAutoPurgeVieillesSessionsGelees::TTacheAutoPurgeVieillesSessionsGelees(TGestionSessionsUtilisateurs* AGestion)
    : TTachePlanifiee(false, dsiIdle), FGestion(AGestion) {
    SetPeriode(CPeriodePurgeJours);
    SetDateDebut(DateHeureLocaleActuelle() + CDelaiPremierePurgeJours);
    SetActif(true);
}

void TTacheAutoPurgeVieillesSessionsGelees::Executer() {
    if (FGestion)
        FGestion->PurgerSessionsGelees(true);
}

// ---------------------------------------------------------------------------------------------

TRef<IAccesseurLectureSessionCourante> CreerGestionSessionCourante() {
    return Creer<TGestionSessionCourante>();
}

std::string TexteModeDeLogin(uint8_t AMode) {
    switch (AMode) {
    case 0:
        return "Administratif";
    case 1:
        return "Enseignant";
    case 2:
        return "Vie Scolaire";
    default:
        return "???";
    }
}

std::vector<uint8_t> EmpreinteSimpleJeton(const TGuid& AJeton) { return HacherChaineSHA256(AJeton.ToString()); }

std::vector<uint8_t> EmpreinteJetonReconnexion(const TGuid& AJeton) { return HacherSHA256(EmpreinteSimpleJeton(AJeton)); }

TGestionSessionsUtilisateurs::TGestionSessionsUtilisateurs(TRef<IInformationApplication> AInformationApplication,
                                                           TRef<IAccesseurLectureSessionCourante> AAccesseur,
                                                           TRef<INotifieurChangementSession> ANotifieur,
                                                           TRef<INotifieurEventImpactantSession> ANotifieurEvents,
                                                           int64_t ADureeGel,
                                                           TRef<IGestionDeconnexions> AGestionDeconnexions,
                                                           TRef<IDossierSpecial> ADossierSpecial,
                                                           bool ATracesSessionsUtilisateurs)
    : FInformationApplication(std::move(AInformationApplication)), FAccesseur(std::move(AAccesseur)),
      FNotifieur(std::move(ANotifieur)), FNotifieurEvents(std::move(ANotifieurEvents)),
      FGestionDeconnexions(std::move(AGestionDeconnexions)), FDureeGel(ADureeGel), FCompteur(CompteurSysteme) {
    FNomHoteLocal = NomHoteComplet();
    if (ADossierSpecial) {
        TRef<TTraceurSessionsUtilisateurs> traceur = Creer<TTraceurSessionsUtilisateurs>(ADossierSpecial->DossierDonnees());
        FTraceur = traceur;
        TSessionUtilisateur::DefinirTraceur(FTraceur.Get());
        if (ATracesSessionsUtilisateurs)
            traceur->Activer(1);
    }
    if (FGestionDeconnexions) {
        FAbonneDeconnexions = Creer<TAbonneDeconnexions>(this);
        FGestionDeconnexions->GetInvocateurAbonnesDeconnexions()->Abonner(FAbonneDeconnexions.Get());
    }
    if (FNotifieurEvents) {
        FAbonneEvents = Creer<TAbonneEventImpactantSession>(this);
        FNotifieurEvents->GetInvocateurNotifImpact().Abonner(FAbonneEvents.Get());
    }
    if (FDureeGel > 0)
        FTachePurge = Creer<TTacheAutoPurgeVieillesSessionsGelees>(this);
}

TGestionSessionsUtilisateurs::~TGestionSessionsUtilisateurs() {
    if (FTachePurge)
        FTachePurge->Detacher();
    if (FGestionDeconnexions && FAbonneDeconnexions)
        FGestionDeconnexions->GetInvocateurAbonnesDeconnexions()->Desabonner(FAbonneDeconnexions.Get());
    if (FNotifieurEvents && FAbonneEvents)
        FNotifieurEvents->GetInvocateurNotifImpact().Desabonner(FAbonneEvents.Get());
    if (FTraceur && TSessionUtilisateur::Traceur() == FTraceur.Get())
        TSessionUtilisateur::DefinirTraceur(nullptr);
    FSessionsOuvertes.clear();
    FSessionsGelees.clear();
}

TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::GetSession(const TypeIdSession& AIdSession) {
    if (AIdSession.EstNul())
        throw Exception("Erreur interne ! Session applicative usurpée ?");
    auto it = FSessionsOuvertes.find(AIdSession);
    return it == FSessionsOuvertes.end() ? TRef<ISessionUtilisateur>() : it->second;
}

bool TGestionSessionsUtilisateurs::ExisteSession(const TypeIdSession& AIdSession, bool AAvecGelees) {
    if (FSessionsOuvertes.count(AIdSession))
        return true;
    if (AAvecGelees)
        for (const auto& [cle, s] : FSessionsGelees)
            if (s->GetIdSession() == AIdSession)
                return true;
    return false;
}

void TGestionSessionsUtilisateurs::ViderSessions() {
    FSessionsOuvertes.clear();
    FSessionsGelees.clear();
    FInstanciateursQui.clear();
    FRemplisseurs.clear();
}

TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::SessionApplicative() const {
    auto it = FSessionsOuvertes.find(TGuid{});
    return it == FSessionsOuvertes.end() ? TRef<ISessionUtilisateur>() : it->second;
}

TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::InstancierSession(
    TypeGenreSession AGenre, const TypeContexteRestaurationSession& AContexte, const TGuid& AJeton,
    const TGuid& AIdInterlocuteur, const TypeInfosConnexionSession& AInfos, std::vector<TRef<IInterface>> AObjetsAssocies,
    int32_t AValeurAdditionnelle) {
    PurgerSessionsGelees(true);
    std::unique_ptr<TQui> qui;
    for (const auto& i : std::vector<TRef<IInstanciateurQui>>(FInstanciateursQui))
        if (i->AccepteSession(AGenre, AContexte, nullptr, AInfos.GenreUtilisateur, AInfos.IdentUtilisateur)) {
            qui = i->CreerQui(AGenre, AContexte, nullptr, AInfos.GenreUtilisateur, AInfos.IdentUtilisateur,
                              AValeurAdditionnelle);
            break;
        }
    if (!qui)
        throw Exception("Aucun Qui trouvé pour cette session !");
    TRef<ISessionUtilisateur> session =
        CreerSessionUtilisateur(AGenre, AContexte, AJeton, std::move(AObjetsAssocies), AIdInterlocuteur,
                                std::move(qui), AInfos, FRemplisseurs, AValeurAdditionnelle);
    PourNotifies([&](INotifSession& n) { n.NouvelleSession(session.Get()); });
    return session;
}

void TGestionSessionsUtilisateurs::EnregistrerSession(ISessionUtilisateur* ASession) {
    const TypeIdSession id = ASession->GetIdSession();
    auto it = FSessionsOuvertes.find(id);
    if (it != FSessionsOuvertes.end()) {
        TRef<ISessionUtilisateur> ancienne = it->second;
        FermerSession(ancienne.Get(), true);
    }
    FSessionsGelees.erase(EmpreinteJetonReconnexion(ASession->GetJetonReconnexion()));
    if (!FSessionsOuvertes.emplace(id, TRef<ISessionUtilisateur>(ASession)).second)
        throw EListError("Doublons non autorisés");
    if (FTraceur)
        FTraceur->TracerEnregistrement(id, NbOuvertes(), NbGelees());
}

TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::CreerEtEnregistrerSession(
    TypeGenreSession AGenre, const TypeContexteRestaurationSession& AContexte, const TGuid& AJeton,
    const TGuid& AIdInterlocuteur, IInterlocuteur* AInterlocuteur, const TypeInfosConnexionSession& AInfos, bool ALocale,
    bool ARendreCourante, int32_t AValeurAdditionnelle) {
    TRef<ISessionUtilisateur> session =
        InstancierSession(AGenre, AContexte, AJeton, AIdInterlocuteur, AInfos, {}, AValeurAdditionnelle);
    if (ALocale) {
        if (FTraceur)
            FTraceur->TracerSessionLocale(session->GetIdSession());
        FIdSessionLocale = session->GetIdSession();
    }
    EnregistrerSession(session.Get());
    if (FGestionDeconnexions && AInterlocuteur)
        FGestionDeconnexions->DemarrerSurveillance(
            AIdInterlocuteur, AInterlocuteur,
            "pour TGestionSessionsUtilisateurs (suite à une création de la session " +
                session->GetIdSession().ToString() + ")");
    if (ARendreCourante)
        SetSessionCourante(session.Get(), 0);
    return session;
}

void TGestionSessionsUtilisateurs::CreerSessionApplicative() {
    TRef<ISessionUtilisateur> session =
        InstancierSession(gsApplicative, {TGuid{}, 0}, GuidAleatoire(), TGuid{}, CInfosApplicative, {}, 0);
    TRef<IInformationsSessionApplicative> infos = Creer<TInformationsSessionApplicative>(
        FInformationApplication->GetProduit(), FInformationApplication->GetGenreApplication(),
        FInformationApplication->GetVersion());
    session->AjouterExtension(IInformationsSessionApplicative::IID, infos.Get());
    EnregistrerSession(session.Get());
    SetSessionCourante(session.Get(), 0);
}

TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::CreerSessionClientExecutable(
    TypeProduitVantrel AProduit, TypeGenreApplicationVantrel AGenreApplication, const TypeVersion& AVersion,
    const std::string& ANomPoste, bool AConnexionDirecte, const TGuid& APasserelle, bool ALocale,
    const TypeContexteRestaurationSession& AContexte, const TGuid& AJeton, const TGuid& AIdInterlocuteur,
    IInterlocuteur* AInterlocuteur, const TypeInfosConnexionSession& AInfos, uint8_t AModeLogin, bool ARendreCourante,
    int32_t AValeurAdditionnelle) {
    if (TRef<ISessionUtilisateur> degelee = DegelerSession(AJeton, AIdInterlocuteur, AInterlocuteur, AJeton, AInfos))
        return degelee;
    TRef<ISessionUtilisateur> session = CreerEtEnregistrerSession(gsClientExecutable, AContexte, AJeton,
                                                                  AIdInterlocuteur, AInterlocuteur, AInfos, ALocale,
                                                                  ARendreCourante, AValeurAdditionnelle);
    TRef<IInformationsSessionClientExecutable> infos = Creer<TInformationsSessionClientExecutable>(
        AProduit, AGenreApplication, AVersion, AModeLogin, ANomPoste == FNomHoteLocal ? "localhost" : ANomPoste,
        AConnexionDirecte, APasserelle);
    session->AjouterExtension(IInformationsSessionClientExecutable::IID, infos.Get());
    return session;
}

TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::CreerSessionClientHttp(
    const TypeContexteRestaurationSession& AContexte, const TGuid& AIdInterlocuteur, IInterlocuteur* AInterlocuteur,
    const TypeInfosConnexionSession& AInfos, bool ARendreCourante, const std::string& ANomEspace) {
    TRef<ISessionUtilisateur> session = CreerEtEnregistrerSession(gsClientHttp, AContexte, GuidAleatoire(),
                                                                  AIdInterlocuteur, AInterlocuteur, AInfos, false,
                                                                  ARendreCourante, 0);
    TRef<IInformationsSessionClientHttp> infos = Creer<TInformationsSessionClientHttp>(ANomEspace);
    session->AjouterExtension(IInformationsSessionClientHttp::IID, infos.Get());
    return session;
}

TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::CreerSessionApi(const TypeContexteRestaurationSession& AContexte,
                                                                        uint8_t AGenreUtilisateur,
                                                                        uint32_t AIdentUtilisateur,
                                                                        const std::set<std::string>& ADroitsApi) {
    TRef<IDroitsApi> droits = Creer<TDroitsApi>(ADroitsApi);
    TRef<ISessionUtilisateur> session =
        InstancierSession(gsApi, AContexte, GuidAleatoire(), TGuid{}, {3, 0, AGenreUtilisateur, AIdentUtilisateur, 0},
                          {TRef<IInterface>(static_cast<IInterface*>(droits.Get()))}, 0);
    TRef<IInformationsSessionApi> infos = Creer<TInformationsSessionApi>(FInformationApplication->GetProduit());
    session->AjouterExtension(IInformationsSessionApi::IID, infos.Get());
    EnregistrerSession(session.Get());
    return session;
}

TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::DupliquerSession(ISessionUtilisateur* ASession) {
    TRef<ISessionUtilisateur> copie =
        InstancierSession(ASession->GetGenre(), {TGuid{}, 0}, GuidAleatoire(), TGuid{}, ASession->GetInfosConnexion(),
                          ASession->GetObjetsAssocies(), 0);
    switch (ASession->GetGenre()) {
    case gsApplicative:
        if (auto i = Informations<IInformationsSessionApplicative>(ASession))
            copie->AjouterExtension(IInformationsSessionApplicative::IID,
                                    Creer<TInformationsSessionApplicative>(i->GetGenreProduit(), i->GetGenreApplication(),
                                                                           i->GetVersion())
                                        .Get());
        break;
    case gsClientExecutable:
        if (auto i = Informations<IInformationsSessionClientExecutable>(ASession))
            copie->AjouterExtension(IInformationsSessionClientExecutable::IID,
                                    Creer<TInformationsSessionClientExecutable>(
                                        i->GetGenreProduit(), i->GetGenreApplication(), i->GetVersion(),
                                        i->GetModeLogin(), i->GetNomPoste(), i->GetConnexionDirecte(),
                                        i->GetIdentifiantPasserelle())
                                        .Get());
        break;
    case gsClientHttp:
        if (auto i = Informations<IInformationsSessionClientHttp>(ASession))
            copie->AjouterExtension(IInformationsSessionClientHttp::IID,
                                    Creer<TInformationsSessionClientHttp>(i->GetNomEspace()).Get());
        break;
    case gsApi:
        if (auto i = Informations<IInformationsSessionApi>(ASession))
            copie->AjouterExtension(IInformationsSessionApi::IID,
                                    Creer<TInformationsSessionApi>(i->GetGenreProduit()).Get());
        break;
    }
    return copie;
}

TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::DupliquerSessionCourante() {
    TRef<ISessionUtilisateur> courante = SessionCourante();
    if (!courante)
        throw Exception("Erreur. Session applicative invalide");
    return DupliquerSession(courante.Get());
}

void TGestionSessionsUtilisateurs::FermerSession(ISessionUtilisateur* ASession, bool ADefinitive) {
    if (!ASession)
        return;
    TRef<ISessionUtilisateur> garde(ASession);
    if (SessionCourante().Get() == ASession) {
        FSessionAFermer = garde;
        return;
    }
    if (FSessionAFermer.Get() == ASession)
        FSessionAFermer = nullptr;
    PourNotifies([&](INotifSession& n) { n.FermetureSession(ASession); });
    const TypeIdSession id = ASession->GetIdSession();
    if (ASession->GetGenre() == gsClientExecutable && id == FIdSessionLocale)
        FIdSessionLocale = TGuid{};
    FSessionsOuvertes.erase(id);
    ASession->Invalider();
    if (ADefinitive || FDureeGel == 0) {
        if (FTraceur)
            FTraceur->TracerDesenregistrement(id, NbOuvertes(), NbGelees());
    } else {
        FSessionsGelees[EmpreinteJetonReconnexion(ASession->GetJetonReconnexion())] = garde;
        if (FTraceur)
            FTraceur->TracerGel(id, NbOuvertes(), NbGelees());
    }
}

void TGestionSessionsUtilisateurs::FermerSessionInterlocuteur(ISessionUtilisateur* ASession,
                                                              const TGuid& AIdInterlocuteur,
                                                              IInterlocuteur* AInterlocuteur, bool ADefinitive) {
    const TypeIdSession id = ASession->GetIdSession();
    FermerSession(ASession, ADefinitive);
    if (FGestionDeconnexions && AInterlocuteur)
        FGestionDeconnexions->ArreterSurveillance(
            AIdInterlocuteur, IdentifiantInterlocuteur(AInterlocuteur),
            "pour TGestionSessionsUtilisateurs suite à la fermeture de la session " + id.ToString());
}

std::vector<TypeIdSession> TGestionSessionsUtilisateurs::FermerSessionsInterlocuteur(
    const TGuid& AIdInterlocuteur, IInterlocuteur* AInterlocuteur, const std::vector<TRef<IActionSurSession>>& AActions,
    bool ADefinitive) {
    std::vector<TRef<ISessionUtilisateur>> sessions;
    std::vector<TypeIdSession> ids;
    for (const auto& [id, s] : FSessionsOuvertes) {
        const TypeGenreSession g = s->GetGenre();
        if ((g == gsClientExecutable || g == gsClientHttp) && s->GetIdInterlocuteur() == AIdInterlocuteur) {
            sessions.push_back(s);
            ids.push_back(id);
        }
    }
    for (const auto& s : sessions) {
        for (const auto& a : AActions)
            a->AgirSurSession(s.Get());
        FermerSessionInterlocuteur(s.Get(), AIdInterlocuteur, AInterlocuteur, ADefinitive);
    }
    return ids;
}

void TGestionSessionsUtilisateurs::FermerSessionsHttp() {
    std::vector<TRef<ISessionUtilisateur>> sessions;
    for (const auto& [id, s] : FSessionsOuvertes)
        if (s->GetGenre() == gsClientHttp)
            sessions.push_back(s);
    for (const auto& s : sessions)
        FermerSessionInterlocuteur(s.Get(), TGuid{}, nullptr, true);
}

void TGestionSessionsUtilisateurs::FermerSessionsClient(const TypeIdSession& AIdSession, IInterlocuteur* AInterlocuteur) {
    auto it = FSessionsOuvertes.find(AIdSession);
    if (it == FSessionsOuvertes.end())
        return;
    TRef<ISessionUtilisateur> s = it->second;
    const TypeGenreSession g = s->GetGenre();
    if (g == gsClientExecutable || g == gsClientHttp)
        FermerSessionInterlocuteur(s.Get(), s->GetIdInterlocuteur(), AInterlocuteur, true);
}

void TGestionSessionsUtilisateurs::FermerSessionsApi(const TypeIdSession& AIdSession) {
    auto it = FSessionsOuvertes.find(AIdSession);
    if (it == FSessionsOuvertes.end())
        return;
    TRef<ISessionUtilisateur> s = it->second;
    if (s->GetGenre() == gsApi)
        FermerSessionInterlocuteur(s.Get(), TGuid{}, nullptr, true);
}

void TGestionSessionsUtilisateurs::FermerSessionCourante() {
    TRef<ISessionUtilisateur> courante = SessionCourante();
    if (!courante)
        return;
    const TypeGenreSession g = courante->GetGenre();
    if (g != gsClientExecutable && g != gsClientHttp && g != gsApi)
        return;
    SetSessionCourante(SessionApplicative().Get(), 0);
    FermerSession(courante.Get(), false);
}

TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::BasculerSurSession(const TypeIdSession& AIdSession,
                                                                           bool AObligatoire) {
    TRef<ISessionUtilisateur> s = GetSession(AIdSession);
    if (s)
        SetSessionCourante(s.Get(), -1);
    else if (AObligatoire)
        throw Exception("Erreur. Session utilisateur " + AIdSession.ToString() + " invalide");
    return s;
}

void TGestionSessionsUtilisateurs::SetSessionCourante(ISessionUtilisateur* ASession, int32_t ANiveau) {
    TRef<ISessionUtilisateur> precedente = SessionCourante();
    auto modif = Supports<IAccesseurModificationSessionCourante>(FAccesseur);
    if (!modif)
        throw Exception("Erreur interne ! Session courante non modifiable");
    modif->SetSessionCourante(ASession);
    if (FTraceur)
        FTraceur->TracerChangementSessionCourante(precedente.Get(), ASession, ANiveau);
    if (FSessionAFermer && FSessionAFermer.Get() != ASession) {
        TRef<ISessionUtilisateur> aFermer = std::move(FSessionAFermer);
        FSessionAFermer = nullptr;
        FermerSession(aFermer.Get(), false);
    }
    PourNotifies([&](INotifSession& n) { n.ChangementSessionCourante(ASession, ANiveau); });
    if (ANiveau >= 0 && precedente)
        precedente->ViderExtensionsTemporaires();
}

void TGestionSessionsUtilisateurs::PartagerJeton(const TGuid& AAncien, const TGuid& ANouveau,
                                                 IInterlocuteur* AInterlocuteur, const TypeIdSession& AIdSession) {
    TRef<ISessionUtilisateur> s = GetSession(AIdSession);
    if (!s || !(s->GetIdInterlocuteur() == AAncien))
        return;
    s->SetIdInterlocuteur(ANouveau);
    if (FGestionDeconnexions && AInterlocuteur)
        FGestionDeconnexions->DemarrerSurveillance(
            ANouveau, AInterlocuteur, "pour TGestionSessionsUtilisateurs (suite au partage du jeton " + AIdSession.ToString() + ")");
}

TypeContexteRestaurationSession TGestionSessionsUtilisateurs::GetContexteRestauration() {
    TRef<ISessionUtilisateur> courante = SessionCourante();
    if (!courante)
        return {TGuid{}, -1};
    return {courante->GetIdSession(), courante->GetNombreSessionsEmpilees()};
}

void TGestionSessionsUtilisateurs::RestaurerContexte(const TypeContexteRestaurationSession& AContexte) {
    auto it = FSessionsOuvertes.find(AContexte.IdSession);
    SetSessionCourante(it == FSessionsOuvertes.end() ? nullptr : it->second.Get(), AContexte.NiveauImpersonnalisation);
}

int32_t TGestionSessionsUtilisateurs::EntrerSectionEnTantQueApp() {
    TRef<ISessionUtilisateur> app = SessionApplicative();
    if (!app)
        throw Exception("Erreur. Session applicative invalide");
    const int32_t niveau = app->GetNombreSessionsEmpilees();
    TRef<ISessionUtilisateur> precedente = SessionCourante();
    SetSessionCourante(app.Get(), -1);
    app->EmpilerSession(precedente.Get());
    return niveau;
}

int32_t TGestionSessionsUtilisateurs::EntrerSectionEnTantQueClientLocale(bool ATolererAbsenceSession) {
    if (ATolererAbsenceSession && FIdSessionLocale.EstNul())
        return CNiveauSansBascule;
    TRef<ISessionUtilisateur> locale = GetSession(FIdSessionLocale);
    TRef<ISessionUtilisateur> precedente = SessionCourante();
    if (!locale || locale == precedente)
        return CNiveauSansBascule;
    const int32_t niveau = locale->GetNombreSessionsEmpilees();
    SetSessionCourante(locale.Get(), -1);
    locale->EmpilerSession(precedente.Get());
    return niveau;
}

void TGestionSessionsUtilisateurs::SortirSection(int32_t ANiveau) {
    if (ANiveau == CNiveauSansBascule)
        return;
    TRef<ISessionUtilisateur> courante = SessionCourante();
    if (!courante)
        return;
    if (TRef<ISessionUtilisateur> s = courante->DepilerSession())
        SetSessionCourante(s.Get(), ANiveau);
}

void TGestionSessionsUtilisateurs::BasculerSurLaSessionApplicative() {
    TRef<ISessionUtilisateur> app = SessionApplicative();
    if (!app)
        throw Exception("Erreur. Session applicative invalide");
    SetSessionCourante(app.Get(), -1);
}

void TGestionSessionsUtilisateurs::ReprendreRemplissageSessions() {
    std::vector<TRef<ISessionUtilisateur>> sessions;
    for (const auto& [id, s] : FSessionsOuvertes)
        sessions.push_back(s);
    for (const auto& s : sessions)
        s->ReprendreRemplissage();
}

void TGestionSessionsUtilisateurs::ReinitialiserCachesSessions() {
    for (const auto& s : GetSessions({gsApplicative, gsClientExecutable, gsClientHttp, gsApi}))
        s->ReinitialiserCaches();
}

void TGestionSessionsUtilisateurs::PurgerSessionsGelees(bool AAnciennesSeulement) {
    if (FSessionsGelees.empty())
        return;
    const int64_t limite = FCompteur() - FDureeGel + 1;
    bool purge = false;
    for (const auto& entree : std::map<std::vector<uint8_t>, TRef<ISessionUtilisateur>>(FSessionsGelees)) {
        ISessionUtilisateur* s = entree.second.Get();
        if (AAnciennesSeulement && !s->EstInvalideeAvant(limite))
            continue;
        FSessionsGelees.erase(entree.first);
        purge = true;
        PourNotifies([&](INotifSession& n) { n.SuppressionSession(s); });
    }
    if (purge && FTraceur)
        FTraceur->TracerPurge(NbOuvertes(), NbGelees());
}

void TGestionSessionsUtilisateurs::ArreterGestionSessions() {
    if (FTachePurge) {
        FTachePurge->SetActif(false);
        FTachePurge->Detacher();
        FTachePurge = nullptr;
    }
    if (TRef<ISessionUtilisateur> app = SessionApplicative()) {
        SetSessionCourante(app.Get(), -1);
        FermerSession(app.Get(), true);
    }
    SetSessionCourante(nullptr, -1);
    PurgerSessionsGelees(false);
    std::vector<TRef<ISessionUtilisateur>> restantes;
    for (const auto& [id, s] : FSessionsOuvertes)
        restantes.push_back(s);
    for (const auto& s : restantes)
        FermerSession(s.Get(), true);
    FInstanciateursQui.clear();
    FRemplisseurs.clear();
}

TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::ChercherSession(TypeGenreSession AGenre,
                                                                        TypeProduitVantrel AProduit,
                                                                        TypeGenreApplicationVantrel AGenreApplication,
                                                                        uint8_t AGenreQui, uint32_t AIdentQui) {
    for (const auto& [id, s] : FSessionsOuvertes) {
        if (s->GetGenre() != AGenre)
            continue;
        TQui* qui = s->GetQui();
        if (!qui || qui->GetGenre() != AGenreQui || qui->GetIdent() != AIdentQui)
            continue;
        bool correspond = false;
        switch (AGenre) {
        case gsApplicative:
            if (auto i = Informations<IInformationsSessionApplicative>(s.Get()))
                correspond = i->GetGenreProduit() == AProduit && i->GetGenreApplication() == AGenreApplication;
            break;
        case gsClientExecutable:
            if (auto i = Informations<IInformationsSessionClientExecutable>(s.Get()))
                correspond = i->GetGenreProduit() == AProduit && i->GetGenreApplication() == AGenreApplication;
            break;
        case gsApi:
            if (auto i = Informations<IInformationsSessionApi>(s.Get()))
                correspond = i->GetGenreProduit() == AProduit;
            break;
        case gsClientHttp:
            correspond = true;
            break;
        }
        if (correspond)
            return s;
    }
    return {};
}

bool TGestionSessionsUtilisateurs::EstClientDistant(ISessionUtilisateur* ASession) {
    return ASession->GetGenre() == gsClientExecutable && !ASession->GetIdInterlocuteur().EstNul() &&
           !(ASession->GetIdSession() == FIdSessionLocale);
}

TypeNombreClientsConnectes TGestionSessionsUtilisateurs::CompterClientsParGenre() {
    TypeNombreClientsConnectes n;
    for (const auto& [id, s] : FSessionsOuvertes) {
        if (!EstClientDistant(s.Get()))
            continue;
        auto i = Informations<IInformationsSessionClientExecutable>(s.Get());
        if (!i)
            continue;
        switch (i->GetGenreApplication()) {
        case GAI_Client:
            ++n.NbClients;
            break;
        case GAI_ServeurHttp:
            ++n.NbServeursHttp;
            break;
        case GAI_ServiceWeb:
            ++n.NbServicesWeb;
            break;
        case GAI_ClientEchangeData:
            ++n.NbClientsEchangeData;
            break;
        case GAI_Relais:
            ++n.NbRelais;
            break;
        case GAI_ServeurDonnees:
            ++n.NbServeursDonnees;
            break;
        default:
            break;
        }
    }
    return n;
}

std::vector<TRef<ISessionUtilisateur>> TGestionSessionsUtilisateurs::GetSessions(const std::set<TypeGenreSession>& AGenres) {
    std::vector<TRef<ISessionUtilisateur>> r;
    for (const auto& [id, s] : FSessionsOuvertes)
        if (AGenres.count(s->GetGenre()))
            r.push_back(s);
    return r;
}

std::vector<TypeAffichageSession> TGestionSessionsUtilisateurs::GetAffichageSessions(uint32_t AFiltres) {
    std::vector<TypeAffichageSession> lignes;
    for (const auto& [id, s] : FSessionsOuvertes) {
        TRef<IInformationsSessionClientExecutable> client;
        TRef<IInformationsSessionClientHttp> http;
        if ((AFiltres & CFiltreAffichageClients) && EstClientDistant(s.Get())) {
            client = Informations<IInformationsSessionClientExecutable>(s.Get());
            if (!client)
                continue;
            switch (client->GetGenreApplication()) {
            case GAI_Client:
            case GAI_ServeurDonnees:
            case GAI_Relais:
            case GAI_ServeurHttp:
            case GAI_ServiceWeb:
            case GAI_ClientEchangeData:
                break;
            default:
                continue;
            }
        } else if ((AFiltres & CFiltreAffichageHttp) && s->GetGenre() == gsClientHttp &&
                   s->GetInfosConnexion().Protocole == CProtocoleLoginHttp && !(id == FIdSessionLocale)) {
            http = Informations<IInformationsSessionClientHttp>(s.Get());
        } else
            continue;
        TypeAffichageSession l;
        TQui* qui = s->GetQui();
        l.IdSession = id;
        l.IdInterlocuteur = s->GetIdInterlocuteur();
        l.IdentUtilisateur = qui ? qui->GetIdent() : 0;
        l.StrIdentite = qui ? qui->Texte(3) : std::string();
        l.GetGenreIndividuGUC = qui ? qui->GetGenre() : 0;
        l.HeureCreation = s->GetDateDerniereActivite();
        l.Statut = s->GetInfosConnexion().Statut;
        if (client) {
            l.GenreProduit = client->GetGenreProduit();
            l.GenreApplication = client->GetGenreApplication();
            l.NomPoste = client->GetNomPoste();
            l.ConnexionDirecte = client->GetConnexionDirecte();
            l.IdentifiantPasserelle = client->GetIdentifiantPasserelle();
            if (FInformationApplication)
                l.StrVersion = FInformationApplication->FormaterNomComplet(client->GetVersion(), 4, 2, l.GenreProduit,
                                                                           l.GenreApplication);
        } else if (http)
            l.NomEspace = http->GetNomEspace();
        lignes.push_back(std::move(l));
    }
    return lignes;
}

std::vector<TypeDecompteSurveillanceSessions> TGestionSessionsUtilisateurs::GetDecompteSurveillance() {
    std::map<std::string, TypeDecompteSurveillanceSessions> decomptes;
    const std::string nomProduit = FInformationApplication ? FInformationApplication->GetNomProduit() : std::string();
    for (const auto& [id, s] : FSessionsOuvertes) {
        if (EstClientDistant(s.Get())) {
            auto i = Informations<IInformationsSessionClientExecutable>(s.Get());
            if (!i || i->GetGenreApplication() != GAI_Client)
                continue;
            const std::string produit = NomProduitVantrel(i->GetGenreProduit());
            const std::string mode = TexteModeDeLogin(i->GetModeLogin());
            auto& d = decomptes[produit + "\x1F" + mode];
            d.Produit = produit;
            d.Espace = mode;
            d.ClientLourd = true;
            ++d.Nombre;
        } else if (s->GetGenre() == gsClientHttp && s->GetInfosConnexion().Protocole == CProtocoleLoginHttp &&
                   !(id == FIdSessionLocale)) {
            auto i = Informations<IInformationsSessionClientHttp>(s.Get());
            const std::string espace = i ? i->GetNomEspace() : std::string();
            auto& d = decomptes[nomProduit + "\x1F" + espace];
            d.Produit = nomProduit;
            d.Espace = espace;
            d.ClientLourd = false;
            ++d.Nombre;
        }
    }
    std::vector<TypeDecompteSurveillanceSessions> r;
    for (auto& [cle, d] : decomptes)
        r.push_back(std::move(d));
    return r;
}

std::map<std::vector<uint8_t>, TRef<ISessionUtilisateur>>::iterator
TGestionSessionsUtilisateurs::ChercherGelee(const std::vector<uint8_t>& ACle) {
    // The digests of reconnection tokens are compared in constant time, every entry visited.
    auto trouve = FSessionsGelees.end();
    for (auto it = FSessionsGelees.begin(); it != FSessionsGelees.end(); ++it)
        if (OctetsIdentiques(it->first, ACle))
            trouve = it;
    return trouve;
}

TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::TrouverSessionGelee(const std::vector<uint8_t>& ADigest) {
    PurgerSessionsGelees(true);
    if (ADigest.size() != 32)
        return {};
    auto it = ChercherGelee(HacherSHA256(ADigest));
    return it == FSessionsGelees.end() ? TRef<ISessionUtilisateur>() : it->second;
}

TRef<ISessionUtilisateur> TGestionSessionsUtilisateurs::DegelerSession(const TGuid& AJeton, const TGuid& AIdInterlocuteur,
                                                                       IInterlocuteur* AInterlocuteur,
                                                                       const TGuid& ANouveauJeton,
                                                                       const TypeInfosConnexionSession& AInfos) {
    if (FSessionsGelees.empty())
        return {};
    auto it = ChercherGelee(EmpreinteJetonReconnexion(AJeton));
    if (it == FSessionsGelees.end())
        return {};
    TRef<ISessionUtilisateur> s = it->second;
    TGuid guidInfos;
    TRef<IInterface> infos;
    s->GetInformationsSession(guidInfos, infos);
    FSessionsGelees.erase(it);
    s->Revalider(ANouveauJeton, AIdInterlocuteur, AInfos);
    FSessionsOuvertes[s->GetIdSession()] = s;
    if (FGestionDeconnexions && AInterlocuteur)
        FGestionDeconnexions->DemarrerSurveillance(AIdInterlocuteur, AInterlocuteur, "Dégel de la session");
    if (FTraceur)
        FTraceur->TracerDegel(s->GetIdSession(), NbOuvertes(), NbGelees());
    if (!s->GetExtensions().Connait(guidInfos))
        s->AjouterExtension(guidInfos, infos.Get());
    return s;
}

} // namespace qv
