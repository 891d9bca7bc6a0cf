#include "CommunProduits/data/FichierZezBase.h"

#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/data/ZezBase.h"
#include "platform/fichiers/EcritureAtomique.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace qv {

namespace {

TExecuteurCommandeZez GExecuteurCommandes = nullptr;

// A result that tells without failing.
class TAvertissementZez : public TResultat {
public:
    explicit TAvertissementZez(std::string AMessage) : FMessage(std::move(AMessage)) {}
    std::string GetMessage() override { return FMessage; }

protected:
    ~TAvertissementZez() override = default;

private:
    std::string FMessage;
};

// Adds AAvertissement to the result of a step: alone when the step had none, as a child otherwise.
void AjouterAvertissement(TRef<IResultat>& AResultat, const TRef<IResultat>& AAvertissement) {
    if (!AResultat)
        AResultat = AAvertissement;
    else
        AResultat->AjouterResultat(AAvertissement);
}

TFluxFichier* FluxDisque(TFichierReseau* AFichier) {
    return AFichier ? dynamic_cast<TFluxFichier*>(&AFichier->Formateur().GetFlux()) : nullptr;
}

std::vector<uint8_t> ContenuFlux(TFlux& AFlux) {
    TRestaurerPositionFlux position(AFlux);
    std::vector<uint8_t> r(static_cast<size_t>(std::max<int64_t>(AFlux.GetTaille(), 0)));
    AFlux.SetPosition(0);
    size_t lus = 0;
    while (lus < r.size()) {
        const size_t n = AFlux.Lire(r.data() + lus, r.size() - lus);
        if (n == 0)
            break;
        lus += n;
    }
    r.resize(lus);
    return r;
}

// The bytes of the CMD marker as every format writes it: an Int32 count, then "CMD".
constexpr std::array<uint8_t, 7> COctetsMarqueurCommande{3, 0, 0, 0, 'C', 'M', 'D'};

// Whether the bytes from APosition to the end are the beginning of a command block that was never
// completed: a part of its marker, a part of its length, or fewer bytes than its length announces.
// Other bytes (a complete block, or something else) answer false.
bool EstBlocCommandeIncomplet(TFlux& AFlux, int64_t APosition) {
    const int64_t reste = AFlux.GetTaille() - APosition;
    if (reste <= 0)
        return false;
    TRestaurerPositionFlux position(AFlux);
    AFlux.SetPosition(APosition);
    std::array<uint8_t, 11> tete{};
    const size_t lus = AFlux.Lire(tete.data(), static_cast<size_t>(std::min<int64_t>(reste, tete.size())));
    const size_t marqueur = std::min(lus, COctetsMarqueurCommande.size());
    if (!std::equal(tete.begin(), tete.begin() + static_cast<ptrdiff_t>(marqueur),
                    COctetsMarqueurCommande.begin()))
        return false;
    if (lus < tete.size())
        return true;
    int32_t longueur;
    std::memcpy(&longueur, tete.data() + COctetsMarqueurCommande.size(), 4);
    return longueur >= 0 && static_cast<int64_t>(tete.size()) + longueur > reste;
}

// Frees the reading formatter and clears the base's name translator, whatever happens.
struct TFinLecture {
    TZezBase* Base;
    std::unique_ptr<TZezFormatter>& Formateur;
    ~TFinLecture() {
        if (Base)
            Base->SetTraducteurNoms(nullptr);
        Formateur.reset();
    }
};

} // namespace

void SetExecuteurCommandesZez(TExecuteurCommandeZez AExecuteur) noexcept {
    GExecuteurCommandes = AExecuteur;
}

TExecuteurCommandeZez GetExecuteurCommandesZez() noexcept {
    return GExecuteurCommandes;
}

// ---- Creation ----

