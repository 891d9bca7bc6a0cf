// A call through a proxy class, carried as request and reply messages to an implementation, with
// the parameter bytes of each direction pinned.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/MessagesInvocation.h"
#include "CommunProduits/communication/ProxyGenerique.h"

#include "../../base/tests/OutilsEssai.h"

#include <gtest/gtest.h>

#include <array>

using namespace qv;

namespace essai_proxy {

struct IServiceCalcul : virtual IInterface {
    QV_INTERFACE("{3C1F7A52-9D0B-4E8A-A1C4-6B2E5D7F8091}");
    virtual int32_t Somme(int32_t A, double B) = 0;
    virtual void Prefixer(const std::string& APrefixe, std::string& ATexte) = 0;
    virtual int32_t Completer(std::string& ATexte) = 0;
    virtual std::string Nommer(int32_t ANumero) = 0;
    virtual void Lire(std::string& AResultat) = 0;
    virtual void Echouer(const std::string& AMessage) = 0;
};
QV_SERVICE_INVOCABLE(IServiceCalcul, QV_METHODE(Somme, "A", "B"), QV_METHODE(Prefixer, "APrefixe", "ATexte"),
                     QV_METHODE(Completer, "ATexte"), QV_METHODE(Nommer, "ANumero"),
                     QV_METHODE(Lire, Sortant("AResultat")), QV_METHODE(Echouer, "AMessage"));

class EErreurCalcul : public EExceptionSerialisable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EErreurCalcul, EExceptionSerialisable)
    using EExceptionSerialisable::EExceptionSerialisable;
};

class TServiceCalcul : public TImplemente<TObjetInterfacable, IServiceCalcul> {
public:
    TServiceCalcul() : TImplemente(true) {}
    std::string Recu;
    int32_t Somme(int32_t A, double B) override { return A + static_cast<int32_t>(B * 10); }
    void Prefixer(const std::string& APrefixe, std::string& ATexte) override { ATexte = APrefixe + ATexte; }
    int32_t Completer(std::string& ATexte) override {
        ATexte += "!";
        return static_cast<int32_t>(ATexte.size());
    }
    std::string Nommer(int32_t ANumero) override { return "n" + std::to_string(ANumero); }
    void Lire(std::string& AResultat) override {
        Recu = AResultat; // an out parameter arrives empty
        AResultat = "lu";
    }
    void Echouer(const std::string& AMessage) override { throw EErreurCalcul(AMessage); }
};

class TProxyCalcul : public TProxyAppelant<IServiceCalcul> {
public:
    using TProxyAppelant::TProxyAppelant;
    int32_t Somme(int32_t A, double B) override { return Appeler<&IServiceCalcul::Somme>(A, B); }
    void Prefixer(const std::string& APrefixe, std::string& ATexte) override {
        Appeler<&IServiceCalcul::Prefixer>(APrefixe, ATexte);
    }
    int32_t Completer(std::string& ATexte) override { return Appeler<&IServiceCalcul::Completer>(ATexte); }
    std::string Nommer(int32_t ANumero) override { return Appeler<&IServiceCalcul::Nommer>(ANumero); }
    void Lire(std::string& AResultat) override { Appeler<&IServiceCalcul::Lire>(AResultat); }
    void Echouer(const std::string& AMessage) override { Appeler<&IServiceCalcul::Echouer>(AMessage); }
};

using Octets = std::vector<uint8_t>;
Octets H(std::string_view AHex) { return essai::Hex(AHex); }

struct Echange {
    int32_t Indice;
    Octets Requete, Reponse;
};

