#include "CommunProduits/data/EmpreinteBase.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/security/Hachage.h"

namespace qv {

namespace {

constexpr const char* CSautLigne = "\r\n";
constexpr const char* CAsterisques = "************************";

std::string NomClasseXi(const TXiClientServeur_& AXi) {
    return std::string(AXi.ClasseXi() ? AXi.ClasseXi()->Nom : std::string_view(AXi.NomClasse()));
}

} // namespace

std::vector<uint8_t> DonneesEmpreinteBaseXi(TBaseXi& ABase) {
    std::vector<uint8_t> flux;
    for (int32_t i = 0; i < ABase.NombreXi(); ++i) {
        TXiClientServeur_* xi = ABase.GetXiParIndice(i);
        if (xi->NombreArticles() > 0) {
            const std::vector<uint32_t> numeros = xi->NumerosDansOrdreIdent();
            flux.reserve(flux.size() + 4 * numeros.size() + 4);
            for (uint32_t ident : xi->GetIdents(numeros)) {
                if (!TXiClientServeur_::EstIdentNonLocal(ident))
                    continue;
                for (int octet = 0; octet < 4; ++octet)
                    flux.push_back(static_cast<uint8_t>(ident >> (8 * octet)));
            }
        }
        flux.insert(flux.end(), std::begin(CMarqueurTableEmpreinte), std::end(CMarqueurTableEmpreinte));
    }
    return flux;
}

std::vector<uint8_t> CalculerEmpreinteBaseXiMinimale(TBaseXi& ABase) {
    return HacherSHA256(DonneesEmpreinteBaseXi(ABase));
}

std::string CalculerEmpreinteBaseXiDetaillee(TBaseXi& ABase) {
    std::string texte;
    for (int32_t i = 0; i < ABase.NombreXi(); ++i) {
        TXiClientServeur_* xi = ABase.GetXiParIndice(i);
        const std::string nom = NomClasseXi(*xi);
        texte += nom + CSautLigne;
        if (xi->NombreArticles() == 0)
            continue;
        for (uint32_t numero : xi->NumerosDansOrdreIdent()) {
            const uint32_t ident = xi->GetIdent(numero);
            texte += std::to_string(ident) + CSautLigne;
            if (ident == 0) {
                texte += std::string(CAsterisques) + CSautLigne;
                texte += xi->DebugNumeroEnIdent(numero) + CSautLigne;
                texte += std::string(CAsterisques) + CSautLigne;
            }
        }
        texte += Formater("Fin de %s", {nom}) + nom + CSautLigne;
    }
    return texte;
}

} // namespace qv
