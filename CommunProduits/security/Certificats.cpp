#include "CommunProduits/security/Certificats.h"

#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/security/DroitsWindows.h"
#include "platform/crypto/Certificats.h"
#include "platform/dossiers/DossiersSysteme.h"
#include "platform/signaturexml/SignatureXml.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

namespace qv {

namespace {

constexpr int64_t CSecondes1601A1970 = 11644473600LL;

std::mutex GVerrouConfiguration;
std::string GDossierMachine;
std::string GDossierUtilisateur;
std::function<int64_t()> GHorloge;

std::string TexteCode(const plateforme::TResultatCrypto& AResultat) {
    return plateforme::TexteErreurCrypto(AResultat.Code);
}

Exception ErreurCodee(const char* AFormat, const plateforme::TResultatCrypto& AResultat) {
    return Exception(Formater(AFormat, {static_cast<unsigned long>(static_cast<uint32_t>(AResultat.Code)),
                                        TexteCode(AResultat)}));
}

const char* NomAlgorithmeSignature(THandleAlgorithme AAlgorithme) {
    return NomAlgorithmeHachage(AAlgorithme);
}

plateforme::TBourrageRsa Bourrage(TBourrageCertificat ABourrage) {
    return ABourrage == TBourrageCertificat::Pkcs1 ? plateforme::TBourrageRsa::Pkcs1
                                                   : plateforme::TBourrageRsa::OaepSha1;
}

bool ContientSansCasse(std::string_view ATexte, std::string_view AMotif) {
    auto bas = [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    return std::search(ATexte.begin(), ATexte.end(), AMotif.begin(), AMotif.end(),
                       [&](char a, char b) { return bas(static_cast<unsigned char>(a)) ==
                                                    bas(static_cast<unsigned char>(b)); }) != ATexte.end();
}

class TCertificat final : public TImplemente<TObjetInterfacable, ICertificat> {
public:
    explicit TCertificat(std::shared_ptr<plateforme::TCertificatX509> ACertificat)
        : FCertificat(std::move(ACertificat)) {}

    std::string GetEmetteur(int32_t AForme) override {
        return FCertificat->NomEmetteur(static_cast<plateforme::TFormeNom>(std::clamp(AForme, 1, 3)));
    }
    std::string GetObjet(int32_t AForme) override {
        return FCertificat->NomSujet(static_cast<plateforme::TFormeNom>(std::clamp(AForme, 1, 3)));
    }
    uint32_t GetUsagesEtendus() override {
        uint32_t r = 0;
        for (const std::string& oid : FCertificat->UsagesEtendus()) {
            if (oid == "1.3.6.1.5.5.7.3.2")
                r |= CUsageEtenduClient;
            else if (oid == "1.3.6.1.5.5.7.3.1")
                r |= CUsageEtenduServeur;
            else if (oid == "1.3.6.1.4.1.311.20.2.2")
                r |= CUsageEtenduCarteAPuce;
        }
        return r;
    }
    bool AClePrivee() override { return FCertificat->ACleCorrespondante(); }
    uint16_t GetUsagesCle() override {
        uint8_t o = 0;
        if (!FCertificat->UsagesCle(o))
            return 0;
        uint16_t r = 0;
        if (o & 0x01)
            r |= CUsageChiffrementSeul;
        if (o & 0x02)
            r |= CUsageSignatureCrl;
        if (o & 0x04)
            r |= CUsageSignatureCertificat;
        if (o & 0x08)
            r |= CUsageAccordCle;
        if (o & 0x10)
            r |= CUsageChiffrementDonnees;
        if (o & 0x20)
            r |= CUsageChiffrementCle;
        if (o & 0x40)
            r |= CUsageNonRepudiation;
        if (o & 0x80)
            r |= CUsageSignatureNumerique;
        return r;
    }
    int64_t GetDebutValidite() override { return FCertificat->DebutValidite(); }
    int64_t GetFinValidite() override { return FCertificat->FinValidite(); }
    std::vector<uint8_t> GetEmpreinte(THandleAlgorithme AAlgorithme) override {
        size_t attendu = 0;
        const char* nom = nullptr;
        switch (AAlgorithme) {
        case CAlgoMD5:
            nom = "MD5", attendu = 16;
            break;
        case CAlgoSHA1:
            nom = "SHA1", attendu = 20;
            break;
        case CAlgoSHA256:
            nom = "SHA256", attendu = 32;
            break;
        default:
            throw Exception(SFonctionnaliteNonImplementee);
        }
        std::vector<uint8_t> r = FCertificat->Empreinte(nom);
        if (r.size() != attendu)
            throw Exception(SValeurHachageTailleInattendue);
        return r;
    }
    std::string GetNomConvivial() override {
        return FCertificat->NomConvivial();
    }
    std::vector<std::string> GetNomsDNS() override { return FCertificat->NomsDns(); }
    std::vector<uint8_t> GetIdentifiantCleSujet() override { return FCertificat->IdentifiantCleSujet(); }
    std::vector<uint8_t> GetIdentifiantCleAutorite() override { return FCertificat->IdentifiantCleAutorite(); }
    std::string GetUrlCertificatEmetteur() override { return FCertificat->UrlCertificatEmetteur(); }
    std::shared_ptr<plateforme::TCertificatX509> GetContexteCertificat() override { return FCertificat; }
    std::vector<uint8_t> GetEncode() override { return FCertificat->Der(); }

    std::vector<uint8_t> Signer(std::span<const uint8_t> ADonnees, THandleAlgorithme AAlgorithme) override {
        VerifierClePrivee();
        std::vector<uint8_t> signature;
        const plateforme::TResultatCrypto r =
            FCertificat->Signer(ADonnees, NomAlgorithmeSignature(AAlgorithme), signature);
        if (!r.Reussi())
            throw CreerExceptionChiffrement(SSignatureImpossible, r.Code, r.Fonction);
        return signature;
    }
    void SignerXml(plateforme::TNoeudXml ASignature, std::string_view AMethodeSignature,
                   std::string_view AMethodeCanonisation) override {
        VerifierClePrivee();
        const plateforme::TResultatSignatureXml r =
            plateforme::SignerSignatureXml(ASignature, *FCertificat, AMethodeSignature, AMethodeCanonisation);
        if (!r.Reussi)
            throw Exception(Formater(SErreurInterneSysteme, {static_cast<unsigned long>(static_cast<uint32_t>(r.Code)),
                                                             r.Texte, r.Fonction}));
    }
    void VerifierSignature(std::span<const uint8_t> ADonnees, std::span<const uint8_t> ASignature,
                           THandleAlgorithme AAlgorithme) override {
        if (!FCertificat->VerifierSignature(ADonnees, ASignature, NomAlgorithmeSignature(AAlgorithme)))
            throw CreerExceptionChiffrement(SVerificationSignatureEchouee, 0x80090006, "EVP_DigestVerify");
    }
    std::vector<uint8_t> Chiffrer(const void* ADonnees, size_t ATaille, TBourrageCertificat ABourrage) override {
        std::vector<uint8_t> r;
        const plateforme::TResultatCrypto res = FCertificat->Chiffrer(
            std::span<const uint8_t>(static_cast<const uint8_t*>(ADonnees), ATaille), Bourrage(ABourrage), r);
        if (!res.Reussi())
            throw CreerExceptionChiffrement(SChiffrementImpossible, res.Code, res.Fonction);
        return r;
    }
    bool Dechiffrer(const void* ADonnees, size_t ATaille, TBourrageCertificat ABourrage,
                    std::vector<uint8_t>& AResultat) override {
        AResultat.clear();
        VerifierClePrivee();
        return FCertificat->Dechiffrer(std::span<const uint8_t>(static_cast<const uint8_t*>(ADonnees), ATaille),
                                       Bourrage(ABourrage), AResultat);
    }
    bool EstEmisPar(std::string_view AEmetteur, std::span<const uint8_t> ANumeroSerie) override {
        return SerieEgale(ANumeroSerie) && FCertificat->EmetteurEgal(AEmetteur, false);
    }
    bool SerieEgale(std::span<const uint8_t> ANumeroSerie) const {
        const std::vector<uint8_t> serie = FCertificat->NumeroSerieLittleEndian();
        if (serie.size() < ANumeroSerie.size())
            return false;
        for (size_t i = 0; i < serie.size(); ++i)
            if (serie[i] != (i < ANumeroSerie.size() ? ANumeroSerie[i] : 0))
                return false;
        return true;
    }
    TRef<ICertificat> DupliquerCertificat() override { return Creer<TCertificat>(FCertificat); }
    bool EstValideA(int64_t AInstant) override {
        return GetDebutValidite() <= AInstant && AInstant < GetFinValidite();
    }
    bool VerifierValidite() override {
        if (!EstValideA(MaintenantCertificats()))
            throw Exception(SCertificatHorsValidite);
        return true;
    }
    void VerifierClePrivee() override {
        if (!FCertificat->ACleCorrespondante())
            throw EExceptionChiffrement(SClePriveeInaccessible);
    }
    void AffecterDroitsClePrivee(std::string_view ASddl) override {
        VerifierClePrivee();
        TRef<IDroitsWindows> droits = CreerDroitsWindows(ASddl, false);
        if (FCertificat->FichierCle().empty())
            return;
        const plateforme::TResultatCrypto r =
            plateforme::ChangerModeFichier(FCertificat->FichierCle(), droits->GetAttributsSecurite()->Mode);
        if (!r.Reussi())
            throw ErreurCodee(SDroitsClePriveeImpossible, r);
    }

private:
    std::shared_ptr<plateforme::TCertificatX509> FCertificat;
};

class TMagasinCertificats final : public TImplemente<TObjetInterfacable, IMagasinCertificats> {
public:
    // A store over a folder.
    explicit TMagasinCertificats(std::unique_ptr<plateforme::TMagasinDossier> ADossier)
        : FDossier(std::move(ADossier)), FCertificats(FDossier->Certificats()) {}
    // A store held in memory.
    explicit TMagasinCertificats(plateforme::TCertificatsX509 ACertificats) : FCertificats(std::move(ACertificats)) {}

    std::string GetDossier() override { return FDossier ? FDossier->Dossier() : std::string(); }
    std::vector<TRef<ICertificat>> ListerCertificats() override {
        std::vector<TRef<ICertificat>> r;
        for (const auto& c : FCertificats)
            r.push_back(CreerCertificat(c));
        return r;
    }
    TRef<ICertificat> AjouterCertificat(ICertificat& ACertificat, std::string_view ASddl) override {
        const auto natif = ACertificat.GetContexteCertificat();
        if (FDossier) {
            std::shared_ptr<plateforme::TCertificatX509> ajoute;
            const plateforme::TResultatCrypto r = FDossier->Ajouter(*natif, ajoute);
            if (!r.Reussi())
                throw ErreurCodee(SAjoutCertificatImpossible, r);
            FCertificats = FDossier->Certificats();
            TRef<ICertificat> c = CreerCertificat(ajoute);
            if (!ASddl.empty() && c->AClePrivee())
                c->AffecterDroitsClePrivee(ASddl);
            return c;
        }
        const std::vector<uint8_t> empreinte = natif->Empreinte("SHA1");
        std::shared_ptr<plateforme::TCertificatX509> copie = natif->Dupliquer();
        std::erase_if(FCertificats, [&](const auto& c) { return c->Empreinte("SHA1") == empreinte; });
        FCertificats.push_back(copie);
        return CreerCertificat(copie);
    }
    void SupprimerCertificat(ICertificat& ACertificat) override {
        const auto natif = ACertificat.GetContexteCertificat();
        if (FDossier) {
            const plateforme::TResultatCrypto r = FDossier->Supprimer(*natif);
            if (!r.Reussi())
                throw ErreurCodee(SSuppressionCertificatImpossible, r);
            FCertificats = FDossier->Certificats();
            return;
        }
        const std::vector<uint8_t> empreinte = natif->Empreinte("SHA1");
        std::erase_if(FCertificats, [&](const auto& c) { return c->Empreinte("SHA1") == empreinte; });
    }
    TRef<ICertificat> ChercherParEmpreinte(std::span<const uint8_t> AEmpreinte) override {
        const char* nom = AEmpreinte.size() == 16   ? "MD5"
                          : AEmpreinte.size() == 20 ? "SHA1"
                          : AEmpreinte.size() == 32 ? "SHA256"
                                                    : nullptr;
        if (!nom)
            throw Exception(SValeurHachageTailleInattendue);
        for (const auto& c : FCertificats) {
            const std::vector<uint8_t> e = c->Empreinte(nom);
            if (std::equal(e.begin(), e.end(), AEmpreinte.begin(), AEmpreinte.end()))
                return CreerCertificat(c);
        }
        return {};
    }
    TRef<ICertificat> ChercherParObjet(std::string_view ATexte) override {
        for (const auto& c : FCertificats)
            if (ContientSansCasse(c->NomSujet(plateforme::TFormeNom::X500), ATexte))
                return CreerCertificat(c);
        return {};
    }
    TRef<ICertificat> ChercherParEmetteurEtNumeroSerie(std::string_view AEmetteur,
                                                       std::span<const uint8_t> ANumeroSerie) override {
        for (bool inverse : {false, true})
            for (const auto& c : FCertificats) {
                TRef<TCertificat> candidat = Creer<TCertificat>(c);
                if (candidat->SerieEgale(ANumeroSerie) && c->EmetteurEgal(AEmetteur, inverse))
                    return candidat;
            }
        return {};
    }

private:
    std::unique_ptr<plateforme::TMagasinDossier> FDossier;
    plateforme::TCertificatsX509 FCertificats;
};

} // namespace

TRef<ICertificat> CreerCertificat(std::shared_ptr<plateforme::TCertificatX509> ACertificat) {
    return Creer<TCertificat>(std::move(ACertificat));
}

TRef<ICertificat> CopierCertificat(const TRef<ICertificat>& ACertificat) {
    return ACertificat ? ACertificat->DupliquerCertificat() : TRef<ICertificat>();
}

TRef<ICertificat> ChargerCertificat(std::span<const uint8_t> AOctets) {
    plateforme::TResultatCrypto r;
    std::unique_ptr<plateforme::TCertificatX509> c = plateforme::TCertificatX509::Charger(AOctets, r);
    if (!c)
        throw ErreurCodee(SChargementCertificatImpossible, r);
    return CreerCertificat(std::move(c));
}

void DefinirDossiersMagasinsCertificats(const std::string& AMachine, const std::string& AUtilisateur) {
    std::lock_guard verrou(GVerrouConfiguration);
    GDossierMachine = AMachine;
    GDossierUtilisateur = AUtilisateur;
}

std::string DossierMagasinCertificats(std::string_view ANom, bool AMachine) {
    std::string racine;
    {
        std::lock_guard verrou(GVerrouConfiguration);
        racine = AMachine ? GDossierMachine : GDossierUtilisateur;
    }
    if (racine.empty())
        racine = (AMachine ? plateforme::DossierEtatService() : plateforme::DossierDonneesUtilisateur()) +
                 "/vantrel/certificats";
    return racine + "/" + std::string(ANom);
}

TRef<IMagasinCertificats> OuvrirMagasinCertificatsSysteme(std::string_view ANom, bool AMachine) {
    auto dossier = std::make_unique<plateforme::TMagasinDossier>();
    // A store name is one folder name.
    const bool nomValide = !ANom.empty() && ANom != "." && ANom != ".." && ANom.find('/') == std::string_view::npos &&
                           ANom.find('\0') == std::string_view::npos;
    plateforme::TResultatCrypto r{2, "opendir"};
    if (nomValide)
        r = dossier->Ouvrir(DossierMagasinCertificats(ANom, AMachine), ANom != "MY" && ANom != "ROOT" && ANom != "CA");
    if (!r.Reussi())
        throw Exception(Formater(SOuvertureMagasinImpossible,
                                 {ANom, static_cast<unsigned long>(static_cast<uint32_t>(r.Code)), TexteCode(r)}));
    return Creer<TMagasinCertificats>(std::move(dossier));
}

namespace {

TRef<ICertificat> AvecUsages(TRef<ICertificat> ACertificat, uint16_t AUsagesRequis) {
    if (ACertificat && (ACertificat->GetUsagesCle() & AUsagesRequis) != AUsagesRequis)
        return {};
    return ACertificat;
}

} // namespace

TRef<ICertificat> ChercherCertificatParEmetteur(std::string_view AMagasin, std::string_view AEmetteur,
                                                std::span<const uint8_t> ANumeroSerie, uint16_t AUsagesRequis,
                                                bool AMachine) {
    if (AEmetteur.empty() || ANumeroSerie.empty())
        return {};
    return AvecUsages(OuvrirMagasinCertificatsSysteme(AMagasin, AMachine)
                          ->ChercherParEmetteurEtNumeroSerie(AEmetteur, ANumeroSerie),
                      AUsagesRequis);
}

TRef<ICertificat> ChercherCertificatParEmpreinte(std::string_view AMagasin, std::span<const uint8_t> AEmpreinte,
                                                 uint16_t AUsagesRequis, bool AMachine) {
    if (AEmpreinte.empty())
        return {};
    return AvecUsages(OuvrirMagasinCertificatsSysteme(AMagasin, AMachine)->ChercherParEmpreinte(AEmpreinte),
                      AUsagesRequis);
}

TRef<ICertificat> THlpCertificat::CertificatParEmpreinte(std::span<const uint8_t> AEmpreinte) {
    return ChercherCertificatParEmpreinte("MY", AEmpreinte, 0, true);
}

std::vector<uint8_t> THlpCertificat::EmpreinteDeCertificat(const TRef<ICertificat>& ACertificat,
                                                           THandleAlgorithme AAlgorithme) {
    return ACertificat ? ACertificat->GetEmpreinte(AAlgorithme) : std::vector<uint8_t>();
}

std::string THlpCertificat::ObjetDeCertificat(const TRef<ICertificat>& ACertificat) {
    return ACertificat ? ACertificat->GetObjet(CNomSimple) : std::string();
}

TRef<IMagasinCertificats> ImporterPfx(std::span<const uint8_t> AOctets, const TypeMotDePasseOffusque& AMotDePasse,
                                      TypeOptionStockageClesPriveesPfx, bool) {
    plateforme::TCertificatsX509 certificats;
    plateforme::TResultatCrypto r;
    {
        std::string clair = AMotDePasse.ValeurOffusquee.Longueur() == 0 ? std::string() : AMotDePasse.ValeurEnClair();
        r = plateforme::LirePkcs12(AOctets, clair, certificats);
        plateforme::EffacerMemoire(clair.data(), clair.size());
    }
    if (!r.Reussi())
        throw ErreurCodee(SOuverturePfxImpossible, r);
    return Creer<TMagasinCertificats>(std::move(certificats));
}

void DefinirHorlogeCertificats(std::function<int64_t()> AHorloge) {
    std::lock_guard verrou(GVerrouConfiguration);
    GHorloge = std::move(AHorloge);
}

int64_t MaintenantCertificats() {
    std::function<int64_t()> horloge;
    {
        std::lock_guard verrou(GVerrouConfiguration);
        horloge = GHorloge;
    }
    if (horloge)
        return horloge();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return ms + CSecondes1601A1970 * 1000;
}

int64_t InstantVersUnix(int64_t AInstant) {
    return AInstant / 1000 - CSecondes1601A1970;
}

int64_t UnixVersInstant(int64_t ASecondes) {
    return (ASecondes + CSecondes1601A1970) * 1000;
}

} // namespace qv
