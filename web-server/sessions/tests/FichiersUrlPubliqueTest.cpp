#include "web-server/sessions/FichiersUrlPublique.h"
#include "web-server/sessions/TraitementsFichiersUrlPublique.h"

#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/ServeurHttp.h"
#include "web-server/core/tests/CurlEssai.h"
#include "web-server/core/tests/RequeteEssai.h"

#include "platform/http/ServiceHttp.h"

#include "platform/images/Images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

using namespace qv;
using plateforme::TImagePixels;

namespace {

std::vector<uint8_t> Png(int32_t ALargeur, int32_t AHauteur, uint32_t ACouleur = 0xFF2040C0u) {
    TImagePixels image(ALargeur, AHauteur);
    for (int32_t y = 0; y < AHauteur; ++y)
        for (int32_t x = 0; x < ALargeur; ++x)
            image.SetPixel(x, y, ACouleur);
    return plateforme::EncoderPng(image);
}

TImagePixels Decoder(const std::vector<uint8_t>& AOctets) {
    return plateforme::DecoderImage(AOctets);
}

std::string Parametre(const std::string& AUrl) {
    const size_t p = AUrl.find("?param=");
    return p == std::string::npos ? std::string() : AUrl.substr(p + 7);
}

} // namespace

TEST(FichiersUrlPublique, Crc) {
    const std::string t = "123456789";
    EXPECT_EQ(TUrlPublique::CrcFichier(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(t.data()), t.size())),
              0xD202D277u);
}

TEST(FichiersUrlPublique, UrlEtParametre) {
    const std::vector<uint8_t> octets = Png(4, 4);
    const std::string url = TUrlPublique::ConstruireUrlPublique("base-1", 42, fup_ImageFondEcran, octets, "fond.png");
    ASSERT_EQ(url.rfind("fichierurlpublique/fond.png?param=", 0), 0u) << url;
    TypeParametreUrlPublique p;
    ASSERT_TRUE(TUrlPublique::LireParametre(Parametre(url), p));
    EXPECT_EQ(p, (TypeParametreUrlPublique{42, fup_ImageFondEcran, "base-1", TUrlPublique::CrcFichier(octets)}));

    EXPECT_EQ(TUrlPublique::ConstruireUrlPublique("b", 0, fup_LogoMiniature, octets, "logo.png"), "");
    EXPECT_EQ(TUrlPublique::ConstruireUrlPublique("b", 1, fup_LogoMiniature, {}, "logo.png"), "");

    std::string abime = Parametre(url);
    abime[abime.size() / 2] = abime[abime.size() / 2] == '0' ? '1' : '0';
    for (const std::string& mauvais : {std::string(), std::string("zz"), std::string("ABC"), abime,
                                       Parametre(url).substr(0, 32)}) {
        EXPECT_FALSE(TUrlPublique::LireParametre(mauvais, p)) << mauvais;
        EXPECT_EQ(p, TypeParametreUrlPublique());
    }
    // Texts the server enciphered but that are no parameter.
    EXPECT_FALSE(TUrlPublique::LireParametre(
        TUrlPublique::ChiffrerParametre({1, static_cast<TypeFichierUrlPublique>(2), "b", 3}), p))
        << "unknown kind";
    EXPECT_TRUE(TUrlPublique::LireParametre(TUrlPublique::ChiffrerParametre({1, fup_LogoMiniature, "é", 3}), p));
    EXPECT_EQ(p.Base, "é");
}

TEST(FichiersUrlPublique, Route) {
    for (const char* oui : {"/fichierurlpublique/logo.png", "/FichierUrlPublique", "/FICHIERURLPUBLIQUEx"})
        EXPECT_TRUE(TUrlPublique::EstCheminFichierUrlPublique(oui)) << oui;
    for (const char* non : {"fichierurlpublique/logo.png", "/fichierurl", "/autre/fichierurlpublique", ""})
        EXPECT_FALSE(TUrlPublique::EstCheminFichierUrlPublique(non)) << non;
}

