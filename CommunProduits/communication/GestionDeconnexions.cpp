#include "CommunProduits/communication/GestionDeconnexions.h"

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

constexpr uint32_t CTailleMaxJournalDeconnexionsMo = 5;

const char* Cote(bool AServeur) {
    return AServeur ? "Serveur" : "Client";
}

class TProxyAbonneDeconnexions : public TProxyAppelant<IAbonneDeconnexions> {
public:
    using TProxyAppelant::TProxyAppelant;
    void SurSuppressionIdentifiantImageClient(const TGuid& AIdInterlocuteur,
                                              TRef<IInterlocuteur> AInterlocuteur) override {
        Appeler<&IAbonneDeconnexions::SurSuppressionIdentifiantImageClient>(AIdInterlocuteur, AInterlocuteur);
    }
};

} // namespace

// ---- Journal ----

TJournalGestionDeconnexions::TJournalGestionDeconnexions(const std::string& ADossierDonnees)
    : TJournalHttpPeriodiqueSimple(
          "DebugDeconnexions",
          (std::filesystem::path(ADossierDonnees) / "Journaux" / "GestionDeconnexions" / "*.log").string(),
          CGestionMemoireAutomatique, true, CModeDateLocale, true, CTailleMaxJournalDeconnexionsMo, true) {}

bool TJournalGestionDeconnexions::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (AIID == IJournalGestionDeconnexions::IID) {
        *AObj = static_cast<IJournalGestionDeconnexions*>(this);
        _AddRef();
        return true;
    }
    return TJournalHttpPeriodiqueSimple::ObtenirInterface(AIID, AObj);
}

void TJournalGestionDeconnexions::TracerDemarrerSurveillance(bool AServeur, const TGuid& AGuidSurveillant,
                                                             const TGuid& AGuidInterlocuteur,
                                                             const std::string& AInfo) {
    TracerFormat(
        "TGestionDeconnexions.TAbonneInterlocuteurs%s.DemarrerSurveillance (de \"%s\" sur l'interlocuteur "
        "\"%s\") %s",
        {Cote(AServeur), AGuidSurveillant.ToString(), AGuidInterlocuteur.ToString(), AInfo});
}

void TJournalGestionDeconnexions::TracerArreterSurveillance(bool AServeur, const TGuid& AGuidSurveillant,
                                                            const TGuid& AGuidInterlocuteur,
                                                            const std::string& AInfo) {
    TracerFormat(
        "TGestionDeconnexions.TAbonneInterlocuteurs%s.ArreterSurveillance (de \"%s\" sur l'interlocuteur "
        "\"%s\") %s",
        {Cote(AServeur), AGuidSurveillant.ToString(), AGuidInterlocuteur.ToString(), AInfo});
}

void TJournalGestionDeconnexions::TracerSuppressionIdentifiantImage(const TGuid& AGuid) {
    TracerFormat("TGestionDeconnexions.TAbonneInterlocuteurClient.SurSuppressionIdentifiantImage (%s)",
                 {AGuid.ToString()});
}

void TJournalGestionDeconnexions::TracerNotification(const TGuid& AGuid) {
    TracerFormat("  --> Notification pour interlocuteur %s", {AGuid.ToString()});
}

void TTraceFormatEchangesClientTCP::SurChangementNiveau(int32_t aAncienNiveau, int32_t aNouveauNiveau) {
    TTraceFormatEchanges::SurChangementNiveau(aAncienNiveau, aNouveauNiveau);
    if (aNouveauNiveau != 0)
        Tracer(std::string(45, '-'), 1);
}

// ---- Watches ----

void DeclarerClassesGestionDeconnexions() {
    DeclarerProxyAppelant<IAbonneDeconnexions, TProxyAbonneDeconnexions>();
}

TGuid IdentifiantInterlocuteur(IInterlocuteur* AInterlocuteur) {
    auto* i = dynamic_cast<TInterlocuteur*>(AInterlocuteur);
    return i ? i->GetIdentifiant() : TGuid();
}

void TGestionDeconnexions::TAbonneInterlocuteurs::DemarrerSurveillance(const TGuid& AIdSource,
                                                                       TInterlocuteur& AInterlocuteur,
                                                                       const std::string& AContexte) {
    const TGuid id = AInterlocuteur.GetIdentifiant();
    if (FJournal)
        FJournal->TracerDemarrerSurveillance(FServeur, AIdSource, id, AContexte);
    auto it = FSurveillances.find(id);
    if (it != FSurveillances.end()) {
        it->second.ListeIdsInterlocuteursSource.push_back(AIdSource);
        return;
    }
    FSurveillances[id] = {TRef<TInterlocuteur>(&AInterlocuteur), {AIdSource}};
    AInterlocuteur.AjouterAbonne(this, false);
}

