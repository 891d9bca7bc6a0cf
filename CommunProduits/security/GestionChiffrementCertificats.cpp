#include "CommunProduits/security/GestionChiffrementCertificats.h"

#include "CommunProduits/security/CertificatsRessources.h"
#include "CommunProduits/security/ChiffreurCertificat.h"
#include "CommunProduits/security/Hachage.h"
#include "platform/crypto/Crypto.h"

#include <algorithm>

namespace qv {

namespace {

bool Egaux(std::span<const uint8_t> A, std::span<const uint8_t> B) {
    return std::equal(A.begin(), A.end(), B.begin(), B.end());
}

std::vector<uint8_t> Inverser(std::span<const uint8_t> AOctets) {
    return std::vector<uint8_t>(AOctets.rbegin(), AOctets.rend());
}

} // namespace

TGestionChiffrementAsymCertificatBasNiveauServeur::TGestionChiffrementAsymCertificatBasNiveauServeur(
    TRef<IPersistanceEmpreinteCertificats> AParametres, uint8_t AOptionMagasin)
    : FParametres(std::move(AParametres)), FOptionMagasin(AOptionMagasin) {}

TRef<ICertificat> TGestionChiffrementAsymCertificatBasNiveauServeur::ChercherDansMagasins(
    std::span<const uint8_t> AEmpreinte) {
    if (FOptionMagasin != 1)
        if (TRef<ICertificat> c = OuvrirMagasinCertificatsSysteme("MY", false)->ChercherParEmpreinte(AEmpreinte))
            return c;
    if (FOptionMagasin != 0)
        return OuvrirMagasinCertificatsSysteme("MY", true)->ChercherParEmpreinte(AEmpreinte);
    return {};
}

TRef<IChiffreur> TGestionChiffrementAsymCertificatBasNiveauServeur::ChiffreurPourEmpreinte(
    std::span<const uint8_t> AEmpreinte) {
    {
        std::lock_guard verrou(FVerrou);
        for (const auto& [empreinte, chiffreur] : FCache)
            if (Egaux(empreinte, AEmpreinte))
                return chiffreur;
    }
    TRef<IChiffreur> chiffreur;
    if (!AEmpreinte.empty()) {
        if (TRef<ICertificat> c = ChercherDansMagasins(AEmpreinte)) {
            chiffreur = CreerChiffreurCertificatOaep(c);
        } else {
            try {
                TRef<ICertificat> installation = CertificatChiffrementInstallation();
                if (Egaux(installation->GetEmpreinte(CAlgoSHA1), AEmpreinte))
                    chiffreur = CreerChiffreurCertificatOaep(installation);
                else if (TRef<ICertificat> r = ChargerCertificatPriveEnRessource(AEmpreinte, oscProcessus, false))
                    chiffreur = CreerChiffreurCertificatOaep(r);
            } catch (const std::exception&) {
                chiffreur = {};
            }
        }
    } else {
        std::vector<uint8_t> secret = SecretInstallation("cle-aes-empreinte-vide", 48);
        chiffreur = CreerChiffreurAES(std::span<const uint8_t>(secret).first(32), std::span<const uint8_t>(secret).last(16));
        plateforme::EffacerMemoire(secret.data(), secret.size());
    }
    if (chiffreur) {
        std::lock_guard verrou(FVerrou);
        for (const auto& [empreinte, existant] : FCache)
            if (Egaux(empreinte, AEmpreinte))
                return existant;
        FCache.emplace_back(std::vector<uint8_t>(AEmpreinte.begin(), AEmpreinte.end()), chiffreur);
    }
    return chiffreur;
}

TRef<IChiffreur> TGestionChiffrementAsymCertificatBasNiveauServeur::ChiffreurChiffrement(
    TypeStrategieCertificatChiffrement AStrategie, std::vector<uint8_t>& AEmpreinte) {
    AEmpreinte.clear();
    if (AStrategie != SCC_ForcerCertificatRessource && FParametres) {
        std::vector<uint8_t> configure = FParametres->GetEmpreinteCertificatChiffrement();
        if (!configure.empty())
            if (TRef<IChiffreur> c = ChiffreurPourEmpreinte(configure)) {
                AEmpreinte = std::move(configure);
                return c;
            }
    }
    try {
        std::vector<uint8_t> integre = GetEmpreinteCertificatRessource();
        if (TRef<IChiffreur> c = ChiffreurPourEmpreinte(integre)) {
            AEmpreinte = std::move(integre);
            return c;
        }
    } catch (const std::exception&) {
    }
    return {};
}

std::vector<uint8_t> TGestionChiffrementAsymCertificatBasNiveauServeur::Chiffrer(
    std::span<const uint8_t> ADonnees, TypeStrategieCertificatChiffrement AStrategie, std::vector<uint8_t>& AEmpreinte) {
    TRef<IChiffreur> c = ChiffreurChiffrement(AStrategie, AEmpreinte);
    if (!c)
        throw Exception(SCertificatManquant);
    return c->Chiffrer(ADonnees);
}

std::vector<uint8_t> TGestionChiffrementAsymCertificatBasNiveauServeur::Dechiffrer(std::span<const uint8_t> ADonnees,
                                                                                  std::span<const uint8_t> AEmpreinte) {
    TRef<IChiffreur> c = ChiffreurPourEmpreinte(AEmpreinte);
    if (!c)
        throw EExceptionCertificatInconnu(SCertificatIntrouvable);
    return c->Dechiffrer(ADonnees);
}

bool TGestionChiffrementAsymCertificatBasNiveauServeur::TryGetEmpreinteCertificatChiffrement(
    TypeStrategieCertificatChiffrement AStrategie, std::vector<uint8_t>& AEmpreinte) {
    return static_cast<bool>(ChiffreurChiffrement(AStrategie, AEmpreinte));
}

std::vector<uint8_t> TGestionChiffrementAsymCertificatBasNiveauServeur::GetEmpreinteCertificatRessource() {
    return CertificatChiffrementInstallation()->GetEmpreinte(CAlgoSHA1);
}

std::vector<uint8_t> TGestionChiffrementAsymCertificatBasNiveauServeur::GetEmpreinteCertificatConfigure() {
    return FParametres ? FParametres->GetEmpreinteCertificatChiffrement() : std::vector<uint8_t>();
}

uint32_t TGestionChiffrementAsymCertificatBasNiveauServeur::GetPeriodeRotationClesSymetriques() {
    return FParametres ? FParametres->GetPeriodeRotationClesSym() : 0;
}

TRef<IGestionChiffrementAsymCertificatBasNiveauLocal> CreerGestionChiffrementAsymCertificatBasNiveauServeur(
    TRef<IPersistanceEmpreinteCertificats> AParametres, uint8_t AOptionMagasin) {
    return Creer<TGestionChiffrementAsymCertificatBasNiveauServeur>(std::move(AParametres), AOptionMagasin);
}

std::vector<uint8_t> ChiffrerCompatibleCapi(IGestionChiffrementAsymCertificatBasNiveau& AGestion,
                                            std::span<const uint8_t> ADonnees,
                                            TypeStrategieCertificatChiffrement AStrategie,
                                            std::vector<uint8_t>& AEmpreinte) {
    return Inverser(AGestion.Chiffrer(ADonnees, AStrategie, AEmpreinte));
}

std::vector<uint8_t> DechiffrerCompatibleCapi(IGestionChiffrementAsymCertificatBasNiveau& AGestion,
                                              std::span<const uint8_t> ADonnees, std::span<const uint8_t> AEmpreinte) {
    return AGestion.Dechiffrer(Inverser(ADonnees), AEmpreinte);
}

void TFournisseurChiffreurAESDepuisRSA::GetChiffreurDechiffrement(std::span<const uint8_t> AEmpreinte,
                                                                  std::span<const uint8_t> AInfosAES,
                                                                  TRef<IChiffreur>& AChiffreur) {
    const std::vector<uint8_t> empreinteInfos = HacherSHA256(AInfosAES);
    {
        std::lock_guard verrou(FVerrou);
        for (const auto& [empreinte, chiffreur] : FCacheDechiffrement)
            if (empreinte == empreinteInfos) {
                AChiffreur = chiffreur;
                return;
            }
    }
    RecupererInfosDechiffrementAESRSA(AEmpreinte, AInfosAES, AChiffreur);
    std::lock_guard verrou(FVerrou);
    FCacheDechiffrement.emplace_back(empreinteInfos, AChiffreur);
}

void TFournisseurChiffreurAESDepuisRSA::GetChiffreurDechiffrementPourDestinataire(const std::string& ADestinataire,
                                                                                  std::span<const uint8_t> AInfosAES,
                                                                                  TRef<IChiffreur>& AChiffreur) {
    RecupererInfosDechiffrementAESRSAPourDestinataire(ADestinataire, AInfosAES, AChiffreur);
}

void TFournisseurChiffreurAESDepuisRSA::GetInfosChiffrement(TRef<IChiffreur>& AChiffreur,
                                                            std::vector<uint8_t>& AEmpreinte,
                                                            std::vector<uint8_t>& AInfosAES) {
    AChiffreur = FChiffreurChiffrement;
    AEmpreinte = FEmpreinteCertificat;
    AInfosAES = FInfosAESChiffreesEnRSA;
}

} // namespace qv
