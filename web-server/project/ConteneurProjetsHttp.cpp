#include "web-server/project/ConteneurProjetsHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/FichiersTexte.h"
#include "CommunProduits/base/TypesMime.h"
#include "CommunProduits/base/ValeursSimples.h"
#include "platform/images/Images.h"
#include "web-server/core/TexteHttp.h"
#include "web-server/project/DeclarationProjet.h"
#include "web-server/project/OptionsFichiersInternet.h"
#include "web-server/project/ProtectionCRC.h"

namespace qv {

namespace {

constexpr const char* CSuffixeDebug = "-dev";
constexpr const char* CDossierRessourcesDll = "fichiersressource\\";

std::string MajusculesAscii(std::string ATexte) {
    for (char& c : ATexte)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return ATexte;
}

} // namespace

// ---- TProjetHttp ----

TProjetHttp::TProjetHttp(TFichiersVirtuelsProjetHttp AFichiersVirtuelsProjetHttp, TRefPaquet ARessources)
    : FFichiersVirtuelsProjetHttp(std::move(AFichiersVirtuelsProjetHttp)),
      FRessources(ARessources ? std::move(ARessources) : RessourcesProgramme()) {}

void TProjetHttp::ActualiserEspace(const std::string&, TypeListe<std::string>*) {}

std::vector<TEspaceHttp*> TProjetHttp::Espaces() const {
    std::vector<TEspaceHttp*> r;
    for (const auto& [nom, espace] : FRequiresParEspace)
        r.push_back(espace.get());
    return r;
}

bool TProjetHttp::ExisteRessourceDll(const std::string& ANom) const {
    return FListeRessourcesDll.Contient(MinusculesAscii(ANom));
}

TEspaceHttp* TProjetHttp::EspaceDeNumero(uint32_t ANumeroEspace) const {
    const auto n = FNomParNumero.find(ANumeroEspace);
    if (n == FNomParNumero.end())
        return nullptr;
    const auto e = FRequiresParEspace.find(n->second);
    return e == FRequiresParEspace.end() ? nullptr : e->second.get();
}

TEspaceHttp* TProjetHttp::EspaceDeNom(const std::string& ANomEspace) const {
    const auto e = FRequiresParEspace.find(MinusculesAscii(ANomEspace));
    return e == FRequiresParEspace.end() ? nullptr : e->second.get();
}

std::unique_ptr<TFlux> TProjetHttp::GetStreamRessourceDll(const std::string& AUrl) const {
    const size_t CLongueurDossier = 18; // "FichiersRessource" and its separator
    if (AUrl.size() < CLongueurDossier)
        return nullptr;
    const std::string r = AUrl.substr(CLongueurDossier);
    if (!ExisteRessourceDll(r))
        return nullptr;
    const size_t point = r.rfind('.');
    const std::string e = point == std::string::npos ? std::string() : MinusculesAscii(r.substr(point + 1, 20));
    const std::string b = MajusculesAscii(point == std::string::npos ? r : r.substr(0, point));
    const std::string t = MinusculesAscii(TTypesMIMECourants::StrMIMEPourLExtension(e));

    std::optional<std::span<const uint8_t>> octets;
    std::vector<uint8_t> image;
    try {
        // The picture is decoded before it is served: a resource that is no such picture gives none.
        if (t == "image/jpeg") {
            if ((octets = FRessources->Chercher(CGenreRessourceJpeg, b)) &&
                plateforme::ReconnaitreFormat(*octets) == plateforme::TypeFormatFichierImage::Jpeg) {
                plateforme::DecoderImage(*octets);
                image.assign(octets->begin(), octets->end());
            }
        } else if (t == "image/png") {
            if ((octets = FRessources->Chercher(CGenreRessourcePng, b)) &&
                plateforme::ReconnaitreFormat(*octets) == plateforme::TypeFormatFichierImage::Png) {
                plateforme::DecoderImage(*octets);
                image.assign(octets->begin(), octets->end());
            }
        } else if (t == "image/bmp") {
            if (e == "cur") {
                // A cursor is served as its own file; a missing one gives no picture.
                if ((octets = FRessources->Chercher(CGenreRessourceCurseur, b)))
                    image.assign(octets->begin(), octets->end());
            } else if ((octets = FRessources->Chercher(CGenreRessourceBitmap, b))) {
                image = plateforme::EncoderBmp(plateforme::DecoderBmp(*octets));
            }
        }
    } catch (const std::exception&) {
        image.clear();
    }
    if (image.empty())
        return nullptr;
    auto r2 = std::make_unique<TFluxMemoire>();
    r2->Ecrire(image.data(), image.size());
    r2->SetPosition(0);
    return r2;
}

// ---- TProjetHttpProd ----

TProjetHttpProd::TProjetHttpProd(const std::string& ANomInstance, bool AAvecRegroupements,
                                 TFichiersVirtuelsProjetHttp AFichiersVirtuelsProjetHttp, TRefPaquet ARessources)
    : TProjetHttp(std::move(AFichiersVirtuelsProjetHttp), std::move(ARessources)), FNomInstance(ANomInstance),
      FAvecRegroupements(AAvecRegroupements) {}

void TProjetHttpProd::Construire(TypeListe<std::string>* AErreurs) {
    try {
        ChargerDeclaration(AErreurs);
    } catch (const std::exception&) {
        // A production load keeps what it stored before the fault.
    }
}

void TProjetHttpProd::ChargerDeclaration(TypeListe<std::string>* AErreurs) {
    if (FEstProjetValide)
        return;
    const TDeclarationEmbarquee d = TDeclarationEmbarquee::Lire(*FRessources, FNomInstance, AErreurs);
    if (!d.Lue)
        return;
    FEstProjetValide = true;
    for (const auto& [nom, tag] : d.RessourcesExistantes)
        FRessourcesExistantes[nom] = tag;
    for (const std::string& n : d.RessourcesDll)
        FListeRessourcesDll.Ajouter(n);

    for (const TypeEspaceDeclare& e : d.Espaces) {
        auto espace = std::make_unique<TEspaceHttpProd>(e.Nom, e.Numero, e.EspaceMobile, FAvecRegroupements,
                                                        FFichiersVirtuelsProjetHttp, FRessources);
        espace->FCheminCssRegroupement = d.CheminCssRegroupement;
        espace->FListeFichiersJS = e.ListeFichiersJS;
        for (const TypeGroupeDeclare& g : e.GroupesJS) {
            if (g.Defer) {
                espace->FListeGroupesDeferJs.Ajouter(g.Nom);
                if (g.EstPreDefer)
                    espace->FListeGroupesPreDefer.Ajouter(g.Nom);
                else
                    espace->FAttachementGroupeEtPreDefer[g.Nom] = g.NomPreDefer;
            } else {
                espace->FListeGroupesJS.Ajouter(g.Nom);
            }
            espace->FContenusJS[g.Nom] = TypeListe<std::string>::CreerDepuisTableau(g.Fichiers);
            espace->FContenusJSVirtuel[g.Nom] = TypeListe<std::string>::CreerDepuisTableau(g.FichiersVirtuels);
        }
        for (const TypeGroupeDeclare& g : e.GroupesCSS) {
            espace->FListeGroupesCss.Ajouter(g.Nom);
            espace->FContenusCss[g.Nom] = TypeListe<std::string>::CreerDepuisTableau(g.Fichiers);
            espace->FContenusCssVirtuel[g.Nom] = TypeListe<std::string>::CreerDepuisTableau(g.FichiersVirtuels);
        }
        // The style groups' tags are known at load; the script groups' on first use.
        for (const std::string& g : espace->FListeGroupesCss) {
            std::string t;
            for (const std::string& id : espace->FContenusCss[g])
                espace->AjouterContenuFichier(id, false, t);
            espace->FContenusCss_CRC32[g] =
                TProtectionCRCFichierRessource::CalculerCRC32Protege(TMethodesMathematique::Crc32_Old(t));
        }
        FNomParNumero[e.Numero] = espace->Nom();
        FRequiresParEspace[espace->Nom()] = std::move(espace);
    }
}

bool TProjetHttpProd::ExisteRessourceDUrl(const std::string& AUrl, std::string& ACRC32) {
    ACRC32.clear();
    const auto i = FRessourcesExistantes.find(std::string(Rogner(MinusculesAscii(AUrl))));
    if (i == FRessourcesExistantes.end())
        return false;
    ACRC32 = i->second;
    return true;
}

std::unique_ptr<TFlux> TProjetHttpProd::GetRessourceDUrl(const std::string& AUrl) {
    const std::string u = MinusculesAscii(Rogner(AUrl));
    std::string crc;
    if (ExisteRessourceDUrl(MinusculesAscii(AUrl), crc))
        return TEspaceHttpProd::LireRessource(*FRessources, std::string(Rogner(AUrl)));
    if (u.starts_with(CDossierRessourcesDll))
        return GetStreamRessourceDll(u);
    return nullptr;
}

// ---- TConteneurProjetsHttp ----

std::string TConteneurProjetsHttp::CleProjet(const std::string& AIdentifiantProjet, bool AEnProduction) {
    return AEnProduction ? AIdentifiantProjet : AIdentifiantProjet + CSuffixeDebug;
}

void TConteneurProjetsHttp::SetEnProduction(bool Value) {
    FEnProduction = Value;
    for (auto& [cle, projet] : FProjets) {
        if (projet->EstProjetProd())
            projet->SetActif(Value);
        else if (Value)
            projet->SetActif(!FProjets.count(cle.substr(0, cle.size() - 4)));
        else
            projet->SetActif(true);
    }
}

void TConteneurProjetsHttp::AjouterProjet(const std::string& AIdentifiantProjet, std::unique_ptr<TProjetHttp> AProjet,
                                          bool AAvecConstructionProjetDebug) {
    if (!AProjet)
        return;
    TProjetHttp& projet = *AProjet;
    FProjets[CleProjet(AIdentifiantProjet, projet.EstProjetProd())] = std::move(AProjet);
    TypeListe<std::string> erreurs;
    if (AAvecConstructionProjetDebug || projet.EstProjetProd())
        projet.Construire(&erreurs);
    if (erreurs.Count() > 0)
        FErreursChargement.push_back(JoindreErreurs(erreurs));
}

bool TConteneurProjetsHttp::ExisteProjet(const std::string& AIdentifiantProjet, bool AEnProduction) const {
    return FProjets.count(CleProjet(AIdentifiantProjet, AEnProduction)) != 0;
}

TProjetHttp* TConteneurProjetsHttp::GetProjet(const std::string& AIdentifiantProjet) const {
    for (const bool prod : {FEnProduction, !FEnProduction})
        if (const auto i = FProjets.find(CleProjet(AIdentifiantProjet, prod)); i != FProjets.end())
            return i->second.get();
    return nullptr;
}

void TConteneurProjetsHttp::ActualiserProjet(const std::string& AIdentifiantProjet, const std::string& ANomEspace,
                                             bool AAvecFichiersProd) {
    const auto i = FProjets.find(CleProjet(AIdentifiantProjet, false));
    if (i == FProjets.end() || !i->second->Actif())
        return;
    TProjetHttp& p = *i->second;
    TypeListe<std::string> erreurs;
    p.SetAvecFichiersProd(AAvecFichiersProd);
    // A development project added without loading is loaded whole at its first reload.
    if (!p.EstProjetProd() && !p.ProjetValide()) {
        p.Construire(&erreurs);
        if (erreurs.Count() > 0)
            FErreursChargement.push_back(JoindreErreurs(erreurs));
    } else {
        p.ActualiserEspace(ANomEspace, &erreurs);
        if (erreurs.Count() > 0)
            FErreursChargement.push_back("Espace " + ANomEspace + ":\r\n" + JoindreErreurs(erreurs));
    }
}

void TConteneurProjetsHttp::GererActualisationProjetSelonOptionsDyn(TConteneurProjetsHttp& AConteneurProjetsHttp,
                                                                    const std::string& AIdentifiantProjet,
                                                                    const std::string& ANomEspace) {
    const TypeOptionsCommunProduitsFichiersInternet& o = OptionsCommunProduitsFichiersInternet;
    AConteneurProjetsHttp.SetEnProduction(o.ActiverLectureRessource);
    if (AConteneurProjetsHttp.EnProduction() || !o.ActualisationProjetSurRechargement)
        return;
    AConteneurProjetsHttp.ActualiserProjet(AIdentifiantProjet, ANomEspace, !o.InclureFichiersDebug);
    // The errors stay pending so that the page shows them too.
    if (!AConteneurProjetsHttp.FErreursChargement.empty() && AConteneurProjetsHttp.FCallbackMessage)
        AConteneurProjetsHttp.FCallbackMessage("Erreur Projet DEBUG", AConteneurProjetsHttp.MessageErreursChargement(false));
}

TProjetHttp* TConteneurProjetsHttp::ProjetDeNumeroEspace(uint32_t ANumeroEspace) const {
    for (const auto& [cle, projet] : FProjets)
        if (projet->Actif() && projet->ExisteEspaceDeNumero(ANumeroEspace))
            return projet.get();
    return nullptr;
}

TProjetHttp* TConteneurProjetsHttp::ProjetDeNomEspace(const std::string& ANomEspace) const {
    for (const auto& [cle, projet] : FProjets)
        if (projet->Actif() && projet->EspaceDeNom(ANomEspace))
            return projet.get();
    return nullptr;
}

std::string TConteneurProjetsHttp::NomEspaceDeNumero(uint32_t ANumeroEspace) const {
    const TProjetHttp* p = ProjetDeNumeroEspace(ANumeroEspace);
    return p ? p->EspaceDeNumero(ANumeroEspace)->Nom() : std::string();
}

uint32_t TConteneurProjetsHttp::NumeroEspaceDeNom(const std::string& ANomEspace) const {
    const TEspaceHttp* e = GetEspace(ANomEspace);
    return e ? e->Numero() : 0;
}

TEspaceHttp* TConteneurProjetsHttp::GetEspace(const std::string& ANomEspace) const {
    const TProjetHttp* p = ProjetDeNomEspace(ANomEspace);
    return p ? p->EspaceDeNom(ANomEspace) : nullptr;
}

TypeListe<std::string> TConteneurProjetsHttp::GetListeGroupesJS(const std::string& ANomEspace,
                                                                bool AInclureGroupesDefer) const {
    const TEspaceHttp* e = GetEspace(ANomEspace);
    if (!e)
        return {};
    TypeListe<std::string> r = e->ListeGroupesJs();
    if (AInclureGroupesDefer)
        for (const std::string& g : e->ListeGroupesDeferJs())
            r.Ajouter(g);
    return r;
}

bool TConteneurProjetsHttp::ExisteFichierDUrl(uint32_t ANumeroEspace, const std::string& AUrl, std::string& ACRC32) {
    ACRC32.clear();
    bool r = false;
    if (const TProjetHttp* p = ProjetDeNumeroEspace(ANumeroEspace))
        r = p->EspaceDeNumero(ANumeroEspace)->ExisteFichierDIdentifiant(AUrl, ACRC32);
    if (r)
        return true;
    for (const auto& [cle, projet] : FProjets) {
        if (!projet->Actif())
            continue;
        ACRC32.clear();
        if (projet->ExisteRessourceDUrl(AUrl, ACRC32))
            return true;
    }
    return false;
}

bool TConteneurProjetsHttp::ExisteFichierDUrl(uint32_t ANumeroEspace, const std::string& AUrl) {
    std::string crc;
    return ExisteFichierDUrl(ANumeroEspace, AUrl, crc);
}

std::unique_ptr<TFlux> TConteneurProjetsHttp::GetStreamDUrl(uint32_t ANumeroEspace, const std::string& AUrl) {
    return GetStreamDUrl(NomEspaceDeNumero(ANumeroEspace), AUrl);
}

std::unique_ptr<TFlux> TConteneurProjetsHttp::GetStreamDUrl(const std::string& ANomEspace, const std::string& AUrl) {
    std::unique_ptr<TFlux> s;
    if (const TProjetHttp* p = ProjetDeNomEspace(ANomEspace))
        s = p->EspaceDeNom(ANomEspace)->GetStreamDUrl(AUrl);
    for (auto i = FProjets.begin(); !s && i != FProjets.end(); ++i)
        if (i->second->Actif())
            s = i->second->GetRessourceDUrl(AUrl);
    return s;
}

std::unique_ptr<TFlux> TConteneurProjetsHttp::GetStreamDUrl(const std::string& AUrl) {
    for (const auto& [cle, projet] : FProjets) {
        if (!projet->Actif())
            continue;
        for (TEspaceHttp* e : projet->Espaces())
            if (std::unique_ptr<TFlux> s = e->GetStreamDUrl(AUrl))
                return s;
        if (std::unique_ptr<TFlux> s = projet->GetRessourceDUrl(AUrl))
            return s;
    }
    return nullptr;
}

std::string TConteneurProjetsHttp::JoindreErreurs(const TypeListe<std::string>& AErreurs) {
    std::string r;
    for (const std::string& l : AErreurs)
        r += l + "\r\n";
    return r;
}

std::string TConteneurProjetsHttp::JoindreErreurs(const std::vector<std::string>& AErreurs) {
    return JoindreErreurs(TypeListe<std::string>::CreerDepuisTableau(AErreurs));
}

std::string TConteneurProjetsHttp::MessageErreursChargement(bool AViderMessages) {
    std::string r = JoindreErreurs(FErreursChargement);
    if (AViderMessages)
        FErreursChargement.clear();
    return r;
}

std::string TConteneurProjetsHttp::ConstruireHtmlCss(const std::string& ANomEspace) {
    TEspaceHttp* e = GetEspace(ANomEspace);
    return e ? e->ConstruireHtmlCss(NumeroEspaceDeNom(ANomEspace)) : std::string();
}

std::string TConteneurProjetsHttp::ConstruireHtmlJs(const std::string& ANomEspace, bool AAvecJSDeferSepares,
                                                    const std::string& ALangue, const std::string& ASCPNonce) {
    TEspaceHttp* e = GetEspace(ANomEspace);
    return e ? e->ConstruireHtmlJs(NumeroEspaceDeNom(ANomEspace), AAvecJSDeferSepares, ALangue, ASCPNonce)
             : std::string();
}

std::string TConteneurProjetsHttp::ConstruireScriptJSErreursProjet() {
    if (FEnProduction || FErreursChargement.empty())
        return {};
    std::string m = MessageErreursChargement(true);
    m = http::RemplacerTout(m, "\\", "\\\\");
    m = http::RemplacerTout(m, "\"", "\\\"");
    m = http::RemplacerTout(m, "\r\n", "\\n");
    return "assert(false, \"" + m + "\");";
}

void TConteneurProjetsHttp::ArreterServeur() {
    for (const auto& [cle, projet] : FProjets)
        for (const TRef<IFichierVirtuelProjetHttp>& f : projet->FichiersVirtuels())
            if (f)
                f->ViderCache();
    for (const auto& [cle, projet] : FProjets)
        for (TEspaceHttp* e : projet->Espaces())
            if (auto* espace = dynamic_cast<TEspaceHttpProd*>(e))
                espace->ViderCacheGroupes();
}

} // namespace qv
