#include "web-server/core/ServeurHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/ObjetJSON.h"

#include "platform/http/ServiceHttp.h"

#include <algorithm>

namespace qv {

using namespace plateforme;

// ---- Activation condition --------------------------------------------------------------------

void TConditionAttenteActivationServeurHttp::AjouterMessage(const std::string& AMessage) {
    if (!FMessages.empty())
        FMessages += "\r\n";
    FMessages += AMessage;
    FEchec = true;
}

void TConditionAttenteActivationServeurHttp::TraiterFinInitialisation() {
    if (FActivation)
        FFinAttente = true;
}

void TConditionAttenteActivationServeurHttp::TraiterErreur(const std::string& AErreur) {
    if (FActivation && !FFinAttente)
        AjouterMessage(AErreur);
}

void TConditionAttenteActivationServeurHttp::TraiterArret(int32_t ACompteurReentrance) {
    if (FFinAttente)
        return;
    if (FActivation && !FEchec && ACompteurReentrance == 1)
        AjouterMessage(SEchecDemarrageServeurHttp);
    FFinAttente = true;
}

bool TConditionAttenteActivationServeurHttp::EstAtteinte(bool AArretEnCours, bool) {
    if (AArretEnCours && !FFinAttente && FActivation) {
        AjouterMessage(SArretApplicationEnCours);
        FFinAttente = true;
    }
    return FFinAttente;
}

void TConditionAttenteActivationServeurHttp::VerifierErreur() {
    if (FEchec)
        throw Exception(FMessages);
}

constexpr int64_t cDelaiVerificationActivationMs = 100;

// ---- Timer -----------------------------------------------------------------------------------

// Wakes the main thread within 1000 ms while steps wait for their conditions, even when nothing
// else happens: its only effect is the wake-up.
class TServeurHttp::TMinuterie {
public:
    explicit TMinuterie(TRef<IReveilThread> AReveil) : FReveil(std::move(AReveil)) {
        FThread = std::thread([this] {
            std::unique_lock v(FMutex);
            while (!FFin) {
                if (!FActive) {
                    FCondition.wait(v, [this] { return FFin || FActive; });
                    continue;
                }
                if (!FCondition.wait_for(v, std::chrono::milliseconds(1000), [this] { return FFin || !FActive; })) {
                    FActive = false;
                    v.unlock();
                    if (FReveil)
                        FReveil->Reveiller();
                    v.lock();
                }
            }
        });
    }
    ~TMinuterie() {
        {
            std::lock_guard v(FMutex);
            FFin = true;
        }
        FCondition.notify_all();
        FThread.join();
    }
    // Called on every pass of the main thread: the timer thread is woken only when the state
    // changes, not once per request.
    void Activer(bool AActive) {
        {
            std::lock_guard v(FMutex);
            if (FActive == AActive)
                return;
            FActive = AActive;
        }
        FCondition.notify_all();
    }

private:
    TRef<IReveilThread> FReveil;
    std::mutex FMutex;
    std::condition_variable FCondition;
    bool FActive = false;
    bool FFin = false;
    std::thread FThread;
};

// ---- Server ----------------------------------------------------------------------------------

namespace {

std::string NomServeurApplication() {
    TRef<IInformationApplication> info;
    if (!TSingletonDictionnaireExtensions::GetDictionnaireExtensions().TryGet(info) || !info)
        return {};
    return info->FormaterNom(4, 0);
}

std::string CheminDuPrefixe(const std::string& APrefixe) {
    const size_t schema = APrefixe.find("://");
    const size_t debut = APrefixe.find('/', schema == std::string::npos ? 0 : schema + 3);
    return debut == std::string::npos ? std::string("/") : APrefixe.substr(debut);
}

} // namespace

TServeurHttp::TServeurHttp(std::string APrefixeUrl, std::string ANomServeur, TRef<IAttente> AAttente)
    : FAttente(std::move(AAttente)), FNomServeur(std::move(ANomServeur)) {
    if (!FAttente)
        FAttente = TSingletonDictionnaireExtensions::Get<IAttente>();
    if (!APrefixeUrl.empty())
        SetPrefixeUrl(std::move(APrefixeUrl));
    if (FNomServeur.empty())
        FNomServeur = NomServeurApplication();
    FMinuterie = std::make_unique<TMinuterie>(Supports<IReveilThread>(FAttente));
    TServicesApplication::Ajouter(this, dsiIdle, psiIndifferent, false);
}

TServeurHttp::~TServeurHttp() {
    FPileParamAbonne.Vider(true);
    FPileParamGestion.Vider(true);
}

void TServeurHttp::Detruire() {
    TRef<TServeurHttp> garde(this);
    Activer(false);
    TServicesApplication::Enlever(this);
    FAbonnes.clear();
    FMinuterie.reset();
}

void TServeurHttp::SetPrefixeUrl(std::string APrefixeUrl) {
    FPrefixeUrl = std::move(APrefixeUrl);
    FCheminPrefixe = CheminDuPrefixe(FPrefixeUrl);
}

uint16_t TServeurHttp::GetPortEcoute() const noexcept {
    return FThread ? FThread->Sequenceur().PortEcoute() : 0;
}

void TServeurHttp::Abonner(TRef<IAbonneServeurHttp> AAbonne) {
    if (AAbonne)
        FAbonnes.push_back(std::move(AAbonne));
}

void TServeurHttp::Desabonner(IAbonneServeurHttp* AAbonne) {
    auto it = std::find_if(FAbonnes.begin(), FAbonnes.end(), [&](const auto& a) { return a.Get() == AAbonne; });
    if (it != FAbonnes.end())
        FAbonnes.erase(it);
}

void TServeurHttp::Diffuser(const std::function<void(IAbonneServeurHttp&)>& AAppel) {
    // A subscriber that raises keeps the others from nothing.
    const std::vector<TRef<IAbonneServeurHttp>> abonnes = FAbonnes;
    for (const auto& a : abonnes) {
        try {
            AAppel(*a);
        } catch (const std::exception&) {
        }
    }
}

void TServeurHttp::Activer(bool AActif) {
    if (AActif == GetActif())
        return;
    TRef<TConditionAttenteActivationServeurHttp> condition = Creer<TConditionAttenteActivationServeurHttp>(AActif);
    Abonner(condition);
    struct TDesabonner {
        TServeurHttp* S;
        IAbonneServeurHttp* A;
        ~TDesabonner() { S->Desabonner(A); }
    } desabonner{this, condition.Get()};
    // The end of the thread itself wakes nobody once its last report is taken: the wait looks
    // again at least every cDelaiVerificationActivationMs.
    if (AActif) {
        DemarrerThread();
        FAttente->Attendre(condition.Get(), cDelaiVerificationActivationMs);
        condition->VerifierErreur();
    } else {
        DemanderArretThread();
        FAttente->Attendre(condition.Get(), cDelaiVerificationActivationMs);
    }
}

void TServeurHttp::DemarrerThread() {
    if (FThread)
        return;
    FThread = new TThreadServeurHttp(Supports<IReveilThread>(FAttente), FPrefixeUrl, TRef<IFabriqueEchangesServeurHttp>(this));
    FThread->Demarrer();
}

void TServeurHttp::DemanderArretThread() {
    if (FThread)
        FThread->DemanderArret();
}

TEchangeServeurHttp* TServeurHttp::CreerEchange() {
    TEchangeServeurHttp* e = CreerObjet<TEchangeServeurHttp>();
    e->SetEnteteReponse(HttpEnteteServer, FNomServeur);
    return e;
}

void TServeurHttp::LibererEchange(TEchangeServeurHttp* AEchange) {
    AEchange->Liberer();
}

void TServeurHttp::AnnulerTraitementsEnCours() {
    TObjetEmpilable* o = nullptr;
    while (FPileParamGestion.TryDepiler(o)) {
        std::unique_ptr<TParamGestionServeurHttp> p(static_cast<TParamGestionServeurHttp*>(o));
        p->NotifierAnnulation();
    }
}

bool TServeurHttp::Executer() {
    FMinuterie->Activer(false);
    const bool fini = FThread && FThread->Termine();
    if (FThread)
        FThread->RecupererParamPourService(FPileParamAbonne, FPileParamGestion);

    TObjetEmpilable* o = nullptr;
    while (FPileParamAbonne.TryDepiler(o)) {
        std::unique_ptr<TParamAbonneSequenceurServeurHttp> p(static_cast<TParamAbonneSequenceurServeurHttp*>(o));
        Diffuser([&](IAbonneServeurHttp& a) { p->InvoquerAbonne(&a); });
    }

    // Not from a nested loop (an activation's wait), where a treatment could be re-entered.
    if (FCompteurReentrance == 1) {
        TObjetEmpilable* marque = nullptr;
        bool remis = false;
        while (FPileParamGestion.TryDepiler(o, marque)) {
            auto* p = static_cast<TParamGestionServeurHttp*>(o);
            bool termine = true;
            try {
                termine = p->InvoquerGestion(this);
            } catch (const std::exception& e) {
                const std::string message = e.what();
                Diffuser([&](IAbonneServeurHttp& a) { a.TraiterErreur(message); });
            }
            if (termine) {
                delete p;
            } else {
                FPileParamGestion.Empiler(p);
                if (!marque)
                    marque = p;
                remis = true;
            }
        }
        if (remis)
            FMinuterie->Activer(true);
    }

    const int32_t compteur = FCompteurReentrance;
    if (!FThread) {
        Diffuser([&](IAbonneServeurHttp& a) { a.TraiterArret(compteur); });
        return true;
    }
    if (fini) {
        TThreadServeurHttp* t = std::exchange(FThread, nullptr);
        t->AttendreFin(DelaiAttenteInfini);
        if (std::exception_ptr ex = t->ExceptionFatale()) {
            try {
                std::rethrow_exception(ex);
            } catch (const std::exception& e) {
                const std::string message = e.what();
                Diffuser([&](IAbonneServeurHttp& a) { a.TraiterErreur(message); });
            } catch (...) {
            }
        }
        t->Liberer();
        // The exchanges still in the queues belonged to that thread's sequencer.
        FPileParamGestion.Vider(true);
        Diffuser([&](IAbonneServeurHttp& a) { a.TraiterArret(compteur); });
        return true;
    }
    return !FThread->Termine();
}

// ---- Connection server -----------------------------------------------------------------------

uint32_t TServeurConnexionHttp::VerbesParDefaut() noexcept {
    return (1u << HttpVerbeGET) | (1u << HttpVerbeHEAD) | (1u << HttpVerbePOST);
}

TServeurConnexionHttp::TServeurConnexionHttp(std::string APrefixeUrl, TRef<TAiguilleurHttp> AAiguilleur,
                                             std::shared_ptr<TGestionnaireCompresseursHttp> ACompresseurs,
                                             std::shared_ptr<TGestionnaireJournauxHttp> AJournaux,
                                             TRef<IImpersonnalisationUtilisateur> AImpersonnalisation,
                                             TRef<ICustomJournal> AJournalExceptions, uint32_t AVerbesAutorises,
                                             TRef<IAttente> AAttente)
    : TServeurHttp(std::move(APrefixeUrl), "", std::move(AAttente)), FAiguilleur(std::move(AAiguilleur)),
      FCompresseurs(std::move(ACompresseurs)), FJournaux(std::move(AJournaux)),
      FJournalExceptions(std::move(AJournalExceptions)),
      FTypesCompressibles{"application/msword", "application/vnd.ms-excel", "application/vnd.ms-powerpoint",
                          "application/x-javascript", "application/json", "application/xhtml+xml", "image/bmp",
                          "image/ico", "image/tiff", "text/css", "text/html", "text/plain"},
      FImpersonnalisation(std::move(AImpersonnalisation)), FVerbesAutorises(AVerbesAutorises) {}

void TServeurConnexionHttp::SetFiltreAdresses(bool AActif, TypeBlocsIp ABlocs) {
    FFiltrageAdresses = AActif;
    FBlocsAutorises = std::move(ABlocs);
}

TEchangeServeurHttp* TServeurConnexionHttp::CreerEchange() {
    TEchangeConnexionHttp* e = CreerObjet<TEchangeConnexionHttp>(FRacine, FGestionnaireErreur);
    e->SetEnteteReponse(HttpEnteteServer, GetNomServeur());
    return e;
}

bool TServeurConnexionHttp::TypeCompressible(const std::string& AType) const {
    return std::find(FTypesCompressibles.begin(), FTypesCompressibles.end(), AType) != FTypesCompressibles.end();
}

void TServeurConnexionHttp::AppliquerPolitiqueConnexion(TEchangeConnexionHttp& AEchange) {
    if (EgalSansCasseAscii(AEchange.GetEnteteRequete(HttpEnteteConnection), "close"))
        AEchange.SetEnteteReponse(HttpEnteteConnection, "close");
    AEchange.SetTypeMime("text/html");
    AEchange.SetCharset("UTF-8");
    AEchange.SetSansCache();
}

void TServeurConnexionHttp::JournaliserException(const char* AEtape, const std::exception& AException) {
    if (!FJournalExceptions)
        return;
    auto objet = std::make_unique<TJSONObject>();
    const Exception* e = dynamic_cast<const Exception*>(&AException);
    objet->AjouterChaine("message", AEtape)
        .AjouterChaine("classException", e ? e->NomClasse() : "Exception")
        .AjouterChaine("messageException", AException.what());
    FJournalExceptions->TracerJSON(std::move(objet));
}

void TServeurConnexionHttp::ExecuterTraitement(TEchangeConnexionHttp& AEchange, ITraitementRequeteHttp& ATraitement) {
    AEchange.SetStatut(200, "OK");
    std::vector<TypeIdLangue> langues;
    const bool langueChangee = FChangementLangue && FChangementLangue->AppliquerLangueRequete(AEchange, langues);
    struct TRestaurer {
        IChangementLangueHttp* C;
        const std::vector<TypeIdLangue>& L;
        bool Actif;
        ~TRestaurer() {
            if (Actif)
                C->RestaurerLangue(L);
        }
    } restaurer{FChangementLangue.Get(), langues, langueChangee};
    ATraitement.Traiter(AEchange, FImpersonnalisation.Get());
    // A treatment that answered an error no longer waits.
    if (AEchange.TraitementEnCoursNonTermine() && AEchange.GetStatut() != 200)
        AEchange.SetTraitementEnCours(nullptr);
}

void TServeurConnexionHttp::TraiterEntetesRequete(TEchangeServeurHttp* AEchangeServeur) {
    auto& e = static_cast<TEchangeConnexionHttp&>(*AEchangeServeur);
    try {
        if (!FAiguilleur)
            throw Exception(SAiguilleurNonAssigne);
        if (!e.GetTraitementEnCours()) {
            e.InitialiserAdresses();
            if (FJournaux)
                FJournaux->EnregistrerPuisLibererEvenement(new TReceptionEnteteRequeteHttp(e));
            if (FTraceTrigger)
                FTraceTrigger->TracerDeclenchement(e.GetNomVerbe(), e);
            AppliquerPolitiqueConnexion(e);
        }
        const uint32_t verbe = e.GetVerbe();
        bool envoyer = true;
        if (FFiltrageAdresses && !e.AdresseAutorisee(FBlocsAutorises)) {
            e.RepondreInterdit();
        } else if (!FRacine.empty() && e.GetCheminRelatif().empty()) {
            e.RepondreDeplacePermanent(e.GetUrlRedirectionRacine());
            return;
        } else if (verbe > 31 || !(FVerbesAutorises & (1u << verbe))) {
            // A known verb this publication refuses is answered here: left to the body step, a
            // GET, HEAD or DELETE outside the set would go out with no status at all.
            if (verbe >= HttpVerbeOPTIONS && verbe < HttpVerbeMaximum) {
                std::string permis;
                for (uint32_t v = HttpVerbeOPTIONS; v < HttpVerbeMaximum; ++v)
                    if (FVerbesAutorises & (1u << v))
                        permis += (permis.empty() ? "" : ", ") + std::string(NomVerbeHttp(v));
                e.RepondreStatut(405, "");
                e.SetEnteteReponse(HttpEnteteAllow, permis);
            }
        } else {
            TRef<ITraitementRequeteHttp> t;
            if (!FAiguilleur->TrouverTraitement(e, t) || !t) {
                e.RepondreNonTrouve();
            } else if (verbe != HttpVerbePOST && verbe != HttpVerbePUT) {
                ExecuterTraitement(e, *t);
                if (e.TraitementEnCoursNonTermine())
                    envoyer = false;
            } else {
                const int64_t longueur = e.GetContentLength();
                if (longueur > t->GetTailleMaxUpload() || !t->VerifierPost(e)) {
                    TSuiviConnexionHttp& suivi = e.GetSuiviConnexion();
                    if (suivi.Erreur.empty())
                        suivi.Erreur = longueur > t->GetTailleMaxUpload()
                                           ? "content-length header trop grand : " + std::to_string(longueur)
                                           : std::string("Echec VerifierPost");
                    e.RepondreInterdit();
                } else {
                    return; // the HTTP thread reads the body
                }
            }
        }
        if (envoyer)
            EnvoyerReponse(e, verbe == HttpVerbeGET || verbe == HttpVerbePOST || verbe == HttpVerbePUT ||
                                  verbe == HttpVerbeDELETE);
        else
            return;
    } catch (const std::exception& ex) {
        e.GetSuiviConnexion().MessageException = ex.what();
        e.RepondreErreurInterne(ex.what());
        e.SetTraitementEnCours(nullptr);
        JournaliserException("TraiterEntetesRequete", ex);
    }
    if (FJournaux && e.GetStatut())
        FJournaux->EnregistrerPuisLibererEvenement(new TEnvoiReponseHttp(e, ""));
}

void TServeurConnexionHttp::TraiterCorpsRequete(TEchangeServeurHttp* AEchangeServeur) {
    auto& e = static_cast<TEchangeConnexionHttp&>(*AEchangeServeur);
    const uint32_t verbe = e.GetVerbe();
    try {
        if (verbe == HttpVerbePOST || verbe == HttpVerbePUT) {
            e.SetStatut(200, "OK");
            if (!e.GetTraitementEnCours()) {
                if (FJournaux)
                    FJournaux->EnregistrerPuisLibererEvenement(
                        new TReceptionDonneesRequeteHttp(e, FJournaux->AvecCorpsRequetes));
                if (FTraceTrigger)
                    FTraceTrigger->TracerDeclenchement("PostedData", e);
            }
            TRef<ITraitementRequeteHttp> t;
            if (FAiguilleur && FAiguilleur->TrouverTraitement(e, t) && t) {
                ExecuterTraitement(e, *t);
                if (e.TraitementEnCoursNonTermine())
                    return;
            } else {
                e.RepondreNonTrouve();
            }
            EnvoyerReponse(e, verbe == HttpVerbePOST);
        } else if (verbe == HttpVerbeGET || verbe == HttpVerbeHEAD || verbe == HttpVerbeDELETE) {
            return;
        } else {
            static const std::string texte = "501 Unimplemented";
            e.SetStatut(501, texte);
            e.SetCorpsReponse(std::vector<uint8_t>(texte.begin(), texte.end()), "text/plain");
        }
    } catch (const std::exception& ex) {
        e.GetSuiviConnexion().MessageException = ex.what();
        e.RepondreErreurInterne(ex.what());
        e.SetTraitementEnCours(nullptr);
        JournaliserException("TraiterCorpsRequete", ex);
    }
    if (FJournaux)
        FJournaux->EnregistrerPuisLibererEvenement(new TEnvoiReponseHttp(e, ""));
}

void TServeurConnexionHttp::EnvoyerReponse(TEchangeConnexionHttp& AEchange, bool AAvecCorps) {
    std::unique_ptr<TFlux> flux = AEchange.PrendreStreamReponse();
    if (!flux && !AEchange.GetTexteReponse().empty()) {
        const std::string& texte = AEchange.GetTexteReponse();
        flux = std::make_unique<TFluxMemoire>(std::vector<uint8_t>(texte.begin(), texte.end()));
        AEchange.SetCharset("UTF-8");
    }
    bool corpsProduit = false;
    if (flux) {
        std::vector<uint8_t> corps;
        bool ok = true;
        const std::string& type = AEchange.GetTypeMime();
        auto lireTout = [](TFlux& AFlux) {
            std::vector<uint8_t> o(static_cast<size_t>(AFlux.GetTaille()));
            AFlux.SetPosition(0);
            if (!o.empty())
                AFlux.LireExactement(o.data(), o.size());
            return o;
        };
        if ((!type.empty() && !TypeCompressible(type)) || !FCompresseurs) {
            corps = lireTout(*flux);
        } else {
            std::unique_ptr<TFluxMemoire> sortie;
            std::string codage;
            bool compresse = false;
            if (FCompresseurs->CompresserStream(*flux, sortie, AEchange, codage, compresse)) {
                corps = lireTout(*sortie);
                if (compresse)
                    AEchange.SetEnteteReponse(HttpEnteteContentEncoding, codage);
            } else {
                AEchange.RepondreNonAcceptable();
                ok = false;
            }
        }
        if (ok) {
            corpsProduit = true;
            if (AAvecCorps) {
                AEchange.SetCorpsReponse(std::move(corps), AEchange.GetEnteteReponse(HttpEnteteContentType));
            } else {
                AEchange.SetEnteteReponse(HttpEnteteContentLength, std::to_string(corps.size()));
            }
        }
    }
    if (AEchange.CorpsReponse().empty()) {
        AEchange.SetTypeMime("");
        AEchange.SetCharset("");
    }
    if (corpsProduit) {
        const std::string& type = AEchange.GetTypeMime();
        if (!type.empty())
            AEchange.SetAutreEnteteReponse(erhXContentTypeOptions, "nosniff");
        if (type == "text/html") {
            if (AEchange.EstHttps() && AEchange.GetAutreEnteteReponse(erhStrictTransportSecurity).empty())
                AEchange.SetAutreEnteteReponse(erhStrictTransportSecurity, "max-age=31536000; includeSubDomains");
            if (AEchange.GetAutreEnteteReponse(ehrReferrerPolicy).empty())
                AEchange.SetAutreEnteteReponse(ehrReferrerPolicy, "strict-origin-when-cross-origin");
        }
    }
}

} // namespace qv
