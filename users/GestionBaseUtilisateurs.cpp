#include "users/GestionBaseUtilisateurs.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Resultat.h"
#include "web-server/core/TachePlanifiee.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qv {

namespace fs = std::filesystem;

namespace {

std::string NomSansDossier(const std::string& AChemin) {
    return fs::path(AChemin).filename().string();
}

void EcrireEntier(TFlux& AFlux, int32_t AValeur) {
    uint8_t o[4];
    for (int i = 0; i < 4; ++i)
        o[i] = static_cast<uint8_t>(static_cast<uint32_t>(AValeur) >> (8 * i));
    AFlux.Ecrire(o, 4);
}

// "YYYYMMDDhhnnss".
std::string Horodatage(TDateTime ADate) {
    int32_t a = 0, m = 0, j = 0;
    DecoderDate(ADate, a, m, j);
    const int64_t secondes = std::llround(HeureDuJour(ADate) * 86400.0) % 86400;
    char texte[32];
    std::snprintf(texte, sizeof texte, "%04d%02d%02d%02d%02d%02d", a, m, j, static_cast<int>(secondes / 3600),
                  static_cast<int>(secondes / 60 % 60), static_cast<int>(secondes % 60));
    return texte;
}

} // namespace

// ---- TGestionnaireResultatVerrouillageFichierUTI ----

