#include "CommunProduits/data/SerialiseursArticles.h"

#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Resultat.h"
#include "CommunProduits/data/ZezXi.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

constexpr const char* SElementIntrouvable = "Élément introuvable";
constexpr int32_t CTailleNumero = 4;

// The storage name that the table's persistence gives.
std::string NomStockage(TXiClientServeur_* AXi) {
    if (!AXi)
        throw Exception(SSerialiseurSansTable);
    TRef<IPersistanceXi> p = AXi->GetPersistanceXi();
    if (!p)
        throw Exception(SElementIntrouvable);
    return p->GetNomStockage();
}

// The stored table named ANom in the formatter's serialisation context.
TZezXi& ZezXiDuContexte(IFormatter& AFormateur, const std::string& ANom) {
    TRef<IContexteSerialisation> contexte = Supports<IContexteSerialisation>(AFormateur.GetContexte());
    if (!contexte)
        throw Exception(SElementIntrouvable);
    TObjetInterfacable* o = contexte->GetObjet(ANom);
    auto* z = dynamic_cast<TZezXi*>(o);
    if (!z)
        throw EInvalidCast(Formater(SPasUneZezXi, {ANom}));
    return *z;
}

TXiClientServeur_* XiDuContexte(IFormatter& AFormateur, const std::string& ANom) {
    TZezXi& z = ZezXiDuContexte(AFormateur, ANom);
    if (!z.Xi())
        throw Exception(Formater(SZezXiSansTable, {ANom}));
    return z.Xi();
}

void LeverSiErreur(const TRef<IResultat>& AResultat) {
    if (AResultat && AResultat->EstErreur())
        AResultat->CreerException()->Lever();
}

void EcrireSection(IFormatter& AFormateur, std::string_view ANom, std::string_view AValeur) {
    AFormateur.DebutEcritureElement(ANom);
    AFormateur.EcrireString(AValeur);
    AFormateur.FinEcritureElement();
}

uint32_t LireNumero(const void* AValeur) {
    uint32_t n;
    std::memcpy(&n, AValeur, sizeof n);
    return n;
}

void EcrireNumero(void* AValeur, uint32_t ANumero) {
    std::memcpy(AValeur, &ANumero, sizeof ANumero);
}

} // namespace

// ---- TSerialisateurArticle ----

TSerialisateurArticle::TSerialisateurArticle(TXiClientServeur_* AXi)
    : TImplemente(true), FXi(AXi), FSerialiseur(AXi ? AXi->GetSerialiseur() : nullptr) {
    if (!AXi)
        throw EArgumentException(SSerialiseurSansTable);
}

const TypeDescripteurArticle& TSerialisateurArticle::Descripteur() const {
    if (!FXi)
        throw Exception(SSerialiseurSansTable);
    return FXi->Descripteur();
}

int32_t TSerialisateurArticle::GetTaille() {
    return Descripteur().TailleContenu;
}

bool TSerialisateurArticle::EstGere() {
    return Descripteur().Finalisation;
}

TZezXi& TSerialisateurArticle::ZezXi(IFormatter& AFormateur) {
    if (!FZezXi)
        FZezXi = &ZezXiDuContexte(AFormateur, NomStockage(FXi));
    return *FZezXi;
}

void TSerialisateurArticle::EcrireValeur(const void* AValeur, IFormatter& AFormateur,
                                         std::span<const void* const>) {
    TZezXi& z = ZezXi(AFormateur);
    void* travail = z.EnregistrementTravail();
    LeverSiErreur(z.ConvertirMemoireVersStockage(AValeur, travail, CGenreCreation, 0));
    z.EcrireEnregistrement(AFormateur, nullptr, travail);
}

void TSerialisateurArticle::LireValeur(void* AValeur, IFormatter& AFormateur, std::span<const void* const>) {
    TZezXi& z = ZezXi(AFormateur);
    void* travail = z.EnregistrementTravail();
    z.LireEnregistrement(AFormateur, nullptr, travail);
    LeverSiErreur(z.ConvertirStockageVersMemoire(travail, AValeur, CGenreCreation));
}

