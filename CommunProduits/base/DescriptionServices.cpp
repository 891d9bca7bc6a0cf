#include "CommunProduits/base/DescriptionServices.h"

#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/Format.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace qv {

namespace {

constexpr int32_t ArrondiSuperieur(int32_t AValeur, int32_t AMultiple) noexcept {
    return AMultiple <= 1 ? AValeur : (AValeur + AMultiple - 1) / AMultiple * AMultiple;
}

TypeModesParametre Modes(std::initializer_list<TypeModeParametre> AModes) {
    return TypeModesParametre(AModes);
}

} // namespace

// ---- Type descriptions ----

const TInfoTypeParametre& InfoTypeParametreDe(const TGuid*) {
    static const TInfoTypeParametre info = [] {
        TInfoTypeParametre i;
        i.Nom = "TGUID";
        i.Genre = TypeGenreTypeParametre::Enregistrement;
        i.Taille = 16;
        i.Alignement = 4;
        return i;
    }();
    return info;
}

const TInfoTypeParametre& InfoTypeParametreDe(const TypeNumerosCycles*) {
    static const TInfoTypeParametre info = [] {
        TInfoTypeParametre i;
        i.Nom = "TypeNumerosCycles";
        i.Genre = TypeGenreTypeParametre::Ensemble;
        i.Min = CPremierCycle;
        i.Max = CDernierCycle;
        i.Taille = CalculerTailleEnsemble(i.Min, i.Max, true);
        i.Alignement = 1;
        return i;
    }();
    return info;
}

const TInfoTypeParametre& InfoTypeParametreDe(const TypeDomaine*) {
    static const detail::TInfoTypeEnregistrement info(
        "TypeDomaine", false,
        {{"Valeur", &InfoTypeParametre<uint64_t>(), 0},
         {"Cycles", &InfoTypeParametre<TypeNumerosCycles>(), 0}});
    return info.Info;
}

namespace detail {

TInfoTypeEnregistrement::TInfoTypeEnregistrement(std::string_view ANom, bool ACompacte,
                                                 std::initializer_list<TChampDeclare> AChamps) {
    std::vector<TChampDeclare> declares(AChamps);
    int32_t taille = 0, alignement = 1;
    for (size_t k = 0; k < declares.size(); ++k) {
        const TInfoTypeParametre& type = *declares[k].Type;
        int32_t offset = -1;
        for (size_t j = 0; j < k && offset < 0; ++j)
            if (declares[j].OffsetNatif == declares[k].OffsetNatif)
                offset = Champs[j].Offset;
        if (offset < 0)
            offset = ACompacte ? taille : ArrondiSuperieur(taille, type.Alignement);
        Champs.push_back({declares[k].Nom, &type, offset});
        if (declares[k].VersModele && declares[k].DepuisModele)
            Conversions.push_back({offset, declares[k].VersModele, declares[k].DepuisModele});
        taille = std::max(taille, offset + type.Taille);
        alignement = std::max(alignement, type.Alignement);
    }
    Info.Nom = ANom;
    Info.Genre = TypeGenreTypeParametre::Enregistrement;
    Info.Taille = ACompacte ? taille : ArrondiSuperieur(taille, alignement);
    Info.Alignement = ACompacte ? 1 : alignement;
    Info.Champs = Champs;
}

} // namespace detail

// ---- Serialisers ----

bool TSerialisateurParametre::EstCompatible(ISerialisateurParametre* AAutre) {
    return AAutre && GetTaille() == AAutre->GetTaille() && GetAlignement() == AAutre->GetAlignement();
}

bool TSerialisateurParametreInterface::EstCompatible(ISerialisateurParametre* AAutre) {
    if (!TSerialisateurParametre::EstCompatible(AAutre))
        return false;
    auto autre = Supports<ISerialisateurParametreInterface>(AAutre);
    return autre && autre->GetGuid() == FGuid;
}

void TSerialisateurParametreRecord::CalculerDisposition() {
    // On 64 bits: the sizes and alignments of a record read from a peer are bounded only here.
    auto arrondi = [](int64_t AValeur, int64_t AMultiple) {
        return AMultiple <= 1 ? AValeur : (AValeur + AMultiple - 1) / AMultiple * AMultiple;
    };
    int64_t taille = 0, alignement = FCompacte ? 1 : 0;
    for (int32_t k = 0; k < FChamps.GetNombre(); ++k) {
        TInfoParametreServiceInvocable& champ = FChamps[k];
        const auto& s = champ.GetSerialisateur();
        int64_t t = s ? s->GetTaille() : 0;
        if (!FCompacte) {
            int64_t a = s ? s->GetAlignement() : 1;
            taille = arrondi(taille, a);
            alignement = std::max(alignement, a);
        }
        if (t < 0 || taille + t > TailleMaximale)
            throw ERangeError(SErreurVerificationEtendue);
        champ.SetOffset(static_cast<int32_t>(taille));
        taille += t;
    }
    FAlignement = static_cast<int32_t>(std::max<int64_t>(alignement, 1));
    FTaille = static_cast<int32_t>(FCompacte ? taille : arrondi(taille, alignement));
}

bool TSerialisateurParametreRecord::EstGere() {
    for (int32_t k = 0; k < FChamps.GetNombre(); ++k)
        if (const auto& s = FChamps[k].GetSerialisateur(); s && s->EstGere())
            return true;
    return false;
}

TSerialisateurParametreTableau::TSerialisateurParametreTableau(bool ALiberationAutomatique)
    : TImplemente(ALiberationAutomatique) {
    FSousParametres.SetNombre(2);
    FSousParametres[0].SetNom("Elements");
    FSousParametres[1].SetNom("Elements.@Indice");
    FSousParametres[1].SetSerialisateur(Creer<TSerialisateurParametreRaw>(4));
    FSousParametres[0].SetPlusieursParametres(true);
    FSousParametres[1].SetPlusieursParametres(true);
}

