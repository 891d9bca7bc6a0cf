#include "CommunProduits/base/DescriptionServices.h"
#include "OutilsEssai.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qv;
using qv::essai::MessageLeve;

namespace qv::test_services {

using TypeCouleurs3 = TEnsemble<uint8_t, 0, 23>; // 3 bytes
enum TypeSens : uint8_t { sGauche, sDroite };
enum TypeGrand : uint32_t { gPetit, gGrand = 0x10000 };

struct TypeEntierOctet {
    int32_t Entier;
    uint8_t Octet;
};
QV_INFO_TYPE_ENREGISTREMENT(TypeEntierOctet, Entier, Octet);

#pragma pack(push, 1)
struct TypeEntierOctetCompact {
    int32_t Entier;
    uint8_t Octet;
};
struct TypeMotOctetCompact {
    uint16_t Mot;
    uint8_t Octet;
};
#pragma pack(pop)
QV_INFO_TYPE_ENREGISTREMENT(TypeEntierOctetCompact, Entier, Octet);
QV_INFO_TYPE_ENREGISTREMENT(TypeMotOctetCompact, Mot, Octet);

// A string is one reference in the call model, whatever its C++ size.
struct TypeNomNumero {
    std::string Nom;
    uint32_t Numero;
};
QV_INFO_TYPE_ENREGISTREMENT(TypeNomNumero, Nom, Numero);

// Overlaid fields of 6 bytes: travels as 6 raw bytes taking 8.
union TypeUnion6 {
    uint8_t Octets[6];
    uint16_t Mots[3];
};
QV_INFO_TYPE_ENREGISTREMENT(TypeUnion6, Octets, Mots);

struct TypeAvecNonTransmissible {
    int32_t Entier;
    const char* Texte;
};
QV_INFO_TYPE_ENREGISTREMENT(TypeAvecNonTransmissible, Entier, Texte);

class TObjetTest : public TObjetSerialisable {
    QV_CLASSE_SERIALISABLE(TObjetTest, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
};

struct IServiceTest : virtual IInterface {
    QV_INTERFACE("{6B1E9C0D-2F43-4E1A-9A51-0C7D3E5B8F21}");
    virtual void Vider() = 0;
    virtual int32_t Mesurer(double AReel, int32_t AEntier, float ASimple) = 0;
    virtual std::string Nommer(uint32_t ANumero) = 0;
    virtual void Modifier(const std::string& ANom, const double& AFacteur, int32_t& ACompteur,
                          std::string& AResultat, TypeCouleurs3 ACouleurs,
                          const TypeCouleurs3& ACouleursConst) = 0;
    virtual void Transmettre(TObjetTest* AObjet, TRef<IServiceTest> AService,
                             std::span<const int32_t> AValeurs, std::vector<TypeEntierOctet> AListe,
                             TGuid AGuid) = 0;
    virtual TypeDomaine Domaine(const TypeEntierOctet& AEnregistrement, TypeEntierOctetCompact ACompact,
                                TypeNomNumero ANomNumero, TypeMotOctetCompact ATrois) = 0;
    virtual void Tableaux(std::span<const double> ATableau, double AApres, double AHorsRegistres) = 0;
    virtual void Cinq(int64_t A1, int64_t A2, int64_t A3, int64_t A4, int64_t A5) = 0;
    virtual void Six(int64_t A1, int64_t A2, int64_t A3, int64_t A4, int64_t A5, int64_t A6) = 0;
    virtual const char* Pointeur(void* AAdresse) = 0;
};
QV_SERVICE_INVOCABLE(IServiceTest, QV_METHODE(Vider), QV_METHODE(Mesurer, "AReel", "AEntier", "ASimple"),
                     QV_METHODE(Nommer, "ANumero"),
                     QV_METHODE(Modifier, "ANom", "AFacteur", "ACompteur", Sortant("AResultat"), "ACouleurs",
                                "ACouleursConst"),
                     QV_METHODE(Transmettre, "AObjet", "AService", "AValeurs", "AListe", "AGuid"),
                     QV_METHODE(Domaine, "AEnregistrement", "ACompact", "ANomNumero", "ATrois"),
                     QV_METHODE(Tableaux, "ATableau", "AApres", "AHorsRegistres"),
                     QV_METHODE(Cinq, "A1", "A2", "A3", "A4", "A5"),
                     QV_METHODE(Six, "A1", "A2", "A3", "A4", "A5", "A6"), QV_METHODE(Pointeur, "AAdresse"));

struct IServiceVide : virtual IInterface {
    QV_INTERFACE("{0F3A5D7C-1B2E-4C6D-8E9F-A1B2C3D4E5F6}");
};
QV_SERVICE_INVOCABLE(IServiceVide);

// Listed in the wrong order, and with a method left out.
struct IServiceDesordre : virtual IInterface {
    QV_INTERFACE("{7A1C2B3D-4E5F-4061-8273-94A5B6C7D8E9}");
    virtual void Premier() = 0;
    virtual void Deuxieme() = 0;
    virtual void Troisieme() = 0;
};
QV_SERVICE_INVOCABLE(IServiceDesordre, QV_METHODE(Deuxieme), QV_METHODE(Premier), QV_METHODE(Troisieme));
struct IServiceIncomplet : virtual IInterface {
    QV_INTERFACE("{8B2D3C4E-5F60-4172-9384-A5B6C7D8E9FA}");
    virtual void Premier() = 0;
    virtual void Deuxieme() = 0;
    virtual void Troisieme() = 0;
};
QV_SERVICE_INVOCABLE(IServiceIncomplet, QV_METHODE(Premier), QV_METHODE(Troisieme));

} // namespace qv::test_services

using namespace qv::test_services;

namespace {

// A serialiser as text: its class, sizes, and what it is made of.
std::string Decrire(ISerialisateurParametre* s) {
    if (!s)
        return "nil";
    auto* o = dynamic_cast<TSerialisateurParametre*>(s);
    std::string r(o->ClasseObjet()->Nom.substr(std::strlen("TSerialisateurParametre")));
    if (auto* raw = dynamic_cast<TSerialisateurParametreRaw*>(o))
        r += " " + std::to_string(raw->GetTailleUtile());
    if (auto* fixe = dynamic_cast<TSerialisateurParametreTableauTailleFixe*>(o))
        r += " x" + std::to_string(fixe->GetNombreElements());
    if (auto i = Supports<ISerialisateurParametreInterface>(s))
        r += " " + i->GetGuid().ToString();
    if (auto* rec = dynamic_cast<TSerialisateurParametreRecord*>(o); rec && rec->GetCompacte())
        r += " compacte";
    r += " (" + std::to_string(s->GetTaille()) + "/" + std::to_string(s->GetAlignement()) + ")";
    if (s->EstGere())
        r += " géré";
    if (auto* rec = dynamic_cast<TSerialisateurParametreRecord*>(o)) {
        r += " [";
        for (int32_t k = 0; k < rec->GetNombreChamps(); ++k) {
            const auto& c = rec->GetChamp(k);
            r += (k ? ", " : "") + c.GetNom() + "@" + std::to_string(c.GetOffset()) + ": " +
                 Decrire(c.GetSerialisateur().Get());
        }
        r += "]";
    } else if (auto* t = dynamic_cast<TSerialisateurParametreTableau*>(o))
        r += " [" + Decrire(t->GetSerialisateurElement().Get()) + "]";
    return r;
}

template <class T> std::string DecrireType(std::span<const TInfoTypeParametre* const> AInterdits = {}) {
    return Decrire(CreerSerialisateurParametre(&InfoTypeParametre<T>(), AInterdits).Get());
}

TEST(DescriptionServices, SerialisateurDeChaqueGenre) {
    using F = void (*)();
    struct TCas {
        const char* Type;
        std::string Obtenu;
        const char* Attendu;
    };
    const std::vector<TCas> cas = {
        {"int8_t", DecrireType<int8_t>(), "Raw 1 (1/1)"},
        {"int16_t", DecrireType<int16_t>(), "Raw 2 (2/2)"},
        {"uint32_t", DecrireType<uint32_t>(), "Raw 4 (4/4)"},
        {"char", DecrireType<char>(), "Raw 1 (1/1)"},
        {"char16_t", DecrireType<char16_t>(), "Raw 2 (2/2)"},
        {"bool", DecrireType<bool>(), "Raw 1 (1/1)"},
        {"enum 1", DecrireType<TypeSens>(), "Raw 1 (1/1)"},
        {"enum 4", DecrireType<TypeGrand>(), "Raw 4 (4/4)"},
        {"float", DecrireType<float>(), "Flottant 4 (4/4)"},
        {"double", DecrireType<double>(), "Flottant 8 (8/8)"},
        {"long double", DecrireType<long double>(), "Raw 8 (8/8)"},
        {"int64_t", DecrireType<int64_t>(), "Raw 8 (8/8)"},
        {"uint64_t", DecrireType<uint64_t>(), "Raw 8 (8/8)"},
        {"ensemble 3", DecrireType<TypeCouleurs3>(), "Raw 3 (4/1)"},
        {"ensemble 8..70", DecrireType<TEnsemble<uint8_t, 8, 70>>(), "Raw 8 (8/1)"},
        {"TypeNumerosCycles", DecrireType<TypeNumerosCycles>(), "Raw 8 (8/1)"},
        {"objet", DecrireType<TObjetTest*>(), "Object (8/8)"},
        {"objet compté", DecrireType<TRef<TObjetTest>>(), "Object (8/8)"},
        {"interface", DecrireType<TRef<IServiceTest>>(),
         "Interface {6B1E9C0D-2F43-4E1A-9A51-0C7D3E5B8F21} (8/8) géré"},
        {"interface nue", DecrireType<IServiceVide*>(),
         "Interface {0F3A5D7C-1B2E-4C6D-8E9F-A1B2C3D4E5F6} (8/8) géré"},
        {"string", DecrireType<std::string>(), "String (8/8) géré"},
        {"TGuid", DecrireType<TGuid>(), "Raw 16 (16/4)"},
        {"array", DecrireType<std::array<int16_t, 4>>(), "TableauTailleFixe x4 (8/2) [Raw 2 (2/2)]"},
        {"tableau C", DecrireType<uint8_t[3]>(), "TableauTailleFixe x3 (3/1) [Raw 1 (1/1)]"},
        {"vector", DecrireType<std::vector<std::string>>(),
         "TableauDynamique (8/8) géré [String (8/8) géré]"},
        {"TypeDomaine", DecrireType<TypeDomaine>(), "Raw 8 (8/8)"},
        {"enregistrement aligné", DecrireType<TypeEntierOctet>(),
         "Record (8/4) [Entier@0: Raw 4 (4/4), Octet@4: Raw 1 (1/1)]"},
        {"enregistrement compact", DecrireType<TypeEntierOctetCompact>(),
         "Record compacte (5/1) [Entier@0: Raw 4 (4/4), Octet@4: Raw 1 (1/1)]"},
        {"enregistrement avec chaîne", DecrireType<TypeNomNumero>(),
         "Record (16/8) géré [Nom@0: String (8/8) géré, Numero@8: Raw 4 (4/4)]"},
        {"champs superposés", DecrireType<TypeUnion6>(), "Raw 6 (8/2)"},
        {"tableau dynamique d'enregistrements", DecrireType<std::vector<TypeEntierOctet>>(),
         "TableauDynamique (8/8) géré [Record (8/4) [Entier@0: Raw 4 (4/4), Octet@4: Raw 1 (1/1)]]"},
        {"const char*", DecrireType<const char*>(), "nil"},
        {"void*", DecrireType<void*>(), "nil"},
        {"procédure", DecrireType<F>(), "nil"},
        {"enregistrement avec pointeur", DecrireType<TypeAvecNonTransmissible>(), "nil"},
        {"tableau de pointeurs", DecrireType<std::array<void*, 2>>(), "nil"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(c.Obtenu, c.Attendu) << c.Type;
    EXPECT_EQ(Decrire(CreerSerialisateurTableauOuvert(&InfoTypeParametre<double>()).Get()),
              "TableauOuvert (16/8) [Flottant 8 (8/8)]");
    EXPECT_FALSE(CreerSerialisateurParametre(nullptr));
}

TEST(DescriptionServices, PseudoParametresDesTableaux) {
    auto t = Creer<TSerialisateurParametreTableauDynamique>();
    auto& sous = t->GetSousParametres();
    ASSERT_EQ(sous.GetNombre(), 2);
    EXPECT_EQ(sous[0].GetNom(), "Elements");
    EXPECT_EQ(sous[1].GetNom(), "Elements.@Indice");
    EXPECT_EQ(Decrire(sous[1].GetSerialisateur().Get()), "Raw 4 (4/4)");
    EXPECT_EQ(t->GetNombreEmplacements(), 1);
    EXPECT_EQ(Creer<TSerialisateurParametreTableauOuvert>()->GetNombreEmplacements(), 2);
}

TEST(DescriptionServices, TypesInterdits) {
    const TInfoTypeParametre* chaine = &InfoTypeParametre<std::string>();
    const std::vector<const TInfoTypeParametre*> interdits = {chaine};
    const std::string attendu = "Type interdit dans une structure de ce genre";
    EXPECT_EQ(MessageLeve([&] { DecrireType<std::string>(interdits); }), attendu);
    EXPECT_EQ(MessageLeve([&] { DecrireType<TypeNomNumero>(interdits); }), attendu);
    EXPECT_EQ(MessageLeve([&] { DecrireType<std::vector<TypeNomNumero>>(interdits); }), attendu);
    EXPECT_EQ(MessageLeve([&] { DecrireType<std::array<std::string, 2>>(interdits); }), attendu);
    // Not at any depth of a type that does not hold it.
    EXPECT_EQ(DecrireType<TypeEntierOctet>(interdits),
              "Record (8/4) [Entier@0: Raw 4 (4/4), Octet@4: Raw 1 (1/1)]");
}

TEST(DescriptionServices, EnregistrementsMalDisposes) {
    const TInfoTypeParametre& entier = InfoTypeParametre<int32_t>();
    const TInfoTypeParametre& octet = InfoTypeParametre<uint8_t>();
    auto enregistrement = [](std::string_view ANom, std::span<const TInfoChampType> AChamps,
                             int32_t ATaille) {
        TInfoTypeParametre i;
        i.Nom = ANom;
        i.Genre = TypeGenreTypeParametre::Enregistrement;
        i.Taille = ATaille;
        i.Champs = AChamps;
        return i;
    };
    // Neither the aligned (8) nor the packed (5) layout gives 12.
    const TInfoChampType champs[] = {{"Entier", &entier, 0}, {"Octet", &octet, 4}};
    TInfoTypeParametre trop = enregistrement("TypeTrop", champs, 12);
    EXPECT_EQ(MessageLeve([&] { CreerSerialisateurParametre(&trop); }),
              "La taille du type enregisrement TypeTrop n'a pas la valeur attendue.");
    // The size matches, an offset does not.
    const TInfoChampType decales[] = {{"a", &octet, 0}, {"b", &octet, 2}, {"c", &entier, 4}};
    TInfoTypeParametre decale = enregistrement("TypeDecale", decales, 8);
    EXPECT_EQ(MessageLeve([&] { CreerSerialisateurParametre(&decale); }),
              "Le décalage du champ TypeDecale.b n'a pas la valeur attendue.");
    // Elements of 6 bytes that travel in 8.
    EXPECT_EQ(MessageLeve([] { DecrireType<std::array<TypeUnion6, 2>>(); }),
              "Erreur dans le calcul de la taille d'un tableau de taille fixe");
    // Fields without type information are left out.
    const TInfoChampType avecVide[] = {{"Entier", &entier, 0}, {"Rien", nullptr, 4}};
    TInfoTypeParametre vide = enregistrement("TypeAvecVide", avecVide, 4);
    EXPECT_EQ(LireChampsEnregistrement(vide).InfoChamps.size(), 1u);
    EXPECT_EQ(Decrire(CreerSerialisateurParametre(&vide).Get()), "Record (4/4) [Entier@0: Raw 4 (4/4)]");
}

TEST(DescriptionServices, LireChampsEnregistrement) {
    TypeInfoEnregistrement info = LireChampsEnregistrement(InfoTypeParametre<TypeNomNumero>());
    EXPECT_EQ(info.TailleTotale, 16);
    ASSERT_EQ(info.InfoChamps.size(), 2u);
    EXPECT_EQ(info.InfoChamps[0].Nom, "Nom");
    EXPECT_EQ(info.InfoChamps[0].Offset, 0);
    EXPECT_EQ(info.InfoChamps[0].PtrInfoChamp, &InfoTypeParametre<std::string>());
    EXPECT_EQ(info.InfoChamps[1].Nom, "Numero");
    EXPECT_EQ(info.InfoChamps[1].Offset, 8);
    // A plain record has the same layout in C++ and in the call model.
    info = LireChampsEnregistrement(InfoTypeParametre<TypeEntierOctetCompact>());
    EXPECT_EQ(info.TailleTotale, static_cast<int32_t>(sizeof(TypeEntierOctetCompact)));
    EXPECT_EQ(info.InfoChamps[1].Offset, static_cast<int32_t>(offsetof(TypeEntierOctetCompact, Octet)));
}

// ---- The description of an interface ----

struct TLigne {
    int32_t Methode;
    std::string Parametre;
    uint8_t ModesAPriori;
    uint8_t Modes;
    int32_t Offset;
    std::string Serialisateur;
};

struct TMethodeAttendue {
    std::string Nom;
    bool AvecValeurRetour;
    int32_t TaillePile;
    uint8_t MasqueSse;
};

TEST(DescriptionServices, DescriptionDUneInterface) {
    TRef<IInfoServiceInvocable> d = CreerInfoServiceInvocableAuto<IServiceTest>(0x40);
    EXPECT_EQ(d->GetGuidService(), IServiceTest::IID);
    EXPECT_EQ(d->GetNomService(), "IServiceTest");
    EXPECT_EQ(d->GetAutorisationsSpeciales(), 0x40);

    const std::vector<TMethodeAttendue> methodes = {
        {"Vider", false, 32, 0},
        // Result in the register; Double, Integer, Single in the slots after Self.
        {"Mesurer", true, 32, 2 + 8},
        // A string result is a hidden argument.
        {"Nommer", true, 32, 0},
        {"Modifier", false, 64, 4},
        {"Transmettre", false, 64, 0},
        {"Domaine", true, 48, 0},
        // The open array takes two slots: the next Double is the fourth register argument.
        {"Tableaux", false, 48, 8},
        {"Cinq", false, 48, 0},
        {"Six", false, 64, 0},
        {"Pointeur", true, 32, 0},
    };
    ASSERT_EQ(d->GetNombreMethodes(), static_cast<int32_t>(methodes.size()) + 3);
    const char* reserves[] = {"QueryInterface", "_AddRef", "_Release"};
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(d->GetMethode(k).GetNom(), reserves[k]);
        EXPECT_EQ(d->GetMethode(k).GetNombreParametres(), 0);
        EXPECT_FALSE(d->GetMethode(k).GetAvecValeurRetour());
    }
    for (size_t k = 0; k < methodes.size(); ++k) {
        const TInfoMethodeServiceInvocable& m = d->GetMethode(static_cast<int32_t>(k) + 3);
        SCOPED_TRACE(methodes[k].Nom);
        EXPECT_EQ(m.GetNom(), methodes[k].Nom);
        EXPECT_EQ(m.GetAvecValeurRetour(), methodes[k].AvecValeurRetour);
        EXPECT_EQ(m.GetTaillePile(), methodes[k].TaillePile);
        EXPECT_EQ(m.GetMasqueSse(), methodes[k].MasqueSse);
        EXPECT_EQ(m.GetOffsetInterface(), 24);
        EXPECT_EQ(m.GetAutorisationsSpeciales(), 0);
    }

    const std::string entierOctet = "Record (8/4) [Entier@0: Raw 4 (4/4), Octet@4: Raw 1 (1/1)]";
    // Modes: 1 in, 3 in+out, 5 in by reference, 6 out by reference, 7 var, 9 in + set rule, 13 const set.
    const std::vector<TLigne> attendu = {
        {4, "Result", 6, 2, 0, "Raw 4 (4/4)"},
        {4, "AReel", 1, 1, 32, "Flottant 8 (8/8)"},
        {4, "AEntier", 1, 1, 40, "Raw 4 (4/4)"},
        {4, "ASimple", 1, 1, 48, "Flottant 4 (4/4)"},
        {5, "Result", 6, 6, 32, "String (8/8) géré"},
        {5, "ANumero", 1, 1, 40, "Raw 4 (4/4)"},
        // A const string goes by reference in the declaration, as its 8-byte reference in the frame.
        {6, "ANom", 5, 1, 32, "String (8/8) géré"},
        {6, "AFacteur", 1, 1, 40, "Flottant 8 (8/8)"},
        {6, "ACompteur", 7, 7, 48, "Raw 4 (4/4)"},
        {6, "AResultat", 6, 6, 56, "String (8/8) géré"},
        {6, "ACouleurs", 9, 1, 64, "Raw 3 (4/1)"},
        {6, "ACouleursConst", 13, 1, 72, "Raw 3 (4/1)"},
        {7, "AObjet", 3, 3, 32, "Object (8/8)"},
        {7, "AService", 1, 1, 40, "Interface {6B1E9C0D-2F43-4E1A-9A51-0C7D3E5B8F21} (8/8) géré"},
        {7, "AValeurs", 1, 1, 48, "TableauOuvert (16/8) [Raw 4 (4/4)]"},
        {7, "AListe", 1, 1, 64, "TableauDynamique (8/8) géré [" + entierOctet + "]"},
        {7, "AGuid", 1, 1, 72, "Raw 16 (16/4)"},
        {8, "Result", 6, 2, 0, "Raw 8 (8/8)"},
        {8, "AEnregistrement", 5, 1, 32, entierOctet},
        // 5 and 3 bytes by value go by reference; 16 bytes stay by value.
        {8, "ACompact", 1, 5, 40, "Record compacte (5/1) [Entier@0: Raw 4 (4/4), Octet@4: Raw 1 (1/1)]"},
        {8, "ANomNumero", 1, 1, 48, "Record (16/8) géré [Nom@0: String (8/8) géré, Numero@8: Raw 4 (4/4)]"},
        {8, "ATrois", 1, 5, 64, "Record compacte (3/1) [Mot@0: Raw 2 (2/2), Octet@2: Raw 1 (1/1)]"},
        {9, "ATableau", 1, 1, 32, "TableauOuvert (16/8) [Flottant 8 (8/8)]"},
        {9, "AApres", 1, 1, 48, "Flottant 8 (8/8)"},
        {9, "AHorsRegistres", 1, 1, 56, "Flottant 8 (8/8)"},
        {10, "A1", 1, 1, 32, "Raw 8 (8/8)"},
        {10, "A5", 1, 1, 64, "Raw 8 (8/8)"},
        {11, "A6", 1, 1, 72, "Raw 8 (8/8)"},
        // A type without serialiser keeps none; it is laid out as one reference.
        {12, "Result", 6, 2, 0, "nil"},
        {12, "AAdresse", 1, 1, 32, "nil"},
    };
    for (const TLigne& l : attendu) {
        const TInfoMethodeServiceInvocable& m = d->GetMethode(l.Methode);
        SCOPED_TRACE(m.GetNom() + "." + l.Parametre);
        const TInfoParametreServiceInvocable* p = nullptr;
        for (int32_t k = 0; k < m.GetNombreParametres(); ++k)
            if (m.GetParametre(k).GetNom() == l.Parametre)
                p = &m.GetParametre(k);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(ValeurModes(p->GetModesAPriori()), l.ModesAPriori);
        EXPECT_EQ(ValeurModes(p->GetModes()), l.Modes);
        EXPECT_EQ(p->GetOffset(), l.Offset);
        EXPECT_EQ(Decrire(p->GetSerialisateur().Get()), l.Serialisateur);
    }

    // Parameters in declaration order, the result first.
    auto noms = [&](int32_t AMethode) {
        std::vector<std::string> r;
        for (int32_t k = 0; k < d->GetMethode(AMethode).GetNombreParametres(); ++k)
            r.push_back(d->GetMethode(AMethode).GetParametre(k).GetNom());
        return r;
    };
    EXPECT_EQ(noms(3), std::vector<std::string>{});
    EXPECT_EQ(noms(4), (std::vector<std::string>{"Result", "AReel", "AEntier", "ASimple"}));
    EXPECT_EQ(noms(6), (std::vector<std::string>{"ANom", "AFacteur", "ACompteur", "AResultat", "ACouleurs",
                                                 "ACouleursConst"}));
    EXPECT_EQ(noms(11).size(), 6u);

    EXPECT_THROW(d->GetMethode(13), ERangeError);
    EXPECT_THROW(d->GetMethode(-1), ERangeError);
}

TEST(DescriptionServices, InterfaceSansMethode) {
    TRef<IInfoServiceInvocable> d = CreerInfoServiceInvocableAuto<IServiceVide>();
    EXPECT_EQ(d->GetNombreMethodes(), 3);
    EXPECT_EQ(d->GetNomService(), "IServiceVide");
    EXPECT_EQ(d->GetAutorisationsSpeciales(), 0);
}

TEST(DescriptionServices, DeclarationHorsDeLOrdreDeLInterface) {
    EXPECT_EQ(
        MessageLeve([] { CreerInfoServiceInvocableAuto<IServiceDesordre>(); }),
        "La méthode Premier de IServiceDesordre n'est pas déclarée à sa place : la déclaration doit suivre "
        "l'ordre de l'interface sans en omettre.");
    EXPECT_EQ(MessageLeve([] { CreerInfoServiceInvocableAuto<IServiceIncomplet>(); }),
              "La méthode Troisieme de IServiceIncomplet n'est pas déclarée à sa place : la déclaration doit "
              "suivre l'ordre de l'interface sans en omettre.");
}

// ---- Layout of a method built by hand ----

TEST(DescriptionServices, ModesSelonLaTaille) {
    struct TCas {
        uint8_t ModesAPriori;
        int32_t TailleUtile;
        uint8_t Modes;
    };
    // in, in + set rule, in by reference, const set; raw sizes 3 and 5..7 take 4 and 8 bytes.
    const std::vector<TCas> cas = {
        {1, 1, 1},  {1, 2, 1},   {1, 4, 1}, {1, 3, 1}, {1, 8, 1},  {1, 16, 1},
        {9, 4, 1},  {9, 8, 1},   {5, 1, 1}, {5, 8, 1}, {5, 16, 5}, {13, 3, 1},
        {13, 8, 5}, {13, 16, 5}, {7, 4, 7}, {6, 4, 6}, {3, 8, 3},  {0, 4, 0},
    };
    for (const auto& c : cas) {
        auto m = CreerObjet<TInfoMethodeServiceInvocable>();
        m->SetNombreParametres(1);
        TypeModesParametre modes;
        modes.FOctets[0] = c.ModesAPriori;
        m->GetParametre(0).SetModesAPriori(modes);
        m->GetParametre(0).SetSerialisateur(Creer<TSerialisateurParametreRaw>(c.TailleUtile));
        m->CalculerDisposition();
        EXPECT_EQ(ValeurModes(m->GetParametre(0).GetModes()), c.Modes)
            << "modes " << int(c.ModesAPriori) << ", taille " << c.TailleUtile;
        m->Liberer();
    }
    // Sizes 5 to 7 are passed by reference whatever the declaration.
    for (int32_t taille : {5, 6, 7}) {
        auto* s = CreerObjet<TInfoMethodeServiceInvocable>();
        s->SetNombreParametres(2);
        for (uint8_t modes : {uint8_t{1}, uint8_t{9}}) {
            TypeModesParametre m;
            m.FOctets[0] = modes;
            s->GetParametre(modes == 1 ? 0 : 1).SetModesAPriori(m);
            // A record of that many packed bytes: the raw serialiser would round it up.
            auto r = Creer<TSerialisateurParametreRecord>();
            r->SetCompacte(true);
            r->SetNombreChamps(taille);
            for (int32_t k = 0; k < taille; ++k)
                r->GetChamp(k).SetSerialisateur(Creer<TSerialisateurParametreRaw>(1));
            r->CalculerDisposition();
            s->GetParametre(modes == 1 ? 0 : 1).SetSerialisateur(r);
        }
        s->CalculerDisposition();
        EXPECT_EQ(ValeurModes(s->GetParametre(0).GetModes()), 5) << taille;
        EXPECT_EQ(ValeurModes(s->GetParametre(1).GetModes()), 5) << taille;
        s->Liberer();
    }
}

// ---- Serialiser replacement ----

TEST(DescriptionServices, RemplacementDeSerialisateur) {
    TRef<IInfoServiceInvocable> d = CreerInfoServiceInvocableAuto<IServiceTest>();
    TInfoParametreServiceInvocable& numero = d->GetMethode(5).GetParametre(1); // ANumero: raw 4
    const std::string incompatibles = "Les types sérialisateurs de paramètres sont incompatibles.";

    auto avant = numero.GetSerialisateur();
    EXPECT_EQ(MessageLeve([&] { numero.SetSerialisateur(Creer<TSerialisateurParametreRaw>(8)); }),
              incompatibles);
    // Same size, other alignment.
    EXPECT_EQ(MessageLeve([&] { numero.SetSerialisateur(Creer<TSerialisateurParametreRaw>(4, 1)); }),
              incompatibles);
    EXPECT_EQ(numero.GetSerialisateur().Get(), avant.Get());
    TRef<ISerialisateurParametre> remplacant = Creer<TSerialisateurParametreRaw>(4);
    numero.SetSerialisateur(remplacant);
    EXPECT_EQ(numero.GetSerialisateur().Get(), remplacant.Get());

    // A raw serialiser of 8 bytes may stand for a string.
    TInfoParametreServiceInvocable& resultat = d->GetMethode(5).GetParametre(0);
    resultat.SetSerialisateur(Creer<TSerialisateurParametreRaw>(8));
    EXPECT_EQ(Decrire(resultat.GetSerialisateur().Get()), "Raw 8 (8/8)");

    // Interfaces: only for the same GUID.
    TInfoParametreServiceInvocable& service = d->GetMethode(7).GetParametre(1);
    EXPECT_EQ(MessageLeve([&] {
                  service.SetSerialisateur(Creer<TSerialisateurParametreInterface>(IServiceVide::IID));
              }),
              incompatibles);
    service.SetSerialisateur(Creer<TSerialisateurParametreInterface>(IServiceTest::IID));
    // The new serialiser judges: a string one takes the place of an interface one, not the reverse.
    service.SetSerialisateur(Creer<TSerialisateurParametreString>());
    EXPECT_EQ(MessageLeve([&] {
                  service.SetSerialisateur(Creer<TSerialisateurParametreInterface>(IServiceTest::IID));
              }),
              incompatibles);

    // Array elements are checked the same way.
    auto t = Creer<TSerialisateurParametreTableauDynamique>();
    t->SetSerialisateurElement(Creer<TSerialisateurParametreRaw>(2));
    EXPECT_EQ(MessageLeve([&] { t->SetSerialisateurElement(Creer<TSerialisateurParametreRaw>(4)); }),
              incompatibles);
}

} // namespace
