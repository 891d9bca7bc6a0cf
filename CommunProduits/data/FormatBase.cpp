#include "CommunProduits/data/FormatBase.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/MetaInfo.h"
#include "CommunProduits/data/SqueletteZez.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qv {

namespace {

// Puts the stream back at APosition and checks that it went there.
void AllerA(TFlux& AFlux, int64_t APosition) {
    AFlux.SetPosition(APosition);
    if (AFlux.GetPosition() != APosition)
        throw EExceptionEcritureFichier(ErreurZez(STailleEcriteNonValide));
}

} // namespace

// ---- TypeEnteteZezBase ----

std::string TypeEnteteZezBase::GetIdentifiant() const {
    const size_t n = std::min<size_t>(IdentifiantBase[0], TailleIdentifiant - 1);
    return TEncodage::ANSI().Decoder(std::span<const uint8_t>(IdentifiantBase.data() + 1, n));
}

void TypeEnteteZezBase::SetIdentifiant(std::string_view AUtf8) {
    std::vector<uint8_t> octets = TEncodage::ANSI().VersOctets(AUtf8);
    if (octets.size() > LongueurMaxIdentifiantEcrit)
        octets.resize(LongueurMaxIdentifiantEcrit);
    IdentifiantBase.fill(0);
    IdentifiantBase[0] = static_cast<uint8_t>(octets.size());
    std::copy(octets.begin(), octets.end(), IdentifiantBase.begin() + 1);
}

std::array<uint8_t, TypeEnteteZezBase::Taille> TypeEnteteZezBase::EnOctets() const {
    std::array<uint8_t, Taille> r{};
    std::memcpy(r.data(), &NombreZezDonnees, 4);
    std::memcpy(r.data() + 4, &Flags, 4);
    std::memcpy(r.data() + 8, IdentifiantBase.data(), TailleIdentifiant);
    return r;
}

TypeEnteteZezBase TypeEnteteZezBase::DepuisOctets(std::span<const uint8_t> AOctets) {
    TypeEnteteZezBase r;
    if (AOctets.size() == Taille) {
        std::memcpy(&r.NombreZezDonnees, AOctets.data(), 4);
        std::memcpy(&r.Flags, AOctets.data() + 4, 4);
        std::memcpy(r.IdentifiantBase.data(), AOctets.data() + 8, TailleIdentifiant);
    } else if (AOctets.size() == TailleVersion1) {
        std::memcpy(&r.NombreZezDonnees, AOctets.data(), 4);
        std::memcpy(r.IdentifiantBase.data(), AOctets.data() + 4, TailleIdentifiant);
    } else {
        throw EReadError(SErreurLectureFlux);
    }
    return r;
}

// ---- Command format ----

TypeClasseFormatSerialisation TFSFichierCommandes::Classe() noexcept {
    return InstanceFormat<TFSFichierCommandes>();
}

void DeclarerClassesFormatBase_Data() {
    TSingletonMetaInfo::DeclarerInterface<IFSFichierCommandes>("IFSFichierCommandes");
}

// ---- Helpers ----

TypeProduitVantrel ProduitDeNomEnteteZez(std::string_view ANom) {
    const std::string nom = MajusculesAscii(ANom);
    if (nom == "HORVA")
        return pvBrunelle;
    if (nom == "SCOLVIA")
        return pvCastane;
    if (nom == "KALENDRA")
        return pvKalendra;
    if (nom == "APPLICATIONCSTEST" || nom == "CLIENTSERVEURTEST")
        return pvTessarel;
    return pvAucun;
}

TRef<IGestionSecretChiffrementSymetrique> GestionSecretParDefautZez(const TSourceClesZez& ASource) {
    return TGestionSecretChiffrementSymetrique::CreerParDefaut(ASource);
}

// ---- TZezDatabaseFormatter ----

bool TZezDatabaseFormatter::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (AIID == IZezFormatterMonoFichier::IID) {
        *AObj = static_cast<IZezFormatterMonoFichier*>(this);
        _AddRef();
        return true;
    }
    return TZezFormatter::ObtenirInterface(AIID, AObj);
}

