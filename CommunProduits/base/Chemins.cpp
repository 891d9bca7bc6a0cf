#include "CommunProduits/base/Chemins.h"

#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Format.h"
#include "platform/fichiers/FichiersSysteme.h"

#include <cctype>
#include <filesystem>
#include <locale.h>
#include <system_error>
#include <wctype.h>

namespace fs = std::filesystem;

namespace qv {

namespace {

bool EstAbsolu(std::string_view AChemin) {
    return !AChemin.empty() && AChemin.front() == '/';
}

std::string Developper(const std::string& AChemin) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(AChemin), ec);
    if (ec)
        p = fs::path(AChemin);
    return p.lexically_normal().string();
}

// Case folding that does not depend on the process's locale: the Unicode rules of C.UTF-8, else
// ASCII only.
locale_t LocaleMinuscules() {
    static const locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return l;
}

// Code points lower-cased; a malformed byte keeps its own value above the Unicode range so that it
// never equals a real character.
std::u32string Minuscules(std::string_view ATexte) {
    std::u32string r;
    r.reserve(ATexte.size());
    const locale_t l = LocaleMinuscules();
    size_t pos = 0;
    while (pos < ATexte.size()) {
        const size_t debut = pos;
        char32_t c = LireCodePointUtf8(ATexte, pos);
        if (c == 0xFFFD && !(pos - debut == 3 && ATexte.substr(debut, 3) == "\xEF\xBF\xBD"))
            c = 0x110000 + static_cast<unsigned char>(ATexte[debut]);
        else if (l)
            c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), l));
        else if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        r.push_back(c);
    }
    return r;
}

// "*" any run, "?" one character, both in the pattern only.
bool Joker(std::u32string_view ATexte, std::u32string_view AMotif) {
    size_t t = 0, m = 0;
    size_t etoile = std::u32string_view::npos, reprise = 0;
    while (t < ATexte.size()) {
        if (m < AMotif.size() && AMotif[m] == U'*') {
            etoile = m++;
            reprise = t;
        } else if (m < AMotif.size() && (AMotif[m] == U'?' || AMotif[m] == ATexte[t])) {
            ++m;
            ++t;
        } else if (etoile != std::u32string_view::npos) {
            m = etoile + 1;
            t = ++reprise;
        } else {
            return false;
        }
    }
    while (m < AMotif.size() && AMotif[m] == U'*')
        ++m;
    return m == AMotif.size();
}

bool CorrespondMotif(const std::u32string& ATexte, const std::u32string& AMotif) {
    if (Joker(ATexte, AMotif))
        return true;
    // "name.*" also names "name" without extension.
    const size_t n = AMotif.size();
    return n >= 2 && AMotif[n - 2] == U'.' && AMotif[n - 1] == U'*' &&
           ATexte.find(U'.') == std::u32string::npos &&
           Joker(ATexte, std::u32string_view(AMotif).substr(0, n - 2));
}

std::string NomFichier(std::string_view AChemin) {
    size_t p = AChemin.find_last_of('/');
    return std::string(p == std::string_view::npos ? AChemin : AChemin.substr(p + 1));
}

template <class Conteneur> std::string Combiner(const Conteneur& AChemins) {
    // First pass: the forbidden characters, and where the last absolute part restarts the path.
    size_t depart = 0, i = 0, capacite = 0;
    for (const auto& c : AChemins) {
        std::string_view partie(c);
        if (!partie.empty()) {
            if (partie.find_first_of("\"<>|") != std::string_view::npos)
                throw EArgumentException(Formater(SCaracteresInterdits, {partie}));
            if (EstAbsolu(partie)) {
                depart = i;
                capacite = 0;
            }
            capacite += partie.size() + (partie.back() == '/' ? 0 : 1);
        }
        ++i;
    }
    std::string r;
    r.reserve(capacite);
    i = 0;
    for (const auto& c : AChemins) {
        std::string_view partie(c);
        if (i++ < depart || partie.empty())
            continue;
        if (!r.empty() && r.back() != '/')
            r += '/';
        r += partie;
    }
    return r;
}

bool FinitParDossier(std::string_view ADossier, std::string_view ANom) {
    // ".../<ANom>/" without regard to ASCII case.
    if (ADossier.size() < ANom.size() + 2 || ADossier.back() != '/')
        return false;
    std::string_view fin = ADossier.substr(ADossier.size() - ANom.size() - 2);
    if (fin.front() != '/')
        return false;
    for (size_t k = 0; k < ANom.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(fin[k + 1])) !=
            std::tolower(static_cast<unsigned char>(ANom[k])))
            return false;
    return true;
}

std::string DossierParent(std::string_view ADossier) {
    // ADossier ends with "/": the folder above it, with its final "/".
    std::string_view sans = ADossier.substr(0, ADossier.size() - 1);
    size_t p = sans.find_last_of('/');
    return p == std::string_view::npos ? std::string() : std::string(sans.substr(0, p + 1));
}

} // namespace

