// The channel sequencer over real local sockets: framing, delivery, writes, closing, and peers
// that send garbage, truncated frames or oversized lengths.
#include "CommunProduits/communication/ThreadCommunication.h"
#include "CommunProduits/communication/TubesNommes.h"
#include "CommunProduits/communication/tests/AbonneEssai.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace qv;
using namespace qv::essai;

namespace {

std::string NomTubeEssai(const char* ANom) {
    return std::string("\\\\.\\pipe\\Vantrel\\essais\\") + ANom + "\\" + std::to_string(getpid());
}

// A client of our own on the pipe's socket, speaking raw bytes.
class TClientBrut {
public:
    TClientBrut(const std::string& ANomTube, int AType = SOCK_STREAM) {
        std::string chemin;
        EXPECT_EQ(plateforme::CheminTubeNomme(ANomTube, chemin), 0);
        FFd = socket(AF_UNIX, AType | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, chemin.data(), chemin.size());
        EXPECT_EQ(connect(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << strerror(errno);
    }
    ~TClientBrut() { Fermer(); }
    void Fermer() {
        if (FFd >= 0)
            close(FFd);
        FFd = -1;
    }
    void Envoyer(std::span<const uint8_t> A) { ASSERT_EQ(send(FFd, A.data(), A.size(), MSG_NOSIGNAL), ssize_t(A.size())); }
    // Reads exactly ATaille bytes (30 s at most).
    std::vector<uint8_t> Lire(size_t ATaille) {
        std::vector<uint8_t> r;
        while (r.size() < ATaille) {
            pollfd p{FFd, POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0)
                break;
            uint8_t t[4096];
            const ssize_t n = recv(FFd, t, std::min(sizeof t, ATaille - r.size()), 0);
            if (n <= 0)
                break;
            r.insert(r.end(), t, t + n);
        }
        return r;
    }
    // True once the other side closed (30 s at most).
    bool AttendreFermeture() {
        for (;;) {
            pollfd p{FFd, POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0)
                return false;
            uint8_t t[4096];
            const ssize_t n = recv(FFd, t, sizeof t, 0);
            if (n <= 0)
                return true;
        }
    }

private:
    int FFd = -1;
};

struct TServeurEssai {
    TRef<TAbonneEssai> Abonne = Creer<TAbonneEssai>();
    TRef<TPointDAttacheServeurTubesNommes> PointDAttache;
    std::unique_ptr<TThreadCommunication> Thread;

    TServeurEssai(const std::string& ANom, uint32_t AModeDonnees = 0) {
        PointDAttache = Creer<TPointDAttacheServeurTubesNommes>(ANom, cTubeAccesDuplex | cTubeOverlapped, AModeDonnees);
        Thread = std::make_unique<TThreadCommunication>(PointDAttache.Get(), Abonne.Get(), true);
        Thread->Demarrer();
        EXPECT_TRUE(Abonne->AttendreGenre("activation"));
    }
    ~TServeurEssai() {
        Thread->DemanderArret(true);
        EXPECT_FALSE(Thread->Attendre());
        EXPECT_TRUE(Abonne->AttendreGenre("desactivation"));
    }
    TCanalCommunication AttendreCanal(size_t ANumero) {
        EXPECT_TRUE(Abonne->AttendreGenre("ouverture", ANumero));
        return Abonne->DeGenre("ouverture").at(ANumero - 1).Canal;
    }
};

} // namespace

TEST(EnTeteFlux, OctetsFixesDeLEnTete) {
    const std::vector<uint8_t> attendu = {0x51, 0x56, 0x43, 0x41, 0x4E, 0x41, 0x4C, 0x01, // signature
                                          0xD5, 0xB4, 0x0E, 0x8E, 0x00, 0x00, 0x00, 0x00, // 3 x multiplier
                                          'a', 'b', 'c'};
    EXPECT_EQ(EncapsulerMessage(Octets("abc")), attendu);
    const std::vector<uint8_t> vide = EncapsulerMessage({});
    EXPECT_EQ(vide.size(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(vide.begin() + 8, vide.end()), std::vector<uint8_t>(8, 0));
}

TEST(EnTeteFlux, ExtractionDesMessages) {
    std::vector<uint8_t> flux = EncapsulerMessage(Octets("un"));
    const std::vector<uint8_t> second = EncapsulerMessage(Octets("deux"));
    flux.insert(flux.end(), second.begin(), second.end());
    size_t position = 0;
    std::vector<uint8_t> message;
    uint32_t suivante = 0;
    ASSERT_EQ(ExtraireMessage(flux, position, message, suivante), TypeResultatExtraction::Message);
    EXPECT_EQ(message, Octets("un"));
    ASSERT_EQ(ExtraireMessage(flux, position, message, suivante), TypeResultatExtraction::Message);
    EXPECT_EQ(message, Octets("deux"));
    EXPECT_EQ(position, flux.size());
    EXPECT_EQ(ExtraireMessage(flux, position, message, suivante), TypeResultatExtraction::Aucun);

    struct TCas {
        const char* Nom;
        std::vector<uint8_t> Donnees;
        TypeResultatExtraction Resultat;
        uint32_t TailleSuivante;
    };
    auto entete = [](uint64_t AEchelle, uint64_t ASignature = SignatureFlux()) {
        std::vector<uint8_t> e(16);
        for (int k = 0; k < 8; ++k) {
            e[k] = uint8_t(ASignature >> (8 * k));
            e[8 + k] = uint8_t(AEchelle >> (8 * k));
        }
        return e;
    };
    std::vector<uint8_t> entetePlusUn = entete(20000 * MultiplicateurTailleFlux);
    entetePlusUn.push_back(0);
    std::vector<uint8_t> gros = entete(uint64_t(3000000) * MultiplicateurTailleFlux);
    gros.push_back(0);
    std::vector<uint8_t> tropGros = entete(uint64_t(cTailleMaxMessageCanal + 1) * MultiplicateurTailleFlux);
    tropGros.push_back(0);
    std::vector<uint8_t> negatif = entete(uint64_t(0x80000000u) * MultiplicateurTailleFlux);
    negatif.push_back(0);
    std::vector<uint8_t> nonMultiple = entete(MultiplicateurTailleFlux + 1);
    nonMultiple.push_back(0);
    std::vector<uint8_t> signature = entete(MultiplicateurTailleFlux, 0x1122334455667788ull);
    signature.push_back(0);
    const std::vector<TCas> cas = {
        {"en-tete seul", entete(0), TypeResultatExtraction::Aucun, 7},
        {"moitie d'en-tete", std::vector<uint8_t>(entetePlusUn.begin(), entetePlusUn.begin() + 9),
         TypeResultatExtraction::Aucun, 7},
        {"message partiel", entetePlusUn, TypeResultatExtraction::Aucun, 32768},
        {"lecture bornee", gros, TypeResultatExtraction::Aucun, cTailleLectureMaxCanal},
        {"longueur au-dela du maximum", tropGros, TypeResultatExtraction::Corrompu, 7},
        {"longueur negative", negatif, TypeResultatExtraction::Corrompu, 7},
        {"taille non multiple", nonMultiple, TypeResultatExtraction::Corrompu, 7},
        {"mauvaise signature", signature, TypeResultatExtraction::Corrompu, 7},
    };
    for (const TCas& c : cas) {
        size_t p = 0;
        uint32_t taille = 7;
        EXPECT_EQ(ExtraireMessage(c.Donnees, p, message, taille), c.Resultat) << c.Nom;
        EXPECT_EQ(taille, c.TailleSuivante) << c.Nom;
        EXPECT_EQ(p, 0u) << c.Nom;
    }
    // An empty payload is a message as soon as a byte follows its header.
    std::vector<uint8_t> videPuisOctet = EncapsulerMessage({});
    videPuisOctet.push_back(0x51);
    size_t p = 0;
    EXPECT_EQ(ExtraireMessage(videPuisOctet, p, message, suivante), TypeResultatExtraction::Message);
    EXPECT_TRUE(message.empty());
    EXPECT_EQ(p, 16u);
}

TEST(SequenceurCommunication, MessagesEncadresRecusEnOrdreEtEcritureSignalee) {
    TServeurEssai serveur(NomTubeEssai("ordre"));
    TClientBrut client(NomTubeEssai("ordre"));
    const TCanalCommunication canal = serveur.AttendreCanal(1);
    const auto ouverture = serveur.Abonne->DeGenre("ouverture").at(0);
    EXPECT_NE(ouverture.Texte.find("\"type\":\"namedpipe\",\"role\":\"server\",\"name\":\"\\\\\\\\.\\\\pipe\\\\Vantrel"),
              std::string::npos)
        << ouverture.Texte;

    // Two messages in one write, then a header split from its payload.
    std::vector<uint8_t> deux = EncapsulerMessage(Octets("premier"));
    const std::vector<uint8_t> b = EncapsulerMessage(Octets("second"));
    deux.insert(deux.end(), b.begin(), b.end());
    client.Envoyer(deux);
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("reception", 2));
    const std::vector<uint8_t> troisieme = EncapsulerMessage(std::vector<uint8_t>(50000, 7));
    client.Envoyer(std::span(troisieme).first(10));
    client.Envoyer(std::span(troisieme).subspan(10));
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("reception", 3));
    const auto recus = serveur.Abonne->DeGenre("reception");
    EXPECT_EQ(recus[0].Donnees, Octets("premier"));
    EXPECT_EQ(recus[1].Donnees, Octets("second"));
    EXPECT_EQ(recus[2].Donnees, std::vector<uint8_t>(50000, 7));

