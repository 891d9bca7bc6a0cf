#include "CommunProduits/base/Entites.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Format.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace qv {

namespace {

std::string TexteEntiteNumerique(uint32_t ACode) {
    return "&#" + std::to_string(ACode) + ";";
}

// HTML 4.01 beyond the SGML base: Latin-1, symbols and special characters, by code point.
struct TEntiteNommee {
    uint16_t Code;
    const char* Nom;
};
constexpr TEntiteNommee CEntitesHtml[] = {
    {160, "nbsp"},    {161, "iexcl"},   {162, "cent"},     {163, "pound"},    {164, "curren"},
    {165, "yen"},     {166, "brvbar"},  {167, "sect"},     {168, "uml"},      {169, "copy"},
    {170, "ordf"},    {171, "laquo"},   {172, "not"},      {173, "shy"},      {174, "reg"},
    {175, "macr"},    {176, "deg"},     {177, "plusmn"},   {178, "sup2"},     {179, "sup3"},
    {180, "acute"},   {181, "micro"},   {182, "para"},     {183, "middot"},   {184, "cedil"},
    {185, "sup1"},    {186, "ordm"},    {187, "raquo"},    {188, "frac14"},   {189, "frac12"},
    {190, "frac34"},  {191, "iquest"},  {192, "Agrave"},   {193, "Aacute"},   {194, "Acirc"},
    {195, "Atilde"},  {196, "Auml"},    {197, "Aring"},    {198, "AElig"},    {199, "Ccedil"},
    {200, "Egrave"},  {201, "Eacute"},  {202, "Ecirc"},    {203, "Euml"},     {204, "Igrave"},
    {205, "Iacute"},  {206, "Icirc"},   {207, "Iuml"},     {208, "ETH"},      {209, "Ntilde"},
    {210, "Ograve"},  {211, "Oacute"},  {212, "Ocirc"},    {213, "Otilde"},   {214, "Ouml"},
    {215, "times"},   {216, "Oslash"},  {217, "Ugrave"},   {218, "Uacute"},   {219, "Ucirc"},
    {220, "Uuml"},    {221, "Yacute"},  {222, "THORN"},    {223, "szlig"},    {224, "agrave"},
    {225, "aacute"},  {226, "acirc"},   {227, "atilde"},   {228, "auml"},     {229, "aring"},
    {230, "aelig"},   {231, "ccedil"},  {232, "egrave"},   {233, "eacute"},   {234, "ecirc"},
    {235, "euml"},    {236, "igrave"},  {237, "iacute"},   {238, "icirc"},    {239, "iuml"},
    {240, "eth"},     {241, "ntilde"},  {242, "ograve"},   {243, "oacute"},   {244, "ocirc"},
    {245, "otilde"},  {246, "ouml"},    {247, "divide"},   {248, "oslash"},   {249, "ugrave"},
    {250, "uacute"},  {251, "ucirc"},   {252, "uuml"},     {253, "yacute"},   {254, "thorn"},
    {255, "yuml"},    {338, "OElig"},   {339, "oelig"},    {352, "Scaron"},   {353, "scaron"},
    {376, "Yuml"},    {402, "fnof"},    {710, "circ"},     {732, "tilde"},    {913, "Alpha"},
    {914, "Beta"},    {915, "Gamma"},   {916, "Delta"},    {917, "Epsilon"},  {918, "Zeta"},
    {919, "Eta"},     {920, "Theta"},   {921, "Iota"},     {922, "Kappa"},    {923, "Lambda"},
    {924, "Mu"},      {925, "Nu"},      {926, "Xi"},       {927, "Omicron"},  {928, "Pi"},
    {929, "Rho"},     {931, "Sigma"},   {932, "Tau"},      {933, "Upsilon"},  {934, "Phi"},
    {935, "Chi"},     {936, "Psi"},     {937, "Omega"},    {945, "alpha"},    {946, "beta"},
    {947, "gamma"},   {948, "delta"},   {949, "epsilon"},  {950, "zeta"},     {951, "eta"},
    {952, "theta"},   {953, "iota"},    {954, "kappa"},    {955, "lambda"},   {956, "mu"},
    {957, "nu"},      {958, "xi"},      {959, "omicron"},  {960, "pi"},       {961, "rho"},
    {962, "sigmaf"},  {963, "sigma"},   {964, "tau"},      {965, "upsilon"},  {966, "phi"},
    {967, "chi"},     {968, "psi"},     {969, "omega"},    {977, "thetasym"}, {978, "upsih"},
    {982, "piv"},     {8194, "ensp"},   {8195, "emsp"},    {8201, "thinsp"},  {8204, "zwnj"},
    {8205, "zwj"},    {8206, "lrm"},    {8207, "rlm"},     {8211, "ndash"},   {8212, "mdash"},
    {8216, "lsquo"},  {8217, "rsquo"},  {8218, "sbquo"},   {8220, "ldquo"},   {8221, "rdquo"},
    {8222, "bdquo"},  {8224, "dagger"}, {8225, "Dagger"},  {8226, "bull"},    {8230, "hellip"},
    {8240, "permil"}, {8242, "prime"},  {8243, "Prime"},   {8249, "lsaquo"},  {8250, "rsaquo"},
    {8254, "oline"},  {8260, "frasl"},  {8364, "euro"},    {8465, "image"},   {8472, "weierp"},
    {8476, "real"},   {8482, "trade"},  {8501, "alefsym"}, {8592, "larr"},    {8593, "uarr"},
    {8594, "rarr"},   {8595, "darr"},   {8596, "harr"},    {8629, "crarr"},   {8656, "lArr"},
    {8657, "uArr"},   {8658, "rArr"},   {8659, "dArr"},    {8660, "hArr"},    {8704, "forall"},
    {8706, "part"},   {8707, "exist"},  {8709, "empty"},   {8711, "nabla"},   {8712, "isin"},
    {8713, "notin"},  {8715, "ni"},     {8719, "prod"},    {8721, "sum"},     {8722, "minus"},
    {8727, "lowast"}, {8730, "radic"},  {8733, "prop"},    {8734, "infin"},   {8736, "ang"},
    {8743, "and"},    {8744, "or"},     {8745, "cap"},     {8746, "cup"},     {8747, "int"},
    {8756, "there4"}, {8764, "sim"},    {8773, "cong"},    {8776, "asymp"},   {8800, "ne"},
    {8801, "equiv"},  {8804, "le"},     {8805, "ge"},      {8834, "sub"},     {8835, "sup"},
    {8836, "nsub"},   {8838, "sube"},   {8839, "supe"},    {8853, "oplus"},   {8855, "otimes"},
    {8869, "perp"},   {8901, "sdot"},   {8968, "lceil"},   {8969, "rceil"},   {8970, "lfloor"},
    {8971, "rfloor"}, {9001, "lang"},   {9002, "rang"},    {9674, "loz"},     {9824, "spades"},
    {9827, "clubs"},  {9829, "hearts"}, {9830, "diams"},
};

std::u32string CodePoints(std::string_view ATexte) {
    std::u32string r;
    r.reserve(ATexte.size());
    for (size_t i = 0; i < ATexte.size();)
        r.push_back(LireCodePointUtf8(ATexte, i));
    return r;
}

void RemplacerTout(std::string& ATexte, std::string_view AMotif, std::string_view ARemplacement) {
    if (AMotif.empty())
        return;
    std::string r;
    size_t debut = 0;
    for (size_t p; (p = ATexte.find(AMotif, debut)) != std::string::npos; debut = p + AMotif.size()) {
        r.append(ATexte, debut, p - debut);
        r += ARemplacement;
    }
    if (debut == 0)
        return;
    r.append(ATexte, debut);
    ATexte = std::move(r);
}

class TEncodageAscii final : public TEncodage {
public:
    std::string_view Nom() const noexcept override { return "us-ascii"; }
    std::span<const uint8_t> Preambule() const noexcept override { return {}; }
    void Encoder(std::string_view AUtf8, std::vector<uint8_t>& AOctets) const override {
        AOctets.reserve(AOctets.size() + AUtf8.size());
        for (size_t i = 0; i < AUtf8.size();) {
            char32_t c = LireCodePointUtf8(AUtf8, i);
            AOctets.push_back(c < 0x80 ? static_cast<uint8_t>(c) : '?');
        }
    }
    std::string Decoder(std::span<const uint8_t> AOctets) const override {
        std::string r;
        r.reserve(AOctets.size());
        for (uint8_t b : AOctets)
            r.push_back(b < 0x80 ? static_cast<char>(b) : '?');
        return r;
    }
};

std::mutex GVerrouHtml;
std::atomic<TEntitesHtml*> GEntitesHtml{nullptr};

} // namespace

