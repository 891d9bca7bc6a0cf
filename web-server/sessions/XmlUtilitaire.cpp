#include "web-server/sessions/XmlUtilitaire.h"

#include <string>

namespace qv {

bool TXmlUtilitaire::GetNoeud(TNoeudXml& ANoeud, TNoeudXml APere, std::string_view ANom) {
    if (ANom.empty())
        ANoeud = APere;
    else if (!APere)
        ANoeud = TNoeudXml();
    else
        ANoeud = APere.Element(ANom);
    return static_cast<bool>(ANoeud);
}

bool TXmlUtilitaire::AjouterAttribut(TNoeudXml APere, std::string_view ANom, std::string_view ANomAttribut,
                                     std::string_view AAttribut) {
    TNoeudXml noeud;
    if (!GetNoeud(noeud, APere, ANom))
        return false;
    noeud.DefinirAttribut(ANomAttribut, AAttribut);
    return true;
}

bool TXmlUtilitaire::AjouterAttribut(TNoeudXml APere, std::string_view ANom, std::string_view ANomAttribut,
                                     int64_t AAttribut) {
    return AjouterAttribut(APere, ANom, ANomAttribut, std::string_view(std::to_string(AAttribut)));
}

TNoeudXml TXmlUtilitaireProduit::CreerVariable(TNoeudXml APere, std::string_view ANom, TypeHttpVariable,
                                               std::string_view AValeur) {
    if (!APere)
        return TNoeudXml();
    TNoeudXml element = APere.AjouterElement(ANom);
    try {
        element.AjouterTexte(THttpChaine::SupprimerCaracteresInterditsXml(AValeur));
    } catch (const std::exception&) {
        element.DefinirTexte({});
        element.AjouterTexte({});
    }
    return element;
}

TNoeudXml TXmlUtilitaireProduit::CreerBoolean(TNoeudXml APere, std::string_view ANom, bool AValeur) {
    return CreerVariable(APere, ANom, TypeHttpBoolean, THttpChaine::BooleanToString(AValeur));
}

TNoeudXml TXmlUtilitaireProduit::CreerString(TNoeudXml APere, std::string_view ANom, std::string_view AValeur) {
    return CreerVariable(APere, ANom, TypeHttpString, AValeur);
}

} // namespace qv
