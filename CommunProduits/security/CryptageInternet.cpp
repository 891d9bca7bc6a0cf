#include "CommunProduits/security/CryptageInternet.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Compression.h"
#include "CommunProduits/security/Chiffreur.h"
#include "CommunProduits/security/Hachage.h"
#include "CommunProduits/security/ProtectionSecrets.h"
#include "platform/crypto/Crypto.h"

#include <atomic>
#include <mutex>
#include <random>

namespace qv {

namespace {

constexpr std::string_view CAlphabetAleatoire = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// The partners' key and the support issuer's modulus when no setting gives them.
constexpr std::string_view CCleENTDefaut = "Halvane-ENT-2013";
constexpr uint32_t CModuleTokenSAVDefaut = 97;

std::mutex GVerrouCleENT;
std::vector<uint8_t> GCleENTOffusquee;
std::atomic<uint32_t> GModuleTokenSAV{CModuleTokenSAVDefaut};

// Only fills the random positions: no secret depends on it.
char16_t CaractereAleatoire() {
    thread_local std::mt19937 generateur{std::random_device{}()};
    return static_cast<char16_t>(CAlphabetAleatoire[std::uniform_int_distribution<size_t>(0, 61)(generateur)]);
}

std::span<const uint8_t> Octets(std::string_view ATexte) {
    return {reinterpret_cast<const uint8_t*>(ATexte.data()), ATexte.size()};
}

TRef<IChiffreur> ChiffreurEchange(std::string_view ACle, std::string_view AVecteurInitialisation) {
    const std::vector<uint8_t> cle = HacherMD5(Octets(ACle));
    if (AVecteurInitialisation.empty())
        return CreerChiffreurAES(cle);
    return CreerChiffreurAES(cle, HacherMD5(Octets(AVecteurInitialisation)));
}

std::string EnTexte(const std::vector<uint8_t>& AOctets) { return {AOctets.begin(), AOctets.end()}; }

} // namespace

std::string TCryptageInternet::AjouterTexteAleatoire(std::string_view ADonnees) {
    const std::u16string source = Utf8VersUtf16(ADonnees);
    std::u16string r;
    r.reserve(source.size() * 2);
    for (char16_t c : source) {
        r.push_back(c);
        r.push_back(CaractereAleatoire());
    }
    return Utf16VersUtf8(r);
}

std::string TCryptageInternet::EnleverTexteAleatoire(std::string_view ADonnees) {
    const std::u16string source = Utf8VersUtf16(ADonnees);
    std::u16string r;
    r.reserve(source.size() / 2);
    for (size_t i = 1; i < source.size(); i += 2)
        r.push_back(source[i]);
    return Utf16VersUtf8(r);
}

std::string TCryptageInternet::GenererAleas(int32_t ANbrCar) {
    std::string r;
    for (int32_t i = 0; i < ANbrCar; ++i)
        r.push_back(static_cast<char>(CaractereAleatoire()));
    return r;
}

std::string TCryptageInternet::CodageHexadecimalToString(std::string_view ATexte) {
    return EnTexte(HexaVersOctets(ATexte));
}

std::string TCryptageInternet::FluxCrypteString(std::string_view AFluxACrypter, std::string_view ACle,
                                                std::string_view AVecteurInitialisation, bool AAvecCompressionFlux) {
    std::vector<uint8_t> clair(AFluxACrypter.begin(), AFluxACrypter.end());
    if (AAvecCompressionFlux)
        CompresserOctets(clair, fcDeflateBrut);
    return OctetsVersHexa(ChiffreurEchange(ACle, AVecteurInitialisation)->Chiffrer(clair));
}

std::string TCryptageInternet::TryFluxDecrypteString(std::string_view AFluxADecrypter, std::string_view ACle,
                                                     std::string_view AVecteurInitialisation, bool AAvecDecompression,
                                                     size_t ATailleMax) {
    const std::vector<uint8_t> chiffre = HexaVersOctets(AFluxADecrypter);
    std::vector<uint8_t> clair;
    if (!ChiffreurEchange(ACle, AVecteurInitialisation)->TryDechiffrer(chiffre, clair))
        return {};
    if (!AAvecDecompression)
        return EnTexte(clair);
    try {
        DecompresserOctets(clair, fcDeflateBrut, ATailleMax);
    } catch (const EErreurCompression&) {
        return {};
    }
    // The inner hexadecimal decoded straight into the text returned.
    std::string interieur(clair.size() / 2, '\0');
    if (!TryHexaVersTampon(std::string_view(reinterpret_cast<const char*>(clair.data()), clair.size()),
                           interieur.data(), interieur.size()))
        return {};
    return interieur;
}

std::string TCryptageInternet::FluxDecrypteString(std::string_view AFluxADecrypter, std::string_view ACle,
                                                  std::string_view AVecteurInitialisation, bool AAvecDecompression) {
    std::string r = TryFluxDecrypteString(AFluxADecrypter, ACle, AVecteurInitialisation, AAvecDecompression);
    if (r.empty())
        throw CreerExceptionEchecChiffrement();
    return r;
}

std::string TCryptageInternet::FluxDecrypteStringENT(std::string_view AFluxADecrypter) {
    std::string cle;
    {
        std::lock_guard verrou(GVerrouCleENT);
        if (GCleENTOffusquee.empty())
            GCleENTOffusquee = OffusquerOctets(Octets(CCleENTDefaut));
        cle = EnTexte(DesoffusquerOctets(GCleENTOffusquee));
    }
    std::string r;
    try {
        r = FluxDecrypteString(AFluxADecrypter, cle, "", false);
    } catch (...) {
        plateforme::EffacerMemoire(cle.data(), cle.size());
        throw;
    }
    plateforme::EffacerMemoire(cle.data(), cle.size());
    return r;
}

void TCryptageInternet::DefinirCleENT(std::string_view ACle) {
    std::lock_guard verrou(GVerrouCleENT);
    GCleENTOffusquee = OffusquerOctets(Octets(ACle.empty() ? CCleENTDefaut : ACle));
}

std::string TCryptageHttp::EncrypterDonnees(std::string_view ADonnees, std::string_view ACle,
                                            std::string_view AVecteurInitialisation, bool AAvecAleatoire,
                                            TypeModeEncodage AMode, bool AAvecCompression) {
    // Without the random filler the text goes to the cipher as it is: no copy of a large answer.
    if (!AAvecAleatoire)
        return AMode == AvecAES
                   ? TCryptageInternet::FluxCrypteString(ADonnees, ACle, AVecteurInitialisation, AAvecCompression)
                   : std::string(ADonnees);
    std::string r = TCryptageInternet::AjouterTexteAleatoire(ADonnees);
    if (AMode == AvecAES)
        r = TCryptageInternet::FluxCrypteString(r, ACle, AVecteurInitialisation, AAvecCompression);
    return r;
}

std::string TCryptageHttp::DecrypterDonnees(std::string_view ADonnees, std::string_view ACle,
                                            std::string_view AVecteurInitialisation, bool AAvecAleatoire,
                                            TypeModeEncodage AMode, bool AAvecDecompression, size_t ATailleMax) {
    std::string r = AMode == AvecAES
                        ? TCryptageInternet::TryFluxDecrypteString(ADonnees, ACle, AVecteurInitialisation,
                                                                   AAvecDecompression, ATailleMax)
                        : std::string(ADonnees);
    if (AAvecAleatoire)
        r = TCryptageInternet::EnleverTexteAleatoire(r);
    return r;
}

bool TCryptageHttp::ValiderTokenSAV(std::string_view ADonnees, std::string_view ACle,
                                    std::string_view AVecteurInitialisation) {
    const std::string clair = DecrypterDonnees(ADonnees, ACle, AVecteurInitialisation, false, AvecAES, false);
    if (clair.empty())
        return false;
    uint64_t somme = 0;
    for (char16_t c : Utf8VersUtf16(clair))
        somme += c;
    return somme % GModuleTokenSAV.load() == 0;
}

void TCryptageHttp::DefinirModuleTokenSAV(uint32_t AModule) {
    GModuleTokenSAV.store(AModule ? AModule : CModuleTokenSAVDefaut);
}

} // namespace qv
