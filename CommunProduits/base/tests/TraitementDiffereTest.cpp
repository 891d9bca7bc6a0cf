#include "CommunProduits/base/TraitementDiffere.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/ServicesApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace qv;

namespace {

// An item whose answers the test sets; it writes what happens to it in a shared journal.
class TTraitementEssai final : public TTraitementDiffere {
public:
    TTraitementEssai(std::string ANom, std::string* AJournal) : TTraitementDiffere(std::move(ANom)), FJournal(AJournal) {}

    std::function<uint8_t(bool)> Etat;
    std::function<void()> Action;
    bool GererRetour = false;
    bool Reentrance = false;
    int ExceptionsExecuter = 0;
    int ExceptionsEtat = 0;
    int AppelsEtat = 0;

    bool Executer() override {
        *FJournal += FNom + ";";
        if (Action)
            Action();
        return true;
    }
    uint8_t GetEtat(bool AQuitter) override {
        ++AppelsEtat;
        return Etat ? Etat(AQuitter) : TTraitementDiffere::GetEtat(AQuitter);
    }
    bool GererException(bool ADansExecuter, std::exception_ptr) override {
        ++(ADansExecuter ? ExceptionsExecuter : ExceptionsEtat);
        return GererRetour;
    }
    bool AutoriseReentrance() override { return Reentrance; }

private:
    std::string* FJournal;
};

class TraitementDiffere : public ::testing::Test {
protected:
    std::string Journal;
    bool Quitter = false;
    TRef<TGestionTraitementDiffere> Gestion = Creer<TGestionTraitementDiffere>([this] { return Quitter; });

    TRef<TTraitementEssai> Poster(const std::string& ANom, bool ABouclePrincipale = false) {
        TRef<TTraitementEssai> t = Creer<TTraitementEssai>(ANom, &Journal);
        EXPECT_TRUE(Gestion->AjouterTraitement(t.Get(), ABouclePrincipale));
        return t;
    }
    static bool PasseInactivite() { return TServicesApplication::Invoquer(dsiIdle); }
};

} // namespace

TEST_F(TraitementDiffere, UnParPasseDansLOrdreDePublication) {
    Poster("a");
    Poster("b");
    EXPECT_TRUE(Gestion->MinuterieActive());
    EXPECT_FALSE(PasseInactivite()); // ran one, work left
    EXPECT_EQ(Journal, "a;");
    EXPECT_TRUE(PasseInactivite());
    EXPECT_EQ(Journal, "a;b;");
    EXPECT_FALSE(Gestion->TraitementsEnAttente());
    EXPECT_FALSE(Gestion->MinuterieActive());
    EXPECT_TRUE(PasseInactivite()); // empty list
}

// While the main loop runs, its list is served once a turn, not by idle passes.
TEST(TraitementDiffereBouclePrincipale, ListeALaPart) {
    TServicesApplication::SetBouclePrincipaleActive(true);
    std::string journal;
    TRef<TGestionTraitementDiffere> gestion = Creer<TGestionTraitementDiffere>([] { return false; });
    gestion->AjouterTraitement(Creer<TTraitementEssai>("boucle", &journal).Get(), true);
    gestion->AjouterTraitement(Creer<TTraitementEssai>("inactif", &journal).Get(), false);
    EXPECT_TRUE(TServicesApplication::Invoquer(dsiIdle));
    EXPECT_EQ(journal, "inactif;");
    EXPECT_TRUE(TServicesApplication::Invoquer(dsiBouclePrincApp));
    EXPECT_EQ(journal, "inactif;boucle;");
    gestion->Arreter();
    TServicesApplication::SetBouclePrincipaleActive(false);
}

TEST_F(TraitementDiffere, UnElementQuiAttendLaisseLesSuivantsPasser) {
    auto attend = Poster("attend");
    attend->Etat = [](bool) { return uint8_t(etdAttendre); };
    Poster("suivant");
    EXPECT_FALSE(PasseInactivite());
    EXPECT_EQ(Journal, "suivant;");
    // Only a waiting item: the pass says done, the timer keeps the loop waking.
    EXPECT_TRUE(PasseInactivite());
    EXPECT_TRUE(Gestion->TraitementEnAttente("attend"));
    EXPECT_TRUE(Gestion->MinuterieActive());
    attend->Etat = nullptr;
    EXPECT_TRUE(PasseInactivite());
    EXPECT_EQ(Journal, "suivant;attend;");
}

