#include "users/AbonnementXiUTIHttp.h"

namespace qv {

TGestionnaireAbonnementXiUTIHttpZK::TGestionnaireAbonnementXiUTIHttpZK(TBaseXiUTI& ABase,
                                                                       TGestionnaireInvocateursMultiples& AGestionnaire,
                                                                       TRef<ICustomJournal> AJournalErreurs)
    : TGestionnaireAbonnementXiUTIHttp(ABase, AGestionnaire, std::move(AJournalErreurs)) {
    const TypeCallbackNotificationXi callback = CallbackNotificationXi<&TGestionnaireAbonnementXiUTIHttpZK::SurOperationXi>(this);
    FBase.Publisher().AbonnerXi(callback, FBase.Groupes());
    FBase.Publisher().AbonnerXi(callback, FBase.Affectations());
}

TGestionnaireAbonnementXiUTIHttpZK::~TGestionnaireAbonnementXiUTIHttpZK() {
    const TypeCallbackNotificationXi callback = CallbackNotificationXi<&TGestionnaireAbonnementXiUTIHttpZK::SurOperationXi>(this);
    FBase.Publisher().DesabonnerXi(callback, FBase.Groupes());
    FBase.Publisher().DesabonnerXi(callback, FBase.Affectations());
}

void TGestionnaireAbonnementXiUTIHttpZK::SurOperationXi(const TypeOperationXi& AOperation) {
    if (AOperation.Operation == cNotifApresModification)
        FGestionnaire.GetInvocateur<_THttpOperationBaseXi>().Invoquer(AOperation);
}

} // namespace qv
