#include "CommunProduits/data/EcritureBase.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/data/ChiffrementBase.h"
#include "CommunProduits/data/FichierZezBase.h"
#include "CommunProduits/data/NotificationsBaseXi.h"
#include "CommunProduits/data/PersonnalisationsUtilisateurs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace qv {

namespace {


// The folder and the name without extension.
std::string PrefixeBase(const std::string& ANomBase) {
    fs::path p(ANomBase);
    return (p.parent_path() / p.stem()).string();
}

// Where AChemin really leads: symbolic links of the existing part resolved, ".." applied. A last
// component that is a link is followed; a link that leads nowhere gives an empty path.
fs::path CheminReel(const std::string& AChemin) {
    std::error_code ec;
    const fs::path p = fs::absolute(AChemin, ec).lexically_normal();
    if (ec)
        return {};
    if (fs::is_symlink(fs::symlink_status(p, ec))) {
        fs::path cible = fs::canonical(p, ec);
        return ec ? fs::path() : cible;
    }
    fs::path r = fs::weakly_canonical(p, ec);
    return ec ? fs::path() : r;
}

bool EstDansDossier(const std::string& AChemin, const std::string& ADossier) {
    if (AChemin.empty() || ADossier.empty())
        return false;
    std::error_code ec;
    const fs::path dossier = fs::weakly_canonical(fs::absolute(ADossier, ec), ec);
    if (ec || dossier.empty())
        return false;
    const fs::path chemin = CheminReel(AChemin);
    if (chemin.empty())
        return false;
    const fs::path relatif = chemin.lexically_relative(dossier);
    if (relatif.empty() || relatif == ".")
        return false;
    return *relatif.begin() != "..";
}

// Shows its state on the stored base while it lives (only when it set it).
class TEtatTemporaire {
public:
    TEtatTemporaire(TZezBase& ABase, int32_t AEtat)
        : FBase(ABase), FEtat(AEtat), FPose(!ABase.EtatPresent(AEtat)) {
        FBase.AjouterEtat(AEtat);
    }
    ~TEtatTemporaire() {
        try {
            if (FPose)
                FBase.EnleverEtat(FEtat);
        } catch (...) {
        }
    }
    TEtatTemporaire(const TEtatTemporaire&) = delete;
    TEtatTemporaire& operator=(const TEtatTemporaire&) = delete;

private:
    TZezBase& FBase;
    int32_t FEtat;
    bool FPose;
};

// Suspends the in-memory base's change notifications while it lives.
class TNotificationsSuspendues {
public:
    explicit TNotificationsSuspendues(TBaseXi* ABaseXi) : FBaseXi(ABaseXi) {
        if (FBaseXi)
            FBaseXi->Publisher().InhiberEvenementsBase();
    }
    ~TNotificationsSuspendues() {
        if (FBaseXi)
            FBaseXi->Publisher().DesinhiberEvenementsBase();
    }
    TNotificationsSuspendues(const TNotificationsSuspendues&) = delete;
    TNotificationsSuspendues& operator=(const TNotificationsSuspendues&) = delete;

private:
    TBaseXi* FBaseXi;
};

} // namespace

// ---- Closing, on the stored base itself ----

void TZezBase::FermerBase() {
    DeclencherEvenement(evt_AvantFermetureBase);
    SurFermeture();
    DeclencherEvenement(evt_ApresFermetureBase);
    if (FBaseXi)
        FBaseXi->ViderBase();
}

void TZezBase::SurFermeture() {
    if (FPersonnalisation) {
        FPersonnalisation->SurFermeture(this);
        FPersonnalisation->LibererInterlocuteurs(this);
    }
    EnleverEtat(CEtatChargee);
    if (FBaseXi)
        FBaseXi->SetBaseChargee(0);
    DeclencherEvenement(evt_ChargementBaseChange);
    if (!FNomFichier.empty()) {
        FNomFichier.clear();
        DeclencherEvenement(evt_NomBaseChange);
    }
}

// ---- Writing ----

void TZezBase::ExecuterControleursPreEcriture() {
    const std::vector<TControleurBase> controleurs = FControleursPreEcriture;
    for (const auto& c : controleurs)
        if (c)
            c(*this);
}