TEST_F(TraitementDiffere, ApresLaDemandeDeQuitterLesElementsSontAbandonnes) {
    Poster("a");
    Poster("b");
    Quitter = true;
    EXPECT_TRUE(PasseInactivite());
    EXPECT_EQ(Journal, "");
    EXPECT_FALSE(Gestion->TraitementsEnAttente());
}

TEST_F(TraitementDiffere, ExceptionsDesElements) {
    // Executer: an abort goes silently, another exception reaches GererException once, with True.
    auto abandon = Poster("abandon");
    abandon->Action = [] { throw EAbort("silencieux"); };
    auto erreur = Poster("erreur");
    erreur->Action = [] { throw std::runtime_error("x"); };
    PasseInactivite();
    PasseInactivite();
    EXPECT_EQ(Journal, "abandon;erreur;");
    EXPECT_EQ(abandon->ExceptionsExecuter, 0);
    EXPECT_EQ(erreur->ExceptionsExecuter, 1);
    EXPECT_EQ(erreur->ExceptionsEtat, 0);

    // GetEtat: removed; handled, the scan goes on; not handled, the pass ends there.
    auto geree = Poster("geree");
    geree->Etat = [](bool) -> uint8_t { throw std::runtime_error("etat"); };
    geree->GererRetour = true;
    Poster("apres");
    PasseInactivite();
    EXPECT_EQ(Journal, "abandon;erreur;apres;");
    EXPECT_EQ(geree->ExceptionsEtat, 1);

    auto nonGeree = Poster("nongeree");
    nonGeree->Etat = [](bool) -> uint8_t { throw std::runtime_error("etat"); };
    Poster("bloque");
    PasseInactivite(); // the service registry swallows what escapes the pass
    EXPECT_EQ(Journal, "abandon;erreur;apres;");
    EXPECT_FALSE(Gestion->TraitementEnAttente("nongeree"));
    EXPECT_TRUE(Gestion->TraitementEnAttente("bloque"));
    PasseInactivite();
    EXPECT_EQ(Journal, "abandon;erreur;apres;bloque;");
}

TEST_F(TraitementDiffere, ReentranceSelonLElement) {
    for (bool reentrance : {false, true}) {
        Journal.clear();
        auto englobant = Poster("englobant");
        englobant->Reentrance = reentrance;
        englobant->Action = [] { PasseInactivite(); }; // a nested turn of the loop
        Poster("interne");
        PasseInactivite();
        EXPECT_EQ(Journal, reentrance ? "englobant;interne;" : "englobant;") << reentrance;
        PasseInactivite();
        EXPECT_EQ(Journal, "englobant;interne;") << reentrance;
    }
}

TEST_F(TraitementDiffere, TraitementEnAttenteCherchDansLesDeuxListes) {
    Poster("inactif");
    Poster("boucle", true);
    EXPECT_TRUE(Gestion->TraitementEnAttente("inactif"));
    EXPECT_TRUE(Gestion->TraitementEnAttente("boucle"));
    EXPECT_FALSE(Gestion->TraitementEnAttente("Boucle"));
}

TEST_F(TraitementDiffere, NotifyEventLibereLEmetteurMemeEnCasDErreur) {
    struct TEmetteur : TObjetInterfacable {
        bool* Libere;
        explicit TEmetteur(bool* ALibere) : Libere(ALibere) {}
        ~TEmetteur() override { *Libere = true; }
    };
    for (bool leve : {false, true}) {
        bool libere = false;
        IInterface* recu = nullptr;
        {
            TRef<TEmetteur> emetteur = Creer<TEmetteur>(&libere);
            Gestion->AjouterNotifyEvent(
                [&](IInterface* AEmetteur) {
                    recu = AEmetteur;
                    if (leve)
                        throw std::runtime_error("x");
                },
                emetteur.Get(), true, false);
        }
        EXPECT_FALSE(libere); // the item holds it until the call
        PasseInactivite();
        EXPECT_NE(recu, nullptr);
        EXPECT_TRUE(libere) << leve;
    }
}

