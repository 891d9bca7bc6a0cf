#include "CommunProduits/data/ConversionBases.h"

#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/data/ExceptionsZez.h"
#include "platform/systeme/BibliothequesDynamiques.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qv {

namespace {

constexpr size_t CTailleMorceauLecture = 1024 * 1024;

std::string DossierDe(const std::string& AChemin) {
    const size_t p = AChemin.rfind('/');
    return p == std::string::npos ? std::string() : AChemin.substr(0, p + 1);
}

// A plug-in may only be a file of the folder: no folder part, nothing that climbs.
bool EstNomDeFichierSeul(const std::string& ANom) {
    return !ANom.empty() && ANom.find('/') == std::string::npos && ANom.find('\\') == std::string::npos &&
           ANom.find("..") == std::string::npos && ANom != ".";
}

void EcrireTout(TFlux& AFlux, const void* AOctets, size_t ANombre) {
    const auto* p = static_cast<const uint8_t*>(AOctets);
    while (ANombre > 0) {
        const size_t n = AFlux.Ecrire(p, ANombre);
        if (n == 0)
            throw EInOutError("Écriture incomplète");
        p += n;
        ANombre -= n;
    }
}

std::vector<uint8_t> LireTout(TFluxFichier& AFichier) {
    const int64_t taille = AFichier.GetTaille();
    std::vector<uint8_t> r(static_cast<size_t>(taille));
    size_t lus = 0;
    AFichier.SetPosition(0);
    while (lus < r.size()) {
        const size_t n = AFichier.Lire(r.data() + lus, std::min(CTailleMorceauLecture, r.size() - lus));
        if (n == 0)
            throw EInOutError("Lecture incomplète : " + AFichier.NomFichier());
        lus += n;
    }
    return r;
}

// A new file (never one that appeared since the name was chosen) holding AOctets.
void EcrireNouveauFichier(const std::string& ANom, const std::vector<uint8_t>& AOctets) {
    TFluxFichier f(ANom, TypeOuvertureFichier::CreerNouveau, TypeAccesFichier::Ecriture);
    if (!AOctets.empty())
        EcrireTout(f, AOctets.data(), AOctets.size());
    f.Synchroniser();
}

// Puts the progress indicator in its waiting mode for the conversion and back afterwards.
class TProgressionCompactage {
public:
    explicit TProgressionCompactage(IProgression* AProgression) : FProgression(AProgression) {
        if (!FProgression)
            return;
        FOptions = FProgression->GetOptions();
        FProgression->SetOptions({QVPOInfinie});
        FProgression->SetTexteInfo(SCompactageEnCours);
        FProgression->Afficher();
    }
    ~TProgressionCompactage() {
        if (!FProgression)
            return;
        try {
            FProgression->Masquer();
            FProgression->SetOptions(FOptions);
        } catch (...) {
        }
    }
    TProgressionCompactage(const TProgressionCompactage&) = delete;
    TProgressionCompactage& operator=(const TProgressionCompactage&) = delete;

private:
    IProgression* FProgression;
    TQVPatienceOptions FOptions;
};

bool Convertir(TFctConvertir AConvertir, TFctLibererMemoire ALiberer, const std::string& ANomFichier,
               uint32_t AFormat) {
    bool converti = false;
    bool sauvegarde = false;
    try {
        TFluxFichier fichier(ANomFichier, TypeOuvertureFichier::Existant, TypeAccesFichier::LectureEcriture);
        const std::vector<uint8_t> octets = LireTout(fichier);
        uint8_t* sortie = nullptr;
        uint64_t nombre = 0;
        converti = AConvertir(AFormat, octets.data(), octets.size(), &sortie, &nombre) != 0;
        try {
            // A success without bytes would empty the base: taken as a failure.
            if (converti && (sortie == nullptr || nombre == 0))
                converti = false;
            if (converti) {
                EcrireNouveauFichier(TCompactageZezBase::NomFichierSauvegarde(ANomFichier), octets);
                sauvegarde = true;
                fichier.SetTaille(0);
                fichier.SetPosition(0);
                EcrireTout(fichier, sortie, static_cast<size_t>(nombre));
                fichier.Synchroniser();
            }
        } catch (...) {
            ALiberer(sortie);
            throw;
        }
        ALiberer(sortie);
    } catch (...) {
        return false;
    }
    return converti && sauvegarde;
}

} // namespace

