#pragma once
// One mail handed to an SMTP server through libcurl: an HTML body in UTF-8 (Base64), the subject
// encoded per RFC 2047. Addresses that could smuggle a header or an SMTP command (line breaks,
// angle brackets, controls) are refused before anything is sent.
#include <cstdint>
#include <string>

namespace qv::plateforme {

struct TParametresSmtp {
    std::string Serveur = "127.0.0.1";
    uint16_t Port = 25;
    // "smtps://" from the first byte, or STARTTLS required on a plain connection.
    bool Tls = false;
    bool StartTls = false;
    std::string Identifiant;
    std::string MotDePasse;
    std::string Expediteur;
    // Connection and whole transfer, in seconds.
    long DelaiSecondes = 30;
};

struct TCourriel {
    std::string Destinataire;
    std::string Objet;
    std::string CorpsHtml;
};

// An address fit for the envelope and the headers.
bool AdresseCourrielValide(const std::string& AAdresse);
// The message as sent after DATA (lines ended by CR LF).
std::string ComposerCourriel(const TParametresSmtp& AParametres, const TCourriel& ACourriel);
// False, with the reason, when the mail was not accepted; never raises.
bool EnvoyerCourrielSmtp(const TParametresSmtp& AParametres, const TCourriel& ACourriel, std::string& AErreur);

} // namespace qv::plateforme