TFichierZezBase::TFichierZezBase(TZezBase* ABase, std::string AExtension)
    : TImplemente(true), FZezBase(ABase), FExtension(std::move(AExtension)) {
    if (FZezBase) {
        FListeFormateurs = FZezBase->ListeFormateurs();
        FContexteSerialisation = FZezBase->ContexteSerialisation();
    }
}

TFichierZezBase::~TFichierZezBase() {
    for (TCustomZezDonnee* d : FZezDonnees)
        d->OnDelete().Desabonner({&SurDestructionZezDonnee, this});
}

// ---- Name ----

TRef<IResultat> TFichierZezBase::SetNomFichier(const std::string& ANomFichier, bool APrendreExtension) {
    if (ANomFichier.empty())
        return {};
    if (APrendreExtension)
        if (std::string ext = ExtensionFichier(ANomFichier); !ext.empty())
            FExtension = ext;
    FNomFichier = ChangerExtension(ANomFichier, FExtension);
    return {};
}

void TFichierZezBase::SetExtension(const std::string& AExtension) {
    FExtension = AExtension;
    if (!FNomFichier.empty())
        FNomFichier = ChangerExtension(FNomFichier, FExtension);
}

// ---- File ----

bool TFichierZezBase::EstOuvert() {
    return FFichierReseau && FFichierReseau->EstAccessible();
}

bool TFichierZezBase::Existe() {
    std::error_code ec;
    return !FNomFichier.empty() && fs::is_regular_file(FNomFichier, ec);
}

bool TFichierZezBase::Supprimer() {
    if (!Existe())
        return true;
    std::error_code ec;
    return fs::remove(FNomFichier, ec) && !ec;
}

void TFichierZezBase::SetFichierReseau(TFichierReseau* AFichierReseau) {
    (void)FFichierReseau.release(); // the caller keeps the previous one
    FFichierReseau.reset(AFichierReseau);
}

TRef<IResultat> TFichierZezBase::ViderFichier(const std::string& ANomFichier) {
    std::error_code ec;
    if (!fs::exists(ANomFichier, ec))
        return {};
    try {
        TFichierReseau::CreerSurFichier(ANomFichier, GOF_LectureEcriture, false, true, false);
    } catch (const std::exception&) {
        return ErreurZez(Formater(SFichierImpossibleCopier, {FNomFichier, ANomFichier}));
    }
    return {};
}

TRef<IResultat> TFichierZezBase::CopierVers(const std::string& ANomFichier, bool ADepuisDisque) {
    const auto echec = [&] {
        return ErreurZez(Formater(SFichierImpossibleCopier, {FNomFichier, ANomFichier}));
    };
    if (ADepuisDisque && Existe()) {
        std::error_code ec;
        fs::copy_file(FNomFichier, ANomFichier, fs::copy_options::overwrite_existing, ec);
        return ec ? echec() : TRef<IResultat>();
    }
    if (!ADepuisDisque && EstOuvert()) {
        try {
            TFichierReseau::CreerCopie(FFichierReseau->Formateur(), ANomFichier, GOF_LectureEcriture, true,
                                       true, false);
        } catch (const std::exception&) {
            return echec();
        }
        return {};
    }
    return echec();
}

void TFichierZezBase::EcrireDans(IFormatter& ACible, bool ADimensionne) {
    const bool fermer = !FFichierReseau;
    if (fermer)
        if (TRef<IResultat> r = Ouvrir(GOF_LectureSeule, true))
            throw EExceptionLectureFichier(r);
    try {
        TFlux& flux = FFichierReseau->Formateur().GetFlux();
        TRestaurerPositionFlux position(flux);
        const int64_t taille = flux.GetTaille();
        flux.SetPosition(0);
        if (ADimensionne) {
            const std::vector<uint8_t> contenu = ContenuFlux(flux);
            ACible.EcrireCardinal(static_cast<uint32_t>(contenu.size()));
            ACible.EcrireBuffer(contenu.data(), contenu.size());
        } else if (!CopierFlux(flux, ACible.GetFlux(), taille)) {
            throw EExceptionEcritureFichierPhysique(ErreurZez(STailleEcriteNonValide));
        }
    } catch (...) {
        if (fermer)
            Fermer();
        throw;
    }
    if (fermer)
        Fermer();
}