IAccesBaseFluxZez* TZezDatabaseFormatter::AccesBase() {
    return dynamic_cast<IAccesBaseFluxZez*>(GetFichierZezBase());
}

void TZezDatabaseFormatter::LeverLecture(const std::string& AMessage) {
    throw EExceptionLectureStream(ErreurZez(AMessage));
}

int32_t TZezDatabaseFormatter::LireLongueurBloc(const std::string& AMessage) {
    const int32_t longueur = LireLongInt();
    if (longueur < 0 || longueur > GetFlux().OctetsRestants())
        LeverLecture(AMessage);
    return longueur;
}

TypeVersion TZezDatabaseFormatter::LireVersionBase() {
    const int32_t nombre = LireLongInt();
    if (nombre < 0 || nombre > CNombreMaxNumerosVersionZez)
        LeverLecture(SEnteteVersionNonRaisonnable);
    if (static_cast<int64_t>(nombre) * 4 > GetFlux().OctetsRestants())
        throw EReadError(SErreurLectureFlux);
    TypeVersion v;
    v.Numeros.resize(static_cast<size_t>(nombre));
    for (uint32_t& n : v.Numeros)
        n = LireCardinal();
    return v;
}

// Header versions 0 to 2: the writer's product name and four numbers.
void TZezDatabaseFormatter::LireIdentiteVersionAncienne() {
    std::array<uint8_t, CTailleNomProduitEnteteZez> nom{};
    LireBuffer(nom.data(), nom.size());
    const std::string texte = GetEncoding().Decoder(std::span<const uint8_t>(nom.data() + 1, nom[0]));
    FProduitEcrivain = ProduitDeNomEnteteZez(texte);
    FGenreEcrivain = GAI_Indefini;
    FPaysEcrivain = FRANCE;
    std::array<uint32_t, 4> numeros{};
    for (uint32_t& n : numeros)
        n = LireCardinal();
    FVersionBase = TypeVersion{numeros[0], numeros[1], numeros[2], numeros[3]};
}

void TZezDatabaseFormatter::LireIdentiteVersion(uint8_t ASousVersion) {
    if (ASousVersion <= 2) {
        LireIdentiteVersionAncienne();
        return;
    }
    GetMethodesParametrees().Lire(FProduitEcrivain);
    if (ASousVersion == 3) {
        FGenreEcrivain = GAI_Indefini;
        FPaysEcrivain = FRANCE;
    } else {
        // The kinds have no type description: the same range test as the described enumerations.
        const int32_t genre = LireLongInt();
        if (genre < GAI_Monoposte || genre > GAI_ClientEchangeData)
            throw ERangeError(SErreurLectureFlux);
        FGenreEcrivain = static_cast<TypeGenreApplicationVantrel>(genre);
        GetMethodesParametrees().Lire(FPaysEcrivain);
    }
    FVersionBase = LireVersionBase();
}

void TZezDatabaseFormatter::ControlerVersionRaisonnable() const {
    if (FVersionBase.GetNumeroOuZero(0) >= 2100 || FVersionBase.GetNumeroOuZero(1) >= 10 ||
        FVersionBase.GetNumeroOuZero(2) >= 40)
        LeverLecture(SEnteteVersionNonRaisonnable);
}

TRef<IResultat> TZezDatabaseFormatter::LireEntete(uint8_t AModeRenouvellement) {
    return LireEntete(AModeRenouvellement, nullptr, false);
}

