#include "web-server/project/ArbreDependancesJS.h"

#include "CommunProduits/base/Chaines.h"

#include <algorithm>
#include <functional>
#include <set>

namespace qv {

namespace {

std::string Normaliser(std::string_view ANom) { return MinusculesAscii(Rogner(ANom)); }

void Retirer(std::vector<std::string>& AListe, const std::string& AValeur) {
    AListe.erase(std::remove(AListe.begin(), AListe.end(), AValeur), AListe.end());
}

void AjouterSiAbsent(std::vector<std::string>& AListe, const std::string& AValeur) {
    if (std::find(AListe.begin(), AListe.end(), AValeur) == AListe.end())
        AListe.push_back(AValeur);
}

ptrdiff_t Position(const std::vector<std::string>& AListe, const std::string& AValeur) {
    const auto i = std::find(AListe.begin(), AListe.end(), AValeur);
    return i == AListe.end() ? -1 : i - AListe.begin();
}

// The compiled TypeScript outputs of the project.
bool EstSortieTS(const std::string& ACheminComplet) {
    return ACheminComplet.find("/out/ts/") != std::string::npos || ACheminComplet.find("\\out\\ts\\") != std::string::npos;
}

} // namespace

TArbreDependencesJS::TArbreDependencesJS(bool AAvecMappingTS, TypeListe<std::string>* AErreurs,
                                         bool AAvecControlesRequire)
    : FAvecMappingTS(AAvecMappingTS), FErreurs(AErreurs), FAvecControlesRequire(AAvecControlesRequire) {}

TArbreDependencesJS::~TArbreDependencesJS() = default;

void TArbreDependencesJS::Signaler(std::string ALigne) const {
    if (FErreurs)
        FErreurs->Ajouter(std::move(ALigne));
}

TArbreDependencesJS::TNoeud* TArbreDependencesJS::NouveauNoeud(const std::string& AIdentifiant,
                                                               const TDescriptionFichierEtRequire& ADescription) {
    auto n = std::make_unique<TNoeud>();
    n->Description.Identifiant = AIdentifiant;
    n->Description.CheminComplet = ADescription.CheminComplet;
    n->Description.CheminCompletCasse = ADescription.CheminCompletCasse;
    n->Description.CheminRelatifCasse = ADescription.CheminRelatifCasse;
    n->Description.Extension = ExtensionIdentifiant(AIdentifiant);
    n->Description.IndiceRepertoire = ADescription.IndiceRepertoire;
    TNoeud* r = n.get();
    FNoeuds.push_back(std::move(n));
    FNoeudsParChemin[ADescription.CheminComplet] = r;
    return r;
}

void TArbreDependencesJS::Demarrer(TDeclarationProjetHttp& ADeclarationProjetHttp, const std::string& ANomEspace,
                                   bool AProd) {
    FDeclarationProjetHttp = &ADeclarationProjetHttp;
    FProd = AProd;
    FRacine = TNoeud();
    FNoeuds.clear();
    FNoeudsParChemin.clear();
    const TypeDescriptifEspace espace = ADeclarationProjetHttp.GetDescriptifEspace(ANomEspace);
    for (const TypeRequireEspace& entree : espace.ListeRequires) {
        TDescriptionFichierEtRequire* d = nullptr;
        bool modifiee = false;
        if (!ADeclarationProjetHttp.RechercheIdentifiant(entree.NomRequire, false, d, modifiee))
            continue;
        d->Utilise = true;
        TNoeud* noeud;
        if (const auto i = FNoeudsParChemin.find(d->CheminComplet); i != FNoeudsParChemin.end())
            noeud = i->second;
        else {
            noeud = NouveauNoeud(Normaliser(entree.NomRequire), *d);
            noeud->Description.EstInitiateurRequire = true;
            FRacine.Fils.push_back({noeud, Normaliser(entree.NomGroupe)});
            Developper(*noeud, *d, espace);
            continue;
        }
        FRacine.Fils.push_back({noeud, Normaliser(entree.NomGroupe)});
    }
    if (FAvecMappingTS && !FProd)
        for (const auto& [id, d] : ADeclarationProjetHttp.ListeFichiers())
            if (d->CheminComplet.ends_with(".scss")) {
                const std::string nom = Normaliser(d->CheminRelatifCasse);
                if (!FRacine.Ressources.count(nom)) {
                    TypeDecriptionFichier r;
                    r.Identifiant = nom;
                    r.CheminComplet = d->CheminComplet;
                    r.CheminCompletCasse = d->CheminCompletCasse;
                    r.CheminRelatifCasse = d->CheminRelatifCasse;
                    r.Extension = ExtensionIdentifiant(nom);
                    r.IndiceRepertoire = d->IndiceRepertoire;
                    FRacine.Ressources[nom] = std::move(r);
                }
            }
    if (FAvecControlesRequire)
        ControlerCycles();
}

bool TArbreDependencesJS::ConcerneEspace(const TypeRequire& ARequire, const TypeDescriptifEspace& AEspace) const {
    if (!ARequire.PourBuild(FProd))
        return false;
    const auto designe = [&](const TypeEnsemble<std::string>& AEspaces) {
        return AEspaces.Contient(AEspace.Nom) || (!AEspace.EspaceMobile && AEspaces.Contient("espaces")) ||
               (AEspace.EspaceMobile && AEspaces.Contient("mobiles"));
    };
    return (ARequire.Espaces.Count() == 0 || designe(ARequire.Espaces)) && !designe(ARequire.EspacesExclus);
}

bool TArbreDependencesJS::Trouver(const TypeRequire& ARequire, const std::string& AIdentifiant, bool AEtendre,
                                  bool ASilencieux, TDescriptionFichierEtRequire*& ADescription,
                                  bool& AExtensionModifiee) {
    ADescription = nullptr;
    AExtensionModifiee = false;
    if (!ARequire.PourBuild(FProd))
        return false;
    // The requires of a generated style module are taken as written.
    const bool etendre = AEtendre && !AIdentifiant.ends_with(".css.js");
    if (FDeclarationProjetHttp->RechercheIdentifiant(ARequire.NomRacine, etendre, ADescription, AExtensionModifiee))
        return true;
    if (!ASilencieux) {
        std::string ligne = "Fichier non trouvé : " + ARequire.NomRacine + " [" + AIdentifiant + "]";
        const TypeEnsemble<std::string>& doublons = FDeclarationProjetHttp->ListeDoublons();
        const std::string nom = MinusculesAscii(NomSansDossier(ARequire.NomRacine));
        if (doublons.Contient(nom) || doublons.Contient(nom + ".js"))
            ligne += " DOUBLON! : il faut preciser le chemin";
        Signaler(std::move(ligne));
    }
    return false;
}

void TArbreDependencesJS::Developper(TNoeud& ANoeud, TDescriptionFichierEtRequire& ADescription,
                                     const TypeDescriptifEspace& AEspace) {
    TypeDecriptionFichier& n = ANoeud.Description;
    n.CheminComplet = ADescription.CheminComplet;
    n.CheminCompletCasse = ADescription.CheminCompletCasse;
    n.CheminRelatifCasse = ADescription.CheminRelatifCasse;
    n.IndiceRepertoire = ADescription.IndiceRepertoire;
    n.NoMinification = ADescription.NoMinification;
    n.ListeGroupesDefer.AjouterEnsemble(ADescription.ListeGroupesDefer());
    n.PrivateJS = ADescription.PrivateJS();
    n.Extension = ExtensionIdentifiant(n.Identifiant);

    std::vector<TypeRequire> dependances = ADescription.ListeRequire();
    if (!ADescription.NoMinification)
        FDeclarationProjetHttp->TraitementGenerationRequire(n.Identifiant, &ADescription, dependances);
    for (const TypeRequire& r : dependances) {
        if (!ConcerneEspace(r, AEspace))
            continue;
        TDescriptionFichierEtRequire* d = nullptr;
        bool modifiee = false;
        if (!Trouver(r, n.Identifiant, true, false, d, modifiee))
            continue;
        if (FAvecControlesRequire && !r.DerogationRepertoire && d->CheminComplet.ends_with(".js") &&
            ADescription.IndiceRepertoire < d->IndiceRepertoire)
            Signaler(NomSansDossier(ADescription.CheminCompletCasse) + " a un require de mauvais niveau : " + r.NomRacine);
        const std::string id = Normaliser(r.GetNom(modifiee));
        const std::string groupe = Normaliser(r.NomBloc);
        if (const auto i = FNoeudsParChemin.find(d->CheminComplet); i != FNoeudsParChemin.end()) {
            ANoeud.Fils.push_back({i->second, groupe});
            continue;
        }
        d->Utilise = true;
        TNoeud* fils = NouveauNoeud(id, *d);
        fils->Description.NoMinification = r.NoMinification;
        ANoeud.Fils.push_back({fils, groupe});
        if (n.Extension == ".js")
            Developper(*fils, *d, AEspace);
    }

    const auto ajouterRessource = [&](const std::string& ANom, const TDescriptionFichierEtRequire& AD) {
        TypeDecriptionFichier r;
        r.Identifiant = ANom;
        r.CheminComplet = AD.CheminComplet;
        r.CheminCompletCasse = AD.CheminCompletCasse;
        r.CheminRelatifCasse = AD.CheminRelatifCasse;
        r.Extension = ExtensionIdentifiant(ANom);
        r.IndiceRepertoire = AD.IndiceRepertoire;
        r.NoMinification = AD.NoMinification;
        ANoeud.Ressources[ANom] = std::move(r);
    };
    if (FAvecMappingTS && n.Identifiant.ends_with(".js") && EstSortieTS(n.CheminComplet)) {
        TypeRequire carte;
        carte.NomRacine = n.Identifiant + ".map";
        TDescriptionFichierEtRequire* d = nullptr;
        bool modifiee = false;
        if (Trouver(carte, n.Identifiant, false, true, d, modifiee)) {
            d->Utilise = true;
            if (const std::string nom = Normaliser(d->CheminRelatifCasse); !ANoeud.Ressources.count(nom))
                ajouterRessource(nom, *d);
            const std::string base = n.Identifiant.substr(0, n.Identifiant.size() - 3);
            bool trouve = false;
            for (const char* ext : {".tsx", ".ts", ".d.ts"}) {
                TypeRequire source;
                source.NomRacine = base + ext;
                if (!Trouver(source, n.Identifiant, false, true, d, modifiee))
                    continue;
                trouve = true;
                d->Utilise = true;
                if (std::string_view(ext) != ".d.ts")
                    if (const std::string nom = Normaliser(d->CheminRelatifCasse); !ANoeud.Ressources.count(nom))
                        ajouterRessource(nom, *d);
            }
            if (!trouve)
                Signaler(n.Identifiant + " => .ts, .tsx, ou .d.ts source non trouvé");
        }
    }
    for (const TypeRequire& r : ADescription.ListeRessources()) {
        if (!r.PourBuild(FProd))
            continue;
        TDescriptionFichierEtRequire* d = nullptr;
        bool modifiee = false;
        if (!Trouver(r, n.Identifiant, false, false, d, modifiee))
            continue;
        d->Utilise = true;
        const std::string nom = Normaliser(r.GetNom(modifiee));
        if (ANoeud.Ressources.count(nom))
            Signaler("[" + n.Identifiant + "] ressource dupliquée : " + r.NomRacine);
        else
            ajouterRessource(nom, *d);
    }
}

void TArbreDependencesJS::ControlerCycles() {
    std::set<const TNoeud*> visites, signales;
    std::vector<const TNoeud*> chemin;
    const std::function<void(const TNoeud&)> visiter = [&](const TNoeud& ANoeud) {
        if (!visites.insert(&ANoeud).second)
            return;
        for (const TFilsArbre& f : ANoeud.Fils) {
            if (signales.count(f.Arbre))
                continue;
            if (const auto i = std::find(chemin.begin(), chemin.end(), f.Arbre); i != chemin.end()) {
                std::string ligne = "Cycles > ";
                for (auto j = i; j != chemin.end(); ++j)
                    ligne += NomSansDossier((*j)->Description.CheminCompletCasse) + " - ";
                Signaler(ligne + NomSansDossier(f.Arbre->Description.CheminCompletCasse));
                signales.insert(f.Arbre);
                break;
            }
            chemin.push_back(f.Arbre);
            visiter(*f.Arbre);
            chemin.pop_back();
        }
    };
    visiter(FRacine);
}

void TArbreDependencesJS::RemplirRessources(TRessourcesDescriptionsFichier* ARessources) const {
    if (!ARessources)
        return;
    std::set<const TNoeud*> vus;
    const std::function<void(const TNoeud&)> visiter = [&](const TNoeud& ANoeud) {
        if (!vus.insert(&ANoeud).second)
            return;
        for (const TFilsArbre& f : ANoeud.Fils)
            visiter(*f.Arbre);
        for (const auto& [nom, d] : ANoeud.Ressources)
            ARessources->emplace(nom, d);
    };
    visiter(FRacine);
}

// The cut of the tree into groups: one pass over the graph that places each file after what it
// requires, moving a file to an earlier group, or to a pre-deferred group shared by two deferred
// groups, when another group needs it too.
class TArbreDependencesJS::TDecoupage {
public:
    TDecoupage(const TNoeud& ARacine, TGroupesDescriptionsFichier& AJs, TGroupesDescriptionsFichier& ACss)
        : FRacine(ARacine), FJs(AJs), FCss(ACss) {}

