#include "users/AbonnementXiUTIHttp.h"

#include "BaseUtilisateursEssai.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

struct TAbonneWeb {
    std::vector<std::pair<TypeOperation, TXiClientServeur_*>> Recus;
    static void Recevoir(void* AObjet, const TypeOperationXi& AOperation) {
        static_cast<TAbonneWeb*>(AObjet)->Recus.emplace_back(AOperation.Operation, AOperation.Table);
    }
};

TEST(AbonnementXiUTIHttp, OnlyModificationsOfGroupsAndAssignmentsReachTheWebServer) {
    std::unique_ptr<TBaseXiUTI> base = CreerBaseXi<TBaseXiUTI>(1);
    TGestionnaireInvocateursMultiples evenements;
    TAbonneWeb abonne;
    evenements.GetInvocateur<_THttpOperationBaseXi>().Abonner({&TAbonneWeb::Recevoir, &abonne});
    const uint32_t numeros[] = {1};
    const void* contenus[] = {nullptr};
    // What the stored tables announce around each change, for every kind of operation.
    auto toutesOperations = [&](TXiClientServeur_* ATable) {
        for (TypeOperation op : {cNotifAvantCreation, cNotifApresCreation, cNotifAvantModification, cNotifApresModification,
                                 cNotifAvantSuppression, cNotifApresSuppression})
            base->Publisher().NotifierXi(ATable, op, numeros, contenus);
    };
    {
        TGestionnaireAbonnementXiUTIHttpZK abonnement(*base, evenements, {});
        toutesOperations(base->Groupes());
        toutesOperations(base->Affectations());
        toutesOperations(base->Utilisateurs());
        toutesOperations(base->SourcesConnexionConnues());
        ASSERT_EQ(abonne.Recus.size(), 2u);
        EXPECT_EQ(abonne.Recus[0], std::make_pair(cNotifApresModification, static_cast<TXiClientServeur_*>(base->Groupes())));
        EXPECT_EQ(abonne.Recus[1],
                  std::make_pair(cNotifApresModification, static_cast<TXiClientServeur_*>(base->Affectations())));
    }
    // Once the subscription is gone, nothing more.
    toutesOperations(base->Groupes());
    EXPECT_EQ(abonne.Recus.size(), 2u);
    EXPECT_FALSE(base->Publisher().AUnAbonnement(base->Groupes()));
}

} // namespace
