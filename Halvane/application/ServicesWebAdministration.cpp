#include "Halvane/application/ServicesWebAdministration.h"

#include "Halvane/application/AbonnesAuxGestionPublicationEspacesClientTcp.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Traces.h"
#include "CommunProduits/communication/Interlocuteurs.h"
#include "CommunProduits/communication/ReponsesServicesInvocables.h"
#include "CommunProduits/data/ZezBase.h"

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

// The class-level references, written at registration and at program end only.
struct TClasseEtat {
    TRef<IServeurHttpEspaces> ServeurHttpEspaces;
    TRef<IGestionPublicationServeurHttpEspaces> GestionPublication;
    TRef<IConsultationEtatModeExclusif> ConsultationEtatModeExclusif;
    TRef<IListeZezBases> ListeZezBases;
} GClasseEtat;

struct TClasseSecurite {
    TRef<IServeurHttpEspaces> ServeurHttpEspaces;
} GClasseSecurite;

struct TClassePublication {
    TRef<IGestionDelegationDAuthentification> GestionDelegation;
    TRef<IServeurHttpEspaces> ServeurHttpEspaces;
    TRef<IServeurHttp> ServeurHttp;
    TRef<IGestionPublicationServeurHttpEspaces> GestionPublication;
    TRef<IParametresPublicationServeurHttp> ParametresPublication;
    TRef<IAuxSWPublicationServeurHttp> AuxPublication;
} GClassePublication;

struct TClasseDebogage {
    TRef<IDossierSpecial> DossierSpecial;
    TInterlocuteurPublieDeRole Interlocuteurs;
} GClasseDebogage;

constexpr int32_t CNombreMaxFichiersJournalInvocations = 30;

std::string FiltrerAdresseIP(const std::string& AAdresse) {
    std::string erreur;
    const auto r = TFiltreFailleXSS::FiltrerAdresseIP().RemplacerTout(AAdresse, "", erreur);
    if (!r)
        throw Exception(erreur);
    return *r;
}

// ---- Values of the remotable classes ----

TValeurSoap Valeur(const TInfosEtatServeurHttp& A) {
    TValeurSoap v = TValeurSoap::Composite();
    v.Ajouter("ConnecteAuServeur", TValeurSoap::Booleen(A.ConnecteAuServeur))
        .Ajouter("Actif", TValeurSoap::Booleen(A.Actif))
        .Ajouter("NomBaseChargee", TValeurSoap::Chaine(A.NomBaseChargee))
        .Ajouter("ModeExclusif", TValeurSoap::Booleen(A.ModeExclusif));
    return v;
}

TValeurSoap ValeurChaines(const std::vector<std::string>& A) {
    TValeurSoap v = TValeurSoap::Composite();
    for (const std::string& s : A)
        v.Ajouter("item", TValeurSoap::Chaine(s));
    return v;
}

TValeurSoap Valeur(const TInfosGestionSecurite& A) {
    TValeurSoap v = TValeurSoap::Composite();
    v.Ajouter("DureeExpirationSession", TValeurSoap::Entier(A.DureeExpirationSession))
        .Ajouter("NbrTentativesAvantBlacklist", TValeurSoap::Entier(A.NbrTentativesAvantBlacklist))
        .Ajouter("DureeQuarantaine", TValeurSoap::Entier(A.DureeQuarantaine))
        .Ajouter("QuarantaineIPSuspecte", TValeurSoap::Booleen(A.QuarantaineIPSuspecte))
        .Ajouter("ListeIPAdressesPrivilegiees", ValeurChaines(A.ListeIPAdressesPrivilegiees));
    return v;
}

TValeurSoap Valeur(const TEspaceSvcW& A) {
    TValeurSoap v = TValeurSoap::Composite();
    v.Ajouter("Identifiant", TValeurSoap::Chaine(A.Identifiant))
        .Ajouter("TypeEspace", TValeurSoap::Chaine(A.TypeEspace))
        .Ajouter("GenreTerminal", TValeurSoap::Chaine(A.GenreTerminal == GT_Mobile ? "GT_Mobile" : "GT_StationTravail"))
        .Ajouter("Url", TValeurSoap::Chaine(A.Url))
        .Ajouter("Publie", TValeurSoap::Booleen(A.Publie))
        .Ajouter("NbUtilisateursConnectes", TValeurSoap::Entier(A.NbUtilisateursConnectes))
        .Ajouter("UrlPersonnalise", TValeurSoap::Booleen(A.UrlPersonnalise))
        .Ajouter("Ordinal", TValeurSoap::Entier(A.Ordinal))
        .Ajouter("EstExcluDeLaDelegation", TValeurSoap::Booleen(A.EstExcluDeLaDelegation));
    return v;
}

