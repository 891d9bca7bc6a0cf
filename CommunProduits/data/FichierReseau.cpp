#include "CommunProduits/data/FichierReseau.h"

#include "CommunProduits/base/AleatoireCodes.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Format.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace qv {

namespace {

// The access and what other openers may do, for each open mode.
struct TypeModeSysteme {
    TypeAccesFichier Acces;
    TypePartageFichier Partage;
};

TypeModeSysteme ModeSysteme(TypeModeOuvertureFichier AMode) noexcept {
    switch (AMode) {
    case GOF_LectureSeule:
        return {TypeAccesFichier::Lecture, TypePartageFichier::AucunRefus};
    case GOF_LectureEcriture:
        return {TypeAccesFichier::LectureEcriture, TypePartageFichier::RefusEcriture};
    case GOF_LectureEcritureExclusive:
        return {TypeAccesFichier::LectureEcriture, TypePartageFichier::Exclusif};
    case GOF_LectureSeuleExclusive:
    case GOF_Aucun:
    default:
        return {TypeAccesFichier::Lecture, TypePartageFichier::RefusEcriture};
    }
}

// The folder part with its final "/", empty for a bare name.
std::string Dossier(const std::string& ANom) {
    const size_t p = ANom.rfind('/');
    return p == std::string::npos ? std::string() : ANom.substr(0, p + 1);
}

// The extension of the last part, with its dot; empty when it has none.
std::string Extension(const std::string& ANom) {
    const size_t debut = ANom.rfind('/') == std::string::npos ? 0 : ANom.rfind('/') + 1;
    const size_t p = ANom.rfind('.');
    return p == std::string::npos || p < debut ? std::string() : ANom.substr(p);
}

[[noreturn]] void EchecCreation(const std::string& ANomFichier) {
    throw EFCreateError(Formater(SImpossibleCreerFichier, {TPath::Make(std::string(), ANomFichier, true)}));
}

bool Existe(const std::string& ANom) {
    std::error_code ec;
    return fs::exists(ANom, ec);
}

bool Renommer(const std::string& ADe, const std::string& AVers) noexcept {
    std::error_code ec;
    fs::rename(ADe, AVers, ec);
    return !ec;
}

bool Supprimer(const std::string& ANom) noexcept {
    std::error_code ec;
    return fs::remove(ANom, ec) && !ec;
}

// A new empty file, closed at once. One made meanwhile by someone else is left as it is.
bool CreerFichierVide(const std::string& ANom) {
    plateforme::TFichierSysteme f;
    auto r = f.Ouvrir(ANom, TypeAccesFichier::Ecriture, TypeOuvertureFichier::CreerNouveau,
                      TypePartageFichier::AucunRefus);
    return r.Reussi() || r.Code == EEXIST;
}

// Whether the file could be opened in this mode now: no other opener's share mode refuses it.
bool OuvrableDansCeMode(const std::string& ANom, const TypeModeSysteme& AMode) {
    plateforme::TFichierSysteme f;
    return f.Ouvrir(ANom, AMode.Acces, TypeOuvertureFichier::Existant, AMode.Partage).Reussi();
}

} // namespace

std::unique_ptr<TFichierReseau> TFichierReseau::CreerSurFlux(TFlux* AFlux, bool APossedeFlux) {
    std::unique_ptr<TFichierReseau> r(new TFichierReseau());
    r->AfterConstruction();
    r->Construire(AFlux, APossedeFlux);
    return r;
}

std::unique_ptr<TFichierReseau> TFichierReseau::CreerSurFichier(const std::string& ANomFichier,
                                                                TypeModeOuvertureFichier AMode,
                                                                bool ACreerSiAbsent, bool ARemplacer,
                                                                bool AReessayer) {
    std::unique_ptr<TFichierReseau> r(new TFichierReseau());
    r->AfterConstruction();
    r->OuvrirFichier(ANomFichier, AMode, ACreerSiAbsent, ARemplacer, AReessayer);
    return r;
}

