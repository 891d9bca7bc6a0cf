// The route table: peers of one process linked in a chain, announcements received from channels
// (images, refusals, stale routes probed, isolation), disconnections and probes.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/Interlocuteurs.h"

#include "CommunProduits/base/Threads.h"
#include "platform/json/Json.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// A channel's intermediary that keeps what it is handed.
class TCanalEssai : public TImplemente<TObjetInterfacable, IIntermediaireCommunication> {
public:
    explicit TCanalEssai(std::string ANom) : TImplemente(true), Nom(std::move(ANom)) {}
    std::string Nom;
    std::vector<TMessageInvocation> Messages;
    TRef<IRefJsonObject> GetInfoProtection() override {
        auto o = std::make_unique<plateforme::TObjetJson>();
        o->Ajouter("canal", std::make_unique<plateforme::TChaineJson>(Nom));
        return TRef<IRefJsonObject>(Creer<TRefJsonObject>(o.release(), true).Get());
    }
    void TraiterMessage(IIntermediaire*, const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange,
                        uint32_t AAutorisations, std::span<const uint8_t> ADonnees) override {
        Messages.push_back({AIdSource, AIdCible, AIdEchange, AAutorisations, {ADonnees.begin(), ADonnees.end()}});
    }
    void DefinirSecretCanal(std::span<const uint8_t>) override {}
    void DemanderFermeture() override {}
    // The announcements handed to this channel, read back.
    std::vector<TypeInfoInterlocuteursConnectesPortableEtDeclarant> Annonces(uint32_t AAutorisations) const {
        std::vector<TypeInfoInterlocuteursConnectesPortableEtDeclarant> r;
        for (const TMessageInvocation& m : Messages)
            if (m.Autorisations == AAutorisations) {
                EXPECT_EQ(m.IdCible, IdAdresseAnnonce);
                r.emplace_back().Deserialiser(m.Donnees);
            }
        return r;
    }
};

TGuid G(int N) {
    uint8_t o[16] = {};
    o[15] = uint8_t(N);
    return TGuid::DepuisOctets(o);
}

TypeInfoInterlocuteurConnectePortable Entree(const TGuid& AId, const TGuid& AOrig, const TGuid& ADeclarant,
                                             int32_t ARoles = 0x4, const TGuid& AIsolation = {}) {
    TypeInfoInterlocuteurConnectePortable e;
    e.Identifiant = AId;
    e.IdCible = AId;
    e.IdInterlocuteurOrig = AOrig;
    e.IdInterlocuteurDeclarant = ADeclarant;
    e.Roles = ARoles;
    e.InfoProtection = {'{', '}'};
    e.IdIsolation = AIsolation;
    return e;
}

void Recevoir(TInterlocuteur& AInterlocuteur, TCanalEssai& ACanal, uint32_t AAutorisations, const TGuid& ADeclarant,
              std::vector<TypeInfoInterlocuteurConnectePortable> AEntrees) {
    TypeInfoInterlocuteursConnectesPortableEtDeclarant a;
    a.IdInterlocuteurDeclarant = ADeclarant;
    a.Interlocuteurs = std::move(AEntrees);
    AInterlocuteur.TraiterMessage(&ACanal, ADeclarant, IdAdresseAnnonce, 0, AAutorisations, a.Serialiser());
}

std::vector<TGuid> Cles(const std::vector<TypeInfoInterlocuteurConnecte>& AListe) {
    std::vector<TGuid> r;
    for (const auto& e : AListe)
        r.push_back(e.Identifiant);
    std::sort(r.begin(), r.end());
    return r;
}

class RoutesInterlocuteurs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesInterlocuteurs();
    }
};

} // namespace