// The write is the base's: whichever object asks for it, the base's controllers, hooks and
// observer take part.
TRef<IResultat> TZezBase::EcrireBase(IFormatter* AFormateur, uint32_t AOptions, uint8_t AModeCle,
                                     double ADate, IProgression* AProgression) {
    TZezBase& base = *this;
    const bool archive = (AOptions & COptionEcritureCopieArchive) != 0;
    if (archive)
        base.AjouterEtat(CEtatCopieArchive);
    const auto fin = [&](bool AReussi) {
        base.DeclencherEvenement(AReussi ? evt_ReussiteEcritureBase : evt_EchecEcritureBase);
        if (archive)
            base.EnleverEtat(CEtatCopieArchive);
    };
    TRef<IResultat> resultat;
    try {
        resultat = EcrireBaseEffectif(AFormateur, AOptions, AModeCle, ADate, AProgression);
        base.SignalerResultat(resultat);
    } catch (EExceptionEcritureFichier& e) {
        base.SignalerResultat(e.GetResultat());
        fin(false);
        throw;
    } catch (...) {
        fin(false);
        throw;
    }
    fin(true);
    return resultat;
}

TRef<IResultat> TZezBase::EcrireBaseEffectif(IFormatter* AFormateur, uint32_t AOptions, uint8_t AModeCle,
                                             double ADate, IProgression* AProgression) {
    TZezBase& base = *this;
    const bool fichierPropre = AFormateur == nullptr;
    bool etatPropre = false;
    bool etatEcriture = false;
    TRef<IResultat> resultat;
    const auto fin = [&] {
        if (etatPropre)
            base.EnleverEtat(CEtatEcritureFichierPropre);
        if (etatEcriture)
            base.EnleverEtat(CEtatEcriture);
        etatPropre = etatEcriture = false;
    };
    const auto echouer = [&]() -> EExceptionEcritureFichier {
        if (!resultat)
            resultat = ErreurZez(STitreErreurEcritureBase);
        fin();
        return EExceptionEcritureFichier(resultat);
    };
    try {
        base.ExecuterControleursPreEcriture();
        base.PreparerEcriture(!fichierPropre);
        etatEcriture = !base.EtatPresent(CEtatEcriture);
        base.AjouterEtat(CEtatEcriture);
        if (fichierPropre) {
            base.EnleverEtat(CEtatCommandesRejouees);
            etatPropre = !base.EtatPresent(CEtatEcritureFichierPropre);
            base.AjouterEtat(CEtatEcritureFichierPropre);
            base.SetVersionEcriture(base.GetVersion());
        }
        if (AProgression) {
            AProgression->SetValeur(0);
            AProgression->SetValeurMax(static_cast<int32_t>(base.ZezXis().size()) + 1);
        }
        base.DeclencherEvenement(evt_AvantEcritureBase);
        if (!(AOptions & COptionEcritureSansControle))
            AjouterAErreur(base.ControlerBase(12), resultat, STitreErreurEcritureBase);
        IFichierZezBase* fichier = base.Fichier();
        if (!fichier)
            throw EExceptionEcritureFichier(ErreurZez(SBaseSansFichier));
        TRef<IResultat> r =
            fichier->Ecrire(AFormateur, AModeCle, ADate, (AOptions & COptionEcritureCibleBinaire) != 0,
                            (AOptions & COptionEcritureNotifierAvant) != 0,
                            (AOptions & COptionEcritureNotifierApres) != 0, AProgression, true);
        AjouterAErreur(r, resultat, STitreErreurEcritureBase);
        // An error answered rather than raised (no writing class...) is a failed write all the same.
        if (r && r->EstErreur())
            throw echouer();
        if (AProgression)
            AProgression->Avancer(1);
        if (!(AOptions & COptionEcritureGarderSession))
            if (ISessionDeTravail* session = base.SuiviModifications())
                session->Fermer();
        if (fichierPropre && base.GetModificationsControlees())
            if (IObservateurControleBase* observateur = base.ObservateurControle())
                observateur->SurControleActive(&base);
    } catch (EExceptionEcritureFichier& e) {
        if (e.GetResultat().Get() != resultat.Get())
            AjouterAErreur(e.GetResultat(), resultat, STitreErreurEcritureBase);
        throw echouer();
    } catch (EExceptionZez& e) {
        AjouterAErreur(e.GetResultat(), resultat, STitreErreurEcritureBase);
        throw echouer();
    } catch (const std::exception& e) {
        AjouterAErreur(ErreurZez(e.what()), resultat, STitreErreurEcritureBase);
        throw echouer();
    }
    fin();
    return resultat;
}

