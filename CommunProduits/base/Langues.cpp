#include "CommunProduits/base/Langues.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/FichiersTexte.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "CommunProduits/base/Registre.h"
#include "CommunProduits/base/RestrictionsApiWindows.h"
#include "CommunProduits/base/TexteIni.h"
#include "platform/fichiers/FichiersSysteme.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <mutex>

namespace qv {

// ---- Line breaks ----

std::string NormaliserFinsDeLigne(std::string_view ATexte) {
    std::string r;
    r.reserve(ATexte.size() + ATexte.size() / 16);
    for (size_t i = 0; i < ATexte.size(); ++i) {
        const char c = ATexte[i];
        if (c != '\r' && c != '\n') {
            r.push_back(c);
            continue;
        }
        // A pair of different break characters is one break.
        if (i + 1 < ATexte.size() && (ATexte[i + 1] == '\r' || ATexte[i + 1] == '\n') && ATexte[i + 1] != c)
            ++i;
        r += "\r\n";
    }
    return r;
}

// ---- Preferred languages of the process and of the threads ----

namespace {

struct TLanguesProcessus {
    std::mutex Verrou;
    std::vector<TypeIdLangue> Langues;
    // Kept only where the process-wide setting is missing: each language followed by its neutral form.
    std::vector<TypeIdLangue> LanguesEtNeutres;
    std::atomic<uint64_t> Generation{1};
};

TLanguesProcessus& LanguesProcessus() {
    static TLanguesProcessus p;
    return p;
}

struct TLanguesThread {
    std::vector<TypeIdLangue> Langues;
    std::vector<TypeIdLangue> AvecRepli;
    uint64_t Generation = 0; // of the process's languages AvecRepli was built from; 0: to build
};

thread_local TLanguesThread tLanguesThread;

void VerifierLangues(std::span<const TypeIdLangue> ALangues, const char* AFonction) {
    for (TypeIdLangue l : ALangues)
        if (LangueNeutre(l) == 0)
            throw CreerExceptionAvecMessage(SErreurInterneSysteme, EINVAL, AFonction);
}

} // namespace

void DefinirLanguesPrefereesThread(std::span<const TypeIdLangue> ALangues) {
    VerifierLangues(ALangues, "SetThreadPreferredUILanguages");
    tLanguesThread.Langues.assign(ALangues.begin(), ALangues.end());
    tLanguesThread.Generation = 0;
}

std::vector<TypeIdLangue> LanguesPrefereesThread() { return tLanguesThread.Langues; }

void DefinirLanguesInterface(std::span<const TypeIdLangue> ALangues) {
    VerifierLangues(ALangues, "SetProcessPreferredUILanguages");
    TLanguesProcessus& p = LanguesProcessus();
    if (!RestrictionsApiWindows().SansPreferencesLinguistiquesProcessus) {
        std::lock_guard l(p.Verrou);
        p.Langues.assign(ALangues.begin(), ALangues.end());
        p.Generation.fetch_add(1, std::memory_order_release);
        return;
    }
    {
        std::lock_guard l(p.Verrou);
        p.LanguesEtNeutres.clear();
        for (TypeIdLangue id : ALangues) {
            p.LanguesEtNeutres.push_back(id);
            p.LanguesEtNeutres.push_back(LangueNeutre(id));
        }
        p.Generation.fetch_add(1, std::memory_order_release);
    }
    DefinirLanguesPrefereesThread(ALangues);
}

const std::vector<TypeIdLangue>& LanguesPrefereesAvecRepli() {
    TLanguesThread& t = tLanguesThread;
    TLanguesProcessus& p = LanguesProcessus();
    if (t.Generation != 0 && t.Generation == p.Generation.load(std::memory_order_acquire))
        return t.AvecRepli;
    std::vector<TypeIdLangue> processus, devant;
    uint64_t generation;
    {
        std::lock_guard l(p.Verrou);
        processus = p.Langues;
        devant = p.LanguesEtNeutres;
        generation = p.Generation.load(std::memory_order_relaxed);
    }
    std::vector<TypeIdLangue>& r = t.AvecRepli;
    r.clear();
    auto ajouter = [&r](TypeIdLangue AId) {
        if (LangueNeutre(AId) != 0 && std::find(r.begin(), r.end(), AId) == r.end())
            r.push_back(AId);
    };
    for (TypeIdLangue id : devant)
        ajouter(id);
    for (const auto* liste : {&t.Langues, &processus})
        for (TypeIdLangue id : *liste) {
            ajouter(id);
            ajouter(LangueNeutre(id));
        }
    // The user's default language: the program's own, never the host's.
    if (r.empty()) {
        ajouter(CIdLangueFrancais);
        ajouter(CIdLangueFrancaisNeutre);
    }
    t.Generation = generation;
    return r;
}

// ---- The language file ----

namespace {

constexpr const char* CCleLocales = "\\Software\\Vantrel\\Locales";

// Any failure of the registry counts as no value.
bool LireLocaleEnregistree(TypeRacineRegistre ARacine, const std::string& ANomExecutable,
                           uint32_t& AIdLangue) {
    try {
        return LireEntierRegistre(ARacine, CCleLocales, ANomExecutable, AIdLangue);
    } catch (const std::exception&) {
        return false;
    }
}

bool MiseAJourDllDesactivee() {
    std::string valeur;
    return TLigneDeCommande::ValeurParam("MettreAJourDll", valeur) && valeur == "faux";
}

TypeIdLangue LireIdLangue(const std::string& ATexte) {
    return static_cast<TypeIdLangue>(TexteVersInt64(ATexte));
}

// The language's own name, with its country when asked; first letter upper-cased.
std::string NomNatif(TypeIdLangue AIdLangue, bool AAvecPays) {
    char locale[ULOC_FULLNAME_CAPACITY];
    UErrorCode e = U_ZERO_ERROR;
    const int32_t n = uloc_getLocaleForLCID(AIdLangue, locale, sizeof locale, &e);
    if (U_FAILURE(e) || n <= 0 || n >= static_cast<int32_t>(sizeof locale))
        throw CreerExceptionAvecMessage(SErreurInterneSysteme, EINVAL, "GetLocaleInfo");
    UChar nom[256];
    e = U_ZERO_ERROR;
    const int32_t lg = AAvecPays ? uloc_getDisplayName(locale, locale, nom, 256, &e)
                                 : uloc_getDisplayLanguage(locale, locale, nom, 256, &e);
    if (U_FAILURE(e) || lg < 0 || lg > 256)
        throw CreerExceptionAvecMessage(SErreurInterneSysteme, EINVAL, "GetLocaleInfo");
    return PremiereLettreMajuscule(Utf16VersUtf8(std::u16string_view(nom, static_cast<size_t>(lg))));
}

std::string CheminExecutable() {
    std::string chemin;
    if (plateforme::CheminExecutable(chemin).Reussi() && !chemin.empty())
        return chemin;
    return TLigneDeCommande::ParamStr(0);
}

// The executable's name with its extension replaced by ".lng", in its folder.
std::string FichierLanguesExecutable(const std::string& AExecutable) {
    std::string nom = AExecutable.substr(AExecutable.rfind('/') + 1);
    const size_t point = nom.rfind('.');
    if (point != std::string::npos && point > 0)
        nom.resize(point);
    return TPath::Make(DossierBin(mdbExecutablePrincipal), nom + ".lng");
}

bool FichierExiste(const std::string& AChemin) {
    return TPath::Exists(AChemin) && !TDirectory::Exists(AChemin);
}

} // namespace

TChangementDeLangue::TChangementDeLangue()
    : TChangementDeLangue(FichierLanguesExecutable(CheminExecutable()), CheminExecutable()) {}

TChangementDeLangue::TChangementDeLangue(const std::string& ANomFichierLangues,
                                         const std::string& ANomExecutable) {
    std::string texte;
    {
        TFichierTexte f(ANomFichierLangues, TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture);
        f.LireContenu(texte, TEncodage::UTF8());
    }
    const std::vector<TSectionIni> sections = LireTexteIni(texte);
    if (!MiseAJourDllDesactivee())
        FCheminMiseAJour = ValeurIni(sections, "Configuration", "CheminMiseAJour");

    const size_t barre = ANomFichierLangues.rfind('/');
    const std::string dossier =
        barre == std::string::npos ? std::string() : ANomFichierLangues.substr(0, barre + 1);
    const TSectionIni* module = nullptr;
    for (const TSectionIni& s : sections) {
        if (!s.Nom.starts_with("Module_"))
            continue;
        const std::string fichier = ValeurIni(s, "Fichier");
        const std::string chemin = fichier.empty() ? std::string() : TPath::Make(dossier, fichier);
        // With a download location the file may come later.
        if (!chemin.empty() && (!FCheminMiseAJour.empty() || FichierExiste(chemin))) {
            FNomFichierDll = chemin;
            module = &s;
            break;
        }
    }
    if (!module)
        throw Exception(ChargerChaine(SModuleRessourceIntrouvable));
    FEmpreinteSha256 = ValeurIni(*module, "EmpreinteSha256");
    const std::string langues = ValeurIni(*module, "Langues");
    const std::string langueParDefaut = ValeurIni(*module, "LangueParDefaut");

    uint32_t choisie = 0;
    std::string locale;
    if (TLigneDeCommande::ValeurParam("Locale", locale))
        choisie = LireIdLangue(locale);
    else if (!LireLocaleEnregistree(TypeRacineRegistre::Utilisateur, ANomExecutable, choisie) &&
             !LireLocaleEnregistree(TypeRacineRegistre::Machine, ANomExecutable, choisie) &&
             !langueParDefaut.empty())
        choisie = LireIdLangue(langueParDefaut);
    const auto demarrage = static_cast<TypeIdLangue>(choisie);
    if (demarrage != 0) {
        const TypeIdLangue liste[] = {demarrage};
        DefinirLanguesInterface(liste);
    }

    if (langues.empty())
        return;
    for (const std::string& element : DecouperAvecEchappement(langues + ",", U',', U'\\'))
        FDefinitionsLangues.emplace_back(LireIdLangue(element), demarrage);
    for (TypeDefinitionLangue& d : FDefinitionsLangues) {
        const auto memeNeutre = std::count_if(
            FDefinitionsLangues.begin(), FDefinitionsLangues.end(),
            [&d](const TypeDefinitionLangue& o) { return o.IdLangueNeutre == d.IdLangueNeutre; });
        d.SeuleLangueDeCetteLangueNeutre = memeNeutre == 1;
        d.Description = NomNatif(d.IdLangue, !d.SeuleLangueDeCetteLangueNeutre);
    }
}

bool TChangementDeLangue::ChargerModuleDeRessources(TModulesProgramme& AModules,
                                                    const TypeVersion& AVersionExecutable) {
    TModuleDeRessources module(FNomFichierDll);
    if (!FCheminMiseAJour.empty()) {
        try {
            module.MettreAJourDepuis(FCheminMiseAJour, FEmpreinteSha256);
        } catch (const std::exception&) {
            // The module on disk is used.
        }
    } else {
        const TypeVersion version = VersionModuleDeRessources(FNomFichierDll);
        // A module marked 1.0.0.0 serves every version of the program.
        if (version != TypeVersion{1} &&
            TypeVersion(version, 3, true) != TypeVersion(AVersionExecutable, 3, true) &&
            !MiseAJourDllDesactivee())
            return false;
    }
    if (!module.Handle(false))
        return false;
    module.AttacherATousLesModules(AModules);
    return true;
}

bool TChangementDeLangue::ChargerModuleDeRessources() {
    return ChargerModuleDeRessources(ModulesProgramme(), VersionExecutable());
}

namespace {

std::mutex& VerrouInstance() {
    static std::mutex m;
    return m;
}
std::unique_ptr<TChangementDeLangue>& InstanceChangement() {
    static std::unique_ptr<TChangementDeLangue> i;
    return i;
}

} // namespace

TChangementDeLangue& TChangementDeLangue::Instance() {
    std::lock_guard l(VerrouInstance());
    auto& i = InstanceChangement();
    if (!i)
        i = std::make_unique<TChangementDeLangue>();
    return *i;
}

void TChangementDeLangue::DefinirInstance(std::unique_ptr<TChangementDeLangue> AInstance) {
    std::unique_ptr<TChangementDeLangue> ancienne;
    std::lock_guard l(VerrouInstance());
    ancienne = std::exchange(InstanceChangement(), std::move(AInstance));
}

void TChangementDeLangue::LibererInstance() {
    DefinirInstance(nullptr);
}

TypeDefinitionsLangues DefinitionsLangues() {
    return TChangementDeLangue::Instance().DefinitionsLangues();
}

TModulesProgramme& ModulesProgramme() {
    struct TModulesProcessus : TModulesProgramme {
        TModulesProcessus() : TModulesProgramme(&ChargerModuleDeRessourcesDuModule) {
            Ajouter(CheminExecutable());
        }
    };
    static TModulesProcessus modules;
    return modules;
}

TRefPaquet ChargerModuleDeRessourcesDuModule(const std::string& ANomFichierModule) {
    try {
        TChangementDeLangue::Instance().ChargerModuleDeRessources();
        return ModulesProgramme().HandleRessourcesAttache(ANomFichierModule);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace qv