TRef<IResultat> TFichierZezBase::Creer(TypeModeOuvertureFichier AMode) {
    TFichierZezBase::Fermer();
    FFichierReseau = TFichierReseau::CreerSurFichier(FNomFichier, AMode, true, true, false);
    FFichierPropre = FFichierReseau.get();
    FModeOuverture = AMode;
    return {};
}

TRef<IResultat> TFichierZezBase::Ouvrir(TypeModeOuvertureFichier AMode, bool AReessayer) {
    if (EstOuvert())
        return {};
    if (!Existe())
        return ErreurZez(Formater(SFichierInexistant, {FNomFichier}));
    try {
        FFichierReseau = TFichierReseau::CreerSurFichier(FNomFichier, AMode, false, false, AReessayer);
        FFichierPropre = FFichierReseau.get();
    } catch (const std::exception& e) {
        TRef<IResultat> r = ErreurZez(Formater(SFichierImpossibleOuvrir, {FNomFichier}));
        r->AjouterResultat(ErreurZez(e.what()));
        return r;
    }
    FModeOuverture = AMode;
    return {};
}

void TFichierZezBase::Fermer() {
    FFichierReseau.reset();
    FFichierPropre = nullptr;
}

int32_t TFichierZezBase::Taille() {
    if (FFichierReseau)
        return static_cast<int32_t>(FFichierReseau->Formateur().GetFlux().GetTaille());
    return static_cast<int32_t>(TFile::GetSize(FNomFichier));
}

void TFichierZezBase::ViderTampons() {
    FCommandesEnAttente = false;
    if (TFluxFichier* fichier = FluxDisque(FFichierReseau.get())) {
        try {
            fichier->Synchroniser();
        } catch (const std::exception&) {
            throw EExceptionEcritureFichierPhysique(ErreurZez(SFichierErreurFlush));
        }
    }
}

void TFichierZezBase::Rouvrir(bool AAutorise) {
    if (EstOuvert())
        return;
    if (!AAutorise)
        throw EExceptionEcritureFichier(ErreurZez(SFichierOuvertInvalide));
    TFichierZezBase::Fermer();
    const TypeModeOuvertureFichier mode = FModeOuverture == GOF_Aucun ? GOF_LectureEcriture : FModeOuverture;
    if (TRef<IResultat> r = Ouvrir(mode, false)) {
        TRef<IResultat> erreur = ErreurZez(SFichierReouvertureImpossible);
        erreur->AjouterResultat(r);
        throw EExceptionEcritureFichier(erreur);
    }
}

// ---- Registered tables ----

void TFichierZezBase::AjouterZezDonnee(TCustomZezDonnee* AZezDonnee) {
    if (!AZezDonnee || std::find(FZezDonnees.begin(), FZezDonnees.end(), AZezDonnee) != FZezDonnees.end())
        return;
    FZezDonnees.push_back(AZezDonnee);
    AZezDonnee->OnDelete().Abonner({&SurDestructionZezDonnee, this});
}

void TFichierZezBase::SurDestructionZezDonnee(void* AObjet, TCustomZezDonnee* ADonnee) {
    auto* fichier = static_cast<TFichierZezBase*>(AObjet);
    auto& liste = fichier->FZezDonnees;
    liste.erase(std::remove(liste.begin(), liste.end(), ADonnee), liste.end());
    ADonnee->OnDelete().Desabonner({&SurDestructionZezDonnee, fichier});
}