TRef<IResultat> TZezDatabaseFormatter::LireEntete(uint8_t AModeRenouvellement,
                                                  IConstructeurBlocsZez* AConstructeur, bool AEnteteSeul) {
    FNombreZezDonneesLues = 0;
    FEnteteZezBase = {};
    FGestionSecret = nullptr;
    FVersionBase = {};
    FProduitEcrivain = pvAucun;
    FGenreEcrivain = GAI_Indefini;
    FPaysEcrivain = FRANCE;

    IAccesBaseFluxZez* base = AccesBase();
    if (!base && !AConstructeur && !AEnteteSeul)
        LeverLecture(SAucuneBaseFluxZez);

    FEnteteFichier.Signature = LireWord();
    FEnteteFichier.VersionFichier = LireByte();
    FEnteteFichier.SousVersionFichier = LireByte();
    const uint8_t sousVersion = FEnteteFichier.SousVersionFichier;

    if (!AvecEnteteZezBase()) {
        if (FEnteteFichier.VersionFichier == CVersionFichierZez && sousVersion == 0)
            LireIdentiteVersionAncienne();
        if (AEnteteSeul)
            return {};
    } else {
        if (FEnteteFichier.VersionFichier != CVersionFichierZez || sousVersion > CSousVersionFichierZezMax)
            LeverLecture(SEnteteSignatureInconnue);
        LireIdentiteVersion(sousVersion);
        if (sousVersion == 0) {
            FEnteteZezBase.NombreZezDonnees = LireLongInt();
        } else {
            const size_t taille =
                sousVersion == 1 ? TypeEnteteZezBase::TailleVersion1 : TypeEnteteZezBase::Taille;
            std::array<uint8_t, TypeEnteteZezBase::Taille> octets{};
            LireBuffer(octets.data(), taille);
            FEnteteZezBase = TypeEnteteZezBase::DepuisOctets(std::span<const uint8_t>(octets.data(), taille));
        }
        if (sousVersion <= 4) {
            FGestionSecret = GestionSecretParDefautZez(GetSourceCles());
        } else if (sousVersion == 5) {
            const std::vector<uint8_t> cle = LireBytes();
            const std::vector<uint8_t> vecteur = LireBytes();
            FGestionSecret = TGestionSecretChiffrementSymetrique::Creer(GetSourceCles(), cle, vecteur, true);
        } else {
            TRef<IGestionSecretChiffrementSymetrique> courante;
            if (base)
                if (TRef<IChiffreurBase> chiffreur = base->GetChiffreur())
                    courante = chiffreur->GetGestionSecret();
            std::array<uint8_t, CCanaryChiffrement.size()> canary{};
            LireBuffer(canary.data(), canary.size());
            if (canary != CCanaryChiffrement)
                LeverLecture(SCanaryNonVerifie);
            const std::vector<uint8_t> bloc = LireBytes();
            FGestionSecret = TGestionSecretChiffrementSymetrique::Creer(GetSourceCles(), &bloc,
                                                                        AModeRenouvellement, courante.Get());
        }
        ControlerVersionRaisonnable();
        ControlerEntete();
        if (AEnteteSeul)
            return {};
        if (!AConstructeur) {
            base->SetIdentifiantBase(FEnteteZezBase.GetIdentifiant());
            base->SetIndicateursIdentite(FEnteteZezBase.Flags);
            base->SetProduitEntete(FProduitEcrivain);
            base->SetPaysEntete(FPaysEcrivain);
            base->SetGenreApplicationEntete(FGenreEcrivain);
            if (TRef<IChiffreurBase> chiffreur = base->GetChiffreur())
                chiffreur->SetGestionSecret(FGestionSecret.Get());
        }
    }

    if (AConstructeur) {
        AConstructeur->GererEnteteFichier(FEnteteFichier, AvecEnteteZezBase(), FEnteteZezBase, FGestionSecret,
                                          FProduitEcrivain, FGenreEcrivain, FPaysEcrivain, FVersionBase);
    } else {
        base->SetVersionFichier(FVersionBase);
        if (base->EstDansEtat(CEtatZezBaseLectureFlux))
            base->PreparerBase();
    }

    const int64_t debut = GetFlux().GetPosition();
    if (!LireSiEgal(CMarqueurParametresZez))
        LeverLecture(SSignatureParametresIncorrecte);
    const int32_t longueur = LireLongueurBloc(STailleParametresLue);
    const int64_t finEntete = GetFlux().GetPosition();
    TRef<IResultat> resultat;
    if (AConstructeur)
        AConstructeur->GererParametresBase(*this, debut, finEntete - debut, longueur);
    else
        resultat = base->LireParametres(*this);
    if (GetFlux().GetPosition() != finEntete + longueur)
        LeverLecture(STailleParametresLue);
    return resultat;
}

bool TZezDatabaseFormatter::EstDebutZezDonnee() {
    if (LireSiEgal(CMarqueurZezDonnee))
        return true;
    if (AvecEnteteZezBase() && FNombreZezDonneesLues != FEnteteZezBase.NombreZezDonnees)
        LeverLecture(SNombreTablesLues);
    return false;
}

