#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/DossierSpecial.h"
#include "CommunProduits/base/MessageSimple.h"
#include "CommunProduits/base/Registre.h"
#include "DossiersEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace qv;
using namespace qv::essai;
namespace fs = std::filesystem;

namespace {

// "group.field=text" for every value of a record, in declaration order.
void Feuilles(const std::vector<TChampOptions>& AChamps, const void* ARecord, const std::string& APrefixe,
              std::vector<std::string>& AFeuilles) {
    for (const TChampOptions& c : AChamps) {
        const void* v = c.Acces(const_cast<void*>(ARecord));
        if (c.Type)
            AFeuilles.push_back(APrefixe + c.Nom + "=" + ValeurOptionEnTexte(*c.Type, v));
        else
            Feuilles(c.Champs, v, APrefixe + c.Nom + ".", AFeuilles);
    }
}
template <class R> std::vector<std::string> Feuilles(const R& ARecord) {
    std::vector<std::string> r;
    Feuilles(R::Description().Champs, &ARecord, "", r);
    return r;
}

// Gives every value of a record another valid value.
void Muter(const std::vector<TChampOptions>& AChamps, void* ARecord) {
    for (const TChampOptions& c : AChamps) {
        void* v = c.Acces(ARecord);
        if (!c.Type) {
            Muter(c.Champs, v);
            continue;
        }
        const TInfoType& t = *c.Type;
        std::string texte = ValeurOptionEnTexte(t, v);
        std::string nouveau;
        switch (t.Genre) {
        case TypeGenreType::Enumeration:
            for (size_t i = 0; i < t.NombreIdentifiants; ++i)
                if (t.Identifiants[i] == texte)
                    nouveau = std::string(t.Identifiants[(i + 1) % t.NombreIdentifiants]);
            break;
        case TypeGenreType::Entier:
            nouveau = std::to_string(std::stoll(texte) + 7);
            break;
        case TypeGenreType::ChaineUnicode:
            nouveau = c.Nom + " é<&>";
            break;
        case TypeGenreType::Ensemble: {
            nouveau = "[";
            for (int o = static_cast<int>(t.Min); o <= static_cast<int>(t.Max); ++o) {
                std::string nom(t.Element->Identifiant(o));
                if (texte.find("[" + nom + ",") == std::string::npos &&
                    texte.find("," + nom + ",") == std::string::npos &&
                    texte.find("," + nom + "]") == std::string::npos && texte != "[" + nom + "]")
                    nouveau += (nouveau.size() > 1 ? "," : "") + nom;
            }
            nouveau += "]";
            break;
        }
        default:
            FAIL() << c.Nom;
        }
        ASSERT_TRUE(TexteEnValeurOption(t, nouveau, v)) << c.Nom << " " << nouveau;
    }
}

class TGestionQuestion : public TImplemente<TObjetInterfacable, IGestionMessageSimple> {
public:
    explicit TGestionQuestion(int32_t AReponse) : FReponse(AReponse) {}
    std::vector<std::string> Questions;
    int32_t AfficherMessage(bool, const std::string& ATexte, const std::string& ATitre, uint8_t AGenre,
                            const TOptionsMessageSimple& AOptions) override {
        const uint16_t AStyle = AOptions.Boutons;
        Questions.push_back(ATexte + "|" + ATitre + "|" + std::to_string(AGenre) + "|" +
                            std::to_string(AStyle));
        return FReponse;
    }
    int32_t AfficherMessageAvecDelai(const std::string&, const std::string&, int32_t, uint8_t, uint16_t, bool,
                                     uint8_t, uint8_t) override {
        return 0;
    }
    int32_t GetMode() override { return 0; }

private:
    int32_t FReponse;
};

class Options : public ::testing::Test {
protected:
    Options() {
        Surcharger();
        Retablir();
    }
    ~Options() override { Retablir(); }
    static void Retablir() {
        OptionsLibrairies = OptionsLibrairiesParDefaut;
        OptionsCommunProduits = OptionsCommunProduitsParDefaut;
    }
    void Surcharger() {
        EcrireChaineRegistre(TypeRacineRegistre::Machine, CCleSurchargeRepertoires, CSurchargeDonneesCommunes,
                             FDossiers / "commun");
    }
    std::string Fichier(const char* ANom) const { return DossierInterneApplications() + ANom + ".xml"; }

    TEnvironnementDossiers FDossiers;
    // With an argument: no question is asked.
    TLigneDeCommandeEssai FLigne{{"-essai"}};
};

} // namespace

