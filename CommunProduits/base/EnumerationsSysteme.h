#pragma once
// Two enumerations shared by every subsystem: the kind of a process of the product family and the
// mode a data file is opened in. Their ordinals travel in records and streams: never reorder them.
#include "CommunProduits/base/InfoType.h"

#include <cstdint>

namespace qv {

enum TypeGenreProcess : uint8_t {
    GP_Inconnu = 0,
    GP_Controleur = 1,
    GP_Serveur = 2,
    GP_Client = 3,
    GP_ServeurHttp = 4,
    GP_Relais = 5,
    GP_ServiceWeb = 6,
    GP_AdminClientControleur = 7,
    GP_ClientEchangeData = 8,
};
QV_INFO_TYPE_ENUMERATION(TypeGenreProcess, "TypeGenreProcess", "GP_Inconnu", "GP_Controleur", "GP_Serveur",
                         "GP_Client", "GP_ServeurHttp", "GP_Relais", "GP_ServiceWeb",
                         "GP_AdminClientControleur", "GP_ClientEchangeData");

enum TypeModeOuvertureFichier : uint8_t {
    GOF_Aucun = 0,
    GOF_LectureSeule = 1,             // read-only, shared
    GOF_LectureEcriture = 2,          // read-write, shared
    GOF_LectureEcritureExclusive = 3, // read-write, nobody else
    GOF_LectureSeuleExclusive = 4,    // read-only, nobody else
};
QV_INFO_TYPE_ENUMERATION(TypeModeOuvertureFichier, "TypeModeOuvertureFichier", "GOF_Aucun",
                         "GOF_LectureSeule", "GOF_LectureEcriture", "GOF_LectureEcritureExclusive",
                         "GOF_LectureSeuleExclusive");

} // namespace qv
