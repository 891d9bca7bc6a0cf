#include "web-server/core/CacheImages.h"

#include "CommunProduits/base/DictionnaireExtensions.h"

namespace qv {

plateforme::TImagePixels GetImageCache(const std::string& ANom) {
    TRef<IGestionCacheImages> cache = TSingletonDictionnaireExtensions::Get<IGestionCacheImages>(true);
    return cache ? cache->GetImage(ANom) : plateforme::TImagePixels();
}

} // namespace qv
