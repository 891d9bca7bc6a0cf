#include "CommunProduits/data/VerificationTables.h"

#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/Referencements.h"
#include "CommunProduits/data/ZezXi.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace qv {

namespace {

bool AucuneEntreeUtilisateur() {
    return false;
}

std::string NomSansEspaces(const std::type_info& AType) {
    int statut = 0;
    char* nom = abi::__cxa_demangle(AType.name(), nullptr, nullptr, &statut);
    std::string r = statut == 0 && nom ? nom : AType.name();
    std::free(nom);
    size_t p = r.rfind("::");
    return p == std::string::npos ? r : r.substr(p + 2);
}

std::string MessageDe(const std::exception& E) {
    if (auto q = dynamic_cast<const Exception*>(&E))
        return q->Message();
    return E.what();
}

void AjouterLigne(std::string& ATexte, const std::string& ALigne) {
    if (!ATexte.empty())
        ATexte += "\r\n";
    ATexte += ALigne;
}

// Every 150 check runs, ends the pass when the user is waiting and the run may give way.
bool DoitCederALUtilisateur(int32_t& ACompteur, TypeOptionsVerification AOptions) {
    if (++ACompteur <= 150)
        return false;
    ACompteur = 0;
    return (AOptions & (ovCorrection | ovForce)) == 0 && TestEntreeUtilisateurEnAttente();
}

} // namespace

TTestEntreeUtilisateur TestEntreeUtilisateurEnAttente = &AucuneEntreeUtilisateur;

// ---- Reports ----

void TRapportVerificationListeNumeros::Normaliser() {
    std::vector<uint32_t> r;
    for (uint32_t n : FNumerosArticles)
        if (FXiListe && FXiListe->ArticleExiste(n))
            r.push_back(n);
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    FNumerosArticles = std::move(r);
}

void TRapportVerification::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TObjetSerialisable::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireString(FNom);
}

void TRapportVerification::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TObjetSerialisable::DeserialiserTout(AFormateur, AFormat);
    FNom = AFormateur.LireString();
}

void TRapportVerificationListeNumeros::SerialiserTout(IFormatter& AFormateur,
                                                      TypeClasseFormatSerialisation AFormat) {
    TRapportVerification::SerialiserTout(AFormateur, AFormat);
    if (!FXiListe)
        throw Exception(SRapportSansTable);
    TRef<IPersistanceXi> persistance = FXiListe->GetPersistanceXi();
    if (!persistance)
        throw Exception(SRapportSansTable);
    // Every Ident first: a missing article fails before anything is written.
    std::vector<uint32_t> idents;
    idents.reserve(FNumerosArticles.size());
    for (uint32_t n : FNumerosArticles)
        idents.push_back(FXiListe->IdentDeNumeroExistant(n));
    AFormateur.EcrireString(persistance->GetNomStockage());
    AFormateur.EcrireLongInt(static_cast<int32_t>(idents.size()));
    for (uint32_t i : idents)
        AFormateur.EcrireLongWord(i);
}

void TRapportVerificationListeNumeros::DeserialiserTout(IFormatter& AFormateur,
                                                        TypeClasseFormatSerialisation AFormat) {
    TRapportVerification::DeserialiserTout(AFormateur, AFormat);
    const std::string nom = AFormateur.LireString();
    TRef<IContexteSerialisation> contexte = Supports<IContexteSerialisation>(AFormateur.GetContexte());
    TObjetInterfacable* objet = nullptr;
    auto* zez = contexte && contexte->TryGetObjet(nom, objet) ? dynamic_cast<TZezXi*>(objet) : nullptr;
    if (!zez || !zez->Xi())
        throw Exception(Formater(SRapportTableIntrouvable, {nom}));
    const int32_t nombre = AFormateur.LireLongInt();
    // Each Ident takes four bytes: a count beyond what the stream holds is refused before allocating.
    if (nombre < 0 ||
        static_cast<uint64_t>(nombre) * 4 > static_cast<uint64_t>(AFormateur.GetFlux().GetTaille()))
        throw Exception(Formater(SRapportNombreInvalide, {nombre}));
    std::vector<uint32_t> numeros;
    numeros.reserve(static_cast<size_t>(nombre));
    for (int32_t i = 0; i < nombre; ++i)
        numeros.push_back(zez->Xi()->NumeroDIdentExistant(AFormateur.LireLongWord()));
    FXiListe = zez->Xi();
    FNumerosArticles = std::move(numeros);
}

