#include "CommunProduits/data/ChiffrementBase.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/Offuscation.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/base/Registre.h"
#include "CommunProduits/security/Chiffrement.h"
#include "CommunProduits/security/Hachage.h"
#include "platform/crypto/Crypto.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>

namespace qv {

namespace {

// ---- Built-in key material, scrambled (4-byte prefix, then 16 bytes and their padding) ----

constexpr std::array<uint8_t, 36> CCleParDefautOffusquee = {
    0xCC, 0xA2, 0xA8, 0x1B, 0x0E, 0xFC, 0x11, 0xFB, 0xE2, 0x94, 0xBB, 0x73,
    0x88, 0x24, 0xBD, 0xAC, 0x19, 0x07, 0xEB, 0x68, 0x72, 0xF6, 0xE6, 0x8F,
    0x19, 0x75, 0x69, 0x8D, 0xC4, 0x0C, 0xAE, 0x09, 0x1F, 0x4A, 0x5D, 0xE8};
constexpr std::array<uint8_t, 36> CVecteurParDefautOffusque = {
    0x11, 0x40, 0x0D, 0xD7, 0x65, 0xEE, 0xEE, 0x0A, 0x16, 0xF3, 0xD9, 0xC9,
    0xFB, 0x16, 0x6D, 0x91, 0xED, 0xB1, 0x68, 0x71, 0x7C, 0x0C, 0xE4, 0xBA,
    0x69, 0x35, 0x0D, 0xE2, 0x59, 0xBC, 0xB9, 0x95, 0xAB, 0x3F, 0x03, 0xA7};
constexpr std::array<uint8_t, 36> CValeurSecretOffusquee = {
    0x74, 0x52, 0x82, 0xBC, 0x36, 0xBB, 0xB1, 0xE6, 0xBD, 0x9F, 0xBB, 0xFD,
    0x85, 0x13, 0xC8, 0x8C, 0x56, 0x6C, 0x43, 0x2D, 0x1D, 0x33, 0xBE, 0xBB,
    0x31, 0x4F, 0x95, 0xDA, 0x93, 0xB5, 0x64, 0xB3, 0x76, 0xB3, 0xEE, 0x08};

// Wipes a byte array holding a clear secret when it goes out of scope.
class TEffaceur {
public:
    explicit TEffaceur(std::vector<uint8_t>& AOctets) noexcept : FOctets(AOctets) {}
    ~TEffaceur() { plateforme::EffacerMemoire(FOctets.data(), FOctets.size()); }
    TEffaceur(const TEffaceur&) = delete;
    TEffaceur& operator=(const TEffaceur&) = delete;

private:
    std::vector<uint8_t>& FOctets;
};

// The setting from the machine's registry, else the built-in value. Only its name appears in the
// error: the value is a secret.
std::vector<uint8_t> Reglage(const char* ANom, std::span<const uint8_t> ADefaut,
                             std::initializer_list<size_t> ATaillesAdmises) {
    std::string texte;
    if (!LireChaineRegistre(TypeRacineRegistre::Machine, CCleRegistreChiffrementBases, ANom, texte))
        return std::vector<uint8_t>(ADefaut.begin(), ADefaut.end());
    std::vector<uint8_t> octets, clair;
    TEffaceur effacer(clair);
    const bool valide =
        TryHexaVersOctets(texte, octets) && TryDesoffusquerOctets(octets, clair) &&
        std::find(ATaillesAdmises.begin(), ATaillesAdmises.end(), clair.size()) != ATaillesAdmises.end();
    plateforme::EffacerMemoire(texte.data(), texte.size());
    if (!valide)
        throw Exception(Formater(SReglageChiffrementBaseInvalide, {ANom}));
    return octets;
}

// The time now (UTC), as the key source dates its keys.
TDateTime Maintenant() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return static_cast<double>(CJour1970) +
           static_cast<double>(ms) / static_cast<double>(CMillisecondesParJour);
}

constexpr size_t CTailleMorceau = 64 * 1024;

// Copies up to ANombre bytes (-1: up to the end) from the source's position to the target's.
void CopierFlux(TFlux& ASource, TFlux& ACible, int64_t ANombre) {
    std::vector<uint8_t> tampon(CTailleMorceau);
    while (ANombre != 0) {
        const size_t voulu =
            ANombre < 0 ? CTailleMorceau : static_cast<size_t>(std::min<int64_t>(ANombre, CTailleMorceau));
        const size_t lu = ASource.Lire(tampon.data(), voulu);
        if (lu == 0) {
            if (ANombre < 0)
                return;
            throw EReadError(SErreurLectureFlux);
        }
        if (ACible.Ecrire(tampon.data(), lu) != lu)
            throw EWriteError(SErreurEcritureFlux);
        if (ANombre > 0)
            ANombre -= static_cast<int64_t>(lu);
    }
}

TRef<IChiffreur> Numero(const TypeTableauChiffreurs& AChiffreurs, int32_t ANumero) {
    if (ANumero < 0 || ANumero >= static_cast<int32_t>(AChiffreurs.size()))
        return {};
    return AChiffreurs[static_cast<size_t>(ANumero)];
}

std::span<const uint8_t> Vue(const std::vector<uint8_t>& AOctets) {
    return {AOctets.data(), AOctets.size()};
}

} // namespace

