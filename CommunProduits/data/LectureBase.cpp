#include "CommunProduits/data/LectureBase.h"

#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/data/DefinitionsBlocs.h"
#include "CommunProduits/data/FichierZezBase.h"
#include "CommunProduits/data/NotificationsBaseXi.h"
#include "CommunProduits/data/PersonnalisationsUtilisateurs.h"
#include "CommunProduits/data/VerificationBase.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace qv {

namespace {

// The reading's result goes under the title and becomes the one the exception carries.
void PorterResultat(EExceptionAbandonLecture& AException, TRef<IResultat>& AResultat) {
    if (!AResultat)
        AResultat = ErreurZez(STitreErreurLectureBase);
    AException.AjouterResultatParent(AResultat);
    AException.DeterminerMessageEtTitreSelonCause();
}

// Shows the second text of a progress while it lives.
class TModeSecondaire {
public:
    explicit TModeSecondaire(IProgression* AProgression) : FProgression(AProgression) {
        if (!FProgression)
            return;
        FOptions = FProgression->GetOptions();
        FProgression->SetValeur(0);
        TQVPatienceOptions o = FOptions;
        o.Inclure(QVPOInfoSecondaire);
        FProgression->SetOptions(o);
    }
    ~TModeSecondaire() {
        if (FProgression)
            FProgression->SetOptions(FOptions);
    }
    TModeSecondaire(const TModeSecondaire&) = delete;
    TModeSecondaire& operator=(const TModeSecondaire&) = delete;

private:
    IProgression* FProgression;
    TQVPatienceOptions FOptions;
};

void SignalerFin(IProgression* AProgression) {
    if (AProgression)
        AProgression->SetValeur(AProgression->GetValeurMax());
}

} // namespace

// ---- Providers ----

TFournisseurFluxLecture::~TFournisseurFluxLecture() = default;

void TFournisseurFluxLecture::Debuter(IFichierZezBase& AFichier) {
    if (TFlux* source = FluxSource()) {
        FTemporaire = TFichierReseau::CreerSurFlux(source, false);
    } else {
        FTemporaire = TFichierReseau::CreerSurFlux(new TFluxMemoire(), true);
        RemplirFlux(AFichier, FTemporaire->Formateur().GetFlux());
    }
    FTemporaire->Formateur().GetFlux().SetPosition(0);
    FPrecedent = AFichier.GetFichierReseau();
    AFichier.SetFichierReseau(FTemporaire.get());
    FDebute = true;
}

void TFournisseurFluxLecture::Terminer(IFichierZezBase& AFichier) {
    if (FDebute)
        AFichier.SetFichierReseau(FPrecedent);
    FDebute = false;
    FPrecedent = nullptr;
    FTemporaire.reset();
}

void TFournisseurFluxLectureFichiersVerrouilles::RemplirFlux(IFichierZezBase& AFichier, TFlux& AFlux) {
    TFichierReseau* reseau = AFichier.GetFichierReseau();
    if (!reseau)
        throw EExceptionLectureFichier(
            ErreurZez(Formater(SFichierNonVerrouille, {AFichier.GetNomFichier()})));
    TFlux& source = reseau->Formateur().GetFlux();
    const int64_t taille = source.GetTaille();
    source.SetPosition(0);
    constexpr int64_t CBloc = 1 << 20;
    int64_t copies = 0;
    if (auto* memoire = dynamic_cast<TFluxMemoire*>(&AFlux); memoire && memoire->GetTaille() == 0) {
        // Read 1 MiB at a time straight into the memory stream.
        memoire->SetTaille(taille);
        const std::span<uint8_t> octets = memoire->OctetsModifiables();
        while (copies < taille) {
            const size_t n = source.Lire(octets.data() + copies,
                                         static_cast<size_t>(std::min<int64_t>(taille - copies, CBloc)));
            if (n == 0)
                break;
            copies += static_cast<int64_t>(n);
        }
        memoire->SetTaille(copies);
        memoire->SetPosition(copies);
    } else {
        AFlux.AjusterCapacite(taille);
        std::vector<uint8_t> tampon(static_cast<size_t>(CBloc));
        while (copies < taille) {
            const size_t n =
                source.Lire(tampon.data(), static_cast<size_t>(std::min<int64_t>(taille - copies, CBloc)));
            if (n == 0)
                break;
            if (AFlux.Ecrire(tampon.data(), n) != n)
                break;
            copies += static_cast<int64_t>(n);
        }
    }
    if (copies < taille)
        throw EExceptionLectureFichier(
            ErreurZez(Formater(SCopieFichierIncomplete, {AFichier.GetNomFichier(), copies, taille})));
}