TRef<IResultat> TZezDatabaseFormatter::LireZezDonnee(TCustomZezDonnee*& AZezDonnee) {
    return LireZezDonnee(AZezDonnee, nullptr);
}

TRef<IResultat> TZezDatabaseFormatter::LireZezDonnee(TCustomZezDonnee*& AZezDonnee,
                                                     IConstructeurBlocsZez* AConstructeur) {
    AZezDonnee = nullptr;
    IAccesBaseFluxZez* base = AConstructeur ? nullptr : AccesBase();
    if (!AConstructeur && !base)
        LeverLecture(SAucuneBaseFluxZez);
    const int64_t debut = GetFlux().GetPosition();
    TypeEnteteZezDonnee entete;
    entete.NomDonnee = LireString();
    entete.NomDeLaClasse = LireString();
    const std::string messageTaille = Formater(STailleZezDonneeLue, {entete.NomDonnee});
    const int32_t longueur = LireLongueurBloc(messageTaille);
    const int64_t finEntete = GetFlux().GetPosition();

    TRef<IResultat> resultat;
    if (AConstructeur) {
        AConstructeur->GererZezDonnee(*this, entete.NomDonnee, debut, finEntete - debut, longueur);
    } else if (TCustomZezDonnee* donnee = base->GetZezDonnee(entete.NomDonnee)) {
        AZezDonnee = donnee;
        try {
            TFSTout::Classe()->DeserialiserObjet(base->ObjetZezDonnee(*donnee), *this);
        } catch (EExceptionDeserializationZezDonnee& e) {
            resultat = e.GetResultat();
        }
    } else {
        GetFlux().SetPosition(finEntete + longueur);
        resultat = ErreurZez(Formater(SZezDonneeInconnue, {entete.NomDonnee}));
    }
    ++FNombreZezDonneesLues;
    if (GetFlux().GetPosition() != finEntete + longueur)
        LeverLecture(messageTaille);
    return resultat;
}

bool TZezDatabaseFormatter::EstDebutCommande() {
    return LireSiEgal(CMarqueurCommandeZez);
}

TRef<IInterface> TZezDatabaseFormatter::LireObjetCommande(IConstructeurBlocsZez* AConstructeur) {
    // Formatted only for a failure: a stream holds thousands of commands.
    const auto lever = [this]() {
        LeverLecture(Formater(SLireCommandeErreur,
                              {GetFichierZezBase() ? GetFichierZezBase()->GetNomFichier() : std::string()}));
    };
    const int64_t debut = GetFlux().GetPosition();
    const int32_t longueur = LireLongInt();
    if (longueur < 0 || longueur > GetFlux().OctetsRestants())
        lever();
    const int64_t finEntete = GetFlux().GetPosition();
    TRef<IInterface> commande;
    if (AConstructeur)
        AConstructeur->GererCommande(*this, debut, finEntete - debut, longueur);
    else
        commande = LireObjet(FormatCommandes());
    if (GetFlux().GetPosition() != finEntete + longueur)
        lever();
    return commande;
}

std::unique_ptr<TSqueletteZezFichier>
TZezDatabaseFormatter::CreerSquelette(IDecoupeurDonneesBrutes* ADecoupeur) {
    TRestaurerPositionFlux restaurer(GetFlux());
    auto squelette = std::make_unique<TSqueletteZezFichier>();
    TConstructeurSquelette constructeur(*squelette, TRef<IDecoupeurDonneesBrutes>(ADecoupeur));
    GetFlux().SetPosition(0);
    LireEntete(0, &constructeur, false);
    constructeur.PositionSignature = GetFlux().GetPosition();
    TCustomZezDonnee* donnee = nullptr;
    while (EstDebutZezDonnee()) {
        LireZezDonnee(donnee, &constructeur);
        constructeur.PositionSignature = GetFlux().GetPosition();
    }
    while (EstDebutCommande()) {
        LireObjetCommande(&constructeur);
        constructeur.PositionSignature = GetFlux().GetPosition();
    }
    return squelette;
}

