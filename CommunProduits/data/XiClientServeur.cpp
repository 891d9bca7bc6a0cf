#include "CommunProduits/data/XiClientServeur.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/data/Referencements.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace qv {

namespace {

// A scratch record of the table, given back whatever happens.
class TArticleTemporaire {
public:
    explicit TArticleTemporaire(TCustomXi* AXi) : FXi(AXi), FContenu(AXi->AllouerArticle()) {}
    ~TArticleTemporaire() { FXi->LibererArticle(FContenu); }
    TArticleTemporaire(const TArticleTemporaire&) = delete;
    TArticleTemporaire& operator=(const TArticleTemporaire&) = delete;
    void* Contenu() const noexcept { return FContenu; }

private:
    TCustomXi* FXi;
    void* FContenu;
};

std::string HexaOctets(const void* AContenu, int32_t ATaille) {
    static constexpr char chiffres[] = "0123456789ABCDEF";
    std::string r;
    const auto* o = static_cast<const uint8_t*>(AContenu);
    for (int32_t i = 0; i < ATaille; ++i) {
        r += " $";
        r += chiffres[o[i] >> 4];
        r += chiffres[o[i] & 15];
    }
    return r;
}

} // namespace

// ---- Exceptions ----

namespace {
std::string MessageReferencementInvalide(const std::vector<TReferencement*>& AReferencements) {
    std::string m = SErreurReferencement;
    if (OptionsLibrairies.debug) {
        m += " :";
        bool premier = true;
        for (TReferencement* r : AReferencements) {
            m += premier ? " " : ", ";
            premier = false;
            m += r->ToString();
        }
    }
    return m;
}
} // namespace

EExceptionReferencementInvalide::EExceptionReferencementInvalide(std::vector<TReferencement*> AReferencements)
    : EOperationImpossibleCS(MessageReferencementInvalide(AReferencements)),
      FReferencements(std::move(AReferencements)) {}

EExceptionReferencementArticleSurSuppression::EExceptionReferencementArticleSurSuppression(
    TXiClientServeur_* ATable, uint32_t ANumeroArticle)
    : EOperationImpossibleCS(SSuppressionArticleReference), FTable(ATable), FNumeroArticle(ANumeroArticle) {
    if (!OptionsLibrairies.debug || !ATable)
        return;
    std::string m = SSuppressionArticleReference;
    m += " :";
    bool premier = true;
    for (TReferencement* r : ATable->Referencants()) {
        const std::vector<uint32_t> numeros = r->ListeNumerosReferencant(ATable, ANumeroArticle, true);
        if (numeros.empty())
            continue;
        m += premier ? " " : ", ";
        premier = false;
        m += r->ToStringAvecNumeros(numeros);
        FReferencements.push_back(r);
    }
    SetMessage(std::move(m));
}

EExceptionCreationImpossible::EExceptionCreationImpossible(const TXiClientServeur_* ATable)
    : EOperationImpossibleCS(OptionsLibrairies.debug && ATable
                                 ? std::string(SCreationArticleImpossible) + "\n\r" + ATable->NomClasse()
                                 : std::string(SCreationArticleImpossible)) {}

EExceptionIdentsEpuises::EExceptionIdentsEpuises(const TXiClientServeur_* ATable)
    : EOperationImpossibleCS(Formater(SIdentsEpuises, {ATable ? ATable->NomClasse() : "NIL"})) {}

TRef<IChiffreur> TComparateurChaineChiffreeXi::GetChiffreur() {
    return FXi ? FXi->GetChiffreur(FSensibiliteDonnees) : TRef<IChiffreur>();
}

// ---- Construction ----

const TInfoClasse& TXiClientServeur_::InfoClasse() noexcept {
    static const TInfoClasse info{"TXiClientServeur_", &ClasseObjetInterfacable()};
    return info;
}