TCustomZezDonnee* TFichierZezBase::EchangerZezDonnees(const std::string& ANom1, const std::string& ANom2) {
    const auto chercher = [&](const std::string& ANom) {
        auto it = std::find_if(FZezDonnees.begin(), FZezDonnees.end(),
                               [&](TCustomZezDonnee* d) { return d->Nom() == ANom; });
        if (it == FZezDonnees.end())
            throw EListError(Formater(SFichierZezDonneeNonEnregistree, {ANom}));
        return it;
    };
    auto a = chercher(ANom1);
    auto b = chercher(ANom2);
    std::iter_swap(a, b);
    return *b;
}

void TFichierZezBase::DebuterEnvoiPartiel() {
    for (TCustomZezDonnee* d : FZezDonnees)
        d->SetEnvoiPartielActif(true);
}

void TFichierZezBase::TerminerEnvoiPartiel() {
    for (TCustomZezDonnee* d : FZezDonnees)
        d->SetEnvoiPartielActif(false);
}

void TFichierZezBase::SetEnvoiPartielActif(bool AActif) {
    if (AActif == FEnvoiPartielActif)
        return;
    FEnvoiPartielActif = AActif;
    if (AActif)
        DebuterEnvoiPartiel();
    else
        TerminerEnvoiPartiel();
}

// ---- Parameters (the subclasses') ----

TRef<IResultat> TFichierZezBase::LireParametres(IFormatter&) {
    return {};
}

TRef<IResultat> TFichierZezBase::EcrireParametres(IFormatter&) {
    return {};
}

// ---- Reading ----

TRef<IResultat> TFichierZezBase::Lire(uint8_t AModeRenouvellement, const TRecepteurTraceZez& ATrace,
                                      IProgression* AProgression) {
    const std::string contexte = Formater(SFichierLireErreur, {FNomFichier});
    TRef<IResultat> resultat;
    std::unique_ptr<TZezFormatter> formateur;
    TFinLecture fin{FZezBase, formateur};
    FFinCommandesCompletes = -1;
    FTailleLue = -1;
    try {
        TZezFormatterClass classe =
            FListeFormateurs ? FListeFormateurs->ChercherClasseLecture(*this) : nullptr;
        if (!classe || classe->EstAbstraite())
            throw EExceptionFormatFichierInconnu(ErreurZez(SFichierFormatInconnu));
        if (FZezBase && FZezBase->EtatPresent(CEtatLectureFlux) && classe->ProduitFormat)
            FZezBase->SetProduitFormat(static_cast<uint8_t>(classe->ProduitFormat()));
        formateur = classe->CreerSurFichier(*this, FListeFormateurs->SourceCles());
        formateur->SetContexte(FContexteSerialisation.Get());
        if (FZezBase && !FZezBase->EstLectureFluxRecu())
            FZezBase->SetTraducteurNoms(formateur.get());

        AjouterResultatSous(LireEntete(*formateur, AModeRenouvellement), resultat, contexte);
        AjouterResultatSous(LireTables(*formateur, ATrace, AProgression), resultat, contexte);
        TRef<IResultat> commandes = LireCommandes(*formateur);
        if (commandes && !commandes->EstErreur())
            AjouterAvertissement(resultat, commandes);
        else
            AjouterResultatSous(commandes, resultat, contexte);
        // Read directly: the own file is the stream read. A copy is cut by its provider, another
        // stream never.
        if (FFichierReseau && FFichierReseau.get() == FFichierPropre)
            CouperCommandeIncomplete();
        return resultat;
    } catch (const EExceptionLectureConflitCommandeCreationArticleInitial&) {
        throw;
    } catch (const EExceptionLectureCommandesSurConversion&) {
        throw;
    } catch (const EExceptionFichierManquant&) {
        throw;
    } catch (EExceptionAbandonLecture& e) {
        AjouterResultatSous(e.GetResultat(), resultat, contexte);
        throw;
    } catch (EExceptionFormatFichierInconnu& e) {
        AjouterResultatSous(e.GetResultat(), resultat, contexte);
        throw;
    } catch (EExceptionZez& e) {
        AjouterResultatSous(e.GetResultat(), resultat, contexte);
        throw EExceptionLectureFichier(resultat);
    } catch (const std::exception& e) {
        AjouterResultatSous(ErreurZez(e.what()), resultat, contexte);
        throw EExceptionLectureFichier(resultat);
    }
}

