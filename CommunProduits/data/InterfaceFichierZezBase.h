#pragma once
// A stored base seen as a file, as its formatters see it: a name, an extension and the network file
// through which it is read and written. The base file object implements it and adds its own
// operations (opening, reading, writing, commands) to the same interface.
#include "CommunProduits/base/ObjetInterfacable.h"

#include <string>

namespace qv {

class TFichierReseau;

struct IFichierZezBase : virtual IInterface {
    QV_INTERFACE("{2383A4CD-9EA5-4F6E-8BBD-B02975A063AF}");
    // With its dot (".zz"); empty for none.
    virtual std::string GetExtension() = 0;
    // The full file name.
    virtual std::string GetNomFichier() = 0;
    // The open network file; null when the file is closed. The base file owns it.
    virtual TFichierReseau* GetFichierReseau() = 0;
};

} // namespace qv
