#include "web-server/core/AnalyseurFrequenceAppareilInconnu.h"

#include "CommunProduits/base/CentreNotifications.h"
#include "CommunProduits/base/Format.h"
#include "web-server/core/LiensVantrel.h"
#include "web-server/core/TachePlanifiee.h"

#include <algorithm>

namespace qv {

void TypeEvenementsAppareilInconnu::AjouterDate(TDateTime AMaintenant) {
    const TDateTime limite = AMaintenant - TAnalyseurFrequenceAppareilInconnu::CJoursConserves;
    Dates.erase(Dates.begin(), std::find_if(Dates.begin(), Dates.end(), [&](TDateTime d) { return d >= limite; }));
    Dates.push_back(AMaintenant);
}

int32_t TypeInfosAppareilsInconnus::TrouverAppareil(const std::string& ACle) const {
    for (size_t i = 0; i < Appareils.size(); ++i)
        if (Appareils[i].Libelles == ACle)
            return static_cast<int32_t>(i);
    return -1;
}

void TypeInfosAppareilsInconnus::AjouterAppareil(const std::string& ACle, TDateTime AMaintenant) {
    Appareils.push_back({ACle, {AMaintenant}});
}

TAnalyseurFrequenceAppareilInconnu::TAnalyseurFrequenceAppareilInconnu(std::function<std::string()> AAdresseTutoriel,
                                                                       std::function<TDateTime()> AMaintenant)
    : FAdresseTutoriel(AAdresseTutoriel ? std::move(AAdresseTutoriel)
                                        : [] { return LienDocProduit("DoubleAuthentification", "fr", ""); }),
      FMaintenant(AMaintenant ? std::move(AMaintenant) : [] { return DateHeureLocaleActuelle(); }) {}

const TypeInfosAppareilsInconnus* TAnalyseurFrequenceAppareilInconnu::InfosCompte(const std::string& ACle) const {
    auto it = FComptes.find(ACle);
    return it == FComptes.end() ? nullptr : &it->second;
}

bool TAnalyseurFrequenceAppareilInconnu::Analyser(const std::string& ACle, const TypeInfosSecurisationCompte& AInfos,
                                                  std::string& AMessage) {
    AMessage.clear();
    if (!AInfos.FAvecEnregistrementSource || AInfos.FGenreSourceConnexion != GSC_Navigateur)
        return false;
    std::string systeme, nom;
    ValeurEnClairNonVide(AInfos.FLibelleSysteme, systeme);
    ValeurEnClairNonVide(AInfos.FLibelleSaisi, nom);
    const std::string appareil = systeme + "|" + nom;
    const TDateTime maintenant = FMaintenant();
    auto it = FComptes.find(ACle);
    if (it == FComptes.end()) {
        TypeInfosAppareilsInconnus infos;
        infos.AjouterAppareil(appareil, maintenant);
        FComptes.emplace(ACle, std::move(infos));
        return false;
    }
    TypeInfosAppareilsInconnus& infos = it->second;
    const int32_t position = infos.TrouverAppareil(appareil);
    if (position < 0)
        infos.AjouterAppareil(appareil, maintenant);
    else
        infos.Appareils[static_cast<size_t>(position)].AjouterDate(maintenant);
    if (infos.DateDernierEnvoiConseil != 0 && maintenant - infos.DateDernierEnvoiConseil <= CJoursEntreConseils)
        return false;
    size_t total = 0;
    for (const TypeEvenementsAppareilInconnu& a : infos.Appareils)
        total += a.Dates.size();
    if (total < CSeuil)
        return false;
    const std::string adresse = FAdresseTutoriel();
    AMessage = MarquerTexteHtml(Formater(SConseilAppareilsNonReconnus, {static_cast<int64_t>(total)}) + "<br /><br />" +
                                Formater(SConseilAppareilsNonReconnusSuite, {adresse, std::string(STitreTutorielAppareilNonReconnu)}));
    infos.DateDernierEnvoiConseil = maintenant;
    return true;
}

} // namespace qv
