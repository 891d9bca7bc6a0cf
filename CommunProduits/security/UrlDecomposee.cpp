#include "CommunProduits/security/UrlDecomposee.h"

#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/security/ExceptionHttp.h"

#include <algorithm>
#include <cctype>

namespace qv {

namespace {

bool CommencePar(std::string_view ATexte, std::string_view APrefixe) {
    if (ATexte.size() < APrefixe.size())
        return false;
    for (size_t i = 0; i < APrefixe.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(ATexte[i])) != APrefixe[i])
            return false;
    return true;
}

bool ContientControle(std::string_view ATexte) {
    return std::any_of(ATexte.begin(), ATexte.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

uint16_t PortParDefaut(bool AHttps) {
    return AHttps ? 443 : 80;
}

// Reads an http or https URL (the scheme already checked by the caller).
bool Decomposer(std::string_view AUrl, TypeUrlDecomposee& AUrlDecomposee) {
    if (ContientControle(AUrl))
        return false;
    bool https;
    if (CommencePar(AUrl, "https://"))
        https = true;
    else if (CommencePar(AUrl, "http://"))
        https = false;
    else
        return false;
    std::string_view reste = AUrl.substr(https ? 8 : 7);
    // The authority ends at the first "/", "?" or "#".
    const size_t finAutorite = reste.find_first_of("/?#");
    std::string_view autorite = reste.substr(0, finAutorite);
    std::string_view apres = finAutorite == std::string_view::npos ? std::string_view() : reste.substr(finAutorite);

    std::string_view identifiant, motDePasse;
    const size_t arobase = autorite.rfind('@');
    if (arobase != std::string_view::npos) {
        const std::string_view infos = autorite.substr(0, arobase);
        const size_t deuxPoints = infos.find(':');
        identifiant = infos.substr(0, deuxPoints);
        if (deuxPoints != std::string_view::npos)
            motDePasse = infos.substr(deuxPoints + 1);
        autorite = autorite.substr(arobase + 1);
    }
    std::string_view hote, port;
    if (!autorite.empty() && autorite.front() == '[') {
        const size_t fermeture = autorite.find(']');
        if (fermeture == std::string_view::npos)
            return false;
        hote = autorite.substr(1, fermeture - 1);
        const std::string_view suite = autorite.substr(fermeture + 1);
        if (!suite.empty()) {
            if (suite.front() != ':')
                return false;
            port = suite.substr(1);
        }
        if (hote.find_first_of("[]") != std::string_view::npos)
            return false;
    } else {
        const size_t deuxPoints = autorite.rfind(':');
        hote = autorite.substr(0, deuxPoints);
        if (deuxPoints != std::string_view::npos)
            port = autorite.substr(deuxPoints + 1);
        if (hote.find_first_of("[]:") != std::string_view::npos)
            return false;
    }
    if (hote.empty() || hote.find(' ') != std::string_view::npos)
        return false;
    uint32_t numero = PortParDefaut(https);
    if (!port.empty()) {
        if (port.size() > 5)
            return false;
        numero = 0;
        for (char c : port) {
            if (c < '0' || c > '9')
                return false;
            numero = numero * 10 + static_cast<uint32_t>(c - '0');
        }
        if (numero > 65535)
            return false;
    }
    const size_t debutExtra = apres.find_first_of("?#");
    AUrlDecomposee.Https = https;
    AUrlDecomposee.NomServeur = hote;
    AUrlDecomposee.PortTcp = static_cast<uint16_t>(numero);
    AUrlDecomposee.Identifiant = identifiant;
    AUrlDecomposee.MotDePasse = motDePasse;
    AUrlDecomposee.ParamUrl = apres.substr(0, debutExtra);
    AUrlDecomposee.ExtraInfo = debutExtra == std::string_view::npos ? std::string_view() : apres.substr(debutExtra);
    return true;
}

} // namespace

TypeUrlDecomposee TypeUrlDecomposee::Create(std::string_view AUrlComplete) {
    TypeUrlDecomposee r;
    r.SetUrlComplete(AUrlComplete);
    return r;
}

bool TypeUrlDecomposee::TrySetUrlComplete(std::string_view AUrl) {
    std::string protocole;
    std::string texte;
    if (CommencePar(AUrl, "http:")) {
        protocole = "http";
        texte = AUrl;
    } else if (CommencePar(AUrl, "https:")) {
        protocole = "https";
        texte = AUrl;
    } else {
        size_t n = 0;
        while (n < AUrl.size() && std::isalnum(static_cast<unsigned char>(AUrl[n])))
            ++n;
        if (n > 0 && n < AUrl.size() && AUrl[n] == ':') {
            protocole = AUrl.substr(0, n);
            texte = "http" + std::string(AUrl.substr(n));
        } else {
            texte = AUrl;
        }
    }
    TypeUrlDecomposee lu = *this;
    if (!Decomposer(texte, lu))
        return false;
    lu.Protocole = std::move(protocole);
    *this = std::move(lu);
    return true;
}

void TypeUrlDecomposee::SetUrlComplete(std::string_view AUrl) {
    if (!TrySetUrlComplete(AUrl))
        throw EExceptionWinhttp(CErreurHttpUrlInvalide, "WinHttpCrackUrl");
}

bool TypeUrlDecomposee::TryGetUrlComplete(std::string& AUrl) const {
    AUrl.clear();
    // Parts that would be read back as other parts make no URL.
    if (NomServeur.empty() || NomServeur.find_first_of("/?#@[] ") != std::string::npos ||
        Identifiant.find_first_of(":/?#@") != std::string::npos ||
        MotDePasse.find_first_of("/?#@") != std::string::npos ||
        ParamUrl.find_first_of("?#") != std::string::npos ||
        (!ExtraInfo.empty() && ExtraInfo.front() != '?' && ExtraInfo.front() != '#') ||
        (Identifiant.empty() && !MotDePasse.empty()))
        return false;
    for (const std::string* s : {&NomServeur, &Identifiant, &MotDePasse, &ParamUrl, &ExtraInfo})
        if (ContientControle(*s))
            return false;
    std::string url = Https ? "https://" : "http://";
    if (!Identifiant.empty()) {
        url += Identifiant;
        if (!MotDePasse.empty())
            url += ":" + MotDePasse;
        url += "@";
    }
    if (NomServeur.find(':') != std::string::npos)
        url += "[" + NomServeur + "]";
    else
        url += NomServeur;
    if (PortTcp != PortParDefaut(Https))
        url += ":" + std::to_string(PortTcp);
    if (!ParamUrl.empty() && ParamUrl.front() != '/')
        url += "/";
    url += ParamUrl;
    url += ExtraInfo;
    if (!Protocole.empty())
        url = Protocole + url.substr(url.find(':'));
    AUrl = std::move(url);
    return true;
}

std::string TypeUrlDecomposee::GetUrlComplete() const {
    std::string r;
    if (!TryGetUrlComplete(r))
        throw EExceptionWinhttp(CErreurHttpUrlInvalide, "WinHttpCreateUrl");
    return r;
}

std::string TypeUrlDecomposee::AuthentificationBasique() const {
    if (Identifiant.empty())
        return {};
    const std::string paire = Identifiant + ":" + MotDePasse;
    return "Authorization: Basic " +
           EncoderBase64(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(paire.data()), paire.size()),
                         false);
}

} // namespace qv