TValeurSoap Valeur(const TInfosPublicationHttp& A) {
    TValeurSoap espaces = TValeurSoap::Composite();
    for (const TEspaceSvcW& e : A.Espaces)
        espaces.Ajouter("item", Valeur(e));
    TValeurSoap v = TValeurSoap::Composite();
    v.Ajouter("AdressePublique", TValeurSoap::Chaine(A.AdressePublique))
        .Ajouter("AutoPublication", TValeurSoap::Booleen(A.AutoPublication))
        .Ajouter("HistoriqueAccessible", TValeurSoap::Booleen(A.HistoriqueAccessible))
        .Ajouter("Espaces", std::move(espaces))
        .Ajouter("AvecGestionENT", TValeurSoap::Booleen(A.AvecGestionENT))
        .Ajouter("AvecGestionDelegationParEspace", TValeurSoap::Booleen(A.AvecGestionDelegationParEspace));
    return v;
}

// An operation with no result running F on a new instance of C.
template <class C, class F> TOperationSoap Procedure(std::string ANom, std::vector<TChampSoap> AParametres, F AAppel) {
    return {std::move(ANom), std::move(AParametres), {}, [AAppel](const TParametresSoap& P) {
                C instance;
                AAppel(instance, P);
                return TValeurSoap();
            }};
}

template <class C, class F>
TOperationSoap Fonction(std::string ANom, std::vector<TChampSoap> AParametres, std::string AResultat, F AAppel) {
    return {std::move(ANom), std::move(AParametres), std::move(AResultat), [AAppel](const TParametresSoap& P) {
                C instance;
                return AAppel(instance, P);
            }};
}

TServiceSoap DescriptionEtat() {
    using C = TSWEtatServeurHttp;
    TServiceSoap s{"ISWEtatServeurHttp", "PortEtatServeurHttp", {}, {}, {}, {}, 0};
    s.Types = {{"TInfosEtatServeurHttp",
                TypeGenreTypeSoap::Classe,
                {{"ConnecteAuServeur", CTypeSoapBooleen},
                 {"Actif", CTypeSoapBooleen},
                 {"NomBaseChargee", CTypeSoapChaine},
                 {"ModeExclusif", CTypeSoapBooleen}},
                {},
                {}}};
    s.Operations = {
        Fonction<C>("GetInfosEtatServeurHttp", {}, "TInfosEtatServeurHttp",
                    [](C& I, const TParametresSoap&) { return Valeur(I.GetInfosEtatServeurHttp()); }),
        Fonction<C>("GetNbrSaisiesEnAttente", {}, CTypeSoapEntier32NonSigne,
                    [](C& I, const TParametresSoap&) { return TValeurSoap::Entier(I.GetNbrSaisiesEnAttente()); }),
    };
    return s;
}

