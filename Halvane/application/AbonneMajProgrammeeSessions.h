#pragma once
// The scheduled updates of the update client passed on to the spaces' web sessions: the
// sessions' treatment journals them ("Notification MAJ ...", "Annulation MAJ") and keeps their
// date, which each session's long poll announces.
#include "Halvane/application/ClientBasNiveauSvcMaj.h"
#include "web-server/sessions/SessionGestionnaireHttp.h"

#include <cstdint>
#include <functional>

namespace qv {

class TAbonneMajProgrammeeSessionsHttp : public TImplemente<TObjetInterfacable, IAbonneClientSvcMaj> {
public:
    // ATraitement gives the sessions' treatment at the time of the notice (null: none yet, the
    // notice is dropped): the session map may come after the update client.
    explicit TAbonneMajProgrammeeSessionsHttp(std::function<TTraitementMajProgrammeeSessionsHttp*()> ATraitement)
        : FTraitement(std::move(ATraitement)) {}

    void SurArretPourMaj() override;
    void SurMajProgrammee(TypeProduitVantrel AProduit, TypeGenreApplicationVantrel AGenreApp,
                          const TypeVersion& AVersion, int32_t ANbSecondesAvantMaj,
                          TypeNatureDelaiAvantMaj ANatureDelai) override;
    void SurMajAnnulee() override;

private:
    std::function<TTraitementMajProgrammeeSessionsHttp*()> FTraitement;
};

// The date of the update (ms since 1970; 0: cancelled) given to the notifications of every
// session of the map.
void AnnoncerMajSessionsHttp(TGestionnaireSessionsHttp& ACarte, int64_t ADate);

} // namespace qv
