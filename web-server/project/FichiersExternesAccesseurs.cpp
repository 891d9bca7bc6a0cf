#include "web-server/project/FichiersExternesAccesseurs.h"

#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/security/Hachage.h"
#include "platform/fichiers/EcritureAtomique.h"

#include <string_view>

namespace qv {

void EcrireFichierRemplace(const std::string& AChemin, const std::vector<uint8_t>& AContenu) {
    const plateforme::TResultatSysteme r = plateforme::EcrireFichierAtomiquement(
        AChemin, std::string_view(reinterpret_cast<const char*>(AContenu.data()), AContenu.size()));
    if (!r.Reussi())
        throw CreerExceptionAvecMessage(SErreurInterneSysteme, static_cast<uint32_t>(r.Code), r.Fonction);
}

// ---- Plain accessor ----

std::vector<uint8_t> TAccesseurContenuFichier::LireTout(const std::string& AChemin) {
    TFluxFichier f(AChemin, TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture, TypePartageFichier::RefusEcriture);
    std::vector<uint8_t> r(static_cast<size_t>(f.GetTaille()));
    f.LireExactement(r.data(), r.size());
    return r;
}

std::unique_ptr<TFlux> TAccesseurContenuFichier::OuvrirLecture(const std::string& AChemin) {
    return std::make_unique<TFluxFichier>(AChemin, TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture,
                                          TypePartageFichier::RefusEcriture);
}

void TAccesseurContenuFichier::EcrireTout(const std::string& AChemin, const std::vector<uint8_t>& AContenu, bool) {
    EcrireFichierRemplace(AChemin, AContenu);
}

void TAccesseurContenuFichier::GetInformations(const std::string& AChemin, int64_t& ATaille,
                                               std::vector<uint8_t>& AEmpreinteMD5, TDateTime& ADateDerniereModification) {
    const std::vector<uint8_t> contenu = LireTout(AChemin);
    ATaille = static_cast<int64_t>(contenu.size());
    AEmpreinteMD5 = HacherMD5(contenu);
    ADateDerniereModification = TFile::LastWriteTime(AChemin);
}

bool TAccesseurContenuFichier::LireSiConforme(const std::string& AChemin, int64_t ATaille,
                                              const std::vector<uint8_t>& AEmpreinteMD5, std::vector<uint8_t>& AContenu,
                                              TDateTime& ADateDerniereModification) {
    AContenu = LireTout(AChemin);
    const std::vector<uint8_t> empreinte = HacherMD5(AContenu);
    ADateDerniereModification = TFile::LastWriteTime(AChemin);
    if (static_cast<int64_t>(AContenu.size()) != ATaille || empreinte != AEmpreinteMD5)
        AContenu.clear();
    return !AContenu.empty();
}

// ---- Enciphered accessor ----

TAccesseurContenuFichierChiffree::TAccesseurContenuFichierChiffree(
    TRef<IGestionChiffrementAsymCertificatBasNiveau> AGestion, TRef<IAccesseurContenuFichier> AAccesseurClair)
    : FDechiffreur(std::make_unique<TFluxSecuriseDechiffrementCertificat>(AGestion, true, nullptr, 2)),
      FChiffreur(std::make_unique<TFluxSecuriseChiffrement>(AGestion, SCC_CertificatConfigure, true, nullptr)),
      FAccesseurClair(std::move(AAccesseurClair)) {}

std::unique_ptr<TFlux> TAccesseurContenuFichierChiffree::OuvrirLecture(const std::string& AChemin) {
    try {
        return FDechiffreur->DechiffrerDepuisFichier(AChemin);
    } catch (const EFormatException&) {
        // Not (or no longer) the secure format: written before the kind was enciphered.
        return FAccesseurClair->OuvrirLecture(AChemin);
    }
}

std::vector<uint8_t> TAccesseurContenuFichierChiffree::LireTout(const std::string& AChemin) {
    std::unique_ptr<TFlux> flux = OuvrirLecture(AChemin);
    std::vector<uint8_t> r(static_cast<size_t>(flux->OctetsRestants()));
    flux->LireExactement(r.data(), r.size());
    return r;
}

void TAccesseurContenuFichierChiffree::EcrireTout(const std::string& AChemin, const std::vector<uint8_t>& AContenu,
                                                  bool AAvecCompression) {
    TFluxMemoire clair(AContenu);
    TFluxMemoire chiffre;
    FChiffreur->ChiffrerDansStream(chiffre, clair, AAvecCompression);
    EcrireFichierRemplace(AChemin, chiffre.Copier());
}

void TAccesseurContenuFichierChiffree::GetInformations(const std::string& AChemin, int64_t& ATaille,
                                                       std::vector<uint8_t>& AEmpreinteMD5,
                                                       TDateTime& ADateDerniereModification) {
    if (!FDechiffreur->TryGetInformationsDepuisFichier(AChemin, ATaille, AEmpreinteMD5, ADateDerniereModification))
        FAccesseurClair->GetInformations(AChemin, ATaille, AEmpreinteMD5, ADateDerniereModification);
}

bool TAccesseurContenuFichierChiffree::LireSiConforme(const std::string& AChemin, int64_t ATaille,
                                                      const std::vector<uint8_t>& AEmpreinteMD5,
                                                      std::vector<uint8_t>& AContenu,
                                                      TDateTime& ADateDerniereModification) {
    int64_t taille = 0;
    std::vector<uint8_t> empreinte;
    if (!FDechiffreur->TryGetInformationsDepuisFichier(AChemin, taille, empreinte, ADateDerniereModification))
        return FAccesseurClair->LireSiConforme(AChemin, ATaille, AEmpreinteMD5, AContenu, ADateDerniereModification);
    if (taille != ATaille || empreinte != AEmpreinteMD5) {
        AContenu.clear();
        return false;
    }
    AContenu = LireTout(AChemin);
    return true;
}

} // namespace qv