void TZezDatabaseFormatter::EcrireDepuisSquelette(const TSqueletteZezFichier& ASquelette, IFormatter& ACible,
                                                  const std::vector<std::string>& ANomsExclus,
                                                  TypeGenresElementSquelette AGenres) {
    TRestaurerPositionFlux restaurer(GetFlux());
    const bool tout = AGenres.EstVide();
    if (tout || AGenres.Contient(GES_EnteteZezFichier)) {
        ACible.EcrireWord(ASquelette.EnteteZezFichier.Signature);
        ACible.EcrireByte(ASquelette.EnteteZezFichier.VersionFichier);
        ACible.EcrireByte(ASquelette.EnteteZezFichier.SousVersionFichier);
        ACible.GetMethodesParametrees().Ecrire(ASquelette.ProduitEcrivain);
        ACible.EcrireLongInt(ASquelette.TypeLogicielEcrivain);
        ACible.GetMethodesParametrees().Ecrire(ASquelette.PaysDistribution);
        ASquelette.VersionBase.Serialiser(ACible);
    }
    if ((tout || AGenres.Contient(GES_EnteteZezBase)) && ASquelette.GestionEnteteZezBase) {
        if (!ASquelette.GestionSecretChiffrement)
            throw EExceptionEcritureFichier(ErreurZez(SAucuneCleEcritureBase));
        TypeEnteteZezBase entete = ASquelette.EnteteZezBase;
        entete.NombreZezDonnees =
            ASquelette.GetNombreElements({GES_ZezDonnee}) - static_cast<int32_t>(ANomsExclus.size());
        const auto octets = entete.EnOctets();
        ACible.EcrireBuffer(octets.data(), octets.size());
        ACible.EcrireBuffer(CCanaryChiffrement.data(), CCanaryChiffrement.size());
        ACible.EcrireBytes(ASquelette.GestionSecretChiffrement->GenererBlocCles(0, 2, 0));
    }
    for (int32_t i = 0, n = ASquelette.GetNombreElements(); i < n; ++i) {
        const TElementSquelette& e = ASquelette.GetElement(i);
        if (!tout && !AGenres.Contient(e.Genre()))
            continue;
        if (e.Genre() == GES_ZezDonnee &&
            std::find(ANomsExclus.begin(), ANomsExclus.end(), e.Nom()) != ANomsExclus.end())
            continue;
        GetFlux().SetPosition(e.Debut());
        if (!CopierFlux(GetFlux(), ACible.GetFlux(), e.Taille()))
            throw EExceptionEcritureFichier(ErreurZez(STailleEcriteNonValide));
    }
}

void TZezDatabaseFormatter::EcrireMetaInfo(IMetaInfo* AEntree) {
    if (AEntree)
        if (auto avec = Supports<IAvecAliasCommande>(AEntree))
            if (TRef<IMetaInfo> alias = avec->GetMetaInfoAlias()) {
                TZezFormatter::EcrireMetaInfo(alias.Get());
                return;
            }
    TZezFormatter::EcrireMetaInfo(AEntree);
}

TRef<IMetaInfo> TZezDatabaseFormatter::LireMetaInfo() {
    TRef<IMetaInfo> entree = TZezFormatter::LireMetaInfo();
    if (!entree)
        return entree;
    for (const auto& [alias, classe] : FClassesDesAlias)
        if (alias.Get() == entree.Get())
            return classe;
    if (auto alias = Supports<IAliasCommande>(entree.Get())) {
        TRef<IMetaInfo> classe = alias->GetMetaInfoCommande();
        if (!classe)
            throw EExceptionLectureStream(
                ErreurZez(Formater("Commande inconnue pour l'alias %s", {entree->GetNom()})));
        FClassesDesAlias.emplace_back(entree, classe);
        return classe;
    }
    return entree;
}

int64_t TZezDatabaseFormatter::ReserverLongueur() {
    const int64_t position = GetFlux().GetPosition();
    EcrireLongInt(0);
    return position;
}

