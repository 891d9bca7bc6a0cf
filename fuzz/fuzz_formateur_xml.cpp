// Arbitrary bytes read as an object by the XML reader. Malformed or hostile input must end in a
// qv::Exception: any crash, sanitizer report, other exception, or fetch from outside is a finding.
// An object read is written again, read back and written once more: both writings must be equal.
#include "CommunProduits/base/FormateurXml.h"
#include "CommunProduits/base/Serialisable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace fuzz_formateur_xml {

using namespace qv;

enum TypeGenreFuzz : uint8_t { gfA, gfB, gfC, gfD, gfE };
QV_INFO_TYPE_ENUMERATION(TypeGenreFuzz, "TypeGenreFuzz", "gfA", "gfB", "gfC", "gfD", "gfE");
using TypeGenresFuzz = TEnsemble<uint8_t, 3, 20>;

// Every value the XML form carries, in elements and one after another, and nested objects.
class TFuzzXmlPoint : public TObjetSerialisable {
    QV_CLASSE_SERIALISABLE(TFuzzXmlPoint, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
    bool B = false;
    int8_t I8 = 0;
    uint16_t U16 = 0;
    int32_t I32 = 0;
    uint64_t U64 = 0;
    float F = 0;
    double D = 0;
    std::string Nom;
    char16_t Car = u'a';
    double Quand = 0;
    double Local = 0;
    TGuid Guid;
    std::vector<uint8_t> Octets;
    std::vector<uint32_t> Cardinaux;
    TypeGenreFuzz Genre = gfA;
    TypeGenresFuzz Genres;
    TClasse Classe = nullptr;
    TRef<TFuzzXmlPoint> Gauche, Droite;
    uint8_t Bloc[4] = {};

    void SerialiserTout(IFormatter& AF, TypeClasseFormatSerialisation C) override {
        EcrireChamps(AF, C, B, I8, U16, I32, U64, F, D);
        AF.DebutEcritureElement("Nom");
        AF.EcrireString(Nom);
        AF.FinEcritureElement();
        AF.EcrireChar(Car);
        AF.EcrireDateTime(Quand, true);
        AF.EcrireDateTime(Local, false);
        EcrireChamps(AF, C, Guid, Octets, Cardinaux, Genre, Genres, Classe, Gauche, Droite);
        AF.EcrireBuffer(Bloc, sizeof Bloc);
    }
    void DeserialiserTout(IFormatter& AF, TypeClasseFormatSerialisation C) override {
        LireChamps(AF, C, B, I8, U16, I32, U64, F, D);
        AF.DebutLectureElement("Nom");
        Nom = AF.LireString();
        AF.FinLectureElement();
        Car = AF.LireChar();
        Quand = AF.LireDateTime(true);
        Local = AF.LireDateTime(false);
        LireChamps(AF, C, Guid, Octets, Cardinaux, Genre, Genres, Classe, Gauche, Droite);
        AF.LireBuffer(Bloc, sizeof Bloc);
    }
};

// A class the reader must refuse where a TFuzzXmlPoint is expected.
class TFuzzXmlAutre : public TObjetSerialisable {
    QV_CLASSE_SERIALISABLE(TFuzzXmlAutre, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
    std::string Texte;
    QV_CHAMPS_SERIALISES(TObjetSerialisable, Texte)
};

bool Declarer() {
    // Local date-times in a fixed zone: the run does not depend on the machine.
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    DeclarerClassesSerialisation_Base();
    TFuzzXmlPoint::DeclarerMetaInfoClasse();
    TFuzzXmlAutre::DeclarerMetaInfoClasse();
    return true;
}

std::vector<uint8_t> Ecrire(TFuzzXmlPoint* AObjet) {
    TFluxMemoire flux;
    TFormateurXml f(&flux);
    f.EcrireObjet(AObjet, TFSTout::Classe());
    return flux.Copier();
}

} // namespace fuzz_formateur_xml

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    using namespace fuzz_formateur_xml;
    static const bool declare = Declarer();
    (void)declare;
    qv::TFluxMemoire flux(std::span<const uint8_t>(AData, ATaille));
    qv::TFormateurXml f(&flux);
    qv::TRef<TFuzzXmlPoint> objet;
    try {
        objet = qv::LireObjet<TFuzzXmlPoint>(f, qv::TFSTout::Classe());
    } catch (const qv::Exception&) {
        return 0;
    }
    if (!objet)
        return 0;
    std::vector<uint8_t> premier;
    try {
        premier = Ecrire(objet.Get());
    } catch (const qv::Exception&) {
        return 0; // a value the format cannot write (a control character from a character reference)
    }
    qv::TFluxMemoire relu(std::span<const uint8_t>(premier.data(), premier.size()));
    qv::TFormateurXml lecteur(&relu);
    auto encore = qv::LireObjet<TFuzzXmlPoint>(lecteur, qv::TFSTout::Classe());
    if (!encore || Ecrire(encore.Get()) != premier)
        std::abort();
    return 0;
}
