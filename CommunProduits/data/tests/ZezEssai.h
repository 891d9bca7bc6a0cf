#pragma once
// A small stored base for the tests of the stored elements, the stored base and the base stream:
// groups, and members with a text, an enciphered string and a group designated by number in
// memory and by Ident when stored.
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/ZezBase.h"
#include "CommunProduits/data/ZezParametresBase.h"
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

inline uint32_t CreerGroupe(TBaseXiZez& ABaseXi, const std::string& ANom) {
    TGroupe g{0, ANom};
    return ABaseXi.Groupes->Creer(&g);
}

inline uint32_t CreerMembre(TBaseXiZez& ABaseXi, const std::string& ANom, const std::string& ASecret,
                            uint32_t AGroupe) {
    TMembre m{0, ANom, ABaseXi.EnChaineChiffree(ASecret), AGroupe};
    return ABaseXi.Membres->Creer(&m);
}

// The tables as text, in Ident order, references by Ident and secrets in clear.
inline std::vector<std::string> Contenu(TBaseXiZez& ABaseXi) {
    std::vector<std::string> r;
    for (uint32_t n : ABaseXi.Groupes->NumerosDansOrdreIdent()) {
        TGroupe g;
        ABaseXi.Groupes->LireArticle(n, &g);
        r.push_back("G" + std::to_string(g.Ident) + " " + g.Nom);
    }
    for (uint32_t n : ABaseXi.Membres->NumerosDansOrdreIdent()) {
        TMembre m;
        ABaseXi.Membres->LireArticle(n, &m);
        r.push_back("M" + std::to_string(m.Ident) + " " + m.Nom + " " + ABaseXi.EnChaineEnClair(m.Secret) +
                    " " + std::to_string(ABaseXi.Groupes->GetIdent(m.Groupe)));
    }
    return r;
}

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

// A member's conversions through its stored table ATable: the secret with the table's ciphers, the
// group by Ident when stored (AGroupes, the groups' in-memory table).
inline qv::TRef<qv::IResultat> MembreVersMemoire(qv::TZezXi& ATable, qv::TXiClientServeur_* AGroupes,
                                                 TZezMembre& AStocke, TMembre& AMemoire) {
    qv::TRef<qv::IResultat> r;
    AMemoire.Ident = AStocke.Ident;
    AMemoire.Nom = std::move(AStocke.Nom);
    AMemoire.Secret = ATable.EnChaineChiffree(AStocke.Secret);
    AMemoire.Groupe =
        qv::TZezXi::ConvertirIdentEnNumero(AGroupes, AStocke.IdentGroupe, false, ATable.Xi(), r);
    return r;
}

inline qv::TRef<qv::IResultat> MembreVersStockage(qv::TZezXi& ATable, qv::TXiClientServeur_* AGroupes,
                                                  const TMembre& AMemoire, TZezMembre& AStocke) {
    qv::TRef<qv::IResultat> r;
    AStocke.Ident = AMemoire.Ident;
    AStocke.Nom = AMemoire.Nom;
    AStocke.Secret = qv::TypeZezChaineChiffree::DepuisChaineChiffree(AMemoire.Secret);
    AStocke.IdentGroupe =
        qv::TZezXi::ConvertirNumeroEnIdent(AGroupes, AMemoire.Groupe, false, ATable.Xi(), r);
    return r;
}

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
        return MembreVersMemoire(*this, Groupes, *static_cast<TZezMembre*>(AStocke),
                                 *static_cast<TMembre*>(AMemoire));
    }
    qv::TRef<qv::IResultat> ConvertirMemoireVersStockage(const void* AMemoire, void* AStocke, uint8_t,
                                                         uint32_t) override {
        return MembreVersStockage(*this, Groupes, *static_cast<const TMembre*>(AMemoire),
                                  *static_cast<TZezMembre*>(AStocke));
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
        return qv::TRef<qv::TZezBase>(CreerMemeClasseDe<TZezBaseEssai>(ANumeroBase, ABaseXi, AOptions,
                                                                       std::move(APersonnalisation),
                                                                       std::move(AInformationApplication))
                                          .Get());
    }
    // A base of class B with this one's settings.
    template <class B>
    qv::TRef<B> CreerMemeClasseDe(uint32_t ANumeroBase, qv::TBaseXi* ABaseXi, uint8_t AOptions,
                                  qv::TRef<qv::IPersonnalisationZezBase> APersonnalisation,
                                  qv::TRef<qv::IInformationApplication> AInformationApplication) {
        qv::TRef<B> b = qv::Creer<B>(ANumeroBase, ABaseXi, AOptions, std::move(APersonnalisation),
                                     std::move(AInformationApplication));
        b->VersionGroupes = VersionGroupes;
        b->VersionMembres = VersionMembres;
        b->MembresChiffres = MembresChiffres;
        return b;
    }
};

// ---- A parameter block and a base that stores it ----

// A block with a number (change 1) and a text.
class TBlocEssai : public qv::TParametresBase {
public:
    int32_t Nombre = 0;
    std::string Texte;