TEST_F(RoutesInterlocuteurs, ChaineDePairsDuProcessus) {
    auto a = Creer<TInterlocuteur>(0x1u), b = Creer<TInterlocuteur>(0x2u), c = Creer<TInterlocuteur>(0x4u);
    RelierInterlocuteurs(*a, *b);
    RelierInterlocuteurs(*b, *c);
    // A reaches C through B, and C reaches A through B: each as the peer itself.
    EXPECT_EQ(a->IntermediaireRoute(c->GetIdentifiant()), static_cast<IIntermediaire*>(b.Get()));
    EXPECT_EQ(c->IntermediaireRoute(a->GetIdentifiant()), static_cast<IIntermediaire*>(b.Get()));
    EXPECT_EQ(a->GetInterlocuteursConnectes().size(), 2u);
    EXPECT_EQ(GetInterlocuteurDeRole(a.Get(), 0x4u), c);
    // The itinerary: C's own step, then B's.
    std::vector<TypeInfoEtapeItineraire> it = a->GetInfoItineraire(c->GetIdentifiant());
    ASSERT_EQ(it.size(), 2u);
    EXPECT_EQ(it[0].IDInterlocuteur, c->GetIdentifiant());
    EXPECT_EQ(it[1].IDInterlocuteur, b->GetIdentifiant());
    EXPECT_EQ(it[1].Interlocuteur, b.Get());
    EXPECT_EQ(a->GetInfoProtectionEtape(it[0]), c->GetInfoProtection());
    EXPECT_TRUE(a->GetInfoItineraire(G(99)).empty());

    EXPECT_TRUE(a->GetIdentifiantsImage().empty());

    // C closing: A forgets it through B.
    c->SetActif(false);
    EXPECT_FALSE(a->ARoute(c->GetIdentifiant()));
    EXPECT_FALSE(b->ARoute(c->GetIdentifiant()));
    EXPECT_EQ(a->GetInterlocuteursConnectes(), std::vector<TRef<TInterlocuteur>>{b});

    // Unlinking A and B: each forgets the other and whatever came through it.
    DelierInterlocuteurs(*a, *b);
    EXPECT_FALSE(a->ARoute(b->GetIdentifiant()));
    EXPECT_FALSE(b->ARoute(a->GetIdentifiant()));
    EXPECT_TRUE(a->GetInterlocuteursConnectes().empty());
    EXPECT_TRUE(a->EstActif());
}

TEST_F(RoutesInterlocuteurs, AnnonceRecueCreeUneImageReliee) {
    auto canal = Creer<TCanalEssai>("c1"), autre = Creer<TCanalEssai>("c2");
    auto a = Creer<TInterlocuteur>(0x1u), voisin = Creer<TInterlocuteur>(0x2u);
    RelierInterlocuteurs(*a, *voisin);
    // A route through another channel, so that what the first one brings is announced there.
    a->AjouterRoute(G(50), autre.Get());
    const TGuid distant = G(1), declarant = G(2);
    TypeInfoInterlocuteurConnectePortable premiere = Entree(distant, distant, declarant, 0x8);
    premiere.Itineraire = {{{}, true, distant}};
    Recevoir(*a, *canal, AutorisationsAnnonceConnectes, declarant, {premiere, Entree(G(3), distant, declarant, 0x8)});

    // Two entries with one origin share one image, reached through the channel under both keys.
    ASSERT_TRUE(a->ARoute(distant));
    EXPECT_EQ(a->IntermediaireRoute(distant), static_cast<IIntermediaire*>(canal.Get()));
    EXPECT_EQ(a->IntermediaireRoute(G(3)), static_cast<IIntermediaire*>(canal.Get()));
    TRef<TInterlocuteur> image = GetInterlocuteurDeRole(a.Get(), 0x8u);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->EstImage());
    EXPECT_EQ(image->GetIdInterlocuteurOrig(), distant);
    EXPECT_EQ(image->GetIdInterlocuteurDeclarant(), declarant);
    int images = 0;
    for (const auto& p : a->GetInterlocuteursConnectes())
        images += p->EstImage();
    EXPECT_EQ(images, 1);
    // The image is linked to A: the remote keys are its own image identifiers, its calls leave through A.
    std::vector<TGuid> ids = image->GetIdentifiantsImage();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<TGuid>{distant, G(3)}));
    EXPECT_EQ(image->IntermediaireRoute(a->GetIdentifiant()), static_cast<IIntermediaire*>(a.Get()));
    // The linked peer of this process learnt them as well.
    EXPECT_EQ(voisin->IntermediaireRoute(distant), static_cast<IIntermediaire*>(a.Get()));

    // The other channel is told, after the steps it came with: the channel it came through, A's
    // step, then that other channel's own description.
    auto annonces = autre->Annonces(AutorisationsAnnonceConnectes);
    ASSERT_FALSE(annonces.empty());
    bool vu = false;
    for (const auto& an : annonces)
        for (const auto& e : an.Interlocuteurs)
            if (e.Identifiant == distant && !e.Itineraire.empty()) {
                vu = true;
                EXPECT_EQ(an.IdInterlocuteurDeclarant, a->GetIdentifiant());
                EXPECT_EQ(e.IdCible, image->GetIdentifiant());
                EXPECT_EQ(e.IdInterlocuteurOrig, distant);
                EXPECT_EQ(e.Roles, 0x8);
                ASSERT_EQ(e.Itineraire.size(), 4u);
                EXPECT_EQ(e.Itineraire[0].IDInterlocuteur, distant);
                EXPECT_FALSE(e.Itineraire[1].EstInterlocuteur);
                EXPECT_EQ(std::string(e.Itineraire[1].InfoProtection_.begin(), e.Itineraire[1].InfoProtection_.end()),
                          R"({"canal":"c1"})");
                EXPECT_EQ(e.Itineraire[2].IDInterlocuteur, a->GetIdentifiant());
                EXPECT_EQ(std::string(e.Itineraire.back().InfoProtection_.begin(), e.Itineraire.back().InfoProtection_.end()),
                          R"({"canal":"c2"})");
            }
    EXPECT_TRUE(vu);
    // Nothing goes back to the channel under the keys it brought.
    for (const auto& an : canal->Annonces(AutorisationsAnnonceConnectes))
        for (const auto& e : an.Interlocuteurs)
            EXPECT_TRUE(e.Identifiant != distant && e.Identifiant != G(3));

    // A disconnection from another channel leaves the route alone; from its own, the image closes.
    Recevoir(*a, *autre, AutorisationsAnnonceDeconnectes, declarant, {Entree(distant, distant, declarant)});
    EXPECT_TRUE(a->ARoute(distant));
    Recevoir(*a, *canal, AutorisationsAnnonceDeconnectes, declarant,
             {Entree(distant, distant, declarant), Entree(G(3), distant, declarant)});
    EXPECT_FALSE(a->ARoute(distant));
    EXPECT_FALSE(a->ARoute(G(3)));
    EXPECT_FALSE(image->EstActif());
    EXPECT_FALSE(voisin->ARoute(distant));
    // The other channel hears of it.
    EXPECT_FALSE(autre->Annonces(AutorisationsAnnonceDeconnectes).empty());
}

