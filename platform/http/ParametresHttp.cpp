#include "platform/http/ServiceHttp.h"

#include "platform/xml/Xml.h"

#include <charconv>
#include <sys/stat.h>

namespace qv::plateforme {

namespace {

template <class T> bool LireNombre(const TNoeudXml& AElement, const char* ANom, T& AValeur, std::string& AErreur) {
    if (!AElement.AAttribut(ANom))
        return true;
    const std::string texte = AElement.Attribut(ANom);
    T v{};
    auto [fin, ec] = std::from_chars(texte.data(), texte.data() + texte.size(), v);
    if (ec != std::errc() || fin != texte.data() + texte.size()) {
        AErreur = std::string("Valeur incorrecte de ") + ANom + " : " + texte;
        return false;
    }
    AValeur = v;
    return true;
}

} // namespace

// <ServiceHttp>
//   <Limites TailleMaxEntetes="65536" NbMaxEntetes="100" TailleMaxCorps="104857600" DelaiEntetesMs="30000"
//            DelaiInactiviteMs="120000" DelaiCorpsMs="30000" DebitMinCorps="150" DelaiEnvoiMs="120000"
//            NbMaxConnexions="5000" TailleMaxFileRequetes="1000" NbThreads="2" AdresseEcoute="0.0.0.0"/>
//   <Liaison Adresse="0.0.0.0:443" Certificat="/etc/vantrel/tls/serveur.pem" Cle="/etc/vantrel/tls/serveur.key"/>
//   <Reservation Prefixe="http://+:80/halvane/" Utilisateurs="halvane www-data"/>
// </ServiceHttp>
bool LireParametresHttp(const std::string& AChemin, TParametresServiceHttp& AParametres, std::string& AErreur) {
    AParametres = TParametresServiceHttp{};
    struct stat st {};
    if (::stat(AChemin.c_str(), &st) != 0)
        return true; // no file: the defaults
    TDocumentXml d;
    const TResultatXml r = d.ChargerFichier(AChemin);
    if (!r.Reussi) {
        AErreur = r.Message;
        return false;
    }
    const TNoeudXml racine = d.Racine();
    if (!racine || racine.Nom() != "ServiceHttp") {
        AErreur = "Élément racine ServiceHttp attendu";
        return false;
    }
    for (const TNoeudXml& e : racine.Elements()) {
        const std::string nom = e.Nom();
        if (nom == "Limites") {
            TParametresServiceHttp& p = AParametres;
            if (!LireNombre(e, "TailleMaxEntetes", p.TailleMaxEntetes, AErreur) ||
                !LireNombre(e, "NbMaxEntetes", p.NbMaxEntetes, AErreur) ||
                !LireNombre(e, "TailleMaxCorps", p.TailleMaxCorps, AErreur) ||
                !LireNombre(e, "DelaiEntetesMs", p.DelaiEntetesMs, AErreur) ||
                !LireNombre(e, "DelaiInactiviteMs", p.DelaiInactiviteMs, AErreur) ||
                !LireNombre(e, "DelaiCorpsMs", p.DelaiCorpsMs, AErreur) ||
                !LireNombre(e, "DebitMinCorps", p.DebitMinCorps, AErreur) ||
                !LireNombre(e, "DelaiEnvoiMs", p.DelaiEnvoiMs, AErreur) ||
                !LireNombre(e, "NbMaxConnexions", p.NbMaxConnexions, AErreur) ||
                !LireNombre(e, "TailleMaxFileRequetes", p.TailleMaxFileRequetes, AErreur) ||
                !LireNombre(e, "NbThreads", p.NbThreads, AErreur))
                return false;
            if (e.AAttribut("AdresseEcoute"))
                p.AdresseEcoute = e.Attribut("AdresseEcoute");
        } else if (nom == "Liaison") {
            AParametres.Liaisons.push_back({e.Attribut("Adresse"), e.Attribut("Certificat"), e.Attribut("Cle")});
        } else if (nom == "Reservation") {
            TReservationUrlHttp res;
            res.Prefixe = e.Attribut("Prefixe");
            const std::string utilisateurs = e.Attribut("Utilisateurs");
            size_t debut = 0;
            while (debut < utilisateurs.size()) {
                size_t fin = utilisateurs.find_first_of(" ,;", debut);
                if (fin == std::string::npos)
                    fin = utilisateurs.size();
                if (fin > debut)
                    res.Utilisateurs.push_back(utilisateurs.substr(debut, fin - debut));
                debut = fin + 1;
            }
            AParametres.Reservations.push_back(std::move(res));
        }
    }
    return true;
}

} // namespace qv::plateforme
