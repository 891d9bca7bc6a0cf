#pragma once
// The service wrapper now lives in ServiceVantrel.h; this name is kept for the files that include it.
#include "CommunProduits/base/ServiceVantrel.h"
