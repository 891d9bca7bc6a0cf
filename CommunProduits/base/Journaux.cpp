#include "CommunProduits/base/Journaux.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Fichiers.h"
#include "platform/boucle/Horloge.h"
#include "platform/fichiers/FichiersSysteme.h"
#include "platform/systeme/Systeme.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace qv {

namespace {

struct TChamps {
    int Annee, Mois, Jour, Heure, Minute, Seconde, Milli;
};

// Calendar fields of a count of milliseconds since 1970 (proleptic Gregorian calendar).
TChamps Champs(int64_t AMillisecondes) {
    int64_t jours = AMillisecondes / CMillisecondesParJour;
    int64_t reste = AMillisecondes % CMillisecondesParJour;
    if (reste < 0) {
        reste += CMillisecondesParJour;
        --jours;
    }
    int64_t annee;
    TChamps c;
    DateDepuisJour(jours + CJour1970, annee, c.Mois, c.Jour);
    c.Annee = static_cast<int>(annee);
    c.Heure = static_cast<int>(reste / 3600000);
    c.Minute = static_cast<int>(reste / 60000 % 60);
    c.Seconde = static_cast<int>(reste / 1000 % 60);
    c.Milli = static_cast<int>(reste % 1000);
    return c;
}

TChamps ChampsLocaux(const TypeInstantJournal& AInstant) {
    return Champs(AInstant.UtcMillisecondes + int64_t{AInstant.DecalageSecondes} * 1000);
}

TypeSystemTime SystemTimeUtc(int64_t AUtcMillisecondes) {
    TChamps c = Champs(AUtcMillisecondes);
    int64_t jours =
        AUtcMillisecondes / CMillisecondesParJour - (AUtcMillisecondes % CMillisecondesParJour < 0);
    TypeSystemTime r;
    r.wYear = static_cast<uint16_t>(c.Annee);
    r.wMonth = static_cast<uint16_t>(c.Mois);
    r.wDayOfWeek = static_cast<uint16_t>(((jours % 7) + 11) % 7); // 1 January 1970 was a Thursday
    r.wDay = static_cast<uint16_t>(c.Jour);
    r.wHour = static_cast<uint16_t>(c.Heure);
    r.wMinute = static_cast<uint16_t>(c.Minute);
    r.wSecond = static_cast<uint16_t>(c.Seconde);
    r.wMilliseconds = static_cast<uint16_t>(c.Milli);
    return r;
}

std::string DossierDe(const std::string& AChemin) {
    size_t p = AChemin.rfind('/');
    return p == std::string::npos ? std::string() : AChemin.substr(0, p + 1);
}

std::string NomDe(const std::string& AChemin) {
    return AChemin.substr(AChemin.rfind('/') + 1);
}

std::string MessageDe(const std::exception& E) {
    if (auto* q = dynamic_cast<const Exception*>(&E))
        return q->Message();
    return E.what();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The file a journal writes to

// Keeps the current file open, other writers denied, and appends at its end; an empty file gets
// the header before its first line.
class TCacheFichierJournal {
public:
    explicit TCacheFichierJournal(std::string AEntete) : FEntete(std::move(AEntete)) {}

    const std::string& NomFichier() const noexcept { return FNom; }

    // False when the line could not be written: the file is closed and opened again next time.
    bool Ecrire(const std::string& ANomFichier, std::string_view ALigne) {
        if (!FFichier.EstOuvert() || ANomFichier != FNom) {
            FFichier.Fermer();
            FNom = ANomFichier;
            if (!Ouvrir())
                return false;
        }
        std::string octets;
        if (FFin == 0)
            octets = FEntete;
        octets.append(ALigne);
        if (!FFichier.EcrireA(FFin, octets.data(), octets.size()).Reussi()) {
            // Cut back to the former end: a retry leaves no half line behind.
            FFichier.DefinirTaille(FFin);
            FFichier.Fermer();
            return false;
        }
        FFin += octets.size();
        return true;
    }

private:
    bool Ouvrir() {
        using namespace plateforme;
        // A link planted in the folder would take the lines elsewhere.
        std::error_code ec;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(FNom, ec)))
            return false;
        auto r = FFichier.Ouvrir(FNom, TypeAccesFichier::LectureEcriture, TypeOuvertureFichier::Existant,
                                 TypePartageFichier::RefusEcriture);
        if (!r.Reussi() && r.Code == ENOENT) {
            r = FFichier.Ouvrir(FNom, TypeAccesFichier::LectureEcriture, TypeOuvertureFichier::CreerNouveau,
                                TypePartageFichier::RefusEcriture);
            if (!r.Reussi() && r.Code == EEXIST) // created meanwhile: never emptied
                r = FFichier.Ouvrir(FNom, TypeAccesFichier::LectureEcriture, TypeOuvertureFichier::Existant,
                                    TypePartageFichier::RefusEcriture);
        }
        if (!r.Reussi() || !FFichier.Taille(FFin).Reussi()) {
            FFichier.Fermer();
            return false;
        }
        return true;
    }

