#include "web-server/project/ProjetHttpDebug.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/EncodageUrl.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/FichiersTexte.h"
#include "platform/images/Images.h"
#include "web-server/core/ProcessusExternes.h"
#include "web-server/project/OffuscateurJavascript.h"
#include "web-server/project/OptionsFichiersInternet.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qv {

namespace {

constexpr const char* C_RepertoireOutCSS = "out\\css";
constexpr const char* CDossierRessourcesDll = "fichiersressource\\";

// The extension as written.
std::string ExtensionCasse(const std::string& ANom) {
    const size_t p = ANom.find_last_of(".\\/");
    return p == std::string::npos || ANom[p] != '.' ? std::string() : ANom.substr(p);
}

// Without its first folder (up to the first "\").
std::string SansPremierDossier(const std::string& AUrl) {
    const size_t p = AUrl.find('\\');
    return p == std::string::npos ? AUrl : AUrl.substr(p + 1);
}

std::string SansBarresExtremes(std::string A) {
    if (!A.empty() && A.front() == '\\')
        A.erase(0, 1);
    if (!A.empty() && A.back() == '\\')
        A.pop_back();
    return A;
}

bool FichierExiste(const std::string& AChemin) {
    std::error_code ec;
    return std::filesystem::is_regular_file(AChemin, ec);
}

// The file on disk of a description (case kept).
const std::string& CheminDisque(const TypeDecriptionFichier& ADescription) {
    return ADescription.CheminCompletCasse.empty() ? ADescription.CheminComplet : ADescription.CheminCompletCasse;
}

void Signaler(TypeListe<std::string>* AErreurs, std::string ALigne) {
    if (AErreurs)
        AErreurs->Ajouter(std::move(ALigne));
}

} // namespace

// ---- TEspaceHttpDebug ----

TEspaceHttpDebug::TEspaceHttpDebug(const std::string& ANom, uint32_t ANumero, bool AEspaceMobile,
                                   TFichiersVirtuelsProjetHttp AFichiersVirtuelsProjetHttp)
    : TEspaceHttp(ANom, ANumero, AEspaceMobile, std::move(AFichiersVirtuelsProjetHttp)) {
    FEstDebug = true;
}

TRegroupementFichiersHttp& TEspaceHttpDebug::GetGroupeDeNom(const std::string& ANom, bool AEstJS) {
    const std::string n = NomGroupeNormalise(ANom);
    auto& groupes = AEstJS ? FGroupesJS : FGroupesCss;
    std::unique_ptr<TRegroupementFichiersHttp>& g = groupes[n];
    if (!g)
        g = std::make_unique<TRegroupementFichiersHttp>(n, AEstJS);
    return *g;
}

bool TEspaceHttpDebug::ExisteGroupeDeNom(const std::string& ANom, bool AEstJS) {
    return (AEstJS ? FGroupesJS : FGroupesCss).count(NomGroupeNormalise(ANom)) != 0;
}

bool TEspaceHttpDebug::RechercherFichier(const std::string& AIdentifiant, TypeDecriptionFichier& ADescription,
                                         std::string& ACle) {
    ACle = MinusculesAscii(AIdentifiant);
    const std::string x = ExtensionIdentifiant(ACle);
    if (x == ".js") {
        std::string k = ACle;
        std::replace(k.begin(), k.end(), '\\', '_');
        for (const auto& [nom, g] : FGroupesJS)
            if (const auto i = g->FFichiers.find(k); i != g->FFichiers.end()) {
                ADescription = i->second;
                return true;
            }
    } else if (x == ".css") {
        for (const auto& [nom, g] : FGroupesCss)
            if (const auto i = g->FFichiers.find(ACle); i != g->FFichiers.end()) {
                ADescription = i->second;
                return true;
            }
        if (!FAvecRegroupementCss) {
            const std::vector<std::string> parties = DecouperChaine(SansBarresExtremes(ACle), "\\");
            for (size_t s = 1; s < parties.size(); ++s) {
                const std::string court =
                    JoindreChaines("\\", std::span<const std::string>(parties).subspan(s));
                if (RechercherFichier(court, ADescription, ACle))
                    return true;
            }
            ACle = MinusculesAscii(AIdentifiant);
        }
    }
    ADescription = {};
    return false;
}

