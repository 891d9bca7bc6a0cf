// The notification centre of a page: the sections that hold notifications, in the centre's order,
// each notification filled by the caller, and the clicks on a notification or its button.
#include "web-server/sessions/CentraleNotificationsHttp.h"

#include "web-server/core/ErreursRequeteHttp.h"
#include "web-server/sessions/NotificationsSessionHttp.h"
#include "web-server/sessions/tests/BouclageSessionsEssai.h"

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

class CentraleNotifications : public SessionSeuleEssai<TSessionEssai, 4242> {
protected:
    void SetUp() override {
        SessionSeuleEssai::SetUp();
        AjouterSecuriteEssai(*Session);
        Session->SetNumeroUtilisateur(3);
        Session->AuthentifierSession();
        Notifications = &TNotificationsSessionHttp::DeSession(*Session);
        Notifications->Activer();
    }
    void Ajouter(uint8_t AGenre, uint32_t ANumero, bool AAvecBouton, bool AAvecClic) {
        Notifications->AjouterNotification(
            AGenre, ANumero, "Titre <" + std::to_string(ANumero) + ">", "message", 46000.5, 0, abnFermer, false,
            AAvecBouton ? std::function<void()>([this, ANumero] { Boutons.push_back(ANumero); }) : nullptr,
            AAvecClic ? std::function<void()>([this, ANumero] { Clics.push_back(ANumero); }) : nullptr,
            sceBaseProduit);
    }
    // The reply to a request of these parameters ("data"), or the exception's message.
    std::string Repondre(const std::string& AData, bool AGarderTout = true) {
        auto enveloppe = TParametresAppelFonction::Lire(R"({"id":"Notifs","dataSec":{"data":)" + AData + "}}", 16);
        TParametresHttpRequeteCP p(Session, enveloppe.get(), 0);
        TUtilitaireHttpCentraleNotificationsCP centrale(Creer<TJournalEssai>("ExceptionsHttp"));
        try {
            centrale.ConstruireReponse(p, [&](TParametresHttpRequeteCP&, TNotificationsSessionHttp& n,
                                              const TNotificationProps& ANotif, TTableauJson& AListe, TObjetJson&) {
                EXPECT_EQ(&n, Notifications);
                if (!AGarderTout && ANotif.Numero % 2)
                    return;
                auto o = std::make_unique<TObjetJson>();
                TUtilitaireHttpCentraleNotificationsCP::RemplirNotif(*o, ANotif);
                AListe.Ajouter(std::move(o));
            });
        } catch (const EExceptionRequeteHttp& e) {
            return std::string("! ") + e.what();
        }
        return TexteJson(p.JSONReponse());
    }
    std::string Identifiant(uint8_t AGenre, uint32_t ANumero) {
        return Notifications->IdentifiantNotification(AGenre, ANumero);
    }

    TNotificationsSessionHttp* Notifications = nullptr;
    std::vector<uint32_t> Boutons, Clics;
};

} // namespace