TRef<IResultat> TFichierZezBase::LireEntete(TZezFormatter& AFormateur, uint8_t AModeRenouvellement) {
    TRef<IResultat> r = AFormateur.LireEntete(AModeRenouvellement);
    if (FZezBase)
        FZezBase->DeclencherEvenement(evt_FinLectureParametresBase);
    return r;
}

TRef<IResultat> TFichierZezBase::LireTables(TZezFormatter& AFormateur, const TRecepteurTraceZez& ATrace,
                                            IProgression* AProgression) {
    if (AProgression && FZezBase && FZezBase->EtatPresent(CEtatLectureFlux))
        AProgression->SetValeurMax(FZezBase->NombreZezDonnees() + 1);
    TRef<IResultat> resultat;
    while (AFormateur.EstDebutZezDonnee()) {
        TCustomZezDonnee* donnee = nullptr;
        TRef<IResultat> r = AFormateur.LireZezDonnee(donnee);
        if (donnee && ATrace)
            if (std::string nom = donnee->NomClasseTable(); !nom.empty())
                ATrace(nom);
        AjouterResultatSous(r, resultat, SFichierErreurLectureDonnees);
        if (AProgression)
            AProgression->Avancer(1);
    }
    return resultat;
}

TRef<IResultat> TFichierZezBase::LireCommandes(TZezFormatter& AFormateur) {
    auto* mono = dynamic_cast<IZezFormatterMonoFichier*>(&AFormateur);
    TFlux& flux = AFormateur.GetFlux();
    bool premiere = true;
    for (;;) {
        const int64_t debut = flux.GetPosition();
        if (EstBlocCommandeIncomplet(flux, debut)) {
            // A process that died while appending: the complete commands stay; the tail is noted so
            // that it goes from the own file (CouperCommandeIncomplete), the stream read is left as
            // it is.
            const int64_t taille = flux.GetTaille();
            FFinCommandesCompletes = debut;
            FTailleLue = taille;
            flux.SetPosition(taille);
            return TRef<IResultat>(qv::Creer<TAvertissementZez>(
                                       Formater(SFichierCommandeIncomplete, {FNomFichier, taille - debut}))
                                       .Get());
        }
        if (!mono || !AFormateur.EstDebutCommande())
            return {};
        if (premiere) {
            premiere = false;
            if (FZezBase) {
                const TypeVersion fichier(FZezBase->GetVersionFichier(), 2, false);
                const TypeVersion application(FZezBase->GetVersionApplication(), 2, false);
                // The base decides whether its commands may be replayed on converted data.
                if (TypeVersion::Comparer(fichier, application) < 0 &&
                    !FZezBase->AccepteCommandesSurConversion())
                    throw EExceptionLectureCommandesSurConversion(
                        ErreurZez(Formater(SFichierErreurLectureCommandes, {FNomFichier})));
                FZezBase->AjouterEtat(CEtatCommandesRejouees);
            }
        }
        TRef<IInterface> commande = mono->LireObjetCommande(nullptr);
        if (!GExecuteurCommandes)
            throw EExceptionLectureFichier(ErreurZez(SFichierAucunExecuteurCommandes));
        (void)GExecuteurCommandes(commande.Get());
    }
}