    serveur.Thread->DemanderEnvoiDonnees(canal, Octets("reponse"), 5);
    serveur.Thread->DemanderEnvoiDonnees(canal, Octets("sans id"), 0);
    EXPECT_EQ(client.Lire(16 + 7), EncapsulerMessage(Octets("reponse")));
    EXPECT_EQ(client.Lire(16 + 7), EncapsulerMessage(Octets("sans id")));
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("envoi"));
    const auto envois = serveur.Abonne->DeGenre("envoi");
    ASSERT_EQ(envois.size(), 1u);
    EXPECT_EQ(envois[0].IdEchange, 5);

    // The client leaves: the channel closes without an error.
    client.Fermer();
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("fermeture"));
    EXPECT_TRUE(serveur.Abonne->DeGenre("erreur").empty());
    serveur.Thread->DemanderEnvoiDonnees(canal, Octets("trop tard"), 0);
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("erreur"));
    EXPECT_EQ(serveur.Abonne->DeGenre("erreur")[0].Texte, SCanalFermeInaccessible);
}

TEST(SequenceurCommunication, UnPairQuiEnvoieNimporteQuoiEstDeconnecteSansGenerLesAutres) {
    TServeurEssai serveur(NomTubeEssai("mauvais"));
    TClientBrut sain(NomTubeEssai("mauvais"));
    const TCanalCommunication canalSain = serveur.AttendreCanal(1);

    struct TCas {
        const char* Nom;
        std::vector<uint8_t> Octets;
    };
    std::vector<uint8_t> tropLong = EncapsulerMessage({});
    const uint64_t echelle = uint64_t(0x7FFFFFFF) * MultiplicateurTailleFlux;
    for (int k = 0; k < 8; ++k)
        tropLong[8 + k] = uint8_t(echelle >> (8 * k));
    tropLong.push_back(1);
    std::vector<uint8_t> bruit(64);
    for (size_t k = 0; k < bruit.size(); ++k)
        bruit[k] = uint8_t(k * 37 + 11);
    const std::vector<TCas> cas = {{"bruit", bruit}, {"longueur demesuree", tropLong}};
    size_t numero = 1;
    for (const TCas& c : cas) {
        TClientBrut mauvais(NomTubeEssai("mauvais"));
        const TCanalCommunication canal = serveur.AttendreCanal(++numero);
        mauvais.Envoyer(c.Octets);
        EXPECT_TRUE(mauvais.AttendreFermeture()) << c.Nom;
        ASSERT_TRUE(serveur.Abonne->Attendre([&](const auto& E) {
            for (const auto& e : E)
                if (e.Genre == "fermeture" && e.Canal == canal)
                    return true;
            return false;
        })) << c.Nom;
        bool signale = false;
        for (const auto& e : serveur.Abonne->DeGenre("erreur"))
            signale |= e.Canal == canal && e.Texte == SEnTeteMessageIncorrect && e.Gravite == gecIncompatibilite;
        EXPECT_TRUE(signale) << c.Nom;
    }
    // A frame cut short by its sender's leaving is never delivered.
    {
        TClientBrut tronque(NomTubeEssai("mauvais"));
        const TCanalCommunication canal = serveur.AttendreCanal(++numero);
        const std::vector<uint8_t> trame = EncapsulerMessage(Octets("incomplet"));
        tronque.Envoyer(std::span(trame).first(trame.size() - 2));
        tronque.Fermer();
        ASSERT_TRUE(serveur.Abonne->Attendre([&](const auto& E) {
            for (const auto& e : E)
                if (e.Genre == "fermeture" && e.Canal == canal)
                    return true;
            return false;
        }));
    }
    EXPECT_TRUE(serveur.Abonne->DeGenre("reception").empty());
    // The well-behaved client still talks.
    sain.Envoyer(EncapsulerMessage(Octets("toujours la")));
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("reception"));
    EXPECT_EQ(serveur.Abonne->DeGenre("reception")[0].Canal, canalSain);
    serveur.Thread->DemanderEnvoiDonnees(canalSain, Octets("ok"), 0);
    EXPECT_EQ(sain.Lire(18), EncapsulerMessage(Octets("ok")));
}