std::string TEspaceHttpDebug::LireFichier(const TypeDecriptionFichier& ADescription) {
    std::string texte;
    {
        TFluxFichier f(CheminDisque(ADescription), TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture);
        texte = LireTexteFichier(&f, ADescription.Identifiant);
    }
    const TypeParametresOffuscation& p = FParametresOffuscation;
    const bool script = ADescription.Extension == ".js";
    if (!ADescription.NoMinification && ((script && p.ActiverOffuscateurJs) || (!script && p.ActiverOffuscateurCss))) {
        TypeOptionsOffuscation options = 0;
        if (p.SupprimerCommentaires)
            options |= TOO_SupprimerCommentaires;
        if (p.SupprimerCaracteresInutile)
            options |= TOO_SupprimerCaracteresInutile;
        if (p.SupprimerAssert)
            options |= TOO_SupprimerAssert;
        if (p.SupprimerZonesDebug)
            options |= TOO_SupprimerZoneDEBUG;
        if (p.SupprimerRequireRessource)
            options |= TOO_SupprimerRequireRessource;
        TOffuscateurJavascript o(script ? TypeLangageOffuscation::TLO_Javascript : TypeLangageOffuscation::TLO_Css,
                                 nullptr);
        texte = o.OffuscerChaine(texte, ADescription.Identifiant, options, 0);
    }
    if (!ADescription.NoMinification && ADescription.PrivateJS)
        texte = TDeclarationProjetHttp::ConstruireChaineFichier(texte, ADescription.CheminComplet, false);
    return texte;
}

std::unique_ptr<TFlux> TEspaceHttpDebug::GetStreamFichier(const std::string& AUrl) {
    TypeDecriptionFichier d;
    std::string k;
    if (!RechercherFichier(MinusculesAscii(AUrl), d, k))
        return nullptr;
    const std::string a = MinusculesAscii(d.Extension == ".js" ? d.CheminRelatifCasse : d.Identifiant);
    if (a != k || !FichierExiste(CheminDisque(d)))
        return nullptr;
    return FluxTexteUtf8(LireFichier(d));
}

std::unique_ptr<TFlux> TEspaceHttpDebug::GetStreamGroupe(const std::string& AUrl) {
    const std::string x = ExtensionIdentifiant(AUrl);
    std::string b = AUrl.substr(0, AUrl.size() - x.size());
    if (x != ".js" && !FCheminCssRegroupement.empty() && CommenceParSansCasse(b, FCheminCssRegroupement))
        b = b.substr(FCheminCssRegroupement.size());
    std::string groupe;
    if (EgalSansCasseAscii(b, FNom))
        groupe = "default";
    else if (CommenceParSansCasse(b, FNom + "_"))
        groupe = b.substr(FNom.size() + 1);
    else
        return nullptr;
    TRegroupementFichiersHttp& g = GetGroupeDeNom(groupe, x == ".js");
    std::string t;
    for (const TypeDecriptionFichier& d : g.FListeOrdonnee)
        if (d.Extension == x && FichierExiste(CheminDisque(d)))
            t += LireFichier(d) + "\r\n";
    return FluxTexteUtf8(t);
}

std::string TEspaceHttpDebug::UrlFichierDev(const TypeDecriptionFichier& ADescription) const {
    std::string r = ADescription.CheminRelatifCasse;
    std::replace(r.begin(), r.end(), '\\', '/');
    if (OptionsCommunProduitsFichiersInternet.AvecNumeroRepertoireUrlJS)
        r = std::to_string(FNombreChemins - ADescription.IndiceRepertoire) + "/" + r;
    return r;
}

