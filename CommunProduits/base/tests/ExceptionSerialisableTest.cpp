#include "CommunProduits/base/ExceptionSerialisable.h"

#include "CommunProduits/base/Resultat.h"
#include "ObjetsTestSerialisation.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace qv;
using namespace qv::test_serial;

namespace {

class ExceptionSerialisable : public ::testing::Test {
protected:
    void SetUp() override {
        DeclarerClassesSerialisation_Base();
        DeclarerClassesExceptionSerialisable_Base();
        DeclarerClassesResultat_Base();
    }
};

std::vector<uint8_t> Cardinal(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// Raises the rebuilt exception and hands it to AVerifier as the class it must have.
template <class E>
void VerifierLevee(const Exception& AException, const std::function<void(const E&)>& AVerifier) {
    try {
        LeverException(AException);
    } catch (const E& e) {
        AVerifier(e);
        return;
    } catch (const Exception& e) {
        ADD_FAILURE() << "classe " << e.NomClasse() << " : " << e.what();
        return;
    }
}

struct TCasException {
    const char* Nom;
    std::function<void()> Lever;                    // raises the exception to send
    std::vector<uint8_t> Attendu;                   // the bytes that carry it
    const char* Classe;                             // class of the exception rebuilt from those bytes
    std::function<void(const Exception&)> Verifier; // its fields
};

// Each class's bytes, and the exception the receiving side rebuilds from exactly those bytes.
TEST_F(ExceptionSerialisable, OctetsEtRetourDeChaqueClasse) {
    const std::vector<TCasException> cas = {
        {"base", [] { throw EExceptionSerialisable("M"); }, Chaine("EEXCEPTIONSERIALISABLE") + Chaine("M"),
         "EExceptionSerialisable", [](const Exception& e) { EXPECT_STREQ(e.what(), "M"); }},
        {"titre", [] { throw EExceptionSerialisableAvecTitre("Message", "Titre"); },
         Chaine("EEXCEPTIONSERIALISABLEAVECTITRE") + Chaine("Message") + Chaine("Titre"),
         "EExceptionSerialisableAvecTitre",
         [](const Exception& e) {
             VerifierLevee<EExceptionSerialisableAvecTitre>(e, [](const auto& t) {
                 EXPECT_EQ(t.Message(), "Message");
                 EXPECT_EQ(t.Titre(), "Titre");
             });
         }},
        {"rendue", [] { throw EExceptionRendueSerialisable("M", "EAutre"); },
         Chaine("EEXCEPTIONRENDUESERIALISABLE") + Chaine("M") + Chaine("EAutre"),
         "EExceptionRendueSerialisable",
         [](const Exception& e) {
             VerifierLevee<EExceptionRendueSerialisable>(
                 e, [](const auto& r) { EXPECT_EQ(r.NomClasseExceptionOrigine(), "EAutre"); });
         }},
        {"argument invalide, texte UTF-8", [] { throw EArgumentInvalide("Durée négative"); },
         Chaine("EARGUMENTINVALIDE") + Chaine("Durée négative"), "EArgumentInvalide",
         [](const Exception& e) { EXPECT_EQ(e.Message(), "Durée négative"); }},
        {"contenu avec classe",
         [] {
             EContenuArticleAvecRefInvalide e("Contenu");
             e.ClasseXi = &TErreur::InfoClasse();
             throw e;
         },
         Chaine("ECONTENUARTICLEAVECREFINVALIDE") + Chaine("Contenu") + Chaine("TERREUR"),
         "EContenuArticleAvecRefInvalide",
         [](const Exception& e) {
             VerifierLevee<EContenuArticleAvecRefInvalide>(
                 e, [](const auto& c) { EXPECT_EQ(c.ClasseXi, &TErreur::InfoClasse()); });
         }},
        {"référence sans numéro ni classe", [] { throw EReferenceInvalide("Ref"); },
         Chaine("EREFERENCEINVALIDE") + Chaine("Ref") + Chaine("NIL") + Cardinal(0), "EReferenceInvalide",
         [](const Exception& e) {
             VerifierLevee<EReferenceInvalide>(e, [](const auto& r) {
                 EXPECT_EQ(r.ClasseXi, nullptr);
                 EXPECT_EQ(r.Numero, 0u);
             });
         }},
        {"référence avec numéro",
         [] {
             EReferenceInvalide e("Ref");
             e.ClasseXi = &TErreurAnnulation::InfoClasse();
             e.Numero = 0x01020304;
             throw e;
         },
         Chaine("EREFERENCEINVALIDE") + Chaine("Ref") + Chaine("TERREURANNULATION") +
             std::vector<uint8_t>{4, 3, 2, 1},
         "EReferenceInvalide",
         [](const Exception& e) {
             VerifierLevee<EReferenceInvalide>(e, [](const auto& r) {
                 EXPECT_EQ(r.ClasseXi, &TErreurAnnulation::InfoClasse());
                 EXPECT_EQ(r.Numero, 0x01020304u);
             });
         }},
        {"opération non applicable", [] { throw EOperationNonApplicable("Non"); },
         Chaine("EOPERATIONNONAPPLICABLE") + Chaine("Non"), "EOperationNonApplicable", nullptr},
        {"étape refusée", [] { throw EEtapeRefusee("Étape"); }, Chaine("EETAPEREFUSEE") + Chaine("Étape"),
         "EEtapeRefusee",
         [](const Exception& e) {
             VerifierLevee<EOperationNonApplicable>(
                 e, [](const auto& o) { EXPECT_STREQ(o.NomClasse(), "EEtapeRefusee"); });
         }},
        {"aménagement, ensemble vide", [] { throw EAmenagementDomaineFerie(TypeDomaine(), "Férié"); },
         Chaine("EAMENAGEMENTDOMAINEFERIE") + Chaine("Férié") + std::vector<uint8_t>(8, 0),
         "EAmenagementDomaineFerie",
         [](const Exception& e) {
             VerifierLevee<EAmenagementDomaineFerie>(
                 e, [](const auto& a) { EXPECT_TRUE(a.DomaineConflit().EstVide()); });
         }},
        {"aménagement, cycles 1, 9 et 62",
         [] {
             throw EAmenagementDomaineFerie(TypeDomaine::FromArray({1, 9, 62}), "Férié");
         },
         Chaine("EAMENAGEMENTDOMAINEFERIE") + Chaine("Férié") +
             std::vector<uint8_t>{2, 2, 0, 0, 0, 0, 0, 0x40},
         "EAmenagementDomaineFerie",
         [](const Exception& e) {
             VerifierLevee<EAmenagementDomaineFerie>(e, [](const auto& a) {
                 EXPECT_EQ(a.DomaineConflit().ToDynArray(), (std::vector<int32_t>{1, 9, 62}));
             });
         }},
        {"aménagement, bits hors cycles laissés de côté",
         [] { throw EAmenagementDomaineFerie(TypeDomaine(~uint64_t{0}), "F"); },
         Chaine("EAMENAGEMENTDOMAINEFERIE") + Chaine("F") +
             std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
         "EAmenagementDomaineFerie",
         [](const Exception& e) {
             VerifierLevee<EAmenagementDomaineFerie>(
                 e, [](const auto& a) { EXPECT_EQ(a.DomaineConflit().NombreCycles(), 62); });
         }},
        {"erreur anormale", [] { throw EErreurAnormale("?"); }, Chaine("EERREURANORMALE") + Chaine("?"),
         "EErreurAnormale", nullptr},
        {"valeur obligatoire", [] { throw EExceptionValeurObligatoire("Nom vide", "Élève"); },
         Chaine("EEXCEPTIONVALEUROBLIGATOIRE") + Chaine("Nom vide") + Chaine("Élève"),
         "EExceptionValeurObligatoire",
         [](const Exception& e) {
             VerifierLevee<EExceptionSerialisableAvecTitre>(
                 e, [](const auto& t) { EXPECT_EQ(t.Titre(), "Élève"); });
         }},
        {"doublon", [] { throw EExceptionDoublon("D", "T"); },
         Chaine("EEXCEPTIONDOUBLON") + Chaine("D") + Chaine("T"), "EExceptionDoublon", nullptr},
        {"modification impossible", [] { throw EErreurModificationImpossible("M", ""); },
         Chaine("EERREURMODIFICATIONIMPOSSIBLE") + Chaine("M") + Chaine(""), "EErreurModificationImpossible",
         nullptr},
        {"création impossible", [] { throw EErreurCreationImpossible("C", "T"); },
         Chaine("EERREURCREATIONIMPOSSIBLE") + Chaine("C") + Chaine("T"), "EErreurCreationImpossible",
         nullptr},
        {"suppression impossible", [] { throw EErreurSuppressionImpossible("S", "T"); },
         Chaine("EERREURSUPPRESSIONIMPOSSIBLE") + Chaine("S") + Chaine("T"), "EErreurSuppressionImpossible",
         nullptr},
        // Any other exception crosses as its message and its class name.
        {"exception simple", [] { throw EConvertError("Conversion"); },
         Chaine("EEXCEPTIONRENDUESERIALISABLE") + Chaine("Conversion") + Chaine("EConvertError"),
         "EExceptionRendueSerialisable",
         [](const Exception& e) {
             VerifierLevee<EExceptionRendueSerialisable>(e, [](const auto& r) {
                 EXPECT_EQ(r.Message(), "Conversion");
                 EXPECT_EQ(r.NomClasseExceptionOrigine(), "EConvertError");
             });
         }},
        {"exception de la bibliothèque standard", [] { throw std::out_of_range("Hors limites"); },
         Chaine("EEXCEPTIONRENDUESERIALISABLE") + Chaine("Hors limites") + Chaine("out_of_range"),
         "EExceptionRendueSerialisable", nullptr},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        std::vector<uint8_t> octets;
        try {
            c.Lever();
        } catch (const std::exception& e) {
            octets = SerialiserException(e);
        }
        EXPECT_EQ(octets, c.Attendu);
        std::unique_ptr<Exception> relue = DeserialiserException(c.Attendu);
        ASSERT_TRUE(relue);
        EXPECT_STREQ(relue->NomClasse(), c.Classe) << relue->what();
        if (c.Verifier)
            c.Verifier(*relue);
    }
}

// What the receiving side cannot rebuild becomes one plain exception naming the reading failure.
TEST_F(ExceptionSerialisable, CeQuiNePeutPasEtreReconstruit) {
    const std::string debut = "Une exception s'est produite mais n'a pas pu être transmise (";
    struct TCas {
        const char* Nom;
        std::vector<uint8_t> Octets;
        std::string Cause; // the reading failure's message, or a part of it
    };
    const std::vector<TCas> cas = {
        {"classe jamais déclarée", Chaine("EEXCEPTIONINCONNUE") + Chaine("M"), "EEXCEPTIONINCONNUE"},
        {"aucun octet", {}, "Erreur de lecture du flux"},
        {"nom tronqué", {9, 0, 0, 0, 'E', 'E'}, "Erreur de lecture du flux"},
        // The object is created before its fields fail: it must be freed.
        {"champs tronqués",
         Chaine("EREFERENCEINVALIDE") + Chaine("Ref") + Chaine("NIL") + std::vector<uint8_t>{1, 2},
         "Erreur de lecture du flux"},
        {"titre manquant", Chaine("EEXCEPTIONSERIALISABLEAVECTITRE") + Chaine("M"),
         "Erreur de lecture du flux"},
        {"pas une exception", Chaine("TERREUR") + Cardinal(0) + Chaine("M"), "TERREUR"},
        {"objet vide", Chaine("NIL"), "Le flux ne contient pas d'exception."},
        {"cycle hors de l'ensemble",
         Chaine("EAMENAGEMENTDOMAINEFERIE") + Chaine("F") + std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0},
         "Erreur de lecture du flux"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        std::unique_ptr<Exception> e = DeserialiserException(c.Octets);
        ASSERT_TRUE(e);
        EXPECT_STREQ(e->NomClasse(), "Exception");
        const std::string m = e->Message();
        EXPECT_TRUE(m.starts_with(debut) && m.ends_with(").")) << m;
        EXPECT_NE(m.find(c.Cause), std::string::npos) << m;
        EXPECT_THROW(LeverException(*e), Exception);
    }
    // The whole text for a failure whose message is known.
    EXPECT_EQ(DeserialiserException(Chaine("NIL"))->Message(),
              "Une exception s'est produite mais n'a pas pu être transmise (Le flux ne contient pas "
              "d'exception.).");
}

// A class the receiving process never declared cannot be rebuilt there, even though it is a
// serialisable exception of the sender. Run in a child process with a fresh registry.
TEST_F(ExceptionSerialisable, ClasseNonDeclareeChezLeDestinataire) {
    const std::vector<uint8_t> octets = SerialiserException(EEtapeRefusee("M"));
    EXPECT_EXIT(
        {
            TSingletonMetaInfo::Finaliser();
            DeclarerClassesSerialisation_Base();
            auto avant = DeserialiserException(octets);
            DeclarerClassesExceptionSerialisable_Base();
            auto apres = DeserialiserException(octets);
            const bool ok = std::string(avant->NomClasse()) == "Exception" &&
                            std::string(apres->NomClasse()) == "EEtapeRefusee" && apres->Message() == "M";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ExceptionSerialisable, DeclarationRepeteeUnSeulInstanciateur) {
    auto e1 = EEtapeRefusee::DeclarerMetaInfoClasse();
    auto i1 = Supports<IInstanciateur>(e1);
    ASSERT_TRUE(i1);
    auto e2 = EEtapeRefusee::DeclarerMetaInfoClasse();
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(Supports<IInstanciateur>(e2), i1);
    // The entry is reached through the exception's own interface as well.
    EEtapeRefusee x("x");
    auto avec = Supports<IAvecMetaInfoClasse>(x.CommeInterface());
    ASSERT_TRUE(avec);
    EXPECT_EQ(avec->GetMetaInfoClasse(), e1);
    EXPECT_EQ(e1->GetNom(), "EETAPEREFUSEE");
    EXPECT_EQ(e1->GetMetaInfoParent()->GetNom(), "EOPERATIONNONAPPLICABLE");
}

TEST_F(ExceptionSerialisable, InterfaceSansComptage) {
    EArgumentInvalide e("x");
    IInterface* i = e.CommeInterface();
    EXPECT_EQ(i->_AddRef(), 1);
    EXPECT_EQ(i->_AddRef(), 1);
    EXPECT_EQ(i->_Release(), 1);
    EXPECT_EQ(i->_Release(), 1);
    EXPECT_EQ(i->_Release(), 1); // never frees the exception
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(i->QueryInterface(IResultat::IID, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(Supports<IFSTout>(i));
    EXPECT_TRUE(Supports<IAvecMetaInfoClasse>(i));
    EXPECT_EQ(Supports<IInterface>(Supports<IFSTout>(i)).Get(), i);
}

// An object a reader created is freed by its last reference until it is taken over, and one still
// referenced elsewhere is not taken over (it would be freed twice).
TEST_F(ExceptionSerialisable, PriseDePossessionDUnObjetLu) {
    auto instanciateur = Supports<IInstanciateur>(EArgumentInvalide::DeclarerMetaInfoClasse());
    TRef<IInterface> o = instanciateur->Instancier();
    ASSERT_TRUE(o);
    TRef<IInterface> autre = o;
    EXPECT_FALSE(EExceptionSerialisable::PrendrePossession(o));
    autre = nullptr;
    std::unique_ptr<EExceptionSerialisable> e = EExceptionSerialisable::PrendrePossession(std::move(o));
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->NomClasse(), "EArgumentInvalide");
    EXPECT_EQ(e->Message(), "");
    // Now owned: references no longer count.
    EXPECT_EQ(e->CommeInterface()->_Release(), 1);
    // A raised exception is never taken over.
    EArgumentInvalide levee("x");
    EXPECT_FALSE(EExceptionSerialisable::PrendrePossession(TRef<IInterface>(levee.CommeInterface())));
}

TEST_F(ExceptionSerialisable, OptionsErreurSurUnOctet) {
    TBinaryFormatter f;
    TypeOptionsErreur options{OE_NePasAfficherMessage, OE_NePasContextualiserMessage};
    f.GetMethodesParametrees().Ecrire(options);
    EXPECT_EQ(Octets(static_cast<TFluxMemoire&>(f.GetFlux())), (std::vector<uint8_t>{0x06}));
    f.GetFlux().SetPosition(0);
    TypeOptionsErreur relues;
    f.GetMethodesParametrees().Lire(relues);
    EXPECT_EQ(relues, options);
    EXPECT_FALSE(relues.Contient(OE_FormatageEnHTML));
}

} // namespace
