#pragma once
// A small base for the tests of the in-memory base, its notifications and its transactions:
// classes, and students that designate a class.
#include "CommunProduits/base/JournalException.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/TransactionsBase.h"

#include <functional>
#include <string>
#include <vector>

namespace essai_base {

struct TClasseEleves {
    uint32_t Ident = 0;
    std::string Nom;
};
QV_CHAMPS(TClasseEleves, QV_CHAMP(Ident), QV_CHAMP(Nom));

struct TEleve {
    uint32_t Ident = 0;
    std::string Nom;
    uint32_t Classe = 0;
};
QV_CHAMPS(TEleve, QV_CHAMP(Ident), QV_CHAMP(Nom), QV_CHAMP(Classe));

class TXiClasses : public qv::TXiClientServeur_ {
    QV_CLASSE_XI(TXiClasses, qv::TXiClientServeur_)
public:
    TXiClasses() : TXiClientServeur_(qv::DescripteurArticle<TClasseEleves>()) {}
};

// A derived class of table: found by GetXiDeClasse of its parent.
class TXiClassesSpeciales : public TXiClasses {
    QV_CLASSE_XI(TXiClassesSpeciales, TXiClasses)
public:
    TXiClassesSpeciales() = default;
};

class TXiEleves : public qv::TXiClientServeur_ {
    QV_CLASSE_XI(TXiEleves, qv::TXiClientServeur_)
public:
    TXiEleves() : TXiClientServeur_(qv::DescripteurArticle<TEleve>()) {}
    qv::TXiClientServeur_* Cible = nullptr;
    int DeclarationsReferences = 0;
    void DeclarerReferences() override {
        ++DeclarationsReferences;
        if (Cible)
            DeclarerReference("Classe", Cible, true);
    }
};

// Classes, then students designating them.
class TBaseEssai : public qv::TBaseXi {
public:
    using TBaseXi::TBaseXi;
    TXiClasses* Classes = nullptr;
    TXiEleves* Eleves = nullptr;

protected:
    void CreerTables() override {
        qv::TRef<TXiClasses> c = qv::Creer<TXiClasses>();
        qv::TRef<TXiEleves> e = qv::Creer<TXiEleves>();
        Classes = c.Get();
        Eleves = e.Get();
        Eleves->Cible = Classes;
        AjouterXi(Classes);
        AjouterXi(Eleves);
    }
};

inline uint32_t CreerClasse(qv::TXiClientServeur_& AXi, const std::string& ANom) {
    TClasseEleves c{0, ANom};
    return AXi.Creer(&c);
}

inline uint32_t CreerEleve(TXiEleves& AXi, const std::string& ANom, uint32_t AClasse) {
    TEleve e{0, ANom, AClasse};
    return AXi.Creer(&e);
}

inline std::string NomClasse(const qv::TXiClientServeur_& AXi, uint32_t ANumero) {
    TClasseEleves c;
    return AXi.LireArticle(ANumero, &c) ? c.Nom : "<absent>";
}

// The stored transaction's shape: the in-memory transaction that also answers ITransactionZezBase;
// it collects no command.
class TTransactionZezEssai : public qv::TImplemente<qv::TTransactionBaseMemoire, qv::ITransactionZezBase> {
public:
    using TImplemente::TImplemente;
    void AjouterCommandes(std::span<const qv::TypeCommandeSerialisee>) override {}
    void DemanderRejeu() override {}
};

// A transaction manager with a switch for provisional changes; it holds the current transaction.
class TBaseTransEssai : public qv::TImplemente<qv::TObjetInterfacable, qv::IBaseTrans> {
public:
    bool Provisoire = false;
    qv::TBaseXi* Base = nullptr;
    qv::TRef<qv::ITransactionZezBase> Courante;
    qv::TGestionnaireInvocateursMultiples Evenements;

    // Makes the transaction objects (set by the transaction tests).
    std::function<qv::TRef<qv::ITransactionZezBase>(bool ASimulation)> Fabrique;

    qv::TRef<qv::ITransactionZezBase> DebuterTransaction(bool ASimulation) override {
        if (!Fabrique)
            throw qv::Exception("pas de transaction ici");
        return Fabrique(ASimulation);
    }
    qv::TRef<qv::ITransactionZezBase> GetTransactionCourante() override { return Courante; }
    void SetTransactionCourante(qv::ITransactionBase* ATransaction) override {
        Courante = qv::Supports<qv::ITransactionZezBase>(ATransaction);
    }
    bool ModificationsProvisoires() override { return Provisoire; }
    qv::TGestionnaireInvocateursMultiples& GetGestionnaireEvenements() override { return Evenements; }
};

// Collects what goes to the exception journal while it lives: "[context] message".
class TJournalExceptionsEssai : public qv::TImplemente<qv::TObjetInterfacable, qv::IJournalException> {
public:
    std::vector<std::string> Lignes;

    void JournaliserException(const std::exception& E, std::string_view AContexte) override {
        Lignes.push_back("[" + std::string(AContexte) + "] " + E.what());
    }
    void JournaliserMessage(std::string_view AContexte, std::string_view AMessage) override {
        Lignes.push_back("[" + std::string(AContexte) + "] " + std::string(AMessage));
    }
};

// Registers a TJournalExceptionsEssai for the time of a test.
class TEnregistrementJournalEssai {
public:
    TEnregistrementJournalEssai() : Journal(qv::Creer<TJournalExceptionsEssai>()) {
        qv::TSingletonDictionnaireExtensions::AjouterExtension(
            qv::IJournalException::IID, static_cast<qv::IJournalException*>(Journal.Get()));
    }
    ~TEnregistrementJournalEssai() {
        qv::TSingletonDictionnaireExtensions::SupprimerExtension(qv::IJournalException::IID);
    }
    std::vector<std::string>& Lignes() { return Journal->Lignes; }

private:
    qv::TRef<TJournalExceptionsEssai> Journal;
};

} // namespace essai_base
