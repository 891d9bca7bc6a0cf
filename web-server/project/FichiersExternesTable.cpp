#include "web-server/project/FichiersExternesTable.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/security/Hachage.h"

#include <algorithm>
#include <cctype>

namespace qv {

const char* const NomsReservesWindows[22] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                             "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                             "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

namespace {

inline constexpr const char* SAucuneGestionFichierPhysique = "Aucune gestion physique des fichiers externes";

// Control characters, the double quote, <, > and |.
void VerifierCaracteresChemin(const std::string& AChemin) {
    for (unsigned char c : AChemin)
        if (c < 32 || c == '"' || c == '<' || c == '>' || c == '|')
            throw EArgumentException(SCaracteresNonValidesChemin);
}

} // namespace

std::string NomFichierCheminRelatif(const std::string& ACheminRelatif) {
    const size_t p = ACheminRelatif.find_last_of("\\:");
    return p == std::string::npos ? ACheminRelatif : ACheminRelatif.substr(p + 1);
}

bool EstNomReserveWindows(const std::string& ACheminRelatif) {
    const size_t p = ACheminRelatif.find_last_of("\\/:");
    std::string nom = p == std::string::npos ? ACheminRelatif : ACheminRelatif.substr(p + 1);
    if (const size_t point = nom.rfind('.'); point != std::string::npos)
        nom.resize(point);
    if (nom.size() > 4)
        return false;
    for (char& c : nom)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::any_of(std::begin(NomsReservesWindows), std::end(NomsReservesWindows),
                       [&](const char* ANom) { return nom == ANom; });
}

// ---- Table ----

TXiFichierExterne::TXiFichierExterne() : FParGenreEtChemin(CreerIndex(true, {"Genre", "CheminRelatif_"})) {}

IGestionFichierPhysiqueFichierExterne& TXiFichierExterne::Gestion() const {
    if (!FGestionFichierPhysique)
        throw Exception(SAucuneGestionFichierPhysique);
    return *FGestionFichierPhysique;
}

uint32_t TXiFichierExterne::ChercherNumero(uint32_t AGenre, const std::string& ACheminRelatif) {
    TypeFichierExterne cle;
    cle.Genre = AGenre;
    cle.CheminRelatif_ = ACheminRelatif;
    return FParGenreEtChemin->ChercherNumero(cle);
}

bool TXiFichierExterne::TrouverNumero(uint32_t AGenre, const std::string& ACheminRelatif, uint32_t& ANumero) {
    ANumero = ChercherNumero(AGenre, ACheminRelatif);
    return ANumero != 0;
}

uint32_t TXiFichierExterne::GetGenre(uint32_t ANumero) const {
    TypeFichierExterne f;
    return LireArticle(ANumero, f) ? f.Genre : 0;
}

std::vector<uint8_t> TXiFichierExterne::GetChecksum(uint32_t ANumero) const {
    TypeFichierExterne f;
    return LireArticle(ANumero, f) ? f.Checksum : std::vector<uint8_t>();
}

std::string TXiFichierExterne::GetNomFichier(uint32_t ANumero) const {
    TypeFichierExterne f;
    return LireArticle(ANumero, f) ? NomFichierCheminRelatif(f.CheminRelatif_) : std::string();
}

int32_t TXiFichierExterne::GetRang(uint32_t ANumero) {
    if (!ArticleExiste(ANumero))
        return 0;
    return FParGenreEtChemin->RangDeNumero(ANumero);
}

std::vector<uint32_t> TXiFichierExterne::GetNumerosDuGenre(uint32_t AGenre) {
    TypeFichierExterne cle;
    cle.Genre = AGenre;
    return FParGenreEtChemin->ChercherNumeros(cle, 1);
}

bool TXiFichierExterne::ContenuModifie(uint32_t ANumero, const TypeFichierExterne& AFichier) const {
    TypeFichierExterne f;
    if (!LireArticle(ANumero, f))
        return true;
    if (AFichier.Taille <= 0 || AFichier.Checksum.empty())
        return false;
    return !(AFichier.Taille == f.Taille && AFichier.Checksum == f.Checksum);
}

bool TXiFichierExterne::CheminRelatifModifie(uint32_t ANumero, const TypeFichierExterne& AFichier) const {
    TypeFichierExterne f;
    if (!LireArticle(ANumero, f))
        return false;
    int32_t comparaison = 0;
    ComparerChainesSansCasse(f.CheminRelatif_, AFichier.CheminRelatif_, comparaison);
    return comparaison != 0;
}

bool TXiFichierExterne::ContenuCorrespond(const std::vector<uint8_t>& AContenu, const TypeFichierExterne& AFichier) {
    return static_cast<int64_t>(AContenu.size()) == AFichier.Taille && HacherMD5(AContenu) == AFichier.Checksum;
}

bool TXiFichierExterne::CheminRelatifDisponible(const std::string& ACheminRelatif, uint32_t AGenre,
                                                bool AVerifierFichierPhysique) {
    VerifierCaracteresChemin(ACheminRelatif);
    if (EstNomReserveWindows(ACheminRelatif))
        return false;
    TypeFichierExterne f;
    f.Genre = AGenre;
    f.CheminRelatif_ = ACheminRelatif;
    f.Ident = IdentSuivant();
    if (!HooksRefusantAjout(&f).empty())
        return false;
    return !(AVerifierFichierPhysique && Gestion().FichierExiste(0, AGenre, ACheminRelatif));
}

void TXiFichierExterne::ModifierGenre(uint32_t ANumero, uint32_t AGenre, bool ANecessiteModifFichierPhysique) {
    TypeFichierExterne f;
    if (!LireArticle(ANumero, f))
        qv::Creer<TResultatBaseArticleInexistant>()->CreerException()->Lever();
    const uint32_t ancienGenre = f.Genre;
    f.Genre = AGenre;
    Modifier(ANumero, f);
    if (ANecessiteModifFichierPhysique)
        Gestion().NoterModificationEmplacement(ANumero, ancienGenre, f.CheminRelatif_);
}

void TXiFichierExterne::ModifierCheminRelatif(uint32_t ANumero, const std::string& ACheminRelatif,
                                              bool AAutoriserRenommageFichier) {
    TypeFichierExterne f;
    if (!LireArticle(ANumero, f))
        qv::Creer<TResultatBaseArticleInexistant>()->CreerException()->Lever();
    const size_t p = ACheminRelatif.find_last_of("\\:");
    const std::string dossier = p == std::string::npos ? std::string() : ACheminRelatif.substr(0, p + 1);
    std::string nom = p == std::string::npos ? ACheminRelatif : ACheminRelatif.substr(p + 1);
    if (AAutoriserRenommageFichier)
        while (!CheminRelatifDisponible(dossier + nom, f.Genre, false))
            nom.insert(nom.begin(), '_');
    const std::string ancien = f.CheminRelatif_;
    f.CheminRelatif_ = dossier + nom;
    Modifier(ANumero, f);
    Gestion().NoterModificationEmplacement(ANumero, f.Genre, ancien);
}

bool TXiFichierExterne::ModificationsEmplacementEnAttente() {
    return Gestion().ModificationsEmplacementEnAttente();
}

std::vector<std::string> TXiFichierExterne::AppliquerModificationsEmplacement(bool ANePasRenommerRacine) {
    IGestionFichierPhysiqueFichierExterne& gestion = Gestion();
    std::vector<TypeApplicationModifEmplacementFichierPhysique> modifications;
    for (const auto& [numero, ancien] : gestion.ExtraireModificationsEmplacement()) {
        TypeFichierExterne f;
        if (!LireArticle(numero, f))
            continue; // the article was deleted since
        TypeApplicationModifEmplacementFichierPhysique m;
        m.AncienCheminRelatif = ancien.AncienCheminRelatif;
        m.AncienCheminRacine = ancien.AncienCheminRacine;
        m.AncienCheminSousRepertoire = ancien.AncienCheminSousRepertoire;
        m.Numero = numero;
        m.NouveauGenre = f.Genre;
        m.NouveauCheminRelatif = f.CheminRelatif_;
        modifications.push_back(std::move(m));
    }
    return gestion.AppliquerModificationsEmplacement(ANePasRenommerRacine, modifications);
}

bool TXiFichierExterne::ModificationFichierPhysiqueAutorisee() {
    return FControleurModificationFichierPhysique && FControleurModificationFichierPhysique->ModificationAutorisee();
}

// ---- Store ----

void TXiFichierExterne::InitialiserGestionFichierPhysique(const std::string& ACheminBase) {
    if (FGestionFichierPhysique)
        FGestionFichierPhysique->Initialiser(ACheminBase);
}

std::string TXiFichierExterne::GetRepertoireTransactions() {
    return Gestion().GetRepertoireTransactions();
}

std::vector<uint32_t> TXiFichierExterne::GetGenresAvecOptions(TypeOptionsGenreFichierExterne AOptions) {
    return Gestion().GetGenresAvecOptions(AOptions);
}

bool TXiFichierExterne::ExisteGenreASynchroniser() {
    return !GetGenresAvecOptions(OptionsGenre({OGFEX_ASynchroniser})).empty();
}

bool TXiFichierExterne::EstASynchroniser(uint32_t ANumero) {
    TypeFichierExterne f;
    return LireArticle(ANumero, f) && Gestion().EstGenreASynchroniser(f.Genre);
}

std::string TXiFichierExterne::GetCheminFichierPhysique(uint32_t ANumero, bool AComplet) {
    TypeFichierExterne f;
    if (!LireArticle(ANumero, f))
        return {};
    return Gestion().GetCheminFichierPhysique(ANumero, f.Genre, f.CheminRelatif_, AComplet);
}

bool TXiFichierExterne::CheminFichierPhysiqueEgal(uint32_t ANumero, const std::string& AChemin, bool& AEgal) {
    AEgal = GetCheminFichierPhysique(ANumero, false) == AChemin;
    return true;
}

TDateTime TXiFichierExterne::GetDateModificationFichierPhysique(uint32_t ANumero) {
    TypeFichierExterne f;
    if (!FGestionFichierPhysique || !LireArticle(ANumero, f))
        return 0;
    return FGestionFichierPhysique->GetDateModification(ANumero, f.Genre, f.CheminRelatif_);
}

uint8_t TXiFichierExterne::GetEtatFichierPhysique(uint32_t ANumero) {
    TypeFichierExterne f;
    if (!LireArticle(ANumero, f))
        return 0;
    return Gestion().GetEtatFichier(ANumero, f.Genre, f.CheminRelatif_, f.Taille, f.Checksum);
}

bool TXiFichierExterne::FichierPhysiqueSynchronise(uint32_t ANumero) {
    return (GetEtatFichierPhysique(ANumero) & 3) == 3;
}

bool TXiFichierExterne::FichierPhysiqueExiste(uint32_t ANumero) {
    TypeFichierExterne f;
    return LireArticle(ANumero, f) && Gestion().FichierExiste(ANumero, f.Genre, f.CheminRelatif_);
}

bool TXiFichierExterne::FichierPhysiqueExisteParChemin(uint32_t AGenre, const std::string& ACheminRelatif) {
    return Gestion().FichierExiste(0, AGenre, ACheminRelatif);
}

std::vector<uint8_t> TXiFichierExterne::LireContenuFichier(uint32_t ANumero, bool ASansVerification) {
    TypeFichierExterne f;
    if (!LireArticle(ANumero, f))
        LeverErreurFichierExterne(CRFEX_ArticleInexistant);
    TDateTime date = 0;
    return Gestion().LireContenu(ANumero, f.Genre, f.CheminRelatif_, f.Taille, f.Checksum, ASansVerification, false,
                                 date);
}

std::vector<uint8_t> TXiFichierExterne::LireContenuFichierAvecDate(uint32_t ANumero, bool ASansVerification,
                                                                   TDateTime& ADateModification,
                                                                   std::string& ACheminRelatif) {
    TypeFichierExterne f;
    if (!LireArticle(ANumero, f))
        LeverErreurFichierExterne(CRFEX_ArticleInexistant);
    ACheminRelatif.clear();
    std::vector<uint8_t> r = Gestion().LireContenu(ANumero, f.Genre, f.CheminRelatif_, f.Taille, f.Checksum,
                                                   ASansVerification, true, ADateModification);
    if (!r.empty())
        ACheminRelatif = f.CheminRelatif_;
    return r;
}

void TXiFichierExterne::CalculerTailleEtChecksum(uint32_t ANumero, int64_t& ATaille, std::vector<uint8_t>& AChecksum) {
    const std::vector<uint8_t> contenu = LireContenuFichier(ANumero, true);
    ATaille = static_cast<int64_t>(contenu.size());
    AChecksum = HacherMD5(contenu);
}

void TXiFichierExterne::EcrireContenuFichier(uint32_t ANumero, const TypeFichierExterne& AFichier,
                                             const std::vector<uint8_t>& AContenu) {
    Gestion().EcrireContenu(ANumero, AFichier.Genre, AFichier.CheminRelatif_, AContenu);
}

void TXiFichierExterne::EcrireContenuParChemin(uint32_t AGenre, const std::string& ACheminRelatif,
                                               const std::vector<uint8_t>& AContenu) {
    Gestion().EcrireContenu(0, AGenre, ACheminRelatif, AContenu);
}

bool TXiFichierExterne::SupprimerFichierPhysique(uint32_t ANumero) {
    TypeFichierExterne f;
    return LireArticle(ANumero, f) && Gestion().SupprimerFichier(ANumero, f.Genre, f.CheminRelatif_);
}

bool TXiFichierExterne::RenommerFichierPhysique(uint32_t AGenre, const std::string& AAncienCheminRelatif,
                                                const std::string& ANouveauCheminRelatif) {
    return Gestion().RenommerFichier(AGenre, AAncienCheminRelatif, ANouveauCheminRelatif);
}

void TXiFichierExterne::SupprimerFichiersObsoletes() {
    IGestionFichierPhysiqueFichierExterne& gestion = Gestion();
    for (uint32_t genre :
         gestion.GetGenresAvecOptions(OptionsGenre({OGFEX_ASynchroniser, OGFEX_SuppressionFichiersObsoletes}))) {
        std::set<std::string> aConserver;
        for (uint32_t n : GetNumerosDuGenre(genre))
            aConserver.insert(GetCheminFichierPhysique(n, false));
        gestion.SupprimerFichiersObsoletes(genre, aConserver);
    }
}

// ---- Conversion utility ----

void TUtilitaireConversionFichiersExternes::ModifierGenre(uint32_t ANumeroFichierExterne, uint32_t AGenre,
                                                          bool ANecessiteModifFichierPhysique) {
    FTableFichierExterne->ModifierGenre(ANumeroFichierExterne, AGenre, ANecessiteModifFichierPhysique);
}

void TUtilitaireConversionFichiersExternes::ModifierCheminRelatif(uint32_t ANumeroFichierExterne,
                                                                  const std::string& ACheminRelatif,
                                                                  bool AAutoriserRenommageFichier) {
    FTableFichierExterne->ModifierCheminRelatif(ANumeroFichierExterne, ACheminRelatif, AAutoriserRenommageFichier);
}

void TUtilitaireConversionFichiersExternes::AppliquerModifFichierExterneSurConversion(bool ANePasRenommerRacine) {
    const std::vector<std::string> messages = FTableFichierExterne->AppliquerModificationsEmplacement(ANePasRenommerRacine);
    TRef<IAdminJournalEvenement> journal;
    if (FBaseXi && FBaseXi->GetExtensions())
        FBaseXi->GetExtensions()->TryGet(journal);
    if (!journal)
        return;
    for (const std::string& m : messages)
        journal->AjouterEvenement({"BASE"}, 2, m);
}

// ---- Stored layouts ----

namespace {

void VersMemoire(const TypeZezFichierExterneCP& AStocke, TypeFichierExterne& AMemoire) {
    AMemoire.Ident = AStocke.Ident;
    AMemoire.Genre = AStocke.Genre;
    AMemoire.CheminRelatif_ = AStocke.CheminRelatif;
    AMemoire.Taille = AStocke.Taille.Valeur;
}

void VersStockage(const TypeFichierExterne& AMemoire, TypeZezFichierExterneCP& AStocke) {
    AStocke.Ident = AMemoire.Ident;
    AStocke.Genre = AMemoire.Genre;
    AStocke.CheminRelatif = AMemoire.CheminRelatif_;
    AStocke.Taille.Valeur = AMemoire.Taille;
    AStocke.Checksum.Valeur = AMemoire.Checksum;
}

} // namespace

TZezFichierExterneCP::TZezFichierExterneCP(const TParametresZezXi& AParametres)
    : TZezXiTransType(AParametres), FTableFichierExterne(dynamic_cast<TXiFichierExterne*>(AParametres.Xi)) {}

TZezFichierExterneCP::~TZezFichierExterneCP() {
    Detacher();
}

void TZezFichierExterneCP::Initialiser() {
    TZezXiTransType::Initialiser();
    if (TZezBase* base = ZezBase(); base && !FAbonne) {
        base->GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Abonner({&SurEvenement, this});
        FAbonne = true;
    }
}

void TZezFichierExterneCP::Detacher() {
    if (FAbonne) {
        ZezBase()->GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Desabonner({&SurEvenement, this});
        FAbonne = false;
    }
    TZezXiTransType::Detacher();
}

void TZezFichierExterneCP::SurEvenement(void* AObjet, TZezBase*, TypeEvenementZezBase AEvenement) {
    if (AEvenement == evt_FinLectureBase)
        static_cast<TZezFichierExterneCP*>(AObjet)->ApresLectureBase();
}

TRef<IResultat> TZezFichierExterneCP::ApresLecture() {
    TRef<IResultat> r = TZezXiTransType::ApresLecture();
    IInfosZezBase* infos = InfosZezBase();
    if (!infos || (infos->GetEtats() >> CEtatLectureFlux) & 1u)
        return r;
    // A base that needs no conversion may hold file operations of transactions that did not end.
    if (TypeVersion(infos->GetVersionFichier(), 2, false) == TypeVersion(infos->GetVersionApplication(), 2, false))
        if (TBaseXi* base = BaseXi()) {
            TRef<IServiceFichierExterne> service;
            if (base->TryGetService(service))
                service->RollBack();
        }
    return r;
}

void TZezFichierExterneCP::ApresLectureBase() {
    TZezBase* zez = ZezBase();
    TBaseXi* base = BaseXi();
    if (!zez || !base || !FTableFichierExterne || (zez->Options() & COptionBaseDetachee))
        return;
    TRef<IServiceFichierExterne> service;
    if (!base->TryGetService(service))
        return;
    if (FTableFichierExterne->GestionFichierPhysique() && FTableFichierExterne->ModificationsEmplacementEnAttente()) {
        TRef<IInformationApplication> info = zez->GetInformationApplication();
        // In the HTTP server the root folder of the old path is kept.
        const bool nePasRenommerRacine = info && info->GetGenreApplication() == GAI_ServeurHttp;
        TUtilitaireConversionFichiersExternes(FTableFichierExterne, base)
            .AppliquerModifFichierExterneSurConversion(nePasRenommerRacine);
    }
    service->SupprimerRollBackInformations();
}

TRef<IResultat> TZezFichierExterneCP::ConvertirVersMemoire(TypeZezFichierExterneCP& AStocke,
                                                           TypeFichierExterne* AMemoire, uint8_t) {
    if (AMemoire) {
        VersMemoire(AStocke, *AMemoire);
        AMemoire->Checksum = AStocke.Checksum.Valeur;
    }
    return {};
}

TRef<IResultat> TZezFichierExterneCP::ConvertirVersStockage(const TypeFichierExterne& AMemoire,
                                                            TypeZezFichierExterneCP& AStocke, uint8_t, uint32_t) {
    VersStockage(AMemoire, AStocke);
    return {};
}

TRef<IResultat> TZezFichierExterneCPAvant2025::ConvertirMemoireVersStockage(const void* AMemoire, void* AStocke,
                                                                           uint8_t, uint32_t) {
    auto& stocke = *static_cast<TypeZezFichierExterneCP*>(AStocke);
    stocke = {};
    VersStockage(*static_cast<const TypeFichierExterne*>(AMemoire), stocke);
    stocke.Checksum.Valeur = OctetsVersHexaUtf8(stocke.Checksum.Valeur);
    return {};
}

TRef<IResultat> TZezFichierExterneCPAvant2025::ConvertirVersMemoire(TypeZezFichierExterneCP& AStocke,
                                                                    TypeFichierExterne* AMemoire, uint8_t) {
    if (AMemoire) {
        VersMemoire(AStocke, *AMemoire);
        AMemoire->Checksum = HexaVersOctets(std::string(AStocke.Checksum.Valeur.begin(), AStocke.Checksum.Valeur.end()));
    }
    return {};
}

} // namespace qv