void TSerialisateurParametreTableau::SetSerialisateurElement(TRef<ISerialisateurParametre> ASerialisateur) {
    FSousParametres[0].SetSerialisateur(std::move(ASerialisateur));
}

TRef<ISerialisateurParametre> TSerialisateurParametreTableau::GetSerialisateurElement() const {
    return FSousParametres[0].GetSerialisateur();
}

int32_t TSerialisateurParametreTableauTailleFixe::GetTaille() {
    auto e = GetSerialisateurElement();
    return e ? FNombreElements * e->GetTaille() : 0;
}

int32_t TSerialisateurParametreTableauTailleFixe::GetAlignement() {
    auto e = GetSerialisateurElement();
    return e ? e->GetAlignement() : 1;
}

// ---- Descriptions ----

void TypeListeInfoParametresServiceInvocable::TLiberation::operator()(
    TInfoParametreServiceInvocable* p) const noexcept {
    p->LibererQuandInutilise();
}

void TypeListeInfoParametresServiceInvocable::SetNombre(int32_t ANombre) {
    if (ANombre < 0)
        throw ERangeError(SErreurVerificationEtendue);
    FInfoParametres.resize(std::min<size_t>(FInfoParametres.size(), static_cast<size_t>(ANombre)));
    while (FInfoParametres.size() < static_cast<size_t>(ANombre))
        FInfoParametres.emplace_back(CreerObjet<TInfoParametreServiceInvocable>());
}

TInfoParametreServiceInvocable& TypeListeInfoParametresServiceInvocable::operator[](int32_t AIndice) const {
    if (AIndice < 0 || AIndice >= GetNombre())
        throw ERangeError(SErreurVerificationEtendue);
    return *FInfoParametres[static_cast<size_t>(AIndice)];
}

void TInfoParametreServiceInvocable::SetSerialisateur(TRef<ISerialisateurParametre> ASerialisateur) {
    if (FSerialisateur && ASerialisateur && !ASerialisateur->EstCompatible(FSerialisateur.Get()))
        throw Exception(SSerialisateursIncompatibles);
    FSerialisateur = std::move(ASerialisateur);
}

namespace {

// What the layout needs of a parameter's serialiser. A parameter without one (its type has no
// serialiser) is laid out as one 8-byte reference that is not managed and not floating-point.
struct TProprietesValeur {
    int32_t Taille = 8;
    bool Gere = false;
    bool Flottant = false;
    int32_t Emplacements = 1;
};
TProprietesValeur Proprietes(const TInfoParametreServiceInvocable& AParametre) {
    TProprietesValeur p;
    if (const auto& s = AParametre.GetSerialisateur()) {
        p.Taille = s->GetTaille();
        p.Gere = s->EstGere();
        p.Flottant = s->EstFlottant();
        p.Emplacements = s->GetNombreEmplacements();
    }
    return p;
}

bool EstTailleRegistre(int32_t ATaille) noexcept {
    return ATaille == 1 || ATaille == 2 || ATaille == 4 || ATaille == 8;
}

// The modes of the declaration adjusted to the size of the value, as the calling convention passes it.
TypeModesParametre ModesEffectifs(TypeModesParametre AModes, int32_t ATaille) {
    TypeModesParametre r = AModes;
    if (AModes == Modes({mpEntrant})) {
        if (ATaille < 8 && ATaille != 1 && ATaille != 2 && ATaille != 4)
            r = Modes({mpEntrant, mpParReference});
    } else if (AModes == Modes({mpEntrant, mpRegles32En64})) {
        if (ATaille >= 5 && ATaille <= 7)
            r = Modes({mpEntrant, mpParReference});
    } else if (AModes == Modes({mpEntrant, mpParReference})) {
        if (EstTailleRegistre(ATaille))
            r = Modes({mpEntrant});
    } else if (AModes == Modes({mpEntrant, mpParReference, mpRegles32En64})) {
        if (ATaille >= 1 && ATaille <= 4)
            r = Modes({mpEntrant});
    }
    r.Exclure(mpRegles32En64);
    return r;
}

} // namespace

void TInfoMethodeServiceInvocable::CalculerDisposition() {
    const int32_t n = FParametres.GetNombre();
    for (int32_t k = 0; k < n; ++k) {
        TInfoParametreServiceInvocable& p = FParametres[k];
        p.SetModes(ModesEffectifs(p.GetModesAPriori(), Proprietes(p).Taille));
    }

    // The call block: the integer result register at 0, Self at 24, then 8-byte argument slots.
    FOffsetInterface = 24;
    // On 64 bits: a description read from a peer may announce any number of large parameters.
    int64_t pile = 8;
    auto placer = [&](TInfoParametreServiceInvocable& p) {
        int64_t t = p.GetModes().Contient(mpParReference) ? 8 : ArrondiSuperieur(Proprietes(p).Taille, 8);
        if (t < 0 || pile + 24 + t > INT32_MAX / 2)
            throw ERangeError(SErreurVerificationEtendue);
        p.SetOffset(static_cast<int32_t>(pile + 24));
        pile += t;
    };
    int32_t premier = 0;      // first parameter after the result
    int32_t premierPasse = 0; // first parameter that takes an argument slot
    if (FAvecValeurRetour && n > 0) {
        TInfoParametreServiceInvocable& r = FParametres[0];
        TProprietesValeur v = Proprietes(r);
        if (EstTailleRegistre(v.Taille) && !v.Gere) {
            r.SetOffset(0);
            if (r.GetModes() == Modes({mpSortant, mpParReference}))
                r.SetModes(Modes({mpSortant}));
            premierPasse = 1;
        } else
            placer(r);
        premier = 1;
    }
    for (int32_t k = premier; k < n; ++k)
        placer(FParametres[k]);
    FTaillePile = pile < 32 ? 32 : ArrondiSuperieur(static_cast<int32_t>(pile), 16);

    // Registers 2 to 4 (after Self) carry floating-point arguments in XMM registers.
    FMasqueSse = 0;
    int32_t bit = 2;
    for (int32_t k = premierPasse; k < n && bit <= 8; ++k) {
        TInfoParametreServiceInvocable& p = FParametres[k];
        TProprietesValeur v = Proprietes(p);
        if (!p.GetModes().Contient(mpParReference) && v.Flottant)
            FMasqueSse = static_cast<uint8_t>(FMasqueSse | bit);
        bit <<= v.Emplacements;
    }
}

