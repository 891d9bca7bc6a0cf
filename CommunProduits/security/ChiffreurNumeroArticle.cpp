#include "CommunProduits/security/ChiffreurNumeroArticle.h"

#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/ResultatOperationTableau.h"
#include "CommunProduits/security/Hachage.h"
#include "platform/crypto/Crypto.h"

#include <openssl/crypto.h>

#include <cctype>

namespace qv {

namespace {

std::vector<uint8_t> Defi(std::string_view ANomClasse, std::string_view AComplement, uint32_t ANumero) {
    std::string texte;
    texte.reserve(ANomClasse.size() + AComplement.size() + 10);
    texte.append(ANomClasse).append(AComplement).append(std::to_string(ANumero));
    return HacherChaineSHA1(texte);
}

} // namespace

bool TryDecoderBase64Url(std::string_view ATexte, std::vector<uint8_t>& AOctets) {
    AOctets.clear();
    if (ATexte.size() % 4 == 1)
        return false;
    // Checked here: the standard reader skips spaces and line breaks, which this form refuses.
    std::string standard;
    standard.reserve(ATexte.size() + 3);
    for (char c : ATexte) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
        standard += c == '-' ? '+' : c == '_' ? '/' : c;
    }
    standard.append((4 - standard.size() % 4) % 4, '=');
    try {
        AOctets = DecoderBase64(standard);
    } catch (const EConvertError&) {
        return false;
    }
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
