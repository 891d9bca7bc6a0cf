// The monitoring figures of the HTTP server: their order and values, read at each call, and what
// stays written when a figure fails.
#include "Halvane/application/InfosSurveillanceServeurHttp.h"

#include "CommunProduits/base/Version.h"
#include "CommunProduits/communication/Interlocuteurs.h"
#include "web-server/project/Miniatures.h"
#include "web-server/administration/tests/BlackListParametresEssai.h"
#include "web-server/sessions/tests/ModeExclusifEssai.h"

#include "ServeurEspacesEssai.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace qv;
using namespace qv::essai;

namespace {

class TChiffrementEssai : public TImplemente<TObjetInterfacable, IGestionChiffrementAsymCertificatBasNiveauLocal> {
public:
    std::vector<uint8_t> Chiffrer(std::span<const uint8_t>, TypeStrategieCertificatChiffrement, std::vector<uint8_t>&) override {
        return {};
    }
    std::vector<uint8_t> Dechiffrer(std::span<const uint8_t>, std::span<const uint8_t>) override { return {}; }
    bool TryGetEmpreinteCertificatChiffrement(TypeStrategieCertificatChiffrement AStrategie,
                                              std::vector<uint8_t>& AEmpreinte) override {
        Strategies.push_back(AStrategie);
        AEmpreinte = Empreinte;
        return Accessible;
    }
    std::vector<uint8_t> GetEmpreinteCertificatRessource() override { return {}; }
    std::vector<uint8_t> GetEmpreinteCertificatConfigure() override { return {}; }
    uint32_t GetPeriodeRotationClesSymetriques() override { return 0; }
    std::vector<uint8_t> Empreinte;
    bool Accessible = false;
    std::vector<TypeStrategieCertificatChiffrement> Strategies;
};

// A source of images that has none.
class TFournisseurVideEssai : public TImplemente<TObjetInterfacable, IFournisseurImageOriginale> {
public:
    bool GetCheckSum(uint32_t, std::vector<uint8_t>&) override { return false; }
    std::string GetIdentifiantFournisseur() override { return "vide"; }
    void GetImageOriginale(uint32_t, std::vector<uint8_t>&, TDateTime&, std::vector<uint8_t>&) override {
        throw Exception("absente");
    }
    void Abonner(INotifFournisseurImageOriginale*) override {}
    void Desabonner(INotifFournisseurImageOriginale*) override {}
};

// Raises when asked for the exclusive mode.
class TEtatModeExclusifEnPanne : public TEtatModeExclusifEssai {
public:
    bool GetModeExclusifClient() override { throw Exception("lien rompu"); }
};

class TInformationApplicationEssai : public TInformationApplicationCommuneVantrel {
public:
    TInformationApplicationEssai() : TInformationApplicationCommuneVantrel(pvKalendra, GAI_ServeurHttp, false, FRANCE, meAucun) {}
    TypeVersion GetVersion() override { return TypeVersion{2026, 1, 4, 17}; }
};

class InfosSurveillance : public ::testing::Test {
protected:
    void SetUp() override { Liste->SetInstanciateur(Instanciateur.Get()); }
    void TearDown() override {
        for (auto& [role, i] : Publies)
            i->SetActif(false);
    }

    TRef<TInfosSurveillanceServeurHttp> Creer_(TRef<IConsultationEtatModeExclusif> AModeExclusif = {},
                                               TRef<IGestionChiffrementAsymCertificatBasNiveauLocal> AChiffrement = {},
                                               TRef<IContexteExecution> AContexte = {},
                                               TMiniaturesDeBase AMiniatures = {}) {
        return Creer<TInfosSurveillanceServeurHttp>(
            TRef<IInformationApplication>(Creer<TInformationApplicationEssai>().Get()),
            AContexte ? AContexte : TRef<IContexteExecution>(Contexte.Get()), TRef<IListeZezBases>(Liste.Get()),
            AModeExclusif ? AModeExclusif : TRef<IConsultationEtatModeExclusif>(ModeExclusif.Get()),
            TRef<IServeurHttpEspaces>(Espaces.Get()), std::move(AChiffrement),
            [this](uint32_t ARole) -> TInterlocuteur* {
                const auto i = Publies.find(ARole);
                return i == Publies.end() ? nullptr : i->second.Get();
            },
            std::move(AMiniatures));
    }
    // The figures as (element, text) in document order; the certificate's attribute after "@".
    std::vector<std::pair<std::string, std::string>> Lire(IInfosSurveillanceApplicatif& AInfos, bool* AEchec = nullptr) {
        plateforme::TDocumentXml d;
        plateforme::TNoeudXml racine = d.CreerRacine("ROOT");
        try {
            AInfos.EcrireInfosSurveillance(racine);
        } catch (const Exception& e) {
            if (!AEchec)
                throw;
            *AEchec = true;
        }
        std::vector<std::pair<std::string, std::string>> r;
        for (const plateforme::TNoeudXml& e : racine.Elements())
            r.emplace_back(e.Nom(), e.AAttribut("accessible") ? e.Texte() + "@" + e.Attribut("accessible") : e.Texte());
        return r;
    }
    static std::vector<std::string> Noms(const std::vector<std::pair<std::string, std::string>>& AFigures) {
        std::vector<std::string> n;
        for (const auto& f : AFigures)
            n.push_back(f.first);
        return n;
    }
    static std::string Figure(const std::vector<std::pair<std::string, std::string>>& AFigures, const std::string& ANom) {
        for (const auto& f : AFigures)
            if (f.first == ANom)
                return f.second;
        return "<absente>";
    }

