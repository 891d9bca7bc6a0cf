// The development declaration and the catalogue of the source folders.
#include "web-server/project/DeclarationProjet.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Exceptions.h"
#include "platform/xml/Xml.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr const char* CRacineDeclaration = "declarations";
// The folder of the grouped style sheets of the production form.
constexpr const char* C_RepertoireOutCSS = "out\\css";
// Folders deeper than this are not scanned: a link loop must not exhaust the stack.
constexpr int CProfondeurMaxRepertoires = 64;
constexpr int CProfondeurMaxRecherche = 8;

// The separators of a path written in the declaration ("\") as the system writes them.
std::string CheminSysteme(std::string ATexte) {
    std::replace(ATexte.begin(), ATexte.end(), '\\', '/');
    return ATexte;
}

// Every occurrence of AMotif (any case) removed.
std::string RetirerToutSansCasse(const std::string& ATexte, const std::string& AMotif) {
    if (AMotif.empty())
        return ATexte;
    const std::string t = MinusculesAscii(ATexte), m = MinusculesAscii(AMotif);
    std::string r;
    size_t i = 0;
    for (size_t p; (p = t.find(m, i)) != std::string::npos; i = p + m.size())
        r.append(ATexte, i, p - i);
    r.append(ATexte, i);
    return r;
}

// A path relative to a root as an identifier: "\" separators, no leading one, lower-cased.
std::string IdentifiantDeChemin(std::string AChemin) {
    std::replace(AChemin.begin(), AChemin.end(), '/', '\\');
    if (!AChemin.empty() && AChemin[0] == '\\')
        AChemin.erase(0, 1);
    return MinusculesAscii(AChemin);
}

// The value of an element: the text of its first child node.
std::string ValeurElement(const plateforme::TNoeudXml& AElement) {
    const plateforme::TNoeudXml n = AElement.PremierEnfant();
    return n ? n.Texte() : std::string();
}

} // namespace

TDeclarationProjetHttp::TDeclarationProjetHttp(std::string AFichierXml, TypeListe<std::string>* AErreurs,
                                               TRef<IPartieProtegeeHttp> APartieProtegeeHttp,
                                               TRef<ITraitementGenerationRequire> ATraitementGenerationRequire,
                                               TRef<ITraitementGenerationTraduction> ATraitementGenerationTraduction)
    : FFichierXml(std::move(AFichierXml)), FErreurs(AErreurs), FPartieProtegeeHttp(std::move(APartieProtegeeHttp)),
      FTraitementGenerationRequire(std::move(ATraitementGenerationRequire)),
      FTraitementGenerationTraduction(std::move(ATraitementGenerationTraduction)) {
    FIdentifiantsVirtuels.Ajouter("traductions.js");
    FIdentifiantsVirtuels.Ajouter("imagesconnexion.js");
}

TDeclarationProjetHttp::~TDeclarationProjetHttp() {
    // The generator may hold descriptions: it goes first.
    FTraitementGenerationRequire = nullptr;
}

void TDeclarationProjetHttp::Signaler(std::string ALigne) {
    if (FErreurs)
        FErreurs->Ajouter(std::move(ALigne));
}

bool TDeclarationProjetHttp::Start() {
    FListeChemins.Vider();
    std::error_code ec;
    if (!fs::is_regular_file(FFichierXml, ec))
        return false;
    std::ifstream f(FFichierXml, std::ios::binary);
    if (!f)
        return false;
    const std::string octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return Start(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(octets.data()), octets.size()));
}