void TFournisseurFluxLectureFichiersVerrouilles::Terminer(IFichierZezBase& AFichier) {
    const bool debute = Debute();
    TFournisseurFluxLecture::Terminer(AFichier);
    if (debute)
        AFichier.CouperCommandeIncomplete();
}

void TFournisseurFluxLectureFluxAgglomere::RemplirFlux(IFichierZezBase&, TFlux& AFlux) {
    auto* binaire = dynamic_cast<IBinaryFormatter*>(&FSource);
    if (!binaire)
        throw EExceptionLectureFichier(ErreurZez(SFichierFormatInconnu));
    binaire->LireFlux(AFlux);
}

// ---- Core ----

TRef<IResultat> TLectureZezBase::LireBase(uint8_t AModeRenouvellement, IFournisseurFluxLecture& AFournisseur,
                                          IProgression* AProgression) {
    TRef<IResultat> r = LireDonneesBase(AModeRenouvellement, AFournisseur, AProgression);
    // The data are at the application's version now; VersionFichier keeps the version read.
    FBase.SetVersion(FBase.GetVersionApplication(), false);
    return r;
}

TRef<IResultat> TLectureZezBase::LireDonneesBase(uint8_t AModeRenouvellement,
                                                 IFournisseurFluxLecture& AFournisseur,
                                                 IProgression* AProgression) {
    TRef<IResultat> resultat;
    TBaseXi* baseXi = FBase.GetBaseXi();
    int32_t suspensions = 0;
    const auto reprendre = [&] {
        if (baseXi)
            for (; suspensions > 0; --suspensions)
                baseXi->Publisher().DesinhiberEvenementsBase();
    };
    // A reading that fails leaves no reading state, no reading cipher and no reading helper behind.
    const auto nettoyer = [&] {
        reprendre();
        FBase.EnleverEtat(CEtatLectureDonnees);
        if (const TRef<IChiffreurBase>& c = FBase.Chiffreur())
            c->OublierChiffreursLecture();
        FBase.LibererConvertisseurs();
        if (baseXi && baseXi->GetGestionArticlesInitiauxEtCommandes())
            baseXi->DesenregistrerObjet<TGestionArticlesInitiauxEtCommandes>(true);
    };
    try {
        if (const TRef<IChiffreurBase>& c = FBase.Chiffreur(); c && c->CleChangee())
            if (ISessionDeTravail* s = FBase.SuiviModifications())
                s->Ouvrir(false, false, false);
        FBase.DeclencherEvenement(evt_AvantLectureDonnees);
        if (AProgression)
            AProgression->SetValeur(0);
        AjouterAErreur(FBase.AvantLectureDonnees(), resultat, STitreErreurLectureBase);

        std::set<std::string> classesLues;
        if (baseXi)
            baseXi->EnregistrerObjet<TGestionArticlesInitiauxEtCommandes>(
                new TGestionArticlesInitiauxEtCommandes(baseXi), true);

        FBase.EnleverEtat(CEtatChargee);
        if (baseXi) {
            baseXi->Publisher().InhiberEvenementsBase();
            ++suspensions;
        }
        FBase.AjouterEtat(CEtatLectureDonnees);

        IFichierZezBase* fichier = FBase.Fichier();
        if (!fichier)
            throw EExceptionAbandonLecture(ErreurInconnue, ErreurZez(SFichierFormatInconnu));
        try {
            AFournisseur.Debuter(*fichier);
            TRef<IResultat> r = fichier->Lire(
                AModeRenouvellement, [&](const std::string& ANom) { classesLues.insert(ANom); },
                AProgression);
            AjouterAErreur(r, resultat, STitreErreurLectureBase);
            if (AProgression)
                AProgression->Avancer(1);
        } catch (EExceptionFormatFichierInconnu& e) {
            AFournisseur.Terminer(*fichier);
            throw EExceptionAbandonLecture(ErreurInconnue, e.GetResultat());
        } catch (EExceptionLectureFichier& e) {
            AFournisseur.Terminer(*fichier);
            throw EExceptionAbandonLecture(ErreurInconnue, e.GetResultat());
        } catch (...) {
            AFournisseur.Terminer(*fichier);
            throw;
        }
        AFournisseur.Terminer(*fichier);

        if (baseXi) {
            for (int32_t i = 0; i < baseXi->NombreXi(); ++i) {
                TXiClientServeur_* xi = baseXi->GetXiParIndice(i);
                if (!classesLues.count(xi->NomClasse()))
                    baseXi->CreerArticlesInitiaux(xi->ClasseXi(), FBase.EstBaseRecue());
            }
            baseXi->LibererValeursInterditesTables();
        }

        if (TDictionnaireConvertisseurs* conv = FBase.Convertisseurs()) {
            TModeSecondaire mode(AProgression);
            AjouterAErreur(conv->TraiterPostLecture(), resultat, STitreErreurLectureBase);
        }

        FBase.EnleverEtat(CEtatLectureDonnees);
        if (const TRef<IChiffreurBase>& c = FBase.Chiffreur())
            c->OublierChiffreursLecture();

        if (FBase.EstLectureFluxRecu() && FBase.Personnalisation() &&
            !FBase.EtatPresent(CEtatRelectureCorrigee))
            FBase.Personnalisation()->SurBaseRecue(&FBase);
        FBase.DebloquerCommandes();

        FBase.DeclencherEvenement(evt_FinLectureDonnees);
        FBase.InstallerVerificateur();
        {
            TModeSecondaire mode(AProgression);
            AjouterAErreur(FBase.ControlerBase(5), resultat, STitreErreurLectureBase);
            AjouterAErreur(FBase.AppliquerPatchs(), resultat, STitreErreurLectureBase);
            if (baseXi)
                baseXi->SurFinLectureDonnees();
            AjouterAErreur(FBase.ApresLectureDonnees(AProgression), resultat, STitreErreurLectureBase);
        }

        if (baseXi)
            baseXi->SetBaseChargee(1);
        FBase.AjouterEtat(CEtatChargee);
        reprendre();
        FBase.DeclencherEvenement(evt_ChargementBaseChange);

        FBase.LibererConvertisseurs();
        if (baseXi)
            baseXi->DesenregistrerObjet<TGestionArticlesInitiauxEtCommandes>(true);
        return resultat;
    } catch (const EExceptionLectureConflitCommandeCreationArticleInitial&) {
        nettoyer();
        throw;
    } catch (const EExceptionAbandonUtilisateur&) {
        nettoyer();
        throw;
    } catch (const EExceptionLectureCommandesSurConversion&) {
        nettoyer();
        throw;
    } catch (EExceptionAbandonLecture& e) {
        nettoyer();
        PorterResultat(e, resultat);
        throw;
    } catch (EExceptionZez& e) {
        nettoyer();
        AjouterAErreur(e.GetResultat(), resultat, STitreErreurLectureBase);
        throw EExceptionAbandonLecture(ErreurInconnue, resultat);
    } catch (const std::exception& e) {
        nettoyer();
        AjouterAErreur(ErreurZez(e.what()), resultat, STitreErreurLectureBase);
        throw EExceptionAbandonLecture(ErreurInconnue, resultat);
    }
}

