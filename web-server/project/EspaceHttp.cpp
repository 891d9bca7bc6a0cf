#include "web-server/project/EspaceHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/FichiersTexte.h"
#include "CommunProduits/base/Langues.h"
#include "CommunProduits/base/ValeursSimples.h"
#include "web-server/core/GenerationPageHtml.h"
#include "web-server/project/DeclarationProjet.h"
#include "web-server/project/OptionsFichiersInternet.h"
#include "web-server/project/ProtectionCRC.h"

#include <algorithm>

namespace qv {

namespace {

// From the last ".", dot included; empty without one.
std::string Extension(const std::string& ATexte) {
    const size_t p = ATexte.rfind('.');
    return p == std::string::npos ? std::string() : ATexte.substr(p);
}

bool RetirerDebutSansCasse(std::string& ATexte, const std::string& ADebut) {
    if (ATexte.size() < ADebut.size() || !EgalSansCasseAscii(std::string_view(ATexte).substr(0, ADebut.size()), ADebut))
        return false;
    ATexte.erase(0, ADebut.size());
    return true;
}

template <class M> const typename M::mapped_type* Trouver(const M& ADictionnaire, const std::string& ACle) {
    const auto i = ADictionnaire.find(ACle);
    return i == ADictionnaire.end() ? nullptr : &i->second;
}

} // namespace

TRefPaquet RessourcesProgramme() {
    const auto modules = ModulesProgramme().Modules();
    return modules.empty() ? TPaquetRessources::Vide() : modules.front()->Ressources();
}

std::unique_ptr<TFlux> FluxTexteUtf8(const std::string& ATexte) {
    auto r = std::make_unique<TFluxMemoireTexte>();
    r->EcrireContenu(ATexte, TEncodage::UTF8());
    r->SetPosition(0);
    return r;
}

// ---- TEspaceHttp ----

TEspaceHttp::TEspaceHttp(const std::string& ANom, uint32_t ANumero, bool AEspaceMobile,
                         TFichiersVirtuelsProjetHttp AFichiersVirtuelsProjetHttp)
    : FNom(MinusculesAscii(ANom)), FNumero(ANumero), FEspaceMobile(AEspaceMobile),
      FFichiersVirtuelsProjetHttp(std::move(AFichiersVirtuelsProjetHttp)),
      FAvecRegroupementJS(OptionsCommunProduitsFichiersInternet.ActiverRegroupementJS),
      FAvecRegroupementCss(OptionsCommunProduitsFichiersInternet.ActiverRegroupementCss),
      FParametresOffuscation{OptionsCommunProduitsFichiersInternet.Offuscateur, false} {}

std::string TEspaceHttp::NomGroupeNormalise(const std::string& ANomGroupe) {
    const std::string_view n = Rogner(ANomGroupe);
    return n.empty() ? std::string("default") : MinusculesAscii(n);
}

std::string TEspaceHttp::UrlDeChemin(const std::string& AChemin) {
    std::string r = AChemin;
    std::replace(r.begin(), r.end(), '\\', '/');
    return MinusculesAscii(r);
}

std::string TEspaceHttp::LireTexteFichier(TFlux* AStream, const std::string& AIdentifiant) {
    if (!AStream)
        return {};
    std::string r;
    LireTexteFlux(*AStream, r, TEncodage::UTF8());
    if (EgalSansCasseAscii(AIdentifiant, "NamespaceQV.js")) {
        if (FEstDebug)
            r += "\r\nQV.estDebug=true;";
        if (FEspaceMobile)
            r += "\r\nQV.estMobile=true;";
    }
    return r;
}

bool TEspaceHttp::GetFichierVirtuel(const std::string& AIdentifiant, TRef<IFichierVirtuelProjetHttp>& AFichier) {
    for (const TRef<IFichierVirtuelProjetHttp>& f : FFichiersVirtuelsProjetHttp)
        if (f && EgalSansCasseAscii(f->GetNom(), AIdentifiant) && f->EstActif()) {
            AFichier = f;
            return true;
        }
    AFichier = nullptr;
    return false;
}

std::string TEspaceHttp::GetCRC32FichierVirtuel(const std::string& AIdentifiant) {
    TRef<IFichierVirtuelProjetHttp> f;
    if (!GetFichierVirtuel(AIdentifiant, f))
        return {};
    return f->GetCRC(FNumero, FNom, FListeFichiersJS);
}

std::unique_ptr<TFlux> TEspaceHttp::GetStreamFichierVirtuel(const std::string& AIdentifiant, bool AEstJS) {
    TRef<IFichierVirtuelProjetHttp> f;
    if (!GetFichierVirtuel(AIdentifiant, f))
        return nullptr;
    std::string t = f->GetContenu(FNumero, FNom, FListeFichiersJS);
    if (AEstJS)
        t = t.empty() ? std::string("// empty") : TDeclarationProjetHttp::ConstruireChaineFichier(t, AIdentifiant, false);
    return FluxTexteUtf8(t);
}

// One tag a line: the core's tag writers give the bare tag.
std::string TEspaceHttp::ConstruireHtmlCss(uint32_t ANumeroEspace) {
    std::string r;
    for (const std::string& g : FListeGroupesCss) {
        std::vector<TypeUrlFichier> liste;
        RemplirListeUrlsCss(&liste, g);
        for (const TypeUrlFichier& u : liste)
            r += TGenerationPageHtml::GetDeclarationFichierCss(ANumeroEspace, u.CRC32, u.Url, "") + "\r\n";
    }
    return r;
}

std::string TEspaceHttp::ConstruireHtmlJs(uint32_t ANumeroEspace, bool AAvecJSDeferSepares, const std::string& ALangue,
                                          const std::string& ASCPNonce) {
    std::string r;
    for (const std::string& g : FListeGroupesJS) {
        std::vector<TypeUrlFichier> liste;
        RemplirListeUrlsJS(&liste, g, ALangue);
        for (const TypeUrlFichier& u : liste)
            r += TGenerationPageHtml::GetDeclarationFichierJs(ANumeroEspace, u.CRC32, u.Url) + "\r\n";
    }
    // Deferred groups are never script tags: the client loads them when it needs them.
    if (AAvecJSDeferSepares && FListeGroupesDeferJs.Count() > 0) {
        r += "<script nonce=\"" + ASCPNonce + "\">\r\n(function(){\r\n";
        r += "const {deferLoadingScript} = require('deferLoadingScript.js')\r\n";
        for (const std::string& g : FListeGroupesDeferJs) {
            std::vector<TypeUrlFichier> liste;
            RemplirListeUrlsJS(&liste, g, ALangue);
            if (liste.empty())
                continue;
            std::string elements;
            for (const TypeUrlFichier& u : liste) {
                if (!elements.empty())
                    elements += ",";
                elements += "'" + TGenerationPageHtml::GetPrefixeDeclarationTraductions(ANumeroEspace, u.CRC32) + "/" +
                            u.Url + "'";
            }
            r += "deferLoadingScript.add ('" + g + "', [" + elements + "]);\r\n";
        }
        r += "}())\r\n</script>\r\n";
    }
    return r;
}

// ---- TEspaceHttpProd ----

TEspaceHttpProd::TEspaceHttpProd(const std::string& ANom, uint32_t ANumero, bool AEspaceMobile, bool AAvecRegroupements,
                                 TFichiersVirtuelsProjetHttp AFichiersVirtuelsProjetHttp, TRefPaquet ARessources)
    : TEspaceHttp(ANom, ANumero, AEspaceMobile, std::move(AFichiersVirtuelsProjetHttp)),
      FAvecRegroupements(AAvecRegroupements), FRessources(ARessources ? std::move(ARessources) : RessourcesProgramme()) {}

std::unique_ptr<TFlux> TEspaceHttpProd::LireRessource(const TPaquetRessources& ARessources,
                                                      const std::string& ANomFichier) {
    const auto octets = LireRessourceWeb(ARessources, ANomFichier);
    if (!octets)
        return nullptr;
    return std::make_unique<TRessourceTexte>(*octets);
}

void TEspaceHttpProd::AjouterContenuFichier(const std::string& AIdentifiant, bool AEstJS, std::string& ARegroupement) {
    const std::unique_ptr<TFlux> s = LireRessource(AIdentifiant);
    if (!s || s->GetTaille() == 0)
        return;
    ARegroupement += LireTexteFichier(s.get(), AIdentifiant);
    if (AEstJS)
        ARegroupement += ";";
    ARegroupement += "\r\n";
}

std::unique_ptr<TFlux> TEspaceHttpProd::GetStreamContenus(const TypeListe<std::string>& AListe, bool AEstJS) {
    std::string t;
    for (const std::string& id : AListe)
        AjouterContenuFichier(id, AEstJS, t);
    return FluxTexteUtf8(t);
}

std::string TEspaceHttpProd::GetCRC32_JS(const std::string& ANomGroupe) {
    if (const std::string* tag = Trouver(FContenusJS_CRC32, ANomGroupe))
        return *tag;
    std::string t;
    if (const TypeListe<std::string>* fichiers = Trouver(FContenusJS, ANomGroupe))
        for (const std::string& id : *fichiers)
            AjouterContenuFichier(id, true, t);
    return FContenusJS_CRC32[ANomGroupe] =
               TProtectionCRCFichierRessource::CalculerCRC32Protege(TMethodesMathematique::Crc32_Old(t));
}

void TEspaceHttpProd::RemplirListeUrlsJS(std::vector<TypeUrlFichier>* AListe, const std::string& ANomGroupe,
                                         const std::string&) {
    if (!AListe || FListeGroupesPreDefer.Contient(ANomGroupe))
        return;
    const std::string g = NomGroupeNormalise(ANomGroupe);
    if (!ExisteGroupeDeNom(g, true))
        return;
    const TypeListe<std::string>* v = Trouver(FContenusJSVirtuel, g);
    const std::string t = GetCRC32_JS(g);
    const std::string* p = Trouver(FAttachementGroupeEtPreDefer, g);
    if (p && p->empty())
        p = nullptr;
    auto virtuels = [&] {
        if (v)
            for (const std::string& id : *v)
                AListe->push_back(TypeUrlFichier::Create(UrlDeChemin(id), GetCRC32FichierVirtuel(id), "", false));
    };
    if (FAvecRegroupements) {
        if (p)
            AListe->push_back(TypeUrlFichier::Create(UrlDeChemin(FNom + "_" + *p) + ".js", GetCRC32_JS(*p), "", false));
        virtuels();
        const bool parDefaut = ANomGroupe.empty() || g == "default";
        AListe->push_back(
            TypeUrlFichier::Create(UrlDeChemin(parDefaut ? FNom : FNom + "_" + g) + ".js", t, "", false));
    } else if (const TypeListe<std::string>* fichiers = Trouver(FContenusJS, g)) {
        if (p)
            if (const TypeListe<std::string>* pre = Trouver(FContenusJS, *p))
                for (const std::string& f : *pre)
                    AListe->push_back(TypeUrlFichier::Create(UrlDeChemin(f), "", "", false));
        virtuels();
        for (const std::string& f : *fichiers)
            AListe->push_back(TypeUrlFichier::Create(UrlDeChemin(f), "", "", false));
    }
}

void TEspaceHttpProd::RemplirListeUrlsCss(std::vector<TypeUrlFichier>* AListe, const std::string& ANomGroupe) {
    if (!AListe)
        return;
    const std::string g = NomGroupeNormalise(ANomGroupe);
    if (!ExisteGroupeDeNom(g, false))
        return;
    if (const TypeListe<std::string>* v = Trouver(FContenusCssVirtuel, g))
        for (const std::string& id : *v)
            AListe->push_back(TypeUrlFichier::Create(UrlDeChemin(id), GetCRC32FichierVirtuel(id), "", false));
    const std::string* t = Trouver(FContenusCss_CRC32, g);
    if (!t)
        return;
    if (FAvecRegroupements)
        AListe->push_back(TypeUrlFichier::Create(UrlDeChemin(FCheminCssRegroupement + FNom) + ".css", *t, "", false));
    else if (const TypeListe<std::string>* fichiers = Trouver(FContenusCss, g))
        for (const std::string& f : *fichiers)
            AListe->push_back(TypeUrlFichier::Create(UrlDeChemin(f), "", "", false));
}

bool TEspaceHttpProd::ExisteGroupeDeNom(const std::string& ANom, bool AEstJS) {
    return (AEstJS ? FContenusJS : FContenusCss).count(NomGroupeNormalise(ANom)) != 0;
}

bool TEspaceHttpProd::ExisteFichierDIdentifiant(const std::string& AIdentifiant) {
    std::string crc;
    return ExisteFichierDIdentifiant(AIdentifiant, crc);
}

bool TEspaceHttpProd::ExisteFichierDIdentifiant(const std::string& AIdentifiant, std::string& ACRC32) {
    // The tag of a space file comes from the URL's version folder.
    ACRC32.clear();
    const std::string i = MinusculesAscii(AIdentifiant);
    const std::string x = Extension(i);
    std::string b = i.substr(0, i.size() - x.size());
    if (FAvecRegroupements && x == ".css")
        RetirerDebutSansCasse(b, FCheminCssRegroupement);
    if (FAvecRegroupements && EgalSansCasseAscii(b, FNom))
        return true;
    TRef<IFichierVirtuelProjetHttp> virtuel;
    if ((x == ".js" || x == ".css") && GetFichierVirtuel(AIdentifiant, virtuel))
        return true;
    const bool estJS = x == ".js";
    if (!estJS && x != ".css")
        return false;
    if (FAvecRegroupements) {
        if (estJS)
            RetirerDebutSansCasse(b, FNom + "_");
        return ExisteGroupeDeNom(b, estJS);
    }
    const auto& contenus = estJS ? FContenusJS : FContenusCss;
    return std::any_of(contenus.begin(), contenus.end(), [&](const auto& c) { return c.second.Contient(i); });
}

std::unique_ptr<TFlux> TEspaceHttpProd::GetStreamDUrl(const std::string& AUrl) {
    const std::string x = Extension(AUrl);
    const bool estJS = x == ".js";
    const bool estTexte = estJS || x == ".css";
    if (estTexte)
        if (std::unique_ptr<TFlux> s = GetStreamFichierVirtuel(AUrl, estJS))
            return s;
    if (!FAvecRegroupements) {
        std::unique_ptr<TFlux> s = LireRessource(AUrl);
        // Pictures, fonts and data byte for byte; texts as UTF-8.
        if (!s || !estTexte)
            return s;
        return FluxTexteUtf8(LireTexteFichier(s.get(), AUrl));
    }
    std::string b = AUrl.substr(0, AUrl.size() - x.size());
    if (x == ".css")
        RetirerDebutSansCasse(b, FCheminCssRegroupement);
    std::string groupe;
    if (EgalSansCasseAscii(b, FNom))
        groupe = "default";
    else if (RetirerDebutSansCasse(b, FNom + "_"))
        groupe = b;
    else
        return nullptr;
    if (!estTexte || !ExisteFichierDIdentifiant(AUrl))
        return nullptr;
    const std::string cle = (estJS ? "js:" : "css:") + groupe;
    auto texte = FTextesGroupes.find(cle);
    if (texte == FTextesGroupes.end()) {
        const auto& contenus = estJS ? FContenusJS : FContenusCss;
        std::string t;
        if (const TypeListe<std::string>* liste = Trouver(contenus, groupe))
            for (const std::string& id : *liste)
                AjouterContenuFichier(id, estJS, t);
        texte = FTextesGroupes.emplace(cle, std::move(t)).first;
    }
    return FluxTexteUtf8(texte->second);
}

} // namespace qv