TRef<IResultat> TEcritureZezBase::EcrireBase(IFormatter* AFormateur, uint32_t AOptions, uint8_t AModeCle,
                                             double ADate, IProgression* AProgression) {
    return Base().EcrireBase(AFormateur, AOptions, AModeCle, ADate, AProgression);
}

TRef<IResultat> TEcritureZezBase::EcrireBaseFichier(IProgression* AProgression, uint8_t AModeCle,
                                                    uint8_t ANotification) {
    const uint32_t options = ANotification == 1   ? COptionEcritureNotifierAvant
                             : ANotification == 2 ? COptionEcritureNotifierApres
                                                  : 0;
    return EcrireBase(nullptr, options, AModeCle, 0, AProgression);
}

TRef<IResultat> TEcritureZezBase::EcrireBaseDansFlux(TFlux& AFlux, uint32_t AOptions, uint8_t AModeCle,
                                                     double ADate, IProgression* AProgression) {
    TBinaryFormatter formateur(TEncodage::UTF8(), &AFlux, false);
    return EcrireBase(&formateur, AOptions, AModeCle, ADate, AProgression);
}

TRef<IResultat> TEcritureZezBase::Enregistrer(uint8_t AGenreUtilisateur, uint32_t ANumeroUtilisateur,
                                              uint8_t AGenreClient, IProgression* AProgression,
                                              uint8_t AModeCle, uint8_t AModeParametresUtilisateur,
                                              uint8_t ANotification) {
    TZezBase& base = Base();
    base.DeclencherEvenement(evt_DebutEnregistrer);
    if (AProgression)
        AProgression->SetTitre(SEnregistrementBaseEnCours);
    TRef<IResultat> resultat = EcrireBaseFichier(AProgression, AModeCle, ANotification);
    if (AModeParametresUtilisateur == CParametresUtilisateurToujours ||
        (AModeParametresUtilisateur == CParametresUtilisateurSiDemandes &&
         base.AvecParametresUtilisateur(false))) {
        try {
            EnregistrerParametresUtilisateur(base.NomFichier(), AGenreUtilisateur, ANumeroUtilisateur,
                                             AGenreClient, AProgression);
        } catch (...) {
            // The user's settings never make the save fail.
        }
    }
    base.DeclencherEvenement(evt_FinEnregistrer);
    return resultat;
}

// ---- User parameters ----

TRef<IResultat> TZezBase::EcrireInfosUtilisateur(IFormatter&) {
    DeclencherEvenement(evt_DebutEnregistrerParametresUtilisateur);
    return {};
}

void TEcritureZezBase::EnregistrerParametresUtilisateur(const std::string& ANomFichier,
                                                        uint8_t AGenreUtilisateur,
                                                        uint32_t ANumeroUtilisateur, uint8_t AGenreClient,
                                                        IProgression* AProgression) {
    if (AProgression)
        AProgression->SetTitre(SEnregistrementParametresUtilisateurs);
    std::vector<uint8_t> octets;
    {
        TBinaryFormatter formateur(TEncodage::UTF8(), new TFluxMemoire(), true);
        (void)Base().EcrireInfosUtilisateur(formateur);
        octets = static_cast<TFluxMemoire&>(formateur.GetFlux()).Copier();
    }
    TGestionnaireFluxPersonnalisationsUtilisateur().SauverFlux(octets, ANomFichier, AGenreUtilisateur,
                                                               ANumeroUtilisateur, AGenreClient);
}