TEST_F(RoutesInterlocuteurs, AnnonceParUnNouveauCanalSondeLAncienneRoute) {
    auto ancien = Creer<TCanalEssai>("ancien"), nouveau = Creer<TCanalEssai>("nouveau");
    auto a = Creer<TInterlocuteur>(0x1u);
    const TGuid distant = G(1);
    // Entries that come with their itinerary: their routes are no longer provisional.
    auto Entree = [](const TGuid& AId, const TGuid& AOrig, const TGuid& ADeclarant) {
        TypeInfoInterlocuteurConnectePortable e = ::Entree(AId, AOrig, ADeclarant);
        e.Itineraire = {{{}, true, AOrig}};
        return e;
    };
    Recevoir(*a, *ancien, AutorisationsAnnonceConnectes, distant, {Entree(distant, distant, distant)});
    ASSERT_EQ(a->IntermediaireRoute(distant), static_cast<IIntermediaire*>(ancien.Get()));
    const size_t connectes = a->GetInterlocuteursConnectes().size();

    // The same peer by a new channel: the old route is probed, nothing of the announcement stays.
    Recevoir(*a, *nouveau, AutorisationsAnnonceConnectes, distant,
             {Entree(G(7), G(7), distant), Entree(distant, distant, distant)});
    ASSERT_FALSE(ancien->Messages.empty());
    const TMessageInvocation sonde = [&] {
        for (const TMessageInvocation& m : ancien->Messages)
            if (m.Autorisations == AutorisationsSondeRoute)
                return m;
        return TMessageInvocation{};
    }();
    EXPECT_EQ(sonde.Autorisations, AutorisationsSondeRoute);
    EXPECT_EQ(sonde.IdSource, a->GetIdentifiant());
    EXPECT_EQ(sonde.IdCible, distant);
    EXPECT_TRUE(sonde.Donnees.empty());
    EXPECT_EQ(a->IntermediaireRoute(distant), static_cast<IIntermediaire*>(ancien.Get()));
    EXPECT_FALSE(a->ARoute(G(7)));
    EXPECT_EQ(a->GetInterlocuteursConnectes().size(), connectes);

    // The probe comes back on the old channel as a disconnection: the stale route goes, and the
    // peer can be announced by the new channel.
    a->TraiterMessage(ancien.Get(), distant, IdAdresseAnnonce, 0, AutorisationsAnnonceDeconnectes, [&] {
        TypeInfoInterlocuteursConnectesPortableEtDeclarant r;
        r.IdInterlocuteurDeclarant = G(60);
        TypeInfoInterlocuteurConnectePortable e;
        e.Identifiant = e.IdCible = distant;
        r.Interlocuteurs.push_back(e);
        return r.Serialiser();
    }());
    EXPECT_FALSE(a->ARoute(distant));
    Recevoir(*a, *nouveau, AutorisationsAnnonceConnectes, distant, {Entree(distant, distant, distant)});
    EXPECT_EQ(a->IntermediaireRoute(distant), static_cast<IIntermediaire*>(nouveau.Get()));
}