TInfoMethodeServiceInvocable& TInfoServiceInvocable::GetMethode(int32_t AIndice) {
    if (AIndice < 0 || AIndice >= GetNombreMethodes())
        throw ERangeError(SErreurVerificationEtendue);
    return *FMethodes[static_cast<size_t>(AIndice)];
}

void TInfoServiceInvocable::SetNombreMethodes(int32_t ANombre) {
    if (ANombre < 0)
        throw ERangeError(SErreurVerificationEtendue);
    FMethodes.resize(std::min<size_t>(FMethodes.size(), static_cast<size_t>(ANombre)));
    while (FMethodes.size() < static_cast<size_t>(ANombre))
        FMethodes.emplace_back(CreerObjet<TInfoMethodeServiceInvocable>());
}

// ---- Interface declarations ----

TInfoTypeInterface::TInfoTypeInterface(const TGuid& AGuid, std::string_view ANom,
                                       std::vector<TInfoTypeMethode> AMethodes)
    : Guid(AGuid), Nom(ANom), Methodes(std::move(AMethodes)) {
    // Method numbers in calls are positions in this list: it must follow the interface's slots.
    for (size_t k = 1; k < Methodes.size(); ++k) {
        int32_t avant = Methodes[k - 1].Emplacement, apres = Methodes[k].Emplacement;
        if (avant >= 0 && apres >= 0 && apres != avant + 1)
            throw Exception(
                Formater("La méthode %s de %s n'est pas déclarée à sa place : la déclaration doit "
                         "suivre l'ordre de l'interface sans en omettre.",
                         {std::string(Methodes[k].Nom), std::string(ANom)}));
    }
}

// ---- The description builder ----

TInfoServiceInvocableAuto::TInfoServiceInvocableAuto(const TInfoTypeInterface& AType,
                                                     int32_t AAutorisationsSpeciales)
    : TInfoServiceInvocable(AAutorisationsSpeciales) {
    SetGuidService(AType.Guid);
    SetNomService(AType.Nom);
    const int32_t nombre = static_cast<int32_t>(AType.Methodes.size());
    SetNombreMethodes(nombre + 3);
    // Method numbers match the interface's slots.
    GetMethode(0).SetNom("QueryInterface");
    GetMethode(1).SetNom("_AddRef");
    GetMethode(2).SetNom("_Release");
    for (int32_t k = 0; k < nombre; ++k) {
        const TInfoTypeMethode& declaree = AType.Methodes[static_cast<size_t>(k)];
        TInfoMethodeServiceInvocable& m = GetMethode(k + 3);
        m.SetNom(declaree.Nom);
        int32_t p = 0;
        if (declaree.TypeResultat) {
            m.SetAvecValeurRetour(true);
            m.SetNombreParametres(static_cast<int32_t>(declaree.Parametres.size()) + 1);
            DeclarerParametre(m.GetParametre(p++), "Result", {dpSortant}, declaree.TypeResultat);
        } else
            m.SetNombreParametres(static_cast<int32_t>(declaree.Parametres.size()));
        for (const TInfoTypeParametreMethode& d : declaree.Parametres)
            DeclarerParametre(m.GetParametre(p++), d.Nom, d.Drapeaux, d.Type);
        m.SetRejeu(declaree.Rejouer);
        m.CalculerDisposition();
    }
}

void DeclarerParametre(TInfoParametreServiceInvocable& AParametre, std::string_view ANom,
                       TypeDrapeauxParametre ADrapeaux, const TInfoTypeParametre* AType) {
    AParametre.SetNom(ANom);
    AParametre.SetSerialisateur(ADrapeaux.Contient(dpTableau) ? CreerSerialisateurTableauOuvert(AType)
                                                              : CreerSerialisateurParametre(AType));

    const bool flottant = AType && AType->Genre == TypeGenreTypeParametre::Flottant;
    TypeModesParametre modes;
    if (ADrapeaux.EstVide())
        modes = Modes({mpEntrant});
    else if (ADrapeaux == TypeDrapeauxParametre{dpAdresse})
        modes = Modes({mpEntrant, mpSortant});
    else if (ADrapeaux.Contient(dpVar))
        modes = Modes({mpEntrant, mpSortant, mpParReference});
    else if (ADrapeaux.Contient(dpConst))
        modes = ADrapeaux.Contient(dpTableau) || flottant ? Modes({mpEntrant})
                                                          : Modes({mpEntrant, mpParReference});
    else if (ADrapeaux.Contient(dpSortant))
        modes = Modes({mpSortant, mpParReference});
    if (AType && AType->Genre == TypeGenreTypeParametre::Ensemble)
        modes.Inclure(mpRegles32En64);
    AParametre.SetModesAPriori(modes);
    AParametre.SetModes(modes);
}

TRef<ISerialisateurParametre> CreerSerialisateurTableauOuvert(const TInfoTypeParametre* AElement) {
    TRef<ISerialisateurParametre> element = CreerSerialisateurParametre(AElement);
    if (!element)
        return {};
    auto s = Creer<TSerialisateurParametreTableauOuvert>();
    s->SetSerialisateurElement(element);
    return TRef<ISerialisateurParametre>(s.Get());
}