TServiceSoap DescriptionSecurite() {
    using C = TSWGestionSecurite;
    TServiceSoap s{"ISWGestionSecurite", "PortGestionSecurite", {}, {}, {}, {}, 0};
    s.Types = {{"TListeIPSecurite", TypeGenreTypeSoap::Tableau, {}, CTypeSoapChaine, {}},
               {"TInfosGestionSecurite",
                TypeGenreTypeSoap::Classe,
                {{"DureeExpirationSession", CTypeSoapEntier32NonSigne},
                 {"NbrTentativesAvantBlacklist", CTypeSoapEntier32NonSigne},
                 {"DureeQuarantaine", CTypeSoapEntier32NonSigne},
                 {"QuarantaineIPSuspecte", CTypeSoapBooleen},
                 {"ListeIPAdressesPrivilegiees", "TListeIPSecurite"}},
                {},
                {}}};
    s.Operations = {
        Procedure<C>("SetDureeExpirationSession", {{"ADureeExpirationSession", CTypeSoapEntier32NonSigne}},
                     [](C& I, const TParametresSoap& P) {
                         I.SetDureeExpirationSession(P.Entier32NonSigne("ADureeExpirationSession"));
                     }),
        Fonction<C>("GetInfosSecurite", {}, "TInfosGestionSecurite",
                    [](C& I, const TParametresSoap&) { return Valeur(I.GetInfosSecurite()); }),
        Procedure<C>("SetNbrTentativesAvantBlacklist", {{"ANbrTentatives", CTypeSoapEntier32NonSigne}},
                     [](C& I, const TParametresSoap& P) {
                         I.SetNbrTentativesAvantBlacklist(P.Entier32NonSigne("ANbrTentatives"));
                     }),
        Procedure<C>("SetDureeQuarantaineIPSuspecte", {{"ADuree", CTypeSoapEntier32NonSigne}},
                     [](C& I, const TParametresSoap& P) { I.SetDureeQuarantaineIPSuspecte(P.Entier32NonSigne("ADuree")); }),
        Procedure<C>("SetQuarantaineIPSuspecte", {{"AQuarantaine", CTypeSoapBooleen}},
                     [](C& I, const TParametresSoap& P) { I.SetQuarantaineIPSuspecte(P.Booleen("AQuarantaine")); }),
        Procedure<C>("AjouterIPAdressePrivilegiee", {{"AIPAdresse", CTypeSoapChaine}},
                     [](C& I, const TParametresSoap& P) { I.AjouterIPAdressePrivilegiee(P.Chaine("AIPAdresse")); }),
        Procedure<C>("SupprimerIPAdressePrivilegiee", {{"AIPAdresse", CTypeSoapChaine}},
                     [](C& I, const TParametresSoap& P) { I.SupprimerIPAdressePrivilegiee(P.Chaine("AIPAdresse")); }),
        Procedure<C>("ModifierIPAdressePrivilegiee",
                     {{"AIPAdresseOrg", CTypeSoapChaine}, {"AIPAdresseModifiee", CTypeSoapChaine}},
                     [](C& I, const TParametresSoap& P) {
                         I.ModifierIPAdressePrivilegiee(P.Chaine("AIPAdresseOrg"), P.Chaine("AIPAdresseModifiee"));
                     }),
        Procedure<C>("EffacerBlackListSessionHttp", {}, [](C& I, const TParametresSoap&) { I.EffacerBlackListSessionHttp(); }),
    };
    return s;
}

