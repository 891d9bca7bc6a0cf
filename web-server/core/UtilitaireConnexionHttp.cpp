#include "web-server/core/UtilitaireConnexionHttp.h"

#include "CommunProduits/base/Exceptions.h"
#include "platform/boucle/Horloge.h"
#include "platform/http/ServiceHttp.h"
#include "web-server/core/TexteHttp.h"

#include <charconv>
#include <cmath>

namespace qv {

// ---- Accept-Encoding list ----

bool TListeFormatsCompressionHttp::Contient(std::string_view aNomFormat) const noexcept {
    for (const TFormatCompressionHttp& f : FFormats)
        if (http::EgalSansCasse(f.Nom(), aNomFormat))
            return true;
    return false;
}

void TListeFormatsCompressionHttp::Inserer(TFormatCompressionHttp aFormat) {
    auto it = FFormats.begin();
    while (it != FFormats.end() && it->Poids() >= aFormat.Poids())
        ++it;
    FFormats.insert(it, std::move(aFormat));
}

namespace {

constexpr std::string_view CMois = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr const char* SDateIncorrecte = "Date et heure incorrecte";

// Whole seconds since 1970 of a date-time counted like UTC, milliseconds dropped.
int64_t SecondesDepuis1970(TDateTime ADate) {
    const int64_t jour = JourCalendrier(ADate);
    const auto ms = static_cast<int64_t>(std::llround(HeureDuJour(ADate) * CMillisecondesParJour));
    return (jour - CJour1970) * 86400 + ms / 1000;
}

TDateTime DateDepuisSecondes(int64_t ASecondes) {
    const int64_t jour = (ASecondes >= 0 ? ASecondes : ASecondes - 86399) / 86400;
    const int64_t reste = ASecondes - jour * 86400;
    return ComposerDateHeure(jour + CJour1970, static_cast<double>(reste) / 86400.0);
}

// Two or four digits at a 1-based position; 0 when they do not read.
int32_t LireNombre(std::string_view ATexte, size_t APosition, size_t ALongueur) {
    if (APosition - 1 + ALongueur > ATexte.size())
        return 0;
    const std::string_view t = ATexte.substr(APosition - 1, ALongueur);
    int32_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace

std::string TUtilitaireConnexionHttp::AbsolutisePath(std::string_view Path) {
    if (Path.empty() || Path == "." || Path == "..")
        return {};
    // The root: "\\server", "C:" or nothing.
    auto longueurRacine = [](std::string_view p) -> size_t {
        if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
            const size_t fin = p.find('\\', 2);
            return fin == std::string_view::npos ? p.size() : fin;
        }
        if (p.size() >= 2 && p[1] == ':')
            return 2;
        return 0;
    };
    size_t r = longueurRacine(Path);
    if (Path.substr(r) == "\\" || Path.substr(r) == "\\.")
        return std::string(Path.substr(0, r)) + "\\";
    if (Path.size() > 2 && Path.substr(Path.size() - 2) == "\\.")
        Path.remove_suffix(2);
    r = std::min(r, Path.size());
    const std::string_view racine = Path.substr(0, r);
    const std::vector<std::string_view> morceaux = http::Decouper(Path.substr(r), '\\');
    std::vector<std::string_view> pile;
    for (size_t i = 0; i < morceaux.size(); ++i) {
        const std::string_view m = morceaux[i];
        if (m == "." && i > 0 && i + 1 < morceaux.size())
            continue;
        if (m == "..") {
            // The segment before goes with it, never the root nor the separator that follows it.
            if (!pile.empty() && !(pile.size() == 1 && pile[0].empty()))
                pile.pop_back();
            continue;
        }
        pile.push_back(m);
    }
    std::string resultat(racine);
    for (size_t i = 0; i < pile.size(); ++i) {
        if (i > 0)
            resultat += '\\';
        resultat.append(pile[i]);
    }
    // "C:\..": the root keeps its separator.
    if (pile.size() == 1 && pile[0].empty())
        resultat += '\\';
    return resultat;
}

std::string TUtilitaireConnexionHttp::RFC1123_Date(TDateTime aDate) {
    const int64_t local = SecondesDepuis1970(aDate);
    return plateforme::DateHttp(local - plateforme::DecalageDeLHeureLocale(local));
}

TDateTime TUtilitaireConnexionHttp::RFC1123_StrToDate(std::string_view aDate) {
    const int32_t jour = LireNombre(aDate, 6, 2);
    int32_t mois = 0;
    if (aDate.size() >= 11) {
        const size_t p = CMois.find(aDate.substr(8, 3));
        if (p != std::string_view::npos && p % 3 == 0)
            mois = static_cast<int32_t>(p / 3) + 1;
    }
    const int32_t annee = LireNombre(aDate, 13, 4);
    const int32_t heure = LireNombre(aDate, 18, 2);
    const int32_t minute = LireNombre(aDate, 21, 2);
    const int32_t seconde = LireNombre(aDate, 24, 2);
    if (heure > 23 || minute > 59 || seconde > 59)
        throw EConvertError(SDateIncorrecte);
    const TDateTime date = EncoderDate(annee, mois, jour);
    const int64_t lu = (JourCalendrier(date) - CJour1970) * 86400 + heure * 3600 + minute * 60 + seconde;
    if (aDate.find("GMT") == std::string_view::npos)
        return DateDepuisSecondes(lu);
    return DateDepuisSecondes(lu + plateforme::DecalageLocalALInstantUtc(lu));
}

bool TUtilitaireConnexionHttp::ExtraireDonneeFormulaireMultiPartie(std::string_view aNomArg,
                                                                   std::string_view AFrontiereRequete,
                                                                   std::span<const uint8_t> ABuffer,
                                                                   std::string& aNomFichier,
                                                                   std::vector<uint8_t>& aValeur) {
    aNomFichier.clear();
    aValeur.clear();
    if (AFrontiereRequete.empty() || aNomArg.empty())
        return false;
    const std::string_view corps(reinterpret_cast<const char*>(ABuffer.data()), ABuffer.size());
    const std::string separateur = "--" + std::string(AFrontiereRequete) + "\r\n";
    const std::string finPartie = "\r\n--" + std::string(AFrontiereRequete);
    const std::string nomCherche = " name=\"" + std::string(aNomArg) + "\"";
    for (size_t p = corps.find(separateur); p != std::string_view::npos; p = corps.find(separateur, p + 1)) {
        size_t ligne = p + separateur.size();
        bool choisie = false;
        // The part's header lines, up to the empty line.
        for (;;) {
            const size_t finLigne = corps.find("\r\n", ligne);
            if (finLigne == std::string_view::npos) {
                ligne = corps.size();
                break;
            }
            const std::string_view texte = corps.substr(ligne, finLigne - ligne);
            ligne = finLigne + 2;
            if (texte.empty())
                break;
            if (!choisie && http::CommenceParSansCasse(texte, "Content-Disposition:") &&
                http::TrouverSansCasse(texte, nomCherche) != std::string_view::npos) {
                choisie = true;
                const size_t f = texte.find(" filename=\"");
                if (f != std::string_view::npos) {
                    const size_t debut = f + 11;
                    const size_t fin = texte.find('"', debut);
                    aNomFichier = std::string(texte.substr(debut, fin == std::string_view::npos ? fin : fin - debut));
                }
            }
        }
        if (!choisie)
            continue;
        const size_t fin = corps.find(finPartie, ligne);
        if (fin != std::string_view::npos)
            aValeur.assign(ABuffer.begin() + static_cast<std::ptrdiff_t>(ligne),
                           ABuffer.begin() + static_cast<std::ptrdiff_t>(fin));
        return true;
    }
    return false;
}

std::unique_ptr<TListeFormatsCompressionHttp>
TUtilitaireConnexionHttp::GetFormatsCompressionAcceptes(std::string_view ARequestAcceptEncoding) {
    auto liste = std::make_unique<TListeFormatsCompressionHttp>();
    double plusPetitPoids = 1;
    bool identiteOuTout = false;
    for (std::string_view element : http::Decouper(http::Rogner(ARequestAcceptEncoding), ',')) {
        const std::vector<std::string_view> parties = http::Decouper(element, ';');
        const std::string_view nom = http::Rogner(parties[0]);
        if (nom.empty())
            continue;
        double poids = 1;
        if (parties.size() == 2) {
            const std::vector<std::string_view> q = http::Decouper(parties[1], '=');
            if (q.size() == 2 && http::EgalSansCasse(http::Rogner(q[0]), "q")) {
                const std::string_view v = http::Rogner(q[1]);
                double lu = 0;
                const auto [fin, err] = std::from_chars(v.data(), v.data() + v.size(), lu, std::chars_format::fixed);
                if (err == std::errc() && fin == v.data() + v.size() && std::isfinite(lu))
                    poids = lu;
            }
        }
        if (poids > 0 && poids < plusPetitPoids)
            plusPetitPoids = poids;
        if (http::EgalSansCasse(nom, "identity") || nom == "*")
            identiteOuTout = true;
        liste->Inserer(TFormatCompressionHttp(std::string(nom), poids));
    }
    if (!identiteOuTout)
        liste->Inserer(TFormatCompressionHttp("identity", plusPetitPoids / 2));
    return liste;
}

bool TUtilitaireConnexionHttp::ExtraireParametreHttp(std::string_view AParametres, std::string_view ANomParametre,
                                                     std::string& AValeurParametre) {
    AValeurParametre.clear();
    if (AParametres.empty())
        return false;
    for (std::string_view morceau : http::Decouper(AParametres, '&')) {
        const size_t egal = morceau.find('=');
        const std::string_view nom = morceau.substr(0, egal);
        if (http::EgalSansCasse(nom, ANomParametre)) {
            AValeurParametre = egal == std::string_view::npos ? std::string() : std::string(morceau.substr(egal + 1));
            return true;
        }
    }
    return false;
}

std::string TUtilitaireConnexionHttp::ExtraireChaineProxy(std::string_view APeerAddr, std::string_view AXForwardedFor) {
    if (AXForwardedFor.empty())
        return {};
    const size_t virgule = AXForwardedFor.find(',');
    if (virgule == std::string_view::npos)
        return std::string(APeerAddr);
    return std::string(AXForwardedFor.substr(virgule + 1)) + ", " + std::string(APeerAddr);
}

namespace {

struct TTexteStatut {
    uint16_t Code;
    const char* Description;
    const char* Message;
};

constexpr TTexteStatut CTextesStatuts[] = {
    {100, "Continue", ""},
    {101, "Switching Protocols", ""},
    {200, "OK", ""},
    {201, "Created", ""},
    {202, "Accepted", ""},
    {203, "Non-Authoritative Information", ""},
    {204, "No Content", ""},
    {205, "Reset Content", ""},
    {206, "Partial Content", ""},
    {300, "Multiple Choices", "The requested URI refers to more than one resource."},
    {301, "Moved Permanently", "The requested resource has been assigned a new permanent address (URI)."},
    {302, "Moved Temporarily", "The requested resource resides temporarily under a different URI."},
    {303, "See Other",
     "The requested URI can be found at a different URI (specified in the Location header) and should be "
     "retrieved by a GET on that resource."},
    {304, "Not Modified", ""},
    {305, "Use Proxy", "The requested URI must be accessed through the proxy in the Location header."},
    {306, "Switch Proxy", "Switch Proxy"},
    {307, "Temporary Redirect", "Temporary Redirect"},
    {400, "Bad Request", "The HTTP request could not be understood by the server due to malformed syntax."},
    {401, "Unauthorized", "The request requires user authentication."},
    {403, "Forbidden", "The HTTP server understood the request, but is refusing to fulfill it."},
    {404, "Not Found", "The server has not found anything matching the requested address (URI) ( not found )."},
    {405, "Method Not Allowed",
     "This code is given with the Allow header and indicates that the method used by the client is not "
     "supported for this URI."},
    {406, "Not Acceptable", "The URI specified by the client exists, but not in a format preferred by the client."},
    {407, "Proxy Authentication Required", "The proxy server needs to authorize the request before forwarding it."},
    {409, "Conflict",
     "This code indicates that the request conflicts with another request or with the server's configuration."},
    {411, "Length Required",
     "The server will not accept the request without a Content-Length header supplied in the request."},
    {412, "Precondition Failed",
     "The condition specified by one or more If... headers in the request evaluated to false."},
    {413, "Request Entity Too Large",
     "The server will not process the request because its entity body is too large."},
    {414, "Request-URI Too Long", "The server will not process the request because its request URI is too large."},
    {415, "Unsupported Media Type",
     "The server will not process the request because its entity body is in an unsupported format."},
    {416, "Requested range unsatifiable",
     "The server will not process the request because the requested range is invalid."},
    {417, "Expectation failed", "The behavior expected for the server is not supported."},
    {422, "Unprocessable Entity", ""},
    {451, "Unavailable For Legal Reasons", "This code indicates that the ressource is not available for legal reasons."},
    {500, "Internal Server Error",
     "The HTTP server encountered an unexpected condition which prevented it from fulfilling the request."},
    {501, "Not Implemented", "The HTTP server does not support the functionality required to fulfill the request."},
    {503, "Service Unavailable",
     "The HTTP server is currently unable to handle the request due to a temporary overloading or maintenance of "
     "the server."},
    {504, "Gateway Timeout",
     "The server was acting as a gateway or proxy and did not receive a timely response from the upstream server."},
    {505, "HTTP Version not supported", "The server will not support the HTTP protocol version used in the request."},
};

const TTexteStatut* ChercherStatut(uint16_t ACode) noexcept {
    for (const TTexteStatut& t : CTextesStatuts)
        if (t.Code == ACode)
            return &t;
    return nullptr;
}

} // namespace

std::string TUtilitaireConnexionHttp::DescriptionStatut(uint16_t AStatut) {
    const TTexteStatut* t = ChercherStatut(AStatut);
    return t ? t->Description : "";
}

std::string TUtilitaireConnexionHttp::MessageStatut(uint16_t AStatut) {
    const TTexteStatut* t = ChercherStatut(AStatut);
    return t ? t->Message : "";
}

} // namespace qv