// ---- Preparation, names and opening ----

// The base itself is prepared: a stream's header asks it too (state 7), where no reading object is
// at hand.
void TZezBase::PreparerBase() {
    TBaseXi* baseXi = GetBaseXi();
    if (baseXi)
        baseXi->ViderBase();
    IPersonnalisationZezBase* perso = Personnalisation();
    if (perso)
        perso->SurDebutLecture(this);
    if (baseXi) {
        baseXi->Publisher().InhiberEvenementsBase();
        try {
            baseXi->SurPreparationBase();
        } catch (...) {
            baseXi->Publisher().DesinhiberEvenementsBase();
            throw;
        }
        baseXi->Publisher().DesinhiberEvenementsBase();
    }
    if (perso && !EtatPresent(CEtatRelectureCorrigee)) {
        perso->LibererInterlocuteurs(this);
        perso->ReactiverInterlocuteur(this);
        DeclencherEvenement(evt_GestionProxiesSurOuvertureBase);
    }
}

bool TZezBase::ControlerOuverture(int32_t, const TypeVersion& AVersionFichier, TRef<IResultat>& AResultat) {
    if (TypeVersion(AVersionFichier, 2, false) > TypeVersion(GetVersionApplication(), 2, false)) {
        AResultat = ErreurZez(SBaseVersionSuperieure);
        return true;
    }
    return false;
}

