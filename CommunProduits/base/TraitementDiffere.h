#pragma once
// Deferred work: code of the main thread hands a piece of work to the main loop, to run later and
// outside the call stack that asked for it. Two first-in first-out lists: one run when the main
// thread is idle, one run once per turn of the main loop; at most one item a pass and a list.
// Also a registry of menu items by name, so a menu command can be run by name, now or deferred.
//
// Main thread only: no lock is taken. Other threads go through TFileTravauxThreadPrincipal.
//
//   TRef<TGestionTraitementDiffere> differe = Creer<TGestionTraitementDiffere>();
//   differe->AjouterCallback([] { ... }, false);   // runs at the next idle pass
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class IMinuterieApplication;
struct IServiceVantrel;

// What the manager does with an item at a pass.
enum TEtatTraitementDiffere : uint8_t {
    etdExecuter = 0,  // run it now
    etdAttendre = 1,  // leave it in its list, look again at the next pass
    etdAbandonner = 2 // drop it unrun
};

struct ITraitementDiffere : virtual IInterface {
    QV_INTERFACE("{043B3F62-9AA6-446E-8362-72AB4B7D15EB}");
    virtual std::string GetNom() = 0;
    // The manager ignores the result.
    virtual bool Executer() = 0;
    // AQuitter: the application has been asked to quit.
    virtual uint8_t GetEtat(bool AQuitter) = 0;
    // ADansExecuter: False when GetEtat raised, True when Executer did. True: handled.
    virtual bool GererException(bool ADansExecuter, std::exception_ptr AException) = 0;
    // Never called by the manager.
    virtual void Reserve() = 0;
    // True lets other deferred work run while this item runs (nested turns of the loop).
    virtual bool AutoriseReentrance() = 0;
};

// The base of work items: drops itself once the application is asked to quit, handles no
// exception, keeps other deferred work out while it runs. Descendants implement Executer.
class TTraitementDiffere : public TImplemente<TObjetInterfacable, ITraitementDiffere> {
public:
    explicit TTraitementDiffere(std::string ANom = {}) : FNom(std::move(ANom)) {}

    std::string GetNom() override { return FNom; }
    uint8_t GetEtat(bool AQuitter) override { return AQuitter ? etdAbandonner : etdExecuter; }
    bool GererException(bool, std::exception_ptr) override { return false; }
    void Reserve() override {}
    bool AutoriseReentrance() override { return false; }

protected:
    ~TTraitementDiffere() override = default;

    std::string FNom;
};

// A menu item of a program with menus: a name, enabled or not, a click handler and sub-items
// (not owned). Servers have none; the registry then costs nothing.
using TSurClic = std::function<void(IInterface* AEmetteur)>;

class TElementMenu : public TObjetInterfacable {
public:
    explicit TElementMenu(std::string ANom) : FNom(std::move(ANom)) {}

    const std::string& Nom() const { return FNom; }
    bool Actif = true;
    TSurClic SurClic;
    std::vector<TElementMenu*> Elements;

protected:
    ~TElementMenu() override = default;

private:
    std::string FNom;
};

struct IGestionTraitementDiffere : virtual IInterface {
    QV_INTERFACE("{E8540033-B8D2-47A6-96C8-0DF357408A50}");
    // The last argument of the posting operations chooses the list: False the idle list, True the
    // main-loop list.

    // Registers every item of the menu, depth first. A failure (a name taken) ends the
    // registration of the rest of that level silently; the enclosing level goes on.
    virtual void AjouterMenu(TElementMenu* AMenu) = 0;
    // EListError "Doublons non autorisés" when the name is registered already.
    virtual void AjouterMenuItem(TElementMenu* AElement) = 0;
    // Calls ASurClic with the sender; when ALibererEmetteur, the item holds the sender and lets it
    // go after the call, whatever the outcome.
    virtual bool AjouterNotifyEvent(TSurClic ASurClic, IInterface* AEmetteur, bool ALibererEmetteur,
                                    bool ABouclePrincipale) = 0;
    // False for a name not registered, an item without a click handler or a disabled item. The
    // sender defaults to the item itself. At once: the handler's exception is swallowed (False).
    virtual bool ExecuterMenuItem(const std::string& ANom, IInterface* AEmetteur, bool AImmediat,
                                  bool ABouclePrincipale) = 0;
    virtual bool AjouterTraitement(ITraitementDiffere* ATraitement, bool ABouclePrincipale) = 0;
    virtual bool AjouterCallback(std::function<void()> AMethode, bool ABouclePrincipale) = 0;
    virtual bool TraitementsEnAttente() = 0;
    // Exact name; the main-loop list is searched first.
    virtual bool TraitementEnAttente(const std::string& ANom) = 0;
    // Takes both loop services out of the application's services, then releases the pending items
    // unrun. Items posted afterwards are kept but never run.
    virtual void Arreter() = 0;
};

