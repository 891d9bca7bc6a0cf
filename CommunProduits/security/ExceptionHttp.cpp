#include "CommunProduits/security/ExceptionHttp.h"

#include "CommunProduits/base/Format.h"

namespace qv {

std::string TexteErreurHttp(uint32_t ACode) {
    switch (ACode) {
    case CErreurHttpDelaiDepasse:
        return "Le délai d'attente de l'opération est dépassé.";
    case CErreurHttpUrlInvalide:
        return "L'URL n'est pas valide.";
    case CErreurHttpSchemaInconnu:
        return "Le schéma de l'URL n'est pas reconnu.";
    case CErreurHttpNomNonResolu:
        return "Le nom du serveur n'a pas pu être résolu.";
    case CErreurHttpConnexionImpossible:
        return "Impossible d'établir une connexion avec le serveur.";
    case CErreurHttpConnexionRompue:
        return "La connexion avec le serveur a été interrompue.";
    case CErreurHttpReponseInvalide:
        return "La réponse du serveur n'est pas valide.";
    case CErreurHttpEchecSecurite:
        return "Échec de la vérification de sécurité de la connexion (certificat ou protocole TLS).";
    case CErreurHttpEnteteInvalide:
        return "Entête HTTP invalide.";
    case CErreurHttpAucunProxy:
        return "Auncun proxy n'a pu être localisé pour l'URL spécifiée.";
    case CErreurHttpCertificatSansCle:
        return "Le contexte pour le certificat SSL client ne dispose pas d'une clé privée associée.";
    case CErreurHttpCleCertificatInaccessible:
        return "L'application n'a pas les privilèges requis pour accéder à la clé privée associée au "
               "certificat client.";
    default:
        return "Erreur non précisée.";
    }
}

namespace {

std::string MessageExceptionHttp(uint32_t ACode, std::string_view AComplInfo) {
    std::string m = "Échec de la requête http";
    if (ACode == 0) {
        if (!AComplInfo.empty())
            m += " (" + std::string(AComplInfo) + ")";
        return m;
    }
    m += " (";
    if (!AComplInfo.empty())
        m += std::string(AComplInfo) + " - ";
    m += Formater("0x%.8x", {static_cast<unsigned long>(ACode)});
    m += ")\r\n" + TexteErreurHttp(ACode);
    return m;
}

} // namespace

EExceptionWinhttp::EExceptionWinhttp(uint32_t ACode, std::string_view AComplInfo)
    : Exception(MessageExceptionHttp(ACode, AComplInfo)), FCode(ACode) {}

} // namespace qv