const TEncodage& EncodageAscii() {
    static const TEncodageAscii e;
    return e;
}

// ---- Entities and tables ----

TEntiteSgml::TEntiteSgml(uint32_t ACode, std::string_view ANom)
    : FCode(ACode), FEntiteNumerique(TexteEntiteNumerique(ACode)) {
    AjouterCodePointUtf8(FCaractere, ACode <= 0x10FFFF ? static_cast<char32_t>(ACode) : U'\uFFFD');
    FEntite = ANom.empty() ? FEntiteNumerique : "&" + std::string(ANom) + ";";
}

TEntitesSgml::TEntitesSgml() {
    AjouterEntiteSgml(34, "quot");
    AjouterEntiteSgml(38, "amp");
    AjouterEntiteSgml(60, "lt");
    AjouterEntiteSgml(62, "gt");
}

void TEntitesSgml::AjouterEntiteSgml(uint32_t ACode, std::string_view ANom) {
    if (FDictParCaractere.contains(ACode) || FDictParNom.contains(ANom))
        throw EListError(SDoublonsNonAutorises);
    TRef<IEntiteSgml> e = Creer<TEntiteSgml>(ACode, ANom);
    FDictParCaractere.emplace(ACode, e);
    FDictParNom.emplace(std::string(ANom), std::move(e));
}