void TEspaceHttpDebug::RemplirListeUrlsJS(std::vector<TypeUrlFichier>* AListe, const std::string& ANomGroupe,
                                          const std::string&) {
    if (!AListe)
        return;
    const std::string g = NomGroupeNormalise(ANomGroupe);
    TRegroupementFichiersHttp& grp = GetGroupeDeNom(g, true);
    if (grp.EstPreDefer)
        return;
    const bool avecPreDefer = grp.Defer && !grp.NomPreDefer.empty();
    const auto fichiers = [&](const TRegroupementFichiersHttp& AGroupe) {
        for (const TypeDecriptionFichier& d : AGroupe.FListeOrdonnee)
            AListe->push_back(TypeUrlFichier::Create(UrlFichierDev(d), "", d.CheminComplet, d.PrivateJS));
    };
    if (avecPreDefer) {
        if (FAvecRegroupementJS)
            AListe->push_back(TypeUrlFichier::Create(UrlDeChemin(FNom + "_" + grp.NomPreDefer) + ".js", "", "", false));
        else
            fichiers(GetGroupeDeNom(grp.NomPreDefer, true));
    }
    for (const std::string& v : grp.FIdentifiantsVirtuels)
        AListe->push_back(TypeUrlFichier::Create(v, GetCRC32FichierVirtuel(v), v, false));
    if (FAvecRegroupementJS)
        AListe->push_back(TypeUrlFichier::Create(
            UrlDeChemin(ANomGroupe.empty() || g == "default" ? FNom : FNom + "_" + g) + ".js", "", "", false));
    else
        fichiers(grp);
}

void TEspaceHttpDebug::RemplirListeUrlsCss(std::vector<TypeUrlFichier>* AListe, const std::string& ANomGroupe) {
    const std::string g = NomGroupeNormalise(ANomGroupe);
    if (!AListe || !ExisteGroupeDeNom(g, false))
        return;
    if (FAvecRegroupementCss) {
        AListe->push_back(TypeUrlFichier::Create(UrlDeChemin(FCheminCssRegroupement + FNom) + ".css", "", "", false));
        return;
    }
    const std::vector<std::string> out = DecouperChaine(C_RepertoireOutCSS, "\\");
    for (const TypeDecriptionFichier& d : GetGroupeDeNom(g, false).FListeOrdonnee) {
        std::string p = SansBarresExtremes(d.Identifiant);
        const size_t n = DecouperChaine(p, "\\").size();
        // The sheets sit as deep as the grouped production sheets, so that relative references resolve alike.
        if (n <= out.size())
            p = JoindreChaines("\\", std::span<const std::string>(out).first(out.size() + 1 - n)) + "\\" + p;
        AListe->push_back(TypeUrlFichier::Create(UrlDeChemin(p), "", d.CheminComplet, false));
    }
}

bool TEspaceHttpDebug::ExisteFichierDIdentifiant(const std::string& AIdentifiant) {
    std::string crc;
    return ExisteFichierDIdentifiant(AIdentifiant, crc);
}

bool TEspaceHttpDebug::ExisteFichierDIdentifiant(const std::string& AIdentifiant, std::string& ACRC32) {
    ACRC32.clear();
    std::string i = MinusculesAscii(AIdentifiant);
    const std::string x = ExtensionIdentifiant(i);
    std::string b = i.substr(0, i.size() - x.size());
    if (x == ".css" && !FCheminCssRegroupement.empty() && CommenceParSansCasse(b, FCheminCssRegroupement))
        b = b.substr(FCheminCssRegroupement.size());
    if (EgalSansCasseAscii(b, FNom))
        return true;
    TRef<IFichierVirtuelProjetHttp> v;
    if ((x == ".js" || x == ".css") && GetFichierVirtuel(AIdentifiant, v))
        return true;
    if (x == ".css" && FAvecRegroupementCss)
        return ExisteGroupeDeNom(b, false);
    if (x == ".js" && FAvecRegroupementJS) {
        if (CommenceParSansCasse(b, FNom + "_"))
            b = b.substr(FNom.size() + 1);
        return ExisteGroupeDeNom(b, true);
    }
    if (x == ".js" && OptionsCommunProduitsFichiersInternet.AvecNumeroRepertoireUrlJS)
        i = SansPremierDossier(i);
    TypeDecriptionFichier d;
    std::string k;
    return RechercherFichier(i, d, k);
}

std::unique_ptr<TFlux> TEspaceHttpDebug::GetStreamDUrl(const std::string& AUrl) {
    const std::string x = ExtensionCasse(AUrl);
    if (x != ".js" && x != ".css")
        return nullptr;
    const bool js = x == ".js";
    TRef<IFichierVirtuelProjetHttp> v;
    if (GetFichierVirtuel(AUrl, v))
        return GetStreamFichierVirtuel(AUrl, js);
    if (js ? FAvecRegroupementJS : FAvecRegroupementCss)
        return GetStreamGroupe(AUrl);
    if (js && OptionsCommunProduitsFichiersInternet.AvecNumeroRepertoireUrlJS)
        return GetStreamFichier(SansPremierDossier(AUrl));
    return GetStreamFichier(AUrl);
}

