// State-machine information: the re-establishment mode told once on entry and once on exit, its
// objects emptied; the timing of connection attempts (first at once, then by delay, doubling or
// not) and the time limit that ends the mode.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/InformationsMachineAEtats.h"

#include <gtest/gtest.h>

using namespace qv;

namespace essai_machine_etats {

int64_t GMaintenant = 0;
int64_t Horloge() {
    return GMaintenant;
}

class TAbonneRetablissement : public TImplemente<TObjetInterfacable, IAbonneGestionRetablissementConnexion_> {
public:
    TAbonneRetablissement() : TImplemente(true) {}
    std::vector<std::string> Notes;
    TRef<IInfosRetablissementConnexion> Infos;
    bool Echouer = false;
    void SurEntreeModeRetablissementConnexion(TRef<IInfosRetablissementConnexion> AInfos, int32_t ANbMaxSecondes) override {
        Infos = AInfos;
        Notes.push_back("entrée " + std::to_string(ANbMaxSecondes));
    }
    void SurSortieModeRetablissementConnexion(TypeRaisonSortieModeRetablissementConnexion ARaison,
                                              TRef<IInfosRetablissementConnexion> AInfos) override {
        Notes.push_back("sortie " + std::to_string(ARaison) + (AInfos == Infos ? "" : " autre"));
        if (Echouer)
            throw Exception("abonné en échec");
    }
};

// An object a component keeps during the mode; notes its release.
struct TObjetGarde {
    explicit TObjetGarde(bool& ALibere) : Libere(ALibere) {}
    ~TObjetGarde() { Libere = true; }
    bool& Libere;
};

class InformationsMachineAEtats : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesProxies();
        GMaintenant = 1000000;
        Infos->GetInvocateurRetablissement()->Abonner(static_cast<IAbonneGestionRetablissementConnexion_*>(Abonne.Get()));
    }
    TRef<TInformationsMachineAEtats> Infos = Creer<TInformationsMachineAEtats>(true, &Horloge);
    TRef<TAbonneRetablissement> Abonne = Creer<TAbonneRetablissement>();
};

TEST_F(InformationsMachineAEtats, LeModeEstAnnonceUneFoisALEntreeEtALaSortie) {
    EXPECT_TRUE(Infos->GetIndicateur4());
    EXPECT_FALSE(Infos->GetIndicateur1());
    Infos->SortirModeRetablissement(RSMRC_Connecte);
    EXPECT_TRUE(Abonne->Notes.empty());
    Infos->EntrerModeRetablissement(60, true);
    Infos->EntrerModeRetablissement(30, false);
    EXPECT_TRUE(Infos->EnModeRetablissement());
    EXPECT_TRUE(Infos->DoitSeConnecter());
    EXPECT_TRUE(Infos->Indicateur5OuMode());
    EXPECT_TRUE(Infos->GetIndicateurEntreeMode());
    bool libere = false;
    Abonne->Infos->GetObjetsParClasse().EnregistrerObjet(new TObjetGarde(libere), true);
    Infos->SortirModeRetablissement(RSMRC_AbandonUtilisateur);
    Infos->SortirModeRetablissement(RSMRC_Connecte);
    EXPECT_EQ(Abonne->Notes, (std::vector<std::string>{"entrée 60", "sortie 2"}));
    EXPECT_TRUE(libere);
    EXPECT_FALSE(Infos->EnModeRetablissement());
    EXPECT_FALSE(Infos->DoitSeConnecter());
}

TEST_F(InformationsMachineAEtats, LeModeSeTermineMemeQuandUnAbonneEchoue) {
    auto second = Creer<TAbonneRetablissement>();
    Infos->GetInvocateurRetablissement()->Abonner(static_cast<IAbonneGestionRetablissementConnexion_*>(second.Get()));
    Infos->EntrerModeRetablissement(10, false);
    Abonne->Echouer = true;
    try {
        Infos->SortirModeRetablissement(RSMRC_Connecte);
    } catch (const std::exception&) {
        // Whether the failure comes back is the invoker's policy; the mode ends either way.
    }
    EXPECT_FALSE(Infos->EnModeRetablissement());
    EXPECT_EQ(second->Notes, (std::vector<std::string>{"entrée 10", "sortie 0"}));
}

TEST_F(InformationsMachineAEtats, SansAbonnesPersonneNEstPrevenu) {
    auto seul = Creer<TInformationsMachineAEtats>(false, &Horloge);
    EXPECT_FALSE(seul->GetInvocateurRetablissement());
    seul->EntrerModeRetablissement(10, true);
    EXPECT_TRUE(seul->EnModeRetablissement());
    seul->SortirModeRetablissement(RSMRC_Connecte);
    EXPECT_FALSE(seul->EnModeRetablissement());
}

TEST_F(InformationsMachineAEtats, DelaiEntreLesTentatives) {
    EXPECT_FALSE(Infos->DelaiReconnexionEcoule(0.25, 0, false));
    Infos->SetConnexionDemandee(true);
    EXPECT_TRUE(Infos->DelaiReconnexionEcoule(0.25, 0, false));
    GMaintenant += 1;
    Infos->NoterTentative();
    EXPECT_FALSE(Infos->DelaiReconnexionEcoule(0.25, 0, false));
    GMaintenant += 15000;
    EXPECT_FALSE(Infos->DelaiReconnexionEcoule(0.25, 0, false));
    GMaintenant += 1;
    EXPECT_TRUE(Infos->DelaiReconnexionEcoule(0.25, 0, false));
    // A zero or negative delay never gives another attempt.
    for (double delai : {0.0, -1.0})
        EXPECT_FALSE(Infos->DelaiReconnexionEcoule(delai, 0, false)) << delai;
}

TEST_F(InformationsMachineAEtats, LeDoublementAttendAutantQueDepuisLeDebut) {
    Infos->SetConnexionDemandee(true);
    GMaintenant += 10000;
    Infos->NoterTentative();
    GMaintenant += 10000;
    EXPECT_FALSE(Infos->DelaiReconnexionEcoule(0, 0, true));
    GMaintenant += 1;
    EXPECT_TRUE(Infos->DelaiReconnexionEcoule(0, 0, true));
}

TEST_F(InformationsMachineAEtats, LeDelaiMaximalTermineLeMode) {
    Infos->EntrerModeRetablissement(60, false);
    GMaintenant += 60000;
    EXPECT_TRUE(Infos->DelaiReconnexionEcoule(0.25, 1, false));
    GMaintenant += 1;
    EXPECT_FALSE(Infos->DelaiReconnexionEcoule(0.25, 1, false));
    EXPECT_FALSE(Infos->EnModeRetablissement());
    EXPECT_EQ(Abonne->Notes.back(), "sortie 1");
}

} // namespace essai_machine_etats
