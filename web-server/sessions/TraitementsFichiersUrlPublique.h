#pragma once
// The two routes reachable without a session: "fichierurlpublique" (public files of the loaded
// base) and "MAJServeurFin.html" (polled by the web client while the server is updated).
#include "web-server/sessions/FichiersUrlPublique.h"

#include "web-server/core/TraitementRequeteHttp.h"

namespace qv {

// GET requests whose path, in lower case, begins with "/fichierurlpublique".
class TFiltreRequeteFichierUrlPubliqueCP : public TFiltreTraitementRequeteHttp {
public:
    TFiltreRequeteFichierUrlPubliqueCP() : TFiltreTraitementRequeteHttp(GRH_Get) {}
    bool EstConcernePar(TEchangeConnexionHttp& AEchangeConnexion, const std::string& AUriChemin) override;
};

// Answers the file named by the parameter "param" as "image/png", cached for 365 days; 503
// without a loaded base, 404 for anything that cannot be served. The source (the loaded base's
// tables behind the sessions map) is not owned and outlives the treatment.
class TTraitementRequeteFichierUrlPubliqueCP : public TTraitementRequeteHttp {
public:
    explicit TTraitementRequeteFichierUrlPubliqueCP(ISourceFichiersUrlPublique& ASource) : FSource(&ASource) {}
    TServiceFichiersUrlPublique& Service() noexcept { return FService; }

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    ISourceFichiersUrlPublique* FSource;
    TServiceFichiersUrlPublique FService;
};

// What the end-of-update page asks of the sessions map.
class IEtatMiseAJourServeur {
public:
    virtual ~IEtatMiseAJourServeur() = default;
    virtual bool EstActif() = 0;
    // A scheduled update counts from 3 whole minutes before its time until 5 minutes past.
    virtual bool EstMajImminente() = 0;
};

// Passes (the core's default empty answer) only while the server is active and no update is
// imminent; 503 otherwise.
class TTraitementRequeteMAJServeur : public TTraitementRequeteHttp {
public:
    explicit TTraitementRequeteMAJServeur(IEtatMiseAJourServeur& AEtat) : FEtat(&AEtat) {}

protected:
    bool VerifierRequete(TEchangeConnexionHttp& AEchange) override;
    void TraiterRequete(TEchangeConnexionHttp&) override {}

private:
    IEtatMiseAJourServeur* FEtat;
};

} // namespace qv