TRef<IResultat> TEcritureZezBase::EcrireInfosUtilisateurDansStream(TZezBase& ABase, TFlux& AFlux) {
    TRef<IResultat> resultat;
    TFluxMemoire memoire;
    {
        TBinaryFormatter formateur(TEncodage::UTF8(), &memoire, false);
        AjouterAErreur(ABase.EcrireInfosUtilisateur(formateur), resultat,
                       STitreEcrireInfosUtilisateurDansStream);
    }
    memoire.SetPosition(0);
    AFlux.SetPosition(AFlux.GetTaille());
    std::vector<uint8_t> tampon(1 << 20);
    for (;;) {
        const size_t n = memoire.Lire(tampon.data(), tampon.size());
        if (n == 0)
            break;
        if (AFlux.Ecrire(tampon.data(), n) != n)
            throw EExceptionEcritureFichierPhysique(ErreurZez(STailleEcriteNonValide));
    }
    return resultat;
}

// ---- New bases ----

TRef<IResultat> TEcritureZezBase::InitialiserNouvelleBase(const std::function<void(TZezBase&)>& AInitialiseur,
                                                          bool AMarquerChargee, bool AIndicateurSecondaire) {
    TZezBase& base = Base();
    TRef<IResultat> resultat;
    try {
        base.SetIndicateurSecondaire(AIndicateurSecondaire);
        IListeZezFormatterClass* liste = base.ListeFormateurs();
        if (liste && base.Chiffreur())
            base.Chiffreur()->SetGestionSecret(
                TGestionSecretChiffrementSymetrique::Creer(liste->SourceCles(), 0).Get());
        const TZezFormatterClass classe = liste ? liste->ClasseEcriture() : nullptr;
        base.SetProduitFormat(classe && classe->ProduitFormat ? static_cast<uint8_t>(classe->ProduitFormat())
                                                              : 0);
        base.SetVersion(base.GetVersionApplication(), true);
        TBaseXi* baseXi = base.GetBaseXi();
        {
            TNotificationsSuspendues suspension(baseXi);
            Base().PreparerBase();
            if (AInitialiseur)
                AInitialiseur(base);
            base.NouvelIdentifiantBase(false);
            const std::vector<TZezXi*> tables = base.ZezXis();
            for (TZezXi* t : tables)
                t->SurNouvelleBase();
            if (baseXi) {
                for (int32_t i = 0; i < baseXi->NombreXi(); ++i)
                    baseXi->CreerArticlesInitiaux(baseXi->GetXiParIndice(i)->ClasseXi(), false);
                baseXi->LibererValeursInterditesTables();
            }
            (void)base.ControlerBase(5);
            base.TerminerInitialisation();
            if (baseXi)
                baseXi->SurInitialisationNouvelleBase();
            AjouterAErreur(DeclencherInitialisationInfosUtilisateur(), resultat,
                           STitreErreursInitialiserInfosUtilisateur);
            if (AMarquerChargee) {
                if (baseXi)
                    baseXi->SetBaseChargee(1);
                base.AjouterEtat(CEtatChargee);
            }
        }
        if (AMarquerChargee) {
            base.InstallerVerificateur();
            base.DeclencherEvenement(evt_ChargementBaseChange);
            base.SurFinLecture();
            base.DeclencherEvenement(evt_FinLectureDonnees);
            base.DeclencherEvenement(evt_FinLectureBase);
            base.DeclencherEvenement(evt_FinLectureParametresUtilisateurs);
        }
    } catch (...) {
        base.FermerBase();
        throw;
    }
    return resultat;
}

