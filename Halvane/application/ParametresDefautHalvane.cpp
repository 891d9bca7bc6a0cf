// The settings a fresh installation runs with: both HTTP servers on unprivileged ports of the
// loopback address, the data server looked for on this machine, automatic publication on.
#include "Halvane/application/ParametresHalvane.h"

namespace qv {

const std::string_view CParametresDefautHalvane = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<ROOT>
  <SERVICEWEBADMIN VERSION="1">
    <SECURISE>0</SECURISE>
    <ADRESSE>127.0.0.1</ADRESSE>
    <PORTTCP>21281</PORTTCP>
    <RACINEURL></RACINEURL>
  </SERVICEWEBADMIN>
  <PUBLICATIONSERVEURHTTP VERSION="1">
    <SECURISE>0</SECURISE>
    <ADRESSEECOUTE>127.0.0.1</ADRESSEECOUTE>
    <PORTECOUTE>21280</PORTECOUTE>
    <RACINE></RACINE>
    <ADRESSEPUBLIQUE></ADRESSEPUBLIQUE>
  </PUBLICATIONSERVEURHTTP>
  <CONNEXIONSERVEUR VERSION="1">
    <ADRESSE>127.0.0.1</ADRESSE>
    <PORT>21201</PORT>
    <DELAIRELANCE>10000</DELAIRELANCE>
  </CONNEXIONSERVEUR>
  <SESSIONSHTTP VERSION="1">
    <CLEDONNEESCONNEXION>Qw7rTb2zKp9sLm4e</CLEDONNEESCONNEXION>
    <VECTEURDONNEESCONNEXION>vn83jdke0pqa71wz</VECTEURDONNEESCONNEXION>
  </SESSIONSHTTP>
  <RAPPORTERREUR VERSION="1">
    <TypeParamRapportErreur ActiveAuto="0"/>
    <URL></URL>
  </RAPPORTERREUR>
  <PARAMETRESPUBLICATION VERSION="1">
    <OPTIONS>
      <PUBLICATIONAUTOMATIQUE>0</PUBLICATIONAUTOMATIQUE>
    </OPTIONS>
  </PARAMETRESPUBLICATION>
</ROOT>
)xml";

} // namespace qv