TXiClientServeur_::TXiClientServeur_(const TypeDescripteurArticle& ADescripteur,
                                     TypeModeIndexation AModeIndexParIdent,
                                     TCreateurIndexParIdent ACreateurIndexParIdent)
    : TImplemente(ADescripteur), FModeIndexParIdent(AModeIndexParIdent) {
    if (!ADescripteur.TypeInfo || ADescripteur.TypeInfo->Kind != TypeKindChamp::tkRecord)
        return;
    const TInfoChamp* c = GetInfosChamps().GetInfoChamp("Ident");
    if (c && !c->Parent() && c->EstDeType<uint32_t>()) {
        FChampIdent = c;
        FOffsetIdent = c->Offset();
    }
    if (FChampIdent && AModeIndexParIdent != modeNonIndexe && ACreateurIndexParIdent)
        FIndexParIdent_ = ACreateurIndexParIdent(this, AModeIndexParIdent == modeUnique);
    // Encrypted strings compare by their clear texts, through this table's base cipher.
    TRef<IComparateurNonType> normal;
    TRef<IComparateurNonType> sensible;
    for (TInfoChamp* champ : GetInfosChamps().GetListeChamps()) {
        if (champ->Comparateur())
            continue;
        if (champ->EstDeType<TypeChaineChiffree>()) {
            if (!normal)
                normal = qv::Creer<TComparateurChaineChiffreeXi>(this, SD_Normale);
            champ->SetComparateur(normal);
        } else if (champ->EstDeType<TypeChaineChiffreeSensible>()) {
            if (!sensible)
                sensible = qv::Creer<TComparateurChaineChiffreeXi>(this, SD_Sensible);
            champ->SetComparateur(sensible);
        }
    }
}

namespace {
// Names the Ident index's key in its text as a field comparer over "Ident" would.
class TTexteCleIdent final : public TObjetPossedeIndex {
public:
    explicit TTexteCleIdent(std::string ANom) : FNom(std::move(ANom)) {}
    std::string ToString() const override { return "[" + FNom + "]"; }

private:
    std::string FNom;
};
} // namespace

TXiClientServeur_::TCleIdent TXiClientServeur_::CleIdent() const {
    TCleIdent r;
    r.Champs = {const_cast<TInfoChamp*>(FChampIdent)};
    r.Comparaison = [o = FOffsetIdent](const void* A, const void* B, int32_t) {
        uint32_t a, b;
        std::memcpy(&a, static_cast<const char*>(A) + o, sizeof a);
        std::memcpy(&b, static_cast<const char*>(B) + o, sizeof b);
        return a < b ? -1 : (b < a ? 1 : 0);
    };
    r.Texte = std::make_unique<TTexteCleIdent>(FChampIdent->NomChamp());
    r.Prefixe = {&detail::PrefixeMembre<uint32_t>, FOffsetIdent, &detail::PrefixeMembreExact<uint32_t>, true};
    return r;
}

TIndexComparaison_* TXiClientServeur_::CreerIndexParIdentNonType(TXiClientServeur_* AXi, bool AUnique) {
    return CreerIndexParIdentDe<TIndexComparaison_>(AXi, AUnique);
}

TXiClientServeur_::~TXiClientServeur_() {
    // The references outlive whichever of their tables goes first: make them forget this one.
    for (const TRef<TReferencement>& r : FReferencements)
        r->OublierOwner();
    for (const TRef<TReferencement>& r : FReferencants)
        r->OublierTable(this);
    FReferencements.clear();
    FReferencants.clear();
}

// ---- Snapshot ----

void TXiClientServeur_::CopierEtat(TCopieXi& ACopie) const {
    TCustomXi::CopierEtat(ACopie);
    static_cast<TCopieXiCS&>(ACopie).DernierIdent = FDernierIdent;
}