// ---- TCompactageZezBase ----

TCompactageZezBase::TCompactageZezBase(std::string ADossierConvertisseurs)
    : FDossier(ADossierConvertisseurs.empty() ? DossierDe(CheminProgramme())
                                              : std::move(ADossierConvertisseurs)) {
    if (!FDossier.empty() && FDossier.back() != '/')
        FDossier += '/';
}

std::vector<std::string> TCompactageZezBase::Candidats() const {
    std::vector<std::string> r;
    if (TDirectory::Exists(FDossier))
        for (const std::string& nom : TDirectory::GetFiles(FDossier, CMasqueConvertisseurs))
            r.push_back(FDossier + nom);
    if (TLigneDeCommande::ParametrePresent(CParametreDllConvBase)) {
        std::string nom;
        if (!TLigneDeCommande::ValeurParam(CParametreDllConvBase, nom) || !EstNomDeFichierSeul(nom)) {
            EExceptionAbandonLecture e(CausePreRenseignee, nullptr);
            e.AffecterMessageEtTitre(Formater(SDllConvBaseRefusee, {nom}), STitreOuvertureImpossible);
            throw e;
        }
        r.push_back(FDossier + nom);
    }
    return r;
}

std::string TCompactageZezBase::NomFichierSauvegarde(const std::string& ANomFichier) {
    const std::string base = ChangerExtension(ANomFichier, "");
    for (int32_t n = 0;; ++n) {
        std::string nom = base + "_CMD" + (n > 0 ? std::to_string(n) : std::string()) + ".bak";
        if (!TPath::Exists(nom))
            return nom;
    }
}

bool TCompactageZezBase::ConvertirBase(const std::string& ANomFichier,
                                       IInformationApplication* AInformationApplication, uint8_t AProduit,
                                       const TypeVersion& AVersion, IProgression* AProgression) {
    const TypeVersion v4(AVersion, 4, true);
    for (const std::string& chemin : Candidats()) {
        plateforme::TBibliothequeDynamique bibliotheque;
        if (!bibliotheque.Charger(chemin))
            continue;
        auto versionEstGeree = reinterpret_cast<TFctVersionEstGeree>(bibliotheque.Symbole("VersionEstGeree"));
        if (!versionEstGeree || !versionEstGeree(AProduit, v4.GetNumeroOuZero(0), v4.GetNumeroOuZero(1),
                                                 v4.GetNumeroOuZero(2), v4.GetNumeroOuZero(3)))
            continue;
        auto convertir = reinterpret_cast<TFctConvertir>(bibliotheque.Symbole("Convertir"));
        auto liberer = reinterpret_cast<TFctLibererMemoire>(bibliotheque.Symbole("LibererMemoire"));
        bool reussi = false;
        if (convertir && liberer) {
            TProgressionCompactage progression(AProgression);
            const uint32_t format =
                AInformationApplication
                    ? static_cast<uint32_t>(AInformationApplication->GetGenreApplication())
                    : 0;
            reussi = Convertir(convertir, liberer, ANomFichier, format);
        }
        if (!reussi)
            throw EExceptionAbandonLecture(ErreurInconnue, nullptr);
        return true;
    }
    const TypeVersion v3(AVersion, 3, true);
    std::string versionFichier;
    std::string versionApplication;
    if (AInformationApplication) {
        versionFichier = AInformationApplication->FormaterNomVersion(v3, 3, 0);
        versionApplication = AInformationApplication->FormaterNomVersion(
            TypeVersion(AInformationApplication->GetVersion(), 4, true), 4, 0);
    } else
        versionFichier = v3.EnChaine(".", 0);
    EExceptionAbandonLecture e(CausePreRenseignee, nullptr);
    e.AffecterMessageEtTitre(Formater(SBaseMalCompactee, {versionFichier + ".x", versionApplication}),
                             STitreOuvertureImpossible);
    throw e;
}

