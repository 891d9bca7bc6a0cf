#include "CommunProduits/data/PersonnalisationsUtilisateurs.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Format.h"
#include "platform/fichiers/EcritureAtomique.h"

#include <filesystem>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace qv {

namespace {

bool FichierExiste(const std::string& ANom) {
    std::error_code ec;
    return fs::is_regular_file(ANom, ec);
}

std::vector<uint8_t> LireFichier(const std::string& ANom) {
    TFluxFichier f(ANom, TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture,
                   TypePartageFichier::AucunRefus);
    std::vector<uint8_t> r(static_cast<size_t>(f.GetTaille()));
    f.LireExactement(r.data(), r.size());
    return r;
}

// Deletes the file; False when there was none. A failed deletion raises the system error.
bool SupprimerFichier(const std::string& ANom) {
    std::error_code ec;
    const bool supprime = fs::remove(ANom, ec);
    if (ec)
        throw CreerExceptionAvecMessage(SErreurInterneSysteme, static_cast<uint32_t>(ec.value()), "unlink");
    return supprime;
}

void AjouterCardinal(std::vector<uint8_t>& AOctets, uint32_t AValeur) {
    for (int i = 0; i < 4; ++i)
        AOctets.push_back(static_cast<uint8_t>(AValeur >> (8 * i)));
}

} // namespace

std::string DossierAnnexesBase(const std::string& ANomBase) {
    const size_t slash = ANomBase.rfind('/');
    const std::string dossier = slash == std::string::npos ? std::string() : ANomBase.substr(0, slash + 1);
    std::string nom = slash == std::string::npos ? ANomBase : ANomBase.substr(slash + 1);
    if (const size_t point = nom.rfind('.'); point != std::string::npos)
        nom.erase(point);
    return dossier + std::string(Rogner(nom));
}

std::string MasqueFluxUtilisateurs(const std::string& ANomBase) {
    return Formater("%s/%s/*.*", {DossierAnnexesBase(ANomBase), CDossierUtilisateurs});
}

std::string TGestionnaireFluxPersonnalisationsUtilisateur::NomFichier(const std::string& ANomBase,
                                                                      uint8_t AGenreUtilisateur,
                                                                      uint32_t AIdentifiant,
                                                                      uint8_t AGenreClient,
                                                                      const char* AExtension) {
    return Formater("%s/%s/%.2x_%.8x_%.2x.%s",
                    {DossierAnnexesBase(ANomBase), CDossierUtilisateurs,
                     static_cast<unsigned>(AGenreUtilisateur), static_cast<unsigned>(AIdentifiant),
                     static_cast<unsigned>(AGenreClient), AExtension});
}

std::vector<uint8_t> TGestionnaireFluxPersonnalisationsUtilisateur::RecupererFlux(const std::string& ANomBase,
                                                                                  uint8_t AGenreUtilisateur,
                                                                                  uint32_t AIdentifiant,
                                                                                  uint8_t AGenreClient) {
    const std::string util =
        NomFichier(ANomBase, AGenreUtilisateur, AIdentifiant, AGenreClient, CExtensionFluxUtilisateur);
    if (!FichierExiste(util))
        return {};
    std::vector<uint8_t> r = LireFichier(util);
    const std::string imp =
        NomFichier(ANomBase, AGenreUtilisateur, AIdentifiant, AGenreClient, CExtensionFluxImporte);
    if (FichierExiste(imp)) {
        const std::vector<uint8_t> importe = LireFichier(imp);
        // Its size must fit the count that announces it.
        if (importe.size() > std::numeric_limits<uint32_t>::max())
            throw Exception(Formater(SFluxPersonnalisationsTropGrand, {imp}));
        r.reserve(r.size() + 8 + importe.size());
        AjouterCardinal(r, CMarqueFluxImporte);
        AjouterCardinal(r, static_cast<uint32_t>(importe.size()));
        r.insert(r.end(), importe.begin(), importe.end());
    }
    return r;
}

void TGestionnaireFluxPersonnalisationsUtilisateur::SauverFlux(const std::vector<uint8_t>& AOctets,
                                                               const std::string& ANomBase,
                                                               uint8_t AGenreUtilisateur,
                                                               uint32_t AIdentifiant, uint8_t AGenreClient) {
    const std::string util =
        NomFichier(ANomBase, AGenreUtilisateur, AIdentifiant, AGenreClient, CExtensionFluxUtilisateur);
    TDirectory::CreateDirectory(util.substr(0, util.rfind('/')));
    const auto r = plateforme::EcrireFichierAtomiquement(
        util, std::string_view(reinterpret_cast<const char*>(AOctets.data()), AOctets.size()));
    if (!r.Reussi())
        throw CreerExceptionAvecMessage(SErreurInterneSysteme, static_cast<uint32_t>(r.Code), r.Fonction);
    SupprimerFichier(
        NomFichier(ANomBase, AGenreUtilisateur, AIdentifiant, AGenreClient, CExtensionFluxImporte));
}

void TGestionnaireFluxPersonnalisationsUtilisateur::EffacerFlux(const std::string& ANomBase,
                                                                uint8_t AGenreUtilisateur,
                                                                uint32_t AIdentifiant, uint8_t AGenreClient,
                                                                bool& AAbsent) {
    AAbsent = !SupprimerFichier(
        NomFichier(ANomBase, AGenreUtilisateur, AIdentifiant, AGenreClient, CExtensionFluxUtilisateur));
}

} // namespace qv