// ---- Options ----

TImplOptionsVerification::TImplOptionsVerification(TypeOptionsVerification AOptions,
                                                   std::vector<TRef<TRapportVerification>> ARapports)
    : FOptions(AOptions), FRapports(std::move(ARapports)) {
    if (FRapports.empty())
        return;
    FOptions |= ovAvecRapports;
    for (const auto& r : FRapports)
        if (r && !FRapportsParNom.emplace(r->Nom(), r.Get()).second)
            throw EListError(SDoublonsNonAutorises);
}

TRef<IOptionsVerification>
TImplOptionsVerification::CreerOptions(TypeOptionsVerification AOptions,
                                       std::vector<TRef<TRapportVerification>> ARapports) {
    return Creer<TImplOptionsVerification>(AOptions, std::move(ARapports));
}

TRapportVerification* TImplOptionsVerification::RapportDeNom(const std::string& ANom) {
    if ((FOptions & ovAvecRapports) == 0)
        return nullptr;
    auto it = FRapportsParNom.find(ANom);
    if (it == FRapportsParNom.end())
        throw EListError(Formater(SCleAbsenteDictionnaire, {ANom}));
    return it->second;
}

// ---- Checks ----

std::string TVerificationUnitaire::NomClasse() const {
    return NomSansEspaces(typeid(*this));
}

TRef<IResultat> TVerificationUnitaire::GenerationErreurStandard(const std::string& AInfos) {
    return Creer<TErreur>(AInfos);
}

void TVerificationUnitaire::Init(TBaseXi* ABaseXi, TXiClientServeur_* AXi) {
    FBaseXi = ABaseXi;
    FXiObj = AXi;
}

TRef<IResultat> TVerificationUnitaire::SuppressionArticle(uint32_t ANumeroArticle) {
    try {
        if (!FXiObj)
            throw Exception(SCorrecteurNonInitialise);
        FXiObj->Supprimer(ANumeroArticle);
        return Creer<TErreur>(SSuppressionArticleEffectuee);
    } catch (const std::exception& e) {
        return Creer<TErreur>(Formater(SSuppressionArticleImpossible, {MessageDe(e)}));
    }
}

TRef<IResultat> TVerificationUnitaire::ModificationArticle(uint32_t ANumeroArticle, const void* ARecord) {
    try {
        if (!FXiObj)
            throw Exception(SCorrecteurNonInitialise);
        FXiObj->Modifier(ANumeroArticle, ARecord);
        return Creer<TErreur>(SModificationArticleEffectuee);
    } catch (const std::exception& e) {
        return Creer<TErreur>(Formater(SModificationArticleImpossibleCorrecteur, {MessageDe(e)}));
    }
}

void TVerificationUnitaire::ChainerErreurEtDetruireErreurFille(std::string& AStrErreur,
                                                               TRef<IResultat>& AErreurFille) {
    if (!AStrErreur.empty())
        AStrErreur += "\r\n";
    AStrErreur += MessageCompletResultat(AErreurFille, false, "\r\n");
    AErreurFille = nullptr;
}

TRef<IResultat> TVerificationArticle::GenerationErreurStandard(const std::string& AInfos,
                                                               uint32_t ANumeroArticle) {
    if (ANumeroArticle == 0)
        return {};
    return Creer<TErreur>(AInfos);
}

void TVerificationArticle::Init(TBaseXi* ABaseXi, TXiClientServeur_* AXi) {
    TVerificationUnitaire::Init(ABaseXi, AXi);
    FIgnorerSurServiceVerification = false;
}

TRef<IResultat> TVerificationArticle::Tester(uint32_t, TOptionsVerificationArticle&) {
    return {};
}

TRef<IResultat> TVerificationArticle::Corriger(uint32_t, TOptionsVerificationArticle& AOptions) {
    AOptions.ContinuerCorrection = false;
    return {};
}

TRef<IResultat> TVerificationTable::Tester(TOptionsVerificationArticle&) {
    return {};
}

TRef<IResultat> TVerificationTable::Corriger(TOptionsVerificationArticle& AOptions) {
    AOptions.ContinuerCorrection = false;
    return {};
}