    std::string FEntete;
    plateforme::TFichierSysteme FFichier;
    std::string FNom;
    uint64_t FFin = 0;
};

// ---------------------------------------------------------------------------------------------
// Dates

TypeInstantJournal InstantJournalCourant() {
    TypeInstantJournal r;
    r.UtcMillisecondes = plateforme::HorlogeUtcMillisecondes();
    int64_t secondes = r.UtcMillisecondes / 1000 - (r.UtcMillisecondes % 1000 < 0);
    r.DecalageSecondes = static_cast<int32_t>(plateforme::DecalageLocalALInstantUtc(secondes));
    return r;
}

std::string DateJournal(const TypeInstantJournal& AInstant, uint8_t AModeDate) {
    if (AModeDate != CModeDateLocale && AModeDate != CModeDateIso)
        return {};
    TChamps c = ChampsLocaux(AInstant);
    char buf[64];
    if (AModeDate == CModeDateLocale) {
        std::snprintf(buf, sizeof buf, "%.2d/%.2d/%.4d %.2d:%.2d:%.2d:%.3d", c.Jour, c.Mois, c.Annee, c.Heure,
                      c.Minute, c.Seconde, c.Milli);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3d", c.Annee, c.Mois, c.Jour, c.Heure,
                  c.Minute, c.Seconde, c.Milli);
    std::string r = buf;
    if (AInstant.DecalageSecondes == 0)
        return r + "Z";
    int32_t minutes = AInstant.DecalageSecondes / 60;
    char signe = minutes < 0 ? '-' : '+';
    if (minutes < 0)
        minutes = -minutes;
    std::snprintf(buf, sizeof buf, "%c%.2d:%.2d", signe, minutes / 60, minutes % 60);
    return r + buf;
}

std::string PartieDateeJournal(const TypeInstantJournal& AInstant, bool AQuotidien) {
    TChamps c = ChampsLocaux(AInstant);
    char buf[32];
    if (AQuotidien)
        std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d", c.Annee, c.Mois, c.Jour);
    else
        std::snprintf(buf, sizeof buf, "%.4d-%.2d", c.Annee, c.Mois);
    return buf;
}

