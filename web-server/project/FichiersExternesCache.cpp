#include "web-server/project/FichiersExternesCache.h"

#include "CommunProduits/base/AidesDiagnostic.h"
#include "CommunProduits/base/Format.h"

#include <limits>

namespace qv {

namespace {

int32_t Comparer(auto A, auto B) { return A < B ? -1 : (A > B ? 1 : 0); }

} // namespace

// ---- Files to process ----

std::string TypeInfosFichierATraiter::StrEtat() const { return ValeurEnumereeEnTexte(FEtat); }

TDateTime DateHeureLocaleCourante() { return HorlogeVersDateHeure(LireHorlogeSystemeMillisecondes(), false); }

TTableInfosFichierATraiter::TTableInfosFichierATraiter(TLectureDateHeure AMaintenant) : FMaintenant(AMaintenant) {
    FParFichier = CreerIndex(true, &TypeInfosFichierATraiter::FNumeroFichierExterne);
    // State ascending, priority descending, oldest change first.
    FOrdreTravail = CreerIndex(false, [](const TypeInfosFichierATraiter& A, const TypeInfosFichierATraiter& B) {
        if (int32_t r = Comparer(A.FEtat, B.FEtat))
            return r;
        if (int32_t r = Comparer(B.FPriorite, A.FPriorite))
            return r;
        return Comparer(A.FDate, B.FDate);
    });
}

void TTableInfosFichierATraiter::Ajouter(uint32_t ANumeroFichierExterne, TypeEtatFichierExterne AEtat) {
    TXi::Ajouter({ANumeroFichierExterne, AEtat, FMaintenant(), 0, 0});
}

void TTableInfosFichierATraiter::AjouterOuMettreAJour(uint32_t ANumeroFichierExterne, TypeEtatFichierExterne AEtat) {
    uint32_t n;
    TypeInfosFichierATraiter infos;
    if (!Chercher(ANumeroFichierExterne, n, infos)) {
        Ajouter(ANumeroFichierExterne, AEtat);
        return;
    }
    infos.FEtat = AEtat;
    infos.FDate = FMaintenant();
    Modifier(n, infos);
}

void TTableInfosFichierATraiter::ChangerEtat(uint32_t ANumeroFichierExterne, TypeEtatFichierExterne AEtat) {
    uint32_t n;
    TypeInfosFichierATraiter infos;
    if (!Chercher(ANumeroFichierExterne, n, infos) || infos.FEtat == AEtat)
        return;
    infos.FNombreErreur = 0;
    infos.FDate = FMaintenant();
    infos.FEtat = AEtat;
    Modifier(n, infos);
}

void TTableInfosFichierATraiter::ChangerPriorite(uint32_t ANumeroFichierExterne, uint32_t APriorite) {
    uint32_t n;
    TypeInfosFichierATraiter infos;
    if (!Chercher(ANumeroFichierExterne, n, infos))
        return;
    Tracer("Changement priorité : " + Decrire(infos) + " - " + std::to_string(APriorite));
    infos.FPriorite = APriorite;
    Modifier(n, infos);
}

void TTableInfosFichierATraiter::SignalerErreur(uint32_t ANumeroFichierExterne, bool AErreurFatale) {
    uint32_t n;
    TypeInfosFichierATraiter infos;
    if (!Chercher(ANumeroFichierExterne, n, infos))
        return;
    if (AErreurFatale) {
        Tracer("Suppression sur erreur fatale : " + Decrire(infos));
        SupprimerArticle(n);
        return;
    }
    const uint32_t limite = infos.FEtat == EFX_AAnalyser ? CMaxErreursAAnalyser : CMaxErreursATransferer;
    ++infos.FNombreErreur;
    if (infos.FNombreErreur > limite) {
        Tracer("Suppression sur erreurs multiples : " + Decrire(infos));
        SupprimerArticle(n);
        return;
    }
    Tracer("Mise en erreur : " + Decrire(infos) + " - " + std::to_string(infos.FNombreErreur));
    // The date is part of the work order: the file goes behind the others of its state and priority.
    infos.FDate = FMaintenant();
    Modifier(n, infos);
}

void TTableInfosFichierATraiter::Supprimer(uint32_t ANumeroFichierExterne) {
    uint32_t n;
    TypeInfosFichierATraiter infos;
    if (Chercher(ANumeroFichierExterne, n, infos))
        SupprimerArticle(n);
}

bool TTableInfosFichierATraiter::Chercher(uint32_t ANumeroFichierExterne, uint32_t& ANumeroArticle,
                                          TypeInfosFichierATraiter& AInfos) {
    TypeInfosFichierATraiter cle;
    cle.FNumeroFichierExterne = ANumeroFichierExterne;
    ANumeroArticle = FParFichier->ChercherNumero(cle);
    return ANumeroArticle != 0 && Lire(ANumeroArticle, AInfos);
}

uint32_t TTableInfosFichierATraiter::GetNumeroFichierExterne(uint32_t ANumeroArticle) const {
    TypeInfosFichierATraiter infos;
    return Lire(ANumeroArticle, infos) ? infos.FNumeroFichierExterne : 0;
}

bool TTableInfosFichierATraiter::PremierATransferer(uint32_t& ANumeroFichierExterne) {
    ANumeroFichierExterne = 0;
    const std::vector<uint32_t> premier = NumerosArticlesDansEtat(EFX_ATransferer, 1);
    if (premier.empty())
        return false;
    ANumeroFichierExterne = GetNumeroFichierExterne(premier.front());
    return true;
}

std::vector<uint32_t> TTableInfosFichierATraiter::NumerosArticlesDansEtat(TypeEtatFichierExterne AEtat,
                                                                         int32_t ANombreMax) {
    std::vector<uint32_t> r;
    TypeInfosFichierATraiter cle;
    cle.FEtat = AEtat;
    cle.FPriorite = std::numeric_limits<uint32_t>::max();
    cle.FDate = 0;
    for (auto c = FOrdreTravail->InitialiserCurseur(cle); c.MoveNext();) {
        if (c.ContenuArticle().FEtat != AEtat)
            break;
        r.push_back(c.Numero());
        if (ANombreMax > 0 && static_cast<int32_t>(r.size()) >= ANombreMax)
            break;
    }
    return r;
}

void TTableInfosFichierATraiter::Tracer(const std::string& ATexte) {
    if (Journal)
        Journal->AjouterEvenement({"TRACE"}, 2, ATexte);
}

std::string TTableInfosFichierATraiter::CheminFichier(uint32_t ANumeroFichierExterne) {
    if (!TableFichiersExternes)
        return {};
    try {
        return TableFichiersExternes->GetCheminFichierPhysique(ANumeroFichierExterne, true);
    } catch (const Exception&) {
        // A trace must not stop the counting of errors.
        return {};
    }
}

std::string TTableInfosFichierATraiter::Decrire(const TypeInfosFichierATraiter& AInfos) {
    if (!Journal)
        return {};
    return CheminFichier(AInfos.FNumeroFichierExterne) + " - " + AInfos.StrEtat();
}

// ---- Piecewise download ----

TGestionnaireTelechargementFichierExterne::TGestionnaireTelechargementFichierExterne(
    TXiFichierExterne* ATableFichiersExternes, TBaseXi* ABaseXi, TRef<IAdminJournalEvenement> AJournal,
    TLectureCompteurMillisecondes ACompteur)
    : FTableFichiersExternes(ATableFichiersExternes), FBaseXi(ABaseXi), FJournalEvenement(std::move(AJournal)),
      FCompteur(ACompteur) {}

void TGestionnaireTelechargementFichierExterne::Reset() {
    FNumeroFichierExterne = 0;
    FFichierExterne = {};
    FContenu.clear();
    FContenu.shrink_to_fit();
    FEtat = ET_Aucun;
    FTickcountMax = 0;
    FCallback = nullptr;
}

void TGestionnaireTelechargementFichierExterne::CommencerTelechargement(
    uint32_t ANumeroFichierExterne, bool AFichierEntier, TRef<ICallbackTelechargementFichiersExternes> ACallback) {
    if (!FTableFichiersExternes || !FTableFichiersExternes->LireArticle(ANumeroFichierExterne, FFichierExterne))
        return;
    FCallback = std::move(ACallback);
    FNumeroFichierExterne = ANumeroFichierExterne;
    FTailleATelecharger = AFichierEntier ? FFichierExterne.Taille : CTailleBoutTelechargement;
    DemanderBout();
}

void TGestionnaireTelechargementFichierExterne::TelechargerBoutSuivant() { DemanderBout(); }

void TGestionnaireTelechargementFichierExterne::DemanderBout() {
    FEtat = ET_EnAttente;
    try {
        if (!FBaseXi)
            throw Exception(Formater(SServiceNonRecense, {IServiceGestionCacheFichiersExternes::IID.ToString()}));
        TRef<IServiceGestionCacheFichiersExternes> service = FBaseXi->GetService<IServiceGestionCacheFichiersExternes>();
        service->Telecharger(FNumeroFichierExterne, static_cast<int64_t>(FContenu.size()), FTailleATelecharger,
                             FCallback.Get());
        FTickcountMax = FCompteur() + CDelaiReponseTelechargement;
    } catch (const Exception& e) {
        // The deadline stays where it was, so the owner soon sees the download as stuck.
        if (FJournalEvenement)
            FJournalEvenement->AjouterEvenement({"TRACE"}, 2, "Exception sur Ordre " + e.Message());
    }
}

void TGestionnaireTelechargementFichierExterne::NotificationArriveeDonnees(const std::vector<uint8_t>& ADonnees) {
    const uint64_t attendu = FFichierExterne.Taille > 0 ? static_cast<uint64_t>(FFichierExterne.Taille) : 0;
    // Past the file's size the download could only go on asking beyond its end.
    if (FContenu.size() + ADonnees.size() > attendu) {
        FEtat = ET_EnErreur;
        return;
    }
    FContenu.insert(FContenu.end(), ADonnees.begin(), ADonnees.end());
    FEtat = FContenu.size() == attendu ? ET_Termine : ET_PretPourBoutSuivant;
}

bool TGestionnaireTelechargementFichierExterne::EnAttenteDepuisTropLongtemps() const {
    return FEtat == ET_EnAttente && FCompteur() > FTickcountMax;
}

} // namespace qv
