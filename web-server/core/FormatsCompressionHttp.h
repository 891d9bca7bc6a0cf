#pragma once
// The content codings a client accepts, from its Accept-Encoding header, in order of preference.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One coding accepted by the client: its token as written (trimmed) and its quality weight.
class TFormatCompressionHttp {
public:
    TFormatCompressionHttp(std::string aNom, double aPoids) : FNom(std::move(aNom)), FPoids(aPoids) {}
    const std::string& Nom() const noexcept { return FNom; }
    double Poids() const noexcept { return FPoids; }

private:
    std::string FNom;
    double FPoids;
};

// Sorted by weight, highest first; equal weights keep the header's order. Built by
// TUtilitaireConnexionHttp::GetFormatsCompressionAcceptes.
class TListeFormatsCompressionHttp {
public:
    size_t Count() const noexcept { return FFormats.size(); }
    const TFormatCompressionHttp& operator[](size_t AIndice) const { return FFormats[AIndice]; }
    auto begin() const noexcept { return FFormats.begin(); }
    auto end() const noexcept { return FFormats.end(); }
    // True when an item's name equals aNomFormat without regard to case.
    bool Contient(std::string_view aNomFormat) const noexcept;
    // Inserts before the first item of smaller weight.
    void Inserer(TFormatCompressionHttp aFormat);

private:
    std::vector<TFormatCompressionHttp> FFormats;
};

} // namespace qv