TypeInfoEnregistrement LireChampsEnregistrement(const TInfoTypeParametre& AType) {
    TypeInfoEnregistrement r;
    r.TailleTotale = AType.Taille;
    for (const TInfoChampType& c : AType.Champs)
        if (c.Type)
            r.InfoChamps.push_back({c.Type, c.Offset, std::string(c.Nom)});
    return r;
}

namespace {

template <class S, class... A> TRef<ISerialisateurParametre> Nouveau(A&&... AArgs) {
    TRef<S> s = Creer<S>(std::forward<A>(AArgs)...);
    return TRef<ISerialisateurParametre>(s.Get());
}

TRef<ISerialisateurParametre>
SerialisateurEnregistrement(const TInfoTypeParametre& AType,
                            std::span<const TInfoTypeParametre* const> AInterdits) {
    TypeInfoEnregistrement info = LireChampsEnregistrement(AType);
    const size_t n = info.InfoChamps.size();

    // Overlaid fields (a variant part): the record travels as its bytes.
    if (n >= 2 && info.InfoChamps.back().Offset == 0) {
        int32_t alignement = 1;
        for (const auto& c : info.InfoChamps)
            if (auto s = CreerSerialisateurParametre(c.PtrInfoChamp, AInterdits))
                alignement = std::max(alignement, s->GetAlignement());
        return Nouveau<TSerialisateurParametreRaw>(info.TailleTotale, alignement);
    }

    auto r = Creer<TSerialisateurParametreRecord>();
    r->SetNombreChamps(static_cast<int32_t>(n));
    for (size_t k = 0; k < n; ++k) {
        TRef<ISerialisateurParametre> s =
            CreerSerialisateurParametre(info.InfoChamps[k].PtrInfoChamp, AInterdits);
        // A field that cannot travel: neither can the record.
        if (!s)
            return {};
        r->GetChamp(static_cast<int32_t>(k)).SetNom(info.InfoChamps[k].Nom);
        r->GetChamp(static_cast<int32_t>(k)).SetSerialisateur(std::move(s));
    }
    r->CalculerDisposition();
    if (r->GetTaille() != info.TailleTotale) {
        r->SetCompacte(true);
        r->CalculerDisposition();
        if (r->GetTaille() != info.TailleTotale)
            throw Exception("La taille du type enregisrement " + std::string(AType.Nom) +
                            " n'a pas la valeur attendue.");
    }
    for (size_t k = 0; k < n; ++k)
        if (r->GetChamp(static_cast<int32_t>(k)).GetOffset() != info.InfoChamps[k].Offset)
            throw Exception("Le décalage du champ " + std::string(AType.Nom) + "." + info.InfoChamps[k].Nom +
                            " n'a pas la valeur attendue.");
    return TRef<ISerialisateurParametre>(r.Get());
}

} // namespace

TRef<ISerialisateurParametre>
CreerSerialisateurParametre(const TInfoTypeParametre* AType,
                            std::span<const TInfoTypeParametre* const> AInterdits) {
    if (!AType)
        return {};
    if (std::find(AInterdits.begin(), AInterdits.end(), AType) != AInterdits.end())
        throw Exception("Type interdit dans une structure de ce genre");
    using G = TypeGenreTypeParametre;
    switch (AType->Genre) {
    case G::Entier:
    case G::Caractere:
    case G::Enumeration:
    case G::CaractereLarge:
        return Nouveau<TSerialisateurParametreRaw>(AType->Taille);
    case G::Flottant:
        if (AType->Precision == TypePrecisionReel::Single)
            return Nouveau<TSerialisateurParametreFlottant>(4);
        if (AType->Precision == TypePrecisionReel::Double)
            return Nouveau<TSerialisateurParametreFlottant>(8);
        return Nouveau<TSerialisateurParametreRaw>(8);
    case G::Ensemble:
        return Nouveau<TSerialisateurParametreRaw>(CalculerTailleEnsemble(AType->Min, AType->Max, false), 1);
    case G::Classe:
        return Nouveau<TSerialisateurParametreObject>();
    case G::TableauStatique: {
        if (!AType->Element)
            return Nouveau<TSerialisateurParametreRaw>(AType->Taille);
        TRef<ISerialisateurParametre> element = CreerSerialisateurParametre(AType->Element, AInterdits);
        if (!element)
            return {};
        auto t = Creer<TSerialisateurParametreTableauTailleFixe>(AType->NombreElements);
        t->SetSerialisateurElement(std::move(element));
        if (t->GetTaille() != AType->Taille)
            throw Exception("Erreur dans le calcul de la taille d'un tableau de taille fixe");
        return TRef<ISerialisateurParametre>(t.Get());
    }
    case G::Enregistrement:
        if (AType == &InfoTypeParametre<TGuid>())
            return Nouveau<TSerialisateurParametreRaw>(16, 4);
        return SerialisateurEnregistrement(*AType, AInterdits);
    case G::Interface:
        return Nouveau<TSerialisateurParametreInterface>(AType->Guid);
    case G::Int64:
        return Nouveau<TSerialisateurParametreRaw>(8);
    case G::TableauDynamique: {
        TRef<ISerialisateurParametre> element =
            AType->Element ? CreerSerialisateurParametre(AType->Element, AInterdits)
                           : Nouveau<TSerialisateurParametreRaw>(AType->TailleElement);
        if (!element)
            return {};
        auto t = Creer<TSerialisateurParametreTableauDynamique>();
        t->SetSerialisateurElement(std::move(element));
        return TRef<ISerialisateurParametre>(t.Get());
    }
    case G::ChaineUnicode:
        return Nouveau<TSerialisateurParametreString>();
    case G::Autre:
        break;
    }
    return {};
}


