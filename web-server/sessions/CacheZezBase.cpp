#include "web-server/sessions/CacheZezBase.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Compression.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/data/DefinitionsBlocs.h"
#include "CommunProduits/data/FormatBase.h"
#include "platform/fichiers/EcritureAtomique.h"
#include "platform/fichiers/FichiersPrives.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

void EcrireEntier(std::vector<uint8_t>& AOctets, uint32_t AValeur) {
    for (int i = 0; i < 4; ++i)
        AOctets.push_back(static_cast<uint8_t>(AValeur >> (8 * i)));
}

void EcrireTableau(std::vector<uint8_t>& AOctets, std::span<const uint8_t> ATableau) {
    EcrireEntier(AOctets, static_cast<uint32_t>(ATableau.size()));
    AOctets.insert(AOctets.end(), ATableau.begin(), ATableau.end());
}

// Reads forward through the file's bytes; every read checks what is left.
class TLecteur {
public:
    explicit TLecteur(std::span<const uint8_t> AOctets) : FOctets(AOctets) {}
    bool LireEntier(uint32_t& AValeur) {
        if (FOctets.size() - FPosition < 4)
            return false;
        AValeur = 0;
        for (int i = 0; i < 4; ++i)
            AValeur |= static_cast<uint32_t>(FOctets[FPosition + i]) << (8 * i);
        FPosition += 4;
        return true;
    }
    bool LireTableau(std::span<const uint8_t>& ATableau) {
        uint32_t taille = 0;
        if (!LireEntier(taille) || FOctets.size() - FPosition < taille)
            return false;
        ATableau = FOctets.subspan(FPosition, taille);
        FPosition += taille;
        return true;
    }
    std::span<const uint8_t> Reste() const { return FOctets.subspan(FPosition); }

private:
    std::span<const uint8_t> FOctets;
    size_t FPosition = 0;
};

bool LireContenu(std::span<const uint8_t> AOctets, IFournisseurChiffreurAESDepuisRSA& AFournisseur,
                 TypeContenuCacheZezBase& AContenu) {
    TLecteur lecteur(AOctets);
    uint32_t entete = 0;
    if (!lecteur.LireEntier(entete) || entete != CEnTeteCacheZezBase)
        return false;
    std::span<const uint8_t> empreinteHexa, infosAES, fluxChiffre;
    if (!lecteur.LireTableau(empreinteHexa) || !lecteur.LireTableau(infosAES) || !lecteur.LireTableau(fluxChiffre))
        return false;
    std::vector<uint8_t> empreinte;
    if (!TryHexaVersOctets(std::string_view(reinterpret_cast<const char*>(empreinteHexa.data()), empreinteHexa.size()),
                           empreinte))
        return false;
    TRef<IChiffreur> dechiffreur;
    AFournisseur.GetChiffreurDechiffrement(empreinte, infosAES, dechiffreur);
    if (!dechiffreur || !dechiffreur->TryDechiffrer(fluxChiffre, AContenu.FluxBase))
        return false;
    DecompresserOctets(AContenu.FluxBase, fcZlib, CTailleMaxFluxCacheZezBase);
    const std::span<const uint8_t> reste = lecteur.Reste();
    AContenu.DefinitionsBlocs.assign(reste.begin(), reste.end());
    return true;
}

} // namespace

std::string NomFichierCacheZezBase(const std::string& ADossierDonnees, const std::string& ANomBase, uint8_t ANumero) {
    if (ADossierDonnees.empty() || ANomBase.empty())
        return {};
    std::string dossier = ADossierDonnees;
    if (dossier.back() != '/')
        dossier += '/';
    return dossier + CDossierCacheZezBase + "/" + Formater("%s_%.2x.cnb", {ANomBase, static_cast<unsigned>(ANumero)});
}

std::vector<uint8_t> ComposerCacheZezBase(const TypeInfosChiffrementCacheZezBase& AInfos,
                                          std::span<const uint8_t> AFluxBase,
                                          std::span<const uint8_t> ADefinitionsBlocs) {
    std::vector<uint8_t> flux(AFluxBase.begin(), AFluxBase.end());
    CompresserOctets(flux, fcZlib);
    const std::vector<uint8_t> chiffre = AInfos.Chiffreur->Chiffrer(flux);
    const std::string empreinteHexa = OctetsVersHexa(AInfos.Empreinte);
    std::vector<uint8_t> r;
    r.reserve(16 + empreinteHexa.size() + AInfos.InfosAES.size() + chiffre.size() + ADefinitionsBlocs.size());
    EcrireEntier(r, CEnTeteCacheZezBase);
    EcrireTableau(r, std::span(reinterpret_cast<const uint8_t*>(empreinteHexa.data()), empreinteHexa.size()));
    EcrireTableau(r, AInfos.InfosAES);
    EcrireTableau(r, chiffre);
    r.insert(r.end(), ADefinitionsBlocs.begin(), ADefinitionsBlocs.end());
    return r;
}