TEST_F(CentraleNotifications, SectionsDansLOrdreDuCentreEtSansLesVides) {
    Ajouter(GNotifApp_Devoir, 1, true, false);
    Ajouter(GNotifApp_Securite, 2, false, true);
    Ajouter(GNotifApp_Securite, 4, false, false);
    const std::string r = Repondre("{}");
    const auto securite = static_cast<size_t>(SectionDeGenreNotification(GNotifApp_Securite));
    const auto devoir = static_cast<size_t>(SectionDeGenreNotification(GNotifApp_Devoir));
    ASSERT_NE(securite, devoir);
    auto o = LireObjetJsonEchange(r, 16);
    ASSERT_TRUE(o) << r;
    int64_t n = 0;
    EXPECT_TRUE(EntierMembre(*o, "nbNotifs", n));
    EXPECT_EQ(n, 3);
    // The sections as a list of elements (typed value 24), in the enumeration's order.
    const TValeurJson* liste = ObjetMembre(*o, "liste") ? ObjetMembre(*o, "liste")->Trouver("V") : nullptr;
    ASSERT_TRUE(liste && liste->Type() == TypeValeurJson::Tableau) << r;
    const auto& sections = static_cast<const TTableauJson&>(*liste);
    ASSERT_EQ(sections.Nombre(), 2u) << r;
    const size_t premiere = std::min(securite, devoir);
    const auto& s0 = static_cast<const TObjetJson&>(sections.Element(0));
    EXPECT_EQ(TexteMembre(s0, "L"), InfosSections()[premiere].TitleCaption);
    const char* noms[CNombreSections] = {"secSecurite",      "secAdministration", "secMessagerie", "secCommercial",
                                         "secMesInformations", "secPeriscolaire", "secForum", "secPartenaires",
                                         "secAutres",          "secSignature",      "secEmploiDuTemps"};
    EXPECT_EQ(TexteMembre(s0, "ident"), noms[premiere]);
    const auto& s1 = static_cast<const TObjetJson&>(sections.Element(1));
    EXPECT_EQ(TexteMembre(s1, "ident"), noms[std::max(securite, devoir)]);
    // One notification filled whole: typed date and HTML, the display set, the handler flags.
    const std::string id2 = Identifiant(GNotifApp_Securite, 2);
    EXPECT_NE(r.find(R"({"type":0,"action":2,"date":{"_T":7,"V":")"), std::string::npos) << r;
    EXPECT_NE(r.find(R"("id":")" + id2 + R"(","titre":{"_T":21,"V":"Titre &lt;2&gt;"},"message":{"_T":21,"V":"message"},)"
                     R"("compteur":1,"modalites":{"_T":26,"V":"[0]"},"onNotifClick":true})"),
              std::string::npos)
        << r;
    EXPECT_NE(r.find(R"("compteur":1,"modalites":{"_T":26,"V":"[0]"},"onBtnClick":true})"), std::string::npos) << r;
    EXPECT_EQ(r.find("dateLue"), std::string::npos) << r;
    EXPECT_EQ(r.find("dateExpiration"), std::string::npos) << r;

    // A section whose notifications the caller all leaves out is not listed.
    const std::string filtre = Repondre("{}", false);
    EXPECT_EQ(filtre.find(TexteJson(TChaineJson(InfosSections()[devoir].TitleCaption))), std::string::npos) << filtre;
    EXPECT_NE(filtre.find(id2), std::string::npos) << filtre;
}

TEST_F(CentraleNotifications, ClicsSurLaNotificationEtSonBouton) {
    Ajouter(GNotifApp_Devoir, 1, true, false);
    Ajouter(GNotifApp_Securite, 2, false, true);
    const std::string id1 = Identifiant(GNotifApp_Devoir, 1), id2 = Identifiant(GNotifApp_Securite, 2);
    EXPECT_EQ(Repondre(R"({"estSaisie":true,"idNotif":")" + id1 + R"(","onBtnClick":true})"), R"({"ok":true})");
    EXPECT_EQ(Boutons, std::vector<uint32_t>{1});
    EXPECT_EQ(Repondre(R"({"estSaisie":true,"idNotif":")" + id2 + R"(","onNotifClick":true})"), R"({"ok":true})");
    EXPECT_EQ(Clics, std::vector<uint32_t>{2});
    // Neither flag: nothing runs, the click is acknowledged.
    EXPECT_EQ(Repondre(R"({"estSaisie":true,"idNotif":")" + id2 + R"("})"), R"({"ok":true})");
    EXPECT_EQ(Clics.size(), 1u);

    const struct {
        std::string Data;
        const char* Message;
    } refus[] = {
        {R"({"estSaisie":true})", SIdNotifManquant},
        {R"({"estSaisie":true,"idNotif":"not_app_5_inconnu"})", SNotificationNonTrouvee},
        {R"({"estSaisie":true,"idNotif":")" + id2 + R"(","onBtnClick":true})", SOnBtnClickNonTrouvee},
        {R"({"estSaisie":true,"idNotif":")" + id1 + R"(","onNotifClick":true})", SOnNotifClickNonTrouvee},
    };
    for (const auto& c : refus)
        EXPECT_EQ(Repondre(c.Data), std::string("! ") + c.Message) << c.Data;
    EXPECT_EQ(Boutons.size(), 1u);
    EXPECT_EQ(Clics.size(), 1u);
}

TEST_F(CentraleNotifications, SessionDeDemonstrationNeRienExecute) {
    Ajouter(GNotifApp_Devoir, 1, true, false);
    Notifications->SetModeDemo(true);
    EXPECT_EQ(Repondre(R"({"estSaisie":true,"idNotif":")" + Identifiant(GNotifApp_Devoir, 1) + R"(","onBtnClick":true})"),
              "{}");
    EXPECT_TRUE(Boutons.empty());
}

TEST_F(CentraleNotifications, SansNotificationsNiCentre) {
    // Not yet activated: no centre.
    Session->ObjetsParClasse().DeEnregistrerObjet<TNotificationsSessionHttp>(true);
    Notifications = &TNotificationsSessionHttp::DeSession(*Session);
    EXPECT_EQ(Repondre("{}"), std::string("! ") + SNotificationsManagerManquant);
    // No notifications object at all.
    Session->ObjetsParClasse().DeEnregistrerObjet<TNotificationsSessionHttp>(true);
    Notifications = nullptr;
    EXPECT_EQ(Repondre("{}"), std::string("! ") + SNotificationsSessionHttpManquant);
}