std::string SansSautDeLigne(std::string_view ATexte) {
    std::string r;
    r.reserve(ATexte.size());
    for (char c : ATexte) {
        if (c == '\r')
            r += "\\r";
        else if (c == '\n')
            r += "\\n";
        else
            r += c;
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// TCustomJournal

TCustomJournal::TCustomJournal(std::string ANom, std::string AModeleFichier, uint8_t ATriFichiers,
                               uint8_t AGestionMemoire, uint8_t ANiveau, uint32_t ATailleMaxMo,
                               bool AOptionAdministration)
    : TImplemente(AGestionMemoire == CGestionMemoireAutomatique), FNom(std::move(ANom)),
      FModeleFichier(std::move(AModeleFichier)), FNiveau(ANiveau), FTailleMaxMo(ATailleMaxMo),
      FOptionAdministration(AOptionAdministration), FTriFichiers(ATriFichiers),
      FGestionMemoire(AGestionMemoire) {}

TCustomJournal::~TCustomJournal() = default;

bool TCustomJournal::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (AIID == ICustomJournal::IID) {
        *AObj = static_cast<ICustomJournal*>(this);
        _AddRef();
        return true;
    }
    return TImplemente::ObtenirInterface(AIID, AObj);
}

void TCustomJournal::Tracer(std::string_view AChaine) {
    if (FNiveau == 0)
        return;
    try {
        Ecrire(AChaine);
    } catch (...) {
    }
}

void TCustomJournal::TracerJSON(std::unique_ptr<TJSONObject> AObjet) {
    if (FNiveau == 0 || !AObjet)
        return;
    try {
        EcrireJSON(*AObjet);
    } catch (...) {
    }
}

void TCustomJournal::TracerFormat(std::string_view AFormat, std::initializer_list<TArgFormat> AArgs) {
    if (FNiveau == 0)
        return;
    try {
        Ecrire(Formater(AFormat, AArgs));
    } catch (...) {
    }
}

void TCustomJournal::EcrireJSON(const TJSONObject& AObjet) {
    try {
        Ecrire(AObjet.ToJSON());
    } catch (...) {
    }
}

TypeInstantJournal TCustomJournal::Maintenant() const {
    return FHorloge ? FHorloge() : InstantJournalCourant();
}

std::string TCustomJournal::NomFichierA(const TypeInstantJournal&) {
    return FModeleFichier;
}

std::string TCustomJournal::Indentation() const {
    return std::string(FIndentation > 0 ? static_cast<size_t>(FIndentation) : 0, ' ');
}

std::string TCustomJournal::DossierModele() const {
    return DossierDe(FModeleFichier);
}

std::string TCustomJournal::ExtensionModele() const {
    std::string nom = NomDe(FModeleFichier);
    size_t p = nom.rfind('.');
    return p == std::string::npos ? std::string() : nom.substr(p);
}

std::string TCustomJournal::CheminFichier(std::string_view APartieDatee) {
    if (APartieDatee.find('/') != std::string_view::npos ||
        APartieDatee.find('\0') != std::string_view::npos || APartieDatee == "." || APartieDatee == "..")
        throw EArgumentException(Formater(SCaracteresInterdits, {APartieDatee}));
    return DossierModele() + std::string(APartieDatee) + ExtensionModele();
}

void TCustomJournal::EcrireLigne(std::string_view ATexte, const TypeInstantJournal& AInstant) {
    if (!FCacheFormateur)
        FCacheFormateur =
            std::make_unique<TCacheFichierJournal>(FEntete.empty() ? std::string() : FEntete + "\r\n");
    std::string nom = NomFichierA(AInstant);
    if (nom != FDernierFichier) {
        std::string dossier = DossierDe(nom);
        if (!dossier.empty() && !TDirectory::Exists(dossier))
            TDirectory::CreateDirectory(dossier);
        if (!TPath::Exists(nom))
            PurgerFichiers();
    }
    FDernierFichier = nom;
    std::string ligne(ATexte);
    ligne += "\r\n";
    FCacheFormateur->Ecrire(nom, ligne);
}

std::vector<TypeInfosFichier> TCustomJournal::ListerFichiers() {
    std::vector<TypeInfosFichier> r;
    std::string dossier = DossierModele();
    std::string masque = "*" + ExtensionModele();
    plateforme::TDossierSysteme d;
    std::vector<plateforme::TEntreeDossier> entrees;
    if (!d.Ouvrir(dossier.empty() ? "." : dossier, true).Reussi() || !d.Lister(entrees).Reussi())
        return r;
    auto avant = [this](const TypeInfosFichier& A, const TypeInfosFichier& B) {
        return FTriFichiers == CTriFichiersParDate ? A.Date < B.Date : A.Nom < B.Nom;
    };
    for (auto& e : entrees) {
        // Links are left out: neither listed, nor counted, nor deleted.
        if (e.Type != plateforme::TypeEntreeDossier::Fichier || !TPath::Correspondent(e.Nom, masque))
            continue;
        TypeInfosFichier info;
        info.Nom = e.Nom;
        info.Date = TFile::LastWriteTime(dossier + e.Nom);
        info.Taille = TFile::GetSize(dossier + e.Nom);
        // Before the first entry that is not smaller: of equals, the one found later comes first.
        r.insert(std::lower_bound(r.begin(), r.end(), info, avant), std::move(info));
    }
    return r;
}

bool TCustomJournal::PurgerFichiers() {
    if (FTailleMaxMo == 0)
        return false;
    try {
        const uint64_t plafond = uint64_t{FTailleMaxMo} * 1048576u;
        std::vector<TypeInfosFichier> fichiers = ListerFichiers();
        std::string dossier = DossierModele();
        plateforme::TDossierSysteme d;
        if (!d.Ouvrir(dossier.empty() ? "." : dossier, true).Reussi())
            return false;
        uint64_t total = 0;
        bool supprime = false;
        for (size_t i = fichiers.size(); i-- > 0;) {
            uint64_t taille = fichiers[i].Taille > 0 ? static_cast<uint64_t>(fichiers[i].Taille) : 0;
            total = total > std::numeric_limits<uint64_t>::max() - taille
                        ? std::numeric_limits<uint64_t>::max()
                        : total + taille;
            if (total > plafond && d.SupprimerFichier(fichiers[i].Nom).Reussi())
                supprime = true;
        }
        return supprime;
    } catch (...) {
        return false;
    }
}

void TCustomJournal::SupprimerFichier(std::string_view APartieDatee) {
    try {
        std::string chemin = CheminFichier(APartieDatee);
        if (FCacheFormateur && EgalSansCasseAscii(chemin, FCacheFormateur->NomFichier()))
            FCacheFormateur.reset();
        std::string dossier = DossierDe(chemin);
        plateforme::TDossierSysteme d;
        if (d.Ouvrir(dossier.empty() ? "." : dossier, true).Reussi())
            d.SupprimerFichier(NomDe(chemin));
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// TJournalHttpPeriodiqueSimple

TJournalHttpPeriodiqueSimple::TJournalHttpPeriodiqueSimple(std::string ANom, std::string AModeleFichier,
                                                           uint8_t AGestionMemoire, bool AQuotidien,
                                                           uint8_t AModeDate, bool AAnnonceActivation,
                                                           uint32_t ATailleMaxMo, bool AOptionAdministration,
                                                           std::string ASuffixeAnnonce)
    : TCustomJournal(std::move(ANom), std::move(AModeleFichier), CTriFichiersParNom, AGestionMemoire, 0,
                     ATailleMaxMo, AOptionAdministration),
      FModeDate(AModeDate), FAnnonceActivation(AAnnonceActivation), FQuotidien(AQuotidien),
      FSuffixeAnnonce(std::move(ASuffixeAnnonce)) {}

std::string TJournalHttpPeriodiqueSimple::NomFichierA(const TypeInstantJournal& AInstant) {
    return CheminFichier(PartieDateeJournal(AInstant, FQuotidien));
}

void TJournalHttpPeriodiqueSimple::Ecrire(std::string_view ATexte) {
    try {
        TypeInstantJournal instant = Maintenant();
        std::string ligne;
        if (FModeDate == CModeDateLocale || FModeDate == CModeDateIso)
            ligne = DateJournal(instant, FModeDate) + " : ";
        ligne += Indentation();
        ligne += SansSautDeLigne(ATexte);
        EcrireLigne(ligne, instant);
    } catch (...) {
    }
}

void TJournalHttpPeriodiqueSimple::Activer(uint8_t ANiveau) {
    uint8_t ancien = FNiveau;
    FNiveau = ANiveau;
    if (FAnnonceActivation && ancien != ANiveau)
        Ecrire((ANiveau != 0 ? "Trace activée" : "Trace désactivée") + FSuffixeAnnonce);
}

// ---------------------------------------------------------------------------------------------
// TJournalHttpPeriodiqueSimpleJSON

TJournalHttpPeriodiqueSimpleJSON::TJournalHttpPeriodiqueSimpleJSON(std::string ANom,
                                                                   std::string AModeleFichier,
                                                                   uint8_t AGestionMemoire, bool AQuotidien,
                                                                   uint32_t ATailleMaxMo,
                                                                   bool AOptionAdministration)
    : TJournalHttpPeriodiqueSimple(std::move(ANom), std::move(AModeleFichier), AGestionMemoire, AQuotidien,
                                   CModeDateIso, false, ATailleMaxMo, AOptionAdministration) {}

void TJournalHttpPeriodiqueSimpleJSON::Ecrire(std::string_view ATexte) {
    try {
        TypeInstantJournal instant = Maintenant();
        TJSONObject o;
        o.AjouterChaine("date", DateJournal(instant, CModeDateIso)).AjouterChaine("message", ATexte);
        EcrireLigne(o.ToJSON(), instant);
    } catch (...) {
    }
}

void TJournalHttpPeriodiqueSimpleJSON::EcrireJSON(const TJSONObject& AObjet) {
    try {
        TypeInstantJournal instant = Maintenant();
        std::string texte;
        if (AObjet.Contient("date")) {
            texte = AObjet.ToJSON();
        } else {
            std::string paires = AObjet.TextePaires();
            texte = "{\"date\":" + ChaineJSON(DateJournal(instant, CModeDateIso)) +
                    (paires.empty() ? "" : ",") + paires + "}";
        }
        EcrireLigne(texte, instant);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// TTraceurCustomJournalAsync

namespace {
std::string AvecBarreFinale(std::string ADossier) {
    if (!ADossier.empty() && ADossier.back() != '/')
        ADossier += '/';
    return ADossier;
}
} // namespace

TTraceurCustomJournalAsync::TTraceurCustomJournalAsync(std::string ANom, std::string ANomDossier,
                                                       uint8_t AGestionMemoire, int32_t ANbFichiersMax,
                                                       uint8_t ANiveau, uint32_t ATailleMaxMo,
                                                       bool AOptionAdministration)
    : TCustomJournal(std::move(ANom), AvecBarreFinale(ANomDossier), CTriFichiersParDate, AGestionMemoire,
                     ANiveau, ATailleMaxMo, AOptionAdministration),
      FThread(std::make_unique<TThreadTraceurAsync>(ANomDossier, ANbFichiersMax)) {
    FThread->Demarrer();
}

TTraceurCustomJournalAsync::~TTraceurCustomJournalAsync() {
    FThread->DemanderArret();
    FThread->Attendre();
}

void TTraceurCustomJournalAsync::Ecrire(std::string_view ATexte) {
    try {
        // Only UTC is needed here: the local offset would cost a look at the time zone.
        int64_t utc = FHorloge ? FHorloge().UtcMillisecondes : plateforme::HorlogeUtcMillisecondes();
        std::string ligne = Indentation();
        ligne += SansSautDeLigne(ATexte);
        FThread->AjouterTrace(SystemTimeUtc(utc), ligne);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// Transfer of statistics logs

namespace {

// Copies ASource into ACopie, the empty private file the provider of temporary files created;
// raises with the system's text of the failure.
void CopierFichier(const std::string& ASource, const std::string& ACopie) {
    using namespace plateforme;
    auto echec = [](const TResultatSysteme& r) {
        throw Exception(Formater(SImpossibleCopierFichierTemporaire, {TexteErreur(r.Code)}));
    };
    TFichierSysteme source, copie;
    if (auto r = source.Ouvrir(ASource, TypeAccesFichier::Lecture, TypeOuvertureFichier::Existant,
                               TypePartageFichier::AucunRefus);
        !r.Reussi())
        echec(r);
    if (auto r = copie.Ouvrir(ACopie, TypeAccesFichier::Ecriture, TypeOuvertureFichier::Existant,
                              TypePartageFichier::AucunRefus);
        !r.Reussi())
        echec(r);
    std::vector<char> tampon(1 << 16);
    uint64_t position = 0;
    for (;;) {
        size_t lus = 0;
        if (auto r = source.LireA(position, tampon.data(), tampon.size(), lus); !r.Reussi())
            echec(r);
        if (lus == 0)
            break;
        if (auto r = copie.EcrireA(position, tampon.data(), lus); !r.Reussi())
            echec(r);
        position += lus;
    }
    if (auto r = copie.DefinirTaille(position); !r.Reussi())
        echec(r);
}

} // namespace

TListeFournisseurLogStatistiques::TListeFournisseurLogStatistiques(
    std::string ASousDossier, uint8_t AProduitEcrivain, TRef<IAdminJournalEvenement> AJournalAdmin,
    TRef<IFournisseurFichierTemporaireApplicatif> AFournisseurFichierTemporaire,
    TFabriqueChiffrementArchive AFabriqueChiffrement)
    : FSousDossier(std::move(ASousDossier)), FProduitEcrivain(AProduitEcrivain),
      FJournalAdmin(std::move(AJournalAdmin)),
      FFournisseurFichierTemporaire(std::move(AFournisseurFichierTemporaire)),
      FFabriqueChiffrement(std::move(AFabriqueChiffrement)) {
    if (!FFournisseurFichierTemporaire || !FFabriqueChiffrement)
        throw EArgumentException(
            "Le transfert des journaux demande des fichiers temporaires et un chiffrement.");
}

int32_t TListeFournisseurLogStatistiques::Ajouter(const TRef<IFournisseurLogStatistiques>& AFournisseur) {
    if (!AFournisseur)
        return -1;
    FFournisseurs.push_back(AFournisseur);
    return static_cast<int32_t>(FFournisseurs.size() - 1);
}

int32_t TListeFournisseurLogStatistiques::Retirer(IFournisseurLogStatistiques* AFournisseur) {
    for (size_t i = 0; i < FFournisseurs.size(); ++i)
        if (FFournisseurs[i].Get() == AFournisseur) {
            FFournisseurs.erase(FFournisseurs.begin() + static_cast<ptrdiff_t>(i));
            return static_cast<int32_t>(i);
        }
    return -1;
}

TRef<IFournisseurLogStatistiques> TListeFournisseurLogStatistiques::Fournisseur(int32_t ANumero) {
    if (ANumero < 0 || static_cast<size_t>(ANumero) >= FFournisseurs.size())
        throw ERangeError(SErreurVerificationEtendue);
    return FFournisseurs[static_cast<size_t>(ANumero)];
}

void TListeFournisseurLogStatistiques::TransfererLogJourPrecedentVers(const std::string& ADestination,
                                                                      int32_t ADeltaJour) {
    std::unique_ptr<TChiffreurArchive> chiffreur =
        FFabriqueChiffrement(CTailleBlocChiffrementLogs, FProduitEcrivain);
    if (!chiffreur)
        throw Exception("Le chiffrement des journaux est indisponible.");
    // A provider may leave the list while it is walked.
    std::vector<TRef<IFournisseurLogStatistiques>> fournisseurs = FFournisseurs;
    for (auto& f : fournisseurs) {
        std::string message;
        bool echec = false;
        try {
            TransfererFournisseur(*f, *chiffreur, ADestination, ADeltaJour);
        } catch (const std::exception& e) {
            echec = true;
            message = MessageDe(e);
        } catch (...) {
            echec = true;
        }
        if (echec && FJournalAdmin) {
            try {
                FJournalAdmin->AjouterEvenement({"BASE"}, 2, "TransfererLogHier : " + message);
            } catch (...) {
            }
        }
    }
}

void TListeFournisseurLogStatistiques::TransfererFournisseur(IFournisseurLogStatistiques& AFournisseur,
                                                             TChiffreurArchive& AChiffreur,
                                                             const std::string& ADestination,
                                                             int32_t ADeltaJour) {
    // The parts below the destination stay inside it.
    std::string cible =
        TPath::MakeDansDossier(TPath::MakeDansDossier(ADestination, FSousDossier), AFournisseur.NomDossier());
    for (const std::string& nom : AFournisseur.FichiersDuJour(ADestination, ADeltaJour)) {
        if (!TPath::Exists(nom) || TDirectory::Exists(nom))
            continue;
        if (!TDirectory::Exists(cible) && !TDirectory::CreateDirectory(cible))
            throw Exception(Formater(SImpossibleCreerRepertoire, {cible}));
        std::string nomFichier = NomDe(nom);
        size_t point = nomFichier.rfind('.');
        std::string copie = FFournisseurFichierTemporaire->NouveauNomFichier(
            point == std::string::npos ? std::string() : nomFichier.substr(point));
        // The clear copy never stays behind, whatever happens.
        struct TSuppression {
            const std::string& Fichier;
            ~TSuppression() {
                std::error_code ec;
                std::filesystem::remove(Fichier, ec);
            }
        } suppression{copie};
        CopierFichier(nom, copie);
        AChiffreur.Chiffrer(copie, "", TPath::Make(cible, nomFichier + "s"), 0);
    }
}

} // namespace qv
