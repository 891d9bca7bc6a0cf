#include "platform/regex/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <utility>

namespace qv::plateforme {

struct TExpressionReguliere::TCode {
    pcre2_code* Code = nullptr;
    ~TCode() { pcre2_code_free(Code); }
};

namespace {

std::string MessagePcre(int ACode) {
    PCRE2_UCHAR tampon[256];
    const int n = pcre2_get_error_message(ACode, tampon, sizeof tampon);
    return n > 0 ? std::string(reinterpret_cast<const char*>(tampon), static_cast<size_t>(n))
                 : "erreur " + std::to_string(ACode);
}

// Match data sized for the pattern, freed on every path.
struct TDonneesCorrespondance {
    pcre2_match_data* D;
    explicit TDonneesCorrespondance(const pcre2_code* ACode)
        : D(pcre2_match_data_create_from_pattern(ACode, nullptr)) {}
    ~TDonneesCorrespondance() { pcre2_match_data_free(D); }
    TDonneesCorrespondance(const TDonneesCorrespondance&) = delete;
    TDonneesCorrespondance& operator=(const TDonneesCorrespondance&) = delete;
};

uint32_t OptionsPcre(uint32_t AOptions) {
    return (AOptions & COptionRegexNonVide) ? PCRE2_NOTEMPTY : 0;
}

TCorrespondance LireCorrespondance(pcre2_match_data* AD, int ACode) {
    TCorrespondance c;
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(AD);
    // A positive code is the number of groups set up to the highest one; 0 means the vector was
    // too small, which cannot happen with data sized from the pattern.
    const uint32_t n = ACode > 0 ? static_cast<uint32_t>(ACode) : pcre2_get_ovector_count(AD);
    c.Groupes.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        if (v[2 * i] != PCRE2_UNSET && v[2 * i + 1] >= v[2 * i])
            c.Groupes[i] = {v[2 * i], v[2 * i + 1] - v[2 * i]};
    return c;
}

// Next character boundary after APos in a UTF-8 text (continuation bytes skipped).
size_t CaractereSuivant(std::string_view ATexte, size_t APos) {
    ++APos;
    while (APos < ATexte.size() && (static_cast<unsigned char>(ATexte[APos]) & 0xC0) == 0x80)
        ++APos;
    return APos;
}

} // namespace

TExpressionReguliere::TExpressionReguliere() noexcept = default;

TExpressionReguliere::~TExpressionReguliere() {
    delete FCode;
}

TExpressionReguliere::TExpressionReguliere(TExpressionReguliere&& o) noexcept
    : FCode(std::exchange(o.FCode, nullptr)) {}

TExpressionReguliere& TExpressionReguliere::operator=(TExpressionReguliere&& o) noexcept {
    if (this != &o) {
        delete FCode;
        FCode = std::exchange(o.FCode, nullptr);
    }
    return *this;
}

bool TExpressionReguliere::Compiler(std::string_view AMotif, std::string& AErreur) {
    delete FCode;
    FCode = nullptr;
    int code = 0;
    PCRE2_SIZE position = 0;
    pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(AMotif.data()), AMotif.size(),
                                  PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &code, &position, nullptr);
    if (!c) {
        AErreur = MessagePcre(code) + " (position " + std::to_string(position) + ")";
        return false;
    }
    FCode = new TCode{c};
    return true;
}

std::optional<TCorrespondance> TExpressionReguliere::Chercher(std::string_view ATexte, size_t ADepart,
                                                              uint32_t AOptions, std::string& AErreur) const {
    if (!FCode || ADepart > ATexte.size()) {
        if (!FCode)
            AErreur = "expression non compilée";
        return std::nullopt;
    }
    TDonneesCorrespondance d(FCode->Code);
    if (!d.D) {
        AErreur = "mémoire insuffisante";
        return std::nullopt;
    }
    const int rc = pcre2_match(FCode->Code, reinterpret_cast<PCRE2_SPTR>(ATexte.data()), ATexte.size(),
                               ADepart, OptionsPcre(AOptions), d.D, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH)
        return std::nullopt;
    if (rc < 0) {
        AErreur = MessagePcre(rc);
        return std::nullopt;
    }
    return LireCorrespondance(d.D, rc);
}