class ProxyGenerique : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        EErreurCalcul::DeclarerMetaInfoClasse();
        // The calling side holds the description as a peer sends it: written and read back.
        TRef<IInfoServiceInvocable> locale = CreerInfoServiceInvocableAuto<IServiceCalcul>();
        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        Supports<IFSTout>(locale.Get())->SerialiserTout(f, TFSTout::Classe());
        flux.SetPosition(0);
        auto recue = Creer<TInfoServiceInvocable>(0);
        recue->DeserialiserTout(f, TFSTout::Classe());
        Proxy = Creer<TProxyCalcul>(TRef<IInfoServiceInvocable>(recue.Get()),
                                    [this](int32_t AIndice, Octets AParametres, uint32_t AAutorisations) {
                                        return Transporter(AIndice, std::move(AParametres), AAutorisations);
                                    });
    }

    // Request and reply messages between the two sides, as a peer frames them.
    Octets Transporter(int32_t AIndice, Octets AParametres, uint32_t AAutorisations) {
        Echanges.push_back({AIndice, AParametres, {}});
        Octets message = EcrireRequete(IServiceCalcul::IID, AIndice, AParametres, {});
        Octets reponse;
        try {
            TRequeteLue r = LireRequete(message);
            reponse = EcrireReponse(false, InvoquerServiceGenerique(*DescriptionServeur, Service.Get(), r.IndiceMethode,
                                                                    nullptr, r.Parametres, AAutorisations | Ajout));
        } catch (const std::exception& e) {
            reponse = EcrireReponseException(e);
        }
        TReponseLue lue = LireReponse(reponse);
        if (lue.Exception)
            LeverException(*LireExceptionReponse(lue.Corps));
        Echanges.back().Reponse.assign(lue.Corps.begin(), lue.Corps.end());
        return Echanges.back().Reponse;
    }

    TRef<IInfoServiceInvocable> DescriptionServeur = CreerInfoServiceInvocableAuto<IServiceCalcul>();
    TRef<TServiceCalcul> Service = Creer<TServiceCalcul>();
    TRef<TProxyCalcul> Proxy;
    std::vector<Echange> Echanges;
    uint32_t Ajout = 0;
};

TEST_F(ProxyGenerique, ParametresDansChaqueSens) {
    IServiceCalcul& s = *Proxy;
    EXPECT_EQ(s.Somme(2, 0.5), 7);
    std::string texte = "cd";
    s.Prefixer("ab", texte);
    EXPECT_EQ(texte, "abcd");
    texte = "ab";
    EXPECT_EQ(s.Completer(texte), 3);
    EXPECT_EQ(texte, "ab!");
    EXPECT_EQ(s.Nommer(5), "n5");
    texte = "ignoré";
    s.Lire(texte);
    EXPECT_EQ(texte, "lu");
    EXPECT_EQ(Service->Recu, "");

    const Echange attendus[] = {
        // Integer, Double in; the result alone back.
        {3, H("02000000 000000000000E03F"), H("07000000")},
        // const string and var string in; the var string back.
        {4, H("02000000 6162 02000000 6364"), H("04000000 61626364")},
        // Outputs in reverse order: the var string (last), then the result (first).
        {5, H("02000000 6162"), H("03000000 616221 03000000")},
        // A string result is an output like any other.
        {6, H("05000000"), H("02000000 6E35")},
        // An out parameter does not travel with the call.
        {7, H(""), H("02000000 6C75")},
    };
    ASSERT_EQ(Echanges.size(), std::size(attendus));
    for (size_t k = 0; k < Echanges.size(); ++k) {
        EXPECT_EQ(Echanges[k].Indice, attendus[k].Indice) << k;
        EXPECT_EQ(Echanges[k].Requete, attendus[k].Requete) << k;
        EXPECT_EQ(Echanges[k].Reponse, attendus[k].Reponse) << k;
    }
}