// ---- Parameter operations ----

const TRef<ISerialisateurParametre>& TInfoParametreServiceInvocable::SerialisateurExige() const {
    if (!FSerialisateur)
        throw Exception(Formater("Paramètre sans sérialisateur : %s", {FNom}));
    return FSerialisateur;
}

std::unique_ptr<TConteneurParametre> TInfoParametreServiceInvocable::CreerConteneur() const {
    return SerialisateurExige()->CreerConteneur(FNom);
}
void TInfoParametreServiceInvocable::LibererConteneur(std::unique_ptr<TConteneurParametre> AConteneur,
                                                      bool ALiberer) const {
    SerialisateurExige()->LibererConteneur(std::move(AConteneur), ALiberer && !FNePasLibererLaValeur);
}
void TInfoParametreServiceInvocable::CopierValeur(const void* ASource, void* ADestination, bool ALiberer) const {
    SerialisateurExige()->CopierValeur(ASource, ADestination, ALiberer && !FNePasLibererLaValeur);
}
void TInfoParametreServiceInvocable::LibererValeur(void* AAdresse, bool ALiberer) const {
    SerialisateurExige()->LibererValeur(AAdresse, ALiberer && !FNePasLibererLaValeur);
}
void TInfoParametreServiceInvocable::Serialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                TypeClasseFormatSerialisation AFormat, bool AEnPlace) const {
    SerialisateurExige()->Serialiser(AConteneur, AFormateur, AFormat, AEnPlace);
}
void TInfoParametreServiceInvocable::Deserialiser(TConteneurParametre& AConteneur, IFormatter& AFormateur,
                                                  TypeClasseFormatSerialisation AFormat, bool AEnPlace) const {
    SerialisateurExige()->Deserialiser(AConteneur, AFormateur, AFormat, AEnPlace);
}
void* TInfoParametreServiceInvocable::GetAdresseDansBloc(uint8_t* ABloc) const noexcept {
    uint8_t* p = ABloc + FOffset;
    if (FModes.Contient(mpParReference)) {
        void* adresse;
        std::memcpy(&adresse, p, sizeof adresse);
        return adresse;
    }
    return p;
}
int32_t TInfoParametreServiceInvocable::GetTailleArrondie() const {
    return ArrondiSuperieur(SerialisateurExige()->GetTaille(), 8);
}

// ---- Serialised forms ----

namespace {

// A count read from a peer, each item taking at least AOctetsMin bytes: refused before anything
// is allocated when the bytes left cannot hold it.
void VerifierNombreLu(IFormatter& AFormateur, int32_t ANombre, int64_t AOctetsMin) {
    if (ANombre < 0 || ANombre > AFormateur.GetFlux().OctetsRestants() / AOctetsMin)
        throw EReadError(SErreurLectureFlux);
}

TypeClasseFormatSerialisation FormatOuTout(TypeClasseFormatSerialisation AFormat) {
    return AFormat ? AFormat : TFSTout::Classe();
}

void Element(IFormatter& AFormateur, std::string_view ANom, auto AEcrire) {
    AFormateur.DebutEcritureElement(ANom);
    AEcrire();
    AFormateur.FinEcritureElement();
}

constexpr std::string_view NomsModes[] = {"mpEntrant", "mpSortant", "mpParReference", "mpRegles32En64"};

void EcrireModesPourTrace(IFormatter& AFormateur, std::string_view ANom, TypeModesParametre AModes) {
    Element(AFormateur, ANom, [&] {
        for (int m = mpEntrant; m <= mpRegles32En64; ++m)
            if (AModes.Contient(static_cast<TypeModeParametre>(m)))
                Element(AFormateur, "Mode", [&] { AFormateur.EcrireString(NomsModes[m]); });
    });
}

// Bits outside the four modes are dropped: a peer's byte never makes a set the layout cannot read.
TypeModesParametre ModesDeOctet(uint8_t AOctet) noexcept {
    TypeModesParametre m;
    for (int k = mpEntrant; k <= mpRegles32En64; ++k)
        if (AOctet & (1u << k))
            m.Inclure(static_cast<TypeModeParametre>(k));
    return m;
}

// Smallest forms, for the counts read.
constexpr int64_t OctetsMinParametre = 4 + 1 + 4 + 1 + 1;
constexpr int64_t OctetsMinParametreV1 = 4 + 4 + 1 + 4 + 1 + 1;
constexpr int64_t OctetsMinMethode = 4 + 1 + 4 + 4 + 4;
constexpr int64_t OctetsMinMethodeV1 = 4 + 4 + 1 + 4 + 4 + 4;

} // namespace

void TInfoParametreServiceInvocable::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    AFormateur.EcrireString(FNom);
    AFormateur.EcrireByte(ValeurModes(FModesAPriori));
    AFormateur.EcrireObjet(static_cast<IInterface*>(FSerialisateur.Get()), AFormat);
    AFormateur.EcrireBoolean(FNePasLibererLaValeur);
    AFormateur.EcrireBoolean(FPlusieursParametres);
}

void TInfoParametreServiceInvocable::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    FNom = AFormateur.LireString();
    FModesAPriori = ModesDeOctet(AFormateur.LireByte());
    FModes = FModesAPriori;
    FSerialisateur = LireObjet<ISerialisateurParametre>(AFormateur, AFormat);
    FNePasLibererLaValeur = AFormateur.LireBoolean();
    FPlusieursParametres = AFormateur.LireBoolean();
}

void TInfoParametreServiceInvocable::SerialiserV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat,
                                                  int32_t AOffset) {
    AFormateur.EcrireString(FNom);
    AFormateur.EcrireInteger(AOffset);
    AFormateur.EcrireByte(ValeurModes(FModes));
    AFormateur.EcrireObjet(static_cast<IInterface*>(FSerialisateur.Get()), AFormat);
    AFormateur.EcrireBoolean(FNePasLibererLaValeur);
    AFormateur.EcrireBoolean(FPlusieursParametres);
}

