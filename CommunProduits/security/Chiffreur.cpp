#include "CommunProduits/security/Chiffreur.h"

#include "CommunProduits/base/Application.h"
#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Offuscation.h"
#include "platform/crypto/Crypto.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace qv {

// ---- TChiffreur ----

std::vector<uint8_t> TChiffreur::Chiffrer(std::span<const uint8_t> AOctets) {
    return ChiffrerTampon(AOctets.data(), AOctets.size());
}

bool TChiffreur::TryDechiffrer(std::span<const uint8_t> AOctets, std::vector<uint8_t>& AResultat) {
    AResultat.clear();
    return TryDechiffrerTampon(AOctets.data(), AOctets.size(), AResultat);
}

std::vector<uint8_t> TChiffreur::DechiffrerTampon(const void* ASource, size_t ATaille) {
    if (!PermetDechiffrement())
        throw Exception(SChiffreurSansDechiffrement);
    std::vector<uint8_t> resultat;
    if (!TryDechiffrerTampon(ASource, ATaille, resultat))
        throw CreerExceptionEchecChiffrement();
    return resultat;
}

std::vector<uint8_t> TChiffreur::Dechiffrer(std::span<const uint8_t> AOctets) {
    if (!PermetDechiffrement())
        throw Exception(SChiffreurSansDechiffrement);
    std::vector<uint8_t> resultat;
    if (!TryDechiffrer(AOctets, resultat))
        throw CreerExceptionEchecChiffrement();
    return resultat;
}

bool TChiffreur::VerifierChiffrement(std::span<const uint8_t> AClair, std::span<const uint8_t> AChiffre) {
    std::vector<uint8_t> dechiffre;
    if (!TryDechiffrer(AChiffre, dechiffre))
        return false;
    return dechiffre.size() == AClair.size() &&
           std::equal(dechiffre.begin(), dechiffre.end(), AClair.begin());
}

void TChiffreur::ControlerChiffrement(std::span<const uint8_t> AClair, std::span<const uint8_t> AChiffre) {
    if (!VerifierChiffrement(AClair, AChiffre))
        throw CreerExceptionEchecChiffrement();
}

// ---- Symmetric ciphers ----

void TChiffreurSymetrique::CreerCle(THandleAlgorithme AAlgorithme, std::span<const uint8_t> ACle) {
    plateforme::TAlgorithmeSymetrique algorithme;
    if (AAlgorithme == CAlgoAesCbc)
        algorithme = plateforme::TAlgorithmeSymetrique::AesCbc;
    else if (AAlgorithme == CAlgo3DesCbc)
        algorithme = plateforme::TAlgorithmeSymetrique::TripleDesCbc;
    else
        throw Exception(Formater(SPseudoHandleNonGere, {static_cast<unsigned long long>(AAlgorithme)}));
    const plateforme::TResultatCrypto r = FCle.Creer(algorithme, ACle.data(), ACle.size());
    if (!r.Reussi())
        throw Exception(MessageErreurCrypto(SErreurInterneSysteme, r.Code, r.Fonction));
    // The IV, and so the output's rounding, is one block of the algorithm.
    if (FCle.TailleBloc() != static_cast<size_t>(FTailleBloc))
        throw CreerExceptionEchecChiffrement();
}

size_t TChiffreurSymetrique::TailleChiffree(size_t ATaille) const noexcept {
    const size_t bloc = static_cast<size_t>(FTailleBloc);
    // PKCS#7: a whole number of blocks gains a full block, empty input gives one block.
    return bloc * (ATaille / bloc + 1);
}

void TChiffreurSymetrique::ChiffrerVers(const void* ASource, size_t ATaille, uint8_t* ASortie,
                                        size_t ATailleSortie) {
    static const uint8_t vide = 0;
    size_t produit = 0;
    const plateforme::TResultatCrypto r =
        FCle.Chiffrer(FIvInitial.data(), ATaille ? ASource : &vide, ATaille, ASortie, produit);
    if (!r.Reussi())
        throw CreerExceptionChiffrement(SChiffrementImpossible, r.Code, r.Fonction);
    if (produit != ATailleSortie)
        throw CreerExceptionEchecChiffrement();
}