void TVerificationArticles::VerifierLArticleNumero(TVerificationArticle& AVerificateur,
                                                   uint32_t ANumeroArticle,
                                                   TOptionsVerificationArticle& AOptions,
                                                   std::string& AStrErreur) {
    std::string texte;
    AOptions.NombreCorrections = 0;
    AOptions.ContinuerCorrection = true;
    TXiClientServeur_* xi = AVerificateur.XiObj();
    const TypeOptionsVerification options = AOptions.Options();
    while (AOptions.ContinuerCorrection && !AOptions.ArretDemande() && xi &&
           xi->ArticleExiste(ANumeroArticle) && AOptions.NombreCorrections < 3) {
        TRef<IResultat> erreur;
        bool leve = false;
        try {
            erreur = AVerificateur.Tester(ANumeroArticle, AOptions);
        } catch (const std::exception& e) {
            erreur = Creer<TErreur>(SExceptionSurTestVerificateur + MessageDe(e));
            leve = true;
        }
        if (!erreur)
            break;
        TVerificationUnitaire::ChainerErreurEtDetruireErreurFille(texte, erreur);
        if (options & ovArretPremiereErreur) {
            AOptions.SetArretDemande(true);
            break;
        }
        if (leve)
            break;
        if ((options & ovCorrection) == 0) {
            AOptions.ContinuerCorrection = false;
            break;
        }
        ++AOptions.NombreCorrections;
        TRef<IResultat> correction;
        try {
            correction = AVerificateur.Corriger(ANumeroArticle, AOptions);
        } catch (const std::exception& e) {
            correction = Creer<TErreur>(SExceptionSurCorrectionVerificateur + MessageDe(e));
            AOptions.ContinuerCorrection = false;
        }
        if (correction)
            TVerificationUnitaire::ChainerErreurEtDetruireErreurFille(texte, correction);
    }
    if (!texte.empty())
        AjouterLigne(AStrErreur,
                     Formater("%s>%s>%d> %s¤", {AVerificateur.NomClasse(), std::string(xi->NomClasse()),
                                                ANumeroArticle, texte}));
}

// ---- Table verifier ----

std::string TVerificateurTable::NomClasse() const {
    return NomSansEspaces(typeid(*this));
}

std::string TVerificateurTable::ClassXi() const {
    return FXiObj ? std::string(FXiObj->ClasseXi()->Nom) : std::string();
}

void TVerificateurTable::Initialiser() {
    FVerificateursArticles.clear();
    FVerificateursTable.clear();
    FCorrecteursArticles.clear();
}

void TVerificateurTable::AjouterVerificationArticle(std::unique_ptr<TVerificationArticle> AVerification) {
    AVerification->Init(FBaseXi, FXiObj);
    FVerificateursArticles.push_back(std::move(AVerification));
}

void TVerificateurTable::AjouterVerificationArticleAIgnorerSurServiceVerif(
    std::unique_ptr<TVerificationArticle> AVerification) {
    TVerificationArticle* v = AVerification.get();
    AjouterVerificationArticle(std::move(AVerification));
    v->SetIgnorerSurServiceVerification(true);
}

void TVerificateurTable::AjouterVerificationTable(std::unique_ptr<TVerificationTable> AVerification) {
    AVerification->Init(FBaseXi, FXiObj);
    FVerificateursTable.push_back(std::move(AVerification));
}

void TVerificateurTable::AjouterVerificationUnitaire(std::unique_ptr<TVerificationUnitaire> AVerification) {
    if (auto a = dynamic_cast<TVerificationArticle*>(AVerification.get())) {
        AVerification.release();
        AjouterVerificationArticle(std::unique_ptr<TVerificationArticle>(a));
    } else if (auto t = dynamic_cast<TVerificationTable*>(AVerification.get())) {
        AVerification.release();
        AjouterVerificationTable(std::unique_ptr<TVerificationTable>(t));
    }
}

void TVerificateurTable::DeclarerCorrecteurReference(const TRef<ICorrecteurArticle>& ACorrecteur) {
    if (!ACorrecteur || !ACorrecteur->Initialiser(FBaseXi, FXiObj))
        return;
    if (!FCorrecteursArticles.emplace(ACorrecteur->GetChamp(), ACorrecteur).second)
        throw EListError(SDoublonsNonAutorises);
}

std::vector<uint32_t> TVerificateurTable::ArticlesAVerifier(std::span<const uint32_t> AArticles) const {
    if (AArticles.empty())
        return FXiObj->GetNumerosArticles();
    return {AArticles.begin(), AArticles.end()};
}

