#pragma once
// The monitoring figures of a running program, written for the supervision tools; implemented by
// the server's monitoring information.
#include "CommunProduits/base/ObjetInterfacable.h"

#include "platform/xml/Xml.h"

namespace qv {

struct IInfosSurveillanceApplicatif : virtual IInterface {
    QV_INTERFACE("{2F3E2090-A008-4D82-AAEA-11993D8A85D4}");
    // Appends the figures as child elements of ANoeudParent; the document is the caller's.
    virtual void EcrireInfosSurveillance(plateforme::TNoeudXml ANoeudParent) = 0;
};

} // namespace qv