TEST(SequenceurCommunication, TroisClientsOntChacunLeurCanal) {
    TServeurEssai serveur(NomTubeEssai("trois"));
    std::vector<std::unique_ptr<TClientBrut>> clients;
    for (int k = 0; k < 3; ++k)
        clients.push_back(std::make_unique<TClientBrut>(NomTubeEssai("trois")));
    serveur.AttendreCanal(3);
    for (int k = 0; k < 3; ++k)
        clients[size_t(k)]->Envoyer(EncapsulerMessage(std::vector<uint8_t>(1, uint8_t(k))));
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("reception", 3));
    std::set<TCanalCommunication> canaux;
    for (const auto& e : serveur.Abonne->DeGenre("reception"))
        canaux.insert(e.Canal);
    EXPECT_EQ(canaux.size(), 3u);
    // Two openings still wait besides the three channels.
    EXPECT_EQ(serveur.PointDAttache->Moteur().NbCanaux(), 5u);

    // A packet of no pending operation is traced, and changes nothing.
    plateforme::TOverlapped inconnu;
    serveur.Thread->Sequenceur().SignalerPtrOverlapped(&inconnu);
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("trace"));
    EXPECT_EQ(serveur.Abonne->DeGenre("trace")[0].Texte, STraceSignalementInattendu);
    clients[0]->Envoyer(EncapsulerMessage(Octets("encore")));
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("reception", 4));
}