bool TLectureZezBase::ChangerNomFichier(const std::string& ANom, bool AStockerSeulement) {
    const std::string nom = NomComplet(ANom);
    const std::string precedent = FBase.NomFichier();
    if (AStockerSeulement) {
        FBase.SetNomFichier(nom);
    } else if (IFichierZezBase* fichier = FBase.Fichier()) {
        if (fichier->SetNomFichier(nom, true)) {
            fichier->SetNomFichier(precedent, false);
            return false;
        }
        FBase.SetNomFichier(fichier->GetNomFichier());
    } else {
        FBase.SetNomFichier(nom);
    }
    if (FBase.NomFichier() != precedent)
        FBase.DeclencherEvenement(evt_NomBaseChange);
    return true;
}

void TLectureZezBase::OuvrirFichierBase(std::vector<TypeModeOuvertureFichier> AModes,
                                        IGestionResultatVerrouillageFichier* AGestion,
                                        IChoixRecuperationBackup* AChoix) {
    IFichierZezBase* fichier = FBase.Fichier();
    if (!fichier)
        return;
    TRef<IGestionResultatVerrouillageFichier> gestion(AGestion);
    if (!gestion)
        gestion = Supports<IGestionResultatVerrouillageFichier>(FBase.GestionResultatVerrouillage());
    const bool creation = FBase.EtatPresent(CEtatCreationFichier) || FBase.EtatPresent(CEtatCreationForcee);
    for (size_t i = 0; i < AModes.size(); ++i) {
        const TypeModeOuvertureFichier mode = AModes[i];
        fichier->Fermer();
        bool reussi = false;
        try {
            if (fichier->Existe())
                reussi = !fichier->Ouvrir(mode, false);
            else if (creation || FBase.EtatPresent(CEtatEcritureFichierPropre))
                reussi = !fichier->Creer(mode);
            else
                reussi = true; // nothing to open: the reading's provider reports it
        } catch (const EExceptionZez&) {
            reussi = false;
        } catch (const std::exception&) {
            reussi = false;
        }
        if (!reussi) {
            fichier->Fermer();
            if (gestion)
                gestion->SurEchecOuverture(*fichier, mode, i + 1 < AModes.size() ? AModes[i + 1] : GOF_Aucun);
            continue;
        }
        FBase.SetModeOuverture(mode);
        if (gestion)
            gestion->SurSuccesOuverture(*fichier, mode);
        if (AChoix && mode != GOF_LectureSeule && mode != GOF_LectureSeuleExclusive) {
            std::string texte;
            if (AChoix->RecupererBackup(fichier->GetNomFichier(), texte))
                throw EExceptionAbandonPourRecuperationBackup(texte, ErreurZez(texte));
        }
        return;
    }
}