std::vector<uint8_t> CleParDefautChiffrementBase() {
    return Reglage(CReglageCleParDefaut, CCleParDefautOffusquee, {16, 24, 32});
}

std::vector<uint8_t> VecteurParDefautChiffrementBase() {
    return Reglage(CReglageVecteurParDefaut, CVecteurParDefautOffusque, {16});
}

std::vector<uint8_t> ValeurSecretChiffrementBase() {
    return Reglage(CReglageValeurSecret, CValeurSecretOffusquee, {16});
}

// ---------------------------------------------------------------------------------------------
// TGestionSecretChiffrementSymetrique

TGestionSecretChiffrementSymetrique::TGestionSecretChiffrementSymetrique(TSource ASource)
    : FSource(std::move(ASource)) {
    if (FSource)
        FSource->GetParametresRenouvellement(FRenouvellementAutorise, FAgeMaximal);
}

namespace {

TRef<TGestionSecretChiffrementSymetrique> Construire(TGestionSecretChiffrementSymetrique* AObjet) {
    AObjet->AfterConstruction();
    return TRef<TGestionSecretChiffrementSymetrique>(AObjet);
}

} // namespace

TRef<TGestionSecretChiffrementSymetrique>
TGestionSecretChiffrementSymetrique::Creer(TSource ASource, std::span<const uint8_t> ACleOffusquee,
                                           std::span<const uint8_t> AVecteurOffusque, bool AHacherCle) {
    TRef<TGestionSecretChiffrementSymetrique> g =
        Construire(new TGestionSecretChiffrementSymetrique(ASource));
    {
        std::vector<uint8_t> cle = DesoffusquerOctets(ACleOffusquee);
        TEffaceur effacerCle(cle);
        std::vector<uint8_t> vecteur = DesoffusquerOctets(AVecteurOffusque);
        TEffaceur effacerVecteur(vecteur);
        if (AHacherCle) {
            std::vector<uint8_t> empreinte = HacherMD5(cle);
            cle.swap(empreinte);
            plateforme::EffacerMemoire(empreinte.data(), empreinte.size());
        }
        g->FChiffreursLecture[0] = CreerChiffreurAES(cle, vecteur);
    }
    g->GenererNouveauSecret(0);
    return g;
}

TRef<TGestionSecretChiffrementSymetrique>
TGestionSecretChiffrementSymetrique::CreerParDefaut(TSource ASource) {
    return Creer(std::move(ASource), CleParDefautChiffrementBase(), VecteurParDefautChiffrementBase(), false);
}