TServiceSoap DescriptionPublication() {
    using C = TSWPublicationENTServeur;
    TServiceSoap s{"ISWPublicationServeurHttp", "PortPublicationServeurHttp", {}, {}, {}, {}, 0};
    s.Types = {{"TypeGenreTerminal", TypeGenreTypeSoap::Enumeration, {}, {}, {"GT_StationTravail", "GT_Mobile"}},
               {"TEspaceSvcW",
                TypeGenreTypeSoap::Classe,
                {{"Identifiant", CTypeSoapChaine},
                 {"TypeEspace", CTypeSoapChaine},
                 {"GenreTerminal", "TypeGenreTerminal"},
                 {"Url", CTypeSoapChaine},
                 {"Publie", CTypeSoapBooleen},
                 {"NbUtilisateursConnectes", CTypeSoapEntier32NonSigne},
                 {"UrlPersonnalise", CTypeSoapBooleen},
                 {"Ordinal", CTypeSoapEntier32NonSigne},
                 {"EstExcluDeLaDelegation", CTypeSoapBooleen}},
                {},
                {}},
               {"TArrayOfEspaceSvcW", TypeGenreTypeSoap::Tableau, {}, "TEspaceSvcW", {}},
               {"TInfosPublicationHttp",
                TypeGenreTypeSoap::Classe,
                {{"AdressePublique", CTypeSoapChaine},
                 {"AutoPublication", CTypeSoapBooleen},
                 {"HistoriqueAccessible", CTypeSoapBooleen},
                 {"Espaces", "TArrayOfEspaceSvcW"},
                 {"AvecGestionENT", CTypeSoapBooleen},
                 {"AvecGestionDelegationParEspace", CTypeSoapBooleen}},
                {},
                {}},
               {"TArrayEspaces", TypeGenreTypeSoap::Tableau, {}, CTypeSoapEntier32, {}}};
    const std::vector<TChampSoap> identifiant{{"AIdentifiantEspace", CTypeSoapChaine}};
    s.Operations = {
        Procedure<C>("Arreter", {}, [](C& I, const TParametresSoap&) { I.Arreter(); }),
        Procedure<C>("Publier", {}, [](C& I, const TParametresSoap&) { I.Publier(); }),
        Fonction<C>("GetInfosPublication", {}, "TInfosPublicationHttp",
                    [](C& I, const TParametresSoap&) { return Valeur(I.GetInfosPublication()); }),
        Procedure<C>("SetURLPublique", {{"AAdresse", CTypeSoapChaine}},
                     [](C& I, const TParametresSoap& P) { I.SetURLPublique(P.Chaine("AAdresse")); }),
        Procedure<C>("SetPortPrive", {{"APort", CTypeSoapEntier16NonSigne}},
                     [](C& I, const TParametresSoap& P) { I.SetPortPrive(P.Entier16NonSigne("APort")); }),
        Procedure<C>("SetRacinePrive", {{"APrefixe", CTypeSoapChaine}},
                     [](C& I, const TParametresSoap& P) { I.SetRacinePrive(P.Chaine("APrefixe")); }),
        Procedure<C>("SetProtocoleSecurise", {{"ASecurise", CTypeSoapBooleen}},
                     [](C& I, const TParametresSoap& P) { I.SetProtocoleSecurise(P.Booleen("ASecurise")); }),
        Procedure<C>("SetAutoPublication", {{"AAutoPublication", CTypeSoapBooleen}},
                     [](C& I, const TParametresSoap& P) { I.SetAutoPublication(P.Booleen("AAutoPublication")); }),
        Procedure<C>("SetHistoriqueAccessible", {{"AHistoriqueAccessible", CTypeSoapBooleen}},
                     [](C& I, const TParametresSoap& P) { I.SetHistoriqueAccessible(P.Booleen("AHistoriqueAccessible")); }),
        Procedure<C>("SetPublicationEspace", {{"AIdentifiantEspace", CTypeSoapChaine}, {"APublication", CTypeSoapBooleen}},
                     [](C& I, const TParametresSoap& P) {
                         I.SetPublicationEspace(P.Chaine("AIdentifiantEspace"), P.Booleen("APublication"));
                     }),
        Procedure<C>("SetActiverUrlPersonnalise", {{"AIdentifiantEspace", CTypeSoapChaine}, {"AActiver", CTypeSoapBooleen}},
                     [](C& I, const TParametresSoap& P) {
                         I.SetActiverUrlPersonnalise(P.Chaine("AIdentifiantEspace"), P.Booleen("AActiver"));
                     }),
        Procedure<C>("SetUrlPersonnalise", {{"AIdentifiantEspace", CTypeSoapChaine}, {"AUrl", CTypeSoapChaine}},
                     [](C& I, const TParametresSoap& P) {
                         I.SetUrlPersonnalise(P.Chaine("AIdentifiantEspace"), P.Chaine("AUrl"));
                     }),
        Procedure<C>("SetActivationCookies", {{"AActif", CTypeSoapBooleen}},
                     [](C& I, const TParametresSoap& P) { I.SetActivationCookies(P.Booleen("AActif")); }),
        Procedure<C>("SetUrlLogoDepartement", {{"AUrlImage", CTypeSoapChaine}, {"AUrlLien", CTypeSoapChaine}},
                     [](C& I, const TParametresSoap& P) {
                         I.SetUrlLogoDepartement(P.Chaine("AUrlImage"), P.Chaine("AUrlLien"));
                     }),
        Fonction<C>("GetEspacesAExclureDeLaDelegation", {}, "TArrayEspaces",
                    [](C& I, const TParametresSoap&) {
                        TValeurSoap v = TValeurSoap::Composite();
                        for (int32_t e : I.GetEspacesAExclureDeLaDelegation())
                            v.Ajouter("item", TValeurSoap::Entier(e));
                        return v;
                    }),
        // Its array is not read: the operation does nothing with it.
        {"SetEspacesAExclureDeLaDelegation", {{"AEspaces", "TArrayEspaces"}}, {}, [](const TParametresSoap&) {
             C().SetEspacesAExclureDeLaDelegation({});
             return TValeurSoap();
         }},
    };
    return s;
}