TEST(SequenceurCommunication, ModeMessageEntreUnClientEtUnServeurDuSysteme) {
    TServeurEssai serveur(NomTubeEssai("messages"), cTubeTypeMessage);
    auto abonneClient = Creer<TAbonneEssai>();
    auto pointClient = Creer<TPointDAttacheClientTubeNomme>(NomTubeEssai("messages"), 0xC0000000u, cTubeLectureMessage);
    TThreadCommunication client(pointClient.Get(), abonneClient.Get(), true);
    EXPECT_FALSE(client.Sequenceur().EncapsulerMessages());
    client.Demarrer();
    ASSERT_TRUE(abonneClient->AttendreGenre("ouverture"));
    const TCanalCommunication canalClient = abonneClient->DeGenre("ouverture")[0].Canal;
    EXPECT_NE(abonneClient->DeGenre("ouverture")[0].Texte.find("\"role\":\"client\""), std::string::npos);
    const TCanalCommunication canalServeur = serveur.AttendreCanal(1);

    std::vector<uint8_t> long_(40000);
    for (size_t k = 0; k < long_.size(); ++k)
        long_[k] = uint8_t(k % 251);
    client.DemanderEnvoiDonnees(canalClient, long_, 3);
    client.DemanderEnvoiDonnees(canalClient, Octets("court"), 0);
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("reception", 2));
    EXPECT_EQ(serveur.Abonne->DeGenre("reception")[0].Donnees, long_);
    EXPECT_EQ(serveur.Abonne->DeGenre("reception")[1].Donnees, Octets("court"));
    serveur.Thread->DemanderEnvoiDonnees(canalServeur, Octets("retour"), 0);
    ASSERT_TRUE(abonneClient->AttendreGenre("reception"));
    EXPECT_EQ(abonneClient->DeGenre("reception")[0].Donnees, Octets("retour"));

    // The server closes: the client's service ends by itself.
    serveur.Thread->DemanderFermetureCanal(canalServeur, "", gecPonctuelle);
    ASSERT_TRUE(abonneClient->AttendreGenre("desactivation"));
    EXPECT_FALSE(client.Attendre());
}