void TInfoParametreServiceInvocable::DeserialiserV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    FNom = AFormateur.LireString();
    (void)AFormateur.LireInteger();
    FModesAPriori = ModesDeOctet(AFormateur.LireByte());
    FModes = FModesAPriori;
    FSerialisateur = LireObjet<ISerialisateurParametre>(AFormateur, AFormat);
    FNePasLibererLaValeur = AFormateur.LireBoolean();
    FPlusieursParametres = AFormateur.LireBoolean();
}

void TInfoParametreServiceInvocable::SerialiserGeneriqueV1(IFormatter& AFormateur,
                                                           TypeClasseFormatSerialisation AFormat) {
    SerialiserV1(AFormateur, AFormat, FOffset == 0 ? 0 : FOffset - 8);
}
void TInfoParametreServiceInvocable::DeserialiserGeneriqueV1(IFormatter& AFormateur,
                                                             TypeClasseFormatSerialisation AFormat) {
    DeserialiserV1(AFormateur, AFormat);
}
void TInfoParametreServiceInvocable::SerialiserSousParametre(IFormatter& AFormateur,
                                                             TypeClasseFormatSerialisation AFormat) {
    SerialiserV1(AFormateur, AFormat, FOffset);
}
void TInfoParametreServiceInvocable::DeserialiserSousParametre(IFormatter& AFormateur,
                                                               TypeClasseFormatSerialisation AFormat) {
    DeserialiserV1(AFormateur, AFormat);
}

void TInfoParametreServiceInvocable::SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    Element(AFormateur, "Classe", [&] { AFormateur.EcrireString(NomClasse()); });
    Element(AFormateur, "Nom", [&] { AFormateur.EcrireString(FNom); });
    Element(AFormateur, "Offset", [&] { AFormateur.EcrireInteger(FOffset); });
    EcrireModesPourTrace(AFormateur, "ModesAPriori", FModesAPriori);
    EcrireModesPourTrace(AFormateur, "Modes", FModes);
    Element(AFormateur, "Serialisateur", [&] {
        if (auto t = Supports<IFSPourTrace>(FSerialisateur.Get()))
            t->SerialiserPourTrace(AFormateur, AFormat);
    });
    Element(AFormateur, "NePasLibererLaValeur", [&] { AFormateur.EcrireBoolean(FNePasLibererLaValeur); });
    Element(AFormateur, "PlusieursParametres", [&] { AFormateur.EcrireBoolean(FPlusieursParametres); });
}

int32_t TypeListeInfoParametresServiceInvocable::CreerInfoParametres(int32_t ANombre) {
    int32_t avant = GetNombre();
    if (ANombre < 0)
        throw ERangeError(SErreurVerificationEtendue);
    SetNombre(avant + ANombre);
    return avant;
}

void TypeListeInfoParametresServiceInvocable::Serialiser(IFormatter& AFormateur,
                                                         TypeClasseFormatSerialisation AFormat) const {
    AFormateur.EcrireInteger(GetNombre());
    for (auto& p : FInfoParametres)
        FormatOuTout(AFormat)->Ecrire(static_cast<IFSTout*>(p.get()), AFormateur, AFormat);
}

void TypeListeInfoParametresServiceInvocable::Deserialiser(IFormatter& AFormateur,
                                                           TypeClasseFormatSerialisation AFormat) {
    Vider();
    int32_t n = AFormateur.LireInteger();
    bool v1 = AFormat && (AFormat == TFSSerialisationGeneriqueV1::Classe() ||
                          AFormat == TFSSerialisationGeneriqueV1SousParametre::Classe());
    VerifierNombreLu(AFormateur, n, v1 ? OctetsMinParametreV1 : OctetsMinParametre);
    SetNombre(n);
    for (auto& p : FInfoParametres)
        FormatOuTout(AFormat)->Lire(static_cast<IFSTout*>(p.get()), AFormateur, AFormat);
}

void TypeListeInfoParametresServiceInvocable::SerialiserPourTrace(IFormatter& AFormateur,
                                                                  TypeClasseFormatSerialisation AFormat) const {
    for (auto& p : FInfoParametres)
        Element(AFormateur, "Parametre", [&] { p->SerialiserPourTrace(AFormateur, AFormat); });
}

// ---- Paths ----

std::vector<int32_t> TypeListeInfoParametresServiceInvocable::GetCheminParametre(std::string_view AStrChemin) const {
    // Split at the first dot that is not followed by "@".
    size_t point = 0;
    while ((point = AStrChemin.find('.', point)) != std::string_view::npos &&
           point + 1 < AStrChemin.size() && AStrChemin[point + 1] == '@')
        ++point;
    std::string_view tete = AStrChemin.substr(0, point);
    std::string_view queue = point == std::string_view::npos ? std::string_view{} : AStrChemin.substr(point + 1);
    for (int32_t k = 0; k < GetNombre(); ++k) {
        const TInfoParametreServiceInvocable& p = (*this)[k];
        if (ComparerChainesLocale(p.GetNom(), tete, TCompareOptions{coIgnoreCase}) != 0)
            continue;
        std::vector<int32_t> chemin{k};
        if (!queue.empty())
            if (auto sous = Supports<ISerialisateurAvecSousParametres>(p.GetSerialisateur().Get())) {
                std::vector<int32_t> suite = sous->GetSousParametres().GetCheminParametre(queue);
                chemin.insert(chemin.end(), suite.begin(), suite.end());
            }
        return chemin;
    }
    throw Exception(Formater("Paramètre introuvable : %s", {std::string(AStrChemin)}));
}

