#pragma once
// What a publication's server reads of the layers that describe it: its publication parameters
// and its IP blacklist (declared with the server core's interfaces).
#include "web-server/core/InterfacesServeurHttp.h"