void TXiClientServeur_::RestaurerEtat(const TCopieXi& ACopie) {
    TCustomXi::RestaurerEtat(ACopie);
    FDernierIdent = static_cast<const TCopieXiCS&>(ACopie).DernierIdent;
}

// ---- Verified write operations ----

uint32_t TXiClientServeur_::Creer(void* ARecord) {
    VerifierReferences(ARecord);
    if (FPersistance) {
        const uint32_t n = FPersistance->Creer(ARecord);
        if (n != 0 && GereIdents())
            AffecterIdent(ARecord, GetIdent(n));
        return n;
    }
    if (!GereIdents()) {
        const uint32_t n = AjouterArticle(ARecord);
        if (n == 0)
            throw EExceptionCreationImpossible(this);
        return n;
    }
    const uint32_t ancienIdent = IdentDeContenu(ARecord);
    const uint32_t ident = ProchainIdent();
    AffecterIdent(ARecord, ident);
    uint32_t n = 0;
    try {
        n = AjouterArticle(ARecord);
    } catch (...) {
        --FDernierIdent;
        AffecterIdent(ARecord, ancienIdent);
        throw;
    }
    if (n != 0)
        return n;
    // Refused by a hook: the next creation gives the same Ident again.
    --FDernierIdent;
    AffecterIdent(ARecord, ancienIdent);
    throw EExceptionCreationImpossible(this);
}

void TXiClientServeur_::Modifier(uint32_t ANumero, const void* ARecord) {
    VerifierModification(ANumero, ARecord);
    if (FPersistance) {
        FPersistance->Modifier(ANumero, ARecord);
        return;
    }
    if (!ModifierArticleVerifie(ANumero, ARecord, omvReferencesModifieesVerifiees))
        throw EExceptionModificationImpossible();
}

void TXiClientServeur_::Supprimer(std::span<const uint32_t> ANumeros) {
    VerifierSuppression(ANumeros);
    if (FPersistance) {
        FPersistance->Supprimer(ANumeros);
        return;
    }
    // An absent number deletes nothing silently; a hook's refusal is not a success.
    if (!SupprimerArticles(ANumeros) && DerniereErreur() == cResultatSuppressionRefusee)
        throw EExceptionSuppressionImpossible();
}

bool TXiClientServeur_::ModifierArticleVerifie(uint32_t ANumero, const void* ARecord,
                                               TypeOptionsModificationVerifiee AOptions) {
    if (const void* actuel = GetPtrContenuArticle(this, ANumero)) {
        for (const TRef<TReferencement>& r : FReferencements)
            if (!r->MemeValeur(ARecord, actuel) &&
                ((AOptions & omvReferencesModifieesVerifiees) == 0 || !r->EstValide(ARecord, false)))
                return false;
        if ((AOptions & omvIdentNonCompare) == 0 && GetIdent(ANumero) != IdentDeContenu(ARecord))
            return false;
    }
    if (AOptions & omvRecordDeplace)
        return ModifierArticleDeplace(ANumero, const_cast<void*>(ARecord));
    return TCustomXi::ModifierArticle(ANumero, ARecord);
}

bool TXiClientServeur_::ModifierArticle(uint32_t ANumero, const void* ARecord) {
    return ModifierArticleVerifie(ANumero, ARecord, 0);
}

bool TXiClientServeur_::VerifierValeursChamps(const void* AContenu, std::span<TInfoChamp* const> AChamps,
                                              int32_t AIndiceMax, int32_t AMaximum) {
    if (!TCustomXi::VerifierValeursChamps(AContenu, AChamps, AIndiceMax, AMaximum))
        return false;
    int32_t nombre = AIndiceMax + 1;
    if (AMaximum >= 1 && AMaximum <= nombre)
        nombre = AMaximum;
    nombre = std::clamp(nombre, 0, static_cast<int32_t>(AChamps.size()));
    const auto premiers = AChamps.first(static_cast<size_t>(nombre));
    for (const TRef<TReferencement>& r : FReferencements) {
        if (std::find(premiers.begin(), premiers.end(), r->Champ()) == premiers.end())
            continue;
        if (r->EstValide(AContenu, true))
            continue;
        if (OptionsLibrairies.xi.autoriseZeroDansMasqueRecherche && r->NumeroCible(AContenu) == 0)
            continue;
        auto* impl = dynamic_cast<TImplReferencement*>(r.Get());
        if (OptionsLibrairies.xi.autoriseErreurGenreDansMasqueRecherche && impl && impl->ErreurGenre())
            continue;
        return false;
    }
    return true;
}