std::unique_ptr<TFichierReseau> TFichierReseau::CreerCopie(IFormatter& ASource,
                                                           const std::string& ANomFichier,
                                                           TypeModeOuvertureFichier AMode,
                                                           bool ACreerSiAbsent, bool ARemplacer,
                                                           bool AReessayer) {
    auto r = CreerSurFichier(ANomFichier, AMode, ACreerSiAbsent, ARemplacer, AReessayer);
    TFlux& source = ASource.GetFlux();
    const int64_t taille = source.GetTaille();
    if (taille > 0) {
        TRestaurerPositionFlux position(source);
        source.SetPosition(0);
        TFlux& cible = r->Formateur().GetFlux();
        std::vector<uint8_t> tampon(
            static_cast<size_t>(std::min<int64_t>(taille, TBinaryFormatter::TailleBlocCopie)));
        for (int64_t reste = taille; reste > 0;) {
            const size_t n =
                source.Lire(tampon.data(), static_cast<size_t>(std::min<int64_t>(reste, tampon.size())));
            if (n == 0)
                throw EReadError(SErreurLectureFlux);
            if (cible.Ecrire(tampon.data(), n) != n)
                throw EWriteError(SErreurEcritureFlux);
            reste -= static_cast<int64_t>(n);
        }
    }
    return r;
}

TFichierReseau::~TFichierReseau() = default;

void TFichierReseau::Construire(TFlux* AFlux, bool APossedeFlux) {
    FFormateur = std::make_unique<TBinaryFormatter>(TEncodage::UTF8(), AFlux, APossedeFlux);
    FFormateur->AfterConstruction();
    FFormateur->DefinirConteneur(CommeInterface(), true);
}

void TFichierReseau::OuvrirFichier(const std::string& ANomFichier, TypeModeOuvertureFichier AMode,
                                   bool ACreerSiAbsent, bool ARemplacer, bool AReessayer) {
    const TypeModeSysteme mode = ModeSysteme(AMode);
    std::string temporaire;
    if (!Existe(ANomFichier)) {
        if (!ACreerSiAbsent)
            EchecCreation(ANomFichier);
        if (const std::string dossier = Dossier(ANomFichier); !dossier.empty())
            TDirectory::CreateDirectory(dossier);
        if (!CreerFichierVide(ANomFichier))
            EchecCreation(ANomFichier);
    } else if (ARemplacer) {
        // A rename ignores advisory locks: a file that another opener's share mode keeps from us
        // is left alone, as a locked file would be.
        if (!OuvrableDansCeMode(ANomFichier, mode))
            EchecCreation(ANomFichier);
        temporaire = Dossier(ANomFichier) + TQVFactoryGUID::CreateGUID() + Extension(ANomFichier);
        if (!Renommer(ANomFichier, temporaire))
            EchecCreation(ANomFichier);
        if (!CreerFichierVide(ANomFichier)) {
            Renommer(temporaire, ANomFichier);
            EchecCreation(ANomFichier);
        }
    }

    for (int tentative = 1;; ++tentative) {
        try {
            auto flux = std::make_unique<TFluxFichier>(ANomFichier, TypeOuvertureFichier::Existant,
                                                       mode.Acces, mode.Partage);
            Construire(flux.get(), true);
            flux.release();
            if (!temporaire.empty() && !Supprimer(temporaire)) {
                FFormateur.reset();
                Supprimer(ANomFichier);
                EchecCreation(ANomFichier);
            }
            return;
        } catch (...) {
            FFormateur.reset();
            if (!AReessayer || tentative >= NombreTentativesOuverture) {
                if (!temporaire.empty())
                    Renommer(temporaire, ANomFichier);
                throw;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(PauseTentativesMs));
    }
}

bool TFichierReseau::EstAccessible() noexcept {
    try {
        auto* fichier = FFormateur ? dynamic_cast<TFluxFichier*>(&FFormateur->GetFlux()) : nullptr;
        if (!fichier)
            return false;
        std::error_code ec;
        (void)fs::last_write_time(fichier->NomFichier(), ec);
        return !ec;
    } catch (...) {
        return false;
    }
}

bool TFichierReseau::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (FFormateur && (AIID == IFormatter::IID || AIID == IBinaryFormatter::IID)) {
        if (AIID == IFormatter::IID)
            *AObj = static_cast<IFormatter*>(FFormateur.get());
        else
            *AObj = static_cast<IBinaryFormatter*>(FFormateur.get());
        _AddRef();
        return true;
    }
    return TObjetInterfacable::ObtenirInterface(AIID, AObj);
}

} // namespace qv
