#include "web-server/project/Miniatures.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/Resultat.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qv {

namespace fs = std::filesystem;
using namespace plateforme;

namespace {

std::vector<uint8_t> LireFichier(const std::string& AChemin) {
    std::ifstream f(AChemin, std::ios::binary);
    if (!f)
        throw EInOutError("Impossible d'ouvrir le fichier " + AChemin);
    std::vector<uint8_t> r{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    if (f.bad())
        throw EInOutError("Erreur de lecture du fichier " + AChemin);
    return r;
}

void SupprimerFichier(const std::string& AChemin) {
    std::error_code ec;
    if (!AChemin.empty())
        fs::remove(AChemin, ec);
}

// EXIF orientations 2, 3, 4, 6 and 8; the transposing ones (5 and 7) leave the picture as it is.
uint32_t TransformationExif(uint16_t AOrientation) {
    switch (AOrientation) {
    case 2:
        return trMiroirHorizontal;
    case 3:
        return trRotation180;
    case 4:
        return trMiroirVertical;
    case 6:
        return trRotation90;
    case 8:
        return trRotation270;
    default:
        return trAucune;
    }
}

} // namespace

TypeResultatFabrication FabriquerMiniature(const TypeDemandeFabrication& ADemande, const TLimitesImage& ALimites) {
    TypeResultatFabrication r{ADemande.Ident, ADemande.GenreMiniature, {}, {}};
    try {
        const std::span<const uint8_t> octets(ADemande.ContenuOriginal);
        TImagePixels image = DecoderImage(octets, ALimites);
        if (const uint32_t t = TransformationExif(LireOrientationExif(octets)); t != trAucune)
            image = Transformer(image, t);
        const int32_t cote = CCoteMiniature[static_cast<size_t>(ADemande.GenreMiniature)];
        const double l = image.Largeur(), h = image.Hauteur();
        int32_t largeur = cote, hauteur = cote;
        // The side with the larger ratio to the box comes to the box (the width on a tie).
        if (l / cote < h / cote)
            largeur = std::max<int32_t>(1, static_cast<int32_t>(std::lround(l * cote / h)));
        else
            hauteur = std::max<int32_t>(1, static_cast<int32_t>(std::lround(h * cote / l)));
        if (largeur == image.Largeur() && hauteur == image.Hauteur()) {
            r.ContenuMiniature = ADemande.ContenuOriginal;
            return r;
        }
        const TImagePixels petite = Redimensionner(image, largeur, hauteur, TypeInterpolation::Surface, ALimites);
        switch (ReconnaitreFormat(octets)) {
        case TypeFormatFichierImage::Jpeg:
            r.ContenuMiniature = EncoderJpeg(petite, 90);
            break;
        case TypeFormatFichierImage::Bmp:
            r.ContenuMiniature = EncoderBmp(petite);
            break;
        default:
            r.ContenuMiniature = EncoderPng(petite);
            break;
        }
    } catch (const std::exception& e) {
        r.ContenuMiniature.clear();
        r.MessageException = e.what();
    }
    return r;
}

// ---- TMiniatures ----

void TMiniatures::SignalerDebutFabrication(TypeGenreMiniature AGenre, int64_t ADureeCache,
                                           TypePersistanceMiniature APersistance) {
    TypeMiniature& m = FMiniatures[Rang(AGenre)];
    m.Etat = TypeEtatFabricationMiniature::EFM_EnCours;
    m.DureeCache = ADureeCache;
    m.ExpirationCache = LireCompteurMillisecondes() + ADureeCache;
    m.TypePersistance = APersistance;
    // A file made by an earlier fabrication is not left behind.
    SupprimerFichier(m.FichierCache);
    m.FichierCache.clear();
    m.Contenu.clear();
}

void TMiniatures::SignalerErreurFabrication(TypeGenreMiniature AGenre, const std::string& AMessageErreur) {
    FMiniatures[Rang(AGenre)].Etat = TypeEtatFabricationMiniature::EFM_Erreur;
    if (FJournal)
        FJournal->JournaliserMessage("TMiniatures.SignalerErreurFabrication", AMessageErreur);
}

void TMiniatures::SignalerSuccesFabrication(TypeGenreMiniature AGenre, std::vector<uint8_t> AContenuMiniature) {
    TypeMiniature& m = FMiniatures[Rang(AGenre)];
    m.Etat = TypeEtatFabricationMiniature::EFM_Prete;
    if (m.TypePersistance == TypePersistanceMiniature::PM_RAM) {
        m.Contenu = std::move(AContenuMiniature);
        return;
    }
    const std::string nom = FFichiersTemporaires->NouveauNomFichier("");
    std::ofstream f(nom, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(AContenuMiniature.data()), static_cast<std::streamsize>(AContenuMiniature.size()));
    f.close();
    if (!f) {
        SupprimerFichier(nom);
        throw EInOutError("Erreur d'écriture du fichier " + nom);
    }
    m.FichierCache = nom;
}

std::vector<uint8_t> TMiniatures::Get(TypeGenreMiniature AGenre) {
    TypeMiniature& m = FMiniatures[Rang(AGenre)];
    switch (m.Etat) {
    case TypeEtatFabricationMiniature::EFM_NonDemandee:
        throw Exception("Fabrication miniature jamais demandée");
    case TypeEtatFabricationMiniature::EFM_EnCours:
        return {};
    case TypeEtatFabricationMiniature::EFM_Prete:
        m.ExpirationCache = LireCompteurMillisecondes() + m.DureeCache;
        if (m.TypePersistance == TypePersistanceMiniature::PM_RAM)
            return m.Contenu;
        if (m.TypePersistance == TypePersistanceMiniature::PM_Disque)
            return LireFichier(m.FichierCache);
        throw Exception("Persistance non prévue");
    case TypeEtatFabricationMiniature::EFM_Erreur:
        throw ExceptionImageInvalide("Image invalide");
    }
    throw Exception("Persistance non prévue");
}

void TMiniatures::UpdateCaracteristiquesCache(TypeGenreMiniature AGenre, int64_t ADureeCache,
                                              TypePersistanceMiniature APersistance) {
    TypeMiniature& m = FMiniatures[Rang(AGenre)];
    if (!m.FichierCache.empty() && APersistance == TypePersistanceMiniature::PM_RAM) {
        try {
            m.Contenu = LireFichier(m.FichierCache);
            SupprimerFichier(m.FichierCache);
            m.TypePersistance = TypePersistanceMiniature::PM_RAM;
        } catch (const std::exception&) {
            m.Etat = TypeEtatFabricationMiniature::EFM_NonDemandee;
        }
        m.FichierCache.clear();
    }
    m.DureeCache = std::max(m.DureeCache, ADureeCache);
}

void TMiniatures::PurgeCache() {
    const int64_t maintenant = LireCompteurMillisecondes();
    for (TypeMiniature& m : FMiniatures)
        if (m.Etat == TypeEtatFabricationMiniature::EFM_Prete && m.ExpirationCache < maintenant) {
            SupprimerFichier(m.FichierCache);
            m = TypeMiniature{};
        }
}

void TMiniatures::SupprimerFichiers() {
    for (const TypeMiniature& m : FMiniatures)
        SupprimerFichier(m.FichierCache);
}

void TMiniatures::TailleCaches(int32_t& ANombreRAM, int64_t& ATailleRAM, int32_t& ANombreDisque,
                               int64_t& ATailleDisque) const {
    for (const TypeMiniature& m : FMiniatures) {
        if (!m.Contenu.empty()) {
            ++ANombreRAM;
            ATailleRAM += static_cast<int64_t>(m.Contenu.size());
        }
        if (!m.FichierCache.empty()) {
            ++ANombreDisque;
            std::error_code ec;
            const auto t = fs::file_size(m.FichierCache, ec);
            if (!ec)
                ATailleDisque += static_cast<int64_t>(t);
        }
    }
}

// ---- Service and subscriber ----

class TServiceVantrelMiniatures : public TImplemente<TObjetInterfacable, IServiceVantrelMiniatures> {
public:
    bool Entrer() override {
        if (FNiveauEntree != 0)
            return false;
        FNiveauEntree = 1;
        return true;
    }
    void Sortir() override { --FNiveauEntree; }

