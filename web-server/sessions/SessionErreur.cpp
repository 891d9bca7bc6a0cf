#include "web-server/sessions/SessionErreur.h"

#include "CommunProduits/base/ObjetJSON.h"

namespace qv {

namespace {

constexpr const char* STitreDefaut = "Impossible d'afficher la page";
constexpr const char* SPageExpiree = "La page a expiré !";
constexpr const char* SPublication = "La page que vous recherchez est actuellement indisponible ou inexistante";

} // namespace

std::string TSessionErreur::Titre(TypeHttpErreurRequete ACode) {
    switch (ACode) {
    case HttpErreurRequete_ModeExclusif:
        return "Le site est momentanément indisponible !";
    case HttpErreurRequete_AccesRefuse:
        return "Accès refusé";
    case HttpErreurRequete_AccesProxy:
        return "Vous accédez au site en utilisant un proxy public interdit par le serveur !";
    case HttpErreurRequete_BlackList:
        return "Votre adresse IP est provisoirement suspendue !";
    case HttpErreurRequete_Identification:
    case HttpErreurRequete_Authentification:
    case HttpErreurRequete_MaxAuth:
        return {};
    case HttpErreurRequete_ChiffrementRessourceIncorrect:
        return std::string(SPageExpiree) + " (11)";
    default:
        break;
    }
    if (ACode >= HttpErreurRequete_PageExpiree_1 && ACode <= HttpErreurRequete_PageExpiree_10)
        return std::string(SPageExpiree) + " (" + std::to_string(ACode - HttpErreurRequete_PageExpiree_1 + 1) + ")";
    return STitreDefaut;
}

std::string TSessionErreur::Message(TypeHttpErreurRequete ACode) {
    switch (ACode) {
    case HttpErreurRequete_Publication:
    case HttpErreurRequete_EspacePublication:
        return SPublication;
    case HttpErreurRequete_ModeExclusif:
        return "Des opération sont en cours sur la base de données.\nVeuillez recharger la page ultérieurement.";
    case HttpErreurRequete_MaxAuth:
        return "Vous avez dépassé le nombre d'erreurs d'authentification autorisées.\n"
               "Veuillez patienter avant de réessayer.";
    default:
        return {};
    }
}

std::string TSessionErreur::RenvoyerErreur(TypeHttpErreurRequete ACode) {
    TJSONObject erreur;
    erreur.AjouterEntier("G", ACode).AjouterChaine("Titre", Titre(ACode)).AjouterChaine("Message", Message(ACode));
    TJSONObject racine;
    racine.AjouterObjet("Erreur", &erreur);
    return racine.ToJSON();
}

} // namespace qv