// ---- TListePatcheursZezBase ----

TListePatcheursZezBase::TListePatcheursZezBase(TBaseXi* ABaseXi, TypeVersion AVersionFichier,
                                               uint8_t AProduit, uint8_t AOctet1, uint8_t AOctet2)
    : FBaseXi(ABaseXi), FVersionFichier(std::move(AVersionFichier)), FProduit(AProduit), FOctet1(AOctet1),
      FOctet2(AOctet2) {}

void TListePatcheursZezBase::AjouterPatcheur(TypeProduitsVantrel AProduits, const TypeVersion& AVersionMin,
                                             const TypeVersion& AVersionMax,
                                             TypeOptionsApplicationPatch AOptions,
                                             TypeProcedurePatch APatch) {
    FPatcheurs.push_back({AProduits, AVersionMin, AVersionMax, AOptions, std::move(APatch)});
}

void TListePatcheursZezBase::AjouterPatcheurSansVersion(TypeProduitsVantrel AProduits,
                                                        TypeOptionsApplicationPatch AOptions,
                                                        TypeProcedurePatch APatch) {
    AjouterPatcheur(AProduits, {}, {}, AOptions, std::move(APatch));
}

void TListePatcheursZezBase::AjouterPatcheurAvantVersion(TypeProduitsVantrel AProduits,
                                                         const TypeVersion& AVersionMax,
                                                         TypeOptionsApplicationPatch AOptions,
                                                         TypeProcedurePatch APatch) {
    AjouterPatcheur(AProduits, {}, AVersionMax, AOptions, std::move(APatch));
}

void TListePatcheursZezBase::AjouterErreurPatch(const TRef<IResultat>& AResultat) {
    if (!AResultat)
        return;
    if (!FResultat)
        FResultat = TRef<IResultat>(Creer<TErreur>(std::string(NomClasse())));
    FResultat->AjouterResultat(AResultat);
}

TRef<IResultat> TListePatcheursZezBase::AppliquerPatchs(bool ASurConversion) {
    for (size_t i = 0; i < FPatcheurs.size(); ++i) {
        // A patch may declare others: the vector is read by index, a copy of the patch is run.
        const TypePatcheur p = FPatcheurs[i];
        if (FProduit >= 32 || (p.Produits & (TypeProduitsVantrel(1) << FProduit)) == 0)
            continue;
        if ((p.Options & OptionsPatch({OAP_DebugSeulement})) && !OptionsLibrairies.debug)
            continue;
        const bool sansBornes = p.VersionMax.Numeros.empty() && p.VersionMin.Numeros.empty();
        const bool dansBornes = (p.VersionMin.Numeros.empty() || FVersionFichier >= p.VersionMin) &&
                                (p.VersionMax.Numeros.empty() || FVersionFichier < p.VersionMax);
        const bool surConversion = (p.Options & OptionsPatch({OAP_SurConversionBase})) != 0;
        const bool executer =
            surConversion ? (ASurConversion || (!sansBornes && dansBornes)) : (sansBornes || dansBornes);
        if (!executer || !p.FctPatch)
            continue;
        Compteur1 = 0;
        Compteur2 = 0;
        p.FctPatch();
    }
    if (!FResultat)
        return {};
    TRef<IResultat> r(Creer<TErreur>(SSeparateurPatchs));
    r->AjouterResultat(FResultat);
    return r;
}

// ---- Reading-error journal ----

std::string TexteResultatAvecDetail(const TRef<IResultat>& AResultat, bool ASurUneLigne) {
    if (!AResultat)
        return {};
    std::string r = AResultat->GetMessage();
    const std::vector<TRef<IResultat>> enfants = AResultat->GetResultats();
    if (enfants.empty())
        return r;
    if (ASurUneLigne) {
        r += " (";
        r += SDetail;
        r += " ";
        for (size_t i = 0; i < enfants.size(); ++i) {
            if (i > 0)
                r += " - ";
            r += enfants[i] ? enfants[i]->GetMessage() : std::string();
        }
        r += ")";
    } else {
        r += "\r\n\r\n";
        r += SDetail;
        r += "\r\n";
        for (const TRef<IResultat>& e : enfants) {
            r += "\r\n";
            r += e ? e->GetMessage() : std::string();
        }
    }
    return r;
}