TEST(SequenceurCommunication, ClientSansServeurEtPointDAttacheDejaUtilise) {
    auto abonne = Creer<TAbonneEssai>();
    auto point = Creer<TPointDAttacheClientTubeNomme>(NomTubeEssai("absent"), 0xC0000000u, 0);
    TThreadCommunication client(point.Get(), abonne.Get(), true);
    EXPECT_THROW(TThreadCommunication(point.Get(), abonne.Get(), true), Exception);
    client.Demarrer();
    ASSERT_TRUE(abonne->AttendreGenre("desactivation"));
    const auto erreurs = abonne->DeGenre("erreur");
    ASSERT_EQ(erreurs.size(), 1u);
    EXPECT_EQ(erreurs[0].Texte.rfind("Erreur de connexion (0x00000002) : ", 0), 0u) << erreurs[0].Texte;

    // A name another live server holds cannot be served twice.
    TServeurEssai premier(NomTubeEssai("double"));
    auto abonneSecond = Creer<TAbonneEssai>();
    auto pointSecond = Creer<TPointDAttacheServeurTubesNommes>(NomTubeEssai("double"), cTubeAccesDuplex, 0);
    TThreadCommunication second(pointSecond.Get(), abonneSecond.Get(), true);
    second.Demarrer();
    ASSERT_TRUE(abonneSecond->AttendreGenre("desactivation"));
    EXPECT_EQ(abonneSecond->DeGenre("erreur").at(0).Texte.rfind("Communication impossible (0x000000E7)", 0), 0u);
    EXPECT_EQ(abonneSecond->DeGenre("activation").size(), 0u);
}

TEST(SequenceurCommunication, ArretNonForceGardeLeCanalDontUneEcritureAttend) {
    TServeurEssai serveur(NomTubeEssai("arret"));
    TClientBrut client(NomTubeEssai("arret"));
    TClientBrut autre(NomTubeEssai("arret"));
    const TCanalCommunication canal = serveur.AttendreCanal(1);
    const TCanalCommunication canalAutre = serveur.AttendreCanal(2);
    ASSERT_TRUE(serveur.PointDAttache->Moteur().DefinirTaillesTampons(canal, 0, 4096));
    // Far more than the socket buffers hold while the client reads nothing: the write stays pending.
    serveur.Thread->DemanderEnvoiDonnees(canal, std::vector<uint8_t>(8 << 20, 1), 9);
    serveur.Thread->DemanderArret(false);
    ASSERT_TRUE(serveur.Abonne->AttendreGenre("fermeture", 1));
    EXPECT_TRUE(autre.AttendreFermeture());
    ASSERT_TRUE(serveur.Abonne->Attendre([&](const auto& E) {
        for (const auto& e : E)
            if (e.Genre == "fermeture" && e.Canal == canalAutre)
                return true;
        return false;
    }));
    for (const auto& f : serveur.Abonne->DeGenre("fermeture"))
        EXPECT_NE(f.Canal, canal);
    EXPECT_FALSE(serveur.Thread->Termine());
}

TEST(ThreadCommunication, EnvoisJamaisFaitsSignalesAlaDestruction) {
    auto abonne = Creer<TAbonneEssai>();
    auto point = Creer<TPointDAttacheServeurTubesNommes>(NomTubeEssai("jamais"), cTubeAccesDuplex, 0);
    {
        TThreadCommunication thread(point.Get(), abonne.Get(), true);
        thread.DemanderEnvoiDonnees(42, Octets("sans suite"), 0);
        thread.DemanderEnvoiDonnees(42, Octets("attendu"), 7);
        thread.DemanderArret(false);
    }
    const auto erreurs = abonne->DeGenre("erreur");
    ASSERT_EQ(erreurs.size(), 1u);
    EXPECT_EQ(erreurs[0].Texte, SCommunicationInterrompue);
    EXPECT_EQ(erreurs[0].Canal, 42u);
    EXPECT_EQ(erreurs[0].Gravite, gecPonctuelle);
    // The attach point is free again.
    EXPECT_NO_THROW(TThreadCommunication(point.Get(), abonne.Get(), true));
}