TEST_F(ProxyGenerique, ExceptionsEtOptions) {
    try {
        Proxy->Echouer("refusé");
        ADD_FAILURE();
    } catch (const EErreurCalcul& e) {
        EXPECT_EQ(e.Message(), "refusé");
    }
    // Bits outside 0x181090 the service does not declare: refused before anything is read.
    Ajout = 0x100000 | 0x1000 | 0x10;
    EXPECT_EQ(Proxy->Somme(1, 0), 1);
    Ajout = 0x200;
    try {
        Proxy->Somme(1, 0);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SOptionsSecuriteInattendues);
    }
    // A method number the description does not have, or a slot of IInterface.
    for (int32_t indice : {0, 2, 9, -1})
        EXPECT_THROW(InvoquerServiceGenerique(*DescriptionServeur, Service.Get(), indice, nullptr, {}, 0), Exception)
            << indice;
    // Truncated input bytes.
    EXPECT_THROW(InvoquerServiceGenerique(*DescriptionServeur, Service.Get(), 3, nullptr, H("020000"), 0),
                 EReadError);
}

// Records cross as their fields, one after another; strings inside them as everywhere else.
struct TypeEtage {
    uint8_t Niveau;
    std::string Aile;
};
QV_INFO_TYPE_ENREGISTREMENT(TypeEtage, Niveau, Aile);
struct TypeFiche {
    int32_t Numero;
    std::string Nom;
    TypeEtage Etage;
};
QV_INFO_TYPE_ENREGISTREMENT(TypeFiche, Numero, Nom, Etage);
// A field that travels but has no conversion yet leaves its record out of replayed calls.
enum TypeCouleur : uint8_t { cRouge, cVert, cBleu };
using TypeCouleurs = TEnsemble<TypeCouleur, cRouge, cBleu>;
struct TypeAvecEnsemble {
    int32_t Numero;
    TypeCouleurs Couleurs;
};
QV_INFO_TYPE_ENREGISTREMENT(TypeAvecEnsemble, Numero, Couleurs);
static_assert(TValeurModele<TypeFiche>::Connue && TValeurModele<TypeAvecEnsemble>::Connue);