TServiceSoap DescriptionDebogage() {
    TServiceSoap s{"ISWDebogage", "PortDebogage", {}, {}, {}, {}, 0};
    auto instance = [] { return Creer<TSWDebogage>(); };
    s.Operations = {
        {"ArreterServeur", {}, {}, [instance](const TParametresSoap&) {
             instance()->ArreterServeur();
             return TValeurSoap();
         }},
        {"ActiverTracesDebugTCP",
         {{"AGenreTrace", CTypeSoapChaine}, {"ANiveau", CTypeSoapEntier32NonSigne}},
         {},
         [instance](const TParametresSoap& P) {
             instance()->ActiverTracesDebugTCP(P.Chaine("AGenreTrace"), P.Entier32NonSigne("ANiveau"));
             return TValeurSoap();
         }},
        {"ActiverJournalInvocationServicesApp", {{"AActif", CTypeSoapBooleen}}, {}, [instance](const TParametresSoap& P) {
             instance()->ActiverJournalInvocationServicesApp(P.Booleen("AActif"));
             return TValeurSoap();
         }},
        {"ActiverJournalInvocationServicesBEE", {{"AActif", CTypeSoapBooleen}}, {}, [instance](const TParametresSoap& P) {
             instance()->ActiverJournalInvocationServicesBEE(P.Booleen("AActif"));
             return TValeurSoap();
         }},
    };
    return s;
}

} // namespace

// ---- State ----

TSWEtatServeurHttp::TSWEtatServeurHttp()
    : FServeurHttpEspaces(GClasseEtat.ServeurHttpEspaces),
      FGestionPublicationServeurHttpEspaces(GClasseEtat.GestionPublication),
      FConsultationEtatModeExclusif(GClasseEtat.ConsultationEtatModeExclusif), FListeZezBases(GClasseEtat.ListeZezBases) {}

void TSWEtatServeurHttp::AffecterClassVar(const TDictionnaireExtensions& AExtensions) {
    GClasseEtat.ServeurHttpEspaces = AExtensions.Get<IServeurHttpEspaces>();
    GClasseEtat.GestionPublication = AExtensions.Get<IGestionPublicationServeurHttpEspaces>();
    GClasseEtat.ConsultationEtatModeExclusif = AExtensions.Get<IConsultationEtatModeExclusif>();
    GClasseEtat.ListeZezBases = AExtensions.Get<IListeZezBases>();
}

void TSWEtatServeurHttp::LibererClassVar() {
    GClasseEtat = {};
}

TInfosEtatServeurHttp TSWEtatServeurHttp::GetInfosEtatServeurHttp() {
    TInfosEtatServeurHttp r;
    const TRef<IServeurHttp> serveur = Supports<IServeurHttp>(FServeurHttpEspaces);
    r.Actif = serveur && serveur->EstDemarre() && FGestionPublicationServeurHttpEspaces->GetPublie();
    r.ModeExclusif = FConsultationEtatModeExclusif->GetModeExclusifClient();
    TZezBase* base = FListeZezBases->BasePubliee();
    if (base && base->EstChargee()) {
        r.ConnecteAuServeur = true;
        r.NomBaseChargee = std::filesystem::u8path(base->NomFichier()).filename().string();
    }
    return r;
}

uint32_t TSWEtatServeurHttp::GetNbrSaisiesEnAttente() {
    const TRef<ICompteursSaisiesServeurHttp> compteur = Supports<ICompteursSaisiesServeurHttp>(FServeurHttpEspaces);
    return compteur ? compteur->NombreSaisiesEnAttente() : 0;
}

// ---- Security ----

TSWGestionSecurite::TSWGestionSecurite() : FServeurHttpEspaces(GClasseSecurite.ServeurHttpEspaces) {}

void TSWGestionSecurite::AffecterClassVar(const TDictionnaireExtensions& AExtensions) {
    GClasseSecurite.ServeurHttpEspaces = AExtensions.Get<IServeurHttpEspaces>();
}