// ---- Checks ----

std::vector<TReferencement*> TXiClientServeur_::ReferencementsInvalides(const void* ARecord) {
    std::vector<TReferencement*> r;
    for (const TRef<TReferencement>& ref : FReferencements)
        if (!ref->EstValide(ARecord, false))
            r.push_back(ref.Get());
    return r;
}

void TXiClientServeur_::VerifierReferences(const void* ARecord) {
    std::vector<TReferencement*> invalides = ReferencementsInvalides(ARecord);
    if (!invalides.empty())
        throw EExceptionReferencementInvalide(std::move(invalides));
}

void TXiClientServeur_::VerifierModification(uint32_t ANumero, const void* ARecord) {
    const void* actuel = GetPtrContenuArticle(this, ANumero);
    if (!actuel)
        throw EExceptionArticleInexistant(this, ANumero);
    std::vector<TReferencement*> invalides;
    for (const TRef<TReferencement>& r : FReferencements)
        if (!r->MemeValeur(ARecord, actuel) && !r->EstValide(ARecord, false))
            invalides.push_back(r.Get());
    if (!invalides.empty())
        throw EExceptionReferencementInvalide(std::move(invalides));
    if (GetIdent(ANumero) != IdentDeContenu(ARecord))
        throw EExceptionModificationIdent();
}

void TXiClientServeur_::VerifierSuppression(std::span<const uint32_t> ANumeros) {
    if (ANumeros.empty())
        return;
    if (ANumeros.size() == 1) {
        if (ANumeros[0] != 0 && EstReference(ANumeros[0]))
            throw EExceptionReferencementArticleSurSuppression(this, ANumeros[0]);
        return;
    }
    // Articles of this table that designate one another may go together.
    std::unordered_set<uint32_t> liste;
    for (const TRef<TReferencement>& r : FReferencants)
        if (r->Owner() == this && r->EstAutoReference()) {
            liste.insert(ANumeros.begin(), ANumeros.end());
            break;
        }
    const std::vector<TRef<TReferencement>> referencants = FReferencants;
    for (const TRef<TReferencement>& r : referencants)
        for (uint32_t n : ANumeros) {
            // 0 designates no article: the articles whose field is empty do not designate it.
            if (n == 0)
                continue;
            for (uint32_t m : r->ListeNumerosReferencant(this, n, true))
                if (r->Owner() != this || !liste.contains(m))
                    throw EExceptionReferencementArticleSurSuppression(this, n);
        }
}

// ---- Idents ----

uint32_t TXiClientServeur_::ChercherNumeroParIdent(uint32_t AIdent) {
    if (!FIndexParIdent_)
        return 0;
    if (FIndexParIdent_->CleParPrefixeExact())
        return FIndexParIdent_->ChercherNumeroParPrefixe(detail::PrefixeMembre<uint32_t>(&AIdent));
    TArticleTemporaire cle(this);
    AffecterIdent(cle.Contenu(), AIdent);
    return FIndexParIdent_->ChercherNumero(cle.Contenu());
}

bool TXiClientServeur_::ChercherNumeroParIdent(uint32_t AIdent, uint32_t& ANumero) {
    ANumero = ChercherNumeroParIdent(AIdent);
    return ANumero != 0;
}