TEST_F(Options, DescripteurEtDefautsDesOptionsLibrairies) {
    EXPECT_EQ(TypeOptionsLibrairies::Description().NomOptions(), "Options Librairies");
    EXPECT_EQ(Feuilles(OptionsLibrairiesParDefaut),
              (std::vector<std::string>{"debug=False",
                                        "trace.actif=False",
                                        "trace.tracerblocs=0",
                                        "xi.debugxi=False",
                                        "xi.decalagenumeros=cDecalageAucun",
                                        "xi.verifximodifie=False",
                                        "xi.verifindexes=False",
                                        "xi.IgnoreCheckCurrent=True",
                                        "xi.autoriseZeroDansMasqueRecherche=True",
                                        "xi.SeuilSuppressionMultiple=20",
                                        "xi.autoriseErreurGenreDansMasqueRecherche=False",
                                        "assertions.OptionAssertThreadPrincipal=cAssertStd",
                                        "assertions.OptionAssertAutreThread=cAssertStd",
                                        "netbase.affichageTrace=False",
                                        "netbase.verificationpostlecture=False",
                                        "netbase.boitechecktransactionclient=False",
                                        "netbase.NouvelleBaseCommeExemple=False",
                                        "netbase.VerifierDechiffrementALaLecture=False",
                                        "database.coutVerificateurs=False",
                                        "resultatbase.tracer=False",
                                        "resultatbase.tracerpileappel=False",
                                        "resultatbase.profondeurpileappels=-1",
                                        "serveurhttp.ActiverKeepAlive=True",
                                        "reseau.TaillePaquetsFlux=64",
                                        "reseau.TraceChargementBase=0",
                                        "reseau.TraceFormatEchangeServeur=0",
                                        "reseau.TraceFormatEchangeClient=0",
                                        "Interlocuteur.DelaiAttenteMax=300000",
                                        "GestionTransfertFlux.CalculEmpreinteFluxComplet=False",
                                        "GestionTransfertFlux.OptimisationCacheActivee=True",
                                        "GestionTransfertFlux.TraceCalculFluxMinimal=False",
                                        "GuiVantrel.DelaiEditabiliteDoubleClicMultilignes=160",
                                        "GuiVantrel.CheckCtrlOngletsEtAffichagesActivate=False",
                                        "ServiceWeb.ValiderRequetes=False",
                                        "ServiceWeb.ValiderReponses=False",
                                        "ComparaisonsParIcu=True",
                                        "AffichagesToujoursVisibles=False",
                                        "EspionStructureVantrel=False",
                                        "TempsRalentissementArretServiceWindows=0",
                                        "GestionThemesVCL.themeactif=True",
                                        "GestionThemesVCL.chargementdepuisfichier=False",
                                        "GestionThemesVCL.fichier=/usr/share/vantrel/themes/Vantrel.theme",
                                        "GestionThemesVCL.ModeSombre=False",
                                        "SuggestionSaisieFormatRNVP.Afficher=True",
                                        "AutoriserParseurListeAutomatique=True",
                                        "ForcerParseurListeAutomatique=False",
                                        "GestionDeconnexions.ActiverTraces=False",
                                        "DemarrerSurPlusPetitEcran=False",
                                        "LimiteBlocsRangeurOnglets=3000"}));
    // The process-wide instance starts with the defaults.
    EXPECT_EQ(Feuilles(OptionsLibrairies), Feuilles(OptionsLibrairiesParDefaut));
}

