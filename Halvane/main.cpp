// The HTTP server's program entry: the chooser picks the application object by the command line
// (the server, its installation, the closing of its siblings...), which then runs its phases.
#include "CommunProduits/base/LigneDeCommande.h"
#include "CommunProduits/base/Programme.h"
#include "CommunProduits/data/DeclarationsData.h"
#include "Halvane/application/ApplicationHalvane.h"

int main() {
    return qv::ExecuterProgramme([] { return qv::ChoisirApplicationHalvane(qv::TLigneDeCommande::TousLesArguments()); },
                                 {qv::DeclarerClasses_CommunProduitsData});
}
