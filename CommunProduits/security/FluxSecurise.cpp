#include "CommunProduits/security/FluxSecurise.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/security/Hachage.h"
#include "platform/boucle/Horloge.h"
#include "platform/compression/Zlib.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qv {

namespace {

// Milliseconds between 1601-01-01 and 1970-01-01.
constexpr int64_t CDecalage1601Ms = 11644473600000;
// TDateTime of 1970-01-01.
constexpr double CDateUnix = 25569.0;
constexpr int CBitsFenetreZlib = 15;
constexpr int64_t CMsMax1601 = int64_t{8400} * 366 * 86400000;

std::vector<uint8_t> LireToutLeFlux(TFlux& AFlux) {
    AFlux.SetPosition(0);
    const int64_t taille = AFlux.GetTaille();
    std::vector<uint8_t> r(static_cast<size_t>(taille > 0 ? taille : 0));
    size_t lus = 0;
    while (lus < r.size()) {
        const size_t n = AFlux.Lire(r.data() + lus, r.size() - lus);
        if (!n)
            break;
        lus += n;
    }
    r.resize(lus);
    return r;
}

std::vector<uint8_t> ChargerFichier(const std::string& AFichier) {
    TFluxFichier f(AFichier, TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture);
    return LireToutLeFlux(f);
}

[[noreturn]] void ContenuErrone() { throw EExceptionChiffrement(SDechiffrementContenuErrone); }

// Inflated content never goes past ATailleMax bytes; the output starts at ATailleAttendue bytes
// (bounded, since it may come from a damaged header).
std::vector<uint8_t> Decompresser(std::span<const uint8_t> ACompresse, size_t ATailleAttendue, size_t ATailleMax) {
    std::vector<uint8_t> r;
    const size_t pas = std::clamp<size_t>(ATailleAttendue, 1, size_t{64} << 20);
    if (plateforme::InflaterZlib(ACompresse, CBitsFenetreZlib, pas, ATailleMax, r) !=
        plateforme::TypeResultatZlib::Succes)
        ContenuErrone();
    return r;
}

} // namespace

// ---- TCacheChiffreur ----

bool TCacheChiffreur::TryGetChiffreur(std::span<const uint8_t> AEmpreinteSha256, TRef<IChiffreur>& AChiffreur) {
    for (TypeCacheChiffreur& e : FElements)
        if (OctetsIdentiques(e.Empreinte, AEmpreinteSha256)) {
            e.DerniereUtilisation = ++FHorloge;
            AChiffreur = e.Chiffreur;
            return true;
        }
    return false;
}

void TCacheChiffreur::AjouterChiffreur(std::span<const uint8_t> AEmpreinteSha256, TRef<IChiffreur> AChiffreur) {
    TypeCacheChiffreur nouveau{{AEmpreinteSha256.begin(), AEmpreinteSha256.end()}, ++FHorloge, std::move(AChiffreur)};
    if (FElements.size() < 10) {
        FElements.push_back(std::move(nouveau));
        return;
    }
    auto plusAncien = std::min_element(FElements.begin(), FElements.end(), [](const auto& a, const auto& b) {
        return a.DerniereUtilisation < b.DerniereUtilisation;
    });
    *plusAncien = std::move(nouveau);
}

// ---- TFluxSecuriseChiffrement ----

TFluxSecuriseChiffrement::TFluxSecuriseChiffrement(
    TRef<IGestionChiffrementAsymCertificatBasNiveau> AGestChiffAsymCertBasNiveau,
    TypeStrategieCertificatChiffrement AStrategieCertificatChiffrement, bool ACompatibleCapi,
    TCacheChiffreur* ACacheChiffreur)
    : FGestChiffAsymCertBasNiveau(std::move(AGestChiffAsymCertBasNiveau)),
      FStrategieCertificatChiffrement(AStrategieCertificatChiffrement), FCompatibleCapi(ACompatibleCapi),
      FCacheChiffreur(ACacheChiffreur) {}