TEST_F(RoutesInterlocuteurs, EntreesRefuseesEtCeluiQuiSAnnonceLuiMeme) {
    auto a = Creer<TInterlocuteur>(0x1u);
    auto canal = Creer<TCanalEssai>("c");
    // An entry this peer declared that nothing here stands for: refused back, no image.
    const TGuid inconnu = G(5);
    Recevoir(*a, *canal, AutorisationsAnnonceConnectes, G(2),
             {Entree(G(6), inconnu, a->GetIdentifiant()), Entree(a->GetIdentifiant(), a->GetIdentifiant(), G(2))});
    auto refus = canal->Annonces(AutorisationsAnnonceDeconnectes);
    ASSERT_EQ(refus.size(), 1u);
    EXPECT_EQ(refus[0].IdInterlocuteurDeclarant, a->GetIdentifiant());
    ASSERT_EQ(refus[0].Interlocuteurs.size(), 1u);
    EXPECT_EQ(refus[0].Interlocuteurs[0].Identifiant, inconnu);
    EXPECT_EQ(refus[0].Interlocuteurs[0].IdCible, inconnu);
    EXPECT_FALSE(a->ARoute(G(6)));
    EXPECT_TRUE(a->GetInterlocuteursConnectes().empty());
    // This peer itself, announced back under a new key: the key becomes one of its image identifiers.
    Recevoir(*a, *canal, AutorisationsAnnonceConnectes, G(2),
             {Entree(G(8), a->GetIdInterlocuteurOrig(), G(2))});
    EXPECT_EQ(a->GetIdentifiantsImage(), std::vector<TGuid>{G(8)});
    EXPECT_EQ(a->IntermediaireRoute(G(8)), static_cast<IIntermediaire*>(canal.Get()));
}

TEST_F(RoutesInterlocuteurs, SondesEtAnnoncesMalFormees) {
    auto a = Creer<TInterlocuteur>(0x1u);
    auto canal = Creer<TCanalEssai>("c"), suivant = Creer<TCanalEssai>("s");
    a->AjouterRoute(G(1), suivant.Get());
    // A probe for a routed peer goes on, unchanged; one for this peer is absorbed; one for an
    // unknown peer comes back as a disconnection of it.
    a->TraiterMessage(canal.Get(), G(9), G(1), 0, AutorisationsSondeRoute, {});
    ASSERT_EQ(suivant->Messages.size(), 1u);
    EXPECT_EQ(suivant->Messages[0].IdSource, G(9));
    EXPECT_EQ(suivant->Messages[0].Autorisations, AutorisationsSondeRoute);
    a->TraiterMessage(canal.Get(), G(9), a->GetIdentifiant(), 0, AutorisationsSondeRoute, {});
    EXPECT_TRUE(canal->Messages.empty());
    a->TraiterMessage(canal.Get(), G(9), G(4), 0, AutorisationsSondeRoute, {});
    auto r = canal->Annonces(AutorisationsAnnonceDeconnectes);
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].Interlocuteurs.size(), 1u);
    EXPECT_EQ(r[0].Interlocuteurs[0].Identifiant, G(4));
    EXPECT_EQ(r[0].Interlocuteurs[0].IdCible, G(4));
    EXPECT_TRUE(r[0].Interlocuteurs[0].IdInterlocuteurOrig.EstNul());

    // A malformed announcement raises before anything changes.
    const size_t avant = a->ListerInterlocuteursConnectes(nullptr, false).size();
    std::vector<uint8_t> mauvais = {1, 0, 0, 0};
    try {
        a->TraiterMessage(canal.Get(), G(9), IdAdresseAnnonce, 0, AutorisationsAnnonceConnectes, mauvais);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SRoutageFormatIncorrect);
    }
    EXPECT_EQ(a->ListerInterlocuteursConnectes(nullptr, false).size(), avant);
}

