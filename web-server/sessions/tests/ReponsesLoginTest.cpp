#include "web-server/sessions/ReponsesLogin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;

namespace {

class TReponseEssai : public TGestionReponseLogin {
public:
    TReponseEssai(TRef<IGestionGlobaleEvenements> AEvenements, std::vector<std::string>& AJournal, std::string ANom)
        : TGestionReponseLogin(std::move(AEvenements), nullptr), FJournal(AJournal), FNom(std::move(ANom)) {}
    void SurReponseLogin(uint8_t AGenre, uint32_t AIdent, TypeStatutConnexion ADemande, TypeStatutConnexion AObtenu,
                         bool ARetrograde, TypeResultatReponseLogin AResultat, const std::string& AMessage) override {
        FJournal.push_back(FNom + ":" + std::to_string(AGenre) + "," + std::to_string(AIdent) + "," +
                           std::to_string(ADemande) + "," + std::to_string(AObtenu) + "," +
                           std::to_string(ARetrograde) + "," + std::to_string(AResultat) + "," + AMessage);
    }

private:
    std::vector<std::string>& FJournal;
    std::string FNom;
};

void Lever(IGestionGlobaleEvenements& AEvenements, TypeResultatReponseLogin AResultat, const std::string& AMessage) {
    AEvenements.GetGestionnaireInvocateurs().GetInvocateur<TEvenementReponseLoginClient>().Invoquer(
        1, 42, DemandeModif, AutoriseConsult, true, AResultat, AMessage);
}

} // namespace

// Every live object receives the answer in subscription order; a freed one no longer does.
TEST(ReponsesLogin, AbonneDeLaCreationALaDestruction) {
    TRef<TGestionGlobaleEvenements> evenements = Creer<TGestionGlobaleEvenements>();
    std::vector<std::string> journal;
    TRef<TReponseEssai> a = Creer<TReponseEssai>(evenements, journal, "a");
    TRef<TReponseEssai> b = Creer<TReponseEssai>(evenements, journal, "b");
    Lever(*evenements, RRL_LimiteAtteinte, "Limite");
    EXPECT_EQ(journal, (std::vector<std::string>{"a:1,42,3,2,1,6,Limite", "b:1,42,3,2,1,6,Limite"}));

    journal.clear();
    a = nullptr;
    Lever(*evenements, RRL_UtilisateurDesactive, "");
    EXPECT_EQ(journal, (std::vector<std::string>{"b:1,42,3,2,1,18,"}));
    b = nullptr;
    EXPECT_EQ(evenements->GetGestionnaireInvocateurs().GetInvocateur<TEvenementReponseLoginClient>().NombreAbonnes(), 0u);
}