bool TryLireCacheZezBase(std::span<const uint8_t> AOctets, IFournisseurChiffreurAESDepuisRSA& AFournisseur,
                         TypeContenuCacheZezBase& AContenu) {
    AContenu = {};
    try {
        if (LireContenu(AOctets, AFournisseur, AContenu))
            return true;
    } catch (...) {
        // A cache is only a hint: whatever fails, the whole base is asked for.
    }
    AContenu = {};
    return false;
}

bool EcrireFichierCacheZezBase(const std::string& AChemin, const TypeInfosChiffrementCacheZezBase& AInfos,
                               std::span<const uint8_t> AFluxBase, std::span<const uint8_t> ADefinitionsBlocs) {
    try {
        if (AChemin.empty() || !AInfos.Chiffreur)
            return false;
        const std::string dossier = AChemin.substr(0, AChemin.find_last_of('/'));
        const plateforme::TResultatSysteme creation = plateforme::CreerDossierPrive(dossier);
        // A folder already there must be the service's own, closed to the others.
        if (!creation.Reussi() && (creation.Code != EEXIST || !plateforme::RendreDossierPrive(dossier).Reussi()))
            return false;
        const std::vector<uint8_t> octets = ComposerCacheZezBase(AInfos, AFluxBase, ADefinitionsBlocs);
        return plateforme::EcrireFichierAtomiquement(
                   AChemin, std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()), 0600,
                   plateforme::TypeDroitsRemplacement::Imposer)
            .Reussi();
    } catch (...) {
        return false;
    }
}

bool LireFichierCacheZezBase(const std::string& AChemin, IFournisseurChiffreurAESDepuisRSA& AFournisseur,
                             TypeContenuCacheZezBase& AContenu) {
    AContenu = {};
    const int fd = ::open(AChemin.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    std::vector<uint8_t> octets;
    struct stat etat {};
    bool lu = ::fstat(fd, &etat) == 0 && S_ISREG(etat.st_mode) && etat.st_uid == ::geteuid() &&
              (etat.st_mode & 077) == 0 && etat.st_size <= CTailleMaxFichierCacheZezBase;
    if (lu) {
        octets.resize(static_cast<size_t>(etat.st_size));
        size_t position = 0;
        while (lu && position < octets.size()) {
            const ssize_t n = ::read(fd, octets.data() + position, octets.size() - position);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                lu = false;
            else
                position += static_cast<size_t>(n);
        }
    }
    plateforme::FermerDescripteur(fd);
    return lu && TryLireCacheZezBase(octets, AFournisseur, AContenu);
}

bool ChargerCacheZezBase(TypeContenuCacheZezBase AContenu, IListeZezFormatterClass& AClasses,
                         const std::string& AExtension, TypeCacheZezBaseCharge& ACharge) {
    ACharge = {};
    try {
        TypeCacheZezBaseCharge charge;
        charge.Reseau = TFichierReseau::CreerSurFlux(new TFluxMemoire(std::move(AContenu.FluxBase)), true);
        const TZezFormatterClass classe = AClasses.ChercherClasseLectureFormateur(charge.Reseau->Formateur(), AExtension);
        if (!classe || classe->EstAbstraite())
            return false;
        charge.Lecteur = classe->CreerSurFormateur(charge.Reseau->Formateur(), AClasses.SourceCles());
        IZezFormatterMonoFichier* mono = dynamic_cast<IZezFormatterMonoFichier*>(charge.Lecteur.get());
        if (!mono)
            return false;
        TBinaryFormatter formateurDefinitions(TEncodage::UTF8(), new TFluxMemoire(std::move(AContenu.DefinitionsBlocs)),
                                              true);
        TRef<TGestionDefinitionBlocsZezXi> definitions = Creer<TGestionDefinitionBlocsZezXi>();
        definitions->LireDefinitions(formateurDefinitions);
        TRef<TDecoupeurDonneesBrutesStandard> decoupeur = Creer<TDecoupeurDonneesBrutesStandard>(
            TRef<IGestionDefinitionsBlocsZezXi>(definitions.Get()), CTailleBlocCacheZezBase);
        charge.Squelette = mono->CreerSquelette(decoupeur.Get());
        if (!charge.Squelette)
            return false;
        charge.Empreintes = TUtilitairesSqueletteZezFichier::SerialiserEmpreintes(*charge.Squelette);
        ACharge = std::move(charge);
        return true;
    } catch (...) {
        // The whole base is asked for instead.
    }
    return false;
}

std::vector<uint8_t> ReconstituerFluxCompletCacheZezBase(std::span<const uint8_t> AFluxMinimalServeur,
                                                         TypeCacheZezBaseCharge& ACharge) {
    if (!ACharge.Squelette || !ACharge.Reseau)
        return {};
    try {
        return TUtilitairesSqueletteZezFichier::ReconstituerFluxComplet(AFluxMinimalServeur, ACharge.Reseau->Formateur(),
                                                                       *ACharge.Squelette);
    } catch (...) {
        return {};
    }
}

} // namespace qv
