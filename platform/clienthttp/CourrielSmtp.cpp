#include "platform/clienthttp/CourrielSmtp.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace qv::plateforme {

namespace {

std::string Base64(std::string_view ATexte) {
    std::string r(4 * ((ATexte.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                                  reinterpret_cast<const unsigned char*>(ATexte.data()), static_cast<int>(ATexte.size()));
    r.resize(static_cast<size_t>(n));
    return r;
}

// RFC 2047, in encoded words short enough for one line each, cut between UTF-8 characters.
std::string EncoderObjet(const std::string& AObjet) {
    std::string r;
    size_t debut = 0;
    while (debut < AObjet.size() || r.empty()) {
        size_t fin = std::min(AObjet.size(), debut + 45);
        while (fin < AObjet.size() && fin > debut && (static_cast<unsigned char>(AObjet[fin]) & 0xC0) == 0x80)
            --fin;
        if (!r.empty())
            r += "\r\n ";
        r += "=?UTF-8?B?" + Base64(std::string_view(AObjet).substr(debut, fin - debut)) + "?=";
        if (fin == debut)
            break;
        debut = fin;
    }
    return r;
}

std::string DateRfc5322() {
    static const char* const jours[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const mois[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = std::time(nullptr);
    std::tm u{};
    gmtime_r(&t, &u);
    char texte[64];
    std::snprintf(texte, sizeof texte, "%s, %02d %s %04d %02d:%02d:%02d +0000", jours[u.tm_wday], u.tm_mday,
                  mois[u.tm_mon], u.tm_year + 1900, u.tm_hour, u.tm_min, u.tm_sec);
    return texte;
}

struct TLecture {
    const std::string* Texte;
    size_t Position = 0;
};

size_t Lire(char* ATampon, size_t ATaille, size_t ANombre, void* AUtilisateur) {
    auto* l = static_cast<TLecture*>(AUtilisateur);
    const size_t n = std::min(ATaille * ANombre, l->Texte->size() - l->Position);
    std::memcpy(ATampon, l->Texte->data() + l->Position, n);
    l->Position += n;
    return n;
}

} // namespace

bool AdresseCourrielValide(const std::string& AAdresse) {
    if (AAdresse.empty() || AAdresse.size() > 254 || AAdresse.find('@') == std::string::npos)
        return false;
    return std::none_of(AAdresse.begin(), AAdresse.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F || c == '<' || c == '>' || c == '"' || c == ',' || c == ';';
    });
}

std::string ComposerCourriel(const TParametresSmtp& AParametres, const TCourriel& ACourriel) {
    std::string m = "Date: " + DateRfc5322() + "\r\nFrom: <" + AParametres.Expediteur + ">\r\nTo: <" +
                    ACourriel.Destinataire + ">\r\nSubject: " + EncoderObjet(ACourriel.Objet) +
                    "\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=UTF-8\r\n"
                    "Content-Transfer-Encoding: base64\r\n\r\n";
    const std::string corps = Base64(ACourriel.CorpsHtml);
    for (size_t i = 0; i < corps.size(); i += 76)
        m += corps.substr(i, 76) + "\r\n";
    return m;
}

bool EnvoyerCourrielSmtp(const TParametresSmtp& AParametres, const TCourriel& ACourriel, std::string& AErreur) {
    AErreur.clear();
    if (!AdresseCourrielValide(ACourriel.Destinataire) || !AdresseCourrielValide(AParametres.Expediteur)) {
        AErreur = "Adresse e-mail invalide";
        return false;
    }
    static const bool initialise = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    CURL* curl = initialise ? curl_easy_init() : nullptr;
    if (!curl) {
        AErreur = "Client SMTP indisponible";
        return false;
    }
    const std::string message = ComposerCourriel(AParametres, ACourriel);
    TLecture lecture{&message};
    const std::string url = std::string(AParametres.Tls ? "smtps://" : "smtp://") + AParametres.Serveur + ":" +
                            std::to_string(AParametres.Port);
    const std::string expediteur = "<" + AParametres.Expediteur + ">";
    const std::string destinataire = "<" + ACourriel.Destinataire + ">";
    curl_slist* destinataires = curl_slist_append(nullptr, destinataire.c_str());
    char erreur[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, expediteur.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, destinataires);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Lire);
    curl_easy_setopt(curl, CURLOPT_READDATA, &lecture);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erreur);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, AParametres.DelaiSecondes);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, AParametres.DelaiSecondes);
    if (AParametres.StartTls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!AParametres.Identifiant.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, AParametres.Identifiant.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, AParametres.MotDePasse.c_str());
    }
    const CURLcode r = curl_easy_perform(curl);
    if (r != CURLE_OK)
        AErreur = erreur[0] ? erreur : curl_easy_strerror(r);
    curl_slist_free_all(destinataires);
    curl_easy_cleanup(curl);
    return r == CURLE_OK;
}

} // namespace qv::plateforme