void TFluxSecuriseChiffrement::PreparerCle() {
    if (FChiffreur)
        return;
    const TypeCleContenu cle = TypeCleContenu::Generer();
    TRef<IChiffreur> chiffreur = CreerChiffreurAES(cle.Cle, cle.Iv);
    const std::vector<uint8_t> bloc = cle.BlocCle();
    std::vector<uint8_t> empreinte;
    std::vector<uint8_t> cleChiffree =
        FCompatibleCapi
            ? ChiffrerCompatibleCapi(*FGestChiffAsymCertBasNiveau, bloc, FStrategieCertificatChiffrement, empreinte)
            : FGestChiffAsymCertBasNiveau->Chiffrer(bloc, FStrategieCertificatChiffrement, empreinte);
    FEmpreinteCleChiffree = HacherSHA256(cleChiffree);
    if (FEmpreinteCleChiffree.size() != 32)
        throw EExceptionChiffrement(SHachageTailleInattendue);
    FCleChiffree = std::move(cleChiffree);
    FInfoDechiffrement = OctetsVersHexa(empreinte);
    if (FCacheChiffreur)
        FCacheChiffreur->AjouterChiffreur(FEmpreinteCleChiffree, chiffreur);
    FChiffreur = std::move(chiffreur);
}

void TFluxSecuriseChiffrement::ChiffrerDansStream(TFlux& AStreamChiffre, TFlux& AStreamAChiffrer,
                                                  bool AAvecCompression) {
    PreparerCle();
    std::vector<uint8_t> clair = LireToutLeFlux(AStreamAChiffrer);
    std::vector<uint8_t> sortie;
    TEcrivainChamps e(sortie);
    e.Entier32(CSignatureFluxSecurise);
    e.Entier32(2);
    e.Brut(HacherTamponSHA256(clair.data(), clair.size()));
    e.Brut(HacherTamponMD5(clair.data(), clair.size()));
    e.Booleen(AAvecCompression);
    e.Entier64(clair.size());
    e.Entier64(static_cast<uint64_t>(plateforme::HorlogeUtcMillisecondes() + CDecalage1601Ms));
    e.Texte(FInfoDechiffrement);
    e.Brut(FEmpreinteCleChiffree);
    e.Octets(FCleChiffree);
    if (AAvecCompression) {
        std::vector<uint8_t> compresse;
        if (plateforme::DeflaterZlib(clair, CBitsFenetreZlib, -1, 8, 0, compresse) != plateforme::TypeResultatZlib::Succes)
            throw EExceptionChiffrement(SEchecOperationChiffrement);
        clair = std::move(compresse);
    }
    e.Octets(FChiffreur->Chiffrer(clair));
    AStreamChiffre.Ecrire(sortie.data(), sortie.size());
}

void TFluxSecuriseChiffrement::ChiffrerDansFichier(const std::string& AFichier, TFlux& AFluxAChiffre,
                                                   bool AAvecCompression) {
    TFluxMemoire memoire;
    ChiffrerDansStream(memoire, AFluxAChiffre, AAvecCompression);
    try {
        const std::filesystem::path chemin(AFichier);
        if (chemin.has_parent_path())
            std::filesystem::create_directories(chemin.parent_path());
        TFluxFichier f(AFichier, TypeOuvertureFichier::Creer, TypeAccesFichier::Ecriture);
        const std::span<const uint8_t> octets = memoire.Octets();
        if (f.Ecrire(octets.data(), octets.size()) != octets.size())
            throw EInOutError("Écriture incomplète : " + AFichier);
        f.Synchroniser();
    } catch (...) {
        std::error_code ignore;
        if (std::filesystem::is_regular_file(AFichier, ignore))
            std::filesystem::remove(AFichier, ignore);
        throw;
    }
}

// ---- TFluxSecuriseDechiffrement ----

TFluxSecuriseDechiffrement::TFluxSecuriseDechiffrement(bool ACompatibleCapi, TCacheChiffreur* ACacheChiffreur,
                                                       int32_t AVersionMinimale)
    : FCompatibleCapi(ACompatibleCapi), FCacheChiffreur(ACacheChiffreur), FVersionMinimale(AVersionMinimale) {
    if (!FCacheChiffreur) {
        FCachePropre = std::make_unique<TCacheChiffreur>();
        FCacheChiffreur = FCachePropre.get();
    }
}