    const char* NomClasse() const noexcept override { return "TBlocEssai"; }
    void SetNombre(int32_t ANombre) {
        if (ANombre == Nombre)
            return;
        SauvegarderPourRollback();
        Nombre = ANombre;
        if (!AutoriserModification())
            SignalerModification(
                1, {qv::TRef<qv::ICustomParametre>(qv::CreerParametreInteger(ANombre, "ANombre").Get())});
    }
    void EcrireValeurs(qv::IFormatter& F) override {
        F.EcrireInteger(Nombre);
        F.EcrireString(Texte);
    }
    void LireValeurs(qv::IFormatter& F) override {
        Nombre = F.LireInteger();
        Texte = F.LireString();
    }
    void AppliquerModification(uint32_t ANumero, const qv::TDictionnaireParametres& AValeurs) override {
        if (ANumero == 1)
            SetNombre(AValeurs.GetInteger("ANombre"));
    }
};

// The element "PARAMBASE" of ABase (null: a detached element) holding ABloc as "GRILLE".
inline qv::TRef<qv::TZezDonneeParametresBase> CreerElementGrille(qv::TZezBase* ABase,
                                                                 qv::TParametresBase* ABloc) {
    qv::TRef<qv::TZezDonneeParametresBase> e = qv::CreerZezDonnee<qv::TZezDonneeParametresBase>(ABase);
    e->AjouterParametres(qv::Creer<qv::TZezParametresBase>(ABase, "GRILLE", ABloc).Get());
    return e;
}

// The groups and members, and the element "PARAMBASE" holding Bloc as "GRILLE". It notes the changes
// reported to it ("GRILLE 1 1": block, change, number of values); its clones share the block.
class TZezBaseParametres : public qv::TImplemente<TZezBaseEssai, qv::IGestionZezModifParametreBase> {
public:
    using TImplemente::TImplemente;
    qv::TRef<TBlocEssai> Bloc = qv::Creer<TBlocEssai>();
    qv::TZezDonneeParametresBase* Element = nullptr;
    qv::TZezParametresBase* Grille = nullptr;
    std::vector<std::string> Signalees;

    void DeclarerParametresBase() override {
        TZezBaseEssai::DeclarerParametresBase();
        qv::TRef<qv::TZezDonneeParametresBase> e = CreerElementGrille(this, Bloc.Get());
        Element = e.Get();
        Grille = e->Dictionnaire().Chercher("GRILLE");
        DeclarerZezDonnee(e.Get());
    }
    void SignalerModificationParametre(const std::string& ANom, uint32_t ANumero,
                                       std::span<const qv::TRef<qv::ICustomParametre>> AValeurs,
                                       bool) override {
        Signalees.push_back(ANom + " " + std::to_string(ANumero) + " " + std::to_string(AValeurs.size()));
    }

protected:
    qv::TRef<qv::TZezBase>
    CreerMemeClasse(uint32_t ANumeroBase, qv::TBaseXi* ABaseXi, uint8_t AOptions,
                    qv::TRef<qv::IPersonnalisationZezBase> APersonnalisation,
                    qv::TRef<qv::IInformationApplication> AInformationApplication) override {
        qv::TRef<TZezBaseParametres> b = CreerMemeClasseDe<TZezBaseParametres>(
            ANumeroBase, ABaseXi, AOptions, std::move(APersonnalisation), std::move(AInformationApplication));
        b->Bloc = Bloc; // the clone writes the same block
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

// An in-memory base with its key manager and a stored base of class B over it at AVersion.
template <class B = TZezBaseEssai> struct TEnsembleZezDe {
    std::unique_ptr<TBaseXiZez> BaseXi;
    qv::TRef<B> Base;

    explicit TEnsembleZezDe(qv::TypeVersion AVersion = {2024, 1, 0, 0}, bool AMembresChiffres = false,
                            uint8_t AOptions = 0) {
        BaseXi = qv::CreerBaseXi<TBaseXiZez>(1);
        BaseXi->GetChiffreurBase()->SetGestionSecret(qv::Creer<TGestionSecretEssai>().Get());
        Base = qv::Creer<B>(1, BaseXi.get(), AOptions, nullptr, nullptr);
        Base->MembresChiffres = AMembresChiffres;
        Base->SetVersion(AVersion, true);
    }
    ~TEnsembleZezDe() {
        Base->Detruire();
        Base = nullptr;
        BaseXi.reset();
    }
    TEnsembleZezDe(const TEnsembleZezDe&) = delete;
    TEnsembleZezDe& operator=(const TEnsembleZezDe&) = delete;

    uint32_t CreerGroupe(const std::string& ANom) { return essai_zez::CreerGroupe(*BaseXi, ANom); }
    uint32_t CreerMembre(const std::string& ANom, const std::string& ASecret, uint32_t AGroupe) {
        return essai_zez::CreerMembre(*BaseXi, ANom, ASecret, AGroupe);
    }
};

using TEnsembleZez = TEnsembleZezDe<>;

} // namespace essai_zez