// ---- TProjetHttpDebug ----

TProjetHttpDebug::TProjetHttpDebug(std::string AFichierSourceProjet, TFichiersVirtuelsProjetHttp AFichiersVirtuelsProjetHttp,
                                   TRef<IPartieProtegeeHttp> APartieProtegeeHttp, bool AAvecFichiersProd,
                                   bool AAvecControleExistenceRessourceDll, TRefPaquet ARessources)
    : TProjetHttp(std::move(AFichiersVirtuelsProjetHttp), std::move(ARessources)),
      FFichierSourceProjet(std::move(AFichierSourceProjet)), FPartieProtegeeHttp(std::move(APartieProtegeeHttp)),
      FAvecControleExistenceRessourceDll(AAvecControleExistenceRessourceDll) {
    FEstProjetProd = false;
    FAvecFichiersProd = AAvecFichiersProd;
}

void TProjetHttpDebug::Construire(TypeListe<std::string>* AErreurs) {
    const TypeOptionsCommunProduitsFichiersInternet& o = OptionsCommunProduitsFichiersInternet;
    try {
        TRef<IPartieProtegeeHttp> partie;
        TRef<ITraitementGenerationTraduction> traduction;
        if (o.GenererCodeProtege) {
            partie = FPartieProtegeeHttp;
            for (const TRef<IFichierVirtuelProjetHttp>& f : FFichiersVirtuelsProjetHttp)
                if (f && EgalSansCasseAscii(f->GetNom(), "traductions.js"))
                    if ((traduction = Supports<ITraitementGenerationTraduction>(f)))
                        break;
        }
        TDeclarationProjetHttp declaration(FFichierSourceProjet, AErreurs, partie, nullptr, traduction);
        if (!declaration.Start()) {
            Signaler(AErreurs, "DEBUG : le fichier xml source n'est pas trouvé " + FFichierSourceProjet);
            return;
        }
        if (o.CompilationTSDemarrage && !declaration.CompilateurTSXml().empty() && declaration.TSConfigsXml().Count() > 0) {
            // Each configuration path as one argument: no shell sees them, so their quotes go.
            std::vector<std::string> arguments{"-b"};
            for (const std::string& c : declaration.TSConfigsXml())
                arguments.push_back(RetirerGuillemets(c));
            try {
                LancerProgramme(declaration.CompilateurTSXml(), arguments, true);
            } catch (const std::exception& e) {
                Signaler(AErreurs, std::string("Exception compilation TS avec message : ") + e.what() +
                                       " - projet : " + FFichierSourceProjet);
            }
        }
        FInitialise = true;
        TypeEnsemble<std::string> cssTraites;
        for (const TypeDescriptifEspace& e : declaration.ListeEspaces())
            AjouterEspace(declaration, e, false, AErreurs, cssTraites);
    } catch (const EAbortFichierUniqueTraite&) {
        throw;
    } catch (const EAbortFichierUniqueNonTrouve&) {
    } catch (const std::exception& e) {
        Signaler(AErreurs, std::string("DEBUG : Exception chargement : ") + e.what());
    }
}

void TProjetHttpDebug::ActualiserEspace(const std::string& ANomEspace, TypeListe<std::string>* AErreurs) {
    try {
        TDeclarationProjetHttp declaration(FFichierSourceProjet, AErreurs, nullptr, nullptr, nullptr);
        if (!declaration.Start()) {
            Signaler(AErreurs, "DEBUG : actualisation espace " + ANomEspace + " : le fichier xml source n'est pas trouvé " +
                                   FFichierSourceProjet);
            return;
        }
        TypeEnsemble<std::string> cssTraites;
        AjouterEspace(declaration, declaration.GetDescriptifEspace(ANomEspace), true, AErreurs, cssTraites);
    } catch (const std::exception& e) {
        Signaler(AErreurs, "DEBUG : Exception espace " + ANomEspace + " : " + e.what());
    }
}

