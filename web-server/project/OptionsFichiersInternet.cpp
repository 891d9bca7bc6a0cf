#include "web-server/project/OptionsFichiersInternet.h"

namespace qv {

TypeOptionsCommunProduitsFichiersInternet OptionsCommunProduitsFichiersInternet;

} // namespace qv
