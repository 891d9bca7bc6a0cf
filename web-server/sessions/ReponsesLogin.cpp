#include "web-server/sessions/ReponsesLogin.h"

namespace qv {

TGestionReponseLogin::TGestionReponseLogin(TRef<IGestionGlobaleEvenements> AEvenements, TRef<IInterface> ACompagnon)
    : FEvenements(std::move(AEvenements)), FCompagnon(std::move(ACompagnon)) {
    FEvenements->GetGestionnaireInvocateurs().GetInvocateur<TEvenementReponseLoginClient>().Abonner(Abonnement());
}

TGestionReponseLogin::~TGestionReponseLogin() {
    if (auto* invocateur = FEvenements->GetGestionnaireInvocateurs().InvocateurExistant<TEvenementReponseLoginClient>())
        invocateur->Desabonner(Abonnement());
}

void TGestionReponseLogin::Relayer(void* AObjet, uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur,
                                   TypeStatutConnexion AStatutDemande, TypeStatutConnexion AStatutObtenu,
                                   bool ARetrogradeEnConsult, TypeResultatReponseLogin AResultat,
                                   const std::string& AMessage) {
    static_cast<TGestionReponseLogin*>(AObjet)->SurReponseLogin(AGenreUtilisateur, AIdentUtilisateur, AStatutDemande,
                                                                AStatutObtenu, ARetrogradeEnConsult, AResultat,
                                                                AMessage);
}

TEvenementReponseLoginClient::Invocateur::TCallback TGestionReponseLogin::Abonnement() {
    return {&TGestionReponseLogin::Relayer, this};
}

} // namespace qv