void TLectureZezBase::AnnoncerLecture(IProgression& AProgression) {
    TRef<IInformationApplication> info = FBase.GetInformationApplication();
    const TypeVersion application = FBase.GetVersionApplication();
    if (info && FBase.GetVersionFichier() < TypeVersion(application, 2, false))
        AProgression.SetTitre(
            Formater(SConversionDeLaBase,
                     {info->FormaterNomComplet(FBase.GetVersionFichier(), 4, 0,
                                               static_cast<TypeProduitVantrel>(FBase.GetProduitFormat()),
                                               info->GetGenreApplication()),
                      info->FormaterNomVersion(application, 4, 0)}));
    else
        AProgression.SetTitre(Formater(SLectureDeLaBase, {FBase.NomFichier()}));
    AProgression.SetValeur(0);
    AProgression.SetValeurMax(static_cast<int32_t>(FBase.ZezXis().size()) + 1);
    AProgression.Afficher();
}

// ---- The three ways in ----

TRef<IResultat> TLectureZezBase::LireBaseDepuisStream(IFormatter& AFormateurBase,
                                                      IFormatter* AFormateurParametres,
                                                      IProgression* AProgression, uint8_t ADrapeaux,
                                                      IObservateurFormateurLecture* AObservateur,
                                                      IContexteArticlesInitiaux* AContexte) {
    const bool etatFluxNonRecu = !(ADrapeaux & CLectureFluxRecu);
    FBase.AjouterEtat(CEtatLectureFlux);
    if (etatFluxNonRecu)
        FBase.AjouterEtat(CEtatFluxNonRecu);
    TBaseXi* baseXi = FBase.GetBaseXi();
    if (baseXi)
        baseXi->SetContexteArticlesInitiaux(AContexte);
    TRef<IResultat> resultat;
    const auto fin = [&] {
        FBase.SignalerResultat(resultat);
        if (etatFluxNonRecu)
            FBase.EnleverEtat(CEtatFluxNonRecu);
        FBase.EnleverEtat(CEtatLectureFlux);
        if (baseXi)
            baseXi->SetContexteArticlesInitiaux(nullptr);
    };
    try {
        TRef<IFournisseurFluxLecture> fournisseur =
            ADrapeaux & CLectureFluxAgglomere
                ? TRef<IFournisseurFluxLecture>(
                      Creer<TFournisseurFluxLectureFluxAgglomere>(AFormateurBase).Get())
                : TRef<IFournisseurFluxLecture>(
                      Creer<TFournisseurFluxLectureFluxMemoireBrut>(AFormateurBase).Get());
        AjouterAErreur(LireBase(CRenouvellementFlux, *fournisseur, AProgression), resultat,
                       STitreErreursLireBaseDepuisStream);
        if (AObservateur)
            AObservateur->SurFormateurLu(dynamic_cast<IBinaryFormatter*>(&AFormateurBase));
        if (AFormateurParametres) {
            AjouterAErreur(DeclencherInitialisationInfosUtilisateur(), resultat,
                           STitreErreursInitialiserInfosUtilisateur);
            AppliquerParametresUtilisateur(*AFormateurParametres, AProgression);
        }
        FBase.ExecuterControleursPostLecture();
        FBase.SurFinLecture();
        FBase.DeclencherEvenement(evt_FinLectureBase);
        AjouterAErreur(VerifierFinLectureDe(FBase.Verificateur()), resultat, STitreErreurLectureBase);
    } catch (...) {
        fin();
        throw;
    }
    fin();
    return resultat;
}