TRef<IEntiteSgml> TEntitesSgml::ChercherEntiteParCaractere(uint32_t ACaractere) const {
    if (auto it = FDictParCaractere.find(ACaractere); it != FDictParCaractere.end())
        return it->second;
    return Creer<TEntiteSgml>(ACaractere, std::string_view());
}

bool TEntitesSgml::TryChercherEntiteParNom(std::string_view ANom, TRef<IEntiteSgml>& AEntite) const {
    AEntite = nullptr;
    if (!ANom.empty() && ANom[0] == '#') {
        uint64_t code;
        if (!TryTexteVersUInt64(ANom.substr(1), code) || code > UINT32_MAX)
            return false;
        AEntite = ChercherEntiteParCaractere(static_cast<uint32_t>(code));
        return true;
    }
    auto it = FDictParNom.find(ANom);
    if (it == FDictParNom.end())
        return false;
    AEntite = it->second;
    return true;
}

TRef<IEntiteSgml> TEntitesSgml::ChercherEntiteParNom(std::string_view ANom) const {
    TRef<IEntiteSgml> e;
    if (!TryChercherEntiteParNom(ANom, e))
        throw Exception(Formater(SEntiteInconnue, {ANom}));
    return e;
}

TEntitesXml::TEntitesXml() {
    AjouterEntiteSgml(39, "apos");
}

TEntitesHtml::TEntitesHtml() {
    for (const TEntiteNommee& e : CEntitesHtml)
        AjouterEntiteSgml(e.Code, e.Nom);
}

const TEntitesHtml& TEntitesHtml::Instance() {
    if (TEntitesHtml* t = GEntitesHtml.load(std::memory_order_acquire))
        return *t;
    std::lock_guard verrou(GVerrouHtml);
    TEntitesHtml* t = GEntitesHtml.load(std::memory_order_relaxed);
    if (!t) {
        t = new TEntitesHtml;
        GEntitesHtml.store(t, std::memory_order_release);
        TClasseFinalisable::EnregistrerClasseFinalisable(&TEntitesHtmlParDefaut::Finaliser,
                                                         cfFinalisationPrecoce);
    }
    return *t;
}

void TEntitesHtmlParDefaut::Finaliser() {
    std::lock_guard verrou(GVerrouHtml);
    delete GEntitesHtml.exchange(nullptr);
}

// ---- Conversions ----

std::string RemplacerCaracteresNonEncodables(std::string_view ATexte, const TEncodage& AEncodage,
                                             const TEntitesSgml& AEntites) {
    // Repaired first: a malformed byte would read as U+FFFD and never be found to be replaced.
    std::string courant =
        TEncodage::UTF8().Decoder({reinterpret_cast<const uint8_t*>(ATexte.data()), ATexte.size()});
    for (;;) {
        const std::string retour = ConvertirParEncodage(courant, AEncodage);
        if (retour == courant)
            return courant;
        const std::u32string a = CodePoints(courant), b = CodePoints(retour);
        const size_t n = std::min(a.size(), b.size());
        size_t i = 0;
        while (i < n && a[i] == b[i])
            ++i;
        if (i == n)
            throw Exception(SErreurConversionUtf16Ucs4);
        std::string caractere;
        AjouterCodePointUtf8(caractere, a[i]);
        RemplacerTout(courant, caractere, AEntites.ChercherEntiteParCaractere(a[i])->GetEntite());
    }
}

std::string DecoderEntites(std::string_view ATexte, const TEntitesSgml& AEntites, bool ASeulementNonAscii) {
    // Name -> character, in the order the names are first met.
    std::vector<std::pair<std::string, std::string>> retenues;
    std::vector<std::string> vues;
    for (size_t pos = 0, esperluette; (esperluette = ATexte.find('&', pos)) != std::string_view::npos;) {
        const size_t fin = ATexte.find(';', esperluette + 1);
        if (fin == std::string_view::npos)
            throw Exception(Formater(SEntiteNonTerminee, {ATexte}));
        std::string nom(ATexte.substr(esperluette + 1, fin - esperluette - 1));
        pos = fin + 1;
        if (std::find(vues.begin(), vues.end(), nom) != vues.end())
            continue;
        TRef<IEntiteSgml> e = AEntites.ChercherEntiteParNom(nom);
        if (!ASeulementNonAscii || e->GetCodeCaractere() > 127)
            retenues.emplace_back(nom, e->GetCaractere());
        vues.push_back(std::move(nom));
    }
    std::string r(ATexte);
    bool esperluetteRetenue = false;
    for (const auto& [nom, caractere] : retenues) {
        if (caractere == "&")
            esperluetteRetenue = true;
        else
            RemplacerTout(r, "&" + nom + ";", caractere);
    }
    if (esperluetteRetenue) {
        // Every escaped "&" first becomes "&amp;", and "&amp;" becomes "&" last: "&amp;lt;" gives "&lt;".
        for (const auto& [nom, caractere] : retenues)
            if (caractere == "&" && nom != "amp")
                RemplacerTout(r, "&" + nom + ";", "&amp;");
        RemplacerTout(r, "&amp;", "&");
    }
    return r;
}

} // namespace qv