void TSerialisateurArticle::DecrireType(IFormatter& AFormateur) {
    EcrireSection(AFormateur, "Classe", NomClasse());
    EcrireSection(AFormateur, "NomZezTable", NomStockage(FXi));
}

void TSerialisateurArticle::CopierValeur(const void* ASource, void* ADestination) {
    Descripteur().Copier(ASource, ADestination);
}

void TSerialisateurArticle::ViderValeur(void* AValeur) {
    Descripteur().Vider(AValeur);
}

void TSerialisateurArticle::FinaliserValeur(void* AValeur) {
    Descripteur().Detruire(AValeur);
}

void TSerialisateurArticle::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametre::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireString(NomStockage(FXi));
}

void TSerialisateurArticle::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametre::DeserialiserTout(AFormateur, AFormat);
    const std::string nom = AFormateur.LireString();
    TZezXi& z = ZezXiDuContexte(AFormateur, nom);
    if (!z.Xi())
        throw Exception(Formater(SZezXiSansTable, {nom}));
    FZezXi = &z;
    FXi = z.Xi();
    FSerialiseur = FXi->GetSerialiseur();
}

// ---- TSerialisateurNumeroArticle ----

TSerialisateurNumeroArticle::TSerialisateurNumeroArticle(bool ALiberationAutomatique)
    : TImplemente(CTailleNumero) {
    (void)ALiberationAutomatique; // rebuilt serialisers live by their references
}

TSerialisateurNumeroArticle::TSerialisateurNumeroArticle(TXiClientServeur_* AXi)
    : TImplemente(CTailleNumero), FXi(AXi) {
    if (!AXi)
        throw EArgumentException(SSerialiseurSansTable);
}

void TSerialisateurNumeroArticle::EcrireValeur(const void* AValeur, IFormatter& AFormateur,
                                               std::span<const void* const>) {
    if (!FXi)
        throw Exception(SSerialiseurSansTable);
    AFormateur.EcrireCardinal(FXi->IdentDeNumeroExistant(LireNumero(AValeur)));
}

void TSerialisateurNumeroArticle::LireValeur(void* AValeur, IFormatter& AFormateur,
                                             std::span<const void* const>) {
    if (!FXi)
        throw Exception(SSerialiseurSansTable);
    const uint32_t ident = AFormateur.LireCardinal();
    EcrireNumero(AValeur, FXi->NumeroDIdentExistant(ident));
}

void TSerialisateurNumeroArticle::DecrireType(IFormatter& AFormateur) {
    EcrireSection(AFormateur, "Classe", NomClasse());
    EcrireSection(AFormateur, "NomTable", NomStockage(FXi));
}

void TSerialisateurNumeroArticle::CopierValeur(const void* ASource, void* ADestination) {
    std::memmove(ADestination, ASource, CTailleNumero);
}

void TSerialisateurNumeroArticle::ViderValeur(void* AValeur) {
    std::memset(AValeur, 0, CTailleNumero);
}

void TSerialisateurNumeroArticle::FinaliserValeur(void*) {}

void TSerialisateurNumeroArticle::SerialiserTout(IFormatter& AFormateur,
                                                 TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametreRaw::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireString(NomStockage(FXi));
}

void TSerialisateurNumeroArticle::DeserialiserTout(IFormatter& AFormateur,
                                                   TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametreRaw::DeserialiserTout(AFormateur, AFormat);
    FXi = XiDuContexte(AFormateur, AFormateur.LireString());
}

// ---- TSerialisateurNumeroEtGenreArticle ----

TSerialisateurNumeroEtGenreArticle::TSerialisateurNumeroEtGenreArticle(bool ALiberationAutomatique)
    : TImplemente(CTailleNumero) {
    (void)ALiberationAutomatique;
}

