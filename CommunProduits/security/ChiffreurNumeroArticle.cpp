#include "CommunProduits/security/ChiffreurNumeroArticle.h"

#include "CommunProduits/base/ResultatOperationTableau.h"
#include "CommunProduits/security/Hachage.h"
#include "platform/crypto/Crypto.h"

#include <openssl/crypto.h>

namespace qv {

namespace {

std::vector<uint8_t> Defi(std::string_view ANomClasse, std::string_view AComplement, uint32_t ANumero) {
    std::string texte;
    texte.reserve(ANomClasse.size() + AComplement.size() + 10);
    texte.append(ANomClasse).append(AComplement).append(std::to_string(ANumero));
    return HacherChaineSHA1(texte);
}

int ValeurBase64Url(char c) noexcept {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

} // namespace

bool TryDecoderBase64Url(std::string_view ATexte, std::vector<uint8_t>& AOctets) {
    AOctets.clear();
    if (ATexte.size() % 4 == 1)
        return false;
    std::vector<uint8_t> r;
    r.reserve(ATexte.size() * 3 / 4);
    uint32_t accumulateur = 0;
    int bits = 0;
    for (char c : ATexte) {
        const int v = ValeurBase64Url(c);
        if (v < 0)
            return false;
        accumulateur = (accumulateur << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            r.push_back(static_cast<uint8_t>(accumulateur >> bits));
            accumulateur &= (1u << bits) - 1;
        }
    }
    AOctets = std::move(r);
    return true;
}

TFournisseurCleExplicite::TFournisseurCleExplicite(std::vector<uint8_t> ACle, std::vector<uint8_t> AIv)
    : FCle(std::move(ACle)), FIv(std::move(AIv)) {}

TFournisseurCleExplicite::~TFournisseurCleExplicite() {
    plateforme::EffacerMemoire(FCle.data(), FCle.size());
    plateforme::EffacerMemoire(FIv.data(), FIv.size());
}

TChiffreurNumeroArticle_::TChiffreurNumeroArticle_(TRef<IFournisseurCle> AFournisseurCle)
    : FFournisseurCle(std::move(AFournisseurCle)) {
    if (!FFournisseurCle)
        FFournisseurCle = Creer<TFournisseurCleExplicite>(GenererOctetsAleatoires(16), GenererOctetsAleatoires(16));
}

TRef<IChiffreur> TChiffreurNumeroArticle_::GetChiffreur() {
    if (!FChiffreur) {
        std::vector<uint8_t> cle = FFournisseurCle->GetCle();
        FChiffreur = CreerChiffreurAES(cle, FFournisseurCle->GetVecteurInitialisation());
        plateforme::EffacerMemoire(cle.data(), cle.size());
    }
    return FChiffreur;
}

std::string TChiffreurNumeroArticle_::ChiffrerNomme(uint32_t ANumero, std::string_view ANomClasse,
                                                    std::string_view AComplement) {
    uint8_t bloc[24];
    for (int i = 0; i < 4; ++i)
        bloc[i] = static_cast<uint8_t>(ANumero >> (8 * i));
    const std::vector<uint8_t> defi = Defi(ANomClasse, AComplement, ANumero);
    std::copy(defi.begin(), defi.end(), bloc + 4);
    return EncoderBase64Url(GetChiffreur()->ChiffrerTampon(bloc, sizeof bloc));
}

bool TChiffreurNumeroArticle_::TryDechiffrerNomme(std::string_view ATexte, std::string_view ANomClasse,
                                                  std::string_view AComplement, uint32_t& ANumero) {
    ANumero = 0;
    std::vector<uint8_t> chiffre, clair;
    if (!TryDecoderBase64Url(ATexte, chiffre) || !GetChiffreur()->TryDechiffrer(chiffre, clair) || clair.size() <= 4)
        return false;
    const uint32_t numero = static_cast<uint32_t>(clair[0]) | static_cast<uint32_t>(clair[1]) << 8 |
                            static_cast<uint32_t>(clair[2]) << 16 | static_cast<uint32_t>(clair[3]) << 24;
    const std::vector<uint8_t> defi = Defi(ANomClasse, AComplement, numero);
    if (clair.size() - 4 != defi.size() || CRYPTO_memcmp(clair.data() + 4, defi.data(), defi.size()) != 0)
        return false;
    ANumero = numero;
    return true;
}

std::string TChiffreurNumeroArticle_::Chiffrer(uint32_t ANumero, const TObjetInterfacable& AObjet,
                                               std::string_view AComplement) {
    return ChiffrerNomme(ANumero, AObjet.NomClasse(), AComplement);
}

std::string TChiffreurNumeroArticle_::ChiffrerTable(uint32_t ANumero, TObjetInterfacable& ATable,
                                                    std::string_view AComplement) {
    if (auto* idents = dynamic_cast<TIdentsXi*>(&ATable))
        ANumero = idents->GetIdent(ANumero);
    return ChiffrerNomme(ANumero, ATable.NomClasse(), AComplement);
}

uint32_t TChiffreurNumeroArticle_::Dechiffrer(std::string_view ATexte, const TObjetInterfacable& AObjet,
                                              std::string_view AComplement) {
    uint32_t numero = 0;
    bool valide = false;
    try {
        valide = TryDechiffrerNomme(ATexte, AObjet.NomClasse(), AComplement, numero);
    } catch (const std::exception&) {
        valide = false;
    }
    if (!valide)
        throw EExceptionChiffrementNumeroArticle(SNumeroChiffreInvalide);
    return numero;
}

uint32_t TChiffreurNumeroArticle_::DechiffrerTable(std::string_view ATexte, TObjetInterfacable& ATable,
                                                   std::string_view AComplement) {
    const uint32_t numero = Dechiffrer(ATexte, ATable, AComplement);
    if (auto* idents = dynamic_cast<TIdentsXi*>(&ATable)) {
        uint32_t article = 0;
        return idents->ChercherNumeroParIdent(numero, article) ? article : 0;
    }
    return numero;
}

} // namespace qv
