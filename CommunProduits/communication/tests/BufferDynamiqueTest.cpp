// The byte buffer of the older TCP link: reads spanning blocks, saved positions restored or
// released, reads that cannot be satisfied, and socket reads and writes by pieces.
#include "CommunProduits/communication/BufferDynamique.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace qv;

namespace essai_buffer {

std::string Lire(TBufferDynamique& ABuffer, size_t ANombre) {
    std::string s(ANombre, '\0');
    if (!ABuffer.Get(s.data(), ANombre))
        return "<échec>";
    return s;
}

TEST(BufferDynamique, LectureAChevalSurLesBlocs) {
    TBufferDynamique b;
    b.Put("abc", 3);
    b.Put("defgh", 5);
    b.Put("", 0);
    EXPECT_EQ(b.GetSize(), 8u);
    EXPECT_EQ(Lire(b, 4), "abcd");
    EXPECT_EQ(b.GetSize(), 4u);
    // More than is unread: refused, nothing consumed.
    EXPECT_EQ(Lire(b, 5), "<échec>");
    EXPECT_EQ(b.GetSize(), 4u);
    EXPECT_EQ(Lire(b, 4), "efgh");
    EXPECT_TRUE(b.EstVide());
    // Appended after everything was read: the next unread bytes.
    b.Put("ij", 2);
    EXPECT_EQ(Lire(b, 2), "ij");
}

TEST(BufferDynamique, SauvegardeRestaureeOuLiberee) {
    TBufferDynamique b;
    b.Put("abc", 3);
    b.Put("defgh", 5);
    b.Sauver();
    EXPECT_EQ(Lire(b, 6), "abcdef");
    b.Restaurer();
    EXPECT_EQ(b.GetSize(), 8u);
    // A message still incomplete: back to its start, then completed by a later append.
    b.Sauver();
    EXPECT_EQ(Lire(b, 8), "abcdefgh");
    EXPECT_EQ(Lire(b, 1), "<échec>");
    b.Restaurer();
    b.Put("i", 1);
    b.Sauver();
    EXPECT_EQ(Lire(b, 9), "abcdefghi");
    b.ReInitSauvegarde();
    EXPECT_TRUE(b.EstVide());
    EXPECT_EQ(b.GetSize(), 0u);
    // A save taken with nothing unread resumes at what arrives afterwards.
    b.Sauver();
    b.Put("xy", 2);
    EXPECT_EQ(Lire(b, 2), "xy");
    b.Restaurer();
    EXPECT_EQ(Lire(b, 2), "xy");
    b.Clear();
    EXPECT_TRUE(b.EstVide());
}

TEST(BufferDynamique, CompteDeReferences) {
    auto* b = new TBufferDynamique;
    b->AddRef();
    EXPECT_FALSE(b->ReleaseRef());
    EXPECT_TRUE(b->ReleaseRef()); // freed
}

// Accepts at most Limite bytes per send; records what it got.
class TSocketLimitee : public ISocketOctets {
public:
    explicit TSocketLimitee(int64_t ALimite) : Limite(ALimite) {}
    int64_t Limite;
    std::string Recu;
    std::vector<size_t> Envois;
    int64_t OctetsEnAttente() override { return 0; }
    int64_t Recevoir(uint8_t*, size_t) override { return -1; }
    int64_t Envoyer(const uint8_t* ADonnees, size_t ATaille) override {
        Envois.push_back(ATaille);
        const size_t n = std::min<size_t>(ATaille, static_cast<size_t>(Limite));
        Recu.append(reinterpret_cast<const char*>(ADonnees), n);
        return static_cast<int64_t>(n);
    }
};

TEST(BufferDynamique, EcritureParMorceauxArreteeAuPremierEnvoiPartiel) {
    std::string donnees;
    for (int k = 0; k < 3000; ++k)
        donnees += static_cast<char>('a' + k % 26);
    TBufferDynamique b;
    b.Put(donnees.data(), donnees.size());
    TSocketLimitee partielle(100);
    EXPECT_TRUE(b.EcrireSocket(partielle));
    EXPECT_EQ(partielle.Envois, std::vector<size_t>{1024});
    EXPECT_EQ(partielle.Recu, donnees.substr(0, 100));
    EXPECT_EQ(b.GetSize(), donnees.size() - 100);
    TSocketLimitee complete(1 << 20);
    b.EcrireSocket(complete);
    EXPECT_EQ(complete.Envois, (std::vector<size_t>{1024, 1024, 852}));
    EXPECT_EQ(partielle.Recu + complete.Recu, donnees);
    EXPECT_TRUE(b.EstVide());
}

TEST(BufferDynamique, AllerRetourParUneVraieSocket) {
    int fd[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
    TSocketDescripteur emetteur(fd[0]), recepteur(fd[1]);
    TBufferDynamique sortie, entree;
    EXPECT_FALSE(entree.LireSocket(recepteur));
    const std::string message = std::string(2500, 'm') + "fin";
    sortie.Put(message.data(), message.size());
    sortie.EcrireSocket(emetteur);
    EXPECT_TRUE(sortie.EstVide());
    // A stream socket may deliver in pieces: read until the whole message is there.
    for (int k = 0; k < 10000 && entree.GetSize() < message.size(); ++k)
        if (!entree.LireSocket(recepteur))
            usleep(1000);
    EXPECT_EQ(Lire(entree, message.size()), message);
    close(fd[0]);
    close(fd[1]);
}

} // namespace essai_buffer
