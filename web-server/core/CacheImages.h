#pragma once
// The application's cache of named image resources, as far as the HTTP core needs it: the picture
// of a name, taken from the service registered in the application's extension dictionary.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "platform/images/Images.h"

#include <string>

namespace qv {

struct IGestionCacheImages : virtual IInterface {
    QV_INTERFACE("{61D38BE1-8361-4210-A72C-F5B20F6DD396}");
    // An empty picture when the cache has no image of that name.
    virtual plateforme::TImagePixels GetImage(const std::string& ANom) = 0;
};

// An empty picture when the application has no image cache or the cache no such image.
plateforme::TImagePixels GetImageCache(const std::string& ANom);

} // namespace qv
