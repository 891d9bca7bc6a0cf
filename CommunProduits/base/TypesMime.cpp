#include "CommunProduits/base/TypesMime.h"

#include "CommunProduits/base/Comparaisons.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace qv {

namespace {

std::string TypeEtSousType(std::string_view AType, std::string_view ASousType) {
    std::string r;
    r.reserve(AType.size() + 1 + ASousType.size());
    r.append(AType).append(1, '/').append(ASousType);
    return r;
}

} // namespace

TTypesMIME::TSousTypeMIME::TSousTypeMIME(std::string aNom, std::vector<std::string> aExtensions)
    : FNom(std::move(aNom)), FExtensions(std::move(aExtensions)) {}

bool TTypesMIME::TSousTypeMIME::ContientLExtension(std::string_view aExtension) const {
    for (const std::string& e : FExtensions)
        if (ComparerChainesLocale(e, aExtension, {coIgnoreCase}) == 0)
            return true;
    return false;
}

TTypesMIME::TTypeMIMEPrincipal::TTypeMIMEPrincipal(std::string aNom, std::vector<TSousTypeMIME> aSousTypes)
    : FNom(std::move(aNom)), FSousTypes(std::move(aSousTypes)) {}

void TTypesMIME::TTypeMIMEPrincipal::AjouterSousType(TSousTypeMIME aSousType) {
    FSousTypes.push_back(std::move(aSousType));
}

bool TTypesMIME::TTypeMIMEPrincipal::SousTypeDeLExtension(std::string_view aExtension,
                                                          const TSousTypeMIME*& aSousType) const {
    for (const TSousTypeMIME& s : FSousTypes)
        if (s.ContientLExtension(aExtension)) {
            aSousType = &s;
            return true;
        }
    aSousType = nullptr;
    return false;
}

TTypesMIME::TTypesMIME(std::vector<TTypeMIMEPrincipal> aTypes) : FTypesMIME(std::move(aTypes)) {}

void TTypesMIME::AjouterTypeMIME(TTypeMIMEPrincipal aType) {
    FTypesMIME.push_back(std::move(aType));
}

bool TTypesMIME::GetTypeEtSousTypeMIMEPourLExtension(std::string_view aExtension,
                                                     const TTypeMIMEPrincipal*& aType,
                                                     const TSousTypeMIME*& aSousType) const {
    for (const TTypeMIMEPrincipal& t : FTypesMIME)
        if (t.SousTypeDeLExtension(aExtension, aSousType)) {
            aType = &t;
            return true;
        }
    aType = nullptr;
    aSousType = nullptr;
    return false;
}

std::string TTypesMIME::StrMIMEPourLExtension(std::string_view aExtension) const {
    if (aExtension.size() > 1 && aExtension[0] == '.')
        aExtension.remove_prefix(1);
    const TTypeMIMEPrincipal* type;
    const TSousTypeMIME* sousType;
    if (GetTypeEtSousTypeMIMEPourLExtension(aExtension, type, sousType))
        return TypeEtSousType(type->Nom(), sousType->Nom());
    return C_ApplicationOctetStream();
}

std::string TTypesMIME::C_ApplicationMsWord() {
    return TypeEtSousType("application", "msword");
}
std::string TTypesMIME::C_ApplicationOctetStream() {
    return TypeEtSousType("application", "octet-stream");
}
std::string TTypesMIME::C_ApplicationPdf() {
    return TypeEtSousType("application", "pdf");
}
std::string TTypesMIME::C_ApplicationMsExcel() {
    return TypeEtSousType("application", "vnd.ms-excel");
}
std::string TTypesMIME::C_ApplicationMsPowerPoint() {
    return TypeEtSousType("application", "vnd.ms-powerpoint");
}
std::string TTypesMIME::C_ApplicationJavascript() {
    return TypeEtSousType("application", "x-javascript");
}
std::string TTypesMIME::C_ApplicationZip() {
    return TypeEtSousType("application", "zip");
}
std::string TTypesMIME::C_ApplicationJSON() {
    return TypeEtSousType("application", "json");
}
std::string TTypesMIME::C_ApplicationXml() {
    return TypeEtSousType("application", "xml");
}
std::string TTypesMIME::C_ImageBmp() {
    return TypeEtSousType("image", "bmp");
}
std::string TTypesMIME::C_ImageJpeg() {
    return TypeEtSousType("image", "jpeg");
}
std::string TTypesMIME::C_ImageTiff() {
    return TypeEtSousType("image", "tiff");
}
std::string TTypesMIME::C_ImagePng() {
    return TypeEtSousType("image", "png");
}
std::string TTypesMIME::C_ImageXIcon() {
    return TypeEtSousType("image", "ico");
}
std::string TTypesMIME::C_TexteCss() {
    return TypeEtSousType("text", "css");
}
std::string TTypesMIME::C_TexteHtml() {
    return TypeEtSousType("text", "html");
}
std::string TTypesMIME::C_TextePlain() {
    return TypeEtSousType("text", "plain");
}
std::string TTypesMIME::C_TexteCsv() {
    return TypeEtSousType("text", "csv");
}
std::string TTypesMIME::C_TexteCalendar() {
    return TypeEtSousType("text", "calendar");
}