void TZezDatabaseFormatter::CorrigerLongueur(int64_t APositionLongueur) {
    TFlux& flux = GetFlux();
    const int64_t fin = flux.GetPosition();
    const int64_t longueur = fin - APositionLongueur - 4;
    if (longueur < 0 || longueur > std::numeric_limits<int32_t>::max())
        throw EExceptionEcritureFichier(ErreurZez(STailleEcriteNonValide));
    AllerA(flux, APositionLongueur);
    EcrireLongInt(static_cast<int32_t>(longueur));
    AllerA(flux, fin);
}

// Copies ACompte bytes of ASource from its position into ACible, 1 MiB at a time; false when the
// target took fewer bytes.
bool CopierFlux(TFlux& ASource, TFlux& ACible, int64_t ACompte) {
    std::vector<uint8_t> tampon(static_cast<size_t>(
        std::min<int64_t>(std::max<int64_t>(ACompte, 0), TBinaryFormatter::TailleBlocCopie)));
    for (int64_t reste = ACompte; reste > 0;) {
        const size_t n =
            ASource.Lire(tampon.data(), static_cast<size_t>(std::min<int64_t>(reste, tampon.size())));
        if (n == 0)
            return false;
        if (ACible.Ecrire(tampon.data(), n) != n)
            return false;
        reste -= static_cast<int64_t>(n);
    }
    return true;
}

TRef<IResultat> TZezDatabaseFormatter::EcrireEntete(uint8_t AModeCle, double ADate) {
    IAccesBaseFluxZez* base = AccesBase();
    if (!base)
        throw EExceptionEcritureFichier(ErreurZez(SAucuneBaseFluxZez));
    const bool archive = base->EstDansEtat(CEtatZezBaseCopieArchive);
    TRef<IInformationApplication> application = base->GetInformationApplication();

    EcrireWord(SignatureFormat());
    EcrireByte(CVersionFichierZez);
    EcrireByte(CSousVersionFichierZezMax);
    const TypeProduitVantrel produit = application ? application->GetProduit() : pvAucun;
    const TypeGenreApplicationVantrel genre =
        archive ? GAI_Client : (application ? application->GetGenreApplication() : GAI_Indefini);
    const TypePaysDistribution pays = application ? application->GetPaysDistribution() : FRANCE;
    GetMethodesParametrees().Ecrire(produit);
    if (genre > GAI_ClientEchangeData)
        throw ERangeError(SErreurEcritureFlux);
    EcrireLongInt(genre);
    GetMethodesParametrees().Ecrire(pays);
    (application ? application->GetVersion() : TypeVersion()).Serialiser(*this);

    if (AvecEnteteZezBase()) {
        TRef<IGestionSecretChiffrementSymetrique> gestion;
        if (TRef<IChiffreurBase> chiffreur = base->GetChiffreur())
            gestion = chiffreur->GetGestionSecret();
        if (!gestion)
            throw EExceptionEcritureFichier(ErreurZez(SAucuneCleEcritureBase));
        TypeEnteteZezBase entete;
        entete.NombreZezDonnees = base->NombreZezDonnees();
        entete.Flags = base->GetIndicateursIdentite();
        entete.SetIdentifiant(base->GetIdentifiantBase());
        const auto octets = entete.EnOctets();
        EcrireBuffer(octets.data(), octets.size());
        EcrireBuffer(CCanaryChiffrement.data(), CCanaryChiffrement.size());
        EcrireBytes(gestion->GenererBlocCles(ADate, AModeCle, archive ? COptionBlocConserverRemplissage : 0));
        FEnteteZezBase = entete;
    }

    EcrireString(CMarqueurParametresZez);
    const int64_t longueur = ReserverLongueur();
    TRef<IResultat> resultat;
    try {
        resultat = base->EcrireParametres(*this);
    } catch (...) {
        try {
            CorrigerLongueur(longueur);
        } catch (...) {
        }
        throw;
    }
    CorrigerLongueur(longueur);
    return resultat;
}