    void Executer() {
        std::vector<std::string> chemin;
        Visiter(FRacine, "", chemin, {});
    }

private:
    // Bounds the re-visits that moves cause: a cyclic graph must not loop.
    static constexpr int CVisitesMax = 1'000'000;

    void Visiter(const TNoeud& N, const std::string& A, std::vector<std::string>& P, TypeEnsemble<std::string> S) {
        if (++FVisites > CVisitesMax)
            return;
        const bool racine = &N == &FRacine;
        const bool estJS = N.Description.Extension == ".js";
        const std::string G = A.empty() || !estJS ? std::string("default") : A;
        std::vector<std::string> P2 = P;
        AjouterSiAbsent(P2, G);
        S.AjouterEnsemble(N.Description.ListeGroupesDefer);
        TGroupesDescriptionsFichier& groupes = estJS ? FJs : FCss;
        if (!racine && !groupes.count(G)) {
            TOrdreDescriptionsFichier o;
            o.Defer = S.Contient(G) || std::any_of(P2.begin(), P2.end(), [&](const auto& g) { return S.Contient(g); });
            o.OrdreApparition = estJS ? PositionNouveauGroupe(G, P, o.Defer) : static_cast<int32_t>(groupes.size());
            groupes[G] = std::move(o);
        }
        const std::string cle = N.Description.CheminComplet;
        const auto place = racine ? FPlacements.end() : FPlacements.find(cle);
        if (racine || place == FPlacements.end()) {
            if (!racine)
                FPlacements[cle] = {G, P2};
            for (const TFilsArbre& f : N.Fils)
                Visiter(*f.Arbre, f.NomBloc.empty() ? A : f.NomBloc, P2, S);
            if (!racine)
                groupes[G].Liste.push_back(N.Description);
            return;
        }
        const std::string H = place->second.NomGroupeCourant;
        if (!estJS || H == G || !FJs.count(H) || !FJs.count(G))
            return;
        TOrdreDescriptionsFichier& oG = FJs[G];
        TOrdreDescriptionsFichier& oH = FJs[H];
        if (!(oG.OrdreApparition < oH.OrdreApparition || oH.Defer))
            return;
        const bool gDiffere = S.Contient(G) || std::any_of(P2.begin(), P2.end(), [&](const auto& g) { return S.Contient(g); });
        const std::vector<std::string>& cheminN = place->second.CheminGroupes;
        const ptrdiff_t iG = Position(cheminN, G), iH = Position(cheminN, H);
        if (!oH.Defer || !gDiffere || (iG >= 0 && (iH < 0 || iG < iH))) {
            RetirerDuGroupe(oH, cle);
            std::vector<std::string> nouveau = cheminN;
            Retirer(nouveau, H);
            AjouterSiAbsent(nouveau, G);
            place->second = {G, nouveau};
            for (const TFilsArbre& f : N.Fils)
                Visiter(*f.Arbre, f.NomBloc.empty() ? G : f.NomBloc, P2, S);
            FJs[G].Liste.push_back(N.Description);
        } else if (!oH.EstPreDefer)
            PreDeferer(N, H, G, P2, S);
    }