TRef<TGestionSecretChiffrementSymetrique>
TGestionSecretChiffrementSymetrique::Creer(TSource ASource, const std::vector<uint8_t>* ABloc,
                                           uint8_t AModeRenouvellement,
                                           IGestionSecretChiffrementSymetrique* AGestionCourante) {
    TRef<TGestionSecretChiffrementSymetrique> g =
        Construire(new TGestionSecretChiffrementSymetrique(ASource));
    if (ABloc)
        g->LireBloc(*ABloc, AGestionCourante);
    if (g->FRenouvellementAutorise &&
        (AModeRenouvellement == 2 || (AModeRenouvellement == 1 && g->FCleTropAncienne)))
        g->GenererNouveauSecret(0);
    else
        g->CompleterChiffreursEcriture();
    return g;
}

TRef<TGestionSecretChiffrementSymetrique> TGestionSecretChiffrementSymetrique::Creer(TSource ASource,
                                                                                     uint8_t AModeCle) {
    TRef<TGestionSecretChiffrementSymetrique> g =
        Construire(new TGestionSecretChiffrementSymetrique(ASource));
    g->GenererNouveauSecret(AModeCle);
    return g;
}

void TGestionSecretChiffrementSymetrique::CompleterChiffreursEcriture() {
    for (size_t i = 0; i < FChiffreursEcriture.size(); ++i)
        if (!FChiffreursEcriture[i])
            FChiffreursEcriture[i] = FChiffreursLecture[i];
}

void TGestionSecretChiffrementSymetrique::GenererNouveauSecret(uint8_t AModeCle) {
    FDonneesRechiffrement.clear();
    FChiffreursEcriture = {};
    FMateriel.clear();
    FCopieSupport.clear();
    if (!FSource) {
        // Nothing can make new material: the base keeps writing with the key it was read with.
        CompleterChiffreursEcriture();
        return;
    }
    std::vector<uint8_t> valeur = DesoffusquerOctets(ValeurSecretChiffrementBase());
    TEffaceur effacer(valeur);
    FSource->GenererSecret(valeur, AModeCle, FChiffreursEcriture, FMateriel, FCopieSupport,
                           FDonneesRechiffrement);
}

void TGestionSecretChiffrementSymetrique::LireBloc(std::span<const uint8_t> ABloc,
                                                   IGestionSecretChiffrementSymetrique* AGestionCourante) {
    TFluxMemoire flux(ABloc);
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    const int32_t format = f.LireLongInt();
    if (format != CFormatBlocClesChiffrement)
        throw Exception(Formater(SVersionSecretChiffrementInconnue, {format}));
    FSupport = f.LireBoolean();
    FMateriel = f.LireBytes();
    FCopieSupport = f.LireBytes();
    std::vector<uint8_t> empreinte(32);
    f.LireBuffer(empreinte.data(), empreinte.size());
    FRemplissage.assign(ABloc.begin() + static_cast<ptrdiff_t>(flux.GetPosition()), ABloc.end());
    FEmpreinte = empreinte;
    FChiffreursLecture = {};
    FCleTropAncienne = false;

    if (AGestionCourante && OctetsIdentiques(AGestionCourante->GetEmpreinte(), empreinte)) {
        // The base already holds this key: nothing to decrypt, and the key counts as fresh.
        for (int32_t i = 0; i < 2; ++i) {
            FChiffreursLecture[static_cast<size_t>(i)] = AGestionCourante->GetChiffreurLecture(i);
            FChiffreursEcriture[static_cast<size_t>(i)] = AGestionCourante->GetChiffreurEcriture(i);
        }
        AGestionCourante->GetElementsBloc(FMateriel, FCopieSupport, FRemplissage, FDonneesRechiffrement);
        return;
    }
    if (!FSource)
        return;
    if (FSupport && FSource->AccesSupportUtilise()) {
        FSource->DechiffrerCopieSupport(FCopieSupport, CTailleClesChiffrementBase,
                                        CTailleVecteurChiffrementBase, FChiffreursLecture);
        return;
    }
    TDateTime dateCle = 0;
    FSource->DechiffrerSecret(format, empreinte, FMateriel, CTailleClesChiffrementBase,
                              CTailleVecteurChiffrementBase, FChiffreursLecture, dateCle);
    FCleTropAncienne =
        FAgeMaximal > 0 && (Maintenant() - dateCle) * 86400.0 > static_cast<double>(FAgeMaximal);
}