TRef<IResultat>
TEcritureZezBase::CreerBase(const std::string& ANomFichier, std::vector<TypeModeOuvertureFichier> AModes,
                            IProgression* AProgression, IGestionResultatVerrouillageFichier* AGestion,
                            uint8_t AGenreUtilisateur, uint32_t ANumeroUtilisateur, uint8_t AGenreClient) {
    TZezBase& base = Base();
    TRef<IResultat> resultat;
    if (!base.GetDossierBases().empty())
        if (TRef<IResultat> r = ControlerCheminDansDossierBases(NomComplet(ANomFichier)))
            throw EExceptionEcritureFichier(r);
    try {
        TEtatTemporaire creation(base, CEtatCreationFichier);
        if (!ChangerNomFichier(ANomFichier, false))
            throw EExceptionEcritureFichier(
                ErreurZez(Formater(SFichierImpossibleOuvrir, {NomComplet(ANomFichier)})));
        if (AModes.empty())
            AModes = base.ModesOuvertureParDefaut();
        OuvrirFichierBase(std::move(AModes), AGestion, nullptr);
        if (AProgression) {
            AProgression->SetTitre(Formater(SCreationDeLaBase, {base.NomFichier()}));
            AProgression->Afficher();
        }
        AjouterAErreur(Enregistrer(AGenreUtilisateur, ANumeroUtilisateur, AGenreClient, nullptr, 2,
                                   CParametresUtilisateurSiDemandes, 0),
                       resultat, STitreErreurEcritureBase);
        if (AProgression) {
            AProgression->SetTitre(Formater(SLectureDeLaBase, {base.NomFichier()}));
            AProgression->SetValeur(0);
            AProgression->SetValeurMax(static_cast<int32_t>(base.ZezXis().size()) + 1);
            AProgression->Afficher();
        }
        Base().PreparerBase();
        base.AvantLectureFichiers();
        {
            TEtatTemporaire donneesPropres(base, CEtatDonneesPropres);
            TRef<TFournisseurFluxLectureFichiersVerrouilles> fournisseur =
                Creer<TFournisseurFluxLectureFichiersVerrouilles>();
            AjouterAErreur(LireBase(CRenouvellementFlux, *fournisseur, AProgression), resultat,
                           STitreErreurLectureBase);
        }
        if (base.AvecParametresUtilisateur(true)) {
            TParametresLectureFichiers parametres(base.NomFichier());
            parametres.Progression = AProgression;
            parametres.GenreUtilisateur = AGenreUtilisateur;
            parametres.NumeroUtilisateur = ANumeroUtilisateur;
            parametres.GenreClient = AGenreClient;
            LireParametresUtilisateur(parametres);
        }
        try {
            base.ExecuterControleursPostLecture();
        } catch (EExceptionAbandonLecture& e) {
            e.DeterminerMessageEtTitreSelonCause();
            throw;
        }
        base.ApresLectureFichiers(base.GetVersion(), AProgression);
        base.SurFinLecture();
        base.DeclencherEvenement(evt_FinLectureBase);
        base.DeclencherEvenement(evt_FinLectureParametresUtilisateurs);
        if (TBaseXi* baseXi = base.GetBaseXi())
            baseXi->SurInitialisationNouvelleBase();
        AjouterAErreur(Enregistrer(AGenreUtilisateur, ANumeroUtilisateur, AGenreClient, nullptr, 2,
                                   CParametresUtilisateurSiDemandes, 0),
                       resultat, STitreErreurEcritureBase);
    } catch (...) {
        Fermer(false, AGenreUtilisateur, ANumeroUtilisateur, AGenreClient, nullptr);
        base.SurEchecLecture();
        throw;
    }
    return resultat;
}

void TEcritureZezBase::CreerNouvelleBase(const std::string& ANomFichier,
                                         std::vector<TypeModeOuvertureFichier> AModes,
                                         const std::function<void(TZezBase&)>& AInitialiseur,
                                         IProgression* AProgression, uint8_t AGenreUtilisateur,
                                         uint32_t ANumeroUtilisateur, uint8_t AGenreClient,
                                         bool AIndicateurSecondaire,
                                         IGestionResultatVerrouillageFichier* AGestion) {
    ChangerNomFichier(ANomFichier, false);
    (void)InitialiserNouvelleBase(AInitialiseur, false, AIndicateurSecondaire);
    (void)CreerBase(ANomFichier, std::move(AModes), AProgression, AGestion, AGenreUtilisateur,
                    ANumeroUtilisateur, AGenreClient);
}

// ---- Copies and side files ----

std::string TEcritureZezBase::DossierBases() const {
    if (!Base().GetDossierBases().empty())
        return Base().GetDossierBases();
    const std::string nom = Base().NomFichier();
    return nom.empty() ? std::string() : fs::path(NomComplet(nom)).parent_path().string();
}