TRef<IResultat> TLectureZezBase::LireBaseDepuisFichiers(const TParametresLectureFichiers& AParametres) {
    return LireBaseDepuisFichiers(AParametres, false);
}

TRef<IResultat> TLectureZezBase::LireBaseDepuisFichiers(const TParametresLectureFichiers& AParametres,
                                                        bool AApresConversion) {
    FBase.SetIdentifiantBase({});
    FBase.SetIndicateursIdentite(0);
    FBase.SetModeOuverture(GOF_Aucun);
    const uint8_t renouvellement =
        AParametres.ForcerRenouvellementCles ? CRenouvellementForce : CRenouvellementFichiers;

    // Identification, without loading the file.
    {
        const std::string nom = NomComplet(AParametres.NomFichier);
        TZezFormatterClass classe = nullptr;
        TypeVersion version;
        TGestionSecretLue gestion;
        int32_t code = CVersionFormatInconnu;
        if (IListeZezFormatterClass* liste = FBase.ListeFormateurs())
            code = liste->TesterVersionFichier(renouvellement, nom, classe, version, 0, gestion);
        // A file of a later version is refused before anything is read.
        const TypeVersion application(FBase.GetVersionApplication(), 2, false);
        const bool posterieure = !application.Numeros.empty() && TypeVersion(version, 2, false) > application;
        if (code != CVersionFichierIdentifie || posterieure) {
            TRef<IResultat> r;
            if (!FBase.ControlerOuverture(code, version, r) || !r)
                r = ErreurZez(Formater(code == CVersionFichierAbsent      ? SBaseFichierAbsent
                                       : code == CVersionFichierIllisible ? SBaseFichierIllisible
                                                                          : SBaseFormatInconnu,
                                       {nom}));
            throw EExceptionZez(r);
        }
        if (gestion && FBase.Chiffreur())
            FBase.Chiffreur()->SetGestionSecret(gestion.Get());
        FBase.SetProduitFormat(classe && classe->ProduitFormat ? static_cast<uint8_t>(classe->ProduitFormat())
                                                               : 0);
        FBase.SetVersion(version, true);
    }
    // A name the base file refuses would leave the reading on the previous file.
    if (!ChangerNomFichier(AParametres.NomFichier, false))
        throw EExceptionZez(ErreurZez(Formater(SBaseFichierIllisible, {NomComplet(AParametres.NomFichier)})));

    enum class Echec { Aucun, CommandesSurConversion, ConflitArticleInitial, Autre };
    Echec echec = Echec::Autre;
    std::exception_ptr exception;
    TRef<IResultat> resultat;
    IProgression* progression = AParametres.Progression;
    bool lu = false;
    TRef<IResultat> erreurConversion;
    try {
        std::vector<TypeModeOuvertureFichier> modes = AParametres.Modes;
        if (modes.empty())
            modes = FBase.ModesOuvertureParDefaut();
        OuvrirFichierBase(modes, AParametres.GestionVerrouillage, AParametres.ChoixBackup);
        FBase.PreparerBase();
        FBase.AvantLectureFichiers();
        if (progression)
            AnnoncerLecture(*progression);
        FBase.AjouterEtat(CEtatDonneesPropres);
        try {
            TRef<TFournisseurFluxLectureFichiersVerrouilles> fournisseur =
                Creer<TFournisseurFluxLectureFichiersVerrouilles>();
            AjouterAErreur(LireBase(renouvellement, *fournisseur, progression), resultat,
                           STitreErreursLireBaseDepuisFichiers);
        } catch (...) {
            FBase.EnleverEtat(CEtatDonneesPropres);
            throw;
        }
        FBase.EnleverEtat(CEtatDonneesPropres);
        AjouterAErreur(DeclencherInitialisationInfosUtilisateur(), resultat,
                       STitreErreursInitialiserInfosUtilisateur);
        if (FBase.AvecParametresUtilisateur(true))
            LireParametresUtilisateur(AParametres);
        lu = true;
        SignalerFin(progression);
        try {
            FBase.ExecuterControleursPostLecture();
        } catch (EExceptionAbandonLecture& e) {
            resultat = e.GetResultat();
            e.DeterminerMessageEtTitreSelonCause();
            throw;
        }
        FBase.ApresLectureFichiers(FBase.GetVersionFichier(), progression);
        FBase.SurFinLecture();
        FBase.DeclencherEvenement(evt_FinLectureBase);
        AjouterAErreur(VerifierFinLectureDe(FBase.Verificateur()), resultat, STitreErreurLectureBase);
        echec = Echec::Aucun;
    } catch (EExceptionLectureCommandesSurConversion& e) {
        echec = lu ? Echec::Autre : Echec::CommandesSurConversion;
        exception = std::current_exception();
        erreurConversion = e.GetResultat();
    } catch (const EExceptionLectureConflitCommandeCreationArticleInitial&) {
        // Already in the corrected re-reading: no second round.
        echec = lu || FBase.EtatPresent(CEtatLectureACorriger) ? Echec::Autre : Echec::ConflitArticleInitial;
        exception = std::current_exception();
    } catch (...) {
        exception = std::current_exception();
    }
    FBase.SignalerResultat(resultat);
    SignalerFin(progression);
    if (echec == Echec::Aucun)
        return resultat;

    // Closing the base forgets its name; the conversion needs it.
    const std::string nomFichier = FBase.NomFichier();
    if (IFichierZezBase* fichier = FBase.Fichier())
        fichier->Fermer();
    FBase.FermerBase();
    FBase.SurEchecLecture();
    switch (echec) {
    case Echec::CommandesSurConversion:
        AjouterAErreur(erreurConversion, resultat, STitreErreursLireBaseDepuisFichiers);
        // A converter that answers success but leaves the file as it was gets no second round.
        if (AApresConversion) {
            AjouterAErreur(ErreurZez(Formater(SConversionSansEffet, {nomFichier})), resultat,
                           STitreErreursLireBaseDepuisFichiers);
            throw EExceptionAbandonLecture(ErreurInconnue, resultat);
        }
        {
            TRef<ICompactageZezBase> compactage = Supports<ICompactageZezBase>(FBase.Compactage());
            if (!compactage || !compactage->ConvertirBase(nomFichier, FBase.GetInformationApplication().Get(),
                                                          FBase.GetProduitFormat(), FBase.GetVersionFichier(),
                                                          AParametres.Progression))
                throw EExceptionAbandonLecture(ErreurInconnue, resultat);
        }
        return LireBaseDepuisFichiers(AParametres, true);
    case Echec::ConflitArticleInitial:
        return LireEtCorrigerBase(AParametres);
    default:
        std::rethrow_exception(exception);
    }
}