TEST(FichiersUrlPublique, MiniaturesDeLogos) {
    TCacheMiniaturesLogo cache;
    const std::vector<uint8_t> petit = Png(100, 50);
    EXPECT_EQ(cache.Miniature(1, petit, TUrlPublique::CrcFichier(petit)), petit) << "answered unchanged";
    ASSERT_NE(cache.Entree(1), nullptr);
    EXPECT_TRUE(cache.Entree(1)->Contenu.empty());

    const std::vector<uint8_t> grand = Png(800, 400);
    const uint32_t crcGrand = TUrlPublique::CrcFichier(grand);
    const std::vector<uint8_t> miniature = cache.Miniature(2, grand, crcGrand);
    const TImagePixels m = Decoder(miniature);
    EXPECT_EQ(m.Largeur(), 200);
    EXPECT_EQ(m.Hauteur(), 100);
    EXPECT_EQ(cache.Entree(2)->CRC, crcGrand);
    EXPECT_EQ(cache.Miniature(2, grand, crcGrand), miniature) << "from the cache";

    // The logo changed: the old URL's CRC answers nothing and drops the entry; the new one makes
    // a new thumbnail.
    const std::vector<uint8_t> autre = Png(400, 800, 0xFF00FF00u);
    EXPECT_TRUE(cache.Miniature(2, autre, crcGrand).empty());
    EXPECT_EQ(cache.Entree(2), nullptr);
    const TImagePixels n = Decoder(cache.Miniature(2, autre, TUrlPublique::CrcFichier(autre)));
    EXPECT_EQ(n.Largeur(), 100);
    EXPECT_EQ(n.Hauteur(), 200);
    EXPECT_EQ(n.Pixel(50, 100), 0xFF00FF00u);

    // An entry made from another CRC is replaced when the request carries the logo's new CRC.
    const uint32_t crcAutre = TUrlPublique::CrcFichier(autre);
    EXPECT_EQ(cache.Miniature(1, autre, crcAutre).empty(), false);
    EXPECT_EQ(cache.Entree(1)->CRC, crcAutre);

    const std::vector<uint8_t> pasImage = {1, 2, 3};
    EXPECT_TRUE(cache.Miniature(3, pasImage, TUrlPublique::CrcFichier(pasImage)).empty());
    EXPECT_EQ(cache.Entree(3), nullptr);
    EXPECT_TRUE(cache.Miniature(4, {}, 0).empty());
}

namespace {

class TSourceEssai : public ISourceFichiersUrlPublique {
public:
    bool Chargee = true;
    std::string Ident = "base-1";
    std::map<uint32_t, std::vector<uint8_t>> Fonds, Logos;
    bool Lever = false;

    bool BaseChargee() override { return Chargee; }
    std::string IdentBase() override { return Ident; }
    std::vector<uint8_t> ContenuImageFondEcran(uint32_t AIdent) override {
        if (Lever)
            throw std::runtime_error("lecture");
        return Fonds.count(AIdent) ? Fonds[AIdent] : std::vector<uint8_t>();
    }
    std::vector<uint8_t> ContenuLogo(uint32_t AIdent) override {
        return Logos.count(AIdent) ? Logos[AIdent] : std::vector<uint8_t>();
    }
};

std::string ParametreDe(const std::string& ABase, uint32_t AIdent, TypeFichierUrlPublique AType,
                        const std::vector<uint8_t>& AOctets) {
    return Parametre(TUrlPublique::ConstruireUrlPublique(ABase, AIdent, AType, AOctets, "f.png"));
}

} // namespace

TEST(FichiersUrlPublique, Reponses) {
    TSourceEssai source;
    source.Fonds[7] = Png(300, 10);
    source.Logos[8] = Png(800, 400);
    TServiceFichiersUrlPublique service;
    const std::string fond = ParametreDe("base-1", 7, fup_ImageFondEcran, source.Fonds[7]);
    const std::string logo = ParametreDe("base-1", 8, fup_LogoMiniature, source.Logos[8]);

    TypeReponseFichierUrlPublique r = service.Repondre(source, fond);
    EXPECT_EQ(r.Statut, 200);
    EXPECT_EQ(r.Contenu, source.Fonds[7]) << "a background is answered as it is";
    r = service.Repondre(source, logo);
    EXPECT_EQ(r.Statut, 200);
    EXPECT_EQ(Decoder(r.Contenu).Largeur(), 200);

    struct TCas {
        std::string Parametre;
        int32_t Statut;
    };
    const TCas cas[] = {
        {"", 404},
        {"nimporte", 404},
        {ParametreDe("base-2", 7, fup_ImageFondEcran, source.Fonds[7]), 404},
        {ParametreDe("base-1", 9, fup_ImageFondEcran, source.Fonds[7]), 404},
        {ParametreDe("base-1", 7, fup_ImageFondEcran, Png(3, 3)), 404},
        {ParametreDe("base-1", 7, fup_LogoMiniature, source.Fonds[7]), 404},
    };
    for (const TCas& c : cas) {
        r = service.Repondre(source, c.Parametre);
        EXPECT_EQ(r.Statut, c.Statut) << c.Parametre;
        EXPECT_TRUE(r.Contenu.empty());
    }

    // The base reloaded under another identifier: URLs built before answer 404.
    source.Ident = "base-2";
    EXPECT_EQ(service.Repondre(source, fond).Statut, 404);
    source.Ident = "base-1";
    source.Lever = true;
    EXPECT_EQ(service.Repondre(source, fond).Statut, 404);
    source.Chargee = false;
    EXPECT_EQ(service.Repondre(source, fond).Statut, 503);
}