TEST_F(TraitementDiffere, ElementsDeMenu) {
    TRef<TElementMenu> racine = Creer<TElementMenu>("racine");
    TRef<TElementMenu> fichier = Creer<TElementMenu>("fichier");
    TRef<TElementMenu> ouvrir = Creer<TElementMenu>("ouvrir");
    TRef<TElementMenu> doublon = Creer<TElementMenu>("ouvrir");
    TRef<TElementMenu> perdu = Creer<TElementMenu>("perdu");
    TRef<TElementMenu> aide = Creer<TElementMenu>("aide");
    racine->Elements = {fichier.Get(), aide.Get()};
    fichier->Elements = {ouvrir.Get(), doublon.Get(), perdu.Get()};
    Gestion->AjouterMenu(racine.Get());
    // The duplicate ended its level ("perdu" never registered); the enclosing level went on.
    IInterface* emetteur = nullptr;
    int clics = 0;
    for (auto* e : {ouvrir.Get(), perdu.Get(), aide.Get()})
        e->SurClic = [&](IInterface* AEmetteur) {
            ++clics;
            emetteur = AEmetteur;
        };
    EXPECT_FALSE(Gestion->ExecuterMenuItem("perdu", nullptr, true, false));
    EXPECT_TRUE(Gestion->ExecuterMenuItem("aide", nullptr, true, false));
    EXPECT_EQ(emetteur, static_cast<IInterface*>(aide.Get()));
    try {
        Gestion->AjouterMenuItem(doublon.Get());
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "Doublons non autorisés");
    }

    // Refused: unknown, without handler, disabled; nothing posted.
    fichier->SurClic = nullptr;
    ouvrir->Actif = false;
    for (const char* nom : {"inconnu", "fichier", "ouvrir"})
        EXPECT_FALSE(Gestion->ExecuterMenuItem(nom, nullptr, false, false)) << nom;
    EXPECT_FALSE(Gestion->TraitementsEnAttente());

    ouvrir->Actif = true;
    EXPECT_TRUE(Gestion->ExecuterMenuItem("ouvrir", racine.Get(), false, false));
    EXPECT_EQ(clics, 1);
    PasseInactivite();
    EXPECT_EQ(clics, 2);
    EXPECT_EQ(emetteur, static_cast<IInterface*>(racine.Get()));

    // Run at once: a raising handler gives False.
    aide->SurClic = [](IInterface*) { throw std::runtime_error("x"); };
    EXPECT_FALSE(Gestion->ExecuterMenuItem("aide", nullptr, true, false));
}

TEST_F(TraitementDiffere, ArreterRelacheSansExecuter) {
    auto a = Poster("a");
    Gestion->Arreter();
    EXPECT_FALSE(Gestion->TraitementsEnAttente());
    EXPECT_EQ(a->AppelsEtat, 0);
    Poster("b");
    EXPECT_TRUE(Gestion->TraitementsEnAttente());
    PasseInactivite();
    EXPECT_EQ(Journal, "");
    Gestion->Arreter(); // again: only empties the lists
    EXPECT_FALSE(Gestion->TraitementsEnAttente());
}

// With only a waiting item left, nothing but the wake-up timer brings the blocked loop back.
TEST(TraitementDiffereBoucle, LaMinuterieReveilleLaBoucle) {
    TApplicationBoucle boucle;
    boucle.DefinirSurInactivite([](bool& ATermine) { ATermine = TServicesApplication::Invoquer(dsiIdle); });
    std::string journal;
    TRef<TGestionTraitementDiffere> gestion = Creer<TGestionTraitementDiffere>();
    TRef<TTraitementEssai> t = Creer<TTraitementEssai>("t", &journal);
    t->Etat = [&](bool AQuitter) -> uint8_t {
        if (AQuitter)
            return etdAbandonner;
        return t->AppelsEtat >= 3 ? etdExecuter : etdAttendre;
    };
    t->Action = [&] { boucle.Terminate(); };
    gestion->AjouterTraitement(t.Get(), false);

    std::mutex m;
    std::condition_variable cv;
    bool fini = false;
    std::thread garde([&] {
        std::unique_lock l(m);
        if (!cv.wait_for(l, std::chrono::seconds(60), [&] { return fini; }))
            boucle.Terminate();
    });
    boucle.Run();
    {
        std::lock_guard l(m);
        fini = true;
    }
    cv.notify_all();
    garde.join();
    EXPECT_EQ(journal, "t;");
    EXPECT_FALSE(gestion->MinuterieActive());
    gestion->Arreter();
}