TEST_F(Options, DefautsDesOptionsCommunProduits) {
    EXPECT_EQ(TypeOptionsCommunProduits::Description().NomOptions(), "Options CommunProduits");
    std::vector<std::string> feuilles = Feuilles(OptionsCommunProduitsParDefaut);
    std::set<std::string> toutes(feuilles.begin(), feuilles.end());
    for (const char* attendue :
         {"SMS.EnvoiServeur=True",
          "SMS.Envoyer=True",
          "BackupAutoActif=True",
          "DemandeAccesETS.actif=True",
          "DemandeAccesForum.actif=True",
          "NotifAdressesServeursConstatees.active=True",
          "RechercheAdressesServeurs.active=True",
          "RecuperationDonneesARD.Activer=True",
          "HubDelegationAuthentification.serveurProduction=True",
          "ApiMaileva.AfficherFonctionnalite=True",
          "ApiMaileva.EnvoyerAMaileva=True",
          "ConsulationEmailEnvoye.AfficheBoutonListeDestUniquementSiNecessaire=True",
          "ConsulationEmailEnvoye.AfficheColonnePieceJointe=True",
          "VerifRegistreMenuVantrel=True",
          "tracetacheauto.niveauarchivagebase=1",
          "tracetacheauto.niveausauvegardebase=1",
          "SMS.PortServeurTest=443",
          "SMS.NbSMSEnvoyesParPaquet=100",
          "SMS.NbSMSIDEnvoyesParPaquet=50",
          "Impression.NbMaxEMails=50",
          "SignatureElec.NbJourDateExpirationForcee=1",
          "ServeurCAS.DureeVieTicketService=30",
          "NotifPushMobile.frequence=1",
          "TemporisationCourrierSmtpARetenter=15",
          "ApiMaileva.NiveauTrace=ont_Mini",
          "ApiEmargement=ont_Mini",
          "ApiCPRO.urlApiCPRO=urlcpro_Production",
          "TestsCharge.SeuilValidationME=0",
          "DelaiGraceMotDePasseExpire=30",
          "IdentUtilisateurSimuleConsoleHebergement=0",
          "Cloud.SimulerAccident=cAccidentCloudAucun",
          "AideContextuelleDyn.PaysDistributionActifs=[FRANCE,ITALIE,BELGIQUE,SUISSE,PAYSBAS,CANADA,USA]",
          "SMS.RacineServeurTest=",
          "UrlExportAutoHebergement=",
          "KiosquesRessourcesNumeriques.RepertoirePersistanceXMLCatalogueClient=",
          "PersonnalisationBasesExemples.MesBasesExemples=",
          "PersonnalisationBasesExemples.LRepertoireSaveAs=",
          "HubDelegationAuthentification.urltestconfiance=",
          "AideContextuelleDyn.Url=",
          "AideContextuelleDyn.ApiKey=",
          "demandeexportsts.urltestactive=False",
          "EspaceClientTest.urlactive=False",
          "debug=False"})
        EXPECT_TRUE(toutes.count(attendue)) << attendue;
    // Every other Boolean is off.
    std::set<std::string> vraies;
    for (const std::string& f : feuilles)
        if (f.ends_with("=True"))
            vraies.insert(f.substr(0, f.size() - 5));
    EXPECT_EQ(vraies, (std::set<std::string>{
                          "SMS.EnvoiServeur", "SMS.Envoyer", "BackupAutoActif", "DemandeAccesETS.actif",
                          "DemandeAccesForum.actif", "NotifAdressesServeursConstatees.active",
                          "RechercheAdressesServeurs.active", "RecuperationDonneesARD.Activer",
                          "HubDelegationAuthentification.serveurProduction",
                          "ApiMaileva.AfficherFonctionnalite", "ApiMaileva.EnvoyerAMaileva",
                          "ConsulationEmailEnvoye.AfficheBoutonListeDestUniquementSiNecessaire",
                          "ConsulationEmailEnvoye.AfficheColonnePieceJointe", "VerifRegistreMenuVantrel"}));
    // Groups and options in the declared order.
    std::vector<std::string> premiers;
    for (const TChampOptions& c : TypeOptionsCommunProduits::Description().Champs)
        premiers.push_back(c.Nom);
    EXPECT_EQ(premiers.front(), "debug");
    EXPECT_EQ(premiers[2], "tracetacheauto");
    EXPECT_EQ(premiers.back(), "DelaiGraceMotDePasseExpire");
}

TEST_F(Options, EcritureEtRelectureDeToutesLesValeurs) {
    auto allerRetour = [&](auto& ACourant, const auto& ADefauts, TOptionsWrapper& AWrapper,
                           const char* ANom) {
        using R = std::decay_t<decltype(ADefauts)>;
        R mute = ADefauts;
        Muter(R::Description().Champs, &mute);
        // Each field of the descriptor is a field of its own: every value changed.
        std::vector<std::string> avant = Feuilles(ADefauts), apres = Feuilles(mute);
        ASSERT_EQ(avant.size(), apres.size());
        for (size_t i = 0; i < avant.size(); ++i)
            EXPECT_NE(avant[i], apres[i]) << ANom;
        ACourant = mute;
        AWrapper.Ecrire();
        EXPECT_TRUE(fs::is_regular_file(Fichier(ANom))) << ANom;
        ACourant = ADefauts;
        std::string message;
        ASSERT_TRUE(AWrapper.ChargerFichier(Fichier(ANom), message)) << message;
        EXPECT_EQ(Feuilles(ACourant), apres) << ANom;
    };
    TOptionsWrapperLibrairies librairies;
    allerRetour(OptionsLibrairies, OptionsLibrairiesParDefaut, librairies, "Options Librairies");
    TOptionsWrapperCommunProduits communs;
    allerRetour(OptionsCommunProduits, OptionsCommunProduitsParDefaut, communs, "Options CommunProduits");

    // The file's shape: one element per field, groups holding theirs.
    std::string texte = LireFichier(Fichier("Options Librairies"));
    EXPECT_NE(texte.find("<Options>"), std::string::npos);
    EXPECT_NE(texte.find("<debug>True</debug>"), std::string::npos) << texte;
    EXPECT_NE(texte.find("<DelaiAttenteMax>300007</DelaiAttenteMax>"), std::string::npos) << texte;
    EXPECT_NE(texte.find("<fichier>fichier é&lt;&amp;&gt;</fichier>"), std::string::npos) << texte;
}

