#include "Halvane/application/AbonneMajProgrammeeSessions.h"

#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/ProduitVantrel.h"
#include "web-server/sessions/NotificationsSessionHttp.h"
#include "web-server/sessions/SessionHttp.h"

#include <ctime>

namespace qv {

void TAbonneMajProgrammeeSessionsHttp::SurArretPourMaj() {
    if (TTraitementMajProgrammeeSessionsHttp* t = FTraitement ? FTraitement() : nullptr)
        t->SurArretPourMaj();
}

void TAbonneMajProgrammeeSessionsHttp::SurMajProgrammee(TypeProduitVantrel AProduit, TypeGenreApplicationVantrel,
                                                        const TypeVersion& AVersion, int32_t ANbSecondesAvantMaj,
                                                        TypeNatureDelaiAvantMaj ANatureDelai) {
    if (TTraitementMajProgrammeeSessionsHttp* t = FTraitement ? FTraitement() : nullptr)
        t->SurMajProgrammee(NomAffichageProduitVantrel(AProduit), AVersion.Numeros, ANbSecondesAvantMaj,
                            ANatureDelai == ndmDelaiCourt);
}

void TAbonneMajProgrammeeSessionsHttp::SurMajAnnulee() {
    if (TTraitementMajProgrammeeSessionsHttp* t = FTraitement ? FTraitement() : nullptr)
        t->SurMajAnnulee();
}

void AnnoncerMajSessionsHttp(TGestionnaireSessionsHttp& ACarte, int64_t ADate) {
    TDateTime date = 0;
    if (ADate != 0) {
        // Local time, as the sessions' notifications count.
        const std::time_t secondes = static_cast<std::time_t>(ADate / 1000);
        std::tm local{};
        localtime_r(&secondes, &local);
        date = static_cast<double>(CJour1970) +
               static_cast<double>(ADate + int64_t{local.tm_gmtoff} * 1000) / static_cast<double>(CMillisecondesParJour);
    }
    for (uint32_t n : ACarte.NumerosSessions())
        if (TSessionHttp* s = ACarte.TrouverSession(n))
            TNotificationsSessionHttp::DeSession(*s).SurNotificationMAJServeur(date);
}

} // namespace qv
