#include "CommunProduits/base/PersistanceParametres.h"

#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Format.h"
#include "platform/fichiers/EcritureAtomique.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr const char* CDossierModeles = "Modeles";
constexpr const char* CRacineParametres = "ROOT";
constexpr const char* SErreurLectureFichierXml = "Erreur Lecture Fichier XML";
constexpr const char* SRootInvalide = "root invalide";

// A decimal number of 0 to 2^31 - 1 written with digits only.
bool EntierPositif(std::string_view ATexte, uint32_t& AValeur) {
    if (ATexte.empty() || ATexte.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : ATexte) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > INT32_MAX)
        return false;
    AValeur = static_cast<uint32_t>(v);
    return true;
}

// Position of the extension (its "."), or the length when the last name has none.
size_t DebutExtension(const std::string& ANom) {
    size_t nom = ANom.rfind('/');
    nom = nom == std::string::npos ? 0 : nom + 1;
    size_t point = ANom.rfind('.');
    return point != std::string::npos && point > nom ? point : ANom.size();
}

char MinusculeAscii(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TRef<IPersistanceParametresApplicatif>
TListePersistanceParametresApplicatif::Persistance(TypeNiveauDossierSpecial ANiveau) {
    auto it = FPersistances.find(ANiveau);
    return it == FPersistances.end() ? TRef<IPersistanceParametresApplicatif>() : it->second;
}

void TListePersistanceParametresApplicatif::AjouterPersistance(
    TRef<IPersistanceParametresApplicatif> APersistance) {
    if (!APersistance)
        throw EArgumentException("Aucun stockage de paramètres à ajouter");
    TypeNiveauDossierSpecial niveau = APersistance->GetNiveauDossierSpecial();
    if (FPersistances.count(niveau))
        throw EListError(SDoublonsNonAutorises);
    FPersistances.emplace(niveau, std::move(APersistance));
}

// ---------------------------------------------------------------------------------------------

TRecuperateurConfiguration::TRecuperateurConfiguration(TRef<IInformationApplication> AInformationApplication,
                                                       TRef<IDossierSpecial> ADossierSpecial)
    : FInformationApplication(std::move(AInformationApplication)),
      FDossierSpecial(std::move(ADossierSpecial)) {
    DeplacerAnciensModeles();
}

std::string TRecuperateurConfiguration::DossierModeles() {
    try {
        if (FDossierSpecial)
            return FDossierSpecial->Dossier(CRacineDonneesCommunes, NDS_ApplicationCommun,
                                            CDossierCreer | CDossierAvecPays, CDossierModeles);
    } catch (const std::exception&) {
    }
    return "/";
}

std::string TRecuperateurConfiguration::NomFichierModele() {
    std::string dossier = DossierModeles();
    if (!FInformationApplication)
        return dossier;
    TypeVersion v = VersionPrincipale(FInformationApplication->GetVersion());
    return dossier + Formater("%d_%d%s", {v.Numeros[0], v.Numeros[1], CExtensionModeleConfiguration});
}

bool TRecuperateurConfiguration::TrouverModele(std::string& ANomFichier) {
    TypeVersion meilleure;
    TypeVersion courante =
        FInformationApplication ? VersionPrincipale(FInformationApplication->GetVersion()) : TypeVersion();
    std::string dossier = DossierModeles();
    bool trouve = false;
    for (const std::string& nom :
         TDirectory::GetFiles(dossier, std::string("*") + CExtensionModeleConfiguration, true)) {
        std::string_view base(nom.data(), DebutExtension(nom));
        size_t separateur = base.find_first_of("-_");
        if (separateur == std::string_view::npos ||
            base.find_first_of("-_", separateur + 1) != std::string_view::npos)
            continue;
        uint32_t a = 0, b = 0;
        if (!EntierPositif(base.substr(0, separateur), a) || !EntierPositif(base.substr(separateur + 1), b))
            continue;
        TypeVersion version{a, b};
        if (version > meilleure && version < courante) {
            meilleure = version;
            ANomFichier = dossier + nom;
            trouve = true;
        }
    }
    return trouve;
}

void TRecuperateurConfiguration::EnregistrerConfiguration(const TDocumentXml& ADocument) {
    try {
        std::string nom = NomFichierModele();
        TDirectory::CreateDirectory(fs::path(nom).parent_path().string());
        plateforme::EcrireFichierAtomiquement(nom, ADocument.Enregistrer(true));
    } catch (const std::exception&) {
        // A missing model only costs the next version its settings: the caller's save stands.
    }
}

std::unique_ptr<TDocumentXml> TRecuperateurConfiguration::RecupererConfiguration() {
    try {
        std::string nom;
        if (!TrouverModele(nom))
            return nullptr;
        auto document = std::make_unique<TDocumentXml>();
        if (!document->ChargerFichier(nom).Reussi)
            throw Exception(SErreurLectureFichierXml);
        if (document->Racine().Nom() != CRacineParametres)
            throw Exception(SRootInvalide);
        return document;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void TRecuperateurConfiguration::DeplacerAnciensModeles() {
    try {
        if (!FDossierSpecial)
            return;
        std::string source = FDossierSpecial->Dossier(CRacineDonneesCommunes, NDS_Application, 0, {});
        std::vector<std::string> noms =
            TDirectory::GetFiles(source, std::string("*") + CExtensionModeleConfiguration, true);
        if (noms.empty())
            return;
        std::string destination = DossierModeles();
        for (const std::string& nom : noms) {
            std::error_code ec;
            fs::rename(source + nom, destination + nom, ec);
            if (ec == std::errc::cross_device_link &&
                fs::copy_file(source + nom, destination + nom, fs::copy_options::overwrite_existing, ec))
                fs::remove(source + nom, ec);
        }
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------------------------------------

std::string TModificateurNomFichierStd::ModifierNomFichier(const std::string& ANomFichier) {
    if (FNouveau.empty() || FAncien.empty())
        return ANomFichier;
    size_t extension = DebutExtension(ANomFichier);
    std::string base = ANomFichier.substr(0, extension);
    auto it = std::search(base.begin(), base.end(), FAncien.begin(), FAncien.end(),
                          [](char a, char b) { return MinusculeAscii(a) == MinusculeAscii(b); });
    if (it != base.end())
        base.replace(static_cast<size_t>(it - base.begin()), FAncien.size(), FNouveau);
    return base + ANomFichier.substr(extension);
}

} // namespace qv
