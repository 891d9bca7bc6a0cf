#include "CommunProduits/security/ArchiveSecurisee.h"

#include "CommunProduits/base/AleatoireCodes.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/security/Hachage.h"
#include "platform/crypto/EmpreinteIncrementale.h"

#include <array>
#include <filesystem>
#include <system_error>

namespace qv {

namespace {

void EcrireTout(TFlux& AFlux, const std::vector<uint8_t>& AOctets) {
    if (AFlux.Ecrire(AOctets.data(), AOctets.size()) != AOctets.size())
        throw EInOutError("Écriture incomplète de l'archive chiffrée");
}

// Fields read straight from a stream, each length checked against what the stream has left.
class TLecteurFluxChamps {
public:
    explicit TLecteurFluxChamps(TFlux& AFlux) : FFlux(AFlux) {}
    std::vector<uint8_t> Brut(size_t ATaille) {
        const int64_t reste = FFlux.GetTaille() - FFlux.GetPosition();
        if (reste < 0 || ATaille > static_cast<uint64_t>(reste))
            throw EFormatException(SEnteteFormatInconnu);
        std::vector<uint8_t> r(ATaille);
        FFlux.LireExactement(r.data(), ATaille);
        return r;
    }
    uint32_t Entier32() {
        const std::vector<uint8_t> o = Brut(4);
        return TLecteurChamps(o).Entier32();
    }
    std::vector<uint8_t> Octets() { return Brut(Entier32()); }
    std::string Texte() {
        const std::vector<uint8_t> o = Octets();
        return {o.begin(), o.end()};
    }

private:
    TFlux& FFlux;
};

} // namespace

TChiffrementArchive::TChiffrementArchive(
    TRef<IGestionChiffrementAsymCertificatBasNiveau> AGestionChiffrementAsymCertificatBasNiveau,
    TRef<IFournisseurFichierTemporaireApplicatif> AFournisseurFichierTemporaire, int32_t ATailleBlocChiffrement,
    TypeProduitEcrivain AProduitEcrivain, bool AForcerFichierTemporaireMemeRepArchiveEnClair)
    : FFournisseurFichierTemporaire(std::move(AFournisseurFichierTemporaire)),
      FGestionChiffrementAsymCertificatBasNiveau(std::move(AGestionChiffrementAsymCertificatBasNiveau)),
      FTailleBlocChiffrement(ATailleBlocChiffrement > 0 ? ATailleBlocChiffrement : CTailleBlocArchiveJournaux),
      FProduitEcrivain(AProduitEcrivain),
      FForcerFichierTemporaireMemeRepArchiveEnClair(AForcerFichierTemporaireMemeRepArchiveEnClair) {}

void TChiffrementArchive::PreparerCle(TypeStrategieCertificatChiffrement AStrategie) {
    if (FChiffreur)
        return;
    const TypeCleContenu cle = TypeCleContenu::Generer();
    TypeCacheClesAES cache{cle.Cle, cle.Iv, {}, {}};
    cache.CleChiffree = ChiffrerCompatibleCapi(*FGestionChiffrementAsymCertificatBasNiveau, cle.BlocCle(), AStrategie,
                                               cache.EmpreinteSha1CertificatUtilise);
    FChiffreur = CreerChiffreurAES(cle.Cle, cle.Iv);
    FCacheCleAES = std::move(cache);
}

void TChiffrementArchive::ChiffrerDansStream(const std::string& AFichierArchiveEnClair, const std::string& ACarteIdentite,
                                             TFlux& AFluxArchiveChiffree,
                                             TypeStrategieCertificatChiffrement AStrategieCertificatChiffrement) {
    PreparerCle(AStrategieCertificatChiffrement);
    TFluxFichier clair(AFichierArchiveEnClair, TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture,
                       TypePartageFichier::RefusEcriture);
    std::vector<uint8_t> tampon;
    TEcrivainChamps e(tampon);
    e.Entier32(CSignatureArchiveSecurisee);
    e.Entier32(1);
    e.Entier32(1);
    e.Entier32(static_cast<uint32_t>(FProduitEcrivain));
    e.Texte(ACarteIdentite);
    e.Texte(OctetsVersHexa(FCacheCleAES.EmpreinteSha1CertificatUtilise));
    e.Octets(FCacheCleAES.CleChiffree);
    e.Texte(OctetsVersHexa(HacherFluxSHA256(clair)));
    EcrireTout(AFluxArchiveChiffree, tampon);

    clair.SetPosition(0);
    int64_t restant = clair.GetTaille();
    std::vector<uint8_t> bloc;
    while (restant > 0) {
        bloc.resize(static_cast<size_t>(std::min<int64_t>(restant, FTailleBlocChiffrement)));
        clair.LireExactement(bloc.data(), bloc.size());
        restant -= static_cast<int64_t>(bloc.size());
        tampon.clear();
        e.Texte("BLOC");
        e.Octets(FChiffreur->Chiffrer(bloc));
        EcrireTout(AFluxArchiveChiffree, tampon);
    }
    tampon.clear();
    e.Entier32(CFinArchiveSecurisee);
    EcrireTout(AFluxArchiveChiffree, tampon);
}

void TChiffrementArchive::Chiffrer(const std::string& AFichierArchiveEnClair, const std::string& ACarteIdentite,
                                   const std::string& AFichierArchiveChiffree,
                                   TypeStrategieCertificatChiffrement AStrategieCertificatChiffrement) {
    std::string temporaire;
    if (FForcerFichierTemporaireMemeRepArchiveEnClair || !FFournisseurFichierTemporaire) {
        const std::filesystem::path dossier = std::filesystem::path(AFichierArchiveEnClair).parent_path();
        temporaire = (dossier / TQVFactoryGUID::CreateGUID()).string();
    } else {
        temporaire = FFournisseurFichierTemporaire->NouveauNomFichier(
            std::filesystem::path(AFichierArchiveChiffree).extension().string());
    }
    struct TSupprimer {
        const std::string& Chemin;
        ~TSupprimer() {
            std::error_code ignore;
            std::filesystem::remove(Chemin, ignore);
        }
    } supprimer{temporaire};
    {
        TFluxFichier flux(temporaire, TypeOuvertureFichier::Creer, TypeAccesFichier::Ecriture);
        ChiffrerDansStream(AFichierArchiveEnClair, ACarteIdentite, flux, AStrategieCertificatChiffrement);
    }
    std::error_code ec;
    if (!std::filesystem::copy_file(temporaire, AFichierArchiveChiffree,
                                    std::filesystem::copy_options::overwrite_existing, ec) || ec) {
        const std::string erreur = Formater("Erreur interne (%2:s, 0x%0:.8x) : %1:s",
                                            {ec.value(), ec.message(), "CopyFile"});
        throw Exception(Formater(SImpossibleDeCopier, {temporaire, AFichierArchiveChiffree, erreur}));
    }
}

TDechiffrementArchive::TDechiffrementArchive(
    TRef<IGestionChiffrementAsymCertificatBasNiveau> AGestionChiffrementAsymCertificatBasNiveau)
    : FGestionChiffrementAsymCertificatBasNiveau(std::move(AGestionChiffrementAsymCertificatBasNiveau)) {}

TypeEnteteArchive TDechiffrementArchive::Dechiffrer(TFlux& AFluxArchiveChiffree, TFlux& AFluxClair) {
    TLecteurFluxChamps l(AFluxArchiveChiffree);
    if (l.Entier32() != CSignatureArchiveSecurisee || l.Entier32() != 1 || l.Entier32() != 1)
        throw EFormatException(SEnteteFormatInconnu);
    TypeEnteteArchive entete;
    entete.ProduitEcrivain = static_cast<int32_t>(l.Entier32());
    entete.CarteIdentite = l.Texte();
    entete.EmpreinteCertificat = l.Texte();
    const std::vector<uint8_t> cleChiffree = l.Octets();
    entete.EmpreinteSha256 = l.Texte();
    std::vector<uint8_t> empreinteCertificat, empreinteAttendue;
    if (!TryHexaVersOctets(entete.EmpreinteCertificat, empreinteCertificat) ||
        !TryHexaVersOctets(entete.EmpreinteSha256, empreinteAttendue) || empreinteAttendue.size() != 32)
        throw EFormatException(SEnteteFormatInconnu);
    TRef<IChiffreur> chiffreur = ChiffreurDepuisBlocCle(
        DechiffrerCompatibleCapi(*FGestionChiffrementAsymCertificatBasNiveau, cleChiffree, empreinteCertificat));

    plateforme::TEmpreinteIncrementale sha256;
    auto verifier = [](const plateforme::TResultatCrypto& r) {
        if (!r.Reussi())
            throw CreerExceptionEchecChiffrement();
    };
    verifier(sha256.Demarrer("SHA256"));
    for (;;) {
        const uint32_t suivant = l.Entier32();
        if (suivant == CFinArchiveSecurisee)
            break;
        // A block record: the text "BLOC" (its length is the 4 just read), then the encrypted bytes.
        if (suivant != 4 || l.Brut(4) != std::vector<uint8_t>{'B', 'L', 'O', 'C'})
            throw EFormatException(SEnteteFormatInconnu);
        const std::vector<uint8_t> clair = chiffreur->Dechiffrer(l.Octets());
        verifier(sha256.Ajouter(clair.data(), clair.size()));
        EcrireTout(AFluxClair, clair);
    }
    std::array<uint8_t, 64> empreinte{};
    size_t taille = 0;
    verifier(sha256.Terminer(empreinte, taille));
    if (!OctetsIdentiques({empreinte.data(), taille}, empreinteAttendue))
        throw EExceptionChiffrement(SDechiffrementContenuErrone);
    return entete;
}

} // namespace qv