void TProjetHttpDebug::AjouterEspace(TDeclarationProjetHttp& ADeclaration, const TypeDescriptifEspace& ADescriptifEspace,
                                     bool AEstActualisation, TypeListe<std::string>* AErreurs,
                                     TypeEnsemble<std::string>& AFichiersCssTraites) {
    std::string nom = MinusculesAscii(ADescriptifEspace.Nom);
    if (nom.empty())
        nom = ADeclaration.GetNomDeNumero(static_cast<int32_t>(ADescriptifEspace.Numero));
    auto espace = std::make_unique<TEspaceHttpDebug>(nom, ADescriptifEspace.Numero, ADescriptifEspace.EspaceMobile,
                                                     FFichiersVirtuelsProjetHttp);
    TEspaceHttpDebug& e = *espace;
    FRequiresParEspace[nom] = std::move(espace);
    FNomParNumero[ADescriptifEspace.Numero] = nom;
    e.SetCheminCssRegroupement(ADeclaration.CheminCss());
    e.SetRessources(&FRessourcesDev);
    e.SetNombreChemins(ADeclaration.ListeChemins().Count());

    TGroupesDescriptionsFichier js, css;
    {
        TArbreDependencesJS arbre(true, AErreurs, true);
        arbre.Demarrer(ADeclaration, nom, FAvecFichiersProd);
        arbre.RemplirRessources(&FRessourcesDev);
        arbre.RemplirListeDependances(js, css);
    }
    for (const std::string& g : TArbreDependencesJS::GetGroupessTries(js)) {
        const TOrdreDescriptionsFichier& o = js[g];
        (o.Defer ? e.ListeGroupesDeferJsModifiable() : e.ListeGroupesJsModifiable()).Ajouter(g);
        TRegroupementFichiersHttp& grp = e.GetGroupeDeNom(g, true);
        grp.Defer = o.Defer;
        grp.NomPreDefer = o.NomPreDefer;
        grp.EstPreDefer = o.EstPreDefer;
        for (const TypeDecriptionFichier& d : o.Liste) {
            std::string cle = MinusculesAscii(d.CheminRelatifCasse);
            std::replace(cle.begin(), cle.end(), '\\', '_');
            grp.FFichiers[cle] = d;
            const std::string i = MinusculesAscii(d.Identifiant);
            if (ADeclaration.IdentifiantsVirtuels().Contient(i))
                grp.FIdentifiantsVirtuels.Ajouter(i);
            else
                grp.FListeOrdonnee.push_back(d);
            std::string base = i.substr(0, i.find(".js"));
            if (const size_t p = base.rfind('\\'); p != std::string::npos)
                base = base.substr(p + 1);
            e.ListeFichiersJSModifiable().Ajouter(base);
        }
    }
    for (const std::string& g : TArbreDependencesJS::GetGroupessTries(css)) {
        e.ListeGroupesCssModifiable().Ajouter(g);
        TRegroupementFichiersHttp& grp = e.GetGroupeDeNom(g, false);
        for (const TypeDecriptionFichier& d : css[g].Liste) {
            grp.FFichiers[MinusculesAscii(d.Identifiant)] = d;
            grp.FListeOrdonnee.push_back(d);
            RechercheRessourcesDllDuFichierCss(CheminDisque(d), AEstActualisation, AErreurs, AFichiersCssTraites);
        }
    }
}