TRef<IResultat> TLectureZezBase::LireEtCorrigerBase(const TParametresLectureFichiers& AParametres) {
    IProgression* progression = AParametres.Progression;
    TRef<IResultat> resultat;
    const auto etats = [&](std::initializer_list<int32_t> AEtats, bool AAjouter) {
        for (int32_t e : AEtats)
            AAjouter ? FBase.AjouterEtat(e) : FBase.EnleverEtat(e);
    };
    const std::initializer_list<int32_t> lecture = {CEtatLectureACorriger, 19, 21};
    etats(lecture, true);
    try {
        if (progression) {
            progression->SetTitre(SChargementBaseEnCours);
            TQVPatienceOptions o = progression->GetOptions();
            o.Inclure(QVPOInfoSecondaire);
            progression->SetOptions(o);
            progression->SetTexteInfo(SDetectionProblemesCorrection);
        }
        AjouterAErreur(LireBaseDepuisFichiers(AParametres), resultat, STitreErreurLectureBase);
    } catch (...) {
        etats(lecture, false);
        throw;
    }
    etats(lecture, false);

    TFluxMemoire flux;
    TBinaryFormatter formateur(TEncodage::UTF8(), &flux, false);
    if (progression)
        progression->SetTitre(SEcritureBaseEnCours);
    // The base's own write: its controllers and hooks take part; a failure raises.
    (void)FBase.EcrireBase(&formateur, 0, 2, 0, progression);
    flux.SetPosition(0);
    if (progression)
        progression->SetTitre(SChargementBaseEnCours);

    const std::initializer_list<int32_t> relecture = {CEtatRelectureNonRecue, CEtatRelectureCorrigee, 20};
    etats(relecture, true);
    try {
        // The stream's header prepares the base: the written copy replaces what the first reading
        // loaded.
        AjouterAErreur(LireBaseDepuisStream(formateur, nullptr, progression, 0), resultat,
                       STitreErreurLectureBase);
        if (FBase.AvecParametresUtilisateur(true))
            LireParametresUtilisateur(AParametres);
    } catch (...) {
        etats(relecture, false);
        throw;
    }
    etats(relecture, false);
    return resultat;
}