TRef<IResultat> TEcritureZezBase::ControlerCheminDansDossierBases(const std::string& AChemin) const {
    const std::string dossier = DossierBases();
    if (EstDansDossier(AChemin, dossier))
        return {};
    return ErreurZez(Formater(SCheminHorsDossierBases, {AChemin, dossier}));
}

TRef<IResultat> TEcritureZezBase::EnregistrerCopie(const std::string& ANomFichier, uint8_t AModeCle,
                                                   bool AAvecFichiersUtilisateurs, bool ASupprimerExistants,
                                                   double ADate) {
    TZezBase& base = Base();
    try {
        const std::string nom = NomComplet(ANomFichier);
        if (EgalSansCasseAscii(nom, base.NomFichier()))
            return ErreurZez(Formater(SCopieSousNomOrigine, {ANomFichier}));
        if (TRef<IResultat> r = ControlerCheminDansDossierBases(nom))
            return r;
        std::string message;
        if (!TDisqueInfos::LeDisqueEstPret(nom, &message))
            return ErreurZez(message);
        try {
            base.ExecuterControleursPreEcriture();
        } catch (EExceptionControlePreEcriture& e) {
            return ErreurZez(e.GetResultat() ? e.GetResultat()->GetMessage() : std::string(e.what()));
        }

        TRef<TZezBase> clone = base.CreerClone();
        struct TLiberation {
            TRef<TZezBase>& Clone;
            ~TLiberation() {
                if (Clone)
                    Clone->Detruire();
            }
        } liberation{clone};
        IFichierZezBase* fichier = clone->Fichier();
        if (!fichier)
            return ErreurZez(SBaseSansFichier);
        if (TRef<IResultat> r = fichier->SetNomFichier(nom, true))
            return r;
        clone->SetNomFichier(fichier->GetNomFichier());
        if (ASupprimerExistants && !SupprimerFichiersDe(*clone))
            return ErreurZez(SSuppressionAvantEcritureImpossible);

        TRef<IResultat> creation;
        try {
            creation = fichier->Creer(GOF_LectureEcriture);
        } catch (...) {
            fichier->Fermer();
            throw;
        }
        if (creation) {
            fichier->Fermer();
            return creation;
        }
        bool ecrit = false;
        TRef<IResultat> echec;
        try {
            base.PreparerEcriture(true);
            (void)base.ControlerBase(12);
            TRef<IResultat> r = fichier->Ecrire(nullptr, AModeCle, ADate, false, false, false, nullptr, true);
            // An error answered rather than raised means the copy holds nothing usable.
            if (r && r->EstErreur())
                echec = r;
            else
                ecrit = true;
        } catch (EExceptionZez& e) {
            echec = e.GetResultat() ? e.GetResultat() : ErreurZez(e.what());
        } catch (const std::exception& e) {
            echec = ErreurZez(e.what());
        }
        fichier->Fermer();
        if (!ecrit)
            fichier->Supprimer();
        clone->Detruire();
        clone = nullptr;
        if (!ecrit)
            return echec;

        IFichierZezBase* propre = base.Fichier();
        const std::string extension = fs::path(base.NomFichier()).extension().string();
        const std::string nomAvecExtension = fs::path(nom).replace_extension(extension).string();
        if (propre && propre->EstOuvert() && nomAvecExtension != base.NomFichier())
            (void)CopierFichiersAssocies(
                base.NomFichier(), nom, {},
                ListerFichiersBase(base.NomFichier(), AAvecFichiersUtilisateurs, propre), false);
        return {};
    } catch (const std::exception& e) {
        return ErreurZez(e.what());
    }
}

std::vector<std::string> TEcritureZezBase::ListerFichiersBase(const std::string& ANomBase,
                                                              bool AAvecFichiersUtilisateurs,
                                                              IFichierZezBase* AFichier) {
    std::vector<std::string> r;
    if (!AFichier)
        r.push_back(ANomBase);
    if (!AAvecFichiersUtilisateurs)
        return r;
    std::error_code ec;
    const fs::path dossier = fs::path(DossierAnnexesBase(ANomBase)) / CDossierUtilisateurs;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_directory(e2))
            r.push_back(it->path().string());
    }
    return r;
}

