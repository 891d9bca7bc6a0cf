#include "CommunProduits/security/JetonsEtIdentifiants.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/security/CertificatsRessources.h"
#include "CommunProduits/security/Chiffrement.h"
#include "platform/crypto/Crypto.h"

#include <charconv>
#include <mutex>

namespace qv {

namespace {

// U+25CC, the dotted circle, between the values of a token.
constexpr std::string_view CSeparateurJeton = "\xE2\x97\x8C";
constexpr size_t CTailleCleJeton = 16, CTailleCleSceau = 32, CTailleSceau = 16;
// Around and between the parts of a credential secret; the same for every side.
constexpr char CMarqueurSecret = '\x1E', CSeparateurSecret = '\x1F';

// The installation's token keys: AES-128, then the seal's key. Held scrambled between uses.
class TClesJeton {
public:
    std::vector<uint8_t> EnClair() {
        std::lock_guard verrou(FVerrou);
        if (FOffusquees.empty()) {
            std::vector<uint8_t> cles = SecretInstallation("cle-jeton-calendrier", CTailleCleJeton + CTailleCleSceau);
            FOffusquees = OffusquerOctets(cles);
            plateforme::EffacerMemoire(cles.data(), cles.size());
        }
        return DesoffusquerOctets(FOffusquees);
    }

private:
    std::mutex FVerrou;
    std::vector<uint8_t> FOffusquees;
};

TClesJeton& ClesJeton() {
    static TClesJeton cles;
    return cles;
}

struct TEffacer {
    std::vector<uint8_t>& Octets;
    ~TEffacer() { plateforme::EffacerMemoire(Octets.data(), Octets.size()); }
};

std::array<uint8_t, 32> Sceau(std::span<const uint8_t> ACles, std::span<const uint8_t> AChiffre) {
    std::array<uint8_t, 32> sceau{};
    const plateforme::TResultatCrypto r = plateforme::SceauHmacSha256(
        ACles.data() + CTailleCleJeton, CTailleCleSceau, AChiffre.data(), AChiffre.size(), sceau);
    if (!r.Reussi())
        throw CreerExceptionChiffrement(SChiffrementImpossible, r.Code, r.Fonction);
    return sceau;
}

[[noreturn]] void JetonInvalide() { throw EExceptionChiffrement(SJetonCalendrierInvalide); }

uint8_t LireValeur(std::string_view ATexte) {
    unsigned valeur = 0;
    const auto [fin, erreur] = std::from_chars(ATexte.data(), ATexte.data() + ATexte.size(), valeur);
    if (erreur != std::errc() || fin != ATexte.data() + ATexte.size() || valeur > 255)
        JetonInvalide();
    return static_cast<uint8_t>(valeur);
}

TRef<IChiffreur> DepuisSecret(std::string& ASecret) {
    TRef<IChiffreur> r;
    try {
        r = CreerChiffreurAESDepuisSecret(ASecret);
    } catch (...) {
        plateforme::EffacerMemoire(ASecret.data(), ASecret.size());
        throw;
    }
    plateforme::EffacerMemoire(ASecret.data(), ASecret.size());
    return r;
}

} // namespace

std::string ChiffrerJetonCalendrier(uint8_t AValeur1, uint8_t AValeur2, std::string_view ATexte1,
                                    std::string_view ATexte2) {
    std::string clair = std::to_string(AValeur1);
    clair.append(CSeparateurJeton).append(std::to_string(AValeur2)).append(CSeparateurJeton);
    clair.append(ATexte1).append(CSeparateurJeton).append(ATexte2);
    std::vector<uint8_t> cles = ClesJeton().EnClair();
    TEffacer effacer{cles};
    std::vector<uint8_t> jeton = CreerChiffreurAES(std::span<const uint8_t>(cles).first(CTailleCleJeton))
                                     ->Chiffrer({reinterpret_cast<const uint8_t*>(clair.data()), clair.size()});
    const std::array<uint8_t, 32> sceau = Sceau(cles, jeton);
    jeton.insert(jeton.end(), sceau.begin(), sceau.begin() + CTailleSceau);
    return OctetsVersHexa(jeton);
}

void DechiffrerJetonCalendrier(std::string_view AJeton, uint8_t& AValeur1, uint8_t& AValeur2, std::string& ATexte1,
                               std::string& ATexte2) {
    const std::vector<uint8_t> jeton = HexaVersOctets(AJeton);
    if (jeton.size() < 16 + CTailleSceau)
        JetonInvalide();
    const std::span<const uint8_t> chiffre = std::span<const uint8_t>(jeton).first(jeton.size() - CTailleSceau);
    std::vector<uint8_t> cles = ClesJeton().EnClair();
    TEffacer effacer{cles};
    const std::array<uint8_t, 32> sceau = Sceau(cles, chiffre);
    if (!plateforme::OctetsEgauxTempsConstant(sceau.data(), jeton.data() + chiffre.size(), CTailleSceau))
        JetonInvalide();
    std::vector<uint8_t> clairOctets;
    if (!CreerChiffreurAES(std::span<const uint8_t>(cles).first(CTailleCleJeton))->TryDechiffrer(chiffre, clairOctets))
        JetonInvalide();
    const std::string clair(clairOctets.begin(), clairOctets.end());
    std::vector<std::string_view> parties;
    size_t debut = 0;
    for (size_t p; parties.size() < 3 && (p = clair.find(CSeparateurJeton, debut)) != std::string::npos;
         debut = p + CSeparateurJeton.size())
        parties.push_back(std::string_view(clair).substr(debut, p - debut));
    if (parties.size() != 3)
        JetonInvalide();
    AValeur1 = LireValeur(parties[0]);
    AValeur2 = LireValeur(parties[1]);
    ATexte1 = parties[2];
    ATexte2 = clair.substr(debut);
}

TRef<IChiffreur> CreerChiffreurIdentifiants(std::string_view ALogin, TCompareOptions AOptions,
                                            const TypeMotDePasseOffusque& AMotDePasse) {
    std::string secret(1, CMarqueurSecret);
    std::string login = NormaliserPourRecherche(ALogin, AOptions);
    std::string motDePasse = AMotDePasse.ValeurEnClair();
    secret.append(login).append(1, CSeparateurSecret).append(motDePasse).append(1, CMarqueurSecret);
    plateforme::EffacerMemoire(login.data(), login.size());
    plateforme::EffacerMemoire(motDePasse.data(), motDePasse.size());
    return DepuisSecret(secret);
}

TRef<IChiffreur> CreerChiffreurLogin(const TypeLoginOffusque& AIdentite, const TypeMotDePasseOffusque& AMotDePasse) {
    std::string login = AIdentite.ValeurEnClair();
    TRef<IChiffreur> r;
    try {
        r = CreerChiffreurIdentifiants(login, AIdentite.ModeComparaison, AMotDePasse);
    } catch (...) {
        plateforme::EffacerMemoire(login.data(), login.size());
        throw;
    }
    plateforme::EffacerMemoire(login.data(), login.size());
    return r;
}

TRef<IChiffreur> CreerChiffreurMotDePasse(const TypeMotDePasseOffusque& AMotDePasse) {
    std::string motDePasse = AMotDePasse.ValeurEnClair();
    return DepuisSecret(motDePasse);
}

} // namespace qv
