#pragma once
// The product's tables of people and of their work: students, resources, assessments and the
// students' work on homework. So far the records and lookups that the web spaces' file links read.
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/InfoType.h"
#include "CommunProduits/data/XiClientServeurType.h"

#include <cstdint>
#include <string>

namespace qv {

enum TypeAutorisationIndividu : uint8_t { AI_DiffusionPhotoAutorisee };
using TypeAutorisationsIndividu = TEnsemble<TypeAutorisationIndividu, AI_DiffusionPhotoAutorisee, AI_DiffusionPhotoAutorisee>;

struct TypeEleve {
    uint32_t Ident = 0;
    std::string Nom;
    std::string Prenom;
    // The photo's external file; 0 for none.
    uint32_t NumeroPhoto = 0;
    TypeAutorisationsIndividu AutorisationsIndividu;
};
QV_CHAMPS(TypeEleve, QV_CHAMP(Ident), QV_CHAMP(Nom), QV_CHAMP(Prenom), QV_CHAMP(NumeroPhoto));

class TXiEleve_Base : public TXiClientServeur<TypeEleve> {
    QV_CLASSE_XI(TXiEleve_Base, TXiClientServeur<TypeEleve>)
};

class TXiEleve : public TXiEleve_Base {
    QV_CLASSE_XI(TXiEleve, TXiEleve_Base)
};

struct TypeRessource {
    uint32_t Ident = 0;
    std::string Code;
    std::string Nom;
    std::string Prenom;
    uint32_t NumeroPhoto = 0;
    TypeAutorisationsIndividu AutorisationsIndividu;
};
QV_CHAMPS(TypeRessource, QV_CHAMP(Ident), QV_CHAMP(Code), QV_CHAMP(Nom), QV_CHAMP(Prenom), QV_CHAMP(NumeroPhoto));

class TXiRessource_Base : public TXiClientServeur<TypeRessource> {
    QV_CLASSE_XI(TXiRessource_Base, TXiClientServeur<TypeRessource>)
};

class TXiRessource : public TXiRessource_Base {
    QV_CLASSE_XI(TXiRessource, TXiRessource_Base)
};

struct TypeDevoir {
    uint32_t Ident = 0;
    uint32_t NumeroServiceNotation = 0;
    TDateTime DateDevoir = 0;
    double Coefficient = 0;
    bool Verrouille = false;
    std::string Commentaire;
    double Bareme = 0;
    bool RamenerSur20 = false;
    TDateTime DatePublication = 0;
    uint32_t NumeroGenreNotation = 0;
    bool EstDevoirSurveille = false;
};
QV_CHAMPS(TypeDevoir, QV_CHAMP(Ident), QV_CHAMP(NumeroServiceNotation), QV_CHAMP(DateDevoir), QV_CHAMP(Coefficient),
          QV_CHAMP(Verrouille), QV_CHAMP(Commentaire), QV_CHAMP(Bareme), QV_CHAMP(RamenerSur20),
          QV_CHAMP(DatePublication), QV_CHAMP(NumeroGenreNotation), QV_CHAMP(EstDevoirSurveille));

class TXiDevoir_Base : public TXiClientServeur<TypeDevoir> {
    QV_CLASSE_XI(TXiDevoir_Base, TXiClientServeur<TypeDevoir>)
};

class TXiDevoir : public TXiDevoir_Base {
    QV_CLASSE_XI(TXiDevoir, TXiDevoir_Base)
};

// A student's work on a homework item for a teaching service.
struct TypeTravailEleve {
    uint32_t Ident = 0;
    uint32_t NumeroEleve = 0;
    uint32_t NumeroProgrammeTAF = 0;
    uint32_t NumeroServiceEnseignement = 0;
    TDateTime DateRealisation = 0;
    bool EstRendu = false;
    bool EstVerrouille = false;
    bool EstFaitSelonLEleve = false;
};
QV_CHAMPS(TypeTravailEleve, QV_CHAMP(Ident), QV_CHAMP(NumeroEleve), QV_CHAMP(NumeroProgrammeTAF),
          QV_CHAMP(NumeroServiceEnseignement), QV_CHAMP(DateRealisation), QV_CHAMP(EstRendu),
          QV_CHAMP(EstVerrouille), QV_CHAMP(EstFaitSelonLEleve));

class TXiTravailEleve_Base : public TXiClientServeur<TypeTravailEleve> {
    QV_CLASSE_XI(TXiTravailEleve_Base, TXiClientServeur<TypeTravailEleve>)
};

class TXiTravailEleve : public TXiTravailEleve_Base {
    QV_CLASSE_XI(TXiTravailEleve, TXiTravailEleve_Base)
};

} // namespace qv
