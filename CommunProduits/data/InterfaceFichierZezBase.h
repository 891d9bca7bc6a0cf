#pragma once
// A stored base seen as a file, as its formatters see it: a name, an extension and the network file
// through which it is read and written. The base file object implements it and adds its own
// operations (opening, reading, writing, commands) to the same interface.
#include "CommunProduits/base/ObjetInterfacable.h"

#include <string>

namespace qv {

class TFichierReseau;
class TCustomZezDonnee;

struct IFichierZezBase : virtual IInterface {
    QV_INTERFACE("{2383A4CD-9EA5-4F6E-8BBD-B02975A063AF}");
    // With its dot (".zz"); empty for none.
    virtual std::string GetExtension() = 0;
    // The full file name.
    virtual std::string GetNomFichier() = 0;
    // The open network file; null when the file is closed. The base file owns it.
    virtual TFichierReseau* GetFichierReseau() = 0;

    // What the stored base asks of its file object. The base file object gives them; the defaults
    // do nothing, so that the formatters' stand-ins need not.
    virtual void SetNomFichier(const std::string& ANomFichier) { (void)ANomFichier; }
    virtual void SetExtension(const std::string& AExtension) { (void)AExtension; }
    // The customisation's save observer.
    virtual void SetObservateur(IInterface* AObservateur) { (void)AObservateur; }
    // Registers a stored element of the base.
    virtual void AjouterZezDonnee(TCustomZezDonnee* AZezDonnee) { (void)AZezDonnee; }
    // Commands were appended since the last flush.
    virtual bool CommandesEnAttente() { return false; }
    virtual void ViderTampons() {}
};

} // namespace qv
