#include "web-server/sessions/DispatchRequetesAjax.h"

#include "web-server/sessions/EnveloppeEchange.h"

namespace qv {

using namespace plateforme;

TParametresHttpRequeteCP::TParametresHttpRequeteCP(TSessionHttp* ASession, TParametresAppelFonction* AEnveloppe,
                                                   int64_t ATick)
    : FSession(ASession), FEnveloppe(AEnveloppe), FTickDebutAttente(ATick), FReponse(std::make_unique<TObjetJson>()),
      FSignatureReponse(std::make_unique<TObjetJson>()), FReponseNonChiffre(std::make_unique<TObjetJson>()) {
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
    if (FSignatureReponse->Nombre() > 0)
        racine->Ajouter("Signature", std::move(FSignatureReponse));
    if (FReponseSignatureAttente)
        racine->Ajouter("SignatureAttente", std::move(FReponseSignatureAttente));
    return racine;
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
