#pragma once
// What the tests of a publication's servers share: a settings store over two XML documents (the
// application's and the default one), fixed publication parameters, a blacklist of given allowed
// addresses, a journal kept in memory and a temporary folder.
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/PersistanceParametres.h"
#include "platform/http/ServiceHttp.h"
#include "web-server/core/tests/CurlEssai.h"
#include "web-server/project/ContratsPublicationHttp.h"
#include "web-server/project/GestionServeurHttp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::essai {

class TPersistanceEssai : public TImplemente<TObjetInterfacable, IPersistanceParametresApplicatif> {
public:
    TPersistanceEssai() {
        Document.CreerRacine("ROOT");
        Modele.CreerRacine("ROOT");
    }
    TDocumentXml& GetDocument() override { return Document; }
    TypeVersion GetVersion() override { return {}; }
    bool GetCorrompu() override { return false; }
    void EcrireFichier() override { ++Ecritures; }
    void LireFichier() override {}
    TNoeudXml GetNodeRoot() override { return Document.Racine(); }
    bool AtteindreNoeud(const std::string& ANom, TNoeudXml& ANoeud, bool& ADepuisModele,
                        int32_t& AVersion) override {
        ANoeud = Document.Racine().Element(ANom);
        ADepuisModele = !ANoeud;
        if (!ANoeud)
            ANoeud = Modele.Racine().Element(ANom);
        if (!ANoeud)
            return false;
        try {
            AVersion = std::stoi(ANoeud.Attribut("VERSION"));
        } catch (const std::exception&) {
            AVersion = 1;
        }
        return true;
    }
    TNoeudXml AjouterNoeud(const std::string& ANom, int32_t AVersion, bool ARecreer) override {
        TNoeudXml n = Document.Racine().Element(ANom);
        if (n && ARecreer) {
            n.Supprimer();
            n = {};
        }
        if (!n)
            n = Document.Racine().AjouterElement(ANom);
        if (AVersion != 0)
            n.DefinirAttribut("VERSION", std::to_string(AVersion));
        return n;
    }
    void ReInitialiserDocument() override {}
    void EffacerCorruption() override {}
    TypeNiveauDossierSpecial GetNiveauDossierSpecial() override { return NDS_Application; }

    TDocumentXml Document;
    TDocumentXml Modele;
    int Ecritures = 0;
};

class TParametresPublicationEssai
    : public TImplemente<TObjetInterfacable, IParametresPublicationServeurHttp> {
public:
    void GetInfos(bool& ASecurise, uint16_t& APortEcoute, std::string& AAdresseEcoute, std::string& ARacine,
                  std::string& AAdressePublique, std::string& ANomMachine) override {
        ASecurise = Securise;
        APortEcoute = Port;
        AAdresseEcoute = Adresse;
        ARacine = Racine;
        AAdressePublique.clear();
        ANomMachine.clear();
    }
    std::string GetAdressePublique() override { return {}; }
    void SetPortEcoute(uint16_t APort) override { Port = APort; }
    void SetSecurise(bool ASecurise) override { Securise = ASecurise; }
    void SetAdresseEcoute(const std::string& AAdresse) override { Adresse = AAdresse; }
    void SetRacine(const std::string& ARacine) override { Racine = ARacine; }
    void SetAdressePublique(const std::string&) override {}
    bool GetOption() override { return false; }
    void SetOption(bool) override {}
    TRef<IInterface> GetComplement() override { return {}; }

    bool Securise = false;
    uint16_t Port = 0;
    std::string Adresse;
    std::string Racine = "app";
};

class TBlackListEssai : public TImplemente<TObjetInterfacable, IBlackListServeurHttp> {
public:
    std::string GetRapportXML() override { return "<Blacklist/>"; }
    bool GetFiltrageAdressesAutorisees() override { return Filtrage; }
    std::vector<std::string> GetAdressesAutorisees() override { return Adresses; }
    TRef<IAdministrationJournal> GetJournal() override { return Journal; }
    int32_t DureeExpirationSession() override { return 20; }
    bool QuarantaineIPSuspecteActive() override { return false; }
    void SignalerEvenement(TEchangeConnexionHttp&, TypeEvenementAccesSurSite) override {}
    bool EstBloque(TEchangeConnexionHttp&) override { return false; }

    bool Filtrage = false;
    std::vector<std::string> Adresses;
    TRef<IAdministrationJournal> Journal;
};

// Lines kept in memory, whatever the level (Tracer still writes only while active).
class TJournalMemoire : public TCustomJournal {
public:
    explicit TJournalMemoire(std::string ANom, bool AAdministrable = false)
        : TCustomJournal(std::move(ANom), "/inexistant/.log", CTriFichiersParNom, CGestionMemoireAutomatique,
                         1, 0, AAdministrable) {}
    void Ecrire(std::string_view ATexte) override { Lignes.emplace_back(ATexte); }
    bool Contient(const std::string& ATexte) const {
        for (const std::string& l : Lignes)
            if (l == ATexte)
                return true;
        return false;
    }
    std::vector<std::string> Lignes;
};

class TDossierTemporaire {
public:
    TDossierTemporaire() {
        std::string modele = (std::filesystem::temp_directory_path() / "qv-serveur-XXXXXX").string();
        if (!mkdtemp(modele.data()))
            throw std::runtime_error("mkdtemp");
        Chemin = modele + "/";
    }
    ~TDossierTemporaire() {
        std::error_code ec;
        std::filesystem::remove_all(Chemin, ec);
    }
    TDossierTemporaire(const TDossierTemporaire&) = delete;
    TDossierTemporaire& operator=(const TDossierTemporaire&) = delete;
    std::string Chemin;
};

// A fixture around a publication's server listening on loopback (root "app"), with curl run
// while the test's thread plays the main loop.
template <class TServeur> class TEssaiServeurBoucleLocale : public ::testing::Test {
protected:
    void SetUp() override {
        plateforme::TParametresServiceHttp p;
        p.AdresseEcoute = "127.0.0.1";
        plateforme::DefinirParametresHttp(&p);
        Attente = Creer<TAttenteServices>();
    }
    void TearDown() override {
        if (Serveur)
            Serveur->Arreter(true);
        Serveur = nullptr;
        plateforme::DefinirParametresHttp(nullptr);
    }
    std::string Curl(const std::string& AArguments) { return CurlPendantBoucle(*Attente, AArguments); }
    std::string Url(const std::string& AChemin) const {
        return "'http://127.0.0.1:" + std::to_string(Serveur->GetServeur()->GetPortEcoute()) + "/app/" +
               AChemin + "'";
    }
    static std::string Statut(const std::string& AReponse) { return AReponse.substr(0, 12); }
    static std::string Corps(const std::string& AReponse) {
        const size_t p = AReponse.find("\r\n\r\n");
        return p == std::string::npos ? std::string() : AReponse.substr(p + 4);
    }

    TRef<TAttenteServices> Attente;
    TRef<TServeur> Serveur;
};

} // namespace qv::essai
