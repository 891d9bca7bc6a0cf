#pragma once
// Serialisable classes shared by the tests of the text and XML formats.
#include "CommunProduits/base/Serialisable.h"

#include "ObjetsTestSerialisation.h"

#include <cstring>
#include <string>
#include <vector>

namespace qv::test_texte {

using test_serial::ctBleu;
using test_serial::ctRouge;
using test_serial::TypeCouleursTest;
using test_serial::TypeCouleurTest;

// Every value the text forms carry, some bracketed by elements, most written one after another.
class TTestTexteFiche : public TObjetSerialisable, public test_serial::TChampsScalairesTest {
    QV_CLASSE_SERIALISABLE(TTestTexteFiche, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;

    std::string Vide;
    std::string Suite;
    char16_t Car = u' ';
    double QuandUtc = 0;
    double QuandLocal = 0;
    TGuid Guid;
    std::vector<uint8_t> Octets;
    std::vector<int32_t> Entiers;
    std::vector<uint32_t> Cardinaux;
    TypeCouleurTest Couleur = ctRouge;
    TypeCouleursTest Couleurs;
    TClasse Classe = nullptr;
    TRef<TTestTexteFiche> Suivant;
    uint8_t Bloc[5] = {};

    void SerialiserTout(IFormatter& F, TypeClasseFormatSerialisation C) override {
        EcrireChamps(F, C, B, I8, U8, I16, U16, I32, U32, I64, U64, this->F, D);
        F.DebutEcritureElement("Nom");
        F.EcrireString(Nom);
        F.FinEcritureElement();
        F.DebutEcritureElement("Vide");
        F.EcrireString(Vide);
        F.FinEcritureElement();
        F.EcrireString(Suite);
        F.EcrireString("");
        F.EcrireChar(Car);
        F.EcrireDateTime(QuandUtc, true);
        F.EcrireDateTime(QuandLocal, false);
        EcrireChamps(F, C, Guid, Octets, Entiers, Cardinaux, Couleur, Couleurs, Classe, Suivant);
        F.EcrireBuffer(Bloc, sizeof Bloc);
    }
    void DeserialiserTout(IFormatter& F, TypeClasseFormatSerialisation C) override {
        LireChamps(F, C, B, I8, U8, I16, U16, I32, U32, I64, U64, this->F, D);
        F.DebutLectureElement("Nom");
        Nom = F.LireString();
        F.FinLectureElement();
        F.DebutLectureElement("Vide");
        Vide = F.LireString();
        F.FinLectureElement();
        Suite = F.LireString();
        if (!F.LireString().empty())
            throw Exception("valeur vide attendue");
        Car = F.LireChar();
        QuandUtc = F.LireDateTime(true);
        QuandLocal = F.LireDateTime(false);
        LireChamps(F, C, Guid, Octets, Entiers, Cardinaux, Couleur, Couleurs, Classe, Suivant);
        F.LireBuffer(Bloc, sizeof Bloc);
    }
};

// Writes a short form for traces.
class TTestTexteTrace : public TImplemente<TObjetSerialisable, IFSPourTrace> {
    QV_CLASSE_SERIALISABLE(TTestTexteTrace, TObjetSerialisable)
    using TImplemente::TImplemente;

    int32_t Numero = 0;
    std::string Secret;
    QV_CHAMPS_SERIALISES(TObjetSerialisable, Numero, Secret)

    void SerialiserPourTrace(IFormatter& F, TypeClasseFormatSerialisation) override {
        F.DebutEcritureElement("Numero");
        F.EcrireInteger(Numero);
        F.FinEcritureElement();
    }
};

// Holds a value the text forms do not carry (a typed array).
class TTestTexteTableau : public TObjetSerialisable {
    QV_CLASSE_SERIALISABLE(TTestTexteTableau, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
    std::vector<std::string> Noms{"a"};
    QV_CHAMPS_SERIALISES(TObjetSerialisable, Noms)
};

inline void DeclarerClassesTestTexte() {
    DeclarerClassesSerialisation_Base();
    TTestTexteFiche::DeclarerMetaInfoClasse();
    TTestTexteTrace::DeclarerMetaInfoClasse();
    TTestTexteTableau::DeclarerMetaInfoClasse();
}

} // namespace qv::test_texte
