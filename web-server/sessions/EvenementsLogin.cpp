#include "web-server/sessions/EvenementsLogin.h"

namespace qv {

void EExceptionDeconnexionClient::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    EExceptionSerialisable::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireByte(FModeDeconnexion);
    AFormateur.EcrireString(FTitre);
}

void EExceptionDeconnexionClient::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    EExceptionSerialisable::DeserialiserTout(AFormateur, AFormat);
    // The ordinal as sent: a reason this side does not know stays a reason, not an error.
    FModeDeconnexion = static_cast<TypeModeDeconnexionApplicatif>(AFormateur.LireByte());
    FTitre = AFormateur.LireString();
}

void DeclarerClassesExceptionSerialisable_EvenementsLogin() {
    EExceptionDeconnexionClient::DeclarerMetaInfoClasse();
}

TGestionDeconnexionApplicatif::TGestionDeconnexionApplicatif(TDeconnexionClientServeurDonnees ADeconnecterClient,
                                                             TGestionnaireDeconnexionApplicatif AGestionnaire)
    : FDeconnecterClient(std::move(ADeconnecterClient)), FGestionnaire(std::move(AGestionnaire)) {}

void TGestionDeconnexionApplicatif::Signaler(TypeModeDeconnexionApplicatif AMode, int64_t ADuree,
                                             const std::string& AMessage, IInterface* AArgument) {
    if (FGestionnaire)
        FGestionnaire(AMode, ADuree, AMessage, AArgument);
}

void TGestionDeconnexionApplicatif::SurDeconnexionImminente(TypeModeDeconnexionApplicatif aMode) {
    Signaler(aMode, 0, {}, nullptr);
}

void TGestionDeconnexionApplicatif::SurNotificationBlacklistage(TypeModeDeconnexionApplicatif aMode,
                                                                int64_t ADelaiAvantReconnexionMs) {
    if (FDeconnecterClient)
        FDeconnecterClient(aMode, ADelaiAvantReconnexionMs, true);
    Signaler(aMode, ADelaiAvantReconnexionMs, {}, nullptr);
}

void TGestionDeconnexionApplicatif::DeconnecterApplicatif(TypeModeDeconnexionApplicatif AMode, int64_t ADuree,
                                                          bool ADeconnecterClient, const std::string& AMessage,
                                                          IInterface* AArgument) {
    if (ADeconnecterClient && FDeconnecterClient)
        FDeconnecterClient(AMode, ADuree, ADeconnecterClient);
    Signaler(AMode, ADuree, AMessage, AArgument);
}

} // namespace qv
