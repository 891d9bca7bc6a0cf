// Server messages: a network event becomes one message to every subscriber, HTML when asked; an
// event reported while a message is delivered is dropped; the notification proxy reaches the
// administration peers asynchronously under its flags.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/NotifieursMessages.h"

#include <gtest/gtest.h>

using namespace qv;

namespace essai_notifieurs {

class TAbonneMessages : public TImplemente<TObjetInterfacable, INotificationMessagesServeur> {
public:
    TAbonneMessages() : TImplemente(true) {}
    std::vector<std::string> Messages;
    std::function<void()> PendantMessage;
    void SurAjoutMessage(const std::string& AMessage, const std::string& ATitre, bool AFormatHTML) override {
        Messages.push_back(ATitre + "|" + AMessage + (AFormatHTML ? "|html" : "|texte"));
        if (PendantMessage)
            PendantMessage();
    }
};

class TInvocateurNote : public TImplemente<TObjetInterfacable, IInvocateurService> {
public:
    TInvocateurNote() : TImplemente(true) {}
    std::vector<std::pair<int32_t, uint32_t>> Appels;
    std::vector<bool> Asynchrones;
    uint32_t GetTypeDeClient() override { return 0; }
    bool GetSansReponse() override { return true; }
    IContexteSerialisation* GetContexteSerialisation() override { return nullptr; }
    std::vector<uint8_t> Invoquer(const TGuid&, int32_t AIndiceMethode, std::vector<uint8_t>, uint32_t AAutorisations,
                                  bool AAsynchrone) override {
        Appels.emplace_back(AIndiceMethode, AAutorisations);
        Asynchrones.push_back(AAsynchrone);
        return {};
    }
};

class NotifieursMessages : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesProxies();
        Notifieur = Creer<TNotifieurMessagesServeur>();
        Reseau = Creer<TNotifieurMessagesEvenementsReseau>(TRef<INotifieurMessagesServeur>(Notifieur.Get()));
        Notifieur->GetInvocateur()->Abonner(static_cast<INotificationMessagesServeur*>(Abonne.Get()));
    }
    TRef<TNotifieurMessagesServeur> Notifieur;
    TRef<TNotifieurMessagesEvenementsReseau> Reseau;
    TRef<TAbonneMessages> Abonne = Creer<TAbonneMessages>();
};

TEST_F(NotifieursMessages, LeBit1DesOptionsDemandeLeHTML) {
    const struct {
        int32_t Options;
        const char* Attendu;
    } cas[] = {{0, "T|m|texte"}, {1, "T|m|texte"}, {2, "T|m|html"}, {3, "T|m|html"}, {4, "T|m|texte"}};
    for (const auto& c : cas) {
        Abonne->Messages.clear();
        Reseau->SignalerMessage(7, 8, 9, "m", "T", c.Options);
        EXPECT_EQ(Abonne->Messages, std::vector<std::string>{c.Attendu}) << c.Options;
    }
    EXPECT_FALSE(Reseau->MessageEnAttente());
}

TEST_F(NotifieursMessages, UnEvenementSignalePendantUnMessageEstIgnore) {
    Abonne->PendantMessage = [&] { Reseau->SignalerMessage(0, 0, 0, "second", "T", 0); };
    Reseau->SignalerMessage(0, 0, 0, "premier", "T", 0);
    EXPECT_EQ(Abonne->Messages, std::vector<std::string>{"T|premier|texte"});
    // The flag is cleared afterwards, also when a subscriber raised.
    Abonne->PendantMessage = [] { throw Exception("abonné en échec"); };
    EXPECT_THROW(Reseau->SignalerMessage(0, 0, 0, "échec", "T", 0), Exception);
    Abonne->PendantMessage = nullptr;
    Reseau->SignalerMessage(0, 0, 0, "après", "T", 0);
    EXPECT_EQ(Abonne->Messages.back(), "T|après|texte");
    EXPECT_EQ(Abonne->Messages.size(), 3u);
}

TEST_F(NotifieursMessages, LeProxyDeNotificationVaAuxAdministrateursSansAttendre) {
    TGestionnaireInvocateursMultiplesCS g;
    auto distant = Creer<TInvocateurNote>();
    TDeclProxyNotification::Declarer<TDeclProxyNotificationMessagesServeur>(g, distant.Get());
    EXPECT_EQ(g.TableauProxies(0x80u).size(), 1u);
    EXPECT_TRUE(g.TableauProxies(0x1u).empty());
    TRef<IInvocateurMultipleInterface> i = GetInvocateurInterface<INotificationMessagesServeur>(g);
    Diffuseur<INotificationMessagesServeur>(*i)->SurAjoutMessage("m", "T", true);
    ASSERT_EQ(distant->Appels.size(), 1u);
    EXPECT_EQ(distant->Appels[0].first, 3);
    EXPECT_EQ(distant->Appels[0].second & 0x100u, 0x100u);
    EXPECT_TRUE(distant->Asynchrones[0]);
}

} // namespace essai_notifieurs