// The ready-made kinds: each swallows the exceptions of the code it calls (False).
class TTraitementDiffereMenu final : public TTraitementDiffere {
public:
    TTraitementDiffereMenu(TElementMenu* AElement, IInterface* AEmetteur)
        : FElement(AElement), FEmetteur(AEmetteur) {}
    bool Executer() override;

private:
    TElementMenu* FElement;
    IInterface* FEmetteur;
};

class TTraitementDiffereNotifyEvent final : public TTraitementDiffere {
public:
    TTraitementDiffereNotifyEvent(TSurClic ASurClic, IInterface* AEmetteur, bool ALibererEmetteur);
    bool Executer() override;

private:
    TSurClic FSurClic;
    IInterface* FEmetteur;
    TRef<IInterface> FEmetteurDetenu; // set when the item lets the sender go after the call
};

class TTraitementDiffereCallback final : public TTraitementDiffere {
public:
    explicit TTraitementDiffereCallback(std::function<void()> AMethode) : FMethode(std::move(AMethode)) {}
    bool Executer() override;

private:
    std::function<void()> FMethode;
};

class TGestionTraitementDiffere final : public TImplemente<TObjetInterfacable, IGestionTraitementDiffere> {
public:
    // Whether the application has been asked to quit; by default, the application loop's.
    using TDemandeQuitter = std::function<bool()>;

    // Registers the idle service (dsiIdle) and the main-loop service (dsiBouclePrincApp), both
    // first of their kind and active; the 500 ms wake-up timer is made on the application loop
    // when there is one.
    explicit TGestionTraitementDiffere(TDemandeQuitter ADemandeQuitter = {});

    void AjouterMenu(TElementMenu* AMenu) override;
    void AjouterMenuItem(TElementMenu* AElement) override;
    bool AjouterNotifyEvent(TSurClic ASurClic, IInterface* AEmetteur, bool ALibererEmetteur,
                            bool ABouclePrincipale) override;
    bool ExecuterMenuItem(const std::string& ANom, IInterface* AEmetteur, bool AImmediat,
                          bool ABouclePrincipale) override;
    bool AjouterTraitement(ITraitementDiffere* ATraitement, bool ABouclePrincipale) override;
    bool AjouterCallback(std::function<void()> AMethode, bool ABouclePrincipale) override;
    bool TraitementsEnAttente() override;
    bool TraitementEnAttente(const std::string& ANom) override;
    void Arreter() override;

    // Whether the wake-up timer ticks now (on exactly while work is pending).
    bool MinuterieActive() const { return FMinuterieActive; }

private:
    class TService;
    friend class TService;
    using TListe = std::deque<TRef<ITraitementDiffere>>;

    ~TGestionTraitementDiffere() override;
    // One pass over a list: True when nothing more is to be done in it right now.
    bool Passe(bool ABouclePrincipale);
    void ActiverMinuterie(bool AActive);
    void EnregistrerMenu(TElementMenu* AMenu);

    TDemandeQuitter FDemandeQuitter;
    int32_t FReentrance = 0;
    std::map<std::string, TElementMenu*> FMenus;
    TListe FListeInactivite;
    TListe FListeBoucle;
    TRef<IServiceVantrel> FServiceInactivite;
    TRef<IServiceVantrel> FServiceBoucle;
    std::unique_ptr<IMinuterieApplication> FMinuterie;
    bool FMinuterieActive = false;
};

} // namespace qv
