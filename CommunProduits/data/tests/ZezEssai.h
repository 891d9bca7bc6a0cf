#pragma once
// A small stored base for the tests of the stored elements, the stored base and the base stream:
// groups, and members with a text, an enciphered string and a group designated by number in
// memory and by Ident when stored.
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/ZezBase.h"
#include "CommunProduits/data/ZezXi.h"

#include <string>
#include <vector>

namespace essai_zez {

// ---- In-memory records and tables ----

struct TGroupe {
    uint32_t Ident = 0;
    std::string Nom;
};
QV_CHAMPS(TGroupe, QV_CHAMP(Ident), QV_CHAMP(Nom));

struct TMembre {
    uint32_t Ident = 0;
    std::string Nom;
    qv::TypeChaineChiffree Secret;
    uint32_t Groupe = 0; // number of a group, 0 for none
};
QV_CHAMPS(TMembre, QV_CHAMP(Ident), QV_CHAMP(Nom), QV_CHAMP(Secret), QV_CHAMP(Groupe));

class TXiGroupes : public qv::TXiClientServeur_ {
    QV_CLASSE_XI(TXiGroupes, qv::TXiClientServeur_)
public:
    TXiGroupes() : TXiClientServeur_(qv::DescripteurArticle<TGroupe>()) {}
};

class TXiMembres : public qv::TXiClientServeur_ {
    QV_CLASSE_XI(TXiMembres, qv::TXiClientServeur_)
public:
    TXiMembres() : TXiClientServeur_(qv::DescripteurArticle<TMembre>()) {}
    qv::TXiClientServeur_* Groupes = nullptr;
    void DeclarerReferences() override {
        if (Groupes)
            DeclarerReference("Groupe", Groupes, true);
    }
};

class TBaseXiZez : public qv::TBaseXi {
public:
    using TBaseXi::TBaseXi;
    TXiGroupes* Groupes = nullptr;
    TXiMembres* Membres = nullptr;

protected:
    void CreerTables() override {
        qv::TRef<TXiGroupes> g = qv::Creer<TXiGroupes>();
        qv::TRef<TXiMembres> m = qv::Creer<TXiMembres>();
        Groupes = g.Get();
        Membres = m.Get();
        Membres->Groupes = Groupes;
        AjouterXi(Groupes);
        AjouterXi(Membres);
    }
};

// ---- Stored records ----

struct TZezGroupe {
    uint32_t Ident = 0;
    std::string Nom;
};
QV_CHAMPS(TZezGroupe, QV_CHAMP(Ident), QV_CHAMP(Nom));

struct TZezMembre {
    uint32_t Ident = 0;
    std::string Nom;
    qv::TypeZezChaineChiffree Secret;
    uint32_t IdentGroupe = 0;
};
QV_CHAMPS(TZezMembre, QV_CHAMP(Ident), QV_CHAMP(Nom), QV_CHAMP(Secret), QV_CHAMP(IdentGroupe));

// ---- Stored tables ----

// Records, in order, the hooks and recording operations that a change runs ("AvantCreation 0",
// "EnregistrerCreation 3"...).
class TZezXiJournalise : public qv::TZezXi {
public:
    using TZezXi::TZezXi;
    std::vector<std::string> Journal;

protected:
    void AvantCreation(const void*, uint32_t AIdent) override { Noter("AvantCreation", AIdent); }
    void ApresCreation(uint32_t ANumero) override { Noter("ApresCreation", ANumero); }
    void AvantModification(uint32_t ANumero, const void*) override { Noter("AvantModification", ANumero); }
    void ApresModification(uint32_t ANumero) override { Noter("ApresModification", ANumero); }
    void AvantSuppression(std::span<const uint32_t> ANumeros) override {
        Noter("AvantSuppression", ANumeros);
    }
    void ApresSuppression(std::span<const uint32_t> ANumeros) override {
        Noter("ApresSuppression", ANumeros);
    }
    void EnregistrerCreation(uint32_t ANumero) override { Noter("EnregistrerCreation", ANumero); }
    void EnregistrerModification(uint32_t ANumero) override { Noter("EnregistrerModification", ANumero); }
    void EnregistrerSuppression(std::span<const uint32_t> ANumeros) override {
        Noter("EnregistrerSuppression", ANumeros);
    }

public:
    std::vector<int32_t> EtatsAjoutes;
    std::vector<int32_t> EtatsRetires;
    // The base's state word when each state was told.
    std::vector<uint32_t> EtatsVusALAjout;
    std::vector<uint32_t> EtatsVusAuRetrait;
    void SurAjoutEtat(int32_t AEtat) override {
        EtatsAjoutes.push_back(AEtat);
        EtatsVusALAjout.push_back(InfosZezBase()->GetEtats());
    }
    void SurRetraitEtat(int32_t AEtat) override {
        EtatsRetires.push_back(AEtat);
        EtatsVusAuRetrait.push_back(InfosZezBase()->GetEtats());
    }

private:
    void Noter(const char* AQuoi, uint32_t AValeur) {
        Journal.push_back(std::string(AQuoi) + " " + std::to_string(AValeur));
    }
    void Noter(const char* AQuoi, std::span<const uint32_t> AValeurs) {
        std::string t = AQuoi;
        for (uint32_t v : AValeurs)
            t += " " + std::to_string(v);
        Journal.push_back(t);
    }
};

class TZezXiGroupes : public TZezXiJournalise {
    QV_CLASSE_SERIALISABLE(TZezXiGroupes, qv::TZezXi)
public:
    using TZezXiJournalise::TZezXiJournalise;