std::vector<uint8_t> TGestionSecretChiffrementSymetrique::GenererBlocCles(TDateTime ADate, uint8_t AModeCle,
                                                                          uint8_t AOptions) {
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    f.EcrireLongInt(CFormatBlocClesChiffrement);
    const bool support = ADate != 1.0 && (ADate != 0 || FSupport);
    f.EcrireBoolean(support);

    const bool garderMateriel =
        AModeCle == 2 || (support && AModeCle == 0 && FSource && FSource->AccesSupportUtilise());
    if (!garderMateriel && (AModeCle == 0 || AModeCle == 1) && FSource) {
        const std::span<const uint8_t> copie =
            (AOptions & COptionBlocAvecCopieSupport) ? Vue(FCopieSupport) : std::span<const uint8_t>();
        FMateriel = FSource->RechiffrerSecret(FMateriel, AModeCle, copie, FDonneesRechiffrement);
    }
    f.EcrireBytes(FMateriel);

    // A dated support copy goes into this block only; the manager keeps the one it had.
    if (ADate != 0 && FSource)
        f.EcrireBytes(FSource->CreerCopieSupport(FMateriel, ADate));
    else
        f.EcrireBytes(FCopieSupport);

    FEmpreinte = HacherSHA256(flux.Octets());
    f.EcrireBuffer(FEmpreinte.data(), FEmpreinte.size());

    const int64_t reste = CTailleBlocClesChiffrement - flux.GetTaille();
    if (reste < 0)
        throw Exception(Formater(SBlocClesChiffrementTropGrand, {CTailleBlocClesChiffrement}));
    const size_t d = static_cast<size_t>(reste);
    if (AOptions & COptionBlocConserverRemplissage)
        FRemplissage.resize(d);
    else if (FRemplissage.size() != d)
        FRemplissage = GenererOctetsAleatoires(d);
    f.EcrireBuffer(FRemplissage.data(), FRemplissage.size());
    return flux.Copier();
}

TRef<IChiffreur> TGestionSecretChiffrementSymetrique::GetChiffreurLecture(int32_t ANumero) {
    return Numero(FChiffreursLecture, ANumero);
}

TRef<IChiffreur> TGestionSecretChiffrementSymetrique::GetChiffreurEcriture(int32_t ANumero) {
    return Numero(FChiffreursEcriture, ANumero);
}

bool TGestionSecretChiffrementSymetrique::CleChangee() {
    return FChiffreursLecture[0] && FChiffreursLecture[0].Get() != FChiffreursEcriture[0].Get();
}

void TGestionSecretChiffrementSymetrique::OublierChiffreursLecture() {
    FChiffreursLecture = {};
}

void TGestionSecretChiffrementSymetrique::GetElementsBloc(std::vector<uint8_t>& AMateriel,
                                                          std::vector<uint8_t>& ACopieSupport,
                                                          std::vector<uint8_t>& ARemplissage,
                                                          std::vector<uint8_t>& ADonneesRechiffrement) {
    AMateriel = FMateriel;
    ACopieSupport = FCopieSupport;
    ARemplissage = FRemplissage;
    ADonneesRechiffrement = FDonneesRechiffrement;
}

bool TGestionSecretChiffrementSymetrique::DoitRechiffrer(uint8_t AGenreSupport) {
    return FSource && FSource->DoitRechiffrer(FMateriel, AGenreSupport);
}

void TGestionSecretChiffrementSymetrique::RecrireAvecNouveauBloc(TFlux& ASource, TFlux& ACible,
                                                                 uint8_t AModeCle, TDateTime ADate) {
    TRestaurerPositionFlux restaurer(ASource);
    ACible.SetTaille(0);
    ACible.SetPosition(0);
    const int64_t position = ChercherCanaryChiffrement(ASource);
    if (position < 0)
        throw Exception(SCanaryChiffrementIntrouvable);
    const std::vector<uint8_t> bloc = GenererBlocCles(ADate, AModeCle, 0);
    ASource.SetPosition(0);
    CopierFlux(ASource, ACible, position);
    {
        TBinaryFormatter f(TEncodage::UTF8(), &ACible);
        f.EcrireBytes(bloc);
    }
    // The old block: its 4-byte count and its 1024 bytes.
    ASource.SetPosition(position + 4 + CTailleBlocClesChiffrement);
    CopierFlux(ASource, ACible, -1);
}

