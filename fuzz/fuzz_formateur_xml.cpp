// Arbitrary bytes read as an object by the XML reader. Malformed or hostile input must end in a
// qv::Exception: any crash, sanitizer report, other exception, or fetch from outside is a finding.
// An object read is written again, read back and written once more: both writings must be equal.
#include "CommunProduits/base/FormateurXml.h"
#include "CommunProduits/base/Serialisable.h"
#include "ObjetsFuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace fuzz_formateur_xml {

using namespace qv;

using namespace fuzz_objets;

// Every value the XML form carries, in elements and one after another, and nested objects.
class TFuzzXmlPoint : public TObjetSerialisable, public TChampsFuzz<TFuzzXmlPoint> {
    QV_CLASSE_SERIALISABLE(TFuzzXmlPoint, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
    float F = 0;
    char16_t Car = u'a';
    double Quand = 0;
    double Local = 0;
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
inline constexpr char NomFuzzXmlAutre[] = "TFuzzXmlAutre";
using TFuzzXmlAutre = TFuzzAutreNommee<NomFuzzXmlAutre>;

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
