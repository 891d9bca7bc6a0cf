// The account-related replies of TUtilitaireHttpDiversCP: the password rules and the reconnection
// tokens of the applications.
#include "CommunProduits/security/CryptageInternet.h"
#include "web-server/core/SecurisationCompte.h"
#include "web-server/sessions/DispatchRequetesAjax.h"
#include "web-server/sessions/JSONUtilitaire.h"
#include "web-server/sessions/SecretsAuthentification.h"
#include "web-server/sessions/SessionHttp.h"
#include "web-server/sessions/UtilitairesWeb.h"

namespace qv {

using plateforme::TChaineJson;
using plateforme::TNombreJson;
using plateforme::TObjetJson;

void TUtilitaireHttpDiversCP::ConstruireJSONReglesSaisieMotDePasse(TParametresHttpRequeteCP& AParametres) {
    TSessionHttp& session = *AParametres.Session();
    TDictionnaireExtensions* extensions = session.ExtensionsServeur();
    if (!extensions)
        throw Exception("Politique de sécurité indisponible");
    const TypePolitiqueSecurite politique = extensions->Get<IAccesBaseSecurisationCompte>()->GetPolitiqueSecurite(
        static_cast<TypeGenreIndividuAuthentifiable>(session.GetGenreUtilisateur()));
    TypeEnsemble<uint32_t> regles;
    for (uint32_t o = OGMDP_AvecAuMoinsUneLettre; o <= OGMDP_AvecControleIdentifiantDifferent; ++o)
        if (politique.OptionsGenerationMotDePasse.Contient(static_cast<TypeOptionGenerationMotDePasse>(o)))
            regles.Ajouter(o);
    auto objet = std::make_unique<TObjetJson>();
    objet->Ajouter("min", std::make_unique<TNombreJson>(static_cast<int64_t>(politique.TailleMinMotDePasse)));
    objet->Ajouter("max", std::make_unique<TNombreJson>(int64_t{32}));
    objet->Ajouter("regles", TJSONUtilitaire::CreerEnsembleNombre(regles));
    AParametres.JSONReponse().Ajouter("reglesSaisieMDP", std::move(objet));
}

void TUtilitaireHttpDiversCP::CreationJetonAppli(TParametresHttpRequeteCP& AParametres,
                                                 const TypeSecretAuthentification& ASecretAuth,
                                                 std::string& AUuidAppliMobile, std::string& AJetonConnexionAppliMobile,
                                                 std::string& AJetonConnexionAuto) {
    AUuidAppliMobile.clear();
    AJetonConnexionAppliMobile.clear();
    AJetonConnexionAuto.clear();
    TSessionHttp& session = *AParametres.Session();
    const bool nouveau = !session.EstModeExclusif();
    // The token opens the account without its password: only its holder's password opens it.
    auto chiffrer = [&](const std::string& AJeton) {
        return TCryptageHttp::EncrypterDonnees(AJeton, ValeurEnClairOuVide(ASecretAuth.GetEmpreinteMotDePasse()),
                                               session.Parametres().VecteurDonneesConnexion, false, TCryptageHttp::AvecAES,
                                               false);
    };
    if (session.DemandeConnexionAppliMobile() || session.EnConnexionAppliMobile()) {
        AJetonConnexionAppliMobile = session.GetJetonConnexionAppliMobile(nouveau);
        AUuidAppliMobile = session.UuidAppliMobile();
        AParametres.JSONReponse().Ajouter("jetonConnexionAppliMobile",
                                          std::make_unique<TChaineJson>(chiffrer(AJetonConnexionAppliMobile)));
    } else if (session.DemandeConnexionAuto() || session.EnConnexionAuto()) {
        AJetonConnexionAuto = session.GetJetonConnexionAuto(nouveau);
        AParametres.JSONReponse().Ajouter("jetonConnexionAuto", std::make_unique<TChaineJson>(chiffrer(AJetonConnexionAuto)));
    }
}

} // namespace qv