TEST_F(RoutesInterlocuteurs, IsolationLimiteCeQuiEstAnnonce) {
    const TGuid groupePropre = G(40), g1 = G(41), g2 = G(42);
    auto a = Creer<TInterlocuteur>(0x1u, nullptr, nullptr, true, &groupePropre);
    auto c1 = Creer<TCanalEssai>("c1"), c2 = Creer<TCanalEssai>("c2");
    // Each channel leads to peers of one group.
    Recevoir(*a, *c1, AutorisationsAnnonceConnectes, G(1), {Entree(G(1), G(1), G(1), 0x4, g1)});
    c1->Messages.clear();
    Recevoir(*a, *c2, AutorisationsAnnonceConnectes, G(2), {Entree(G(2), G(2), G(2), 0x4, g2)});
    // What c2 brings (group g2) is not announced to c1, whose routes are all of group g1.
    EXPECT_TRUE(c1->Annonces(AutorisationsAnnonceConnectes).empty());
    // Listed for c1: the routes of g1 and of this peer's own group, not those of g2.
    std::vector<TGuid> pourC1 = Cles(a->ListerInterlocuteursConnectes(c1.Get(), false));
    EXPECT_TRUE(std::count(pourC1.begin(), pourC1.end(), G(1)));
    EXPECT_FALSE(std::count(pourC1.begin(), pourC1.end(), G(2)));
    EXPECT_TRUE(std::count(pourC1.begin(), pourC1.end(), a->GetIdentifiant()));
    // An entry without group takes its declarant's as group under isolation.
    Recevoir(*a, *c2, AutorisationsAnnonceConnectes, G(2), {Entree(G(3), G(3), G(2))});
    bool trouve = false;
    for (const auto& e : a->ListerInterlocuteursConnectes(nullptr, false))
        if (e.Identifiant == G(3)) {
            trouve = true;
            EXPECT_EQ(e.IdIsolation, G(2));
        }
    EXPECT_TRUE(trouve);

    // Without isolation, every new route is told to every other intermediary.
    auto b = Creer<TInterlocuteur>(0x1u);
    auto d1 = Creer<TCanalEssai>("d1"), d2 = Creer<TCanalEssai>("d2");
    Recevoir(*b, *d1, AutorisationsAnnonceConnectes, G(1), {Entree(G(1), G(1), G(1), 0x4, g1)});
    d1->Messages.clear();
    Recevoir(*b, *d2, AutorisationsAnnonceConnectes, G(2), {Entree(G(2), G(2), G(2), 0x4, g2)});
    EXPECT_FALSE(d1->Annonces(AutorisationsAnnonceConnectes).empty());
}

TEST_F(RoutesInterlocuteurs, DesactivationPrevientLesPairsSansAnnonceSurLesCanaux) {
    auto a = Creer<TInterlocuteur>(0x1u), b = Creer<TInterlocuteur>(0x2u);
    auto canal = Creer<TCanalEssai>("c");
    RelierInterlocuteurs(*a, *b);
    Recevoir(*a, *canal, AutorisationsAnnonceConnectes, G(1), {Entree(G(1), G(1), G(1))});
    canal->Messages.clear();
    a->SetActif(false);
    EXPECT_FALSE(b->ARoute(a->GetIdentifiant()));
    EXPECT_FALSE(b->ARoute(G(1)));
    EXPECT_TRUE(b->GetInterlocuteursConnectes().empty());
    EXPECT_TRUE(canal->Messages.empty());
}