// ---- User parameters and controllers ----

TRef<IResultat> TLectureZezBase::DeclencherInitialisationInfosUtilisateur() {
    FBase.DeclencherEvenement(evt_InitialisationParametresUtilisateurs);
    return FBase.InitialiserInfosUtilisateur();
}

void TLectureZezBase::LireParametresUtilisateur(const TParametresLectureFichiers& AParametres) {
    std::vector<uint8_t> octets;
    try {
        octets = TGestionnaireFluxPersonnalisationsUtilisateur().RecupererFlux(
            FBase.NomFichier(), AParametres.GenreUtilisateur, AParametres.NumeroUtilisateur,
            AParametres.GenreClient);
    } catch (const std::exception&) {
        octets.clear();
    }
    TFluxMemoire flux(std::move(octets));
    TBinaryFormatter formateur(TEncodage::UTF8(), &flux, false);
    AppliquerParametresUtilisateur(formateur, AParametres.Progression);
}

void TLectureZezBase::AppliquerParametresUtilisateur(IFormatter& AFormateur, IProgression* AProgression) {
    FBase.AvantLectureInfosUtilisateur();
    bool reussi = false;
    if (AFormateur.GetFlux().GetTaille() > 0) {
        if (AProgression)
            AProgression->SetTitre(SChargementParametresUtilisateur);
        try {
            FBase.LireInfosUtilisateur(AFormateur);
            reussi = true;
        } catch (const std::exception&) {
            reussi = false;
        }
    }
    if (!reussi)
        DeclencherInitialisationInfosUtilisateur(); // the user starts from the defaults
    FBase.DeclencherEvenement(evt_FinLectureParametresUtilisateurs);
    FBase.ApresLectureInfosUtilisateur();
}

void TZezBase::ExecuterControleursPostLecture() {
    const std::vector<TControleurBase> controleurs = FControleursPostLecture;
    for (const auto& c : controleurs)
        if (c)
            c(*this);
}

void TZezBase::SignalerResultat(const TRef<IResultat>& AResultat) {
    if (TRef<IDebugZezBase> observateur = Supports<IDebugZezBase>(FObservateurResultats.Get()))
        observateur->SignalerErreursLecture(AResultat);
}

TRef<IResultat> TZezBase::AppliquerPatchs() {
    if (!FPersonnalisation)
        return {};
    TRef<IListePatcheursZezBase> liste =
        Supports<IListePatcheursZezBase>(FPersonnalisation->CreerListePatcheurs(this).Get());
    if (!liste)
        return {};
    const bool conversion = TypeVersion(FVersion, 2, false) < TypeVersion(GetVersionApplication(), 2, false);
    TRef<IResultat> resultat;
    AjouterAErreur(liste->AppliquerPatchs(conversion), resultat, STitrePatchsCorrectifs);
    return resultat;
}

} // namespace qv