bool TExpressionReguliere::CorrespondEntierement(std::string_view ATexte, uint32_t AOptions,
                                                 std::string& AErreur) const {
    if (!FCode) {
        AErreur = "expression non compilée";
        return false;
    }
    TDonneesCorrespondance d(FCode->Code);
    if (!d.D) {
        AErreur = "mémoire insuffisante";
        return false;
    }
    const int rc = pcre2_match(FCode->Code, reinterpret_cast<PCRE2_SPTR>(ATexte.data()), ATexte.size(), 0,
                               OptionsPcre(AOptions) | PCRE2_ANCHORED | PCRE2_ENDANCHORED, d.D, nullptr);
    if (rc < 0 && rc != PCRE2_ERROR_NOMATCH)
        AErreur = MessagePcre(rc);
    return rc >= 0;
}

std::optional<std::vector<TCorrespondance>>
TExpressionReguliere::Correspondances(std::string_view ATexte, uint32_t AOptions,
                                      std::string& AErreur) const {
    if (!FCode) {
        AErreur = "expression non compilée";
        return std::nullopt;
    }
    TDonneesCorrespondance d(FCode->Code);
    if (!d.D) {
        AErreur = "mémoire insuffisante";
        return std::nullopt;
    }
    std::vector<TCorrespondance> r;
    const auto sujet = reinterpret_cast<PCRE2_SPTR>(ATexte.data());
    size_t depart = 0;
    uint32_t apresVide = 0;
    while (depart <= ATexte.size()) {
        const int rc = pcre2_match(FCode->Code, sujet, ATexte.size(), depart,
                                   OptionsPcre(AOptions) | apresVide, d.D, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (!apresVide)
                break;
            // No non-empty match where the empty one was: search again one character further.
            apresVide = 0;
            depart = CaractereSuivant(ATexte, depart);
            continue;
        }
        if (rc < 0) {
            AErreur = MessagePcre(rc);
            return std::nullopt;
        }
        const PCRE2_SIZE* v = pcre2_get_ovector_pointer(d.D);
        r.push_back(LireCorrespondance(d.D, rc));
        // \K may report a match that ends before it starts: move on by one character then.
        if (v[1] < depart || (v[1] == depart && v[0] > v[1])) {
            depart = CaractereSuivant(ATexte, depart);
            apresVide = 0;
            continue;
        }
        apresVide = v[0] == v[1] ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
        depart = v[1];
    }
    return r;
}

std::optional<std::string> TExpressionReguliere::RemplacerTout(std::string_view ATexte,
                                                               std::string_view AModele,
                                                               std::string& AErreur) const {
    if (!FCode) {
        AErreur = "expression non compilée";
        return std::nullopt;
    }
    std::string sortie(ATexte.size() + ATexte.size() / 2 + 64, '\0');
    for (int essai = 0; essai < 2; ++essai) {
        PCRE2_SIZE longueur = sortie.size();
        const int rc =
            pcre2_substitute(FCode->Code, reinterpret_cast<PCRE2_SPTR>(ATexte.data()), ATexte.size(), 0,
                             PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, nullptr, nullptr,
                             reinterpret_cast<PCRE2_SPTR>(AModele.data()), AModele.size(),
                             reinterpret_cast<PCRE2_UCHAR*>(sortie.data()), &longueur);
        if (rc >= 0) {
            sortie.resize(longueur);
            return sortie;
        }
        if (rc != PCRE2_ERROR_NOMEMORY) {
            AErreur = MessagePcre(rc);
            return std::nullopt;
        }
        // The needed length (with its terminating zero) came back in longueur.
        sortie.assign(longueur, '\0');
    }
    AErreur = MessagePcre(PCRE2_ERROR_NOMEMORY);
    return std::nullopt;
}

} // namespace qv::plateforme
