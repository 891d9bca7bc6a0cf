#pragma once
// The in-memory base: it owns the parameter blocks, the client-server tables, the kind map and the
// query objects of one base, finds tables by class, hands out the base's cipher, extensions,
// per-class objects, services and change publisher, and gives the stored base the hooks it needs
// (empty, fill, mark loaded, open transactions).
//
// A derived base fills the construction slots; CreerBaseXi builds it and runs them in order:
//   class TMaBase : public TBaseXi {
//   public:
//       using TBaseXi::TBaseXi;
//   protected:
//       void CreerTables() override { AjouterXi(FSalles = CreerXi<TXiSalles>()); ... }
//   };
//   std::unique_ptr<TMaBase> base = CreerBaseXi<TMaBase>(1);
//
// Used by the main thread only.
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/Serialisable.h"
#include "CommunProduits/data/ArticlesInitiaux.h"
#include "CommunProduits/data/AssociationsGenresXi.h"
#include "CommunProduits/data/ChiffrementBase.h"
#include "CommunProduits/data/CollectionsTransactionnelles.h"
#include "CommunProduits/data/InterfacesTransactionBase.h"
#include "CommunProduits/data/Interlocuteur.h"
#include "CommunProduits/data/NotificationsBaseXi.h"
#include "CommunProduits/data/ParametresBase.h"
#include "CommunProduits/data/XiClientServeur.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qv {

class TBaseXi;

// Base of the read-only query objects of a base.
class TRequetesXi : public TObjetInterfacable {
public:
    TRequetesXi() = default;

    const char* NomClasse() const noexcept override { return "TRequetesXi"; }

    virtual void SetExtensions(TDictionnaireExtensions* AExtensions) { FExtensions = AExtensions; }
    // What the query object wants the base's transactions to follow (not owned by the base).
    virtual std::vector<TObjetTransactionnel*> ObjetsTransactionnels() { return {}; }

    TDictionnaireExtensions* GetExtensions() const noexcept { return FExtensions; }
    void SetChiffreurBase(TRef<IChiffreurBase> AChiffreur) { FChiffreurBase = std::move(AChiffreur); }
    const TRef<IChiffreurBase>& GetChiffreurBase() const noexcept { return FChiffreurBase; }
    void SetAssocGenres(TAssocParGenreValeurEtTable* AAssoc) noexcept { FAssocGenres = AAssoc; }
    TAssocParGenreValeurEtTable* GetAssocGenres() const noexcept { return FAssocGenres; }

    // Null without cipher.
    TRef<IFournisseurChiffreurs> GetFournisseurChiffreurs() const;
    // "Chiffreur non assigné" without cipher.
    std::string EnChaineEnClair(const TypeChaineChiffree& AValeur) const;
    std::string EnChaineEnClairSensible(const TypeChaineChiffreeSensible& AValeur) const;

protected:
    ~TRequetesXi() override = default;

private:
    TDictionnaireExtensions* FExtensions = nullptr;
    TRef<IChiffreurBase> FChiffreurBase;
    TAssocParGenreValeurEtTable* FAssocGenres = nullptr;
};

// The part of a base transaction held by the base: one level opened on every table, in
// registration order, then on the base's transactional objects. Opening and closing a level that
// changed nothing allocates nothing: the handles are the base's tables themselves.
struct TypeTransactionBaseXi {
    TBaseXi* Base = nullptr;
    TListeObjetsTransactionnels* Objets = nullptr;
    // How many tables were opened (the first NombreTables of the base).
    int32_t NombreTables = 0;

    void Debuter(TBaseXi& ABase);
    void Valider();
    void Annuler();
    // Empties the record without ending anything.
    void Oublier() noexcept { *this = {}; }
    bool EstVide() const noexcept { return Base == nullptr; }
};

// Which tables the creation of initial articles added to while a base is read: the stored table
// refuses a creation command for them then.
class TGestionArticlesInitiauxEtCommandes {
public:
    explicit TGestionArticlesInitiauxEtCommandes(TBaseXi* ABase) noexcept : FBase(ABase) {}

    std::vector<uint32_t> CompterArticles() const;
    // Notes each table whose count is now greater than in ACompteurs (taken by CompterArticles).
    void NoterTablesAccrues(const std::vector<uint32_t>& ACompteurs);
    bool SansCreationInitiale(TClassXiCS AClasse) const { return FClasses.count(AClasse) == 0; }

private:
    TBaseXi* FBase;
    std::set<TClassXiCS> FClasses;
};

QV_DECLARER_EXCEPTION(EBaseSansTransaction, Exception);
inline constexpr const char* SBaseSansAccesTransactions = "La base n'a pas d'accès aux transactions";

class TBaseXi {
public:
    explicit TBaseXi(uint32_t ANumeroBase);
    virtual ~TBaseXi();
    TBaseXi(const TBaseXi&) = delete;
    TBaseXi& operator=(const TBaseXi&) = delete;

    // Construction steps after the constructor (blocks, tables, kinds, queries, references): run
    // once, by CreerBaseXi, before the creator gets the base.
    void Construire();