    essai_securite_http::TBlackListParametres BlackList;
    TRef<TServeurEspacesEssai> Espaces = Creer<TServeurEspacesEssai>(&BlackList);
    TRef<TEtatModeExclusifEssai> ModeExclusif = Creer<TEtatModeExclusifEssai>();
    TRef<TInstanciateurEssai> Instanciateur = Creer<TInstanciateurEssai>();
    TRef<TListeZezBases> Liste = Creer<TListeZezBases>(TRef<IGestionTraitementDiffere>());
    TRef<TContexteExecutionIdentifie> Contexte =
        Creer<TContexteExecutionIdentifie>(0, "Ecole", TGuid::Parse("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"));
    std::map<uint32_t, TRef<TInterlocuteur>> Publies;
};

} // namespace

TEST_F(InfosSurveillance, FiguresSansServeurNiBase) {
    auto infos = Creer_();
    const auto f = Lire(*infos);
    // Without a cipher manager or thumbnails, their elements are absent.
    EXPECT_EQ(Noms(f), (std::vector<std::string>{"VERSION", "TAILLEPROCESSUS", "GUID", "CONNECTEAUSERVEUR", "BASECHARGEE",
                                                 "MODEEXCLUSIF", "NOMBRESAISIEENATTENTE", "NOMBREECHECDIALOGUESERVEUR",
                                                 "NOMBREOBJETSGDI"}));
    EXPECT_EQ(Figure(f, "VERSION"), "2026.1.4.17");
    EXPECT_GT(std::stoull(Figure(f, "TAILLEPROCESSUS")), 1024u * 1024u);
    EXPECT_EQ(Figure(f, "GUID"), "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    EXPECT_EQ(Figure(f, "CONNECTEAUSERVEUR"), "false");
    EXPECT_EQ(Figure(f, "BASECHARGEE"), "false");
    EXPECT_EQ(Figure(f, "MODEEXCLUSIF"), "false");
    EXPECT_EQ(Figure(f, "NOMBRESAISIEENATTENTE"), "0");
    EXPECT_EQ(Figure(f, "NOMBREECHECDIALOGUESERVEUR"), "0");
    EXPECT_EQ(Figure(f, "NOMBREOBJETSGDI"), "0");

    // A context without identifier: an empty GUID; one made without its identifier draws one.
    EXPECT_EQ(Figure(Lire(*Creer_({}, {}, TRef<IContexteExecution>(Creer<TContexteExecution>(0, "X").Get()))), "GUID"), "");
    const std::string tire = Creer<TContexteExecutionIdentifie>(0, "Y")->GetIdentifiant().ToString();
    EXPECT_EQ(tire.size(), 38u);
    EXPECT_NE(tire, TGuid{}.ToString());
}

TEST_F(InfosSurveillance, FiguresLuesAChaqueAppel) {
    auto infos = Creer_();
    TZezBase* base = Liste->CreerBase(0, nullptr);
    Instanciateur->Publiee = base;
    EXPECT_EQ(Figure(Lire(*infos), "BASECHARGEE"), "false");
    base->AjouterEtat(CEtatChargee);
    ModeExclusif->Client = true;
    Espaces->SaisiesEnAttente = 3;
    Espaces->SaisiesSansReponse = 1000;
    const auto f = Lire(*infos);
    EXPECT_EQ(Figure(f, "BASECHARGEE"), "true");
    EXPECT_EQ(Figure(f, "MODEEXCLUSIF"), "true");
    EXPECT_EQ(Figure(f, "NOMBRESAISIEENATTENTE"), "3");
    EXPECT_EQ(Figure(f, "NOMBREECHECDIALOGUESERVEUR"), "1000");
    Instanciateur->Publiee = nullptr;
    EXPECT_EQ(Figure(Lire(*infos), "BASECHARGEE"), "false");
}

TEST_F(InfosSurveillance, LienAuServeurDeDonnees) {
    auto infos = Creer_();
    // The client link published without a data server behind it.
    Publies[1] = Creer<TInterlocuteur>(0x1u);
    EXPECT_EQ(Figure(Lire(*infos), "CONNECTEAUSERVEUR"), "false");
    // The data server reached through the client link.
    TRef<TInterlocuteur> serveur = Creer<TInterlocuteur>(0x2u);
    RelierInterlocuteurs(*Publies[1], *serveur);
    EXPECT_EQ(Figure(Lire(*infos), "CONNECTEAUSERVEUR"), "true");
    DelierInterlocuteurs(*Publies[1], *serveur);
    EXPECT_EQ(Figure(Lire(*infos), "CONNECTEAUSERVEUR"), "false");
    // The data server's peer published itself.
    Publies[2] = Creer<TInterlocuteur>(0x2u);
    EXPECT_EQ(Figure(Lire(*infos), "CONNECTEAUSERVEUR"), "true");
}

TEST_F(InfosSurveillance, CertificatDeChiffrement) {
    auto chiffrement = Creer<TChiffrementEssai>();
    chiffrement->Empreinte = {0x0a, 0xbc, 0xde, 0xf0};
    auto infos = Creer_({}, TRef<IGestionChiffrementAsymCertificatBasNiveauLocal>(chiffrement.Get()));
    auto f = Lire(*infos);
    EXPECT_EQ(Noms(f).back(), "CERTIFICATCHIFFREMENT");
    EXPECT_EQ(Figure(f, "CERTIFICATCHIFFREMENT"), "0ABCDEF0@false");
    chiffrement->Accessible = true;
    EXPECT_EQ(Figure(Lire(*infos), "CERTIFICATCHIFFREMENT"), "0ABCDEF0@true");
    // The configured certificate's strategy, each time.
    EXPECT_EQ(chiffrement->Strategies,
              (std::vector<TypeStrategieCertificatChiffrement>{SCC_CertificatConfigure, SCC_CertificatConfigure}));
}

TEST_F(InfosSurveillance, UneFigureEnEchecLaisseLesPrecedentes) {
    auto infos = Creer_(TRef<IConsultationEtatModeExclusif>(Creer<TEtatModeExclusifEnPanne>().Get()));
    bool echec = false;
    const auto f = Lire(*infos, &echec);
    EXPECT_TRUE(echec);
    EXPECT_EQ(Noms(f), (std::vector<std::string>{"VERSION", "TAILLEPROCESSUS", "GUID", "CONNECTEAUSERVEUR", "BASECHARGEE"}));
}

TEST_F(InfosSurveillance, MiniaturesDeLaBaseCourante) {
    TGestionMiniatures miniatures(nullptr, nullptr, TRef<IFournisseurImageOriginale>(Creer<TFournisseurVideEssai>().Get()),
                                  86400000);
    TZezBase* avecMiniatures = nullptr;
    auto infos = Creer_({}, {}, {}, [&](TZezBase& ABase) -> const TGestionMiniatures* {
        return &ABase == avecMiniatures ? &miniatures : nullptr;
    });
    // No base, then a base without thumbnails: no element.
    EXPECT_EQ(Figure(Lire(*infos), "MINIATURES"), "<absente>");
    TZezBase* base = Liste->CreerBase(0, nullptr);
    Instanciateur->Publiee = base;
    EXPECT_EQ(Figure(Lire(*infos), "MINIATURES"), "<absente>");
    avecMiniatures = base;
    plateforme::TDocumentXml d;
    plateforme::TNoeudXml racine = d.CreerRacine("ROOT");
    infos->EcrireInfosSurveillance(racine);
    const plateforme::TNoeudXml m = racine.Element("MINIATURES");
    ASSERT_TRUE(m);
    std::vector<std::string> enfants;
    for (const plateforme::TNoeudXml& e : m.Elements())
        enfants.push_back(e.Nom() + "=" + e.Texte());
    EXPECT_EQ(enfants, (std::vector<std::string>{"NombreRAM=0", "TailleRAM=0", "NombreDisque=0", "TailleDisque=0"}));
    EXPECT_EQ(racine.Elements()[9].Nom(), "MINIATURES");
}