    TServiceVantrelMiniatures(TGestionMiniatures* AGestion, int64_t APeriodePurge)
        : FGestion(AGestion), FPeriodePurge(APeriodePurge), FProchainePurge(LireCompteurMillisecondes() + APeriodePurge) {}

    bool GetActif() override { return FThread != nullptr; }
    void SetActif(bool AActif) override {
        if (AActif == GetActif())
            return;
        if (AActif)
            FThread = std::make_unique<TThreadFabricationMiniatures>();
        else
            FThread.reset();
    }
    bool Traiter() override {
        try {
            const int64_t maintenant = LireCompteurMillisecondes();
            if (maintenant > FProchainePurge) {
                FGestion->PurgeCache();
                FProchainePurge = maintenant + FPeriodePurge;
            }
            if (FThread)
                for (const TypeResultatFabrication& r : FThread->RecupererMiniatures())
                    FGestion->TraiterResultatFabrication(r);
        } catch (const Exception& e) {
            FGestion->Journaliser(e, "TServiceVantrelMiniatures.Invoquer");
        }
        return true;
    }
    void AjouterFabrication(uint32_t AIdent, TypeGenreMiniature AGenre, std::vector<uint8_t> AContenuOriginal) override {
        SetActif(true);
        FThread->AjouterFabrication({AIdent, AGenre, std::move(AContenuOriginal)});
    }

private:
    TGestionMiniatures* FGestion;
    int64_t FPeriodePurge;
    int64_t FProchainePurge;
    std::unique_ptr<TThreadFabricationMiniatures> FThread;
    int32_t FNiveauEntree = 0;
};

namespace {

class TAbonneChangementImageOriginale : public TImplemente<TObjetInterfacable, INotifFournisseurImageOriginale> {
public:
    explicit TAbonneChangementImageOriginale(TGestionMiniatures* AGestion) : FGestion(AGestion) {}
    void SignalerChargementFournisseur() override { FGestion->GererChargementFournisseur(); }
    void SignalerDeChargementFournisseur() override { FGestion->GererDechargementFournisseur(); }
    void SignalerSuppression(uint32_t AIdent) override { FGestion->GererSuppression(AIdent); }
    void SignalerModification(uint32_t AIdent) override { FGestion->GererModification(AIdent); }

private:
    TGestionMiniatures* FGestion;
};

} // namespace

// ---- Manager ----

TGestionMiniatures::TGestionMiniatures(TRef<IFournisseurFichierTemporaireApplicatif> AFichiersTemporaires,
                                       TRef<IJournalException> AJournal, TRef<IFournisseurImageOriginale> AFournisseur,
                                       int64_t APeriodePurgeCache, std::string AFichierPersistance)
    : FFichiersTemporaires(std::move(AFichiersTemporaires)), FJournal(std::move(AJournal)),
      FFournisseur(std::move(AFournisseur)), FFichierPersistance(std::move(AFichierPersistance)) {
    FAbonne = Creer<TAbonneChangementImageOriginale>(this);
    FFournisseur->Abonner(FAbonne.Get());
    FService = Creer<TServiceVantrelMiniatures>(this, APeriodePurgeCache);
    TServicesApplication::Ajouter(FService.Get(), dsiIdle, psiIndifferent, false);
}

TGestionMiniatures::~TGestionMiniatures() {
    if (FService) {
        FService->SetActif(false);
        TServicesApplication::Enlever(FService.Get());
        FService = nullptr;
    }
    if (FAbonne) {
        FFournisseur->Desabonner(FAbonne.Get());
        FAbonne = nullptr;
    }
    Vider();
}

void TGestionMiniatures::Journaliser(const std::exception& E, const char* AContexte) {
    if (FJournal)
        FJournal->JournaliserException(E, AContexte);
}

const TMiniatures* TGestionMiniatures::Entree(uint32_t AIdent) const {
    const auto i = FDicoMiniatures.find(AIdent);
    return i == FDicoMiniatures.end() ? nullptr : i->second.get();
}

void TGestionMiniatures::LancerFabrication(uint32_t AIdent, TypeGenreMiniature AGenre, int64_t ADureeCache,
                                           TypePersistanceMiniature APersistance) {
    TMiniatures& m = *FDicoMiniatures.at(AIdent);
    try {
        std::vector<uint8_t> contenu, checksum;
        TDateTime date = 0;
        FFournisseur->GetImageOriginale(AIdent, contenu, date, checksum);
        m.AffecterCaracteristiquesOriginal(date, std::move(checksum));
        m.SignalerDebutFabrication(AGenre, ADureeCache, APersistance);
        FService->AjouterFabrication(AIdent, AGenre, std::move(contenu));
    } catch (const EResultat&) {
        throw;
    } catch (const Exception& e) {
        Journaliser(e, "TGestionMiniatures.GererMiniature");
        throw;
    }
}

void TGestionMiniatures::GererMiniature(uint32_t AIdent, TypeGenreMiniature AGenre, int64_t ADureeCache,
                                        TypePersistanceMiniature APersistance, bool AForcerFabrication) {
    auto i = FDicoMiniatures.find(AIdent);
    if (i == FDicoMiniatures.end()) {
        FDicoMiniatures.emplace(AIdent, std::make_unique<TMiniatures>(FFichiersTemporaires, FJournal));
    } else if (i->second->Existe(AGenre) && !AForcerFabrication) {
        i->second->UpdateCaracteristiquesCache(AGenre, ADureeCache, APersistance);
        return;
    }
    LancerFabrication(AIdent, AGenre, ADureeCache, APersistance);
}

std::vector<uint8_t> TGestionMiniatures::RecupererMiniature(uint32_t AIdent, TypeGenreMiniature AGenre,
                                                            TDateTime& ADateModification) {
    const auto i = FDicoMiniatures.find(AIdent);
    if (i != FDicoMiniatures.end() && i->second->Existe(AGenre)) {
        try {
            std::vector<uint8_t> r = i->second->Get(AGenre);
            ADateModification = i->second->DateModification();
            return r;
        } catch (const ExceptionImageInvalide&) {
            throw;
        } catch (const Exception& e) {
            Journaliser(e, "TGestionMiniatures.RecupererMiniature");
        }
    }
    GererMiniature(AIdent, AGenre, 86400000, TypePersistanceMiniature::PM_Disque, true);
    return {};
}

void TGestionMiniatures::TailleCaches(int32_t& ANombreRAM, int64_t& ATailleRAM, int32_t& ANombreDisque,
                                      int64_t& ATailleDisque) const {
    ANombreRAM = ANombreDisque = 0;
    ATailleRAM = ATailleDisque = 0;
    for (const auto& [ident, m] : FDicoMiniatures)
        m->TailleCaches(ANombreRAM, ATailleRAM, ANombreDisque, ATailleDisque);
}

void TGestionMiniatures::PurgeCache() {
    for (auto& [ident, m] : FDicoMiniatures)
        m->PurgeCache();
}

void TGestionMiniatures::GererChargementFournisseur() {
    Lire();
    FService->SetActif(true);
}

void TGestionMiniatures::GererDechargementFournisseur() {
    FService->SetActif(false);
    Ecrire();
}

void TGestionMiniatures::Ecrire() {
    if (FFichierPersistance.empty())
        return;
    try {
        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        f.EcrireLongWord(1);
        f.EcrireString(FFournisseur->GetIdentifiantFournisseur());
        f.EcrireLongInt(static_cast<int32_t>(FDicoMiniatures.size()));
        // Expiries are kept as wall-clock times: the monotonic clock starts again with the system.
        const int64_t ecart = LireHorlogeSystemeMillisecondes() - LireCompteurMillisecondes();
        for (const auto& [ident, m] : FDicoMiniatures) {
            f.EcrireLongWord(ident);
            const std::string hexa = OctetsVersHexa(m->CheckSum(), true);
            f.EcrireBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(hexa.data()), hexa.size()));
            f.EcrireDateTime(m->DateModification(), false);
            for (size_t g = 0; g < CCoteMiniature.size(); ++g) {
                const TypeMiniature t = m->GetInfosMiniature(static_cast<TypeGenreMiniature>(g));
                if (t.Etat != TypeEtatFabricationMiniature::EFM_Prete)
                    continue;
                f.EcrireString("GenreM");
                f.EcrireLongInt(static_cast<int32_t>(g));
                f.EcrireLongInt(static_cast<int32_t>(t.TypePersistance));
                f.EcrireInt64(t.DureeCache);
                f.EcrireInt64(t.ExpirationCache + ecart);
                if (!t.FichierCache.empty()) {
                    f.EcrireBytes(LireFichier(t.FichierCache));
                    SupprimerFichier(t.FichierCache);
                } else {
                    f.EcrireBytes(t.Contenu);
                }
            }
        }
        const std::span<const uint8_t> octets = flux.Octets();
        std::ofstream sortie(FFichierPersistance, std::ios::binary | std::ios::trunc);
        sortie.write(reinterpret_cast<const char*>(octets.data()), static_cast<std::streamsize>(octets.size()));
        sortie.close();
        if (!sortie)
            throw EInOutError("Erreur d'écriture du fichier " + FFichierPersistance);
    } catch (const Exception& e) {
        Journaliser(e, "TGestionMiniatures.Ecrire");
        SupprimerFichier(FFichierPersistance);
    }
}