    // ---- Hooks of the stored base ----
    virtual void SurPreparationBase() {}
    virtual void SurFinLectureDonnees() {}
    virtual void SetBaseChargee(int32_t AValeur) { FBaseChargee = AValeur; }
    int32_t GetBaseChargee() const noexcept { return FBaseChargee; }
    virtual std::string TexteIdentite() { return {}; }
    virtual uint8_t IndicateurIdentite() { return 0; }
    virtual void SurInitialisationNouvelleBase() {}
    virtual bool EstActive() { return true; }
    virtual std::vector<TClassXiCS> ClassesAPurger() { return {}; }
    // Deletes, in each class of ClassesAPurger, the articles nothing designates; a deletion that
    // fails is traced and skipped.
    virtual void PurgerArticlesNonReferences();

    // ---- Tables ----
    int32_t NombreXi() const noexcept { return static_cast<int32_t>(FTables.size()); }
    // EListError outside 0..NombreXi()-1.
    TXiClientServeur_* GetXiParIndice(int32_t AIndice) const;
    // The table registered under exactly that class, or none.
    TXiClientServeur_* GetXi(TClassXiCS AClasse) const;
    // That class's table, else the first table of that class or a derived one (then kept for it).
    TXiClientServeur_* GetXiDeClasse(TClassXiCS AClasse);
    template <class T> T* GetXi() const { return static_cast<T*>(GetXi(&T::InfoClasse())); }
    template <class T> T* GetXiDeClasse() { return static_cast<T*>(GetXiDeClasse(&T::InfoClasse())); }
    TAssocParGenreValeurEtTable& AssocGenres() noexcept { return FAssoc; }

    int32_t NombreParametres() const noexcept { return static_cast<int32_t>(FParametres.size()); }
    TParametresBase* GetParametres(int32_t AIndice) const {
        return FParametres.at(static_cast<size_t>(AIndice)).Get();
    }
    int32_t NombreRequetes() const noexcept { return static_cast<int32_t>(FRequetes.size()); }
    TRequetesXi* GetRequetes(int32_t AIndice) const {
        return FRequetes.at(static_cast<size_t>(AIndice)).Get();
    }

    // ---- Services of the peer ----
    bool ServiceRecense(const TGuid& AGuid) const;
    bool TryGetServiceDeGuid(const TGuid& AGuid, void** AService) const;
    // EProxyNonRecense_GraveNePasIgnorer "Service non recensé %s" when there is none.
    void* GetServiceDeGuid(const TGuid& AGuid) const;
    template <class I> TRef<I> GetService() const {
        return TRef<I>::Attacher(static_cast<I*>(GetServiceDeGuid(GuidDeTypeInterface<I>())));
    }
    template <class I> bool TryGetService(TRef<I>& AService) const {
        void* p = nullptr;
        const bool ok = TryGetServiceDeGuid(GuidDeTypeInterface<I>(), &p);
        AService = TRef<I>::Attacher(static_cast<I*>(p));
        return ok;
    }
    IInterlocuteur* GetInterlocuteur() const noexcept { return FInterlocuteur.Get(); }
    TGestionnaireInvocateursMultiplesCS* GetGestionnaireInvocateurs() const noexcept {
        return FGestionnaireInvocateurs;
    }
    // The base's own events (command streams executed, command streams received), whatever peer
    // it uses.
    TGestionnaireInvocateursMultiples& GestionnaireEvenements() noexcept { return *FEvenements; }

    // ---- Objects by class ----
    template <class T> void EnregistrerObjet(T* AObjet, bool ATenirObjet) {
        FObjets->EnregistrerObjet<T>(AObjet, ATenirObjet);
    }
    template <class T> void DesenregistrerObjet(bool ALibererSiProprietaire) {
        FObjets->DeEnregistrerObjet<T>(ALibererSiProprietaire);
    }
    // None when absent.
    template <class T> T* GetObjet() const { return FObjets->Get_<T>(true); }

    // ---- Cipher and extensions ----
    TDictionnaireExtensions* GetExtensions() const noexcept { return FExtensions.get(); }
    const TRef<IChiffreurBase>& GetChiffreurBase() const noexcept { return FChiffreurBase; }
    TRef<IFournisseurChiffreurs> GetFournisseurChiffreurs() const;
    TypeChaineChiffree EnChaineChiffree(std::string_view AClair) const;
    std::string EnChaineEnClair(const TypeChaineChiffree& AValeur) const;
    TypeChaineChiffreeSensible EnChaineChiffreeSensible(std::string_view AClair) const;
    std::string EnChaineEnClairSensible(const TypeChaineChiffreeSensible& AValeur) const;