TRef<IResultat> TEcritureZezBase::CopierFichiersAssocies(const std::string& ASource,
                                                         const std::string& ADestination,
                                                         const TControleDestinationCopie& AControle,
                                                         const std::vector<std::string>& AFichiers,
                                                         bool ADrapeau) {
    try {
        if (AControle) {
            if (TRef<IResultat> r = AControle(ADestination, false))
                return r;
            if (TRef<IResultat> r = AControle(ADestination, ADrapeau))
                return r;
        }
        const std::string prefixeSource = PrefixeBase(ASource);
        const std::string prefixeDestination = PrefixeBase(ADestination);
        // Every path is checked before the first copy: a refused one copies nothing.
        std::vector<std::pair<std::string, std::string>> copies;
        for (const std::string& source : AFichiers) {
            std::error_code ec;
            if (!fs::exists(source, ec))
                continue;
            std::string destination = source;
            if (const size_t p = destination.find(prefixeSource); p != std::string::npos)
                destination.replace(p, prefixeSource.size(), prefixeDestination);
            if (fs::equivalent(source, destination, ec) && !ec)
                continue;
            if (TRef<IResultat> r = ControlerCheminDansDossierBases(source))
                return r;
            if (TRef<IResultat> r = ControlerCheminDansDossierBases(destination))
                return r;
            copies.emplace_back(source, std::move(destination));
        }
        for (const auto& [source, destination] : copies) {
            std::error_code ec;
            const fs::path dossier = fs::path(destination).parent_path();
            if (!dossier.empty() && !fs::is_directory(dossier, ec))
                fs::create_directories(dossier, ec);
            ec.clear();
            if (!fs::copy_file(source, destination, fs::copy_options::overwrite_existing, ec) || ec)
                throw EInOutError(Formater(SErreurCopieFichier, {source, destination}));
        }
        return {};
    } catch (const std::exception& e) {
        return ErreurZez(e.what());
    }
}

bool TEcritureZezBase::SupprimerFichiersDe(TZezBase& ABase) {
    IFichierZezBase* fichier = ABase.Fichier();
    if (!fichier)
        return false;
    // A base file outside the bases folder is not ours to delete.
    if (ControlerCheminDansDossierBases(fichier->GetNomFichier()))
        return false;
    if (!fichier->Supprimer())
        return false;
    for (const std::string& nom : ListerFichiersBase(ABase.NomFichier(), true, nullptr)) {
        if (ControlerCheminDansDossierBases(nom))
            continue;
        std::error_code ec;
        fs::remove(nom, ec);
    }
    return true;
}

bool TEcritureZezBase::SupprimerFichiers() {
    return SupprimerFichiersDe(Base());
}

// ---- Closing ----

void TEcritureZezBase::Fermer(bool ASauverParametresUtilisateur, uint8_t AGenreUtilisateur,
                              uint32_t ANumeroUtilisateur, uint8_t AGenreClient, IProgression* AProgression) {
    if (ASauverParametresUtilisateur && Base().AvecParametresUtilisateur(false)) {
        try {
            EnregistrerParametresUtilisateur(Base().NomFichier(), AGenreUtilisateur, ANumeroUtilisateur,
                                             AGenreClient, AProgression);
        } catch (...) {
            // Closing goes on without the user's settings.
        }
    }
    Base().FermerBase();
}

void TEcritureZezBase::FermerFichier() {
    if (IFichierZezBase* fichier = Base().Fichier())
        fichier->Fermer();
}

bool TEcritureZezBase::VerifierValiditeFichiersOuverts(bool AAutorise) {
    IFichierZezBase* fichier = Base().Fichier();
    if (!fichier)
        return false;
    try {
        fichier->Rouvrir(AAutorise);
    } catch (...) {
        return false;
    }
    return true;
}

void TEcritureZezBase::EcrireContenuFichier(IFormatter& AFormateur, bool ADimensionne) {
    if (!VerifierValiditeFichiersOuverts(true))
        throw EExceptionEcritureFichier(ErreurZez(SEchecVerifierValiditeFichiersOuverts));
    Base().Fichier()->EcrireDans(AFormateur, ADimensionne);
}

} // namespace qv