void TSWGestionSecurite::LibererClassVar() {
    GClasseSecurite = {};
}

TRef<IParametresBlackListServeurHttp> TSWGestionSecurite::BlackList() {
    const TRef<IServeurHttp> serveur = Supports<IServeurHttp>(FServeurHttpEspaces);
    TRef<IParametresBlackListServeurHttp> b;
    if (serveur)
        b = Supports<IParametresBlackListServeurHttp>(serveur->GetBlackList());
    if (!b)
        throw EExtensionNonSupportee_GraveNePasIgnorer("Extension IParametresBlackListServeurHttp non supportée");
    return b;
}

void TSWGestionSecurite::SetDureeExpirationSession(uint32_t ADureeExpirationSession) {
    BlackList()->SetDureeExpirationSession(static_cast<int32_t>(std::min<uint32_t>(ADureeExpirationSession, INT32_MAX)));
}

TInfosGestionSecurite TSWGestionSecurite::GetInfosSecurite() {
    const TRef<IParametresBlackListServeurHttp> b = BlackList();
    TInfosGestionSecurite r;
    r.DureeExpirationSession = static_cast<uint32_t>(std::max(5, b->DureeExpirationSession()));
    r.NbrTentativesAvantBlacklist = static_cast<uint32_t>(std::max(0, b->GetNombreDeTentativesAvantBlacklistage()));
    r.DureeQuarantaine = static_cast<uint32_t>(std::max(0, b->GetDureeQuarantaineIPSuspecte()));
    r.QuarantaineIPSuspecte = b->QuarantaineIPSuspecteActive();
    r.ListeIPAdressesPrivilegiees = b->GetAdressesPrivilegiees();
    return r;
}

void TSWGestionSecurite::SetNbrTentativesAvantBlacklist(uint32_t ANbrTentatives) {
    BlackList()->SetNombreDeTentativesAvantBlacklistage(static_cast<int32_t>(std::min<uint32_t>(ANbrTentatives, INT32_MAX)));
}

void TSWGestionSecurite::SetDureeQuarantaineIPSuspecte(uint32_t ADuree) {
    BlackList()->SetDureeQuarantaineIPSuspecte(static_cast<int32_t>(std::min<uint32_t>(ADuree, INT32_MAX)));
}

void TSWGestionSecurite::SetQuarantaineIPSuspecte(bool AQuarantaine) {
    BlackList()->SetQuarantaineIPSuspecte(AQuarantaine);
}

void TSWGestionSecurite::AjouterIPAdressePrivilegiee(const std::string& AIPAdresse) {
    BlackList()->AjouterAdressePrivilegiee(FiltrerAdresseIP(AIPAdresse));
}

void TSWGestionSecurite::SupprimerIPAdressePrivilegiee(const std::string& AIPAdresse) {
    BlackList()->SupprimerAdressePrivilegiee(AIPAdresse);
}

void TSWGestionSecurite::ModifierIPAdressePrivilegiee(const std::string& AIPAdresseOrg,
                                                      const std::string& AIPAdresseModifiee) {
    BlackList()->ModifierAdressePrivilegiee(AIPAdresseOrg, FiltrerAdresseIP(AIPAdresseModifiee));
}

void TSWGestionSecurite::EffacerBlackListSessionHttp() {
    BlackList()->EffacerBlackList();
}

// ---- Publication ----

TSWPublicationENTServeur::TSWPublicationENTServeur()
    : FGestionDelegationDAuthentification(GClassePublication.GestionDelegation),
      FServeurHttpEspaces(GClassePublication.ServeurHttpEspaces), FServeurHttp(GClassePublication.ServeurHttp),
      FGestionPublicationServeurHttpEspaces(GClassePublication.GestionPublication),
      FParametresPublicationServeurHttp(GClassePublication.ParametresPublication),
      FAuxSWPublicationServeurHttp(GClassePublication.AuxPublication) {}

