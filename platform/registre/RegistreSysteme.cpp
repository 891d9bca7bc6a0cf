#include "platform/registre/RegistreSysteme.h"

#include "platform/dossiers/DossiersSysteme.h"
#include "platform/fichiers/EcritureAtomique.h"
#include "platform/xml/Xml.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qv::plateforme {

namespace {

constexpr std::string_view CRacine = "Registre";
constexpr std::string_view CCle = "Cle";
constexpr std::string_view CValeur = "Valeur";
constexpr std::string_view CNom = "Nom";
constexpr std::string_view CType = "Type";
constexpr std::string_view CTypeChaine = "Chaine";
constexpr std::string_view CTypeEntier32 = "Entier32";

struct TFichiersDefinis {
    std::mutex Verrou;
    std::string Fichiers[2];
};
// Never destroyed: code that runs at exit may still ask for the files.
TFichiersDefinis& FichiersDefinis() {
    static TFichiersDefinis* f = new TFichiersDefinis;
    return *f;
}

TResultatRegistre ErreurSysteme(int ACode, std::string_view AFonction, const std::string& AChemin) {
    return {ACode, std::string(AFonction) + " " + AChemin + " : " + std::strerror(ACode)};
}

// Descriptors closed on every path out.
class TDescripteur {
public:
    explicit TDescripteur(int AFd = -1) noexcept : FFd(AFd) {}
    ~TDescripteur() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TDescripteur(const TDescripteur&) = delete;
    TDescripteur& operator=(const TDescripteur&) = delete;
    int Fd() const noexcept { return FFd; }

private:
    int FFd;
};

bool EgalSansCasse(std::string_view A, std::string_view B) noexcept {
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i) {
        char a = A[i], b = B[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

std::vector<std::string_view> PartiesChemin(std::string_view AChemin) {
    std::vector<std::string_view> r;
    size_t debut = 0;
    while (debut <= AChemin.size()) {
        size_t fin = AChemin.find('\\', debut);
        if (fin == std::string_view::npos)
            fin = AChemin.size();
        if (fin > debut)
            r.push_back(AChemin.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return r;
}

std::string DossierParent(const std::string& AFichier) {
    size_t p = AFichier.rfind('/');
    if (p == std::string::npos)
        return ".";
    return p == 0 ? "/" : AFichier.substr(0, p);
}

TNoeudXml Enfant(const TNoeudXml& AParent, std::string_view AElement, std::string_view ANom) {
    for (const TNoeudXml& e : AParent.Elements())
        if (e.Nom() == AElement && EgalSansCasse(e.Attribut(CNom), ANom))
            return e;
    return {};
}

TNoeudXml TrouverCle(const TDocumentXml& ADocument, std::string_view AChemin) {
    TNoeudXml n = ADocument.Racine();
    for (std::string_view partie : PartiesChemin(AChemin)) {
        n = Enfant(n, CCle, partie);
        if (!n)
            break;
    }
    return n;
}

TNoeudXml CreerCle(TDocumentXml& ADocument, std::string_view AChemin, bool& AModifie) {
    TNoeudXml n = ADocument.Racine();
    for (std::string_view partie : PartiesChemin(AChemin)) {
        TNoeudXml e = Enfant(n, CCle, partie);
        if (!e) {
            e = n.AjouterElement(CCle);
            e.DefinirAttribut(CNom, partie);
            AModifie = true;
        }
        n = e;
    }
    return n;
}

TResultatRegistre LireFichier(const std::string& AFichier, std::string& AContenu) {
    TDescripteur fd(::open(AFichier.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Fd() < 0)
        return ErreurSysteme(errno, "open", AFichier);
    AContenu.clear();
    char tampon[16384];
    for (;;) {
        ssize_t n = ::read(fd.Fd(), tampon, sizeof tampon);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ErreurSysteme(errno, "read", AFichier);
        }
        if (n == 0)
            break;
        AContenu.append(tampon, static_cast<size_t>(n));
    }
    return {};
}

// The tree of a file; ENOENT when the file is missing, EINVAL when it is not a registry tree.
TResultatRegistre ChargerArbre(const std::string& AFichier, TDocumentXml& ADocument) {
    if (AFichier.empty())
        return {ENOENT, "aucun dossier de configuration pour le registre"};
    std::string contenu;
    TResultatRegistre r = LireFichier(AFichier, contenu);
    if (!r.Reussi())
        return r;
    TResultatXml x = ADocument.Charger(contenu);
    if (!x.Reussi)
        return {EINVAL, AFichier + " : " + x.Message};
    if (!ADocument.Racine() || ADocument.Racine().Nom() != CRacine)
        return {EINVAL, AFichier + " : l'élément racine n'est pas \"" + std::string(CRacine) + "\""};
    return {};
}

TResultatRegistre CreerDossiers(const std::string& ADossier, mode_t AMode) {
    struct stat s {};
    if (::stat(ADossier.c_str(), &s) == 0)
        return S_ISDIR(s.st_mode) ? TResultatRegistre{} : ErreurSysteme(ENOTDIR, "mkdir", ADossier);
    std::string parent = DossierParent(ADossier);
    if (parent != ADossier) {
        TResultatRegistre r = CreerDossiers(parent, AMode);
        if (!r.Reussi())
            return r;
    }
    if (::mkdir(ADossier.c_str(), AMode) != 0 && errno != EEXIST)
        return ErreurSysteme(errno, "mkdir", ADossier);
    return {};
}

mode_t ModeFichier(TypeRacineRegistre ARacine) {
    // The machine tree is read by services of other accounts; the user's stays private.
    return ARacine == TypeRacineRegistre::Machine ? 0644 : 0600;
}

// Loads the tree under the writers' lock, lets AModification change it, and replaces the file when
// something changed.
TResultatRegistre Modifier(TypeRacineRegistre ARacine,
                           const std::function<TResultatRegistre(TDocumentXml&, bool&)>& AModification) {
    std::string fichier = FichierRegistre(ARacine);
    if (fichier.empty())
        return {ENOENT, "aucun dossier de configuration pour le registre"};
    std::string dossier = DossierParent(fichier);
    TResultatRegistre r = CreerDossiers(dossier, ARacine == TypeRacineRegistre::Machine ? 0755 : 0700);
    if (!r.Reussi())
        return r;
    TDescripteur verrou(::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (verrou.Fd() < 0)
        return ErreurSysteme(errno, "open", dossier);
    while (::flock(verrou.Fd(), LOCK_EX) != 0)
        if (errno != EINTR)
            return ErreurSysteme(errno, "flock", dossier);

    TDocumentXml document;
    r = ChargerArbre(fichier, document);
    if (r.Code == ENOENT)
        document.CreerRacine(CRacine);
    else if (!r.Reussi())
        return r;
    bool modifie = false;
    try {
        r = AModification(document, modifie);
    } catch (const std::invalid_argument& e) {
        return {EINVAL, e.what()};
    }
    if (!r.Reussi() || !modifie)
        return r;
    TResultatSysteme e = EcrireFichierAtomiquement(fichier, document.Enregistrer(true), ModeFichier(ARacine));
    return e.Reussi() ? TResultatRegistre{} : ErreurSysteme(e.Code, e.Fonction, fichier);
}

bool LireEntier32(const std::string& ATexte, uint32_t& AValeur) {
    if (ATexte.empty() || ATexte.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : ATexte) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > UINT32_MAX)
        return false;
    AValeur = static_cast<uint32_t>(v);
    return true;
}

} // namespace

std::string FichierRegistre(TypeRacineRegistre ARacine) {
    auto& f = FichiersDefinis();
    {
        std::lock_guard l(f.Verrou);
        const std::string& defini = f.Fichiers[static_cast<int>(ARacine)];
        if (!defini.empty())
            return defini;
    }
    if (ARacine == TypeRacineRegistre::Machine)
        return DossierConfigurationSysteme() + "/vantrel/registre.xml";
    std::string configuration = DossierConfigurationUtilisateur();
    return configuration.empty() ? std::string() : configuration + "/vantrel/registre.xml";
}

void DefinirFichierRegistre(TypeRacineRegistre ARacine, std::string AFichier) {
    auto& f = FichiersDefinis();
    std::lock_guard l(f.Verrou);
    f.Fichiers[static_cast<int>(ARacine)] = std::move(AFichier);
}

TResultatRegistre OuvrirCleRegistre(TypeRacineRegistre ARacine, std::string_view AChemin, bool ACreer) {
    if (ACreer)
        return Modifier(ARacine, [&](TDocumentXml& d, bool& m) {
            CreerCle(d, AChemin, m);
            return TResultatRegistre{};
        });
    TDocumentXml document;
    TResultatRegistre r = ChargerArbre(FichierRegistre(ARacine), document);
    if (!r.Reussi())
        return r;
    if (!TrouverCle(document, AChemin))
        return {ENOENT, "clé absente : " + std::string(AChemin)};
    return {};
}

TResultatRegistre LireValeurRegistre(TypeRacineRegistre ARacine, std::string_view AChemin,
                                     std::string_view ANom, TValeurRegistre& AValeur) {
    TDocumentXml document;
    TResultatRegistre r = ChargerArbre(FichierRegistre(ARacine), document);
    if (!r.Reussi())
        return r;
    TNoeudXml cle = TrouverCle(document, AChemin);
    if (!cle)
        return {ENOENT, "clé absente : " + std::string(AChemin)};
    TNoeudXml valeur = Enfant(cle, CValeur, ANom);
    if (!valeur)
        return {ENOENT, "valeur absente : " + std::string(ANom)};
    std::string type = valeur.Attribut(CType);
    if (type.empty() || type == CTypeChaine) {
        AValeur = TValeurRegistre::DeChaine(valeur.Texte());
        return {};
    }
    uint32_t entier = 0;
    if (type == CTypeEntier32 && LireEntier32(valeur.Texte(), entier)) {
        AValeur = TValeurRegistre::DEntier(entier);
        return {};
    }
    return {EINVAL, "valeur illisible : " + std::string(ANom)};
}

TResultatRegistre EcrireValeurRegistre(TypeRacineRegistre ARacine, std::string_view AChemin,
                                       std::string_view ANom, const TValeurRegistre& AValeur) {
    return Modifier(ARacine, [&](TDocumentXml& d, bool& m) {
        TNoeudXml cle = CreerCle(d, AChemin, m);
        TNoeudXml valeur = Enfant(cle, CValeur, ANom);
        if (!valeur) {
            valeur = cle.AjouterElement(CValeur);
            valeur.DefinirAttribut(CNom, ANom);
        }
        bool chaine = AValeur.Type == TypeValeurRegistre::Chaine;
        valeur.DefinirAttribut(CType, chaine ? CTypeChaine : CTypeEntier32);
        valeur.DefinirTexte(chaine ? AValeur.Chaine : std::to_string(AValeur.Entier));
        m = true;
        return TResultatRegistre{};
    });
}

TResultatRegistre SupprimerValeurRegistre(TypeRacineRegistre ARacine, std::string_view AChemin,
                                          std::string_view ANom) {
    return Modifier(ARacine, [&](TDocumentXml& d, bool& m) {
        TNoeudXml cle = TrouverCle(d, AChemin);
        TNoeudXml valeur = cle ? Enfant(cle, CValeur, ANom) : TNoeudXml();
        if (!valeur)
            return TResultatRegistre{ENOENT, "valeur absente : " + std::string(ANom)};
        valeur.Supprimer();
        m = true;
        return TResultatRegistre{};
    });
}

} // namespace qv::plateforme