    qv::TRef<qv::IGestionnaireEnregistrements>
    CreerGestionnaireEnregistrements(const qv::TypeInfosArticle&) override {
        return qv::CreerGestionnaireEnregistrementsAuto<TZezGroupe>(TypesChiffres());
    }
    qv::TRef<qv::IResultat> ConvertirStockageVersMemoire(void* AStocke, void* AMemoire, uint8_t) override {
        if (!AMemoire)
            return {};
        auto& s = *static_cast<TZezGroupe*>(AStocke);
        auto& m = *static_cast<TGroupe*>(AMemoire);
        m.Ident = s.Ident;
        m.Nom = s.Nom;
        // A name that says so asks the reader to drop the article.
        if (s.Nom == "<abandon>")
            return qv::TRef<qv::IResultat>(
                qv::Creer<qv::TErreurAbandonLectureArticle>(std::string("abandon")).Get());
        return {};
    }
    qv::TRef<qv::IResultat> ConvertirMemoireVersStockage(const void* AMemoire, void* AStocke, uint8_t,
                                                         uint32_t) override {
        auto& s = *static_cast<TZezGroupe*>(AStocke);
        auto& m = *static_cast<const TGroupe*>(AMemoire);
        s.Ident = m.Ident;
        s.Nom = m.Nom;
        if (m.Nom == "<refus>")
            return qv::TRef<qv::IResultat>(qv::Creer<qv::TErreur>(std::string("refus")).Get());
        return {};
    }
};

class TZezXiMembres : public TZezXiJournalise {
    QV_CLASSE_SERIALISABLE(TZezXiMembres, qv::TZezXi)
public:
    using TZezXiJournalise::TZezXiJournalise;
    qv::TXiClientServeur_* Groupes = nullptr;

    qv::TRef<qv::IGestionnaireEnregistrements>
    CreerGestionnaireEnregistrements(const qv::TypeInfosArticle&) override {
        return qv::CreerGestionnaireEnregistrementsAuto<TZezMembre>(TypesChiffres());
    }
    qv::TRef<qv::IResultat> ConvertirStockageVersMemoire(void* AStocke, void* AMemoire, uint8_t) override {
        if (!AMemoire)
            return {};
        auto& s = *static_cast<TZezMembre*>(AStocke);
        auto& m = *static_cast<TMembre*>(AMemoire);
        qv::TRef<qv::IResultat> r;
        m.Ident = s.Ident;
        m.Nom = s.Nom;
        m.Secret = EnChaineChiffree(s.Secret);
        m.Groupe = ConvertirIdentEnNumero(Groupes, s.IdentGroupe, false, Xi(), r);
        return r;
    }
    qv::TRef<qv::IResultat> ConvertirMemoireVersStockage(const void* AMemoire, void* AStocke, uint8_t,
                                                         uint32_t) override {
        auto& s = *static_cast<TZezMembre*>(AStocke);
        auto& m = *static_cast<const TMembre*>(AMemoire);
        qv::TRef<qv::IResultat> r;
        s.Ident = m.Ident;
        s.Nom = m.Nom;
        s.Secret = qv::TypeZezChaineChiffree::DepuisChaineChiffree(m.Secret);
        s.IdentGroupe = ConvertirNumeroEnIdent(Groupes, m.Groupe, false, Xi(), r);
        return r;
    }
};

// ---- The stored base ----

// Declares both tables; the first version of each is a setting of the test.
class TZezBaseEssai : public qv::TZezBase {
public:
    using TZezBase::TZezBase;
    qv::TypeVersion VersionGroupes{2024, 0};
    qv::TypeVersion VersionMembres{2024, 0};
    bool MembresChiffres = false;
    int32_t Declarations = 0;
    TZezXiGroupes* ZezGroupes = nullptr;
    TZezXiMembres* ZezMembres = nullptr;