TDebugZezBase::TDebugZezBase(TRef<IRapporteurErreursBase> ARapporteur, std::string AEntete)
    : FRapporteur(std::move(ARapporteur)), FEntete(std::move(AEntete)) {}

void TDebugZezBase::SignalerErreursLecture(const TRef<IResultat>& AResultat) {
    std::string journal;
    const bool avecJournal =
        TLigneDeCommande::ValeurParam(CParametreLogErreurBase, journal) && !journal.empty();
    if (!AResultat || (!FRapporteur && !avecJournal))
        return;
    FDerniereErreur = TexteResultatAvecDetail(AResultat, false);
    if (FRapporteur)
        FRapporteur->SignalerErreur(STitreErreurBaseDeDonnees, AResultat, FDerniereErreur, false, false);
    if (avecJournal) {
        const std::string texte = "\r\n\r\n" + FEntete + "\r\n" + FDerniereErreur;
        const bool existe = TPath::Exists(journal);
        TFluxFichier f(journal, existe ? TypeOuvertureFichier::Existant : TypeOuvertureFichier::CreerNouveau,
                       TypeAccesFichier::Ecriture);
        f.SetPosition(f.GetTaille());
        EcrireTout(f, texte.data(), texte.size());
    }
}

std::string TDebugZezBase::DerniereErreur() {
    return std::exchange(FDerniereErreur, std::string());
}

// ---- TNomCopie ----

namespace {

size_t NombreCaracteres(const std::string& ATexte) {
    return static_cast<size_t>(std::count_if(
        ATexte.begin(), ATexte.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

// ATexte without its last ANombre characters (UTF-8).
std::string SansDerniersCaracteres(const std::string& ATexte, size_t ANombre) {
    size_t fin = ATexte.size();
    while (ANombre > 0 && fin > 0) {
        --fin;
        while (fin > 0 && (static_cast<uint8_t>(ATexte[fin]) & 0xC0) == 0x80)
            --fin;
        --ANombre;
    }
    return ATexte.substr(0, fin);
}

std::string SansEspacesAuxBouts(const std::string& ATexte) {
    const size_t debut = ATexte.find_first_not_of(' ');
    if (debut == std::string::npos)
        return {};
    return ATexte.substr(debut, ATexte.find_last_not_of(' ') - debut + 1);
}

} // namespace

TNomCopie::TNomCopie(std::string ANomOrigine, std::string ANomLecteurEtRepertoire, std::string ANomExtension,
                     int32_t ATailleMaxi, int32_t ANombreMaxEssai, bool AUniquementNumero,
                     bool ACommencerParNomIdentique)
    : FNomOrigine(std::move(ANomOrigine)), FNomRepertoire(std::move(ANomLecteurEtRepertoire)),
      FNomExtension(std::move(ANomExtension)),
      FChaineCopie(AUniquementNumero ? "" : std::string(" - ") + SCopie), FTailleMaxi(ATailleMaxi),
      FNombreMaxEssai(ANombreMaxEssai), FCommencerParNomIdentique(ACommencerParNomIdentique) {}

std::string TNomCopie::ProchainNomDestination() {
    if (FEssai == 0 && FCommencerParNomIdentique) {
        FCommencerParNomIdentique = false;
        return FNomOrigine;
    }
    ++FEssai;
    if (FNomOrigine.empty() || FTailleMaxi < static_cast<int64_t>(NombreCaracteres(FChaineCopie)) + 4)
        return {};
    std::string suffixe = FChaineCopie;
    if (FChaineCopie.empty() || FEssai > 1)
        suffixe += " (" + std::to_string(FEssai) + ")";
    std::string origine = FNomOrigine;
    const size_t longueur = NombreCaracteres(origine) + NombreCaracteres(suffixe);
    if (longueur > static_cast<size_t>(FTailleMaxi))
        origine = SansDerniersCaracteres(origine, longueur - static_cast<size_t>(FTailleMaxi));
    return SansEspacesAuxBouts(origine + suffixe);
}

} // namespace qv