TEST_F(Options, FichierPartielLuChampParChamp) {
    EcrireFichier(Fichier("Options Librairies"), R"(<?xml version="1.0" encoding="UTF-8"?>
<Options>
  <debug> true </debug>
  <Interlocuteur><DelaiAttenteMax>0</DelaiAttenteMax><Inconnu>1</Inconnu></Interlocuteur>
  <xi><decalagenumeros>CDECALAGEFIXE</decalagenumeros><SeuilSuppressionMultiple>-5</SeuilSuppressionMultiple></xi>
  <TempsRalentissementArretServiceWindows>5</TempsRalentissementArretServiceWindows>
  <OptionDisparue>x</OptionDisparue>
</Options>)");
    EcrireFichier(Fichier("Options CommunProduits"), R"(<Options>
  <AideContextuelleDyn><PaysDistributionActifs>[ maroc , USA ]</PaysDistributionActifs>
  <ProduitsActifs>[]</ProduitsActifs><Url> https://aide/ </Url></AideContextuelleDyn>
  <SMS><PortServeurTest>8443</PortServeurTest></SMS>
</Options>)");
    TRegistreOptions::ChargerTout();

    EXPECT_TRUE(OptionsLibrairies.debug);
    EXPECT_EQ(OptionsLibrairies.Interlocuteur.DelaiAttenteMax, 0);
    EXPECT_EQ(OptionsLibrairies.xi.decalagenumeros, cDecalageFixe);
    EXPECT_EQ(OptionsLibrairies.xi.SeuilSuppressionMultiple, -5);
    EXPECT_EQ(OptionsLibrairies.TempsRalentissementArretServiceWindows, 5);
    // What the file does not hold keeps its default.
    EXPECT_TRUE(OptionsLibrairies.serveurhttp.ActiverKeepAlive);
    EXPECT_TRUE(OptionsLibrairies.xi.IgnoreCheckCurrent);

    EXPECT_EQ(OptionsCommunProduits.AideContextuelleDyn.PaysDistributionActifs,
              (TypeEnsemblePaysDistribution{MAROC, USA}));
    EXPECT_TRUE(OptionsCommunProduits.AideContextuelleDyn.ProduitsActifs.EstVide());
    EXPECT_EQ(OptionsCommunProduits.AideContextuelleDyn.Url, " https://aide/ "); // texts as written
    EXPECT_EQ(OptionsCommunProduits.SMS.PortServeurTest, 8443);
    EXPECT_EQ(OptionsCommunProduits.SMS.NbSMSEnvoyesParPaquet, 100);
    // A file that was read stays.
    EXPECT_TRUE(fs::exists(Fichier("Options Librairies")));
}

TEST_F(Options, FichierIllisibleSupprimeEtDefautsConserves) {
    const char* fichiers[] = {
        "<Options><debug>True</debug>",                                            // not well formed
        "<Reglages><debug>True</debug></Reglages>",                                // another root
        "<Options><debug>True</debug><trace><actif>oui</actif></trace></Options>", // not a Boolean
        "<Options><debug>True</debug><xi><decalagenumeros>cAutre</decalagenumeros></xi></Options>",
        "<Options><debug>True</debug><reseau><TaillePaquetsFlux>-1</TaillePaquetsFlux></reseau></Options>",
        "<Options><debug>True</debug><Interlocuteur><DelaiAttenteMax>2147483648</DelaiAttenteMax>"
        "</Interlocuteur></Options>",
        "<Options><debug>True</debug><Interlocuteur><DelaiAttenteMax>12a</DelaiAttenteMax></Interlocuteur></"
        "Options>",
        "<!DOCTYPE Options [<!ENTITY x \"y\">]><Options><debug>True</debug></Options>",
    };
    for (const char* contenu : fichiers) {
        EcrireFichier(Fichier("Options Librairies"), contenu);
        TOptionsWrapperLibrairies().Charger();
        EXPECT_FALSE(fs::exists(Fichier("Options Librairies"))) << contenu;
        // The good value before the bad one is not kept either.
        EXPECT_EQ(Feuilles(OptionsLibrairies), Feuilles(OptionsLibrairiesParDefaut)) << contenu;
    }
    const char* ensembles[] = {"FRANCE", "[FRANCE,ESPAGNE]", "[FRANCE,]", "[,FRANCE]"};
    for (const char* ensemble : ensembles) {
        EcrireFichier(Fichier("Options CommunProduits"),
                      std::string("<Options><AideContextuelleDyn><PaysDistributionActifs>") + ensemble +
                          "</PaysDistributionActifs></AideContextuelleDyn></Options>");
        TOptionsWrapperCommunProduits().Charger();
        EXPECT_FALSE(fs::exists(Fichier("Options CommunProduits"))) << ensemble;
        EXPECT_EQ(OptionsCommunProduits.AideContextuelleDyn.PaysDistributionActifs,
                  OptionsCommunProduitsParDefaut.AideContextuelleDyn.PaysDistributionActifs);
    }
    // No file: nothing happens.
    EXPECT_NO_THROW(TOptionsWrapperLibrairies().Charger());
}