// Objects travel with their class; the serving side takes only the parameter's class.
class TObjetNote : public TObjetSerialisable {
    QV_CLASSE_SERIALISABLE(TObjetNote, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
    int32_t Valeur = 0;
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation) override {
        AFormateur.EcrireInteger(Valeur);
    }
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation) override {
        Valeur = AFormateur.LireInteger();
    }
};
class TAutreObjet : public TObjetSerialisable {
    QV_CLASSE_SERIALISABLE(TAutreObjet, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
};

struct IServiceFiches : virtual IInterface {
    QV_INTERFACE("{3C1F7A52-9D0B-4E8A-A1C4-6B2E5D7F8092}");
    virtual TypeFiche Renommer(const TypeFiche& AFiche, TypeEtage& AEtage) = 0;
    virtual int32_t Sommer(std::span<const int32_t> AValeurs, std::span<std::string> ATextes) = 0;
    virtual std::vector<TypeEtage> Etages(const std::vector<std::string>& AAiles, std::vector<int32_t>& ANiveaux) = 0;
    virtual TRef<TObjetNote> Doubler(TObjetNote* AObjet) = 0;
    virtual std::array<int16_t, 3> Inverser(const std::array<int16_t, 3>& AValeurs) = 0;
};
QV_SERVICE_INVOCABLE(IServiceFiches, QV_METHODE(Renommer, "AFiche", "AEtage"), QV_METHODE(Sommer, "AValeurs", "ATextes"),
                     QV_METHODE(Etages, "AAiles", "ANiveaux"), QV_METHODE(Doubler, "AObjet"),
                     QV_METHODE(Inverser, "AValeurs"));

class TServiceFiches : public TImplemente<TObjetInterfacable, IServiceFiches> {
public:
    TServiceFiches() : TImplemente(true) {}
    TypeFiche Renommer(const TypeFiche& AFiche, TypeEtage& AEtage) override {
        TypeFiche f = AFiche;
        f.Nom += "+";
        f.Etage = AEtage;
        AEtage.Niveau = static_cast<uint8_t>(AEtage.Niveau + 1);
        AEtage.Aile = AFiche.Nom;
        return f;
    }
    int32_t Sommer(std::span<const int32_t> AValeurs, std::span<std::string> ATextes) override {
        int32_t somme = 0;
        for (int32_t v : AValeurs)
            somme += v;
        for (std::string& t : ATextes)
            t += std::to_string(somme);
        return somme;
    }
    std::vector<TypeEtage> Etages(const std::vector<std::string>& AAiles, std::vector<int32_t>& ANiveaux) override {
        std::vector<TypeEtage> r;
        for (size_t k = 0; k < AAiles.size(); ++k)
            r.push_back({static_cast<uint8_t>(k < ANiveaux.size() ? ANiveaux[k] : 0), AAiles[k]});
        ANiveaux.assign(1, static_cast<int32_t>(AAiles.size()));
        return r;
    }
    TRef<TObjetNote> Doubler(TObjetNote* AObjet) override {
        if (!AObjet)
            return {};
        auto o = Creer<TObjetNote>();
        o->Valeur = 2 * AObjet->Valeur;
        return o;
    }
    std::array<int16_t, 3> Inverser(const std::array<int16_t, 3>& AValeurs) override {
        return {AValeurs[2], AValeurs[1], AValeurs[0]};
    }
};

class TProxyFiches : public TProxyAppelant<IServiceFiches> {
public:
    using TProxyAppelant::TProxyAppelant;
    TypeFiche Renommer(const TypeFiche& AFiche, TypeEtage& AEtage) override {
        return Appeler<&IServiceFiches::Renommer>(AFiche, AEtage);
    }
    int32_t Sommer(std::span<const int32_t> AValeurs, std::span<std::string> ATextes) override {
        return Appeler<&IServiceFiches::Sommer>(AValeurs, ATextes);
    }
    std::vector<TypeEtage> Etages(const std::vector<std::string>& AAiles, std::vector<int32_t>& ANiveaux) override {
        return Appeler<&IServiceFiches::Etages>(AAiles, ANiveaux);
    }
    TRef<TObjetNote> Doubler(TObjetNote* AObjet) override { return Appeler<&IServiceFiches::Doubler>(AObjet); }
    std::array<int16_t, 3> Inverser(const std::array<int16_t, 3>& AValeurs) override {
        return Appeler<&IServiceFiches::Inverser>(AValeurs);
    }
};

TEST(ProxyGeneriqueEnregistrements, ChampParChampDansChaqueSens) {
    DeclarerClasses_CommunProduitsBase();
    TObjetNote::DeclarerMetaInfoClasse();
    TAutreObjet::DeclarerMetaInfoClasse();
    TRef<IInfoServiceInvocable> description = CreerInfoServiceInvocableAuto<IServiceFiches>();
    auto service = Creer<TServiceFiches>();
    std::vector<Echange> echanges;
    auto proxy = Creer<TProxyFiches>(description, [&](int32_t AIndice, Octets AParametres, uint32_t AAutorisations) {
        Octets sorties =
            InvoquerServiceGenerique(*description, service.Get(), AIndice, nullptr, AParametres, AAutorisations);
        echanges.push_back({AIndice, AParametres, sorties});
        return sorties;
    });
    TypeEtage etage{4, "est"};
    TypeFiche f = proxy->Renommer({7, "ab", {1, "o"}}, etage);
    EXPECT_EQ(f.Numero, 7);
    EXPECT_EQ(f.Nom, "ab+");
    EXPECT_EQ(f.Etage.Niveau, 4);
    EXPECT_EQ(f.Etage.Aile, "est");
    EXPECT_EQ(etage.Niveau, 5);
    EXPECT_EQ(etage.Aile, "ab");
    ASSERT_EQ(echanges.size(), 1u);
    // In: the record's fields (the nested one's inside), then the var record.
    EXPECT_EQ(echanges[0].Requete, H("07000000 02000000 6162 01 01000000 6F   04 03000000 657374"));
    // Out, in reverse order: the var record, then the result.
    EXPECT_EQ(echanges[0].Reponse,
              H("05 02000000 6162   07000000 03000000 61622B 04 03000000 657374"));
    // Vectors are the dynamic arrays: a count, then the elements.
    std::vector<int32_t> niveaux = {3, 9};
    std::vector<TypeEtage> etages = proxy->Etages({"n", "sud"}, niveaux);
    ASSERT_EQ(etages.size(), 2u);
    EXPECT_EQ(etages[1].Niveau, 9);
    EXPECT_EQ(etages[1].Aile, "sud");
    EXPECT_EQ(niveaux, std::vector<int32_t>{2});
    ASSERT_EQ(echanges.size(), 2u);
    EXPECT_EQ(echanges[1].Requete, H("02000000 01000000 6E 03000000 737564   02000000 03000000 09000000"));
    EXPECT_EQ(echanges[1].Reponse,
              H("01000000 02000000   02000000 03 01000000 6E 09 03000000 737564"));
    niveaux.clear();
    EXPECT_TRUE(proxy->Etages({}, niveaux).empty());
    EXPECT_EQ(niveaux, std::vector<int32_t>{0});
    // Sets keep their bytes.
    {
        alignas(8) uint8_t modele[8] = {};
        TypeAvecEnsemble e{3, {cRouge, cBleu}};
        TValeurModele<TypeAvecEnsemble>::Ecrire(modele, e);
        EXPECT_EQ(Octets(modele, modele + 5), H("03000000 05"));
        TypeAvecEnsemble lu = TValeurModele<TypeAvecEnsemble>::Lire(modele);
        EXPECT_EQ(lu.Numero, 3);
        EXPECT_EQ(lu.Couleurs, e.Couleurs);
    }
    // Fixed arrays: their elements, no count.
    const size_t avant = echanges.size();
    EXPECT_EQ(proxy->Inverser({1, 2, 3}), (std::array<int16_t, 3>{3, 2, 1}));
    ASSERT_EQ(echanges.size(), avant + 1);
    EXPECT_EQ(echanges.back().Requete, H("0100 0200 0300"));
    EXPECT_EQ(echanges.back().Reponse, H("0300 0200 0100"));
    // Objects: the value read back is a new object of the class sent; nil stays nil.
    auto objet = Creer<TObjetNote>();
    objet->Valeur = 21;
    TRef<TObjetNote> double_ = proxy->Doubler(objet.Get());
    ASSERT_TRUE(double_);
    EXPECT_NE(double_.Get(), objet.Get());
    EXPECT_EQ(double_->Valeur, 42);
    EXPECT_FALSE(proxy->Doubler(nullptr));
    {
        TConteneursAppel conteneurs(description->GetMethode(6));
        detail::PoserObjetModele(conteneurs[1].GetAdresseValeur(), Creer<TAutreObjet>().Get());
        EXPECT_THROW(description->GetMethode(6).GetRejeu()(service->CommeInterface(), conteneurs.Donnees()),
                     EInvalidCast);
    }
    // Open arrays: the high bound, then the elements; a var open array comes back in place.
    std::vector<int32_t> valeurs = {1, 2, 3};
    std::string textes[] = {"a", "b"};
    EXPECT_EQ(proxy->Sommer(valeurs, textes), 6);
    EXPECT_EQ(textes[0], "a6");
    EXPECT_EQ(textes[1], "b6");
    EXPECT_EQ(echanges.back().Requete, H("02000000 01000000 02000000 03000000   01000000 01000000 61 01000000 62"));
    EXPECT_EQ(echanges.back().Reponse, H("01000000 02000000 6136 02000000 6236   06000000"));
    EXPECT_EQ(proxy->Sommer({}, {}), 0);
}

} // namespace essai_proxy
