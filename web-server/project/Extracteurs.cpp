#include "web-server/project/Extracteurs.h"

#include "web-server/project/FichiersExternesAccesseurs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace qv {

namespace fs = std::filesystem;

namespace {

fs::path Destination(const std::string& ARacine, const std::string& ANomFichierRelatif) {
    fs::path p = ARacine.empty() ? fs::current_path() : fs::path(ARacine);
    for (const std::string& c : ComposantsSurs(ANomFichierRelatif))
        p /= c;
    return p;
}

bool FinitParSeparateur(const std::string& ANom) {
    return !ANom.empty() && (ANom.back() == '/' || ANom.back() == '\\');
}

} // namespace

void TExtracteurItemPersistancePhysiqueStd::ExtraireDepuisArchive(IUnZipper& AUnZipper, int32_t AIndice,
                                                                  const std::string& ANomFichierRelatif) {
    AUnZipper.SetRepertoireBase(FRacine);
    AUnZipper.ExtraireIndiceSous(AIndice, ANomFichierRelatif);
}

void TExtracteurItemPersistancePhysiqueStd::ExtraireDepuisOctets(const std::vector<uint8_t>& AOctets,
                                                                 const std::string& ANomFichierRelatif) {
    const fs::path cible = Destination(FRacine, ANomFichierRelatif);
    fs::create_directories(cible.parent_path());
    std::ofstream f(cible, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(AOctets.data()), static_cast<std::streamsize>(AOctets.size()));
    f.close();
    if (!f)
        throw EInOutError("Erreur d'écriture du fichier " + cible.string());
}

void TExtracteurItemPersistancePhysiqueStd::SimulerExtraction(const std::string& ANomFichierRelatif) {
    TSimulateurExtraction::SimulerExtractionFichier(FRacine, ANomFichierRelatif);
}

TExtracteurItemPersistancePhysiqueChiffree::~TExtracteurItemPersistancePhysiqueChiffree() {
    if (FDetruireChiffreur)
        delete FChiffreur;
}

void TExtracteurItemPersistancePhysiqueChiffree::Chiffrer(TFlux& AClair, const std::string& ANomFichierRelatif) {
    const fs::path cible = Destination(FRacine, ANomFichierRelatif);
    TFluxMemoire chiffre;
    FChiffreur->ChiffrerDansStream(chiffre, AClair, true);
    fs::create_directories(cible.parent_path());
    // Replaced whole: an interrupted restore never leaves half a file under the name.
    EcrireFichierRemplace(cible.string(), chiffre.Copier());
}

void TExtracteurItemPersistancePhysiqueChiffree::ExtraireDepuisArchive(IUnZipper& AUnZipper, int32_t AIndice,
                                                                       const std::string& ANomFichierRelatif) {
    TFluxMemoire clair;
    AUnZipper.LireIndiceDansFlux(AIndice, clair);
    clair.SetPosition(0);
    Chiffrer(clair, ANomFichierRelatif);
}

void TExtracteurItemPersistancePhysiqueChiffree::ExtraireDepuisOctets(const std::vector<uint8_t>& AOctets,
                                                                      const std::string& ANomFichierRelatif) {
    TFluxMemoire clair(AOctets);
    Chiffrer(clair, ANomFichierRelatif);
}

void TExtracteurItemPersistancePhysiqueChiffree::SimulerExtraction(const std::string& ANomFichierRelatif) {
    TSimulateurExtraction::SimulerExtractionFichier(FRacine, ANomFichierRelatif);
}

void TSimulateurExtraction::SimulerExtractionFichier(const std::string& ARepertoireDestination,
                                                     const std::string& ANomFichier) {
    const fs::path chemin = Destination(ARepertoireDestination, ANomFichier);
    const bool dossier = FinitParSeparateur(ANomFichier);
    std::error_code ec;
    const fs::path repertoire = dossier ? chemin : chemin.parent_path();
    fs::create_directories(repertoire, ec);
    if (!fs::is_directory(repertoire))
        throw EZipArchive("Le répertoire d'extraction n'a pu être créé");
    if (dossier)
        return;
    // Paths have no length limit here that long paths would lift.
    if (fs::exists(fs::symlink_status(chemin))) {
        const int fd = ::open(chemin.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            throw EInOutError("Impossible d'ouvrir le fichier " + chemin.string() + " : " + std::strerror(errno));
        ::close(fd);
    } else {
        const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            throw EInOutError("Impossible de créer le fichier " + chemin.string() + " : " + std::strerror(errno));
        ::close(fd);
        ::unlink(chemin.c_str());
    }
}

} // namespace qv
