#include "web-server/sessions/TraceurSessionsUtilisateurs.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/security/Hachage.h"

namespace qv {

namespace {

constexpr uint32_t CTailleMaxMo = 10;

// The reconnection token thaws a frozen session: the journal gets a short digest of it, enough to
// follow one token from line to line, never the token.
std::string EmpreinteJeton(const TGuid& AJeton) {
    const std::vector<uint8_t> h = HacherChaineSHA256(AJeton.ToString());
    return "#" + OctetsVersHexa(std::span<const uint8_t>(h.data(), 4));
}

std::string Compteurs(int32_t AOuvertes, int32_t AGelees) {
    return " (nb sessions ouvertes : " + std::to_string(AOuvertes) +
           "; nb sessions gelées : " + std::to_string(AGelees) + ")";
}

} // namespace

std::string TexteSessionTrace(ISessionUtilisateur* ASession) {
    if (!ASession)
        return "null";
    return ASession->EstSessionValide() ? ASession->GetIdSession().ToString() : "Session invalide";
}

TTraceurSessionsUtilisateurs::TTraceurSessionsUtilisateurs(const std::string& ADossierDonnees)
    : TImplemente(std::string("SessionsUtilisateurs"),
                  ADossierDonnees + (ADossierDonnees.empty() || ADossierDonnees.back() == '/' ? "" : "/") +
                      "Journaux/SessionsUtilisateurs/*.log",
                  CGestionMemoireAutomatique, true, CModeDateIso, true, CTailleMaxMo, false) {}

void TTraceurSessionsUtilisateurs::Ligne(const std::string& ATexte) {
    if (Actif())
        Ecrire(ATexte);
}

void TTraceurSessionsUtilisateurs::TracerCreationSession(ISessionUtilisateur* ASession) {
    if (!Actif())
        return;
    try {
        ISessionUtilisateur* s = ASession;
        const TypeInfosConnexionSession infos = s->GetInfosConnexion();
        Ligne("Création de la session " + TexteSessionTrace(s) + " de genre " + TexteGenreSession(s->GetGenre()) +
              " (utilisateur : genre=" + std::to_string(infos.GenreUtilisateur) +
              ", ident=" + std::to_string(infos.IdentUtilisateur) + ") avec le token de reconnexion " +
              EmpreinteJeton(s->GetJetonReconnexion()));
    } catch (const std::exception&) {
    }
}

void TTraceurSessionsUtilisateurs::TracerSessionLocale(const TypeIdSession& AIdSession) {
    try {
        Ligne("La session " + AIdSession.ToString() + " est affectée à la session locale");
    } catch (const std::exception&) {
    }
}

void TTraceurSessionsUtilisateurs::TracerRemplissage(ISessionUtilisateur* ASession, TQui* AQui, int32_t AReste) {
    if (!Actif())
        return;
    try {
        if (AReste == 0)
            Ligne("Remplissage de la session " + TexteSessionTrace(ASession) +
                  " (utilisateur : " + (AQui ? AQui->Texte(5) : std::string("null")) + ")");
        else
            Ligne("Remplissage de la session " + TexteSessionTrace(ASession) + " (reste " + std::to_string(AReste) +
                  " remplisseurs à appeler)");
    } catch (const std::exception&) {
    }
}

void TTraceurSessionsUtilisateurs::TracerReprise(ISessionUtilisateur* ASession, TQui* AQui, int32_t AReste) {
    if (!Actif())
        return;
    try {
        std::string qui;
        if (AReste == 0)
            qui = AQui ? AQui->Texte(5) : "null";
        else if (AQui)
            qui = "genre=" + std::to_string(AQui->GetGenre()) + ", ident=" + std::to_string(AQui->GetIdent());
        Ligne(std::string(AReste == 0 ? "Fin" : "Suite") + " du remplissage de la session " +
              TexteSessionTrace(ASession) + " de l'utilisateur " + qui +
              (AReste == 0 ? "" : " (il reste " + std::to_string(AReste) + " remplisseurs à appeler)"));
    } catch (const std::exception&) {
    }
}

void TTraceurSessionsUtilisateurs::TracerEnregistrement(const TypeIdSession& AIdSession, int32_t AOuvertes,
                                                        int32_t AGelees) {
    Ligne("Nouvelle session mémorisée : " + AIdSession.ToString() + Compteurs(AOuvertes, AGelees));
}

void TTraceurSessionsUtilisateurs::TracerPurge(int32_t AOuvertes, int32_t AGelees) {
    Ligne("Purge vieilles sessions gelées" + Compteurs(AOuvertes, AGelees));
}

void TTraceurSessionsUtilisateurs::TracerInvalidation(const TypeIdSession& AIdSession) {
    Ligne("La session " + AIdSession.ToString() + " est invalide");
}

void TTraceurSessionsUtilisateurs::TracerRevalidation(ISessionUtilisateur* ASession, bool AJetonChange) {
    if (!Actif())
        return;
    Ligne("La session " + ASession->GetIdSession().ToString() + " est à nouveau valide. Le " +
          (AJetonChange ? "nouveau " : "") + "token de reconnexion est " +
          EmpreinteJeton(ASession->GetJetonReconnexion()) + (AJetonChange ? "" : " (inchangé)"));
}

void TTraceurSessionsUtilisateurs::TracerDegel(const TypeIdSession& AIdSession, int32_t AOuvertes, int32_t AGelees) {
    Ligne("La session " + AIdSession.ToString() + " est dégelée" + Compteurs(AOuvertes, AGelees));
}

void TTraceurSessionsUtilisateurs::TracerGel(const TypeIdSession& AIdSession, int32_t AOuvertes, int32_t AGelees) {
    Ligne("La session " + AIdSession.ToString() + " est gelée" + Compteurs(AOuvertes, AGelees));
}

void TTraceurSessionsUtilisateurs::TracerDesenregistrement(const TypeIdSession& AIdSession, int32_t AOuvertes,
                                                           int32_t AGelees) {
    Ligne("La session " + AIdSession.ToString() + " n'est plus enregistrée" + Compteurs(AOuvertes, AGelees));
}

void TTraceurSessionsUtilisateurs::TracerSuppression(const TypeIdSession& AIdSession) {
    Ligne("Suppression de la session " + AIdSession.ToString());
}

void TTraceurSessionsUtilisateurs::TracerSessionInvalide(const TypeIdSession& AIdSession) {
    Ligne("Session invalide : " + AIdSession.ToString());
}

} // namespace qv