TEST_F(Options, QuestionSansArgumentSurLaLigneDeCommande) {
    const std::string question =
        "Voulez-vous lire le fichier xml (TOptionsWrapperLibrairies) d'options alors que le logiciel a été "
        "compilé en "
        "mode release\net que le fichier xml ne contient pas forcément les options de production ?||3|4";
    struct Cas {
        std::vector<std::string> arguments;
        int32_t reponse; // 0: no handler
        bool pose;
        bool lu;
    } cas[] = {
        {{}, 7, true, false}, // No: the file is left alone
        {{}, 6, true, true},
        {{}, 0, false, true}, // a service has no one to ask: read
        {{"-svc"}, 7, false, true},
    };
    for (const auto& c : cas) {
        Retablir();
        TLigneDeCommandeEssai ligne(c.arguments);
        EcrireFichier(Fichier("Options Librairies"), "<Options><debug>True</debug></Options>");
        TRef<TGestionQuestion> gestion;
        if (c.reponse) {
            gestion = Creer<TGestionQuestion>(c.reponse);
            TSingletonDictionnaireExtensions::AjouterExtension(
                IPileGestionMessageSimple::IID,
                Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(gestion.Get())).Get());
        }
        TOptionsWrapperLibrairies().Charger();
        if (gestion) {
            TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
            EXPECT_EQ(gestion->Questions,
                      c.pose ? std::vector<std::string>{question} : std::vector<std::string>{})
                << c.reponse;
        }
        EXPECT_EQ(OptionsLibrairies.debug, c.lu) << c.reponse;
        EXPECT_TRUE(fs::exists(Fichier("Options Librairies")));
    }
}

TEST(OptionsValeurs, TextesDesValeurs) {
    struct Cas {
        const TInfoType* type;
        const char* texte;
        bool accepte;
        std::string relu;
    } cas[] = {
        {&InfoType<int32_t>(), "-2147483648", true, "-2147483648"},
        {&InfoType<int32_t>(), "2147483647", true, "2147483647"},
        {&InfoType<int32_t>(), "-2147483649", false, ""},
        {&InfoType<int32_t>(), "", false, ""},
        {&InfoType<int32_t>(), "+5", false, ""},
        {&InfoType<int32_t>(), "0x10", false, ""},
        {&InfoType<uint32_t>(), "4294967295", true, "4294967295"},
        {&InfoType<uint32_t>(), "4294967296", false, ""},
        {&InfoType<uint32_t>(), "-1", false, ""},
        {&InfoType<uint32_t>(), " 12\n", true, "12"},
        {&InfoType<bool>(), "TRUE", true, "True"},
        {&InfoType<bool>(), "1", false, ""},
        {&InfoType<typeNiveauTrace>(), "ont_aucun", true, "ont_Aucun"},
        {&InfoType<TypeEnsemblePaysDistribution>(), "[usa,France]", true, "[FRANCE,USA]"},
        {&InfoType<TypeEnsemblePaysDistribution>(), "[ ]", true, "[]"},
        {&InfoType<TypeEnsemblePaysDistribution>(), "[FRANCE FRANCE]", false, ""},
    };
    for (const auto& c : cas) {
        alignas(8) unsigned char valeur[16] = {};
        EXPECT_EQ(TexteEnValeurOption(*c.type, c.texte, valeur), c.accepte) << c.texte;
        if (c.accepte) {
            EXPECT_EQ(ValeurOptionEnTexte(*c.type, valeur), c.relu) << c.texte;
        }
    }
}
