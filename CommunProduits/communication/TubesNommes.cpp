#include "CommunProduits/communication/TubesNommes.h"

#include <cerrno>

namespace qv {

std::string DescriptionCanalTube(const char* ARole, const std::string& ANom, TCanalCommunication ACanal) {
    std::string nom;
    for (char c : ANom) {
        if (c == '\\' || c == '"')
            nom += '\\';
        nom += c;
    }
    return std::string("{\"type\":\"namedpipe\",\"role\":\"") + ARole + "\",\"name\":\"" + nom + "\",\"id\":\"CN_" +
           std::to_string(ACanal) + "\"}";
}

namespace {

uint32_t CodeChemin(int AErreur) {
    return AErreur == ENAMETOOLONG ? plateforme::cCodeCanalParametreIncorrect : plateforme::cCodeCanalAccesRefuse;
}

} // namespace

TPointDAttacheServeurTubesNommes::TPointDAttacheServeurTubesNommes(std::string ANom, uint32_t AModeOuverture,
                                                                   uint32_t AModeDonnees, uint32_t, uint32_t,
                                                                   uint32_t, uint32_t,
                                                                   plateforme::TDroitsCanalLocal ADroits)
    : FNom(std::move(ANom)), FModeOuverture(AModeOuverture), FModeDonnees(AModeDonnees), FDroits(std::move(ADroits)) {}

uint32_t TPointDAttacheServeurTubesNommes::Initialiser(const plateforme::TPortTerminaison&) {
    std::string chemin;
    if (const int erreur = plateforme::CheminTubeNomme(FNom, chemin))
        return CodeChemin(erreur);
    return FMoteur.EcouterUnix(chemin, EstModeMessage(), FDroits);
}

uint32_t TPointDAttacheServeurTubesNommes::Finaliser() {
    return FMoteur.FermerEcoute();
}

uint32_t TPointDAttacheServeurTubesNommes::OuvrirCanal(const plateforme::TPortTerminaison& APort,
                                                       plateforme::TOverlapped* AOverlapped, std::vector<uint8_t>&,
                                                       TCanalCommunication& ACanal) {
    return FMoteur.Accepter(APort, AOverlapped, ACanal);
}

bool TPointDAttacheServeurTubesNommes::DecrireCanal(TCanalCommunication ACanal, std::string& ATexte) {
    uid_t utilisateur;
    gid_t groupe;
    pid_t processus;
    if (!FMoteur.IdentiteDistante(ACanal, utilisateur, groupe, processus) ||
        !plateforme::UtilisateurAutorise(utilisateur, FDroits.GroupeAdministrateurs))
        return false;
    ATexte = DescriptionCanalTube("server", FNom, ACanal);
    return true;
}

TPointDAttacheClientTubeNomme::TPointDAttacheClientTubeNomme(std::string ANom, uint32_t AAccesDesire, uint32_t AMode)
    : FNom(std::move(ANom)), FAccesDesire(AAccesDesire), FMode(AMode) {}

uint32_t TPointDAttacheClientUnique::OuvrirCanal(const plateforme::TPortTerminaison&, plateforme::TOverlapped*,
                                                 std::vector<uint8_t>&, TCanalCommunication& ACanal) {
    ACanal = cCanalInvalide;
    if (FCanalOuvert)
        return 0;
    FCanalOuvert = true;
    return Connecter(ACanal);
}

uint32_t TPointDAttacheClientTubeNomme::Connecter(TCanalCommunication& ACanal) {
    std::string chemin;
    if (const int erreur = plateforme::CheminTubeNomme(FNom, chemin))
        return CodeChemin(erreur);
    return FMoteur.ConnecterUnix(chemin, EstModeMessage(), ACanal);
}

bool TPointDAttacheClientTubeNomme::DecrireCanal(TCanalCommunication ACanal, std::string& ATexte) {
    ATexte = DescriptionCanalTube("client", FNom, ACanal);
    return true;
}

} // namespace qv