std::vector<TInfoParametreServiceInvocable*>
TypeListeInfoParametresServiceInvocable::GetTabInfoParametresTraverses(std::span<const int32_t> AChemin) const {
    std::vector<TInfoParametreServiceInvocable*> r;
    const TypeListeInfoParametresServiceInvocable* liste = this;
    for (int32_t indice : AChemin) {
        if (!liste)
            throw ERangeError(SErreurVerificationEtendue);
        TInfoParametreServiceInvocable& p = (*liste)[indice];
        r.push_back(&p);
        auto sous = Supports<ISerialisateurAvecSousParametres>(p.GetSerialisateur().Get());
        liste = sous ? &sous->GetSousParametres() : nullptr;
    }
    return r;
}

// ---- Couplings ----

void TypeInfoCouplageParametresServiceInvocable::SerialiserTout(IFormatter& AFormateur) const {
    AFormateur.EcrireIntegers(CheminParamUtilisateur);
    AFormateur.EcrireIntegers(CheminParamUtilise);
}
void TypeInfoCouplageParametresServiceInvocable::DeserialiserTout(IFormatter& AFormateur) {
    CheminParamUtilisateur = AFormateur.LireIntegers();
    CheminParamUtilise = AFormateur.LireIntegers();
}
void TypeInfoCouplageParametresServiceInvocable::SerialiserPourTrace(IFormatter& AFormateur) const {
    Element(AFormateur, "CheminParamUtilisateur", [&] { AFormateur.EcrireIntegers(CheminParamUtilisateur); });
    Element(AFormateur, "CheminParamUtilise", [&] { AFormateur.EcrireIntegers(CheminParamUtilise); });
}

namespace {
TConteneurParametre* ConteneurDuChemin(std::span<TConteneurParametre* const> AConteneurs,
                                       std::span<const int32_t> AChemin) {
    if (AChemin.empty() || AChemin[0] < 0 || static_cast<size_t>(AChemin[0]) >= AConteneurs.size())
        throw ERangeError(SErreurVerificationEtendue);
    TConteneurParametre* c = AConteneurs[static_cast<size_t>(AChemin[0])];
    for (size_t k = 1; k < AChemin.size(); ++k)
        c = c->GetSousConteneur(AChemin[k]);
    return c;
}
} // namespace

void TypeInfoCouplageParametresServiceInvocable::CouplerConteneurs(
    std::span<TConteneurParametre* const> AConteneurs) const {
    TConteneurParametre* utilisateur = ConteneurDuChemin(AConteneurs, CheminParamUtilisateur);
    utilisateur->CouplerAvec(ConteneurDuChemin(AConteneurs, CheminParamUtilise));
}

// ---- Methods ----

bool TInfoMethodeServiceInvocable::ResultatDansRegistre() const {
    if (!FAvecValeurRetour || FParametres.GetNombre() == 0)
        return false;
    TProprietesValeur v = Proprietes(FParametres[0]);
    return EstTailleRegistre(v.Taille) && !v.Gere;
}

void TInfoMethodeServiceInvocable::AffecterSerialiseurParametre(std::string_view AChemin,
                                                                TRef<ISerialisateurParametre> ASerialiseur) {
    std::vector<int32_t> chemin = FParametres.GetCheminParametre(AChemin);
    FParametres.GetTabInfoParametresTraverses(chemin).back()->SetSerialisateur(std::move(ASerialiseur));
}

void TInfoMethodeServiceInvocable::CouplerParametres(std::string_view ACheminUtilisateur,
                                                     std::string_view ACheminUtilise) {
    FInfoCouplages.push_back(TypeInfoCouplageParametresServiceInvocable::Create(
        FParametres.GetCheminParametre(ACheminUtilisateur), FParametres.GetCheminParametre(ACheminUtilise)));
}

std::vector<std::unique_ptr<TConteneurParametre>> TInfoMethodeServiceInvocable::CreerConteneurs() const {
    std::vector<std::unique_ptr<TConteneurParametre>> r;
    r.reserve(static_cast<size_t>(FParametres.GetNombre()));
    for (int32_t k = 0; k < FParametres.GetNombre(); ++k)
        r.push_back(FParametres[k].CreerConteneur());
    std::vector<TConteneurParametre*> bruts;
    for (auto& c : r)
        bruts.push_back(c.get());
    for (const auto& couplage : FInfoCouplages)
        couplage.CouplerConteneurs(bruts);
    return r;
}

void TInfoMethodeServiceInvocable::LibererConteneurs(std::vector<std::unique_ptr<TConteneurParametre>>& AConteneurs,
                                                     bool ALiberer) const {
    for (size_t k = AConteneurs.size(); k-- > 0;)
        if (AConteneurs[k] && static_cast<int32_t>(k) < FParametres.GetNombre())
            FParametres[static_cast<int32_t>(k)].LibererConteneur(std::move(AConteneurs[k]), ALiberer);
    AConteneurs.clear();
}

void TInfoMethodeServiceInvocable::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    AFormateur.EcrireString(FNom);
    AFormateur.EcrireBoolean(FAvecValeurRetour);
    AFormateur.EcrireInteger(FAutorisationsSpeciales);
    FParametres.Serialiser(AFormateur, AFormat);
    AFormateur.EcrireInteger(static_cast<int32_t>(FInfoCouplages.size()));
    for (const auto& c : FInfoCouplages)
        c.SerialiserTout(AFormateur);
}

void TInfoMethodeServiceInvocable::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    FNom = AFormateur.LireString();
    FAvecValeurRetour = AFormateur.LireBoolean();
    FAutorisationsSpeciales = AFormateur.LireInteger();
    FParametres.Deserialiser(AFormateur, AFormat);
    CalculerDisposition();
    int32_t n = AFormateur.LireInteger();
    VerifierNombreLu(AFormateur, n, 8);
    FInfoCouplages.assign(static_cast<size_t>(n), {});
    for (auto& c : FInfoCouplages)
        c.DeserialiserTout(AFormateur);
}

