// The delegations checked before a publication: the modes of authentication the data server is
// told, the delegations that do not validate, journalled and skipped or raised.
#include "Halvane/application/DelegationsPublication.h"

#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/JournalException.h"
#include "web-server/project/tests/ServeurPublicationEssai.h"

#include "DelegationsEssai.h"
#include "ServeurEspacesEssai.h"
#include "JournalAdminEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

namespace {

std::string Modes(TypeModesAuthentificationPontrel A) {
    std::string m;
    for (auto [mode, nom] : {std::pair{MAPN_Vantrel, "Vantrel"}, std::pair{MAPN_Cas, "Cas"},
                             std::pair{MAPN_WsFed, "WsFed"}, std::pair{MAPN_Saml, "Saml"}})
        if (A.Contient(mode))
            m += std::string(m.empty() ? "" : ",") + nom;
    return m;
}

class TJournalExceptionsEssai : public TImplemente<TObjetInterfacable, IJournalException> {
public:
    void JournaliserException(const std::exception& E, std::string_view AContexte) override {
        Lignes.push_back(std::string(AContexte) + " : " + E.what());
    }
    void JournaliserMessage(std::string_view, std::string_view) override {}
    std::vector<std::string> Lignes;
};

} // namespace

TEST(DelegationsPublication, ModesSelonLesDelegationsValides) {
    struct Delegation {
        const char* Nom;
        TypeDelegationAuthentification Genre;
        bool Actif, LoginDirect;
    };
    struct Cas {
        std::vector<Delegation> Delegations;
        const char* Modes;
    };
    const std::vector<Cas> cas = {
        {{}, "Vantrel"},
        {{{"cas", daCAS, true, true}}, "Vantrel,Cas"},
        {{{"cas", daCAS, true, false}}, "Cas"},
        // A delegation that validates but gives no mode: none at all.
        {{{"edu", daEduConnect, true, false}}, ""},
        {{{"cas", daCAS, false, true}}, "Vantrel"},
        {{{"adfs", daWsFed, true, false}, {"saml", daSAML, true, false}}, "WsFed,Saml"},
    };
    for (const Cas& c : cas) {
        auto gestion = Creer<TGestionDelegationsEssai>();
        for (const Delegation& d : c.Delegations)
            gestion->Ajouter(d.Nom, d.Genre, d.Actif, d.LoginDirect);
        EXPECT_EQ(Modes(VerifierDelegations(*gestion, true, {})), c.Modes) << c.Modes;
        // Each active delegation is instantiated for the light client, the inactive ones not.
        size_t actives = 0;
        for (const Delegation& d : c.Delegations)
            actives += d.Actif;
        EXPECT_EQ(gestion->Appels.size(), actives);
    }
}

TEST(DelegationsPublication, DelegationInvalideIgnoreeOuLevee) {
    auto gestion = Creer<TGestionDelegationsEssai>();
    gestion->Ajouter("ENT académique", daCAS, true, true, false);
    gestion->Ajouter("edu", daEduConnect);
    auto application = Creer<TJournalMemoire>("Application");
    auto admin = Creer<TJournalAdminEssai>();
    auto exceptions = Creer<TJournalExceptionsEssai>();
    TSingletonDictionnaireExtensions::AjouterExtension(IJournalException::IID, exceptions.Get());
    // Automatic: the invalid one is journalled and skipped; its direct login still counts.
    EXPECT_EQ(Modes(VerifierDelegations(*gestion, false, {application.Get(), admin.Get()})), "Vantrel");
    TSingletonDictionnaireExtensions::SupprimerExtension(IJournalException::IID);
    EXPECT_EQ(gestion->Appels, std::vector<std::string>{"instancier edu"});
    EXPECT_TRUE(application->Contient(
        "Echec vérification délégations (Paramètres de ENT académique invalides) sur publication auto"));
    EXPECT_EQ(admin->Entrees, std::vector<std::string>{
                                  "HIST,2,Délégation authentification ignorée \"ENT académique\" : Paramètres de ENT "
                                  "académique invalides"});
    EXPECT_EQ(exceptions->Lignes, std::vector<std::string>{"Vérification délégations sur publication auto : Paramètres "
                                                           "de ENT académique invalides"});
    // Manual: the failure goes on.
    EXPECT_THROW(VerifierDelegations(*gestion, true, {application.Get(), admin.Get()}), Exception);
    EXPECT_EQ(admin->Entrees.size(), 1u);
}

namespace {

int64_t GMaintenant = 0;
int64_t Maintenant() {
    return GMaintenant;
}

} // namespace

TEST(DelegationsPublication, RepublicationCinqMinutesApresLaDerniereModification) {
    auto publication = Creer<TGestionPublicationEssai>();
    auto r = Creer<TRepublicationSurModificationDelegations>(*publication, Maintenant);
    GMaintenant = 1000000;
    // Not published: the change is ignored.
    r->SurModification();
    EXPECT_FALSE(r->EstActive());
    publication->Publie = true;
    r->SurModification();
    // A second change three minutes later moves the moment.
    GMaintenant += 3 * 60000;
    r->SurModification();
    GMaintenant += 5 * 60000 - 1;
    r->Executer();
    EXPECT_TRUE(publication->Appels.empty());
    GMaintenant += 1;
    r->Executer();
    r->Executer();
    EXPECT_EQ(publication->Appels, (std::vector<std::string>{"arreter 5", "publier auto"}));
    EXPECT_FALSE(r->EstActive());
    // Unpublished in the meantime: nothing is done when the moment comes.
    r->SurModification();
    publication->Publie = false;
    GMaintenant += 5 * 60000;
    r->Executer();
    EXPECT_EQ(publication->Appels.size(), 2u);
}
