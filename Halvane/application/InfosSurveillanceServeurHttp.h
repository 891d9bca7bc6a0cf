#pragma once
// The monitoring figures of the HTTP server, written as child elements of a node the caller gives
// (the SOAP monitoring service wraps them in its "ROOT" document): version, private memory,
// execution context, link to the data server, base, exclusive mode, the session map's counters,
// thumbnails and the encryption certificate. Every figure is read at the moment of the call.
#include "CommunProduits/base/ContexteExecution.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/InfosSurveillanceApplicatif.h"
#include "CommunProduits/communication/ModeExclusifEvenements.h"
#include "CommunProduits/data/ListeBases.h"
#include "CommunProduits/security/GestionChiffrementCertificats.h"
#include "Halvane/application/ServicesWebAdministration.h"

#include <functional>

namespace qv {

class TGestionMiniatures;
class TZezBase;

// The identifier of an execution context, kept by the contexts that have one.
struct IIdentifiantContexteExecution : virtual IInterface {
    QV_INTERFACE("{9B1E4C7A-3F26-4D8B-A5E0-72C94F1D6B38}");
    virtual TGuid GetIdentifiant() = 0;
};

// An execution context with its identifier (a new random one when none is given).
class TContexteExecutionIdentifie : public TImplemente<TContexteExecution, IIdentifiantContexteExecution> {
public:
    TContexteExecutionIdentifie(uint8_t AIndicateur, std::string ANom, TGuid AIdentifiant = {});
    TGuid GetIdentifiant() override { return FIdentifiant; }

private:
    TGuid FIdentifiant;
};

// The thumbnail manager of a base; null when it has none.
using TMiniaturesDeBase = std::function<const TGestionMiniatures*(TZezBase& ABase)>;

class TInfosSurveillanceServeurHttp : public TImplemente<TObjetInterfacable, IInfosSurveillanceApplicatif> {
public:
    // AServeurHttpEspaces may answer ICompteursSaisiesServeurHttp; AChiffrement is optional;
    // APeers finds the published peers by role; AMiniatures may be empty (no thumbnails).
    TInfosSurveillanceServeurHttp(TRef<IInformationApplication> AInformationApplication,
                                  TRef<IContexteExecution> AContexteExecution, TRef<IListeZezBases> AListeZezBases,
                                  TRef<IConsultationEtatModeExclusif> AConsultationEtatModeExclusif,
                                  TRef<IServeurHttpEspaces> AServeurHttpEspaces,
                                  TRef<IGestionChiffrementAsymCertificatBasNiveauLocal> AChiffrement,
                                  TInterlocuteurPublieDeRole APeers, TMiniaturesDeBase AMiniatures = {});

    // The product's form calls this one first, then appends its own figures. A figure that cannot
    // be read raises, the elements already written staying.
    void EcrireInfosSurveillance(plateforme::TNoeudXml ANoeudParent) override;

private:
    bool ConnecteAuServeur() const;

    TRef<IInformationApplication> FInformationApplication;
    TRef<IContexteExecution> FContexteExecution;
    TRef<IListeZezBases> FListeZezBases;
    TRef<IConsultationEtatModeExclusif> FConsultationEtatModeExclusif;
    TRef<IServeurHttpEspaces> FServeurHttpEspaces;
    TRef<IGestionChiffrementAsymCertificatBasNiveauLocal> FChiffrement;
    TInterlocuteurPublieDeRole FInterlocuteurs;
    TMiniaturesDeBase FMiniatures;
    // The current stored base as last seen; not counted.
    TZezBase* FBaseCourante = nullptr;
};

} // namespace qv
