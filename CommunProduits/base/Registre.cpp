#include "CommunProduits/base/Registre.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Format.h"

namespace qv {

namespace {

using plateforme::TResultatRegistre;
using plateforme::TValeurRegistre;
using plateforme::TypeValeurRegistre;

// The largest value, in bytes as the system stores strings (UTF-16 with its final null), that a
// reader of 16,383 bytes takes.
constexpr size_t CTailleMaxValeurUtilisateur = 16383;

TResultatRegistre Lire(TypeRacineRegistre ARacine, const std::string& ACle, const std::string& ANom,
                       TValeurRegistre& AValeur) {
    return plateforme::LireValeurRegistre(ARacine, ACle, ANom, AValeur);
}

} // namespace

bool LireChaineRegistre(TypeRacineRegistre ARacine, const std::string& ACle, const std::string& ANom,
                        std::string& AValeur) {
    TValeurRegistre v;
    if (!Lire(ARacine, ACle, ANom, v).Reussi() || v.Type != TypeValeurRegistre::Chaine)
        return false;
    AValeur = std::move(v.Chaine);
    return true;
}

bool LireEntierRegistre(TypeRacineRegistre ARacine, const std::string& ACle, const std::string& ANom,
                        uint32_t& AValeur) {
    TValeurRegistre v;
    if (!Lire(ARacine, ACle, ANom, v).Reussi() || v.Type != TypeValeurRegistre::Entier32)
        return false;
    AValeur = v.Entier;
    return true;
}

bool OuvrirCleRegistreEcriture(TypeRacineRegistre ARacine, const std::string& ACle) {
    return plateforme::OuvrirCleRegistre(ARacine, ACle, true).Reussi();
}

void EcrireChaineRegistre(TypeRacineRegistre ARacine, const std::string& ACle, const std::string& ANom,
                          const std::string& AValeur) {
    TResultatRegistre r =
        plateforme::EcrireValeurRegistre(ARacine, ACle, ANom, TValeurRegistre::DeChaine(AValeur));
    if (!r.Reussi())
        throw ERegistryException(Formater(SEchecEcritureRegistre, {ANom, r.Message}));
}

namespace ObjRegistre {

std::string TRegistre::LireUserClef(const std::string& Path, const std::string& Key) {
    fWasError = false;
    if (!plateforme::OuvrirCleRegistre(TypeRacineRegistre::Utilisateur, Path, false).Reussi()) {
        fErrorMessage = Formater("OpenKey failed for path \"%s\"", {Path});
        fWasError = true;
        return {};
    }
    TValeurRegistre v;
    if (!Lire(TypeRacineRegistre::Utilisateur, Path, Key, v).Reussi() ||
        v.Type != TypeValeurRegistre::Chaine ||
        (static_cast<size_t>(LongueurUtf16(v.Chaine)) + 1) * 2 > CTailleMaxValeurUtilisateur) {
        fErrorMessage = Formater("Key \"%s\" not found in path \"%s\"", {Key, Path});
        fWasError = true;
        return {};
    }
    size_t nul = v.Chaine.find('\0');
    return nul == std::string::npos ? v.Chaine : v.Chaine.substr(0, nul);
}

} // namespace ObjRegistre

namespace VCLRegis {

uint32_t TRegistre::LireEntier(const std::string& ANom, uint32_t ADefaut, uint8_t) {
    FErreur = false;
    FMessageErreur.clear();
    TResultatRegistre r = plateforme::OuvrirCleRegistre(TypeRacineRegistre::Machine, Racine, false);
    if (!r.Reussi()) {
        FErreur = true;
        FMessageErreur =
            Formater("Échec à l'ouverture de la clé de registre \"%s\". Erreur #%d", {Racine, r.Code});
        return ADefaut;
    }
    TValeurRegistre v;
    if (!Lire(TypeRacineRegistre::Machine, Racine, ANom, v).Reussi() ||
        v.Type != TypeValeurRegistre::Entier32) {
        FErreur = true;
        FMessageErreur = Formater("Key \"%s\" not found in path \"%s\"", {ANom, Racine});
        return ADefaut;
    }
    return v.Entier;
}

} // namespace VCLRegis

} // namespace qv