    // ---- Initial articles ----
    // Replaces a manager registered before for the class; the manager gets the current context.
    void DeclarerGestionnaireArticlesInitiaux(TClassXiCS AClasse,
                                              IGestionnaireArticlesInitiaux* AGestionnaire);
    void SetContexteArticlesInitiaux(IContexteArticlesInitiaux* AContexte);
    IContexteArticlesInitiaux* GetContexteArticlesInitiaux() const noexcept {
        return FContexteArticlesInitiaux.Get();
    }
    // AClasse null: every table in registration order. ABaseRecue: the content came from the data
    // server (no default articles then). A manager that raises stops, its articles stay.
    void CreerArticlesInitiaux(TClassXiCS AClasse, bool ABaseRecue);
    TGestionArticlesInitiauxEtCommandes* GetGestionArticlesInitiauxEtCommandes() const {
        return GetObjet<TGestionArticlesInitiauxEtCommandes>();
    }

    // ---- For the stored base ----
    // Empties every table, then the transactional objects.
    void ViderBase();
    void LibererValeursInterditesTables();
    // EBaseSansTransaction without transaction access.
    TRef<ITransactionZezBase> DebuterTransaction(bool ASimulation);
    // The base's changes are provisional; false without transaction access.
    bool DrapeauBaseTrans() const { return FBaseTrans && FBaseTrans->ModificationsProvisoires(); }
    IBaseTrans* GetBaseTrans() const noexcept { return FBaseTrans.Get(); }

    // ---- State ----
    uint32_t NumeroBase() const noexcept { return FNumeroBase; }
    const std::string& IdentifiantBase() const noexcept { return FIdentifiantBase; }
    TPublisherBaseXi& Publisher() noexcept { return *FPublisher; }
    TListeObjetsTransactionnels& ObjetsTransactionnels() noexcept { return FObjetsTransactionnels; }
    void AjouterObjetsTransactionnels(TObjetTransactionnel* AObjet) {
        FObjetsTransactionnels.Ajouter(AObjet);
    }

protected:
    // ---- Construction slots, in the order they run ----
    virtual void CreerParametres() {}
    virtual void CreerTables() = 0;
    virtual void CreerAssociationsGenres() {}
    virtual void CreerRequetes() {}
    virtual void CreerRequetesVisu() {}

    // ---- Registration (from the slots) ----
    // The base owns what it registers.
    void AjouterParametres(TParametresBase* AParametres);
    // Registered under its exact class, replacing a table registered before under that class.
    void AjouterXi(TXiClientServeur_* AXi);
    void AjouterRequetes(TRequetesXi* ARequetes);
    template <class E> void Associer(E AGenre, TXiClientServeur_* AXi) { FAssoc.Associer(AGenre, AXi); }

private:
    friend class TSetupBaseXi;
    friend struct TypeTransactionBaseXi;

    TRef<IInterlocuteur> FInterlocuteur;
    std::unique_ptr<TDictionnaireExtensions> FExtensions;
    std::unique_ptr<TDictionnaireObjetParClasse> FObjets;
    std::map<TClassXiCS, TRef<IGestionnaireArticlesInitiaux>> FGestionnairesArticlesInitiaux;
    std::map<TClassXiCS, TXiClientServeur_*> FTablesParClasse;
    std::map<TClassXiCS, TXiClientServeur_*> FTablesParClasseParente;
    int32_t FBaseChargee = 0;
    TRef<IContexteArticlesInitiaux> FContexteArticlesInitiaux;
    uint32_t FNumeroBase;
    std::string FIdentifiantBase;
    TRef<IBaseTrans> FBaseTrans;
    TListeObjetsTransactionnels FObjetsTransactionnels;
    std::vector<TRef<TParametresBase>> FParametres;
    std::vector<TRef<TXiClientServeur_>> FTables;
    std::vector<TRef<TRequetesXi>> FRequetes;
    TAssocParGenreValeurEtTable FAssoc;
    std::unique_ptr<TPublisherBaseXi> FPublisher;
    TGestionnaireInvocateursMultiplesCS* FGestionnaireInvocateurs = nullptr;
    std::unique_ptr<TGestionnaireInvocateursMultiples> FEvenements =
        std::make_unique<TGestionnaireInvocateursMultiples>(geiPoursuivre);
    TRef<IChiffreurBase> FChiffreurBase;
    bool FConstruite = false;
};

// Builds a base and runs its construction slots.
template <class B, class... A> std::unique_ptr<B> CreerBaseXi(A&&... AArgs) {
    std::unique_ptr<B> base = std::make_unique<B>(std::forward<A>(AArgs)...);
    base->Construire();
    return base;
}

// What only the stored base sets on an in-memory base.
class TSetupBaseXi {
public:
    TSetupBaseXi() = delete;
    static void SetBaseTrans(TBaseXi& ABase, IBaseTrans* ABaseTrans) { ABase.FBaseTrans = ABaseTrans; }
    static void SetIdentifiantBase(TBaseXi& ABase, std::string AIdentifiant) {
        ABase.FIdentifiantBase = std::move(AIdentifiant);
    }
    static void SetInterlocuteur(TBaseXi& ABase, IInterlocuteur* AInterlocuteur,
                                 TGestionnaireInvocateursMultiplesCS* AGestionnaire) {
        ABase.FInterlocuteur = AInterlocuteur;
        ABase.FGestionnaireInvocateurs = AGestionnaire;
    }
};

} // namespace qv