void TSWPublicationENTServeur::AffecterClassVar(const TDictionnaireExtensions& AExtensions) {
    TClassePublication c;
    c.GestionDelegation = AExtensions.Get<IGestionDelegationDAuthentification>();
    c.ServeurHttpEspaces = AExtensions.Get<IServeurHttpEspaces>();
    c.ServeurHttp = AExtensions.Get<IServeurHttp>(true);
    c.GestionPublication = AExtensions.Get<IGestionPublicationServeurHttpEspaces>();
    c.ParametresPublication = AExtensions.Get<IParametresPublicationServeurHttp>();
    c.AuxPublication = AExtensions.Get<IAuxSWPublicationServeurHttp>();
    GClassePublication = std::move(c);
}

void TSWPublicationENTServeur::LibererClassVar() {
    GClassePublication = {};
}

void TSWPublicationENTServeur::Arreter() {
    FGestionPublicationServeurHttpEspaces->Arreter(COrigineArretAdministrateur);
}

void TSWPublicationENTServeur::Publier() {
    FGestionPublicationServeurHttpEspaces->Publier(false);
}

TInfosPublicationHttp TSWPublicationENTServeur::GetInfosPublication() {
    TInfosPublicationHttp r;
    r.AdressePublique = FParametresPublicationServeurHttp->GetAdressePublique();
    r.AutoPublication = FGestionPublicationServeurHttpEspaces->GetPublicationAutomatique();
    r.HistoriqueAccessible = true;
    r.Espaces = FAuxSWPublicationServeurHttp->GetListeEspaces();
    r.AvecGestionENT = FAuxSWPublicationServeurHttp->GetAvecGestionENT();
    for (TypeDelegationAuthentification g : {daCAS, daWsFed, daSAML})
        r.AvecGestionDelegationParEspace =
            r.AvecGestionDelegationParEspace || FGestionDelegationDAuthentification->AvecParametresActifs(g);
    return r;
}

void TSWPublicationENTServeur::SetURLPublique(const std::string& AAdresse) {
    FParametresPublicationServeurHttp->SetAdressePublique(AAdresse);
}

void TSWPublicationENTServeur::SetPortPrive(uint16_t APort) {
    if (FGestionPublicationServeurHttpEspaces->GetPublie())
        DeclencherSitePublie();
    FParametresPublicationServeurHttp->SetPortEcoute(APort);
}

void TSWPublicationENTServeur::SetRacinePrive(const std::string& APrefixe) {
    FParametresPublicationServeurHttp->SetRacine(APrefixe);
}

void TSWPublicationENTServeur::SetProtocoleSecurise(bool ASecurise) {
    FParametresPublicationServeurHttp->SetSecurise(ASecurise);
}

void TSWPublicationENTServeur::SetAutoPublication(bool AAutoPublication) {
    FGestionPublicationServeurHttpEspaces->SetPublicationAutomatique(AAutoPublication);
}

void TSWPublicationENTServeur::SetPublicationEspace(const std::string& AIdentifiantEspace, bool APublication) {
    FAuxSWPublicationServeurHttp->PublierEspace(AIdentifiantEspace, APublication);
}

void TSWPublicationENTServeur::SetActiverUrlPersonnalise(const std::string& AIdentifiantEspace, bool AActiver) {
    FAuxSWPublicationServeurHttp->ActiverUrlPersonnaliseEspace(AIdentifiantEspace, AActiver);
}

void TSWPublicationENTServeur::SetUrlPersonnalise(const std::string& AIdentifiantEspace, const std::string& AUrl) {
    FAuxSWPublicationServeurHttp->SetUrlPersonnaliseEspace(AIdentifiantEspace, AUrl);
}

void TSWPublicationENTServeur::SetActivationCookies(bool AActif) {
    // The cookie activation is the settings' option.
    FParametresPublicationServeurHttp->SetOption(AActif);
}

void TSWPublicationENTServeur::SetUrlLogoDepartement(const std::string& AUrlImage, const std::string& AUrlLien) {
    if (const TRef<IServeurHttp> espaces = Supports<IServeurHttp>(FServeurHttpEspaces))
        espaces->SetLogoDepartement(AUrlImage, AUrlLien);
    if (FServeurHttp)
        FServeurHttp->SetLogoDepartement(AUrlImage, AUrlLien);
}

// ---- Debugging ----