    // Puts a new script group just before the last group of the visit's path, or at the end.
    int32_t PositionNouveauGroupe(const std::string& G, std::vector<std::string>& P, bool ADefer) {
        Retirer(P, G);
        const auto fin = static_cast<int32_t>(FJs.size());
        if (P.empty() || !FJs.count(P.back()))
            return fin;
        const TOrdreDescriptionsFichier& h = FJs[P.back()];
        if (ADefer && !h.Defer)
            return fin;
        const int32_t position = h.OrdreApparition;
        for (auto& [nom, o] : FJs)
            if (o.OrdreApparition >= position)
                ++o.OrdreApparition;
        return position;
    }

    void PreDeferer(const TNoeud& N, const std::string& H, const std::string& G, const std::vector<std::string>& P2,
                    const TypeEnsemble<std::string>& S) {
        const std::string cle = N.Description.CheminComplet;
        RetirerDuGroupe(FJs[H], cle);
        const std::vector<std::string> cheminN = FPlacements[cle].CheminGroupes;
        FPlacements.erase(cle);
        std::string E = !FJs[H].NomPreDefer.empty() ? FJs[H].NomPreDefer : FJs[G].NomPreDefer;
        std::string T;
        std::vector<std::string> Q;
        if (P2.size() > 1) {
            size_t iT;
            if (E.empty()) {
                const ptrdiff_t iG = Position(P2, G);
                iT = iG > 0 ? static_cast<size_t>(iG - 1) : P2.size() - 2;
                Q.assign(P2.begin(), P2.end() - 1);
            } else {
                iT = P2.size() - 2;
                for (size_t i = 0; i + 1 < P2.size(); ++i)
                    if ("predefer_" + P2[i] == E) {
                        iT = i;
                        break;
                    }
                Q.assign(P2.begin(), P2.begin() + static_cast<ptrdiff_t>(iT) + 2);
            }
            T = P2[iT];
        }
        if (E.empty())
            E = "predefer_" + T;
        if (!FJs.count(E)) {
            E = "predefer_" + T;
            TOrdreDescriptionsFichier o;
            o.OrdreApparition = static_cast<int32_t>(FJs.size());
            o.Defer = true;
            o.EstPreDefer = true;
            FJs[E] = std::move(o);
            ++FNombrePreDefer;
        }
        FJs[H].NomPreDefer = E;
        FJs[G].NomPreDefer = E;
        std::vector<std::string> nouveau = cheminN;
        Retirer(nouveau, H);
        AjouterSiAbsent(nouveau, E);
        FPlacements[cle] = {E, nouveau};
        for (const TFilsArbre& f : N.Fils)
            Visiter(*f.Arbre, f.NomBloc.empty() ? E : f.NomBloc, Q, S);
        FJs[E].Liste.push_back(N.Description);
    }

