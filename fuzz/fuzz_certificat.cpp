// Arbitrary bytes read as a certificate (DER or PEM), as a PKCS#12 file, and deciphered as an RSA
// block (both paddings) by a key made once. Only the documented exceptions may come out; every
// accessor of a certificate that loads answers without crashing; a PKCS#1 v1.5 block always gets
// an answer that fits in a block.
#include "CommunProduits/security/Certificats.h"

#include "platform/crypto/Certificats.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    using namespace qv;
    const std::span<const uint8_t> octets(AData, ATaille);
    try {
        TRef<ICertificat> c = ChargerCertificat(octets);
        for (int32_t forme : {CNomSimple, CNomOid, CNomX500}) {
            c->GetObjet(forme);
            c->GetEmetteur(forme);
        }
        c->GetUsagesCle();
        c->GetUsagesEtendus();
        c->GetNomsDNS();
        c->GetIdentifiantCleSujet();
        c->GetIdentifiantCleAutorite();
        c->GetUrlCertificatEmetteur();
        c->EstValideA(c->GetDebutValidite());
        c->EstEmisPar("CN=x, O=y", std::vector<uint8_t>{1});
        if (ChargerCertificat(c->GetEncode())->GetEmpreinte(CAlgoSHA1) != c->GetEmpreinte(CAlgoSHA1))
            std::abort();
    } catch (const Exception&) {
    }
    static const TypeMotDePasseOffusque motDePasse = TypeMotDePasseOffusque::Create("essai");
    try {
        for (const TRef<ICertificat>& c : ImporterPfx(octets, motDePasse, oscProcessus, false)->ListerCertificats())
            c->AClePrivee();
    } catch (const Exception&) {
    }
    static const TRef<ICertificat> cle = [] {
        plateforme::TResultatCrypto r;
        return CreerCertificat(plateforme::GenererCertificatChiffrement("fuzz", 86400, r));
    }();
    std::vector<uint8_t> bloc(octets.begin(), octets.end());
    bloc.resize(256);
    std::vector<uint8_t> clair;
    // A block that is not below the modulus is refused by its value alone (public); below it,
    // PKCS#1 v1.5 always answers.
    cle->Dechiffrer(bloc.data(), bloc.size(), TBourrageCertificat::Pkcs1, clair);
    bloc[0] = 0;
    cle->Dechiffrer(bloc.data(), bloc.size(), TBourrageCertificat::OaepSha1, clair);
    if (!cle->Dechiffrer(bloc.data(), bloc.size(), TBourrageCertificat::Pkcs1, clair) || clair.size() > 245)
        std::abort();
    return 0;
}