uint32_t TXiClientServeur_::GetIdent(uint32_t ANumero) {
    if (!GereIdents())
        return 0;
    const void* contenu = GetPtrContenuArticle(this, ANumero);
    return contenu ? IdentDeContenu(contenu) : 0;
}

std::vector<uint32_t> TXiClientServeur_::GetIdents(std::span<const uint32_t> ANumeros) {
    std::vector<uint32_t> r;
    r.reserve(ANumeros.size());
    for (uint32_t n : ANumeros)
        r.push_back(GetIdent(n));
    return r;
}

uint32_t TXiClientServeur_::IdentDeContenu(const void* ARecord) const noexcept {
    return FIndexParIdent_ ? FChampIdent->GetCardinal(ARecord) : 0;
}

void TXiClientServeur_::AffecterIdent(void* ARecord, uint32_t AIdent) const noexcept {
    if (FIndexParIdent_)
        FChampIdent->SetCardinal(ARecord, AIdent);
}

uint32_t TXiClientServeur_::NumeroDIdentExistant(uint32_t AIdent) {
    if (AIdent == 0)
        return 0;
    const uint32_t n = ChercherNumeroParIdent(AIdent);
    if (n == 0)
        throw EExceptionArticleInexistant(this, AIdent);
    return n;
}

uint32_t TXiClientServeur_::IdentDeNumeroExistant(uint32_t ANumero) {
    if (ANumero == 0)
        return 0;
    const uint32_t ident = GetIdent(ANumero);
    if (ident == 0)
        throw EExceptionArticleInexistant(this, ANumero);
    return ident;
}

uint32_t TXiClientServeur_::IdentSuivant() const {
    // Idents from CPremierIdentLocal on are local to this copy: the counter never reaches them.
    if (FDernierIdent >= CPremierIdentLocal - 1)
        throw EExceptionIdentsEpuises(this);
    return FDernierIdent + 1;
}

uint32_t TXiClientServeur_::ProchainIdent() {
    const uint32_t ident = IdentSuivant();
    // The counter is part of the level's snapshot, which must be taken before it changes.
    Materialiser();
    FDernierIdent = ident;
    return ident;
}

void TXiClientServeur_::SetDernierIdent(uint32_t AIdent) {
    Materialiser();
    FDernierIdent = AIdent;
}

std::vector<uint32_t> TXiClientServeur_::NumerosDansOrdreIdent() {
    return FIndexParIdent_ ? FIndexParIdent_->GetNumeros() : std::vector<uint32_t>{};
}

uint32_t TXiClientServeur_::IdentLibreDepuis(uint32_t AIdent) {
    while (AIdent != 0 && ChercherNumeroParIdent(AIdent) != 0)
        --AIdent;
    return AIdent;
}

// ---- Ciphers ----

TRef<IFournisseurChiffreurs> TXiClientServeur_::GetFournisseurChiffreurs() const {
    return Supports<IFournisseurChiffreurs>(FChiffreurBase);
}

TRef<IChiffreur> TXiClientServeur_::GetChiffreur(TypeSensibiliteDonnees ASensibilite) const {
    return FChiffreurBase ? FChiffreurBase->GetChiffreur(1, static_cast<int32_t>(ASensibilite))
                          : TRef<IChiffreur>();
}

namespace {
IFournisseurChiffreurs& FournisseurExige(const TRef<IFournisseurChiffreurs>& AFournisseur) {
    if (!AFournisseur)
        throw Exception(SChiffreurNonAssigne);
    return *AFournisseur;
}
} // namespace

TypeChaineChiffree TXiClientServeur_::EnChaineChiffree(std::string_view AClair) const {
    return TypeChaineChiffree::Create(AClair, FournisseurExige(GetFournisseurChiffreurs()));
}

std::string TXiClientServeur_::EnChaineEnClair(const TypeChaineChiffree& AValeur) const {
    return AValeur.EnClair(FournisseurExige(GetFournisseurChiffreurs()));
}

