#include "CommunProduits/data/VerificationBase.h"

#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Guid.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/NotificationsBaseXi.h"
#include "platform/crypto/Crypto.h"
#include "platform/fichiers/FichiersSysteme.h"

namespace qv {

namespace {

bool ToucheControleNonGeree() {
    return false;
}

std::string NouvelIdentifiant() {
    uint8_t octets[16] = {};
    if (!plateforme::OctetsAleatoires(octets, sizeof octets).Reussi()) {
        // Only needs to tell verifiers apart inside the process.
        static uint64_t compteur = 0;
        uint64_t c = ++compteur;
        for (int i = 0; i < 8; ++i)
            octets[i] = static_cast<uint8_t>(c >> (8 * i));
    }
    octets[6] = static_cast<uint8_t>((octets[6] & 0x0F) | 0x40); // version 4
    octets[8] = static_cast<uint8_t>((octets[8] & 0x3F) | 0x80);
    return TGuid::DepuisOctets(octets).ToString();
}

// A correction that never repairs must not hold the run: as for the article checks.
constexpr int32_t CMaxCorrectionsGlobales = 3;

} // namespace

TTestToucheControle TestToucheControleEnfoncee = &ToucheControleNonGeree;

// ---- Global checks ----

TRef<IResultat> TVerificateurGlobal::Verifier(IOptionsVerification* AOptions) {
    if (!AOptions || AOptions->Options() == 0)
        return {};
    const TypeOptionsVerification options = AOptions->Options();
    TRef<TOptionsVerificationArticle> opt =
        Creer<TOptionsVerificationArticle>(options & ~ovAvecRapports, AOptions->Rapports());
    std::string texte;
    while (opt->ContinuerCorrection && !opt->ArretDemande() &&
           opt->NombreCorrections < CMaxCorrectionsGlobales) {
        TRef<IResultat> erreur = Tester(*opt);
        if (!erreur)
            break;
        TVerificationUnitaire::ChainerErreurEtDetruireErreurFille(texte, erreur);
        if (options & ovArretPremiereErreur) {
            opt->SetArretDemande(true);
            break;
        }
        if ((options & ovCorrection) == 0) {
            opt->ContinuerCorrection = false;
            break;
        }
        ++opt->NombreCorrections;
        TRef<IResultat> correction = Corriger(*opt);
        if (correction)
            TVerificationUnitaire::ChainerErreurEtDetruireErreurFille(texte, correction);
    }
    if (texte.empty())
        return {};
    return Creer<TErreur>(texte);
}

// ---- Service ----

TServiceVantrelVerificateurBase::TServiceVantrelVerificateurBase(TVerificateurBase* AVerificateur)
    : FVerificateur(AVerificateur), FOptions(TImplOptionsVerification::CreerOptions(ovServiceVerification)) {}

bool TServiceVantrelVerificateurBase::Traiter() {
    if (FVerificateur)
        FVerificateur->Verifier(FOptions.Get());
    return true;
}

// ---- Base verifier ----

TVerificateurBase::TVerificateurBase(TBaseXi* ABaseXi, bool AVerifierEnFinLecture,
                                     TRef<IRapporteurErreursBase> ARapporteur,
                                     TLectureCompteurMillisecondes ACompteur)
    : FIdentifiant(NouvelIdentifiant()), FBaseXi(ABaseXi), FRapporteur(std::move(ARapporteur)),
      FVerifierEnFinLecture(AVerifierEnFinLecture),
      FCompteur(ACompteur ? ACompteur : LireCompteurMillisecondes) {
    FOnChangementValidite = [this](IVerifiable*) { ChangementActivite(); };
}

void TVerificateurBase::Initialiser() {
    if (FInitialise)
        return;
    FInitialise = true;
    CreerVerificateursTables();
    CreerVerificateursGlobaux();
    FService = Creer<TServiceVantrelVerificateurBase>(this);
    TServicesApplication::Ajouter(FService.Get(), dsiBouclePrincApp, psiIndifferent, true);
    SetValide(false);
}

TVerificateurBase::~TVerificateurBase() {
    if (FAbonne) {
        FOnChangementValidite = nullptr;
        SetValide(false);
        ChangementActivite();
    }
    if (FRapporteur)
        FRapporteur->RetirerErreur(FIdentifiant);
    if (FService) {
        FService->Detacher();
        TServicesApplication::Enlever(FService.Get());
    }
}

void TVerificateurBase::ChangementActivite() {
    const bool actif = GetValide();
    if (FBaseXi) {
        TPublisherBaseXi& pub = FBaseXi->Publisher();
        TypeCallbackNotification evenement = CallbackMethode<&TVerificateurBase::SurEvenement>(this);
        TypeCallbackNotificationXi notification =
            CallbackNotificationXi<&TVerificateurBase::SurNotificationXi>(this);
        if (actif && !FAbonne) {
            pub.AbonnerATout(evenement);
            pub.AbonnerATousXi(notification);
            FAbonne = true;
        } else if (!actif && FAbonne) {
            pub.Desabonner(evenement, {});
            pub.DesabonnerDeTousXi(notification);
            FAbonne = false;
        }
    }
    if (actif)
        FBaseModifiee = true;
    if (FService)
        FService->SetActif(actif);
}

void TVerificateurBase::SurEvenement(TPublisher&, std::span<const std::string>, void*) {
    FBaseModifiee = true;
}

void TVerificateurBase::SurNotificationXi(const TypeOperationXi&) {
    FBaseModifiee = true;
}

void TVerificateurBase::AjouterVerificateurTable(std::unique_ptr<TVerificateurTable> AVerificateur) {
    std::string cle = AVerificateur->ClassXi();
    if (!FVerificateursTables.emplace(std::move(cle), std::move(AVerificateur)).second)
        throw EListError(SDoublonsNonAutorises);
}

void TVerificateurBase::AjouterVerificateurGlobal(std::unique_ptr<TVerificateurGlobal> AVerificateur) {
    FVerificateursGlobaux.push_back(std::move(AVerificateur));
}

TVerificateurTable& TVerificateurBase::VerificateurDeTable(TXiClientServeur_* AXi) {
    const std::string cle = AXi ? std::string(AXi->ClasseXi()->Nom) : std::string();
    auto it = FVerificateursTables.find(cle);
    if (it == FVerificateursTables.end())
        throw EListError(Formater(SVerificateurTableAbsent, {cle}));
    return *it->second;
}

void TVerificateurBase::TraiterErreurs(IOptionsVerification*, const TRef<IResultat>&) {}

bool TVerificateurBase::EntreeEnAttente(TypeOptionsVerification AOptions) const {
    return (AOptions & (ovCorrection | ovForce)) == 0 && TestEntreeUtilisateurEnAttente();
}

TRef<IResultat> TVerificateurBase::Verifier(uint32_t AOptions) {
    TRef<IOptionsVerification> o =
        TImplOptionsVerification::CreerOptions(static_cast<TypeOptionsVerification>(AOptions));
    return Verifier(o.Get());
}

TRef<IResultat> TVerificateurBase::Verifier(IOptionsVerification* AOptions) {
    TRef<IOptionsVerification> defaut;
    if (!AOptions) {
        defaut = TImplOptionsVerification::CreerOptions(0);
        AOptions = defaut.Get();
    }
    const TypeOptionsVerification options = AOptions->Options();
    const bool service = (options & ovServiceVerification) != 0;
    if (service) {
        const int64_t maintenant = FCompteur();
        if (maintenant < FProchaineVerification)
            return {};
        FProchaineVerification = maintenant + CDelaiServiceVerification;
        if (!FBaseModifiee)
            return {};
    }
    if (!GetValide() && (options & ovForce) == 0)
        return {};
    if (!FBaseXi)
        return {};

    std::unique_ptr<TArticlesEnErreurParTable> enErreur;
    if ((options & ovCorrection) == 0)
        enErreur = std::make_unique<TArticlesEnErreurParTable>();
    const bool arret = (options & ovArretPremiereErreur) != 0;
    bool interrompu = false;

    // The verifiers in the base's order of tables.
    std::vector<TVerificateurTable*> verificateurs;
    for (int32_t i = 0; i < FBaseXi->NombreXi(); ++i) {
        TXiClientServeur_* xi = FBaseXi->GetXiParIndice(i);
        auto it =
            xi ? FVerificateursTables.find(std::string(xi->ClasseXi()->Nom)) : FVerificateursTables.end();
        if (it != FVerificateursTables.end())
            verificateurs.push_back(it->second.get());
    }

    TRef<IResultat> referencements;
    for (TVerificateurTable* v : verificateurs) {
        TRef<IResultat> r = v->VerifierReferencements(AOptions, {}, enErreur.get());
        if (r) {
            if (!referencements)
                referencements = Creer<TErreur>(SDetectionProblemesReferencements);
            referencements->AjouterResultat(r);
            if (arret)
                break;
        }
        if (EntreeEnAttente(options)) {
            interrompu = true;
            break;
        }
    }
    if (referencements && arret)
        return referencements;

    const bool mesurer = OptionsLibrairies.database.coutVerificateurs;
    const int64_t debut = mesurer ? LireCompteurMillisecondes() : 0;
    TRef<IResultat> metiers;
    auto ajouterMetier = [&metiers](const TRef<IResultat>& R) {
        if (!metiers)
            metiers = Creer<TErreur>(SDetectionProblemesMetiers);
        metiers->AjouterResultat(R);
    };
    for (auto& g : FVerificateursGlobaux) {
        TRef<IResultat> r = g->Verifier(AOptions);
        if (r) {
            ajouterMetier(r);
            if (arret)
                break;
        }
        if (EntreeEnAttente(options)) {
            interrompu = true;
            break;
        }
    }
    static const std::vector<uint32_t> aucun;
    for (TVerificateurTable* v : verificateurs) {
        const std::vector<uint32_t>* fautifs = &aucun;
        if (enErreur) {
            auto it = enErreur->find(v->ClassXi());
            if (it != enErreur->end())
                fautifs = &it->second;
        }
        TRef<IResultat> r = v->VerifierSpecifiques(AOptions, {}, *fautifs);
        if (r) {
            ajouterMetier(r);
            if (arret)
                break;
        }
        if (EntreeEnAttente(options)) {
            interrompu = true;
            break;
        }
    }
    if (mesurer)
        TracerCouts(LireCompteurMillisecondes() - debut);

    TRef<IResultat> resultat;
    if (referencements && metiers) {
        resultat = Creer<TErreur>(SDetectionProblemesVerification);
        resultat->AjouterResultat(referencements);
        resultat->AjouterResultat(metiers);
    } else
        resultat = referencements ? referencements : metiers;

    if (resultat) {
        TraiterErreurs(AOptions, resultat);
        if (FRapporteur && !interrompu)
            FRapporteur->SignalerErreur(STitreErreurBaseDeDonnees, resultat, FIdentifiant, true, service);
    }
    if (service && !interrompu)
        FBaseModifiee = false;
    return resultat;
}

void TVerificateurBase::TracerCouts(int64_t ADuree) {
    plateforme::EcrireSortieDebogueur(Formater(STopDureesVerificateurs, {ADuree}));
    std::vector<TVerificateurTable*> ordre;
    for (int32_t i = 0; i < FBaseXi->NombreXi(); ++i) {
        TXiClientServeur_* xi = FBaseXi->GetXiParIndice(i);
        auto it =
            xi ? FVerificateursTables.find(std::string(xi->ClasseXi()->Nom)) : FVerificateursTables.end();
        if (it != FVerificateursTables.end())
            ordre.push_back(it->second.get());
    }
    for (int32_t place = 1; place <= 10; ++place) {
        TVerificationArticle* max = nullptr;
        TVerificateurTable* table = nullptr;
        int64_t valeur = 0;
        int32_t rang = 0;
        for (TVerificateurTable* v : ordre) {
            TVerificationArticle* avant = max;
            v->ChercherCoutMaximum(max, valeur, rang);
            if (max != avant)
                table = v;
        }
        if (!max || valeur <= 0)
            break;
        // ChercherCoutMaximum gives the position inside the verifier that found the maximum.
        plateforme::EcrireSortieDebogueur(Formater(
            SLigneDureeVerificateur, {place, valeur, rang + 1, table ? table->ClassXi() : std::string()}));
        max->SetTickCount(0);
    }
}

TRef<IResultat> TVerificateurBase::VerifierFinLecture() {
    if (!FVerifierEnFinLecture)
        return {};
    TypeOptionsVerification options = ovForce;
    if (TestToucheControleEnfoncee())
        options |= ovCorrection;
    TRef<IOptionsVerification> o = TImplOptionsVerification::CreerOptions(options);
    TRef<IResultat> r = Verifier(o.Get());
    if (!r)
        return {};
    TRef<IResultat> e = Creer<TErreur>(SErreursVerificationsFinLecture);
    e->AjouterResultat(r);
    return e;
}

TRef<IResultat> VerifierFinLectureDe(IInterface* AVerificateur) {
    auto* v = dynamic_cast<TVerificateurBase*>(AVerificateur);
    return v ? v->VerifierFinLecture() : TRef<IResultat>();
}

} // namespace qv
