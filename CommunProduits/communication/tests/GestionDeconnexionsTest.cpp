// Disconnection watching: a source identifier watches an image peer; when the image loses that
// identifier, the subscribers are told once per watched image, and every step is journalled. The
// journal's lines and files, the exchange-format trace, and the re-establishment subscribers.
#include "CommunProduits/communication/GestionDeconnexions.h"
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/RetablissementConnexion.h"

#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include "RetablissementEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace qv;
using qv::essai::TDossierTemporaire;

namespace essai_gestion_deconnexions {

const TGuid X = TGuid::Parse("{00000000-0000-0000-0000-0000000000A1}");
const TGuid Y = TGuid::Parse("{00000000-0000-0000-0000-0000000000A2}");
const TGuid Z = TGuid::Parse("{00000000-0000-0000-0000-0000000000A3}");

// Every file of the folder, in name order, as one text.
std::string LireDossier(const std::string& ADossier) {
    std::vector<std::filesystem::path> fichiers;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ADossier, ec))
        fichiers.push_back(e.path());
    std::sort(fichiers.begin(), fichiers.end());
    std::string texte;
    for (const auto& f : fichiers) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        texte += s.str();
    }
    return texte;
}

// The journal's calls, as text.
class TJournalNote : public TImplemente<TObjetInterfacable, IJournalGestionDeconnexions> {
public:
    TJournalNote() : TImplemente(true) {}
    std::vector<std::string> Lignes;
    void TracerDemarrerSurveillance(bool AServeur, const TGuid& ASource, const TGuid& AImage,
                                    const std::string& AInfo) override {
        Lignes.push_back(std::string("demarrer ") + (AServeur ? "S " : "C ") + ASource.ToString() + " " +
                         AImage.ToString() + " " + AInfo);
    }
    void TracerArreterSurveillance(bool, const TGuid& ASource, const TGuid& AImage,
                                   const std::string& AInfo) override {
        Lignes.push_back("arreter " + ASource.ToString() + " " + AImage.ToString() + " " + AInfo);
    }
    void TracerSuppressionIdentifiantImage(const TGuid& AGuid) override {
        Lignes.push_back("suppression " + AGuid.ToString());
    }
    void TracerNotification(const TGuid& AGuid) override {
        Lignes.push_back("notification " + AGuid.ToString());
    }
};

class TAbonneNote : public TImplemente<TObjetInterfacable, IAbonneDeconnexions> {
public:
    TAbonneNote() : TImplemente(true) {}
    bool Echouer = false;
    std::vector<std::pair<TGuid, IInterlocuteur*>> Appels;
    void SurSuppressionIdentifiantImageClient(const TGuid& AId,
                                              TRef<IInterlocuteur> AInterlocuteur) override {
        Appels.emplace_back(AId, AInterlocuteur.Get());
        if (Echouer)
            throw Exception("abonné en échec");
    }
};

class GestionDeconnexions : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesInterlocuteurs();
        Gestion->GetInvocateurAbonnesDeconnexions()->Abonner(
            static_cast<IAbonneDeconnexions*>(Premier.Get()));
        Gestion->GetInvocateurAbonnesDeconnexions()->Abonner(static_cast<IAbonneDeconnexions*>(Second.Get()));
        A->SetIdentifiantsImage({X, Y});
        B->SetIdentifiantsImage({X});
    }
    void TearDown() override {
        Gestion->LibererSurveillances();
        A->Fermer();
        B->Fermer();
    }
    TRef<TJournalNote> Journal = Creer<TJournalNote>();
    TRef<TGestionDeconnexions> Gestion =
        Creer<TGestionDeconnexions>(TRef<IJournalGestionDeconnexions>(Journal.Get()));
    TRef<TAbonneNote> Premier = Creer<TAbonneNote>(), Second = Creer<TAbonneNote>();
    // Two image peers: their identifiers stand for the remote peers.
    TRef<TInterlocuteur> A = Creer<TInterlocuteur>(0x2u), B = Creer<TInterlocuteur>(0x2u);
};