TypeChaineChiffreeSensible TXiClientServeur_::EnChaineChiffreeSensible(std::string_view AClair) const {
    return TypeChaineChiffreeSensible::Create(AClair, FournisseurExige(GetFournisseurChiffreurs()));
}

std::string TXiClientServeur_::EnChaineEnClairSensible(const TypeChaineChiffreeSensible& AValeur) const {
    return AValeur.EnClair(FournisseurExige(GetFournisseurChiffreurs()));
}

// ---- References ----

void TXiClientServeur_::LibererValeursInterdites() {
    for (const TRef<TReferencement>& r : FReferencements)
        r->LibererValeursInterdites();
}

void TXiClientServeur_::DeclarerReferenceSimple(const std::string& AChamp, TXiClientServeur_* ACible,
                                                bool ANullAutorise, bool AParIdent) {
    for (TInfoChamp* champ : GetInfosChamps().GetChamps(AChamp)) {
        if (!champ)
            continue;
        TRef<TReferencementSimple> r =
            AParIdent ? TReferencementSimple::CreateParIdent(this, champ, ACible, ANullAutorise)
                      : TReferencementSimple::Create(this, champ, ACible, ANullAutorise);
        AjouterReferencement(r.Get());
    }
}

void TXiClientServeur_::DeclarerReference(const std::string& AChamp, TXiClientServeur_* ACible,
                                          bool ANullAutorise) {
    DeclarerReferenceSimple(AChamp, ACible, ANullAutorise, false);
}

void TXiClientServeur_::DeclarerReferenceParIdent(const std::string& AChamp, TXiClientServeur_* ACible,
                                                  bool ANullAutorise) {
    DeclarerReferenceSimple(AChamp, ACible, ANullAutorise, true);
}

void TXiClientServeur_::AjouterReferencement(TReferencement* AReferencement) {
    FReferencements.emplace_back(AReferencement);
    AReferencement->DeclarerAupresDesCibles();
}

void TXiClientServeur_::AjouterReferencant(TReferencement* AReferencement) {
    FReferencants.emplace_back(AReferencement);
}

void TXiClientServeur_::RetirerReferencant(TReferencement* AReferencement) {
    auto it = std::find_if(FReferencants.begin(), FReferencants.end(),
                           [&](const TRef<TReferencement>& r) { return r.Get() == AReferencement; });
    if (it != FReferencants.end())
        FReferencants.erase(it);
}

std::vector<TReferencement*> TXiClientServeur_::Referencements() const {
    std::vector<TReferencement*> r;
    for (const TRef<TReferencement>& ref : FReferencements)
        r.push_back(ref.Get());
    return r;
}

std::vector<TReferencement*> TXiClientServeur_::Referencants() const {
    std::vector<TReferencement*> r;
    for (const TRef<TReferencement>& ref : FReferencants)
        r.push_back(ref.Get());
    return r;
}

bool TXiClientServeur_::EstReference(uint32_t ANumero) {
    for (const TRef<TReferencement>& r : FReferencants)
        if (!r->ListeNumerosReferencant(this, ANumero, true).empty())
            return true;
    return false;
}

bool TXiClientServeur_::EstReferencePar(uint32_t ANumero, TXiClientServeur_* ASource) {
    for (const TRef<TReferencement>& r : FReferencants)
        if (r->Owner() == ASource && !r->ListeNumerosReferencant(this, ANumero, true).empty())
            return true;
    return false;
}

int32_t TXiClientServeur_::NombreReferencants(uint32_t ANumero) {
    size_t n = 0;
    for (const TRef<TReferencement>& r : FReferencants)
        n += r->ListeNumerosReferencant(this, ANumero, true).size();
    return static_cast<int32_t>(n);
}