void TGestionnaireResultatVerrouillageFichierUTI::SignalerEchec(const std::string& ANomFichier) {
    std::error_code ec;
    const char* modele = SFichierDroitsEcriture;
    if (fs::exists(ANomFichier, ec)) {
        const fs::perms p = fs::status(ANomFichier, ec).permissions();
        const bool lectureSeule = (p & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
                                  fs::perms::none;
        modele = lectureSeule ? SFichierLectureSeule : SFichierEnCoursUtilisation;
    }
    throw EExceptionVerrouillageFichier(ErreurZez(Formater(modele, {NomSansDossier(ANomFichier)})));
}

void TGestionnaireResultatVerrouillageFichierUTI::SurEchecOuverture(IFichierZezBase& AFichier, TypeModeOuvertureFichier,
                                                                    TypeModeOuvertureFichier) {
    SignalerEchec(AFichier.GetNomFichier());
}

// ---- TGestionBaseUtilisateurs ----

TGestionBaseUtilisateurs::TGestionBaseUtilisateurs(TypeCreationGestionBaseUtilisateurs ACreation)
    : FCreation(std::move(ACreation)) {
    if (!FCreation.Dossier.empty() && !FCreation.NomFichier.empty())
        FNomFichier = (fs::path(FCreation.Dossier) / FCreation.NomFichier).string();
    if (!FCreation.Maintenant)
        FCreation.Maintenant = [] { return DateHeureLocaleActuelle(); };
}

TGestionBaseUtilisateurs::~TGestionBaseUtilisateurs() {
    try {
        LibererBases();
    } catch (...) {
    }
}

void TGestionBaseUtilisateurs::CreerBases() {
    TypeBasesUtilisateurs bases = FCreation.Instanciateur->CreerBases(0);
    if (!bases.Base || !bases.ZezBase)
        throw Exception("Instanciateur de base utilisateurs incomplet");
    FBases = std::move(bases);
    FBases.ZezBase->SetGestionnaireVerrouillage(Creer<TGestionnaireResultatVerrouillageFichierUTI>());
    if (FCreation.GestionnaireInvocateurs)
        FCreation.GestionnaireInvocateurs->GetInvocateur<TEvenementCreationBaseUtilisateurs>().Invoquer(
            FBases.Base.get(), FBases.ZezBase.Get());
    FBasesDuSecondGenre = false;
}

void TGestionBaseUtilisateurs::LibererBases() {
    if (!FBases.Base && !FBases.ZezBase)
        return;
    if (FCreation.GestionnaireInvocateurs)
        FCreation.GestionnaireInvocateurs->GetInvocateur<TEvenementLiberationBaseUtilisateurs>().Invoquer(
            FBases.Base.get(), FBases.ZezBase.Get());
    TypeBasesUtilisateurs bases = std::move(FBases);
    FBases = {};
    if (bases.ZezBase)
        bases.ZezBase->Fermer();
    bases.ZezBase = nullptr;
    bases.Base.reset();
}

TypeBasesUtilisateurs TGestionBaseUtilisateurs::CreerBasesDuSecondGenre() {
    FBasesDuSecondGenre = true;
    return FCreation.Instanciateur->CreerBases(1);
}

void TGestionBaseUtilisateurs::Afficher(const std::string& ATexte) {
    if (FCreation.AfficherMessage && !ATexte.empty())
        FCreation.AfficherMessage(ATexte);
}

int32_t TGestionBaseUtilisateurs::OuvrirFichierExistant(const std::string& AFichier,
                                                        const std::vector<TypeModeOuvertureFichier>& AModes,
                                                        bool AOptionLecture, std::string& AErreur) {
    try {
        FBases.ZezBase->LireBaseDepuisFichiers(AFichier, AModes, AOptionLecture);
        return 0;
    } catch (const EExceptionVerrouillageFichier& e) {
        AErreur = e.what();
        return 1;
    } catch (EExceptionZez& e) {
        AErreur = Formater(SLectureBaseUtilisateursImpossible, {NomSansDossier(AFichier), std::string(e.what())});
        // The stored-base layer's detailed description follows.
        if (TRef<IResultat> resultat = e.GetResultat())
            for (const TRef<IResultat>& r : resultat->GetTousLesResultats())
                if (r && r->GetMessage() != e.what()) {
                    AErreur += "\r\n\r\n" + r->GetMessage();
                    break;
                }
        return 2;
    } catch (const std::exception& e) {
        AErreur = Formater(SLectureBaseUtilisateursImpossible, {NomSansDossier(AFichier), std::string(e.what())});
        return 2;
    }
}

bool TGestionBaseUtilisateurs::CreerNouveauFichier(bool AOptionCreation, std::string& AErreur) {
    const TypeModeOuvertureFichier mode =
        FBases.ZezBase->LectureSeuleAutorisee() ? GOF_LectureEcriture : GOF_LectureEcritureExclusive;
    try {
        FBases.ZezBase->CreerFichier(FNomFichier, mode, AOptionCreation);
        return true;
    } catch (const EExceptionVerrouillageFichier& e) {
        AErreur = e.what();
    } catch (const std::exception& e) {
        AErreur = Formater(SLectureBaseUtilisateursImpossible, {FNomFichier, std::string(e.what())});
    }
    return false;
}

int32_t TGestionBaseUtilisateurs::OuvrirFichier(bool AVerifier, bool AOptionCreation, bool AOptionLecture) {
    if (FNomFichier.empty())
        return 0;
    if (!FBases.ZezBase)
        CreerBases();
    std::string erreur;
    int32_t code = 0;
    std::error_code ec;
    if (fs::exists(FNomFichier, ec)) {
        std::vector<TypeModeOuvertureFichier> modes;
        if (FBases.ZezBase->LectureEcritureAutorisee())
            modes.push_back(GOF_LectureEcriture);
        if (FBases.ZezBase->LectureSeuleAutorisee())
            modes.push_back(GOF_LectureSeule);
        switch (OuvrirFichierExistant(FNomFichier, modes, AOptionLecture, erreur)) {
        case 0:
            code = 1;
            break;
        case 1:
            code = 3;
            break;
        default: {
            Afficher(erreur);
            erreur.clear();
            // The damaged file is kept beside the new one.
            const fs::path copie =
                fs::path(FNomFichier).parent_path() / (Horodatage(FCreation.Maintenant()) + CExtensionCopieProfils);
            fs::copy_file(FNomFichier, copie, fs::copy_options::overwrite_existing, ec);
            FBases.ZezBase->Fermer();
            code = CreerNouveauFichier(AOptionCreation, erreur) ? 2 : 3;
        }
        }
    } else {
        code = CreerNouveauFichier(AOptionCreation, erreur) ? 4 : 5;
    }
    if (AVerifier && (code == 1 || code == 2 || code == 4) && !Enregistrer())
        return 6;
    Afficher(erreur);
    return code;
}

bool TGestionBaseUtilisateurs::Enregistrer() {
    if (!FBases.ZezBase)
        return true;
    const TypeModeOuvertureFichier mode = FBases.ZezBase->ModeOuvertureCourant();
    if (mode == GOF_Aucun || mode == GOF_LectureSeule || mode == GOF_LectureSeuleExclusive)
        return true;
    try {
        FBases.ZezBase->EnregistrerFichier();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TGestionBaseUtilisateurs::EcrireDansFlux(TFlux& AFlux) {
    FBases.ZezBase->EcrireContenu(AFlux);
    FBases.ZezBase->EcrireDonneesPropres(AFlux);
    // Three blocks that readers skip; kept for the form's readers.
    for (int32_t n : {7, 10, 10})
        for (int32_t i = 0; i < n; ++i)
            EcrireEntier(AFlux, 0);
}

void TGestionBaseUtilisateurs::LireDepuisFlux(TFlux& AFlux) {
    FBases.ZezBase->LireContenu(AFlux);
    FBases.ZezBase->LireDonneesPropres(AFlux);
    uint8_t ignore[4];
    for (int32_t i = 0; i < 7 + 10 + 10; ++i)
        AFlux.LireExactement(ignore, 4);
}

bool TGestionBaseUtilisateurs::RemplacerFichier(const std::string& ANomFichier) {
    LibererBases();
    CreerBases();
    if (FCreation.AvantRemplacement)
        FCreation.AvantRemplacement();
    std::string erreur;
    const bool lu = OuvrirFichierExistant(ANomFichier, {GOF_LectureEcritureExclusive}, true, erreur) == 0;
    if (lu) {
        try {
            FBases.ZezBase->EcrireBaseSous(FNomFichier);
        } catch (const std::exception& e) {
            erreur = e.what();
        }
    }
    const bool remplace = lu && erreur.empty();
    LibererBases();
    CreerBases();
    const int32_t code = OuvrirFichier(false, false, false);
    if (!remplace)
        throw Exception(erreur);
    if (code != 1)
        throw Exception(SErreurRelectureProfils);
    return true;
}

bool TGestionBaseUtilisateurs::FusionnerFichier(const std::string& ANomFichier, bool AAvecPolitiques) {
    std::ifstream f(ANomFichier, std::ios::binary);
    if (!f)
        return false;
    const std::vector<uint8_t> octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    TypeOptionsRecuperation options{OR_Creer, OR_MettreAJour, OR_UtilisateurOrphelin};
    if (AAvecPolitiques)
        options.Inclure(OR_PolitiquesSecurite);
    TRef<IServiceImportBaseUtilisateurs> service = FBases.Base->GetService<IServiceImportBaseUtilisateurs>();
    TRef<IResultat> r = service->FusionnerDonnees(octets, TypeGenresClientMerge{GCM_Horva, GCM_DEZOREVEVID}, options);
    return !r || !r->EstErreur();
}

TFlux* TGestionBaseUtilisateurs::GetFluxFichier() {
    return FBases.ZezBase ? FBases.ZezBase->GetFluxFichier() : nullptr;
}

} // namespace qv