void TGestionMiniatures::Lire() {
    Vider();
    if (FFichierPersistance.empty() || !fs::exists(FFichierPersistance))
        return;
    try {
        TFluxMemoire flux(LireFichier(FFichierPersistance));
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        if (f.LireLongWord() == 1 && f.LireString() == FFournisseur->GetIdentifiantFournisseur()) {
            const int32_t nombre = f.LireLongInt();
            const int64_t ecart = LireHorlogeSystemeMillisecondes() - LireCompteurMillisecondes();
            for (int32_t i = 0; i < nombre; ++i) {
                const uint32_t ident = f.LireLongWord();
                const std::vector<uint8_t> hexa = f.LireBytes();
                std::vector<uint8_t> checksum = HexaVersOctets(std::string_view(reinterpret_cast<const char*>(hexa.data()), hexa.size()));
                const TDateTime date = f.LireDateTime(false);
                auto m = std::make_unique<TMiniatures>(FFichiersTemporaires, FJournal);
                m->AffecterCaracteristiquesOriginal(date, checksum);
                try {
                    while (f.LireSiEgal("GenreM")) {
                        const int32_t genre = f.LireLongInt();
                        const int32_t persistance = f.LireLongInt();
                        if (genre < 0 || genre >= static_cast<int32_t>(CCoteMiniature.size()) || persistance < 0 ||
                            persistance > 1)
                            throw EReadError("Erreur de lecture du flux");
                        TypeMiniature t;
                        t.Etat = TypeEtatFabricationMiniature::EFM_Prete;
                        t.TypePersistance = static_cast<TypePersistanceMiniature>(persistance);
                        t.DureeCache = f.LireInt64();
                        t.ExpirationCache = f.LireInt64() - ecart;
                        std::vector<uint8_t> contenu = f.LireBytes();
                        if (t.TypePersistance == TypePersistanceMiniature::PM_Disque) {
                            t.FichierCache = FFichiersTemporaires->NouveauNomFichier("");
                            std::ofstream sortie(t.FichierCache, std::ios::binary | std::ios::trunc);
                            sortie.write(reinterpret_cast<const char*>(contenu.data()), static_cast<std::streamsize>(contenu.size()));
                            sortie.close();
                            if (!sortie) {
                                SupprimerFichier(t.FichierCache);
                                throw EInOutError("Erreur d'écriture du fichier " + t.FichierCache);
                            }
                        } else {
                            t.Contenu = std::move(contenu);
                        }
                        m->AffecterInfosMiniature(static_cast<TypeGenreMiniature>(genre), std::move(t));
                    }
                } catch (...) {
                    m->SupprimerFichiers();
                    throw;
                }
                std::vector<uint8_t> actuel;
                if (FFournisseur->GetCheckSum(ident, actuel) && actuel == checksum)
                    FDicoMiniatures.emplace(ident, std::move(m));
                else
                    m->SupprimerFichiers();
            }
        }
    } catch (const Exception& e) {
        Journaliser(e, "TGestionMiniatures.Lire");
        Vider();
    }
    SupprimerFichier(FFichierPersistance);
}

void TGestionMiniatures::GererSuppression(uint32_t AIdent) {
    const auto i = FDicoMiniatures.find(AIdent);
    if (i == FDicoMiniatures.end())
        return;
    i->second->SupprimerFichiers();
    FDicoMiniatures.erase(i);
}

void TGestionMiniatures::Vider() {
    for (auto& [ident, m] : FDicoMiniatures)
        m->SupprimerFichiers();
    FDicoMiniatures.clear();
}

void TGestionMiniatures::TraiterResultatFabrication(const TypeResultatFabrication& AResultat) {
    const auto i = FDicoMiniatures.find(AResultat.Ident);
    if (i == FDicoMiniatures.end())
        return;
    if (!AResultat.MessageException.empty())
        i->second->SignalerErreurFabrication(AResultat.GenreMiniature, AResultat.MessageException);
    else
        i->second->SignalerSuccesFabrication(AResultat.GenreMiniature, AResultat.ContenuMiniature);
}

} // namespace qv
