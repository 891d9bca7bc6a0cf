#include "web-server/sessions/RessourcesEx.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/FormateurTexte.h"

#include <array>

namespace qv {

namespace {

constexpr std::array<const char*, 3> CNomsActions = {"GAIH_Aucune", "GAIH_Installation", "GAIH_Desinstallation"};

TypeGenreActionInstallationHebergee LireAction(const std::string& ATexte) {
    for (size_t i = 0; i < CNomsActions.size(); ++i)
        if (EgalSansCasseAscii(ATexte, CNomsActions[i]))
            return static_cast<TypeGenreActionInstallationHebergee>(i);
    throw EConvertError(Formater(SParametreIncorrect, {}));
}

// A number (0 is false) or the words of the boolean type.
bool LireBooleen(const std::string& ATexte) {
    int64_t n;
    if (TryTexteVersInt64(ATexte, n))
        return n != 0;
    if (EgalSansCasseAscii(ATexte, "true"))
        return true;
    if (EgalSansCasseAscii(ATexte, "false"))
        return false;
    throw EConvertError(Formater(SValeurBooleenneInvalide, {ATexte}));
}

uint16_t LirePort(const std::string& ATexte) {
    int64_t n;
    if (!TryTexteVersInt64(ATexte, n) || n < 0 || n > 0xFFFF)
        throw EConvertError(Formater(SEntierIncorrect, {ATexte}));
    return static_cast<uint16_t>(n);
}

} // namespace

int32_t TypeRessourceExDomaine::Comparer(const TypeRessourceExDomaine& A, const TypeRessourceExDomaine& B) noexcept {
    if (const auto c = A.RessourceEx <=> B.RessourceEx; c != 0)
        return c < 0 ? -1 : 1;
    return TComparerDomaine::ComparerDomaines(&A.Domaine, &B.Domaine);
}

std::vector<TypeRessourceExDomaine> RessourcesExDomaine(std::span<const TypeRessourceEx> ARessources,
                                                        const TypeDomaine& ADomaine) {
    std::vector<TypeRessourceExDomaine> r(ARessources.size());
    for (size_t i = 0; i < ARessources.size(); ++i)
        r[i].Init(ARessources[i], ADomaine);
    return r;
}

std::string TypeParamInstallationHebergee::VersTexte() const {
    const auto& s = ConfigInstallationServiceNT;
    const auto& a = ConfigAdministrationDistance;
    const std::string elements[] = {"CIHB3",
                                    CNomsActions.at(s.Action),
                                    s.GUID,
                                    s.Libelle,
                                    s.NomCompte,
                                    s.MotDePasse,
                                    a.EstSecurise ? "-1" : "0",
                                    "",
                                    std::to_string(a.PortEcoute),
                                    a.RacineUrl,
                                    ConfigDivers.SurchargeProgramData};
    return JoindreAvecEchappement(elements, U';', U'\\');
}

TypeParamInstallationHebergee TypeParamInstallationHebergee::DepuisTexte(std::string_view ATexte) {
    const std::vector<std::string> e = DecouperAvecEchappement(ATexte, U';', U'\\');
    if (e.size() != 11 || e[0] != "CIHB3")
        throw Exception(SParametreIncorrect);
    TypeParamInstallationHebergee p;
    p.ConfigInstallationServiceNT = {LireAction(e[1]), e[2], e[3], e[4], e[5]};
    p.ConfigAdministrationDistance = {LireBooleen(e[6]), LirePort(e[8]), e[9]};
    p.ConfigDivers.SurchargeProgramData = e[10];
    return p;
}

} // namespace qv