TSWDebogage::TSWDebogage()
    : FDossierSpecial(GClasseDebogage.DossierSpecial), FInterlocuteurs(GClasseDebogage.Interlocuteurs) {}

void TSWDebogage::AffecterClassVar(const TDictionnaireExtensions& AExtensions, TInterlocuteurPublieDeRole APeers) {
    GClasseDebogage.DossierSpecial = AExtensions.Get<IDossierSpecial>();
    GClasseDebogage.Interlocuteurs = std::move(APeers);
}

void TSWDebogage::LibererClassVar() {
    GClasseDebogage = {};
}

void TSWDebogage::ArreterServeur() {
    if (IApplicationBoucle* application = ApplicationBoucle())
        application->Terminate();
}

void TSWDebogage::ActiverTracesDebugTCP(const std::string& AGenreTrace, uint32_t ANiveau) {
    std::string genre = MinusculesAscii(AGenreTrace);
    const std::string prefixe = "typegenretracedebogagetcp.";
    if (genre.rfind(prefixe, 0) == 0)
        genre.erase(0, prefixe.size());
    const int32_t niveau = static_cast<int32_t>(std::min<uint32_t>(ANiveau, INT32_MAX));
    if (genre == "gt_serveur")
        TTraceSimple::Activer(CTraceFormatEchangesServeur, niveau);
    else if (genre == "gt_client")
        TTraceSimple::Activer(CTraceFormatEchangesClient, niveau);
}

void TSWDebogage::ActiverJournal(TInterlocuteur& AInterlocuteur, bool AActif, const std::string& ASousDossier) {
    TListeProxiesServicesInvocables& services = AInterlocuteur.GetListeProxies();
    if (!AActif) {
        services.SetJournalInvocations(nullptr);
        return;
    }
    if (services.GetJournalInvocations())
        return;
    const std::string dossier =
        (std::filesystem::u8path(FDossierSpecial->DossierDonnees()) / "Journaux" / ASousDossier).string() + "/";
    services.SetJournalInvocations(
        Creer<TJournalInvocationsServices>(dossier, CNombreMaxFichiersJournalInvocations).Get());
}

void TSWDebogage::ActiverJournalInvocationServicesApp(bool AActif) {
    TInterlocuteur* interlocuteur = nullptr;
    if (FInterlocuteurs) {
        interlocuteur = FInterlocuteurs(CRoleInterlocuteurAdministration);
        if (!interlocuteur)
            interlocuteur = FInterlocuteurs(CRoleInterlocuteurServeurDonnees);
    }
    if (!interlocuteur)
        throw Exception(SInterlocuteurNonTrouve);
    ActiverJournal(*interlocuteur, AActif, "InvocationsServicesApp");
}

void TSWDebogage::ActiverJournalInvocationServicesBEE(bool AActif) {
    TInterlocuteur* relais = FInterlocuteurs ? FInterlocuteurs(CRoleInterlocuteurRelaisBEE) : nullptr;
    if (!relais)
        return;
    if (const TRef<TInterlocuteur> bee = GetInterlocuteurDeRole(relais, CRoleInterlocuteurBEE))
        ActiverJournal(*bee, AActif, "InvocationsServicesBEE");
}

// ---- Registration ----

void EnregistrerServicesSoapHalvane(TRegistreServicesWebSoap& ARegistre, const TDictionnaireExtensions& AExtensions,
                                    TInterlocuteurPublieDeRole APeers) {
    ARegistre.Enregistrer(DescriptionEtat());
    TSWEtatServeurHttp::AffecterClassVar(AExtensions);
    ARegistre.Enregistrer(DescriptionSecurite());
    TSWGestionSecurite::AffecterClassVar(AExtensions);
    ARegistre.Enregistrer(DescriptionPublication());
    TSWPublicationENTServeur::AffecterClassVar(AExtensions);
    ARegistre.Enregistrer(DescriptionDebogage());
    TSWDebogage::AffecterClassVar(AExtensions, std::move(APeers));
}

void LibererServicesSoapHalvane() {
    TSWEtatServeurHttp::LibererClassVar();
    TSWGestionSecurite::LibererClassVar();
    TSWPublicationENTServeur::LibererClassVar();
    TSWDebogage::LibererClassVar();
}

} // namespace qv