std::vector<uint8_t> TChiffreurSymetrique::ChiffrerTampon(const void* ASource, size_t ATaille) {
    std::vector<uint8_t> sortie(TailleChiffree(ATaille));
    ChiffrerVers(ASource, ATaille, sortie.data(), sortie.size());
    return sortie;
}

void TChiffreurSymetrique::ChiffrerEnPlace(std::vector<uint8_t>& ATampon, size_t ADebut) {
    const size_t debut = std::min(ADebut, ATampon.size());
    const size_t taille = ATampon.size() - debut;
    const size_t attendu = TailleChiffree(taille);
    ATampon.resize(debut + attendu);
    // The library enciphers a buffer onto itself when input and output start at the same place.
    uint8_t* octets = ATampon.data() + debut;
    ChiffrerVers(octets, taille, octets, attendu);
}

bool TChiffreurSymetrique::TryDechiffrerTampon(const void* ASource, size_t ATaille,
                                               std::vector<uint8_t>& AResultat) {
    AResultat.clear();
    // Room for the block the library holds back; the padding check cuts the result below the input.
    std::vector<uint8_t> sortie(ATaille + static_cast<size_t>(FTailleBloc));
    static const uint8_t vide = 0;
    size_t produit = 0;
    if (!FCle.Dechiffrer(FIvInitial.data(), ATaille ? ASource : &vide, ATaille, sortie.data(), produit)
             .Reussi()) {
        plateforme::EffacerMemoire(sortie.data(), sortie.size());
        return false;
    }
    sortie.resize(produit);
    AResultat = std::move(sortie);
    return true;
}

TChiffreurSymetriqueCng::TChiffreurSymetriqueCng(THandleAlgorithme AAlgorithme, std::span<const uint8_t> ACle,
                                                 std::span<const uint8_t> AIv, int32_t ATailleBloc) {
    FTailleBloc = ATailleBloc;
    FIvInitial.assign(static_cast<size_t>(std::max(ATailleBloc, 0)), 0);
    if (!AIv.empty()) {
        if (AIv.size() != FIvInitial.size())
            throw CreerExceptionEchecChiffrement();
        std::copy(AIv.begin(), AIv.end(), FIvInitial.begin());
    }
    CreerCle(AAlgorithme, ACle);
}

TChiffreurSymetriqueCapi::TChiffreurSymetriqueCapi(THandleAlgorithme AAlgorithme,
                                                   std::span<const uint8_t> ACle, int32_t ATailleBloc) {
    const size_t n = ACle.size();
    const bool accepte = (AAlgorithme == CAlgoAesCbc && (n == 16 || n == 24 || n == 32)) ||
                         (AAlgorithme == CAlgo3DesCbc && n == 24);
    if (!accepte)
        throw CreerExceptionEchecChiffrement();
    FTailleBloc = ATailleBloc;
    FIvInitial.assign(static_cast<size_t>(std::max(ATailleBloc, 0)), 0);
    CreerCle(AAlgorithme, ACle);
}

// ---- Factories ----

namespace {
// Written once at start-up before other threads create ciphers; atomic all the same so that a
// late reader never races the writer.
std::atomic<bool> GChiffrementCngDefaillant{false};
} // namespace

bool ChiffrementCngDefaillant() noexcept {
    return GChiffrementCngDefaillant.load(std::memory_order_acquire);
}

void DefinirChiffrementCngDefaillant(bool AValeur) noexcept {
    GChiffrementCngDefaillant.store(AValeur, std::memory_order_release);
}