TEST_F(GestionDeconnexions, LaSourceDisparueEstSignaleeUneFoisParImageSurveillee) {
    Gestion->DemarrerSurveillance(X, A.Get(), "session 1");
    Gestion->DemarrerSurveillance(X, B.Get(), "session 2");
    Gestion->DemarrerSurveillance(Y, A.Get(), "session 3");
    EXPECT_EQ(Journal->Lignes[0],
              "demarrer C " + X.ToString() + " " + A->GetIdentifiant().ToString() + " session 1");
    Journal->Lignes.clear();
    // X is gone: every image X watches is told, A and B; the first subscriber fails, the second
    // is told all the same.
    Premier->Echouer = true;
    A->SetIdentifiantsImage({Y});
    ASSERT_EQ(Journal->Lignes.size(), 3u);
    EXPECT_EQ(Journal->Lignes[0], "suppression " + X.ToString());
    std::set<std::string> notifies{Journal->Lignes[1], Journal->Lignes[2]};
    EXPECT_EQ(notifies, (std::set<std::string>{"notification " + A->GetIdentifiant().ToString(),
                                               "notification " + B->GetIdentifiant().ToString()}));
    ASSERT_EQ(Second->Appels.size(), 2u);
    std::set<IInterlocuteur*> images;
    for (const auto& [id, image] : Second->Appels) {
        EXPECT_EQ(id, X);
        images.insert(image);
    }
    EXPECT_EQ(images, (std::set<IInterlocuteur*>{A.Get(), B.Get()}));
    EXPECT_EQ(Premier->Appels.size(), 2u);

    // An identifier nobody watches: one journal line, nobody told.
    Journal->Lignes.clear();
    A->SetIdentifiantsImage({Y, Z});
    A->SetIdentifiantsImage({Y});
    EXPECT_EQ(Journal->Lignes, std::vector<std::string>{"suppression " + Z.ToString()});
    EXPECT_EQ(Second->Appels.size(), 2u);
    // Y watches A only.
    A->SetIdentifiantsImage({});
    ASSERT_EQ(Second->Appels.size(), 3u);
    EXPECT_EQ(Second->Appels[2], std::make_pair(Y, static_cast<IInterlocuteur*>(A.Get())));
}

TEST_F(GestionDeconnexions, DeuxSurveillancesDemandentDeuxArrets) {
    Gestion->DemarrerSurveillance(X, A.Get(), "un");
    Gestion->DemarrerSurveillance(X, A.Get(), "deux");
    // Not watched: only the journal line.
    Gestion->ArreterSurveillance(Z, A->GetIdentifiant(), "inconnu");
    Gestion->ArreterSurveillance(X, B->GetIdentifiant(), "inconnu");
    EXPECT_EQ(Journal->Lignes.size(), 4u);
    Gestion->ArreterSurveillance(X, A->GetIdentifiant(), "fin un");
    A->SetIdentifiantsImage({Y});
    EXPECT_EQ(Second->Appels.size(), 1u);
    Gestion->ArreterSurveillance(X, A->GetIdentifiant(), "fin deux");
    // Unsubscribed from the image: the journal no longer hears of it.
    Journal->Lignes.clear();
    A->SetIdentifiantsImage({X, Y});
    A->SetIdentifiantsImage({Y});
    EXPECT_TRUE(Journal->Lignes.empty());
    EXPECT_EQ(Second->Appels.size(), 1u);
}

TEST_F(GestionDeconnexions, LibererLesSurveillancesDesabonneDeChaqueImage) {
    Gestion->DemarrerSurveillance(X, A.Get(), "un");
    Gestion->DemarrerSurveillance(X, B.Get(), "deux");
    Gestion->LibererSurveillances();
    Journal->Lignes.clear();
    A->SetIdentifiantsImage({});
    B->SetIdentifiantsImage({});
    EXPECT_TRUE(Journal->Lignes.empty());
    EXPECT_TRUE(Second->Appels.empty());
    // Watching again after a release works.
    A->SetIdentifiantsImage({X});
    Gestion->DemarrerSurveillance(X, A.Get(), "trois");
    A->SetIdentifiantsImage({});
    EXPECT_EQ(Second->Appels.size(), 1u);
}