TRef<IResultat> TZezDatabaseFormatter::EcrireZezDonnee(TCustomZezDonnee* AZezDonnee) {
    IAccesBaseFluxZez* base = AccesBase();
    if (!base)
        throw EExceptionEcritureFichier(ErreurZez(SAucuneBaseFluxZez));
    if (!AZezDonnee)
        return {};
    EcrireString(CMarqueurZezDonnee);
    EcrireString(base->NomZezDonnee(*AZezDonnee));
    EcrireString(base->NomClasseZezDonnee(*AZezDonnee));
    const int64_t longueur = ReserverLongueur();
    TRef<IResultat> resultat;
    try {
        TFSTout::Classe()->SerialiserObjet(base->ObjetZezDonnee(*AZezDonnee), *this);
    } catch (EExceptionSerializationZezDonnee& e) {
        resultat = e.GetResultat();
    } catch (...) {
        try {
            CorrigerLongueur(longueur);
        } catch (...) {
        }
        throw;
    }
    CorrigerLongueur(longueur);
    return resultat;
}

void TZezDatabaseFormatter::EcrireObjetCommande(IInterface* ACommande) {
    try {
        TFlux& flux = GetFlux();
        flux.SetPosition(flux.GetTaille());
        EcrireString(CMarqueurCommandeZez);
        const int64_t longueur = ReserverLongueur();
        try {
            EcrireObjet(ACommande, FormatCommandes());
        } catch (...) {
            CorrigerLongueur(longueur);
            throw;
        }
        CorrigerLongueur(longueur);
    } catch (const std::exception&) {
        throw EExceptionEcritureCommande(nullptr);
    }
}

int32_t TZezDatabaseFormatter::LireVersionFichier(uint8_t AMode, TypeVersion& AVersion, int32_t,
                                                  TGestionSecretLue& AGestionSecret) {
    AVersion = {};
    AGestionSecret = nullptr;
    try {
        LireEntete(AMode, nullptr, true);
    } catch (const std::exception&) {
        return CVersionFormatInconnu;
    }
    AVersion = FVersionBase;
    AGestionSecret = FGestionSecret;
    return CVersionFichierIdentifie;
}

// ---- The product's formats ----

namespace {
bool BaseAnterieure(const TypeVersion& AVersionBase, const TypeVersion& ARenommage) {
    return TypeVersion::Comparer(AVersionBase, ARenommage) < 0;
}
} // namespace

const TypeVersion& TSupFormatterQxvMonoFichier::VersionRenommageJetons() {
    static const TypeVersion v{2023, 0};
    return v;
}

std::string TSupFormatterQxvMonoFichier::TraduireNomZezDonnee(const std::string& ANom,
                                                              const TypeVersion& AVersionBase) {
    if (ANom == "CLIENTSRESTOAUTH2" && BaseAnterieure(AVersionBase, VersionRenommageJetons()))
        return "JETONOAUTH2";
    return ANom;
}

const TypeVersion& TZezDataBaseFormatterZK7::VersionRenommageEnvois() {
    static const TypeVersion v{2023, 0};
    return v;
}

std::string TZezDataBaseFormatterZK7::TraduireNomZezDonnee(const std::string& ANom,
                                                           const TypeVersion& AVersionBase) {
    if (BaseAnterieure(AVersionBase, VersionRenommageEnvois())) {
        if (ANom == "COURRIERENVOYE")
            return "LETTREENVOYEE";
        if (ANom == "SMS")
            return "SMSENVOYE";
    }
    return ANom;
}

void TListeZezFormatterClassZK::DeclarerClasses() {
    DefinirClasseEcriture(&TSupFormatterQxvMonoFichier::InfoClasse());
    AjouterClasseLecture(&TSupFormatterSMPMultiFichier::InfoClasse());
    AjouterClasseLecture(&TSupFormatterQxvMonoFichier::InfoClasse());
    AjouterClasseLecture(&TZezDataBaseFormatterZK7::InfoClasse());
}

// ---- The users base ----

void TZezFormatterBaseUtilisateurs::ControlerEntete() {
    IAccesBaseFluxZez* base = AccesBase();
    if (!base)
        return;
    TRef<IInformationApplication> application = base->GetInformationApplication();
    if (application && GetProduitEcrivain() != application->GetProduit())
        LeverLecture(SProfilsMauvaisProduit);
}

void TListeZezFormatterClassBaseUtilisateurs::DeclarerClasses() {
    DefinirClasseEcriture(&TZezFormatterBaseUtilisateurs::InfoClasse());
    AjouterClasseLecture(&TZezFormatterBaseUtilisateurs::InfoClasse());
}

} // namespace qv