void TFichierZezBase::CouperCommandeIncomplete() {
    const int64_t fin = FFinCommandesCompletes;
    const int64_t taille = FTailleLue;
    FFinCommandesCompletes = -1;
    FTailleLue = -1;
    if (fin < 0 || !FFichierReseau || FFichierReseau.get() != FFichierPropre)
        return;
    if (FModeOuverture != GOF_LectureEcriture && FModeOuverture != GOF_LectureEcritureExclusive)
        return;
    TFlux& flux = FFichierReseau->Formateur().GetFlux();
    // Only the content that was read: a file of another size is not the one the reading saw.
    if (flux.GetTaille() != taille)
        return;
    try {
        flux.SetTaille(fin);
    } catch (const std::exception&) {
        // The next reading meets the tail again and tells it again.
    }
}

// ---- Writing ----

TRef<IResultat> TFichierZezBase::Ecrire(IFormatter* ACible, uint8_t AModeCle, double ADate,
                                        bool ACibleBinaire, bool ANotifierAvant, bool ANotifierApres,
                                        IProgression* AProgression, bool AReessayer) {
    try {
        return EcrireImage(ACible, AModeCle, ADate, ACibleBinaire, ANotifierAvant, ANotifierApres,
                           AProgression);
    } catch (EExceptionEcritureFichierPhysique&) {
        if (!AReessayer)
            throw;
    }
    Rouvrir(true);
    return Ecrire(ACible, AModeCle, ADate, ACibleBinaire, ANotifierAvant, ANotifierApres, AProgression,
                  false);
}

void TFichierZezBase::NotifierImage(TFlux& AFlux) noexcept {
    try {
        if (auto observateur = Supports<IObservateurSauvegardeZezBase>(FObservateur.Get())) {
            const std::vector<uint8_t> contenu = ContenuFlux(AFlux);
            observateur->RecevoirImage(contenu);
        }
    } catch (...) {
    }
}

TRef<IResultat> TFichierZezBase::EcrireImage(IFormatter* ACible, uint8_t AModeCle, double ADate,
                                             bool ACibleBinaire, bool ANotifierAvant, bool ANotifierApres,
                                             IProgression* AProgression) {
    if (!ACible && !EstOuvert())
        Rouvrir(true);

    // The image is built over a network file of its own, put in place of the file's; the file's
    // comes back in every case.
    auto image = std::make_unique<TFluxMemoire>();
    std::unique_ptr<TFichierReseau> garde = std::move(FFichierReseau);
    FFichierReseau = TFichierReseau::CreerSurFlux(image.get(), false);
    std::unique_ptr<TZezFormatter> formateur;
    struct TFin {
        TFichierZezBase& Fichier;
        std::unique_ptr<TZezFormatter>& Formateur;
        std::unique_ptr<TFichierReseau>& Garde;
        bool SansCible;
        ~TFin() {
            Formateur.reset();
            Fichier.FFichierReseau = std::move(Garde);
            if (SansCible) {
                try {
                    Fichier.ViderTampons();
                } catch (...) {
                }
            }
        }
    } fin{*this, formateur, garde, ACible == nullptr};

    if (!ACible && ANotifierAvant && FObservateur && garde)
        NotifierImage(garde->Formateur().GetFlux());

    const std::string contexte = Formater(SFichierEcrireErreur, {FNomFichier});
    TRef<IResultat> resultat;
    try {
        TZezFormatterClass classe = FListeFormateurs ? FListeFormateurs->ClasseEcriture() : nullptr;
        if (!classe || classe->EstAbstraite())
            return ErreurZez(SFichierAucuneClasseEcriture);
        formateur = classe->CreerSurFichier(*this, FListeFormateurs->SourceCles());
        formateur->SetContexte(FContexteSerialisation.Get());
        formateur->GetFlux().SetPosition(0);
        AjouterResultatSous(EcrireEntete(*formateur, AModeCle, ADate), resultat, contexte);
        AjouterResultatSous(EcrireTables(*formateur, AProgression), resultat, contexte);
        formateur.reset();

        if (ACible) {
            image->SetPosition(0);
            if (ACibleBinaire) {
                ACible->EcrireCardinal(static_cast<uint32_t>(image->GetTaille()));
                ACible->EcrireBuffer(image->Octets().data(), image->Octets().size());
            } else if (!CopierFlux(*image, ACible->GetFlux(), image->GetTaille())) {
                throw EExceptionEcritureFichierPhysique(ErreurZez(STailleEcriteNonValide));
            }
        } else {
            RemplacerContenu(garde, *image);
            if (ANotifierApres && FObservateur)
                NotifierImage(*image);
        }
        return resultat;
    } catch (EExceptionEcritureFichierPhysique& e) {
        AjouterResultatSous(e.GetResultat(), resultat, contexte);
        throw;
    } catch (EExceptionZez& e) {
        AjouterResultatSous(e.GetResultat(), resultat, contexte);
        throw EExceptionEcritureFichier(resultat);
    } catch (const std::exception& e) {
        AjouterResultatSous(ErreurZez(e.what()), resultat, contexte);
        throw EExceptionEcritureFichier(resultat);
    }
}

