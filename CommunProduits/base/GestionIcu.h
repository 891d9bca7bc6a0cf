#pragma once
// The collation manager: comparers of texts that follow the rules of a language. IGestionIcu and
// TGestionIcu are declared with the collation code.
#include "CommunProduits/base/CollationIcu.h"