TRef<IChiffreur> CreerChiffreurSymetrique(THandleAlgorithme AAlgorithme, std::span<const uint8_t> ACle,
                                          std::span<const uint8_t> AIv, int32_t ATailleBloc) {
    if (ChiffrementCngDefaillant() && AIv.empty())
        return Creer<TChiffreurSymetriqueCapi>(AAlgorithme, ACle, ATailleBloc);
    return Creer<TChiffreurSymetriqueCng>(AAlgorithme, ACle, AIv, ATailleBloc);
}

TRef<IChiffreur> CreerChiffreurAES(std::span<const uint8_t> ACle, std::span<const uint8_t> AIv) {
    return CreerChiffreurSymetrique(CAlgoAesCbc, ACle, AIv, 16);
}

TRef<IChiffreur> CreerChiffreur3DES(std::span<const uint8_t> ACle, std::span<const uint8_t> AIv) {
    return CreerChiffreurSymetrique(CAlgo3DesCbc, ACle, AIv, 8);
}

TRef<IChiffreur> CreerChiffreurAESDepuisOctets(std::span<const uint8_t> AOctets) {
    std::vector<uint8_t> empreinte = Hacher(CAlgoSHA384, AOctets);
    if (empreinte.size() != 48) {
        plateforme::EffacerMemoire(empreinte.data(), empreinte.size());
        throw Exception(SValeurHachageTailleInattendue);
    }
    uint8_t cle[32];
    std::memcpy(cle, empreinte.data(), sizeof cle);
    TRef<IChiffreur> resultat;
    try {
        resultat = CreerChiffreurAES(cle, std::span<const uint8_t>(empreinte).subspan(32, 16));
    } catch (...) {
        plateforme::EffacerMemoire(cle, sizeof cle);
        plateforme::EffacerMemoire(empreinte.data(), 32);
        throw;
    }
    plateforme::EffacerMemoire(cle, sizeof cle);
    plateforme::EffacerMemoire(empreinte.data(), 32);
    return resultat;
}

TRef<IChiffreur> CreerChiffreurAESDepuisSecret(std::string_view ASecret) {
    return CreerChiffreurAESDepuisOctets(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ASecret.data()), ASecret.size()));
}

TRef<IChiffreur> CreerChiffreurAESAleatoire() {
    uint8_t cle[32];
    uint8_t iv[16];
    RemplirOctetsAleatoires(iv, sizeof iv);
    TRef<IChiffreur> resultat;
    try {
        RemplirOctetsAleatoires(cle, sizeof cle);
        resultat = CreerChiffreurAES(cle, iv);
    } catch (...) {
        plateforme::EffacerMemoire(cle, sizeof cle);
        throw;
    }
    plateforme::EffacerMemoire(cle, sizeof cle);
    return resultat;
}

// ---- Start-up self-test ----

void TesterChiffrementCng() {
    // Values with no meaning beyond this test.
    static const uint8_t cle[16] = {0x5A, 0x13, 0xC7, 0x88, 0x21, 0xE4, 0x6F, 0x90,
                                    0x3B, 0xD2, 0x07, 0xA9, 0x4E, 0x71, 0xB6, 0x1C};
    static const char texte[] = "Texte d'essai AES-CBC 24";
    static_assert(sizeof texte - 1 == 24);
    const std::span<const uint8_t> clair(reinterpret_cast<const uint8_t*>(texte), sizeof texte - 1);
    TRef<IChiffreur> chiffreur = CreerChiffreurAES(cle);
    const std::vector<uint8_t> chiffre = chiffreur->Chiffrer(clair);
    // The second check shows that the IV is restored between calls.
    const bool premier = chiffreur->VerifierChiffrement(clair, chiffre);
    const bool second = chiffreur->VerifierChiffrement(clair, chiffre);
    DefinirChiffrementCngDefaillant(!(premier && second));
}

void EnregistrerTestChiffrementCng() {
    TInitialisationsDifferees::Enregistrer(&TesterChiffrementCng);
}

} // namespace qv
