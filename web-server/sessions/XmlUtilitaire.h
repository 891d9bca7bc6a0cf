#pragma once
// The small XML counterpart of the JSON utility: a child found by name, an attribute set, text
// elements whose content is cleaned of the characters XML forbids.
//
//   TDocumentXml doc;
//   TNoeudXml racine = doc.CreerRacine("Config");
//   TXmlUtilitaireProduit u;
//   u.CreerBoolean(racine, "CASActive", true);        // <CASActive>true</CASActive>
//   TXmlUtilitaire::AjouterAttribut(racine, "", "version", "1");
#include "web-server/sessions/JSONUtilitaire.h"

#include "platform/xml/Xml.h"

#include <cstdint>
#include <string_view>

namespace qv {

using plateforme::TDocumentXml;
using plateforme::TNoeudXml;

class TXmlUtilitaire {
public:
    virtual ~TXmlUtilitaire() = default;

    // APere itself for an empty name; else its first child element of that name. True when found.
    static bool GetNoeud(TNoeudXml& ANoeud, TNoeudXml APere, std::string_view ANom);
    // Sets (creates or replaces) the attribute of the node GetNoeud finds; True when found.
    static bool AjouterAttribut(TNoeudXml APere, std::string_view ANom, std::string_view ANomAttribut,
                                std::string_view AAttribut);
    static bool AjouterAttribut(TNoeudXml APere, std::string_view ANom, std::string_view ANomAttribut,
                                int64_t AAttribut);
};

class TXmlUtilitaireProduit : public TXmlUtilitaire {
public:
    TXmlUtilitaireProduit() = default;

    // A new child element ANom of APere holding the cleaned text (an empty text when it cannot be
    // set); the type code is not written. An empty node without a parent.
    TNoeudXml CreerVariable(TNoeudXml APere, std::string_view ANom, TypeHttpVariable AType, std::string_view AValeur);
    // "true" or "false".
    TNoeudXml CreerBoolean(TNoeudXml APere, std::string_view ANom, bool AValeur);
    TNoeudXml CreerString(TNoeudXml APere, std::string_view ANom, std::string_view AValeur);
};

} // namespace qv
