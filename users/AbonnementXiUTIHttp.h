#pragma once
// The web server's subscriptions to the users base: the changes of user groups and of users'
// assignments, once made, reach the web server's subscribers as _THttpOperationBaseXi events.
#include "CommunProduits/base/GestionGlobaleEvenements.h"
#include "CommunProduits/base/Journaux.h"
#include "users/BaseUtilisateurs.h"

namespace qv {

// An event of the web server: a change of a users-base table, after it was made.
struct _THttpOperationBaseXi {
    using Invocateur = TInvocateurMultiple<const TypeOperationXi&>;
};

// The users base as the web server follows it: the base, the web server's event manager and the
// journal of errors, for as long as the base lives.
class TGestionnaireAbonnementXiUTIHttp {
public:
    TGestionnaireAbonnementXiUTIHttp(TBaseXiUTI& ABase, TGestionnaireInvocateursMultiples& AGestionnaire,
                                     TRef<ICustomJournal> AJournalErreurs)
        : FBase(ABase), FGestionnaire(AGestionnaire), FJournalErreurs(std::move(AJournalErreurs)) {}
    virtual ~TGestionnaireAbonnementXiUTIHttp() = default;
    TGestionnaireAbonnementXiUTIHttp(const TGestionnaireAbonnementXiUTIHttp&) = delete;
    TGestionnaireAbonnementXiUTIHttp& operator=(const TGestionnaireAbonnementXiUTIHttp&) = delete;

protected:
    TBaseXiUTI& FBase;
    TGestionnaireInvocateursMultiples& FGestionnaire;
    TRef<ICustomJournal> FJournalErreurs;
};

class TGestionnaireAbonnementXiUTIHttpZK : public TGestionnaireAbonnementXiUTIHttp {
public:
    TGestionnaireAbonnementXiUTIHttpZK(TBaseXiUTI& ABase, TGestionnaireInvocateursMultiples& AGestionnaire,
                                       TRef<ICustomJournal> AJournalErreurs);
    ~TGestionnaireAbonnementXiUTIHttpZK() override;

private:
    void SurOperationXi(const TypeOperationXi& AOperation);
};

} // namespace qv