TFluxSecuriseDechiffrement::~TFluxSecuriseDechiffrement() = default;

int32_t TFluxSecuriseDechiffrement::LireVersion(TLecteurChamps& ALecteur) {
    const uint32_t premier = ALecteur.Entier32();
    if (premier == 1) {
        if (FVersionMinimale > 1)
            throw EFormatException(Formater(SVersion1Insuffisante, {FVersionMinimale}));
        return 1;
    }
    if (premier != CSignatureFluxSecurise)
        throw EFormatException(SEnteteFormatInconnu);
    const int32_t version = static_cast<int32_t>(ALecteur.Entier32());
    if (version < FVersionMinimale)
        throw EFormatException(Formater(SVersionInsuffisante, {version, FVersionMinimale}));
    if (version != 2)
        throw EFormatException(Formater(SFluxSecuriseVersionInconnue, {version}));
    return version;
}

TRef<IChiffreur> TFluxSecuriseDechiffrement::ObtenirChiffreur(std::span<const uint8_t> ACleCache,
                                                              std::span<const uint8_t> ACleChiffree) {
    TRef<IChiffreur> chiffreur;
    if (FCacheChiffreur->TryGetChiffreur(ACleCache, chiffreur))
        return chiffreur;
    chiffreur = ChiffreurDepuisBlocCle(DechiffrerCleChiffree(ACleChiffree));
    FCacheChiffreur->AjouterChiffreur(ACleCache, chiffreur);
    return chiffreur;
}

std::unique_ptr<TFluxMemoire> TFluxSecuriseDechiffrement::DechiffrerV2(TLecteurChamps& ALecteur) {
    const std::span<const uint8_t> sha256 = ALecteur.Brut(32);
    const std::span<const uint8_t> md5 = ALecteur.Brut(16);
    const bool compresse = ALecteur.Booleen();
    const uint64_t taille = ALecteur.Entier64();
    ALecteur.Entier64(); // time of writing
    LireInfoDechiffrement(ALecteur);
    const std::span<const uint8_t> cleCache = ALecteur.Brut(32);
    const std::span<const uint8_t> cleChiffree = ALecteur.Octets();
    TRef<IChiffreur> chiffreur = ObtenirChiffreur(cleCache, cleChiffree);
    std::vector<uint8_t> contenu = chiffreur->Dechiffrer(ALecteur.Octets());
    if (compresse) {
        // The declared size bounds the inflation: more is damage.
        if (taille > CTailleMaxFluxSecuriseV1 * 4)
            ContenuErrone();
        contenu = Decompresser(contenu, static_cast<size_t>(taille), static_cast<size_t>(taille));
    }
    if (contenu.size() != taille || !OctetsIdentiques(HacherTamponSHA256(contenu.data(), contenu.size()), sha256) ||
        !OctetsIdentiques(HacherTamponMD5(contenu.data(), contenu.size()), md5))
        ContenuErrone();
    return std::make_unique<TFluxMemoire>(std::move(contenu));
}

std::unique_ptr<TFluxMemoire> TFluxSecuriseDechiffrement::DechiffrerV1(TLecteurChamps& ALecteur) {
    LireInfoDechiffrement(ALecteur);
    const std::span<const uint8_t> cleChiffree = ALecteur.Octets();
    TRef<IChiffreur> chiffreur = ObtenirChiffreur(HacherSHA256(cleChiffree), cleChiffree);
    const bool compresse = ALecteur.Booleen();
    std::vector<uint8_t> contenu = chiffreur->Dechiffrer(ALecteur.Octets());
    if (compresse)
        contenu = Decompresser(contenu, contenu.size() * 4, CTailleMaxFluxSecuriseV1);
    std::vector<uint8_t> attendu;
    const std::span<const uint8_t> hexa = ALecteur.Octets();
    if (!TryHexaVersOctets({reinterpret_cast<const char*>(hexa.data()), hexa.size()}, attendu) ||
        !OctetsIdentiques(HacherTamponSHA256(contenu.data(), contenu.size()), attendu))
        ContenuErrone();
    return std::make_unique<TFluxMemoire>(std::move(contenu));
}

