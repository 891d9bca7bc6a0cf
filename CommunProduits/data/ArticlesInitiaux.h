#pragma once
// Managers that fill a table with the articles it must always contain and with the default articles
// of a new table. A base registers one manager per table class and, after it has been created or
// read, runs each one (ExecuterGestionnaireArticlesInitiaux).
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>

namespace qv {

// What the base's reader hands to every manager while it reads a base; null outside reading.
// Its operations are those the descendant managers need.
struct IContexteArticlesInitiaux : virtual IInterface {
    QV_INTERFACE("{3DADBE41-BB92-42A7-829A-663DCD88860A}");
};

struct IGestionnaireArticlesInitiaux : virtual IInterface {
    QV_INTERFACE("{33E56BCF-ECEB-4121-A218-BF88F4489639}");
    // AContenuRecu: the base content was received from the data server.
    virtual void PreparerArticlesInitiaux(bool AContenuRecu) = 0;
    virtual void CreerArticlesObligatoires(bool AContenuRecu) = 0;
    // ANombreArticlesAvant: the number of articles the table held before the manager ran.
    virtual void CreerArticlesParDefaut(int32_t ANombreArticlesAvant) = 0;
    virtual void SetContexte(IContexteArticlesInitiaux* AContexte) = 0;
};

// Does nothing by itself: descendants create the articles that must exist (when missing) in
// CreerArticlesObligatoires, and the articles proposed in an empty new table in
// CreerArticlesParDefaut.
class TGestionnaireArticlesInitiaux : public TImplemente<TObjetInterfacable, IGestionnaireArticlesInitiaux> {
public:
    TGestionnaireArticlesInitiaux() : TImplemente(true) {}

    void PreparerArticlesInitiaux(bool /*AContenuRecu*/) override {}
    void CreerArticlesObligatoires(bool /*AContenuRecu*/) override {}
    void CreerArticlesParDefaut(int32_t /*ANombreArticlesAvant*/) override {}
    void SetContexte(IContexteArticlesInitiaux* AContexte) override { FContexte = AContexte; }

    IContexteArticlesInitiaux* GetContexte() const noexcept { return FContexte.Get(); }

protected:
    ~TGestionnaireArticlesInitiaux() override = default;

private:
    TRef<IContexteArticlesInitiaux> FContexte;
};

// Runs a manager on its table: prepare, mandatory articles, and the default articles only when the
// content was not received (AContenuRecu False). A failing manager must not stop the managers of
// the other tables, so whatever it raises is swallowed.
void ExecuterGestionnaireArticlesInitiaux(IGestionnaireArticlesInitiaux& AGestionnaire, bool AContenuRecu,
                                          int32_t ANombreArticlesAvant) noexcept;

} // namespace qv