TSerialisateurNumeroEtGenreArticle::TSerialisateurNumeroEtGenreArticle(
    std::span<TXiClientServeur_* const> ATables, int32_t ADernier)
    : TImplemente(CTailleNumero) {
    const size_t n = ADernier < 0 ? 0 : std::min(ATables.size(), static_cast<size_t>(ADernier) + 1);
    FTables.assign(ATables.begin(), ATables.begin() + static_cast<std::ptrdiff_t>(n));
}

TXiClientServeur_* TSerialisateurNumeroEtGenreArticle::Table(uint8_t AGenre) const {
    if (AGenre >= FTables.size())
        throw ERangeError(
            Formater(SGenreHorsTables, {static_cast<int32_t>(AGenre), static_cast<int32_t>(FTables.size())}));
    return FTables[AGenre];
}

void TSerialisateurNumeroEtGenreArticle::EcrireValeur(const void* AValeur, IFormatter& AFormateur,
                                                      std::span<const void* const> ACouples) {
    if (ACouples.empty() || !ACouples[0])
        throw EArgumentException(SGenreAbsent);
    const uint8_t genre = *static_cast<const uint8_t*>(ACouples[0]);
    TXiClientServeur_* t = Table(genre);
    const uint32_t numero = LireNumero(AValeur);
    const uint32_t valeur = t ? t->IdentDeNumeroExistant(numero) : numero;
    AFormateur.EcrireByte(genre);
    AFormateur.EcrireCardinal(valeur);
}

void TSerialisateurNumeroEtGenreArticle::LireValeur(void* AValeur, IFormatter& AFormateur,
                                                    std::span<const void* const>) {
    const uint8_t genre = AFormateur.LireByte();
    const uint32_t valeur = AFormateur.LireCardinal();
    TXiClientServeur_* t = Table(genre);
    EcrireNumero(AValeur, t ? t->NumeroDIdentExistant(valeur) : valeur);
}

void TSerialisateurNumeroEtGenreArticle::DecrireType(IFormatter& AFormateur) {
    EcrireSection(AFormateur, "Classe", NomClasse());
    AFormateur.DebutEcritureElement("Tables");
    for (TXiClientServeur_* t : FTables)
        EcrireSection(AFormateur, "Table", t ? NomStockage(t) : std::string("NIL"));
    AFormateur.FinEcritureElement();
}

void TSerialisateurNumeroEtGenreArticle::CopierValeur(const void* ASource, void* ADestination) {
    std::memmove(ADestination, ASource, CTailleNumero);
}

void TSerialisateurNumeroEtGenreArticle::ViderValeur(void* AValeur) {
    std::memset(AValeur, 0, CTailleNumero);
}

void TSerialisateurNumeroEtGenreArticle::FinaliserValeur(void*) {}

void TSerialisateurNumeroEtGenreArticle::SerialiserTout(IFormatter& AFormateur,
                                                        TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametreRaw::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireInteger(static_cast<int32_t>(FTables.size()));
    for (TXiClientServeur_* t : FTables)
        AFormateur.EcrireString(t ? NomStockage(t) : std::string());
}

void TSerialisateurNumeroEtGenreArticle::DeserialiserTout(IFormatter& AFormateur,
                                                          TypeClasseFormatSerialisation AFormat) {
    TSerialisateurParametreRaw::DeserialiserTout(AFormateur, AFormat);
    const int32_t n = AFormateur.LireInteger();
    // One entry per kind of one byte: anything else is not a stream of this class.
    if (n < 0 || n > 256)
        throw EReadError(SErreurLectureFlux);
    std::vector<TXiClientServeur_*> tables;
    tables.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const std::string nom = AFormateur.LireString();
        tables.push_back(nom.empty() ? nullptr : XiDuContexte(AFormateur, nom));
    }
    FTables = std::move(tables);
}

void DeclarerSerialiseursArticles() {
    TSerialisateurArticle::DeclarerMetaInfoClasse();
    TSerialisateurNumeroArticle::DeclarerMetaInfoClasse();
    TSerialisateurNumeroEtGenreArticle::DeclarerMetaInfoClasse();
}

} // namespace qv