TRef<IResultat> TVerificateurTable::VerifierReferencements(IOptionsVerification* AOptions,
                                                           std::span<const uint32_t> AArticlesAVerifier,
                                                           TArticlesEnErreurParTable* AArticlesEnErreur) {
    if (!AOptions || !FXiObj)
        return {};
    const TypeOptionsVerification options = AOptions->Options();
    std::string texte;
    std::vector<uint32_t> enErreur;
    for (uint32_t n : ArticlesAVerifier(AArticlesAVerifier)) {
        if (!FXiObj->ArticleExiste(n))
            continue;
        std::vector<TReferencement*> invalides =
            FXiObj->ReferencementsInvalides(TCustomXi::GetPtrContenuArticle(FXiObj, n));
        if (invalides.empty())
            continue;
        if (AArticlesEnErreur)
            enErreur.push_back(n);
        if (texte.empty())
            texte =
                "---------------------------\r\nTABLE " + ClassXi() + "\r\n---------------------------\r\n";
        std::string description;
        if (OptionsLibrairies.debug) {
            description = " :";
            for (size_t i = 0; i < invalides.size(); ++i)
                description += (i == 0 ? " " : ", ") + invalides[i]->ToString();
        }
        texte += Formater(SArticleNumeroReferencement, {n}) + description + "\r\n";
        if (options & ovArretPremiereErreur) {
            AOptions->SetArretDemande(true);
            break;
        }
        if ((options & ovCorrection) == 0 || FCorrecteursArticles.empty())
            continue;
        for (TReferencement* ref : invalides) {
            auto it = FCorrecteursArticles.find(ref->Champ());
            if (it == FCorrecteursArticles.end())
                continue;
            try {
                TRef<IResultat> r = it->second->Corriger(n);
                texte += Formater(SLigneCorrectionReference,
                                  {ref->ToString(), r ? r->GetMessage() : std::string()}) +
                         "\r\n";
            } catch (const std::exception& e) {
                texte +=
                    Formater(SLigneExceptionCorrectionReference, {ref->ToString(), MessageDe(e)}) + "\r\n";
            }
            if (!FXiObj->ArticleExiste(n))
                break;
        }
    }
    if (AArticlesEnErreur && !enErreur.empty()) {
        std::sort(enErreur.begin(), enErreur.end());
        enErreur.erase(std::unique(enErreur.begin(), enErreur.end()), enErreur.end());
        if (!AArticlesEnErreur->emplace(ClassXi(), std::move(enErreur)).second)
            throw EListError(SDoublonsNonAutorises);
    }
    if (texte.empty())
        return {};
    return Creer<TErreur>(texte);
}