void TProjetHttpDebug::RechercheRessourcesDllDuFichierCss(const std::string& ACheminFichier, bool AEstActualisation,
                                                          TypeListe<std::string>* AErreurs,
                                                          TypeEnsemble<std::string>& AFichiersTraites) {
    if (!AFichiersTraites.Ajouter(ACheminFichier))
        return;
    std::string texte;
    {
        TFluxFichier f(ACheminFichier, TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture);
        LireTexteFlux(f, texte, TEncodage::UTF8());
    }
    const TypeEnsemble<std::string> avant = FListeRessourcesDll;
    const auto controle = [&](const std::string& ANom, const std::string& AExtension) {
        if (!FAvecControleExistenceRessourceDll)
            return;
        const std::string m = DecoderTexteUrl(MinusculesAscii(ANom));
        if (!AEstActualisation && avant.Contient(m + "." + AExtension))
            return;
        std::string majuscules = m;
        for (char& c : majuscules)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        bool present = false;
        if (AExtension == "png") {
            try {
                const auto octets = FRessources->Chercher(CGenreRessourcePng, majuscules);
                present = octets && plateforme::ReconnaitreFormat(*octets) == plateforme::TypeFormatFichierImage::Png;
                if (present)
                    plateforme::DecoderImage(*octets);
            } catch (const std::exception&) {
                present = false;
            }
        } else if (AExtension == "cur")
            present = FRessources->Chercher(CGenreRessourceCurseur, majuscules).has_value();
        else
            present = true;
        if (!present)
            Signaler(AErreurs, "Ressource dll " + ANom + "." + AExtension + " non trouvé (" +
                                   NomSansDossier(ACheminFichier) + ")");
    };
    for (const std::string& n : TOutilsRechercheProjetHttp::RechercheRessourcesDll(texte, controle))
        FListeRessourcesDll.Ajouter(n);
}

std::vector<TypeDecriptionFichier> TProjetHttpDebug::GetListeDescriptionsJs(uint32_t ANumeroEspace) const {
    std::vector<TypeDecriptionFichier> r;
    auto* e = dynamic_cast<TEspaceHttpDebug*>(EspaceDeNumero(ANumeroEspace));
    if (!e)
        return r;
    for (const TypeListe<std::string>* liste : {&e->ListeGroupesJs(), &e->ListeGroupesDeferJs()})
        for (const std::string& g : *liste)
            if (e->ExisteGroupeDeNom(g, true))
                for (const TypeDecriptionFichier& d : e->GetGroupeDeNom(g, true).FListeOrdonnee)
                    r.push_back(d);
    return r;
}

TypeListe<std::string> TProjetHttpDebug::GetListeNomCompletJs(uint32_t ANumeroEspace) const {
    TypeListe<std::string> r;
    for (const TypeDecriptionFichier& d : GetListeDescriptionsJs(ANumeroEspace))
        r.Ajouter(CheminDisque(d));
    return r;
}

std::unique_ptr<TFlux> TProjetHttpDebug::FluxRessource(const std::string& ACle) const {
    const auto i = FRessourcesDev.find(ACle);
    if (i == FRessourcesDev.end())
        return nullptr;
    return std::make_unique<TFluxFichier>(CheminDisque(i->second), TypeOuvertureFichier::Existant,
                                          TypeAccesFichier::Lecture);
}

namespace {

bool EstSourceDebogage(const std::string& AUrl) {
    return AUrl.ends_with(".js.map") || AUrl.ends_with(".ts") || AUrl.ends_with(".tsx") || AUrl.ends_with(".scss");
}

} // namespace

bool TProjetHttpDebug::ExisteRessourceDUrl(const std::string& AUrl, std::string& ACRC32) {
    ACRC32.clear();
    const std::string u = MinusculesAscii(Rogner(AUrl));
    if (FRessourcesDev.count(u))
        return true;
    const TypeOptionsCommunProduitsFichiersInternet& o = OptionsCommunProduitsFichiersInternet;
    if (o.AvecNumeroRepertoireUrlJS && u.ends_with(".js"))
        return FRessourcesDev.count(SansPremierDossier(u)) != 0;
    return o.DebugMappingTS && EstSourceDebogage(u);
}

std::unique_ptr<TFlux> TProjetHttpDebug::GetRessourceDUrl(const std::string& AUrl) {
    const std::string u = MinusculesAscii(Rogner(AUrl));
    if (FRessourcesDev.count(u))
        return FluxRessource(u);
    if (u.starts_with(CDossierRessourcesDll))
        return GetStreamRessourceDll(u);
    const TypeOptionsCommunProduitsFichiersInternet& o = OptionsCommunProduitsFichiersInternet;
    if (!o.AvecNumeroRepertoireUrlJS || !(u.ends_with(".js") || (o.DebugMappingTS && EstSourceDebogage(u))))
        return nullptr;
    if (u.find('\\') == std::string::npos)
        return nullptr;
    return FluxRessource(SansPremierDossier(u));
}

} // namespace qv