void TInfoMethodeServiceInvocable::SerialiserGeneriqueV1(IFormatter& AFormateur,
                                                         TypeClasseFormatSerialisation AFormat) {
    AFormateur.EcrireString(FNom);
    AFormateur.EcrireInteger(FTaillePile);
    AFormateur.EcrireBoolean(ResultatDansRegistre());
    AFormateur.EcrireInteger(FAutorisationsSpeciales);
    AFormateur.EcrireInteger(FOffsetInterface == 0 ? 0 : FOffsetInterface - 8);
    FParametres.Serialiser(AFormateur, AFormat);
}

void TInfoMethodeServiceInvocable::DeserialiserGeneriqueV1(IFormatter& AFormateur,
                                                           TypeClasseFormatSerialisation AFormat) {
    FNom = AFormateur.LireString();
    (void)AFormateur.LireInteger();
    (void)AFormateur.LireBoolean();
    FAutorisationsSpeciales = AFormateur.LireInteger();
    (void)AFormateur.LireInteger();
    FParametres.Deserialiser(AFormateur, AFormat);
    FInfoCouplages.clear();
    FAvecValeurRetour = FParametres.GetNombre() > 0 && FParametres[0].GetNom() == "Result";
    CalculerDisposition();
}

void TInfoMethodeServiceInvocable::SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    Element(AFormateur, "Classe", [&] { AFormateur.EcrireString(NomClasse()); });
    Element(AFormateur, "Nom", [&] { AFormateur.EcrireString(FNom); });
    Element(AFormateur, "AvecValeurRetour", [&] { AFormateur.EcrireBoolean(FAvecValeurRetour); });
    Element(AFormateur, "TaillePile", [&] { AFormateur.EcrireInteger(FTaillePile); });
    Element(AFormateur, "AutorisationsSpeciales", [&] { AFormateur.EcrireInteger(FAutorisationsSpeciales); });
    Element(AFormateur, "OffsetInterface", [&] { AFormateur.EcrireInteger(FOffsetInterface); });
    Element(AFormateur, "MasqueSse", [&] { AFormateur.EcrireByte(FMasqueSse); });
    Element(AFormateur, "Parametres", [&] { FParametres.SerialiserPourTrace(AFormateur, AFormat); });
    Element(AFormateur, "InfoCouplages", [&] {
        for (const auto& c : FInfoCouplages)
            Element(AFormateur, "InfoCouplage", [&] { c.SerialiserPourTrace(AFormateur); });
    });
}

// ---- Services ----

TInfoMethodeServiceInvocable* TInfoServiceInvocable::GetMethodeParNom(std::string_view ANom) {
    for (auto& m : FMethodes)
        if (ComparerChainesLocale(m->GetNom(), ANom, TCompareOptions{coIgnoreCase}) == 0)
            return m.get();
    return nullptr;
}

bool TInfoServiceInvocable::EstSansSortie(bool AStrict) {
    for (auto& m : FMethodes)
        for (int32_t k = 0; k < m->GetNombreParametres(); ++k) {
            TypeModesParametre modes = m->GetParametre(k).GetModes();
            if (modes.Contient(mpSortant) && (AStrict || !modes.Contient(mpEntrant)))
                return false;
        }
    return true;
}

void TInfoServiceInvocable::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    AFormateur.EcrireGUID(FGuidService);
    AFormateur.EcrireString(FNomService);
    AFormateur.EcrireInteger(FAutorisationsSpeciales);
    AFormateur.EcrireInteger(GetNombreMethodes());
    for (auto& m : FMethodes)
        FormatOuTout(AFormat)->Ecrire(static_cast<IFSTout*>(m.get()), AFormateur, AFormat);
}

void TInfoServiceInvocable::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    FGuidService = AFormateur.LireGUID();
    FNomService = AFormateur.LireString();
    FAutorisationsSpeciales = AFormateur.LireInteger();
    int32_t n = AFormateur.LireInteger();
    VerifierNombreLu(AFormateur, n, OctetsMinMethode);
    SetNombreMethodes(0);
    SetNombreMethodes(n);
    for (auto& m : FMethodes)
        FormatOuTout(AFormat)->Lire(static_cast<IFSTout*>(m.get()), AFormateur, AFormat);
}

void TInfoServiceInvocable::SerialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    AFormateur.EcrireGUID(FGuidService);
    AFormateur.EcrireString(FNomService);
    AFormateur.EcrireInteger(GetNombreMethodes());
    for (auto& m : FMethodes)
        m->SerialiserGeneriqueV1(AFormateur, AFormat);
}

void TInfoServiceInvocable::DeserialiserGeneriqueV1(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    FGuidService = AFormateur.LireGUID();
    FNomService = AFormateur.LireString();
    FAutorisationsSpeciales = 0x100;
    int32_t n = AFormateur.LireInteger();
    VerifierNombreLu(AFormateur, n, OctetsMinMethodeV1);
    SetNombreMethodes(0);
    SetNombreMethodes(n);
    for (auto& m : FMethodes)
        m->DeserialiserGeneriqueV1(AFormateur, AFormat);
}

void TInfoServiceInvocable::SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    Element(AFormateur, "GuidService", [&] { AFormateur.EcrireGUID(FGuidService); });
    Element(AFormateur, "NomService", [&] { AFormateur.EcrireString(FNomService); });
    Element(AFormateur, "AutorisationsSpeciales", [&] { AFormateur.EcrireInteger(FAutorisationsSpeciales); });
    Element(AFormateur, "Methodes", [&] {
        for (auto& m : FMethodes)
            Element(AFormateur, "Methode", [&] { m->SerialiserPourTrace(AFormateur, AFormat); });
    });
}

} // namespace qv
