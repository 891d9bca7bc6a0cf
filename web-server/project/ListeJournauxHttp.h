#pragma once
// The named journals of one HTTP server, as its journal page lists and switches them. A journal
// added with a key keeps its on/off state in the settings document, under the node "LOGS_" + the
// list's name, in the child of that key ("ACTIF": "1" or "0").
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/PersistanceParametres.h"

#include <string>
#include <vector>

namespace qv {

struct IListeJournauxHttp : virtual IInterface {
    QV_INTERFACE("{0E6B0C8B-5A43-4C63-9E3E-5B2F7C0A4D11}");
    // Null when the list has no journal of that name (names compared without ASCII case).
    virtual TRef<IAdministrationJournal> GetJournal(const std::string& ANom) = 0;
    // False, adding nothing, when a journal of that name is there. With a key, the journal takes
    // the state stored under it.
    virtual bool Ajouter(TRef<IAdministrationJournal> AJournal, const std::string& ACle = {}) = 0;
    // Stores the state of a journal that has a key, and writes the document.
    virtual void SauverEtat(const std::string& ANom) = 0;
    // Sorted by name.
    virtual std::vector<TRef<IAdministrationJournal>> Lister() = 0;
    // Empty when the journal has no key or is not there.
    virtual std::string GetCle(const std::string& ANom) = 0;
};

class TListeJournauxHttp : public TImplemente<TObjetInterfacable, IListeJournauxHttp> {
public:
    // APersistance may be null: states are then neither restored nor stored.
    TListeJournauxHttp(TRef<IPersistanceParametresApplicatif> APersistance, std::string ANom);

    TRef<IAdministrationJournal> GetJournal(const std::string& ANom) override;
    bool Ajouter(TRef<IAdministrationJournal> AJournal, const std::string& ACle = {}) override;
    void SauverEtat(const std::string& ANom) override;
    std::vector<TRef<IAdministrationJournal>> Lister() override;
    std::string GetCle(const std::string& ANom) override;

    std::string NomNoeud() const { return "LOGS_" + FNom; }

protected:
    ~TListeJournauxHttp() override = default;

private:
    struct TEntree {
        TRef<IAdministrationJournal> Journal;
        std::string Nom;
        std::string Cle;
    };
    TEntree* Chercher(const std::string& ANom);

    TRef<IPersistanceParametresApplicatif> FPersistance;
    std::string FNom;
    std::vector<TEntree> FEntrees;
};

} // namespace qv