std::unique_ptr<TFluxMemoire> TFluxSecuriseDechiffrement::DechiffrerOctets(std::span<const uint8_t> AOctets) {
    if (AOctets.empty())
        return std::make_unique<TFluxMemoire>();
    TLecteurChamps lecteur(AOctets);
    return LireVersion(lecteur) == 1 ? DechiffrerV1(lecteur) : DechiffrerV2(lecteur);
}

std::unique_ptr<TFluxMemoire> TFluxSecuriseDechiffrement::DechiffrerDepuisFichier(const std::string& AFichier) {
    return DechiffrerOctets(ChargerFichier(AFichier));
}

bool TFluxSecuriseDechiffrement::TryGetInformationsOctets(std::span<const uint8_t> AOctets, int64_t& ATaille,
                                                          std::vector<uint8_t>& AEmpreinteMD5,
                                                          TDateTime& ADateDerniereModification) {
    AEmpreinteMD5.clear();
    try {
        TLecteurChamps lecteur(AOctets);
        if (LireVersion(lecteur) != 2)
            return false;
        lecteur.Brut(32);
        const std::span<const uint8_t> md5 = lecteur.Brut(16);
        lecteur.Booleen();
        const uint64_t taille = lecteur.Entier64();
        const int64_t ms1601 = static_cast<int64_t>(lecteur.Entier64());
        // Beyond the year 9999 (or before 1601) the time is damage, not a date.
        if (ms1601 < 0 || ms1601 > CMsMax1601)
            return false;
        const int64_t secondesUnix = (ms1601 - CDecalage1601Ms) / 1000;
        const double msLocales = static_cast<double>(ms1601 - CDecalage1601Ms) +
                                 1000.0 * static_cast<double>(plateforme::DecalageLocalALInstantUtc(secondesUnix));
        ATaille = static_cast<int64_t>(taille);
        AEmpreinteMD5.assign(md5.begin(), md5.end());
        ADateDerniereModification = CDateUnix + msLocales / 86400000.0;
        return true;
    } catch (const std::exception&) {
        AEmpreinteMD5.clear();
        return false;
    }
}

bool TFluxSecuriseDechiffrement::TryGetInformationsDepuisFichier(const std::string& AFichier, int64_t& ATaille,
                                                                 std::vector<uint8_t>& AEmpreinteMD5,
                                                                 TDateTime& ADateDerniereModification) {
    AEmpreinteMD5.clear();
    std::vector<uint8_t> octets;
    try {
        octets = ChargerFichier(AFichier);
    } catch (const std::exception&) {
        return false;
    }
    return TryGetInformationsOctets(octets, ATaille, AEmpreinteMD5, ADateDerniereModification);
}

// ---- TFluxSecuriseDechiffrementCertificat ----

TFluxSecuriseDechiffrementCertificat::TFluxSecuriseDechiffrementCertificat(
    TRef<IGestionChiffrementAsymCertificatBasNiveau> AGestionChiffrementAsymCertificatBasNiveau, bool ACompatibleCapi,
    TCacheChiffreur* ACacheChiffreur, int32_t AVersionMinimale)
    : TFluxSecuriseDechiffrement(ACompatibleCapi, ACacheChiffreur, AVersionMinimale),
      FGestionChiffrementAsymCertificatBasNiveau(std::move(AGestionChiffrementAsymCertificatBasNiveau)) {}

void TFluxSecuriseDechiffrementCertificat::LireInfoDechiffrement(TLecteurChamps& ALecteur) {
    FInfoDechiffrement = ALecteur.Texte();
}

std::vector<uint8_t> TFluxSecuriseDechiffrementCertificat::DechiffrerCleChiffree(std::span<const uint8_t> ACleChiffree) {
    const std::vector<uint8_t> empreinte = HexaVersOctets(FInfoDechiffrement);
    return FCompatibleCapi
               ? DechiffrerCompatibleCapi(*FGestionChiffrementAsymCertificatBasNiveau, ACleChiffree, empreinte)
               : FGestionChiffrementAsymCertificatBasNiveau->Dechiffrer(ACleChiffree, empreinte);
}

} // namespace qv