TEST_F(RoutesInterlocuteurs, AnnonceDUnCanalAttache) {
    auto a = Creer<TInterlocuteur>(0x1u), b = Creer<TInterlocuteur>(0x2u);
    RelierInterlocuteurs(*a, *b);
    auto canal = Creer<TCanalEssai>("c");
    a->AnnoncerInterlocuteursConnectes(canal.Get());
    ASSERT_EQ(canal->Messages.size(), 1u);
    EXPECT_EQ(canal->Messages[0].IdSource, a->GetIdentifiant());
    EXPECT_EQ(canal->Messages[0].IdEchange, 0);
    auto an = canal->Annonces(AutorisationsAnnonceConnectes);
    ASSERT_EQ(an.size(), 1u);
    EXPECT_EQ(an[0].IdInterlocuteurDeclarant, a->GetIdentifiant());
    ASSERT_EQ(an[0].Interlocuteurs.size(), 2u);
    for (const auto& e : an[0].Interlocuteurs) {
        const TInterlocuteur& p = e.Identifiant == a->GetIdentifiant() ? *a : *b;
        EXPECT_EQ(e.IdCible, p.GetIdentifiant());
        EXPECT_EQ(e.IdInterlocuteurOrig, p.GetIdInterlocuteurOrig());
        EXPECT_EQ(e.Roles, int32_t(p.GetRoles()));
        std::unique_ptr<plateforme::TValeurJson> v;
        ASSERT_TRUE(plateforme::LireJson(std::string(e.InfoProtection.begin(), e.InfoProtection.end()), v).Reussi);
        // Ends with A's step then the channel's.
        ASSERT_GE(e.Itineraire.size(), 2u);
        EXPECT_EQ(e.Itineraire[e.Itineraire.size() - 2].IDInterlocuteur, a->GetIdentifiant());
        EXPECT_FALSE(e.Itineraire.back().EstInterlocuteur);
    }
}

TEST_F(RoutesInterlocuteurs, ChangementsDepuisLOuvertureDitsAuPremierRetourDuCanal) {
    auto canal = Creer<TCanalEssai>("c1");
    auto a = Creer<TInterlocuteur>(0x1u), b = Creer<TInterlocuteur>(0x2u), c = Creer<TInterlocuteur>(0x4u);
    RelierInterlocuteurs(*a, *b);
    RelierInterlocuteurs(*a, *c);
    std::vector<TGuid> annonces;
    for (const auto& e : a->ListerInterlocuteursConnectes(canal.Get(), false))
        annonces.push_back(e.Identifiant);
    a->AnnoncerInterlocuteursConnectes(canal.Get());
    ASSERT_EQ(canal->Messages.size(), 1u);

    // Before the other side has announced anything, the channel carries no route: what changes
    // meanwhile is told to nobody there.
    auto d = Creer<TInterlocuteur>(0x8u);
    RelierInterlocuteurs(*a, *d);
    c->SetActif(false);
    EXPECT_EQ(canal->Messages.size(), 1u);

    std::vector<TGuid> avant;
    for (const auto& e : a->ListerInterlocuteursConnectes(nullptr, false))
        avant.push_back(e.Identifiant);
    const TGuid distant = G(1);
    Recevoir(*a, *canal, AutorisationsAnnonceConnectes, distant, {Entree(distant, distant, distant, 0x10)});
    ASSERT_TRUE(a->ARoute(distant));
    canal->Messages.clear();
    a->AnnoncerChangementsDepuisOuverture(canal.Get(), annonces, avant);
    // The peer linked since, not what was announced already nor what the channel's own
    // announcement brought (its image, told the ordinary way).
    const auto connectes = canal->Annonces(AutorisationsAnnonceConnectes);
    ASSERT_EQ(connectes.size(), 1u);
    ASSERT_EQ(connectes[0].Interlocuteurs.size(), 1u);
    EXPECT_EQ(connectes[0].Interlocuteurs[0].Identifiant, d->GetIdentifiant());
    EXPECT_EQ(connectes[0].IdInterlocuteurDeclarant, a->GetIdentifiant());
    // Its itinerary ends with this peer and this channel, as on opening.
    ASSERT_GE(connectes[0].Interlocuteurs[0].Itineraire.size(), 2u);
    EXPECT_FALSE(connectes[0].Interlocuteurs[0].Itineraire.back().EstInterlocuteur);
    // The peer gone since.
    const auto partis = canal->Annonces(AutorisationsAnnonceDeconnectes);
    ASSERT_EQ(partis.size(), 1u);
    ASSERT_EQ(partis[0].Interlocuteurs.size(), 1u);
    EXPECT_EQ(partis[0].Interlocuteurs[0].Identifiant, c->GetIdentifiant());

    // Nothing changed: nothing is sent.
    canal->Messages.clear();
    std::vector<TGuid> maintenant;
    for (const auto& e : a->ListerInterlocuteursConnectes(canal.Get(), false))
        maintenant.push_back(e.Identifiant);
    a->AnnoncerChangementsDepuisOuverture(canal.Get(), maintenant, maintenant);
    EXPECT_TRUE(canal->Messages.empty());
    a->SetActif(false);
    b->SetActif(false);
    d->SetActif(false);
}