void TGestionDeconnexions::TAbonneInterlocuteurs::ArreterSurveillance(const TGuid& AIdSource,
                                                                      const TGuid& AIdInterlocuteur,
                                                                      const std::string& AContexte) {
    if (FJournal)
        FJournal->TracerArreterSurveillance(FServeur, AIdSource, AIdInterlocuteur, AContexte);
    auto it = FSurveillances.find(AIdInterlocuteur);
    if (it == FSurveillances.end())
        return;
    std::vector<TGuid>& sources = it->second.ListeIdsInterlocuteursSource;
    auto s = std::find(sources.begin(), sources.end(), AIdSource);
    if (s == sources.end())
        return;
    if (sources.size() > 1) {
        sources.erase(s);
        return;
    }
    TRef<TInterlocuteur> image = it->second.Interlocuteur;
    FSurveillances.erase(it);
    image->RetirerAbonne(this);
}

void TGestionDeconnexions::TAbonneInterlocuteurs::Liberer() {
    std::map<TGuid, TypeInfosSurveillance> surveillances = std::move(FSurveillances);
    FSurveillances.clear();
    for (auto& [id, infos] : surveillances)
        infos.Interlocuteur->RetirerAbonne(this);
}

void TGestionDeconnexions::TAbonneInterlocuteurClient::SurSuppressionIdentifiantImage(
    const TGuid& AIdentifiant) {
    if (FJournal)
        FJournal->TracerSuppressionIdentifiantImage(AIdentifiant);
    // The watches stay: the subscribers end them.
    std::vector<TRef<TInterlocuteur>> concernes;
    for (const auto& [id, infos] : FSurveillances)
        if (std::find(infos.ListeIdsInterlocuteursSource.begin(), infos.ListeIdsInterlocuteursSource.end(),
                      AIdentifiant) != infos.ListeIdsInterlocuteursSource.end())
            concernes.push_back(infos.Interlocuteur);
    for (const TRef<TInterlocuteur>& image : concernes) {
        if (FJournal)
            FJournal->TracerNotification(image->GetIdentifiant());
        if (TRef<IAbonneDeconnexions> d = Diffuseur<IAbonneDeconnexions>(*FAbonnes))
            d->SurSuppressionIdentifiantImageClient(AIdentifiant, TRef<IInterlocuteur>(image.Get()));
    }
}

TGestionDeconnexions::TGestionDeconnexions(TRef<IJournalGestionDeconnexions> AJournal)
    : TImplemente(true), FJournal(std::move(AJournal)) {
    DeclarerClassesGestionDeconnexions();
    FAbonnes = CreerInvocateurMultiple<IAbonneDeconnexions>(geiPoursuivre);
    FSurveillant = Creer<TAbonneInterlocuteurClient>(FJournal, false, FAbonnes);
}

TGestionDeconnexions::~TGestionDeconnexions() {
    LibererSurveillances();
}

void TGestionDeconnexions::DemarrerSurveillance(const TGuid& AIdSource, IInterlocuteur* AInterlocuteur,
                                                const std::string& AContexte) {
    auto* image = dynamic_cast<TInterlocuteur*>(AInterlocuteur);
    if (!image)
        throw EInvalidCast("Transtypage de classe incorrect");
    if (!FSurveillant)
        FSurveillant = Creer<TAbonneInterlocuteurClient>(FJournal, false, FAbonnes);
    FSurveillant->DemarrerSurveillance(AIdSource, *image, AContexte);
}

void TGestionDeconnexions::ArreterSurveillance(const TGuid& AIdSource, const TGuid& AIdInterlocuteur,
                                               const std::string& AContexte) {
    if (FSurveillant)
        FSurveillant->ArreterSurveillance(AIdSource, AIdInterlocuteur, AContexte);
    else if (FJournal)
        FJournal->TracerArreterSurveillance(false, AIdSource, AIdInterlocuteur, AContexte);
}

void TGestionDeconnexions::LibererSurveillances() {
    if (TRef<TAbonneInterlocuteurClient> s = std::exchange(FSurveillant, {}))
        s->Liberer();
}

} // namespace qv
