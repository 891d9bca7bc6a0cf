#pragma once
// Counts, per account, the logins from browsers registered again and again (a browser that does not
// keep the identifier the server gave it) over the last ten days and, past ten, advises the account
// holder once every three days at most. Kept in memory only: the counts start empty at each start.
#include "CommunProduits/base/DateHeure.h"
#include "web-server/core/SecurisationCompte.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* SConseilAppareilsNonReconnus =
    "Au cours des derniers jours, vous vous êtes authentifiés %d fois depuis des appareils \"non reconnus\" malgré "
    "vos demandes d'enregistement.";
inline constexpr const char* SConseilAppareilsNonReconnusSuite =
    "<b>Ceci est probablement anormal.</b><br /><br />La cause la plus probable de ce dysfonctionnement est la "
    "politique de conservation des cookies de votre navigateur.<br /><br />Il est fortement conseillé de prendre "
    "connaissance du tutoriel suivant : <br /><a href=\"%s\">%s</a>.";
inline constexpr const char* STitreTutorielAppareilNonReconnu =
    "Que faire si mon appareil me demande de s'enregistrer à chaque connexion ?";

struct TypeEvenementsAppareilInconnu {
    // "<system label>|<name given>".
    std::string Libelles;
    // Oldest first.
    std::vector<TDateTime> Dates;

    // Drops the dates older than ten days before ANow, then appends it.
    void AjouterDate(TDateTime AMaintenant);
};

struct TypeInfosAppareilsInconnus {
    TDateTime DateDernierEnvoiConseil = 0;
    std::vector<TypeEvenementsAppareilInconnu> Appareils;

    // -1 when none has exactly this key.
    int32_t TrouverAppareil(const std::string& ACle) const;
    void AjouterAppareil(const std::string& ACle, TDateTime AMaintenant);
};

class TAnalyseurFrequenceAppareilInconnu : public TImplemente<TObjetInterfacable, IAnalyseurFrequenceAppareilInconnu> {
public:
    static constexpr double CJoursConserves = 10;
    static constexpr double CJoursEntreConseils = 3;
    static constexpr size_t CSeuil = 10;

    // AAdresseTutoriel: the documentation link of the topic "DoubleAuthentification" in French by
    // default; AMaintenant: the local date-time by default.
    explicit TAnalyseurFrequenceAppareilInconnu(std::function<std::string()> AAdresseTutoriel = nullptr,
                                                std::function<TDateTime()> AMaintenant = nullptr);

    bool Analyser(const std::string& ACle, const TypeInfosSecurisationCompte& AInfos, std::string& AMessage) override;

    const TypeInfosAppareilsInconnus* InfosCompte(const std::string& ACle) const;

private:
    std::function<std::string()> FAdresseTutoriel;
    std::function<TDateTime()> FMaintenant;
    std::map<std::string, TypeInfosAppareilsInconnus> FComptes;
};

} // namespace qv