std::vector<uint32_t> TXiClientServeur_::ListeNumerosReferencants(uint32_t ANumero,
                                                                  TXiClientServeur_* ASource) {
    std::vector<uint32_t> r;
    for (const TRef<TReferencement>& ref : FReferencants)
        if (ref->Owner() == ASource) {
            const std::vector<uint32_t> l = ref->ListeNumerosReferencant(this, ANumero, false);
            r.insert(r.end(), l.begin(), l.end());
        }
    return r;
}

std::vector<TXiClientServeur_*> TXiClientServeur_::TablesReferencantes() const {
    std::vector<TXiClientServeur_*> r;
    for (const TRef<TReferencement>& ref : FReferencants)
        r.push_back(ref->Owner());
    return r;
}

TIndexComparaison_* TXiClientServeur_::IndexDeRecherche(const std::vector<TInfoChamp*>& AChamps) {
    if (TIndexComparaison_* index = TrouverIndexSurChamps(this, AChamps))
        return index;
    auto comparateur = std::make_unique<TComparateurChamps>();
    comparateur->CreerDepuisInfosChamps(AChamps);
    return CreerIndexReferencement(this, std::move(comparateur));
}

void TXiClientServeur_::DeclarerReferenceParGenre(const TInfoType& AGenre, const std::string& AChamp,
                                                  const std::string& AChampGenre, bool ANullAutorise) {
    for (TInfoChamp* champ : GetInfosChamps().GetChamps(AChamp)) {
        if (!champ)
            continue;
        TInfoChamp* champGenre = GetInfosChamps().GetInfoChamp(AChampGenre);
        // The kind is read and written as one byte.
        if (!champGenre || champGenre->Size() != 1)
            throw Exception(std::string(SReferenceChampInvalide) + AChampGenre);
        TRef<TReferencementParGenre> r =
            TReferencementParGenre::Create(this, AGenre, champ, champGenre, ANullAutorise);
        AjouterReferencement(r.Get());
    }
}

void TXiClientServeur_::DeclarerGenresAutorises(const std::string& AChamp, std::span<const uint8_t> AGenres) {
    const TInfoChamp* champ = GetInfosChamps().GetInfoChamp(AChamp);
    if (!champ)
        throw Exception(std::string(SReferenceChampInvalide) + AChamp);
    auto it = std::find_if(FReferencements.begin(), FReferencements.end(),
                           [&](const TRef<TReferencement>& r) { return r->Champ() == champ; });
    if (it == FReferencements.end())
        throw Exception(std::string(SReferencementNonDeclare) + AChamp);
    auto* parGenre = dynamic_cast<TReferencementParGenre*>(it->Get());
    if (!parGenre)
        throw EInvalidCast("DeclarerGenresAutorises : le référencement du champ " + AChamp +
                           " n'est pas un référencement par genre");
    parGenre->DeclarerGenresAutorises(AGenres);
}

std::vector<TypeCibleReferencee> TXiClientServeur_::CiblesReferencees(uint32_t ANumero) {
    const void* contenu = GetPtrContenuArticle(this, ANumero);
    if (!contenu)
        throw EExceptionArticleInexistant(this, ANumero);
    std::vector<TypeCibleReferencee> r;
    for (const TRef<TReferencement>& ref : FReferencements) {
        TXiClientServeur_* table = ref->TableCible(contenu);
        const uint32_t numero = ref->NumeroCible(contenu);
        if (table && numero != 0)
            r.push_back({table, numero});
    }
    return r;
}

bool TXiClientServeur_::CibleDeChamp(const TInfoChamp* AChamp, const void* ARecord,
                                     TXiClientServeur_*& ATable, uint32_t& ANumero) {
    ATable = nullptr;
    ANumero = 0;
    for (const TRef<TReferencement>& r : FReferencements)
        if (r->Champ() == AChamp) {
            ATable = r->TableCible(ARecord);
            ANumero = r->NumeroCible(ARecord);
            return true;
        }
    return false;
}