namespace {

struct TReponse {
    uint16_t Statut;
    std::vector<uint8_t> Corps;
    std::string Type, CacheControl, Expires;
};

TReponse Traiter(ITraitementRequeteHttp& ATraitement, const std::string& AChemin, const std::string& ARequete) {
    essai::TRequeteEssai r;
    r.Chemin = AChemin;
    r.Requete = ARequete;
    essai::TPtrEchangeConnexion e = r.Creer();
    e->SetStatut(200, "OK");
    ATraitement.Traiter(*e, nullptr);
    return {e->GetStatut(), e->CorpsReponse(), e->GetEnteteReponse(plateforme::HttpEnteteContentType),
            e->GetEnteteReponse(plateforme::HttpEnteteCacheControl), e->GetEnteteReponse(plateforme::HttpEnteteExpires)};
}

class TEtatEssai : public IEtatMiseAJourServeur {
public:
    bool Actif = true, Imminente = false;
    bool EstActif() override { return Actif; }
    bool EstMajImminente() override { return Imminente; }
};

} // namespace

TEST(FichiersUrlPublique, TraitementDeLaRoute) {
    TSourceEssai source;
    source.Logos[8] = Png(800, 400);
    TRef<TTraitementRequeteFichierUrlPubliqueCP> t = Creer<TTraitementRequeteFichierUrlPubliqueCP>(source);
    t->SetFiltrageIp(false);
    const std::string url = TUrlPublique::ConstruireUrlPublique("base-1", 8, fup_LogoMiniature, source.Logos[8], "logo.png");
    const std::string requete = url.substr(url.find('?'));
    const TReponse r = Traiter(*t, "/fichierurlpublique/logo.png", requete);
    EXPECT_EQ(r.Statut, 200);
    EXPECT_EQ(r.Type, "image/png");
    EXPECT_NE(r.CacheControl.find("max-age=31536000"), std::string::npos) << r.CacheControl;
    EXPECT_NE(r.Expires.find(" GMT"), std::string::npos) << r.Expires;
    EXPECT_EQ(Decoder(r.Corps).Largeur(), 200);

    EXPECT_EQ(Traiter(*t, "/fichierurlpublique/logo.png", "").Statut, 404);
    EXPECT_EQ(Traiter(*t, "/fichierurlpublique/logo.png", "?param=00").Statut, 404);
    source.Chargee = false;
    EXPECT_EQ(Traiter(*t, "/fichierurlpublique/logo.png", requete).Statut, 503);

    TFiltreRequeteFichierUrlPubliqueCP filtre;
    essai::TRequeteEssai rq;
    essai::TPtrEchangeConnexion e = rq.Creer();
    EXPECT_TRUE(filtre.EstConcernePar(*e, "/FichierUrlPublique/logo.png"));
    EXPECT_FALSE(filtre.EstConcernePar(*e, "/index.html"));
}

TEST(FichiersUrlPublique, PageDeFinDeMiseAJour) {
    TEtatEssai etat;
    TRef<TTraitementRequeteMAJServeur> t = Creer<TTraitementRequeteMAJServeur>(etat);
    t->SetFiltrageIp(false);
    struct TCas {
        bool Actif, Imminente;
        uint16_t Statut;
    };
    for (const TCas& c : {TCas{true, false, 200}, TCas{false, false, 503}, TCas{true, true, 503}, TCas{false, true, 503}}) {
        etat.Actif = c.Actif;
        etat.Imminente = c.Imminente;
        const TReponse r = Traiter(*t, "/MAJServeurFin.html", "");
        EXPECT_EQ(r.Statut, c.Statut) << c.Actif << c.Imminente;
        if (c.Statut == 200) {
            EXPECT_TRUE(r.Corps.empty()) << "the core's default empty answer";
        }
    }
}

