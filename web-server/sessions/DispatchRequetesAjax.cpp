#include "web-server/sessions/DispatchRequetesAjax.h"

#include "web-server/sessions/EnveloppeEchange.h"

namespace qv {

using namespace plateforme;

TParametresHttpRequeteCP::TParametresHttpRequeteCP(TSessionHttp* ASession, TParametresAppelFonction* AEnveloppe,
                                                   int64_t ATick)
    : FSession(ASession), FEnveloppe(AEnveloppe), FTickDebutAttente(ATick), FReponse(std::make_unique<TObjetJson>()),
      FSignatureReponse(std::make_unique<TObjetJson>()), FReponseNonChiffre(std::make_unique<TObjetJson>()),
      FParametresZEZ(std::make_unique<TObjetJson>()) {
    if (!AEnveloppe)
        return;
    FNomRequete = AEnveloppe->NomFonction;
    FParametresData = AEnveloppe->JSONFichiers();
    FRacineParametres = AEnveloppe->JSONDonnees();
    if (!FRacineParametres)
        return;
    FSignature = ObjetMembre(*FRacineParametres, "Signature");
    FParametres = ObjetMembre(*FRacineParametres, "data");
    FSignatureAttente = ObjetMembre(*FRacineParametres, "SignatureAttente");
    if (FSignatureAttente) {
        FEstUneAttente = true;
        if (const TObjetJson* att = ObjetMembre(*FSignatureAttente, "ParametresAtt")) {
            int64_t date = 0;
            if (BooleenMembre(*att, "_mo_"))
                FEstUneAttente = false;
            else if (EntierMembre(*att, "date", date))
                FTickDebutAttente = date;
        }
        FDonneesAttente = ObjetMembre(*FSignatureAttente, "Donnees");
    }
}

void TParametresHttpRequeteCP::AjouterReponseRepetitionAttente(std::unique_ptr<TObjetJson> AObjet) {
    FEstReponseRepetitionAttente = AObjet != nullptr;
    FReponseSignatureAttente = std::move(AObjet);
}

void TParametresHttpRequeteCP::CreerReponseErreur(const std::string& AMessage) {
    FSignatureReponse->Ajouter("Erreur", std::make_unique<TBooleenJson>(true));
    if (!AMessage.empty())
        FSignatureReponse->Ajouter("MessageErreur", std::make_unique<TChaineJson>(AMessage));
}

std::unique_ptr<TObjetJson> TParametresHttpRequeteCP::PrendreRacineReponse() {
    if (!FReponse)
        return nullptr;
    auto racine = std::make_unique<TObjetJson>();
    racine->Ajouter("nom", std::make_unique<TChaineJson>(FNomRequete));
    racine->Ajouter("data", std::move(FReponse));
    if (FRapportSaisie)
        racine->Ajouter("RapportSaisie", std::move(FRapportSaisie));
    if (FReponseSignatureAttente)
        racine->Ajouter("SignatureAttente", std::move(FReponseSignatureAttente));
    if (FSignatureReponse->Nombre() > 0)
        racine->Ajouter("Signature", std::move(FSignatureReponse));
    for (auto& [nom, valeur] : FMembresRacine)
        racine->Ajouter(nom, std::move(valeur));
    FMembresRacine.clear();
    return racine;
}

std::string TParametresHttpRequeteCP::SerialiserPourServeur() const {
    TObjetJson racine;
    bool avecInfos = false;
    if (FRacineParametres)
        for (size_t i = 0; i < FRacineParametres->Nombre(); ++i) {
            const std::string& nom = FRacineParametres->Nom(i);
            if (nom == "InfosSaisie") {
                if (!avecInfos)
                    racine.Ajouter(nom, FParametresZEZ->Cloner());
                avecInfos = true;
            } else if (nom != "fichiers")
                racine.Ajouter(nom, FRacineParametres->Valeur(i).Cloner());
        }
    if (!avecInfos)
        racine.Ajouter("InfosSaisie", FParametresZEZ->Cloner());
    if (FParametresData)
        if (const TValeurJson* fichiers = FParametresData->Trouver("fichiers"))
            racine.Ajouter("fichiers", fichiers->Cloner());
    return TexteJson(racine);
}

void TParametresHttpRequeteCP::SetReponseServeur(std::unique_ptr<TObjetJson> AReponse,
                                                 std::unique_ptr<TObjetJson> AParametresSaisie,
                                                 std::vector<uint8_t> AContenu) {
    FParametresSaisie = std::move(AParametresSaisie);
    if (FParametresSaisie)
        if (const TObjetJson* data = ObjetMembre(*FParametresSaisie, "data"))
            FParametres = data;
    FReponseServeurContenu = std::move(AContenu);
    FReponseServeur = std::move(AReponse);
    FReponseServeurZEZ = nullptr;
    FRapportSaisie.reset();
    if (!FReponseServeur)
        return;
    if (const TObjetJson* reponse = ObjetMembre(*FReponseServeur, "Reponse")) {
        FRapportSaisie = reponse->ClonerObjet();
        if (BooleenMembre(*FReponseServeur, "Erreur_Saisie"))
            FRapportSaisie->Ajouter("_erreurSaisie_", std::make_unique<TBooleenJson>(true));
        if (const TValeurJson* titre = FReponseServeur->Trouver("titre_Messages_Erreur");
            titre && titre->Type() == TypeValeurJson::Chaine)
            FRapportSaisie->Ajouter("titre_Messages_Erreur", titre->Cloner());
        const TValeurJson* messages = FReponseServeur->Trouver("Messages_Erreur");
        if (messages && messages->Type() == TypeValeurJson::Tableau) {
            auto textes = std::make_unique<TTableauJson>();
            const auto& t = static_cast<const TTableauJson&>(*messages);
            for (size_t i = 0; i < t.Nombre(); ++i)
                if (t.Element(i).Type() == TypeValeurJson::Chaine)
                    textes->Ajouter(t.Element(i).Cloner());
            FRapportSaisie->Ajouter("_messagesErreur_", std::move(textes));
        }
    }
    FReponseServeurZEZ = ObjetMembre(*FReponseServeur, "Reponse_ZEZ");
}

void TAiguilleurRequetesAjax::AjouterRequete(TRef<ICustomRequeteHttp> ARequete) {
    if (ARequete)
        FDictionnaireRequetes[ARequete->GetNom()] = std::move(ARequete);
}

bool TAiguilleurRequetesAjax::Executer(const std::string& ANom, TParametresHttpRequeteCP& AParametres) {
    const auto i = FDictionnaireRequetes.find(ANom);
    if (i == FDictionnaireRequetes.end() || !i->second)
        return false;
    TRef<ICustomRequeteHttp> requete = i->second;
    try {
        requete->Executer(AParametres);
    } catch (...) {
        requete->TerminerExecution(AParametres);
        throw;
    }
    requete->TerminerExecution(AParametres);
    return true;
}

} // namespace qv