bool TGestionSecretChiffrementSymetrique::MettreAJourBloc(TFlux& AFlux, uint8_t AModeCle, TDateTime ADate,
                                                          bool ATolererSansCanary,
                                                          bool AConserverCopieSupport) {
    TRestaurerPositionFlux restaurer(AFlux);
    const int64_t position = ChercherCanaryChiffrement(AFlux);
    if (position < 0) {
        if (ATolererSansCanary)
            return false;
        throw Exception(SCanaryChiffrementIntrouvable);
    }
    AFlux.SetPosition(position);
    TBinaryFormatter f(TEncodage::UTF8(), &AFlux);
    const std::vector<uint8_t> ancien = f.LireBytes();
    LireBloc(ancien, nullptr);
    if (!DoitRechiffrer(AModeCle) && ADate == 0)
        return false;
    const std::vector<uint8_t> nouveau =
        GenererBlocCles(ADate, AModeCle, AConserverCopieSupport ? COptionBlocAvecCopieSupport : 0);
    if (nouveau.size() != ancien.size())
        throw Exception(SIncoherenceTaillesBlocChiffrement);
    AFlux.SetPosition(position);
    f.EcrireBytes(nouveau);
    return true;
}

int64_t ChercherCanaryChiffrement(TFlux& AFlux) {
    TRestaurerPositionFlux restaurer(AFlux);
    const int64_t taille = AFlux.GetTaille();
    const int64_t limite = taille - static_cast<int64_t>(CCanaryChiffrement.size()); // first start refused
    std::vector<uint8_t> tampon;
    // Windows overlap by 15 bytes so that a canary across two windows is seen whole in the second.
    for (int64_t debut = 0; debut < limite; debut += static_cast<int64_t>(CTailleMorceau)) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(
            static_cast<int64_t>(CTailleMorceau + CCanaryChiffrement.size() - 1), taille - debut));
        tampon.resize(n);
        AFlux.SetPosition(debut);
        AFlux.LireExactement(tampon.data(), n);
        const auto trouve =
            std::search(tampon.begin(), tampon.end(), CCanaryChiffrement.begin(), CCanaryChiffrement.end());
        if (trouve != tampon.end()) {
            const int64_t position = debut + (trouve - tampon.begin());
            return position < limite ? position + static_cast<int64_t>(CCanaryChiffrement.size()) : -1;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// TChiffreurBase

TRef<IChiffreur> TChiffreurBase::GetChiffreur(uint8_t ADirection, int32_t ANumero) {
    if (!FGestion)
        return {};
    return ADirection == 0 ? FGestion->GetChiffreurLecture(ANumero) : FGestion->GetChiffreurEcriture(ANumero);
}

void TChiffreurBase::OublierChiffreursLecture() {
    if (FGestion)
        FGestion->OublierChiffreursLecture();
}

TRef<IChiffreur> TChiffreurBase::ChiffreurDechiffrement(int32_t ANumero) {
    TRef<IChiffreur> c = GetChiffreur(0, ANumero);
    return c ? c : GetChiffreur(1, ANumero);
}

TRef<IChiffreur> TChiffreurBase::ChiffreurPourFournisseur(bool ALecture, int32_t ANumero) {
    return ALecture ? ChiffreurDechiffrement(ANumero) : GetChiffreur(1, ANumero);
}

std::vector<uint8_t> TChiffreurBase::Dechiffrer(std::span<const uint8_t> ADonnees, uint8_t ADirection,
                                                int32_t ANumero) {
    TRef<IChiffreur> c = ADirection == 0 ? ChiffreurDechiffrement(ANumero) : GetChiffreur(1, ANumero);
    if (!c)
        throw Exception(SChiffreurNonAssigne);
    return c->Dechiffrer(ADonnees);
}

std::vector<uint8_t> TChiffreurBase::Chiffrer(std::span<const uint8_t> ADonnees, int32_t ANumero) {
    TRef<IChiffreur> c = GetChiffreur(1, ANumero);
    if (!c)
        throw Exception(SChiffreurNonAssigne);
    return c->Chiffrer(ADonnees);
}

// ---------------------------------------------------------------------------------------------
// Stored forms of encrypted strings

namespace {

// The stored bytes decrypted with the reading cipher ANumeroLecture (direction 0) and encrypted
// with writing cipher ANumeroEcriture.
TTableauPartage<uint8_t> Rechiffrer(IChiffreurBase& AFournisseur, std::span<const uint8_t> AOctets,
                                    int32_t ANumeroLecture, int32_t ANumeroEcriture) {
    std::vector<uint8_t> clair = AFournisseur.Dechiffrer(AOctets, 0, ANumeroLecture);
    TEffaceur effacer(clair);
    const std::vector<uint8_t> chiffre = AFournisseur.Chiffrer(clair, ANumeroEcriture);
    return TTableauPartage<uint8_t>(std::span<const uint8_t>(chiffre));
}

// The diagnostic check of the option: the value must decrypt with the writing cipher.
void VerifierDechiffrement(IChiffreurBase& AFournisseur, const TTableauPartage<uint8_t>& AValeur,
                           int32_t ANumero) {
    if (!OptionsLibrairies.netbase.VerifierDechiffrementALaLecture || AValeur.Longueur() == 0)
        return;
    std::vector<uint8_t> clair = AFournisseur.Dechiffrer(AValeur.Vue(), 1, ANumero);
    plateforme::EffacerMemoire(clair.data(), clair.size());
}

} // namespace

TypeZezChaineChiffree TypeZezChaineChiffree::DepuisChaineChiffree(const TypeChaineChiffree& AValeur) {
    return {AValeur.FValeurChiffree};
}

TypeChaineChiffree TypeZezChaineChiffree::EnChaineChiffree(IChiffreurBase& AFournisseur) const {
    if (FValeurChiffree.Longueur() == 0)
        return {};
    TypeChaineChiffree r;
    r.FValeurChiffree =
        AFournisseur.CleChangee() ? Rechiffrer(AFournisseur, FValeurChiffree.Vue(), 0, 0) : FValeurChiffree;
    VerifierDechiffrement(AFournisseur, r.FValeurChiffree, 0);
    return r;
}

std::string TypeZezChaineChiffree::EnChaineEnClair(IChiffreurBase& AFournisseur) const {
    const TypeChaineChiffree valeur = EnChaineChiffree(AFournisseur);
    if (valeur.EstVide())
        return {};
    return DechiffrerTexte(valeur.FValeurChiffree.Vue(), AFournisseur.GetChiffreur(1, 0).Get());
}

TypeZezChaineChiffreeSensible
TypeZezChaineChiffreeSensible::DepuisChaineChiffree(const TypeChaineChiffreeSensible& AValeur) {
    return {AValeur.FValeurChiffree};
}

TypeChaineChiffreeSensible
TypeZezChaineChiffreeSensible::EnChaineChiffreeSensible(IChiffreurBase& AFournisseur,
                                                        bool AEcritSensible) const {
    if (FValeurChiffree.Longueur() == 0)
        return {};
    TypeChaineChiffreeSensible r;
    if (AFournisseur.CleChangee() || !AEcritSensible)
        // An older layout held the value as an ordinary string: cipher 0 of the file.
        r.FValeurChiffree = Rechiffrer(AFournisseur, FValeurChiffree.Vue(), AEcritSensible ? 1 : 0, 1);
    else
        r.FValeurChiffree = FValeurChiffree;
    VerifierDechiffrement(AFournisseur, r.FValeurChiffree, 1);
    return r;
}

} // namespace qv