// A file on disk gets a new file in its place: the image reaches the disk under a new name which
// then replaces the old one, so that a process that dies meanwhile leaves the former content. The
// new file is opened in the same mode before the old one is let go. Another stream is emptied and
// filled again.
void TFichierZezBase::RemplacerContenu(std::unique_ptr<TFichierReseau>& AFichier, TFluxMemoire& AImage) {
    if (!AFichier)
        throw EExceptionEcritureFichierPhysique(ErreurZez(SFichierOuvertInvalide));
    if (TFluxFichier* disque = FluxDisque(AFichier.get())) {
        const std::string nom = disque->NomFichier();
        const auto octets = AImage.Octets();
        const plateforme::TResultatSysteme r = plateforme::EcrireFichierAtomiquement(
            nom, std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
        if (!r.Reussi())
            throw EExceptionEcritureFichierPhysique(
                ErreurZez(Formater(SFichierRemplacementImpossible,
                                   {nom, std::string(r.Fonction) + ": " + std::strerror(r.Code)})));
        const TypeModeOuvertureFichier mode =
            FModeOuverture == GOF_Aucun ? GOF_LectureEcriture : FModeOuverture;
        std::unique_ptr<TFichierReseau> nouveau;
        try {
            nouveau = TFichierReseau::CreerSurFichier(nom, mode, false, false, false);
        } catch (const std::exception& e) {
            AFichier.reset();
            FFichierPropre = nullptr;
            TRef<IResultat> erreur = ErreurZez(SFichierReouvertureImpossible);
            erreur->AjouterResultat(ErreurZez(e.what()));
            throw EExceptionEcritureFichierPhysique(erreur);
        }
        AFichier = std::move(nouveau);
        FFichierPropre = AFichier.get();
        return;
    }
    TFlux& flux = AFichier->Formateur().GetFlux();
    flux.SetTaille(0);
    flux.SetPosition(0);
    AImage.SetPosition(0);
    if (!CopierFlux(AImage, flux, AImage.GetTaille()))
        throw EExceptionEcritureFichierPhysique(ErreurZez(STailleEcriteNonValide));
}

TRef<IResultat> TFichierZezBase::EcrireEntete(TZezFormatter& AFormateur, uint8_t AModeCle, double ADate) {
    return AFormateur.EcrireEntete(AModeCle, ADate);
}

TRef<IResultat> TFichierZezBase::EcrireTables(TZezFormatter& AFormateur, IProgression* AProgression) {
    TRef<IResultat> resultat;
    const std::vector<TCustomZezDonnee*> tables = FZezDonnees;
    for (TCustomZezDonnee* d : tables) {
        AjouterResultatSous(AFormateur.EcrireZezDonnee(d), resultat, SFichierErreurEcritureTable,
                            {FNomFichier});
        if (AProgression)
            AProgression->Avancer(1);
    }
    return resultat;
}

// ---- Commands ----

TRef<IResultat> TFichierZezBase::EcrireCommandes(std::span<const TypeCommandeSerialisee> ACommandes) {
    if (!EstOuvert())
        throw EExceptionEcritureFichier(ErreurZez(Formater(SFichierEcrireCommandesErreur, {FNomFichier})));
    struct TFin {
        bool& Attente;
        ~TFin() { Attente = true; }
    } fin{FCommandesEnAttente};

    std::vector<uint8_t> octets;
    for (const TypeCommandeSerialisee& c : ACommandes)
        if (c.Actions.Contient(ACS_EcritureDansFichier))
            octets.insert(octets.end(), c.Flux.begin(), c.Flux.end());
    TFlux& flux = FFichierReseau->Formateur().GetFlux();
    const int64_t tailleAvant = flux.GetTaille();
    try {
        flux.SetPosition(tailleAvant);
        if (!octets.empty() && flux.Ecrire(octets.data(), octets.size()) != octets.size())
            throw EExceptionEcritureFichier(ErreurZez(STailleEcriteNonValide));
    } catch (const std::exception& e) {
        // No part of a block stays behind the last complete one.
        try {
            flux.SetTaille(tailleAvant);
        } catch (...) {
        }
        if (dynamic_cast<const EExceptionEcritureFichier*>(&e))
            throw;
        throw EExceptionEcritureFichier(ErreurZez(e.what()));
    }
    try {
        if (auto observateur = Supports<IObservateurSauvegardeZezBase>(FObservateur.Get()))
            observateur->RecevoirCommandes(octets, FFichierReseau->Formateur());
    } catch (...) {
    }
    return {};
}

// ---- The base behind the file ----

std::string TFichierZezBase::GetIdentifiantBase() {
    return FZezBase ? FZezBase->GetIdentifiantBase() : std::string();
}

void TFichierZezBase::SetIdentifiantBase(const std::string& AIdentifiant) {
    if (FZezBase)
        FZezBase->SetIdentifiantBase(AIdentifiant);
}

uint32_t TFichierZezBase::GetIndicateursIdentite() {
    return FZezBase ? FZezBase->GetIndicateursIdentite() : 0;
}

void TFichierZezBase::SetIndicateursIdentite(uint32_t AIndicateurs) {
    if (FZezBase)
        FZezBase->SetIndicateursIdentite(AIndicateurs);
}

void TFichierZezBase::SetProduitEntete(TypeProduitVantrel AProduit) {
    if (FZezBase)
        FZezBase->SetProduitEntete(static_cast<uint8_t>(AProduit));
}

void TFichierZezBase::SetGenreApplicationEntete(TypeGenreApplicationVantrel AGenre) {
    if (FZezBase)
        FZezBase->SetGenreApplicationEntete(static_cast<uint8_t>(AGenre));
}

TRef<IChiffreurBase> TFichierZezBase::GetChiffreur() {
    return FZezBase ? FZezBase->Chiffreur() : TRef<IChiffreurBase>();
}

void TFichierZezBase::SetVersionFichier(const TypeVersion& AVersion) {
    if (FZezBase)
        FZezBase->SetVersion(AVersion, true);
}

void TFichierZezBase::PreparerBase() {
    if (FZezBase)
        FZezBase->PreparerBase();
}

bool TFichierZezBase::EstDansEtat(uint8_t AEtat) {
    return FZezBase && FZezBase->EtatPresent(AEtat);
}

TRef<IInformationApplication> TFichierZezBase::GetInformationApplication() {
    return FZezBase ? FZezBase->GetInformationApplication() : TRef<IInformationApplication>();
}

int32_t TFichierZezBase::NombreZezDonnees() {
    // What is written: the registered tables.
    return static_cast<int32_t>(FZezDonnees.size());
}

TCustomZezDonnee* TFichierZezBase::GetZezDonnee(const std::string& ANom) {
    return FZezBase ? FZezBase->GetZezDonnee(ANom) : nullptr;
}

} // namespace qv