TEST(JournalGestionDeconnexions, LignesDansLeDossierDuJournal) {
    TDossierTemporaire d;
    auto journal = Creer<TJournalGestionDeconnexions>(d.Chemin());
    EXPECT_EQ(journal->GetNom(), "DebugDeconnexions");
    EXPECT_EQ(journal->TailleMaxMo(), 5u);
    TRef<IJournalGestionDeconnexions> j = Supports<IJournalGestionDeconnexions>(journal->CommeInterface());
    ASSERT_TRUE(j);
    const std::string dossier = d.Chemin() + "/Journaux/GestionDeconnexions";
    // Off until activated.
    j->TracerNotification(X);
    EXPECT_EQ(LireDossier(dossier), "");
    journal->Activer(1);
    j->TracerDemarrerSurveillance(false, X, Y, "pour une session");
    j->TracerArreterSurveillance(true, X, Y, "fin");
    j->TracerSuppressionIdentifiantImage(Z);
    j->TracerNotification(TGuid());
    const std::string texte = LireDossier(dossier);
    const std::string attendues[] = {
        "Trace activée\r\n",
        " : TGestionDeconnexions.TAbonneInterlocuteursClient.DemarrerSurveillance (de \"" + X.ToString() +
            "\" sur l'interlocuteur \"" + Y.ToString() + "\") pour une session\r\n",
        " : TGestionDeconnexions.TAbonneInterlocuteursServeur.ArreterSurveillance (de \"" + X.ToString() +
            "\" sur l'interlocuteur \"" + Y.ToString() + "\") fin\r\n",
        " : TGestionDeconnexions.TAbonneInterlocuteurClient.SurSuppressionIdentifiantImage (" + Z.ToString() +
            ")\r\n",
        " :   --> Notification pour interlocuteur {00000000-0000-0000-0000-000000000000}\r\n",
    };
    size_t position = 0;
    for (const std::string& ligne : attendues) {
        const size_t p = texte.find(ligne, position);
        ASSERT_NE(p, std::string::npos) << ligne << "\n" << texte;
        position = p + ligne.size();
    }
    EXPECT_EQ(position, texte.size());
    // A dated ".log" file.
    ASSERT_EQ(
        std::distance(std::filesystem::directory_iterator(dossier), std::filesystem::directory_iterator()),
        1);
    EXPECT_EQ(std::filesystem::directory_iterator(dossier)->path().extension(), ".log");
}

TEST(TraceFormatEchanges, SeparateurALActivationDuClient) {
    TDossierTemporaire d;
    const std::string fichier = d.Chemin() + "/format.txt";
    auto trace = std::make_unique<TTraceFormatEchangesClientTCP>(fichier);
    EXPECT_EQ(TTraceSimple::Trouver(NomTraceFormatEchangesClient), trace.get());
    TTraceSimple::Activer(NomTraceFormatEchangesClient, 1);
    trace->Desactiver();
    std::ifstream in(fichier, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string texte = s.str();
    const size_t active = texte.find("Trace activée (1).");
    const size_t tirets = texte.find(std::string(45, '-'));
    const size_t desactivee = texte.find("Trace désactivée.");
    ASSERT_NE(active, std::string::npos) << texte;
    ASSERT_NE(tirets, std::string::npos) << texte;
    ASSERT_NE(desactivee, std::string::npos) << texte;
    EXPECT_LT(active, tirets);
    EXPECT_LT(tirets, desactivee);
    EXPECT_EQ(texte.find(std::string(45, '-'), tirets + 45), std::string::npos);
    EXPECT_EQ(texte.find(std::string(46, '-')), std::string::npos);
}

TEST(AbonneGestionRetablissementConnexion, AbonneALaCreationJusquADesabonner) {
    DeclarerProxyAppelant<IAbonneGestionRetablissementConnexion_,
                          TProxyAbonneGestionRetablissementConnexion>();
    // Without invoker: subscribed nowhere, Desabonner does nothing.
    auto seul = Creer<::essai::TAbonneRetablissementNote>(TRef<IInvocateurMultipleInterface>());
    seul->Desabonner();
    TRef<IInvocateurMultipleInterface> invocateur =
        CreerInvocateurMultiple<IAbonneGestionRetablissementConnexion_>(geiPoursuivre);
    auto abonne = Creer<::essai::TAbonneRetablissementNote>(invocateur);
    EXPECT_EQ(invocateur->NbAbonnes(), 1);
    auto d = Diffuseur<IAbonneGestionRetablissementConnexion_>(*invocateur);
    d->SurEntreeModeRetablissementConnexion(Creer<TInfosRetablissementConnexion>(), 90);
    d->SurSortieModeRetablissementConnexion(RSMRC_AbandonUtilisateur, {});
    abonne->Desabonner();
    d->SurSortieModeRetablissementConnexion(RSMRC_Connecte, {});
    EXPECT_EQ(abonne->Evenements, (std::vector<std::string>{"entree 90", "sortie 2"}));
    EXPECT_EQ(invocateur->NbAbonnes(), 0);
}

} // namespace essai_gestion_deconnexions