bool TXiClientServeur_::TableCibleDeClasse(TClassXiCS AClasse, TXiClientServeur_*& ATable) {
    for (const TRef<TReferencement>& r : FReferencements)
        for (TXiClientServeur_* t : r->TablesCibles())
            if (t && t->ClasseXi() == AClasse) {
                ATable = t;
                return true;
            }
    ATable = nullptr;
    return false;
}

std::vector<TInfoChamp*> TXiClientServeur_::ChampsAutoReferences() {
    std::vector<TInfoChamp*> r;
    for (const TRef<TReferencement>& ref : FReferencements)
        if (ref->EstAutoReference())
            r.push_back(ref->Champ());
    return r;
}

TIndexComparaison_* TXiClientServeur_::IndexUniqueHorsIdent() const {
    for (TIndexComparaison_* index : GetIndexUniques(this))
        if (index != FIndexParIdent_)
            return index;
    return nullptr;
}

TIndexComparaison_* TXiClientServeur_::IndexUniqueSansAutoReference() {
    const std::vector<TInfoChamp*> autoReferences = ChampsAutoReferences();
    for (TIndexComparaison_* index : GetIndexUniques(this))
        if (index != FIndexParIdent_ && !index->GetChampsCle().empty() &&
            !ContientUnChampDe(index->GetChampsCle(), autoReferences))
            return index;
    return nullptr;
}

void TXiClientServeur_::TraduireReferences(void* ARecord, const TTraducteurValeurReference& ATraducteur,
                                           bool AVerifierAvant) {
    if (AVerifierAvant)
        VerifierReferences(ARecord);
    for (const TRef<TReferencement>& r : FReferencements)
        r->TraduireValeur(ARecord, ATraducteur);
}

// ---- Debugging ----

std::string TXiClientServeur_::DebugNumeroEnIdent(uint32_t ANumero) {
    std::vector<std::string> lignes{Formater("Entrée DebugNumeroEnIdent numero=%d", {ANumero})};
    try {
        if (FIndexParIdent_) {
            const void* contenu = TDbgXi::DebugGetPtrContenuArticle(this, ANumero, lignes);
            if (!contenu) {
                lignes.push_back("LPtrContenu = NIL");
                for (std::string& l : TDbgXi::TraceContenu(
                         this, [this](const void* c) { return Formater("Ident=%d", {IdentDeContenu(c)}); }))
                    lignes.push_back(std::move(l));
            } else if (IdentDeContenu(contenu) == 0) {
                lignes.push_back(std::string("TBufferXi.GetNumeroAOffset_ = 0 (") + NomClasse() + ")");
                for (const TDescriptionChamp& champ : GetChampsRtti())
                    lignes.push_back(
                        Formater("  Contenu.%s =%s",
                                 {champ.Nom, HexaOctets(static_cast<const char*>(contenu) + champ.Offset,
                                                        champ.Type ? champ.Type->Taille : 0)}));
            }
            lignes.push_back("  Index par idents :");
            const int32_t nombre = FIndexParIdent_->NombreEntrees();
            for (int32_t rang = 1; rang <= nombre; ++rang) {
                const uint32_t numero = FIndexParIdent_->NumeroDeRang(rang);
                const TArticleXi_* article = GetArticleXi(numero);
                lignes.push_back(Formater("  rang %d, numdurang = %u, numviaarticle = %u, ident = %u",
                                          {rang, numero, article ? article->Numero : 0u, GetIdent(numero)}));
            }
        } else {
            lignes.push_back("FIndexParIdent_ = NIL");
        }
    } catch (const Exception& e) {
        lignes.push_back(Formater("[DebugNumeroEnIdent Exception] %s", {e.Message()}));
    }
    std::string r;
    for (size_t i = 0; i < lignes.size(); ++i) {
        if (i)
            r += "\r\n";
        r += lignes[i];
    }
    return r;
}

} // namespace qv