void RemplirTypesMIMECourants(TTypesMIME& ATypes) {
    using S = TTypesMIME::TSousTypeMIME;
    ATypes.AjouterTypeMIME({"application",
                            {S("msword", {"doc", "dot"}),
                             S("octet-stream", {"bin", "class", "exe"}),
                             S("pdf", {"pdf"}),
                             S("vnd.ms-excel", {"xla", "xlc", "xlm", "xls", "xlt", "xlw"}),
                             S("vnd.ms-powerpoint", {"pot", "pps", "ppt"}),
                             S("x-compress", {"z"}),
                             S("x-compressed", {"tgz"}),
                             S("x-gtar", {"gtar"}),
                             S("x-windows-gadget", {"gadget"}),
                             S("x-gzip", {"gz"}),
                             S("x-javascript", {"js"}),
                             S("x-shockwave-flash", {"swf"}),
                             S("x-tar", {"tar"}),
                             S("zip", {"zip"}),
                             S("json", {"json"}),
                             S("vnd.wap.wmlc", {"wmlc"}),
                             S("vnd.wap.wmlscriptc", {"wmlscriptc"}),
                             S("xml", {"xml"}),
                             S("wasm", {"wasm"}),
                             S("ogg", {"ogg"})}});
    ATypes.AjouterTypeMIME(
        {"audio",
         {S("basic", {"au", "snd"}), S("mid", {"mid", "rmi"}), S("mpeg", {"mp3"}),
          S("x-aiff", {"aif", "aifc", "aiff"}), S("x-mpegurl", {"m3u"}), S("x-pn-realaudio", {"ra", "ram"}),
          S("x-wav", {"wav"}), S("ogg", {"oga"}), S("webm", {"weba"}), S("mp4", {"m4a"})}});
    ATypes.AjouterTypeMIME({"image",
                            {S("bmp", {"bmp", "cur"}), S("gif", {"gif"}), S("jpeg", {"jpe", "jpeg", "jpg"}),
                             S("pipeg", {"jfif"}), S("tiff", {"tif", "tiff"}), S("png", {"png"}),
                             S("ico", {"ico"}), S("svg+xml", {"svg"})}});
    ATypes.AjouterTypeMIME(
        {"text",
         {S("css", {"css"}), S("html", {"htm", "html"}), S("plain", {"txt"}), S("vnd.wap.wml", {"wml"}),
          S("vnd.wap.wmlscript", {"wmlscript"}), S("csv", {"csv"})}});
    ATypes.AjouterTypeMIME({"video",
                            {S("mpeg", {"mpeg"}), S("quicktime", {"quicktime"}),
                             S("x-msvideo", {"x-msvideo"}), S("x-sgi-movie", {"x-sgi-movie"}),
                             S("ogg", {"ogv"}), S("webm", {"webm"}), S("mp4", {"m4v", "mp4"})}});
}

namespace {

std::mutex GVerrouTypesMIME;
std::atomic<TTypesMIME*> GTypesMIMECourants{nullptr};

const TTypesMIME& TypesMIMECourants() {
    if (const TTypesMIME* t = GTypesMIMECourants.load(std::memory_order_acquire))
        return *t;
    std::lock_guard verrou(GVerrouTypesMIME);
    TTypesMIME* t = GTypesMIMECourants.load(std::memory_order_relaxed);
    if (!t) {
        // Filled before it is published: no thread ever sees a partial table.
        auto nouvelle = std::make_unique<TTypesMIME>();
        RemplirTypesMIMECourants(*nouvelle);
        TClasseFinalisable::EnregistrerClasseFinalisable(&TTypesMIMECourants::Finaliser,
                                                         cfFinalisationPrecoce);
        t = nouvelle.release();
        GTypesMIMECourants.store(t, std::memory_order_release);
    }
    return *t;
}

} // namespace

std::string TTypesMIMECourants::StrMIMEPourLExtension(std::string_view aExtension) {
    return TypesMIMECourants().StrMIMEPourLExtension(aExtension);
}

void TTypesMIMECourants::Finaliser() {
    std::lock_guard verrou(GVerrouTypesMIME);
    delete GTypesMIMECourants.exchange(nullptr);
}

} // namespace qv