    void DeclarerParametresBase() override {
        ++Declarations;
        ZezGroupes = static_cast<TZezXiGroupes*>(DeclarerZezXi(&qv::FabriqueZezXi<TZezXiGroupes>,
                                                               &TXiGroupes::InfoClasse(), "GROUPES",
                                                               VersionGroupes, 12, 0, false, qv::SD_Normale));
        ZezMembres = static_cast<TZezXiMembres*>(
            DeclarerZezXi(&qv::FabriqueZezXi<TZezXiMembres>, &TXiMembres::InfoClasse(), "MEMBRES",
                          VersionMembres, 40, 0, MembresChiffres, qv::SD_Sensible));
        if (ZezMembres && ZezGroupes)
            ZezMembres->Groupes = ZezGroupes->Xi();
        else if (ZezMembres && GetBaseXi())
            ZezMembres->Groupes = GetBaseXi()->GetXi<TXiGroupes>();
    }

protected:
    qv::TRef<qv::TZezBase>
    CreerMemeClasse(uint32_t ANumeroBase, qv::TBaseXi* ABaseXi, uint8_t AOptions,
                    qv::TRef<qv::IPersonnalisationZezBase> APersonnalisation,
                    qv::TRef<qv::IInformationApplication> AInformationApplication) override {
        qv::TRef<TZezBaseEssai> b = qv::Creer<TZezBaseEssai>(
            ANumeroBase, ABaseXi, AOptions, std::move(APersonnalisation), std::move(AInformationApplication));
        b->VersionGroupes = VersionGroupes;
        b->VersionMembres = VersionMembres;
        b->MembresChiffres = MembresChiffres;
        return qv::TRef<qv::TZezBase>(b.Get());
    }
};

// A key manager with fixed ciphers 0 and 1 (the same for reading and writing): enough for the
// tables, which only encipher and decipher.
class TGestionSecretEssai
    : public qv::TImplemente<qv::TObjetInterfacable, qv::IGestionSecretChiffrementSymetrique> {
public:
    TGestionSecretEssai()
        : FChiffreurs{qv::CreerChiffreurAES(std::vector<uint8_t>(32, 0x11), std::vector<uint8_t>(16, 0x22)),
                      qv::CreerChiffreurAES(std::vector<uint8_t>(32, 0x33), std::vector<uint8_t>(16, 0x44))} {
    }
    std::vector<uint8_t> GenererBlocCles(qv::TDateTime, uint8_t, uint8_t) override { return {}; }
    std::vector<uint8_t> GetEmpreinte() override { return {}; }
    qv::TRef<qv::IChiffreur> GetChiffreurLecture(int32_t ANumero) override { return Chiffreur(ANumero); }
    qv::TRef<qv::IChiffreur> GetChiffreurEcriture(int32_t ANumero) override { return Chiffreur(ANumero); }
    bool CleChangee() override { return false; }
    void OublierChiffreursLecture() override {}
    void GetElementsBloc(std::vector<uint8_t>&, std::vector<uint8_t>&, std::vector<uint8_t>&,
                         std::vector<uint8_t>&) override {}
    bool DoitRechiffrer(uint8_t) override { return false; }
    void RecrireAvecNouveauBloc(qv::TFlux&, qv::TFlux&, uint8_t, qv::TDateTime) override {}
    bool MettreAJourBloc(qv::TFlux&, uint8_t, qv::TDateTime, bool, bool) override { return false; }

private:
    qv::TRef<qv::IChiffreur> Chiffreur(int32_t ANumero) {
        return ANumero == 0 || ANumero == 1 ? FChiffreurs[ANumero] : qv::TRef<qv::IChiffreur>();
    }
    qv::TRef<qv::IChiffreur> FChiffreurs[2];
};

// An in-memory base with its key manager and a stored base over it at AVersion.
struct TEnsembleZez {
    std::unique_ptr<TBaseXiZez> BaseXi;
    qv::TRef<TZezBaseEssai> Base;

    explicit TEnsembleZez(qv::TypeVersion AVersion = {2024, 1, 0, 0}, bool AMembresChiffres = false,
                          uint8_t AOptions = 0) {
        BaseXi = qv::CreerBaseXi<TBaseXiZez>(1);
        BaseXi->GetChiffreurBase()->SetGestionSecret(qv::Creer<TGestionSecretEssai>().Get());
        Base = qv::Creer<TZezBaseEssai>(1, BaseXi.get(), AOptions, nullptr, nullptr);
        Base->MembresChiffres = AMembresChiffres;
        Base->SetVersion(AVersion, true);
    }
    ~TEnsembleZez() {
        Base->Detruire();
        Base = nullptr;
        BaseXi.reset();
    }
    TEnsembleZez(const TEnsembleZez&) = delete;
    TEnsembleZez& operator=(const TEnsembleZez&) = delete;

    uint32_t CreerGroupe(const std::string& ANom) {
        TGroupe g{0, ANom};
        return BaseXi->Groupes->Creer(&g);
    }
    uint32_t CreerMembre(const std::string& ANom, const std::string& ASecret, uint32_t AGroupe) {
        TMembre m{0, ANom, BaseXi->EnChaineChiffree(ASecret), AGroupe};
        return BaseXi->Membres->Creer(&m);
    }
};

} // namespace essai_zez