    static void RetirerDuGroupe(TOrdreDescriptionsFichier& AGroupe, const std::string& ACle) {
        auto& l = AGroupe.Liste;
        l.erase(std::remove_if(l.begin(), l.end(), [&](const auto& d) { return d.CheminComplet == ACle; }), l.end());
    }

    const TNoeud& FRacine;
    TGroupesDescriptionsFichier& FJs;
    TGroupesDescriptionsFichier& FCss;
    std::map<std::string, TypeDependanceGroupe> FPlacements;
    int32_t FNombrePreDefer = 0;
    int FVisites = 0;
};

void TArbreDependencesJS::RemplirListeDependances(TGroupesDescriptionsFichier& AListeJs,
                                                  TGroupesDescriptionsFichier& AListeCss) const {
    TDecoupage(FRacine, AListeJs, AListeCss).Executer();
}

std::vector<std::string> TArbreDependencesJS::GetGroupessTries(const TGroupesDescriptionsFichier& AListe) {
    std::vector<std::pair<int32_t, std::string>> t;
    for (const auto& [nom, o] : AListe)
        t.emplace_back(o.OrdreApparition, nom);
    std::stable_sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> r;
    for (auto& [o, nom] : t)
        r.push_back(std::move(nom));
    return r;
}

} // namespace qv
