#include "web-server/sessions/DialogueServeurSessionHttp.h"

#include "CommunProduits/base/ObjetJSON.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/project/ListeJournauxHttp.h"
#include "web-server/sessions/DispatchRequetesAjax.h"
#include "web-server/sessions/EnveloppeEchange.h"
#include "web-server/sessions/SessionHttp.h"

namespace qv {

using plateforme::TObjetJson;

namespace {

uint32_t GIdSaisie = 1;

TRef<IAdministrationJournal> JournalSession(TSessionHttp& ASession, const char* ANom) {
    const TRef<IListeJournauxHttp>& journaux = ASession.ListeJournaux();
    return journaux ? journaux->GetJournal(ANom) : TRef<IAdministrationJournal>();
}

void Ecrire(const TRef<IAdministrationJournal>& AJournal, const TJSONObject& ALigne) {
    if (AJournal)
        AJournal->TracerJSON(std::make_unique<TJSONObject>(ALigne));
}

// The condition of an exchange parked until the data server answers.
class TConditionAttenteEchangeDialogueServeur
    : public TImplemente<TConditionAttenteEchangeConnexionHttp, IAttenteEchangeIDSaisie> {
public:
    TConditionAttenteEchangeDialogueServeur(TEchangeServeurHttp* AEchange,
                                            TRef<IReferenceIndirecte<TSessionHttp>> ASession,
                                            uint32_t AIdSaisie, int64_t ATickDebut)
        : TImplemente(AEchange, TDialogueServeurSessionHttp::CDelaiAttenteEchange),
          FSession(std::move(ASession)), FIdSaisie(AIdSaisie), FTickDebut(ATickDebut) {}
    bool EstEnAttente() override {
        TSessionHttp* s = FSession->Get();
        TDialogueServeurSessionHttp* d =
            s ? s->ObjetsParClasse().Get_<TDialogueServeurSessionHttp>(true) : nullptr;
        return d && d->AttendReponse(FIdSaisie);
    }
    uint32_t GetIdSaisie() override { return FIdSaisie; }
    int64_t GetTickDebutAttente() override { return FTickDebut; }

private:
    TRef<IReferenceIndirecte<TSessionHttp>> FSession;
    uint32_t FIdSaisie;
    int64_t FTickDebut;
};

} // namespace

// The data server's answer, brought back to the session if it still lives.
class TDialogueServeurSessionHttp::TCallback
    : public TImplemente<TObjetInterfacable, ICallbackSaisiePontrel, ICallbackConsultationPontrel> {
public:
    TCallback(TSessionHttp& ASession, uint32_t AIdSaisie, std::function<void(bool)> ASurReponse)
        : FSession(ASession.ReferenceIndirecte()), FNumeroSession(ASession.GetNumero()), FIdSaisie(AIdSaisie),
          FSaisie(JournalSession(ASession, "Saisie")), FSurReponse(std::move(ASurReponse)) {}
    void Saisie(const std::string& AJSON, const std::vector<uint8_t>& AContenu) override {
        Reponse(AJSON, AContenu);
    }
    void Consultation(const std::string& AJSON, const std::vector<uint8_t>& AContenu) override {
        Reponse(AJSON, AContenu);
    }

private:
    void Reponse(const std::string& AJSON, const std::vector<uint8_t>& AContenu) {
        try {
            TSessionHttp* s = FSession->Get();
            TDialogueServeurSessionHttp* d =
                s ? s->ObjetsParClasse().Get_<TDialogueServeurSessionHttp>(true) : nullptr;
            if (d)
                d->ReceptionReponseSaisiePontrel(FIdSaisie, AJSON, AContenu);
            else {
                TJSONObject l;
                l.AjouterChaine("message",
                                "[ECHEC] TCallbackDialogue Reponse serveur - La session n'existe plus")
                    .AjouterBooleen("error", true)
                    .AjouterEntier("session", FNumeroSession)
                    .AjouterEntier("idSaisie", FIdSaisie);
                Ecrire(FSaisie, l);
            }
            if (FSurReponse)
                FSurReponse(true);
        } catch (const std::exception&) {
            // The remote-invocation layer must not see the session's faults.
        }
    }

    TRef<IReferenceIndirecte<TSessionHttp>> FSession;
    uint32_t FNumeroSession;
    uint32_t FIdSaisie;
    TRef<IAdministrationJournal> FSaisie;
    std::function<void(bool)> FSurReponse;
};

std::unique_ptr<TObjetJson> CreerParametresAttente(bool ASansBlocageInterface, int32_t ADelaiEnS,
                                                   int64_t ATickDebut, bool ARepeterContenuRequete,
                                                   bool AAvecDeserialisation, int64_t AMaintenant) {
    auto o = std::make_unique<TObjetJson>();
    if (ASansBlocageInterface)
        o->Ajouter("sansBlocageInterface", std::make_unique<plateforme::TBooleenJson>(true));
    if (ADelaiEnS > 0)
        o->Ajouter("delai", std::make_unique<plateforme::TNombreJson>(int64_t{ADelaiEnS}));
    o->Ajouter("date", std::make_unique<plateforme::TNombreJson>(ATickDebut <= 0 ? AMaintenant : ATickDebut));
    if (ARepeterContenuRequete)
        o->Ajouter("repeterRequete", std::make_unique<plateforme::TBooleenJson>(true));
    if (AAvecDeserialisation)
        o->Ajouter("deserialisation", std::make_unique<plateforme::TBooleenJson>(true));
    return o;
}

uint32_t TDialogueServeurSessionHttp::NouvelIdSaisie() {
    return GIdSaisie++;
}

TDialogueServeurSessionHttp::TDialogueServeurSessionHttp(TSessionHttp& ASession,
                                                         std::function<void(bool)> ASurReponse)
    : FSession(&ASession), FSurReponse(std::move(ASurReponse)),
      FNettoyage(ASession, [this] { NettoyagePile(); }) {}

TDialogueServeurSessionHttp::~TDialogueServeurSessionHttp() = default;

bool TDialogueServeurSessionHttp::SessionAvecBase() const {
    return FSession->GetBase() != nullptr;
}

int64_t TDialogueServeurSessionHttp::Tick() const {
    return FSession->Parametres().Horloge.Compteur();
}

void TDialogueServeurSessionHttp::Journaliser(const char* AJournal, TJSONObject& ALigne) {
    Ecrire(JournalSession(*FSession, AJournal), ALigne);
}

void TDialogueServeurSessionHttp::SignalerReponse(bool AReussite) {
    if (FSurReponse)
        FSurReponse(AReussite);
}

bool TDialogueServeurSessionHttp::AttendReponse(uint32_t AIdSaisie) const noexcept {
    return FSaisieEnCours && FSaisieEnCours->IdSaisie == AIdSaisie && !FSaisieEnCours->Reponse;
}

void TDialogueServeurSessionHttp::CreerSaisieEnCours(TEchangeConnexionHttp& AEchange,
                                                     TParametresHttpRequeteCP& AParametres,
                                                     const std::string& AGenreSaisie,
                                                     int64_t ADureeDeVieReponse, bool AAvecTrace,
                                                     uint32_t AId) {
    auto s = std::make_unique<TReponseSaisieHttp>();
    if (const TObjetJson* racine = AParametres.JSONRacineParametres())
        s->JSONRacineParametres = racine->ClonerObjet();
    s->AdresseClient = AEchange.GetAdresseClientComplete();
    s->AvecTrace = AAvecTrace;
    s->NomTrace = AGenreSaisie;
    s->NomRequete = AParametres.NomRequete();
    s->TickcountMax = Tick() + (ADureeDeVieReponse ? ADureeDeVieReponse : CDureeVieReponseParDefaut);
    s->IdSaisie = AId;
    FSaisieEnCours = std::move(s);
}

void TDialogueServeurSessionHttp::AttendreReponse(TEchangeConnexionHttp& AEchange, uint32_t AId,
                                                  int64_t ATickDebutAttente) {
    auto condition = Creer<TConditionAttenteEchangeDialogueServeur>(&AEchange, FSession->ReferenceIndirecte(),
                                                                    AId, ATickDebutAttente);
    AEchange.Extensions().Ajouter<IAttenteEchangeIDSaisie>(TRef<IAttenteEchangeIDSaisie>(condition.Get()));
    AEchange.SetTraitementEnCours(TRef<IConditionAttenteEchangeServeurHttp>(condition.Get()));
}

bool TDialogueServeurSessionHttp::ConsultationPontrel(TEchangeConnexionHttp& AEchange,
                                                      TParametresHttpRequeteCP& AParametres,
                                                      const std::string& AGenreSaisie,
                                                      TRef<TDictionnaireFlux> AFlux,
                                                      int64_t ADureeDeVieReponse, bool AAccepterEnModeDemo,
                                                      bool AAvecTrace, uint32_t& AIdSaisie) {
    AIdSaisie = 0;
    if (FModeDemo && !AAccepterEnModeDemo)
        return true;
    if (!SessionAvecBase())
        return false;
    try {
        AIdSaisie = NouvelIdSaisie();
        if (AAvecTrace) {
            TJSONObject l;
            l.AjouterChaine("message", "ConsultationAvecReponse")
                .AjouterChaine("genreSaisie", AGenreSaisie)
                .AjouterEntier("idSaisie", AIdSaisie)
                .AjouterEntier("session", FSession->GetNumero());
            Journaliser("Saisie", l);
        }
        CreerSaisieEnCours(AEchange, AParametres, AGenreSaisie, ADureeDeVieReponse, AAvecTrace, AIdSaisie);
        TransmettreConsultation(Creer<TCallback>(*FSession, AIdSaisie, FSurReponse),
                                AParametres.SerialiserPourServeur(), AFlux);
        AttendreReponse(AEchange, AIdSaisie, AParametres.TickDebutAttente());
        return true;
    } catch (const std::exception&) {
        TJSONObject l;
        l.AjouterChaine("message", "[ECHEC] Exception ConsultationAvecReponse")
            .AjouterBooleen("error", true)
            .AjouterChaine("genreSaisie", AGenreSaisie)
            .AjouterEntier("idSaisie", AIdSaisie);
        Journaliser("Saisie", l);
        return false;
    }
}

bool TDialogueServeurSessionHttp::SaisiePontrel(TEchangeConnexionHttp& AEchange,
                                                TParametresHttpRequeteCP& AParametres, bool AAttendreReponse,
                                                TRef<TDictionnaireFlux> AFlux,
                                                const std::string& AGenreSaisie, int64_t ADureeDeVieReponse,
                                                bool AAvecTrace, uint32_t& AIdSaisie) {
    AIdSaisie = 0;
    if (FSession->EstModeExclusif() || !SessionAvecBase())
        return false;
    if (FModeDemo)
        return true;
    try {
        AIdSaisie = NouvelIdSaisie();
        if (AAvecTrace) {
            TJSONObject l;
            l.AjouterChaine("message", AAttendreReponse ? "SAISIE" : "SAISIE (Sans reponse serveur)")
                .AjouterChaine("genreSaisie", AGenreSaisie)
                .AjouterEntier("idSaisie", AIdSaisie)
                .AjouterEntier("session", FSession->GetNumero());
            Journaliser("Saisie", l);
        }
        TRef<ICallbackSaisiePontrel> callback;
        if (AAttendreReponse) {
            CreerSaisieEnCours(AEchange, AParametres, AGenreSaisie, ADureeDeVieReponse, AAvecTrace,
                               AIdSaisie);
            callback = Creer<TCallback>(*FSession, AIdSaisie, FSurReponse);
        }
        TransmettreSaisie(callback, AParametres.SerialiserPourServeur(), AFlux);
        if (AAttendreReponse)
            AttendreReponse(AEchange, AIdSaisie, AParametres.TickDebutAttente());
        return true;
    } catch (const std::exception&) {
        TJSONObject l;
        l.AjouterChaine("message", "[ECHEC] Exception SaisieAvecReponse")
            .AjouterBooleen("error", true)
            .AjouterChaine("genreSaisie", AGenreSaisie)
            .AjouterEntier("idSaisie", AIdSaisie);
        Journaliser("Saisie", l);
        return false;
    }
}

bool TDialogueServeurSessionHttp::ReceptionReponseSaisiePontrel(uint32_t AIdSaisie,
                                                                const std::string& AChaineJSON,
                                                                const std::vector<uint8_t>& AContenuReponse) {
    if (!FSaisieEnCours || FSaisieEnCours->IdSaisie != AIdSaisie) {
        TJSONObject l;
        l.AjouterChaine("message", "  -> [ECHEC] Reponse serveur (Expiration saisie)")
            .AjouterBooleen("error", true)
            .AjouterBooleen("reponse", true)
            .AjouterBooleen("expiration", true)
            .AjouterEntier("idSaisie", AIdSaisie)
            .AjouterEntier("session", FSession->GetNumero());
        Journaliser("Saisie", l);
        return true;
    }
    auto reponse = std::make_unique<TReponseServeur>();
    reponse->JSONReponse = LireObjetJsonEchange(AChaineJSON, FSession->Parametres().ProfondeurMaxJson);
    reponse->Contenu = AContenuReponse;
    bool trace = FSaisieEnCours->AvecTrace;
    std::vector<std::string> logs;
    if (const TObjetJson* o = reponse->JSONReponse.get()) {
        if (const plateforme::TValeurJson* v = o->Trouver("Reponse_Log");
            v && v->Type() == plateforme::TypeValeurJson::Tableau) {
            const auto& t = static_cast<const plateforme::TTableauJson&>(*v);
            for (size_t i = 0; i < t.Nombre(); ++i)
                if (t.Element(i).Type() == plateforme::TypeValeurJson::Chaine) {
                    logs.push_back("LOG - " +
                                   static_cast<const plateforme::TChaineJson&>(t.Element(i)).Valeur());
                    trace = true;
                }
        }
        if (const TObjetJson* e = ObjetMembre(*o, "Message_Exception")) {
            reponse->Exception = true;
            TJSONObject l;
            l.AjouterChaine("message", "[ECHEC] Erreur remontée par le serveur")
                .AjouterChaine("genreSaisie", FSaisieEnCours->NomTrace)
                .AjouterEntier("session", FSession->GetNumero())
                .AjouterEntier("idSaisie", AIdSaisie)
                .AjouterChaine("messageException", TexteMembre(*e, "L"));
            Journaliser("ErreursSaisie", l);
            int64_t genre = 0;
            // A ciphered article the session could not have made: the session ends.
            if (EntierMembre(*e, "G", genre) && genre == ges_ExceptionCryptageArticle)
                FSession->Fermer();
        }
    }
    if (trace) {
        TJSONObject l;
        l.AjouterBooleen("reponse", true)
            .AjouterChaine("message", reponse->Exception ? "  -> Reponse serveur >>> EXCEPTION SAISIE"
                                                         : "  -> Reponse serveur")
            .AjouterChaine("genreSaisie", FSaisieEnCours->NomTrace)
            .AjouterEntier("idSaisie", AIdSaisie)
            .AjouterEntier("session", FSession->GetNumero());
        if (reponse->Exception)
            l.AjouterBooleen("exceptionServeur", true);
        if (!logs.empty()) {
            TJSONArray a;
            for (const std::string& s : logs)
                a.AjouterChaine(s);
            l.AjouterTableau("logsServeur", &a);
        }
        Journaliser("Saisie", l);
    }
    FSaisieEnCours->Reponse = std::move(reponse);
    return true;
}

bool TDialogueServeurSessionHttp::DemandeClientReponseServeur(TEchangeConnexionHttp& AEchange,
                                                              TParametresHttpRequeteCP& AParametres) {
    uint32_t id = 0;
    TRef<IAttenteEchangeIDSaisie> attente;
    if (AEchange.Extensions().TryGet(attente) && attente)
        id = attente->GetIdSaisie();
    else if (const TObjetJson* d = AParametres.JSONDonneesAttente()) {
        int64_t n = 0;
        if (EntierMembre(*d, "IdSaisie", n) && n > 0 && n <= UINT32_MAX)
            id = static_cast<uint32_t>(n);
    }
    auto refus = [&](const char* AMessage, bool AAvecGenre) {
        TJSONObject l;
        l.AjouterChaine("message", AMessage)
            .AjouterBooleen("error", true)
            .AjouterBooleen("reponse", true)
            .AjouterBooleen("expiration", true)
            .AjouterBooleen("demandeClient", true)
            .AjouterEntier("idSaisie", id);
        if (AAvecGenre && FSaisieEnCours)
            l.AjouterChaine("genreSaisie", FSaisieEnCours->NomTrace);
        Journaliser("Saisie", l);
        FSaisieEnCours.reset();
        AParametres.CreerReponseErreur("");
        return false;
    };
    constexpr const char* CIdPerdu =
        "    <- [ECHEC] Demande client (Expiration saisie) - IDSaisie n'existe plus";
    if (!FSaisieEnCours || FSaisieEnCours->IdSaisie != id || id == 0)
        return refus(CIdPerdu, false);
    if (FSaisieEnCours->Reponse) {
        std::unique_ptr<TReponseSaisieHttp> saisie = std::move(FSaisieEnCours);
        AParametres.SetReponseServeur(std::move(saisie->Reponse->JSONReponse),
                                      std::move(saisie->JSONRacineParametres),
                                      std::move(saisie->Reponse->Contenu));
        return true;
    }
    if (FSaisieEnCours->EstExpiree(Tick(), false)) {
        refus("    <- [ECHEC] Demande client (Expiration saisie) - Pas de reponse du serveur dans les temps",
              true);
        SignalerReponse(false);
        return false;
    }
    if (AEchange.GetTraitementEnCours()) {
        auto o = std::make_unique<TObjetJson>();
        o->Ajouter("ParametresAtt",
                   CreerParametresAttente(false, 0, attente ? attente->GetTickDebutAttente() : 0, false,
                                          false, Tick()));
        auto donnees = std::make_unique<TObjetJson>();
        donnees->Ajouter("IdSaisie", std::make_unique<plateforme::TNombreJson>(int64_t{id}));
        o->Ajouter("Donnees", std::move(donnees));
        AParametres.AjouterReponseRepetitionAttente(std::move(o));
        AEchange.SetTraitementEnCours({});
        return false;
    }
    AttendreReponse(AEchange, id, AParametres.TickDebutAttente());
    return false;
}

void TDialogueServeurSessionHttp::NettoyagePile() {
    if (!FSaisieEnCours || !FSaisieEnCours->EstExpiree(Tick(), true))
        return;
    const bool avecReponse = FSaisieEnCours->Reponse != nullptr;
    TJSONObject l;
    l.AjouterChaine("message",
                    avecReponse ? "  [ECHEC] NettoyagePile (Expiration saisie - avec reponse du serveur)"
                                : "  [ECHEC] NettoyagePile (Expiration saisie - Pas de reponse du serveur)")
        .AjouterBooleen("error", true)
        .AjouterBooleen("expiration", true)
        .AjouterBooleen("reponse", avecReponse)
        .AjouterChaine("genreSaisie", FSaisieEnCours->NomTrace)
        .AjouterEntier("idSaisie", FSaisieEnCours->IdSaisie);
    Journaliser("Saisie", l);
    FSaisieEnCours.reset();
    if (!avecReponse)
        SignalerReponse(false);
}

} // namespace qv