std::string TPath::Make(const std::string& ADirectory, const std::string& AFileName, bool AExpand) {
    std::string r;
    if (ADirectory.empty() || EstAbsolu(AFileName)) {
        r = AFileName;
    } else {
        r = ADirectory;
        if (r.back() != '/')
            r += '/';
        r += AFileName;
    }
    return AExpand ? Developper(r) : r;
}

std::string TPath::MakeDansDossier(const std::string& ADirectory, const std::string& AFileName) {
    bool dehors = EstAbsolu(AFileName);
    if (!dehors) {
        fs::path normal = fs::path(AFileName).lexically_normal();
        dehors = !normal.empty() && *normal.begin() == "..";
    }
    if (dehors)
        throw EArgumentException(Formater(SCheminHorsDossier, {AFileName, ADirectory}));
    return Make(ADirectory, AFileName, false);
}

std::string TPath::Combine(std::initializer_list<std::string_view> AChemins) {
    return Combiner(AChemins);
}

std::string TPath::Combine(const std::vector<std::string>& AChemins) {
    return Combiner(AChemins);
}

bool TPath::Exists(const std::string& APath) {
    std::error_code ec;
    return !APath.empty() && fs::exists(fs::path(APath), ec);
}

bool TPath::Correspondent(const std::string& APath1, const std::string& APath2) {
    const bool dossier1 = APath1.find('/') != std::string::npos;
    std::u32string complet1, nom1;
    size_t debut = 0;
    while (debut <= APath2.size()) {
        size_t fin = APath2.find(';', debut);
        if (fin == std::string::npos)
            fin = APath2.size();
        std::string motif = APath2.substr(debut, fin - debut);
        debut = fin + 1;
        if (motif.empty())
            continue;
        bool ok;
        if (dossier1 && motif.find('/') != std::string::npos) {
            if (complet1.empty())
                complet1 = Minuscules(Developper(APath1));
            ok = CorrespondMotif(complet1, Minuscules(Developper(motif)));
        } else {
            if (nom1.empty())
                nom1 = Minuscules(NomFichier(APath1));
            ok = CorrespondMotif(nom1, Minuscules(NomFichier(motif)));
        }
        if (ok)
            return true;
    }
    return false;
}

std::string ExtensionFichier(std::string_view APath) {
    const size_t barre = APath.rfind('/');
    const size_t point = APath.rfind('.');
    if (point == std::string_view::npos || (barre != std::string_view::npos && point < barre))
        return {};
    return std::string(APath.substr(point));
}

std::string ChangerExtension(std::string_view APath, std::string_view AExtension) {
    std::string r(APath.substr(0, APath.size() - ExtensionFichier(APath).size()));
    r += AExtension;
    return r;
}

std::string NomComplet(const std::string& APath) {
    if (APath.empty())
        return APath;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(APath, ec);
    return ec ? APath : p.lexically_normal().string();
}

std::string DossierTemporaireSysteme() {
    std::error_code ec;
    std::string r = fs::temp_directory_path(ec).string();
    if (ec || r.empty())
        r = "/tmp";
    if (r.back() != '/')
        r += '/';
    return r;
}

void TypeNomEtPlateformeDossierBin::Init(const std::string& ANomFichierModule) {
    if (!Nom.empty())
        return;
    size_t p = ANomFichierModule.find_last_of('/');
    Nom = p == std::string::npos ? std::string() : ANomFichierModule.substr(0, p + 1);
    Plateforme.clear();
    Configuration.clear();
    if (!FinitParDossier(Nom, CPlateformeDossierBin))
        return;
    std::string configuration = DossierParent(Nom);
    std::string bin = DossierParent(configuration);
    if (configuration.empty() || !FinitParDossier(bin, "bin"))
        return;
    Configuration = configuration.substr(bin.size(), configuration.size() - bin.size() - 1);
    Plateforme = CPlateformeDossierBin;
    Nom = bin;
}

const TypeNomEtPlateformeDossierBin& NomEtPlateformeDossierBin(TypeModuleDossierBin AModule) {
    // Both kinds name the same file; each record is filled once, whichever thread asks first.
    static const auto Remplir = [] {
        TypeNomEtPlateformeDossierBin r;
        std::string exe;
        if (plateforme::CheminExecutable(exe).Reussi())
            r.Init(exe);
        return r;
    };
    if (AModule == mdbModuleCode) {
        static const TypeNomEtPlateformeDossierBin code = Remplir();
        return code;
    }
    static const TypeNomEtPlateformeDossierBin principal = Remplir();
    return principal;
}

std::string DossierBin(TypeModuleDossierBin AModule) {
    return NomEtPlateformeDossierBin(AModule).Nom;
}

std::string CheminDossierBin(const std::string& ASousDossier, TypeModuleDossierBin AModule) {
    const auto& d = NomEtPlateformeDossierBin(AModule);
    std::string r = d.Nom;
    if (!ASousDossier.empty())
        r += ASousDossier + "/";
    if (!d.Plateforme.empty())
        r += d.Plateforme + "/";
    return r;
}

} // namespace qv