namespace {

// Both routes behind a connection server on a free loopback port, reached with curl.
class RoutesUrlPublique : public ::testing::Test {
protected:
    void SetUp() override {
        plateforme::TParametresServiceHttp p;
        p.AdresseEcoute = "127.0.0.1";
        plateforme::DefinirParametresHttp(&p);
        Source.Logos[8] = Png(800, 400);
        Source.Fonds[3] = Png(640, 480);
        TRef<TTraitementRequeteFichierUrlPubliqueCP> fichiers = Creer<TTraitementRequeteFichierUrlPubliqueCP>(Source);
        TRef<TTraitementRequeteMAJServeur> maj = Creer<TTraitementRequeteMAJServeur>(Etat);
        fichiers->SetFiltrageIp(false);
        maj->SetFiltrageIp(false);
        Routes->AjouterFiltre(std::make_unique<TFiltreRequeteFichierUrlPubliqueCP>(), fichiers);
        Routes->AjouterLien(GRH_Get, std::string("/") + CPageFinMiseAJourServeur, maj);
        Serveur = Creer<TServeurConnexionHttp>("http://+:0/app/", Routes, nullptr, nullptr, nullptr, nullptr,
                                               TServeurConnexionHttp::VerbesParDefaut(), Attente);
        Serveur->SetRacine("/app");
        Serveur->Activer(true);
        ASSERT_TRUE(Serveur->GetActif());
    }
    void TearDown() override {
        Serveur->Detruire();
        Serveur = nullptr;
        plateforme::DefinirParametresHttp(nullptr);
    }
    // The status line and headers; the body in ACorps.
    std::string Demander(const std::string& AChemin, std::vector<uint8_t>& ACorps) {
        const std::string reponse = essai::CurlPendantBoucle(
            *Attente, "'http://127.0.0.1:" + std::to_string(Serveur->GetPortEcoute()) + "/app/" + AChemin + "'");
        const size_t fin = reponse.find("\r\n\r\n");
        const std::string entetes = reponse.substr(0, fin == std::string::npos ? reponse.size() : fin + 2);
        ACorps.assign(reponse.begin() + static_cast<std::ptrdiff_t>(std::min(reponse.size(), entetes.size() + 2)),
                      reponse.end());
        return entetes;
    }
    static std::string Statut(const std::string& AEntetes) { return AEntetes.substr(0, AEntetes.find("\r\n")); }

    TSourceEssai Source;
    TEtatEssai Etat;
    TRef<TAiguilleurHttp> Routes = Creer<TAiguilleurHttp>();
    TRef<essai::TAttenteServices> Attente = Creer<essai::TAttenteServices>();
    TRef<TServeurConnexionHttp> Serveur;
};

} // namespace

TEST_F(RoutesUrlPublique, FichiersPublicsParCurl) {
    std::vector<uint8_t> corps;
    const std::string logo = TUrlPublique::ConstruireUrlPublique("base-1", 8, fup_LogoMiniature, Source.Logos[8], "logo.png");
    std::string e = Demander(logo, corps);
    ASSERT_EQ(Statut(e), "HTTP/1.1 200 OK") << e << logo;
    EXPECT_EQ(essai::EnteteReponse(e, "Content-Type"), "image/png");
    EXPECT_NE(essai::EnteteReponse(e, "Cache-Control").find("max-age=31536000"), std::string::npos) << e;
    EXPECT_FALSE(essai::EnteteReponse(e, "Expires").empty());
    const TImagePixels m = Decoder(corps);
    EXPECT_EQ(m.Largeur(), 200);
    EXPECT_EQ(m.Hauteur(), 100);

    const std::string fond = TUrlPublique::ConstruireUrlPublique("base-1", 3, fup_ImageFondEcran, Source.Fonds[3], "fond.png");
    e = Demander(fond, corps);
    EXPECT_EQ(Statut(e), "HTTP/1.1 200 OK") << e;
    EXPECT_EQ(corps, Source.Fonds[3]);

    // The logo changed in the base: the old URL answers 404, the new one the new thumbnail.
    Source.Logos[8] = Png(300, 600);
    EXPECT_EQ(Statut(Demander(logo, corps)).substr(9, 3), "404");
    const std::string nouveau = TUrlPublique::ConstruireUrlPublique("base-1", 8, fup_LogoMiniature, Source.Logos[8], "logo.png");
    EXPECT_EQ(Statut(Demander(nouveau, corps)), "HTTP/1.1 200 OK");
    EXPECT_EQ(Decoder(corps).Hauteur(), 200);

    EXPECT_EQ(Statut(Demander("fichierurlpublique/logo.png?param=00", corps)).substr(9, 3), "404");
    Source.Ident = "base-2";
    EXPECT_EQ(Statut(Demander(fond, corps)).substr(9, 3), "404") << "a URL of the base loaded before";
    Source.Chargee = false;
    EXPECT_EQ(Statut(Demander(fond, corps)).substr(9, 3), "503");
}

TEST_F(RoutesUrlPublique, FinDeMiseAJourParCurl) {
    std::vector<uint8_t> corps;
    EXPECT_EQ(Statut(Demander(CPageFinMiseAJourServeur, corps)).substr(9, 3), "200");
    Etat.Imminente = true;
    EXPECT_EQ(Statut(Demander(CPageFinMiseAJourServeur, corps)).substr(9, 3), "503");
    Etat.Imminente = false;
    Etat.Actif = false;
    EXPECT_EQ(Statut(Demander(CPageFinMiseAJourServeur, corps)).substr(9, 3), "503");
}