bool TDeclarationProjetHttp::Start(std::span<const uint8_t> AOctets) {
    FListeChemins.Vider();
    plateforme::TDocumentXml document;
    if (!document.Charger(AOctets).Reussi || !document.Racine())
        return false;
    const plateforme::TNoeudXml racine = document.Racine();
    // The elements of a name directly under the root "declarations".
    const auto elements = [&](std::string_view ANom) {
        std::vector<plateforme::TNoeudXml> r;
        if (racine.Nom() == CRacineDeclaration)
            for (const plateforme::TNoeudXml& e : racine.Elements())
                if (e.Nom() == ANom)
                    r.push_back(e);
        return r;
    };
    const auto unique = [&](std::string_view ANom, std::string& AValeur) {
        const auto e = elements(ANom);
        if (e.size() != 1)
            return false;
        AValeur = ValeurElement(e[0]);
        return true;
    };

    unique("identifiant", FIdentifiant);
    for (const auto& e : elements("exclusion")) {
        const std::string v = MinusculesAscii(ValeurElement(e));
        if (!v.empty() && v[0] == '\\')
            FListeExclusionsRep.Ajouter(CheminSysteme(v.substr(1)));
        else
            FListeExclusionsFichiers.Ajouter(CheminSysteme(v));
    }
    for (const auto& e : elements("nomini"))
        FListeNoMinificationRep.Ajouter(CheminSysteme(ValeurElement(e)));
    if (unique("cheminCssRegroupement", FCheminCss) && !FCheminCss.empty()) {
        std::string c = FCheminCss;
        if (c.back() == '\\')
            c.pop_back();
        if (DecouperChaine(c, "\\").size() != DecouperChaine(C_RepertoireOutCSS, "\\").size())
            Signaler("Le chemin css doit avoir la même profondeur que C_RepertoireOutCSS");
    }
    unique("compilateurTS", FCompilateurTSXml);
    for (const auto& e : elements("tsconfig")) {
        const std::string v = ValeurElement(e);
        std::error_code ec;
        if (!v.empty() && fs::is_regular_file(v, ec))
            FTSConfigsXml.Ajouter("\"" + v + "\"");
        else
            Signaler("projet \"" + FIdentifiant + "\" avec tsconfig introuvable - \"" + v + "\" ");
    }
    int32_t i = 0;
    for (const auto& e : elements("chemin")) {
        const std::string v = ValeurElement(e);
        FListeChemins.Ajouter(v);
        AjouterRepertoire(v, i++);
    }
    if (FTraitementGenerationTraduction) {
        TypeListe<std::string> liste;
        for (const auto& [id, d] : FListeFichiers)
            liste.Ajouter(d->CheminComplet);
        try {
            FTraitementGenerationTraduction->Generer(liste);
        } catch (const std::exception& e) {
            Signaler(std::string("Traduction.Generer : ") + e.what());
        }
    }
    for (const auto& e : elements("espace")) {
        TypeDescriptifEspace d;
        d.Nom = MinusculesAscii(e.Attribut("nom"));
        if (e.AAttribut("valeur")) {
            const std::string v = e.Attribut("valeur");
            int32_t n = 0;
            const auto [fin, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (v.empty() || ec != std::errc() || fin != v.data() + v.size())
                throw EConvertError("'" + v + "' n'est pas une valeur entière correcte");
            d.Numero = static_cast<uint32_t>(n);
        }
        d.EspaceMobile = e.Attribut("espaceMobile") == "1";
        for (const plateforme::TNoeudXml& enfant : e.Elements())
            if (enfant.PremierEnfant())
                d.ListeRequires.push_back({enfant.Attribut("nom"), ValeurElement(enfant)});
        FListeEspaces.push_back(std::move(d));
    }
    return true;
}

bool TDeclarationProjetHttp::EstExclu(const std::string& ANom, const std::string& AChemin) const {
    for (const char* fin : {".orig", ".bak", ".htmlmodele"})
        if (AChemin.ends_with(fin))
            return true;
    for (const std::string& x : FListeExclusionsFichiers)
        if (!x.empty() && (ANom == x || AChemin.ends_with(x)))
            return true;
    return false;
}

bool TDeclarationProjetHttp::EstNoMinification(const std::string& ARepertoire) const {
    const std::string r = MinusculesAscii(ARepertoire);
    for (const std::string& x : FListeNoMinificationRep)
        if (!x.empty() && r.find(MinusculesAscii(x)) != std::string::npos)
            return true;
    return false;
}

void TDeclarationProjetHttp::AjouterRepertoire(const std::string& ARepertoire, int32_t AIndiceRepertoire) {
    std::set<std::string> visites;
    const std::function<void(const std::string&, int)> parcourir = [&](const std::string& ARep, int AProfondeur) {
        std::error_code ec;
        const fs::path canonique = fs::canonical(ARep, ec);
        if (ec || AProfondeur > CProfondeurMaxRepertoires || !visites.insert(canonique.string()).second)
            return;
        try {
            std::vector<fs::directory_entry> entrees;
            for (const fs::directory_entry& e : fs::directory_iterator(ARep))
                entrees.push_back(e);
            // A fixed order whatever the file system gives.
            std::sort(entrees.begin(), entrees.end(),
                      [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
            const std::string repMinuscule = MinusculesAscii(ARep);
            for (const fs::directory_entry& e : entrees) {
                const std::string N = e.path().filename().string();
                const std::string n = MinusculesAscii(N);
                const std::string P = (fs::path(repMinuscule) / n).string();
                const std::string cheminCasse = (fs::path(ARep) / N).string();
                if (e.is_directory()) {
                    bool exclu = false;
                    for (const std::string& x : FListeExclusionsRep)
                        exclu = exclu || (!x.empty() && P.find(x) != std::string::npos);
                    if (!exclu)
                        parcourir(cheminCasse, AProfondeur + 1);
                    continue;
                }
                if (!FListeDejaTraites.Ajouter(P))
                    continue;
                const bool source = FinitParSansCasse(n, ".ts") || FinitParSansCasse(n, ".tsx") ||
                                    FinitParSansCasse(n, ".scss") ||
                                    (FinitParSansCasse(n, ".js") && repMinuscule.find("/out/ts/") == std::string::npos &&
                                     !(repMinuscule + "/").ends_with("/out/ts/"));
                if (FPartieProtegeeHttp && source)
                    FPartieProtegeeHttp->MettreAJourFichier(cheminCasse);
                if (EstExclu(n, P))
                    continue;
                auto d = std::make_unique<TDescriptionFichierEtRequire>(FErreurs);
                d->CheminComplet = P;
                d->CheminCompletCasse = cheminCasse;
                d->IndiceRepertoire = AIndiceRepertoire;
                const std::string& racine = FListeChemins[AIndiceRepertoire];
                if (const size_t p = racine.empty() ? std::string::npos : cheminCasse.find(racine); p != std::string::npos) {
                    std::string rel = cheminCasse.substr(p + racine.size());
                    std::replace(rel.begin(), rel.end(), '/', '\\');
                    if (!rel.empty() && rel[0] == '\\')
                        rel.erase(0, 1);
                    d->CheminRelatifCasse = rel;
                }
                d->NoMinification = EstNoMinification(ARep);

                std::string id = n;
                if (FListeDoublons.Contient(n))
                    id = IdentifiantDeChemin(RetirerToutSansCasse(P, racine));
                if (const auto i = FListeFichiers.find(id); i != FListeFichiers.end()) {
                    TDescriptionFichierEtRequire& existant = *i->second;
                    if (existant.CheminComplet == P)
                        continue;
                    const std::string& racineExistant =
                        existant.IndiceRepertoire >= 0 && existant.IndiceRepertoire < FListeChemins.Count()
                            ? FListeChemins[existant.IndiceRepertoire]
                            : std::string();
                    if (!racineExistant.empty() &&
                        MinusculesAscii(existant.CheminComplet).starts_with(MinusculesAscii(racineExistant))) {
                        FListeDoublons.Ajouter(id);
                        std::unique_ptr<TDescriptionFichierEtRequire> deplace = std::move(i->second);
                        FListeFichiers.erase(i);
                        const std::string nouveau =
                            IdentifiantDeChemin(RetirerToutSansCasse(deplace->CheminComplet, racineExistant));
                        FListeFichiers[nouveau] = std::move(deplace);
                        if (FTraitementGenerationRequire)
                            FTraitementGenerationRequire->IdentifiantModifie(id, nouveau);
                        id = IdentifiantDeChemin(RetirerToutSansCasse(P, racineExistant));
                    }
                }
                if (!id.empty() && id[0] == '\\')
                    id.erase(0, 1);
                TDescriptionFichierEtRequire* description = d.get();
                FListeFichiers[id] = std::move(d);
                if (FTraitementGenerationRequire) {
                    // The identifier in the case of the name as found.
                    std::string idCasse = id;
                    if (id.size() >= N.size() && id.ends_with(n))
                        idCasse = id.substr(0, id.size() - n.size()) + N;
                    FTraitementGenerationRequire->FichierAjoute(description, idCasse);
                }
                FListeAvecCheminVersIdentifiant[MinusculesAscii(description->CheminRelatifCasse)] = id;
            }
        } catch (const std::exception&) {
            // A folder that cannot be read ends its own scan; what was catalogued stays.
        }
    };
    parcourir(ARepertoire, 0);
}

bool TDeclarationProjetHttp::RechercheIdentifiant(const std::string& AIdentifiant, bool AAvecRechercheExtension,
                                                  TDescriptionFichierEtRequire*& ADescription,
                                                  bool& AExtensionModifiee) {
    ADescription = nullptr;
    std::string id = AIdentifiant;
    for (int profondeur = 0; profondeur < CProfondeurMaxRecherche; ++profondeur) {
        AExtensionModifiee = false;
        const std::string bas = MinusculesAscii(id);
        std::string cle = bas;
        if (AAvecRechercheExtension && !bas.ends_with(".js") && !bas.ends_with(".ts") && !bas.ends_with(".tsx") &&
            !bas.ends_with(".map")) {
            cle += ".js";
            AExtensionModifiee = true;
        }
        auto i = FListeFichiers.find(cle);
        if (i == FListeFichiers.end() && AExtensionModifiee) {
            i = FListeFichiers.find(bas);
            AExtensionModifiee = false;
        }
        if (i != FListeFichiers.end()) {
            ADescription = i->second.get();
            return true;
        }
        auto c = FListeAvecCheminVersIdentifiant.find(bas);
        if (c == FListeAvecCheminVersIdentifiant.end())
            c = FListeAvecCheminVersIdentifiant.find(!bas.empty() && bas[0] == '\\' ? bas.substr(1) : "\\" + bas);
        if (c == FListeAvecCheminVersIdentifiant.end() || c->second == id)
            return false;
        id = c->second;
    }
    return false;
}

TypeDescriptifEspace TDeclarationProjetHttp::GetDescriptifEspace(const std::string& ANom) const {
    const std::string nom = MinusculesAscii(ANom);
    for (const TypeDescriptifEspace& e : FListeEspaces)
        if (MinusculesAscii(e.Nom) == nom)
            return e;
    return {};
}

std::string TDeclarationProjetHttp::GetNomDeNumero(int32_t ANumeroEspace) const {
    for (const TypeDescriptifEspace& e : FListeEspaces)
        if (e.Numero == static_cast<uint32_t>(ANumeroEspace))
            return MinusculesAscii(e.Nom);
    return {};
}

void TDeclarationProjetHttp::TraitementGenerationRequire(const std::string& AIdentifiant,
                                                         TDescriptionFichierEtRequire* ADescription,
                                                         std::vector<TypeRequire>& AListeRequire) {
    if (!FTraitementGenerationRequire)
        return;
    const TFonctionRechercheIdentifiant recherche = [this](const std::string& AId, bool AExt,
                                                           TDescriptionFichierEtRequire*& AD, bool& AModifiee) {
        return RechercheIdentifiant(AId, AExt, AD, AModifiee);
    };
    AListeRequire = FTraitementGenerationRequire->GenererRequires(AIdentifiant, ADescription, FListeChemins,
                                                                  FListeFichiers, recherche);
}

} // namespace qv
