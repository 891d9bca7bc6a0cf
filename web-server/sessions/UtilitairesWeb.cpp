#include "web-server/sessions/UtilitairesWeb.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/JournalException.h"
#include "CommunProduits/base/ObjetJSON.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/security/ChiffreurNumeroArticle.h"
#include "web-server/core/ErreursRequeteHttp.h"
#include "web-server/core/EchangeServeurHttp.h"
#include "web-server/sessions/DispatchRequetesAjax.h"
#include "web-server/sessions/SessionHttp.h"
#include "web-server/sessions/SessionSecuriteHttp.h"


namespace qv {

using plateforme::TChaineJson;
using plateforme::TObjetJson;
using plateforme::TTableauJson;
using plateforme::TypeValeurJson;

namespace {


std::unique_ptr<TObjetJson> Message(const std::string& AId, const std::string& AHtml,
                                    IRemplacementBaliseInfosDynamiques* ARemplacement) {
    auto o = std::make_unique<TObjetJson>();
    TJSONUtilitaire::SetString(o.get(), "id", AId);
    TJSONUtilitaire::SetHtmlSafe(o.get(), "contenu", ARemplacement ? ARemplacement->RemplacerBalises(AHtml) : AHtml);
    return o;
}

} // namespace

TypeContexteMessagesDynamiques TUtilitaireHttpMessagesDynamiquesCP::ContexteDe(
    const TParametresHttpRequeteCP& AParametres) {
    TypeContexteMessagesDynamiques c;
    c.Simuler = OptionsCommunProduitsServeurHttp().SimulerMessageDynamiqueEspace;
    const TSessionHttp* s = AParametres.Session();
    if (!s)
        return c;
    if (s->GetBase())
        c.Infos = TInfosDynamiquesEspaces::DeBase(s->GetBase()->GetExtensions());
    c.IdentUtilisateur = s->IdentUtilisateur();
    c.NumeroSession = s->GetNumero();
    if (s->ListeJournaux())
        c.JournalExceptions = s->ListeJournaux()->GetJournal("Exceptions");
    return c;
}

void TUtilitaireHttpMessagesDynamiquesCP::ConstruireMessagesDynamiques(
    TParametresHttpRequeteCP& AParametres, const std::string& AIdEspace,
    IRemplacementBaliseInfosDynamiques* ARemplacementBalise) {
    ConstruireMessagesDynamiques(AParametres.JSONReponse(), ContexteDe(AParametres), AIdEspace, ARemplacementBalise);
}

void TUtilitaireHttpMessagesDynamiquesCP::SaisieMessagesDynamiques(TParametresHttpRequeteCP& AParametres,
                                                                   const std::string& AIdEspace) {
    SaisieMessagesDynamiques(AParametres.JSONParametres(), ContexteDe(AParametres), AIdEspace);
}

void TUtilitaireHttpMessagesDynamiquesCP::ConstruireMessagesDynamiques(
    TObjetJson& AReponse, const TypeContexteMessagesDynamiques& AContexte, const std::string& AIdEspace,
    IRemplacementBaliseInfosDynamiques* ARemplacementBalise) {
    if (AContexte.ModeDemo || !AContexte.Infos)
        return;
    try {
        const auto infos = AContexte.Infos->GetInformations(MinusculesAscii(AIdEspace), AContexte.IdentUtilisateur);
        auto tableau = std::make_unique<TTableauJson>();
        for (const TypeInfoDynamique& i : infos)
            tableau->Ajouter(
                Message(i.Identifiant, i.Traductions.empty() ? std::string() : i.Traductions.front().Html,
                        ARemplacementBalise));
        if (tableau->Nombre() == 0 && AContexte.Simuler)
            tableau->Ajouter(
                Message(CIdMessageDynamiqueSimulation, CContenuMessageDynamiqueSimulation, ARemplacementBalise));
        if (tableau->Nombre() != 0)
            AReponse.Ajouter("messagesDyn", std::move(tableau));
    } catch (const std::exception& e) {
        if (AContexte.JournalExceptions) {
            auto o = std::make_unique<TJSONObject>();
            o->AjouterChaine("message", "exception messages dyn")
                .AjouterEntier("session", AContexte.NumeroSession)
                .AjouterChaine("espace", AIdEspace)
                .AjouterEntier("userId", AContexte.IdentUtilisateur)
                .AjouterChaine("classException", NomClasseException(e))
                .AjouterChaine("messageException", e.what());
            AContexte.JournalExceptions->TracerJSON(std::move(o));
        }
    }
}

void TUtilitaireHttpMessagesDynamiquesCP::SaisieMessagesDynamiques(const TObjetJson* AParametres,
                                                                   const TypeContexteMessagesDynamiques& AContexte,
                                                                   const std::string& AIdEspace) {
    if (AContexte.ModeDemo || !AContexte.Infos)
        return;
    std::vector<std::string> lus;
    if (AParametres)
        if (const auto* t = AParametres->Trouver("tab"); t && t->Type() == TypeValeurJson::Tableau) {
            const auto& tableau = static_cast<const TTableauJson&>(*t);
            for (size_t i = 0; i < tableau.Nombre(); ++i)
                if (tableau.Element(i).Type() == TypeValeurJson::Chaine)
                    lus.push_back(static_cast<const TChaineJson&>(tableau.Element(i)).Valeur());
        }
    if (AContexte.Simuler)
        lus.emplace_back(CIdMessageDynamiqueSimulation);
    if (!lus.empty())
        AContexte.Infos->MarquerLu(MinusculesAscii(AIdEspace), AContexte.IdentUtilisateur, lus);
}

bool TUtilitaireHttpDiversCP::TraiterException(const std::exception& AException, TParametresHttpRequeteCP& AParametres,
                                               TEchangeServeurHttp* AEchange, const std::string& AOnglet) {
    if (AEchange)
        AEchange->SetTraitementEnCours(nullptr);
    if (dynamic_cast<const EExceptionChiffrementNumeroArticle*>(&AException) ||
        dynamic_cast<const EExceptionSecuriteHttpExpiration*>(&AException))
        return false;
    if (dynamic_cast<const EExceptionSecuriteHttp*>(&AException))
        AParametres.CreerReponseErreur(SDroitsInsuffisantsOperation);
    else if (dynamic_cast<const EExceptionRequeteHttpAvecMessage*>(&AException))
        AParametres.CreerReponseErreur(AException.what());
    else
        AParametres.CreerReponseErreur({});
    if (dynamic_cast<const EExceptionRequeteHttpAvecMessageSansLog*>(&AException) || !FJournalExceptionHttp)
        return true;
    try {
        auto o = std::make_unique<TJSONObject>();
        o->AjouterChaine("message", "TraiterException")
            .AjouterChaine("requete", AParametres.NomRequete())
            .AjouterChaine("classException", NomClasseException(AException))
            .AjouterChaine("messageException", AException.what());
        if (const TSessionHttp* s = AParametres.Session())
            o->AjouterChaine("espace", s->GetNomEspace())
                .AjouterEntier("userId", s->IdentUtilisateur())
                .AjouterEntier("session", s->GetNumero());
        if (!AOnglet.empty())
            o->AjouterChaine("onglet", AOnglet);
        FJournalExceptionHttp->TracerJSON(std::move(o));
    } catch (const std::exception&) {
        // The reply is made; a journal that cannot write must not replace it with another error.
    }
    return true;
}

std::unique_ptr<TJSONObject> TUtilitaireHttpDiversCP::GetJSONTraceGenerationPDF(const std::string& AEspace,
                                                                               const std::string& AOnglet,
                                                                               uint32_t ANumeroSession,
                                                                               uint32_t AIdentUtilisateur,
                                                                               int32_t AGenreGenerationPDF,
                                                                               int64_t ADureeGeneration) {
    auto o = std::make_unique<TJSONObject>();
    o->AjouterChaine("espace", AEspace)
        .AjouterEntier("userId", AIdentUtilisateur)
        .AjouterEntier("session", ANumeroSession)
        .AjouterChaine("onglet", AOnglet)
        .AjouterEntier("dureeGeneration", ADureeGeneration)
        .AjouterEntier("genreGenerationPDF", AGenreGenerationPDF);
    return o;
}

void TUtilitaireHttpParametresCP::AjouterVersionAppliMobile(TObjetJson& ajson, const TSessionHttp* ASession,
                                                            TypeGenreNomNavigateur ATypeAppOfficiel) {
    if (!ASession || !ASession->Securite())
        return;
    TRef<IGestionnaireVersionApplicationMobile> gestionnaire =
        TSingletonDictionnaireExtensions::Get<IGestionnaireVersionApplicationMobile>(true);
    AjouterVersionAppliMobile(ajson, ASession->Securite()->UserAgent(), gestionnaire.Get(), ATypeAppOfficiel);
}

void TUtilitaireHttpParametresCP::AjouterVersionAppliMobile(TObjetJson& ajson, const TypeUserAgent& AUserAgent,
                                                            IGestionnaireVersionApplicationMobile* AGestionnaire,
                                                            TypeGenreNomNavigateur ATypeAppOfficiel) {
    if (!AGestionnaire || AUserAgent.NomNavigateur != ATypeAppOfficiel || !(AUserAgent.VersionNavigateur > TypeVersion{}))
        return;
    const typeVersionApplicationMobile versions = AGestionnaire->GetVersionsApplicationMobile();
    const TypeVersion* derniere = AUserAgent.NomSysteme == Android ? &versions.Android
                                  : AUserAgent.NomSysteme == iOS   ? &versions.IOS
                                                                   : nullptr;
    if (!derniere || !(*derniere > AUserAgent.VersionNavigateur))
        return;
    TJSONUtilitaire::SetString(&ajson, "versionAppliMobile", AUserAgent.VersionNavigateur.EnChaine(".", 0));
    TJSONUtilitaire::SetString(&ajson, "derniereVersionAppliMobile", derniere->EnChaine(".", 0));
}

} // namespace qv