TRef<IResultat> TVerificateurTable::VerifierSpecifiques(IOptionsVerification* AOptions,
                                                        std::span<const uint32_t> AArticlesAVerifier,
                                                        std::span<const uint32_t> AArticlesEnErreur) {
    if ((FVerificateursArticles.empty() && FVerificateursTable.empty()) || !AOptions || !FXiObj)
        return {};
    const TypeOptionsVerification options = AOptions->Options();
    TRef<TOptionsVerificationArticle> opt =
        Creer<TOptionsVerificationArticle>(options & ~ovAvecRapports, AOptions->Rapports());
    std::string texte;
    const bool arret = (options & ovArretPremiereErreur) != 0;
    auto resultat = [&texte]() -> TRef<IResultat> {
        if (texte.empty())
            return {};
        return Creer<TErreur>(texte);
    };

    if (!FVerificateursArticles.empty()) {
        const bool mesurer = OptionsLibrairies.database.coutVerificateurs;
        if (mesurer)
            for (auto& v : FVerificateursArticles)
                v->SetTickCount(0);
        int32_t compteur = 0;
        bool finPasse = false;
        for (uint32_t n : ArticlesAVerifier(AArticlesAVerifier)) {
            if (!FXiObj->ArticleExiste(n))
                continue;
            if (std::find(AArticlesEnErreur.begin(), AArticlesEnErreur.end(), n) != AArticlesEnErreur.end()) {
                texte += Formater(SArticleNonVerifieReferencements, {NomClasse(), n}) + "\r\n";
                continue;
            }
            opt->SetArretDemande(false);
            bool articleSuivant = false;
            for (auto& v : FVerificateursArticles) {
                if ((options & ovServiceVerification) && v->IgnorerSurServiceVerification())
                    continue;
                const int64_t debut = mesurer ? LireCompteurMillisecondes() : 0;
                TVerificationArticles::VerifierLArticleNumero(*v, n, *opt, texte);
                if (mesurer)
                    v->SetTickCount(v->TickCount() + LireCompteurMillisecondes() - debut);
                if (DoitCederALUtilisateur(compteur, options))
                    finPasse = true;
                if (opt->ArretDemande()) {
                    if (arret)
                        return resultat();
                    articleSuivant = true;
                    break;
                }
                if (finPasse)
                    break;
            }
            if (finPasse)
                break;
            if (!articleSuivant && !opt->ContinuerArticles)
                break;
        }
    }

    for (auto& v : FVerificateursTable) {
        std::string local;
        opt->NombreCorrections = 0;
        opt->ContinuerCorrection = true;
        // Bounded like the article checks: a correction that never repairs cannot hold the run.
        while (opt->ContinuerCorrection && !opt->ArretDemande() && opt->NombreCorrections < 3) {
            TRef<IResultat> erreur;
            try {
                erreur = v->Tester(*opt);
            } catch (const std::exception& e) {
                TRef<IResultat> ex = Creer<TErreur>(SErreurSurVerificationDeBase + MessageDe(e));
                TVerificationUnitaire::ChainerErreurEtDetruireErreurFille(texte, ex);
                break;
            }
            if (!erreur)
                break;
            TVerificationUnitaire::ChainerErreurEtDetruireErreurFille(texte, erreur);
            if (arret) {
                opt->SetArretDemande(true);
                break;
            }
            if ((options & ovCorrection) == 0) {
                opt->ContinuerCorrection = false;
                break;
            }
            ++opt->NombreCorrections;
            TRef<IResultat> correction;
            try {
                correction = v->Corriger(*opt);
            } catch (const std::exception& e) {
                TRef<IResultat> ex = Creer<TErreur>(SErreurSurCorrectionDeBase + MessageDe(e));
                TVerificationUnitaire::ChainerErreurEtDetruireErreurFille(texte, ex);
                break;
            }
            if (correction)
                TVerificationUnitaire::ChainerErreurEtDetruireErreurFille(texte, correction);
        }
        if (opt->ArretDemande() && arret)
            break;
    }
    return resultat();
}

void TVerificateurTable::CorrigerUnitaire(TFabriqueVerificateurTable AClasse, TBaseXi* ABaseXi,
                                          TXiClientServeur_* AXi,
                                          std::vector<std::unique_ptr<TVerificationUnitaire>> AVerificateurs,
                                          TRef<IResultat>& AErreurMere,
                                          std::span<const uint32_t> AArticlesACorriger) {
    std::unique_ptr<TVerificateurTable> v = AClasse(ABaseXi, AXi, AVerificateurs.empty());
    for (auto& u : AVerificateurs)
        v->AjouterVerificationUnitaire(std::move(u));
    TRef<IOptionsVerification> options = TImplOptionsVerification::CreerOptions(ovCorrection | ovForce);
    TRef<IResultat> resultat = v->VerifierReferencements(options.Get(), AArticlesACorriger, nullptr);
    TRef<IResultat> specifique = v->VerifierSpecifiques(options.Get(), AArticlesACorriger, {});
    if (resultat) {
        if (specifique)
            resultat->AjouterResultat(specifique);
    } else
        resultat = specifique;
    if (!resultat)
        return;
    if (!AErreurMere)
        AErreurMere = Creer<TErreur>(SResumeCorrections);
    AErreurMere->AjouterResultat(resultat);
}

void TVerificateurTable::ChercherCoutMaximum(TVerificationArticle*& AVerificateur, int64_t& AValeurMax,
                                             int32_t& ARang) const {
    for (size_t i = 0; i < FVerificateursArticles.size(); ++i)
        if (FVerificateursArticles[i]->TickCount() > AValeurMax) {
            AVerificateur = FVerificateursArticles[i].get();
            AValeurMax = FVerificateursArticles[i]->TickCount();
            ARang = static_cast<int32_t>(i);
        }
}

void DeclarerClassesVerification_Data() {
    TRapportVerification::DeclarerMetaInfoClasse();
    TRapportVerificationListeNumeros::DeclarerMetaInfoClasse();
}

} // namespace qv
