#include "web-server/administration/ServicesWebSoap.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Langues.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/TexteHttp.h"

#include <charconv>
#include <set>

namespace qv {

namespace {

constexpr const char* CMarqueOperation = "%operationName%";
constexpr const char* CElementTableau = "item";
constexpr const char* CElementResultat = "return";

bool EstTypeSimple(const std::string& AType) {
    return AType.rfind("xs:", 0) == 0;
}

std::string Echapper(const std::string& ATexte) {
    return EchapperTexteXml(ATexte, true);
}

// "xs:..." as it is, a remotable type in the target namespace.
std::string TypeQualifie(const std::string& AType) {
    return EstTypeSimple(AType) ? AType : "tns:" + AType;
}

std::string_view SansBlancs(std::string_view ATexte) {
    constexpr std::string_view blancs = " \t\r\n";
    const size_t d = ATexte.find_first_not_of(blancs);
    if (d == std::string_view::npos)
        return {};
    return ATexte.substr(d, ATexte.find_last_not_of(blancs) - d + 1);
}

void EcrireValeur(std::string& ATexte, const std::string& ANom, const TValeurSoap& AValeur) {
    ATexte += "<" + ANom;
    if (!AValeur.Composee) {
        ATexte += ">" + Echapper(AValeur.Texte);
    } else {
        ATexte += ">";
        for (const TValeurSoap& enfant : AValeur.Enfants)
            EcrireValeur(ATexte, enfant.Nom, enfant);
    }
    ATexte += "</" + ANom + ">";
}

void EcrireSequence(std::string& ATexte, const std::vector<TChampSoap>& AChamps) {
    ATexte += "<xs:complexType><xs:sequence>";
    for (const TChampSoap& c : AChamps)
        ATexte += "<xs:element name=\"" + c.Nom + "\" type=\"" + TypeQualifie(c.Type) + "\"/>";
    ATexte += "</xs:sequence></xs:complexType>";
}

} // namespace

// ---- Values ----

TValeurSoap TValeurSoap::Chaine(std::string ATexte) {
    TValeurSoap v;
    v.Texte = std::move(ATexte);
    return v;
}

TValeurSoap TValeurSoap::Booleen(bool AValeur) {
    return Chaine(AValeur ? "true" : "false");
}

TValeurSoap TValeurSoap::Entier(int64_t AValeur) {
    return Chaine(std::to_string(AValeur));
}

TValeurSoap TValeurSoap::Composite() {
    TValeurSoap v;
    v.Composee = true;
    return v;
}

TValeurSoap& TValeurSoap::Ajouter(std::string ANom, TValeurSoap AValeur) {
    AValeur.Nom = std::move(ANom);
    Enfants.push_back(std::move(AValeur));
    return *this;
}

// ---- Parameters ----

const std::string& TParametresSoap::Texte(const std::string& ANom) const {
    for (const auto& [nom, valeur] : FAppel->Parametres)
        if (nom == ANom)
            return valeur;
    throw ESoapFauteClient(Formater(ChargerChaine(SParametreSoapAbsent), {ANom}));
}

std::string TParametresSoap::Chaine(const std::string& ANom) const {
    return Texte(ANom);
}

bool TParametresSoap::Booleen(const std::string& ANom) const {
    const std::string_view t = SansBlancs(Texte(ANom));
    if (t == "true" || t == "1")
        return true;
    if (t == "false" || t == "0")
        return false;
    throw ESoapFauteClient(Formater(ChargerChaine(SParametreSoapInvalide), {ANom, std::string(t)}));
}

uint64_t TParametresSoap::EntierNonSigne(const std::string& ANom, uint64_t AMax) const {
    std::string_view t = SansBlancs(Texte(ANom));
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    uint64_t v = 0;
    const auto [fin, erreur] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || erreur != std::errc() || fin != t.data() + t.size() || v > AMax)
        throw ESoapFauteClient(Formater(ChargerChaine(SParametreSoapInvalide), {ANom, std::string(SansBlancs(Texte(ANom)))}));
    return v;
}

uint32_t TParametresSoap::Entier32NonSigne(const std::string& ANom) const {
    return static_cast<uint32_t>(EntierNonSigne(ANom, UINT32_MAX));
}

uint16_t TParametresSoap::Entier16NonSigne(const std::string& ANom) const {
    return static_cast<uint16_t>(EntierNonSigne(ANom, UINT16_MAX));
}

// ---- Services ----

std::string TServiceSoap::ActionSoap(const std::string& AOperation) const {
    return http::RemplacerTout(ActionParDefaut, CMarqueOperation, AOperation);
}

TRegistreServicesWebSoap::TRegistreServicesWebSoap(std::string AEspaceDeNoms, std::string APrefixeActionSoap,
                                                   uint32_t AOptions)
    : FEspaceDeNoms(std::move(AEspaceDeNoms)), FPrefixeActionSoap(std::move(APrefixeActionSoap)), FOptions(AOptions) {}

const TServiceSoap& TRegistreServicesWebSoap::Enregistrer(TServiceSoap AService) {
    std::set<std::string> types;
    for (const TTypeSoap& t : AService.Types)
        types.insert(t.Nom);
    auto verifier = [&](const std::string& AType) {
        if (!AType.empty() && !EstTypeSimple(AType) && !types.count(AType))
            throw Exception(Formater(ChargerChaine(STypeSoapInconnu), {AType}));
    };
    for (const TTypeSoap& t : AService.Types) {
        for (const TChampSoap& c : t.Champs)
            verifier(c.Type);
        verifier(t.TypeElement);
    }
    std::set<std::string> operations;
    for (const TServiceSoap& s : FServices)
        for (const TOperationSoap& o : s.Operations)
            operations.insert(o.Nom);
    for (const TOperationSoap& o : AService.Operations) {
        if (!operations.insert(o.Nom).second)
            throw Exception(Formater(ChargerChaine(SOperationSoapEnDouble), {o.Nom}));
        for (const TChampSoap& p : o.Parametres)
            verifier(p.Type);
        verifier(o.TypeResultat);
    }
    AService.ActionParDefaut = FPrefixeActionSoap + "-" + AService.Port + "#" + CMarqueOperation;
    AService.Encodage = "UTF-8";
    AService.Options = FOptions;
    FServices.push_back(std::move(AService));
    return FServices.back();
}

const TServiceSoap* TRegistreServicesWebSoap::Service(const std::string& AInterface) const {
    for (const TServiceSoap& s : FServices)
        if (s.Interface == AInterface)
            return &s;
    return nullptr;
}

void TRegistreServicesWebSoap::EcrireSchema(std::string& ATexte, const TServiceSoap& AService) const {
    const std::string ns = Echapper(FEspaceDeNoms);
    ATexte += "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:tns=\"" + ns + "\" targetNamespace=\"" +
              ns + "\" elementFormDefault=\"qualified\">";
    for (const TTypeSoap& t : AService.Types)
        switch (t.Genre) {
        case TypeGenreTypeSoap::Classe:
            ATexte += "<xs:complexType name=\"" + t.Nom + "\"><xs:sequence>";
            for (const TChampSoap& c : t.Champs)
                ATexte += "<xs:element name=\"" + c.Nom + "\" type=\"" + TypeQualifie(c.Type) + "\"/>";
            ATexte += "</xs:sequence></xs:complexType>";
            break;
        case TypeGenreTypeSoap::Tableau:
            ATexte += "<xs:complexType name=\"" + t.Nom + "\"><xs:sequence><xs:element name=\"" + CElementTableau +
                      "\" type=\"" + TypeQualifie(t.TypeElement) +
                      "\" minOccurs=\"0\" maxOccurs=\"unbounded\"/></xs:sequence></xs:complexType>";
            break;
        case TypeGenreTypeSoap::Enumeration:
            ATexte += "<xs:simpleType name=\"" + t.Nom + "\"><xs:restriction base=\"xs:string\">";
            for (const std::string& v : t.Valeurs)
                ATexte += "<xs:enumeration value=\"" + v + "\"/>";
            ATexte += "</xs:restriction></xs:simpleType>";
            break;
        }
    for (const TOperationSoap& o : AService.Operations) {
        ATexte += "<xs:element name=\"" + o.Nom + "\">";
        EcrireSequence(ATexte, o.Parametres);
        ATexte += "</xs:element><xs:element name=\"" + o.Nom + "Response\">";
        std::vector<TChampSoap> resultat;
        if (!o.TypeResultat.empty())
            resultat.push_back({CElementResultat, o.TypeResultat});
        EcrireSequence(ATexte, resultat);
        ATexte += "</xs:element>";
    }
    ATexte += "</xs:schema>";
}

std::string TRegistreServicesWebSoap::Schema(const TServiceSoap& AService) const {
    std::string t = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    EcrireSchema(t, AService);
    return t;
}

std::string TRegistreServicesWebSoap::Wsdl(const TServiceSoap& AService, const std::string& AAdresse) const {
    const std::string ns = Echapper(FEspaceDeNoms);
    const std::string i = AService.Interface;
    std::string t = "<?xml version=\"1.0\" encoding=\"utf-8\"?><definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
                    "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                    "xmlns:tns=\"" +
                    ns + "\" name=\"" + i + "service\" targetNamespace=\"" + ns + "\"><types>";
    EcrireSchema(t, AService);
    t += "</types>";
    for (const TOperationSoap& o : AService.Operations)
        t += "<message name=\"" + o.Nom + "Request\"><part name=\"parameters\" element=\"tns:" + o.Nom +
             "\"/></message><message name=\"" + o.Nom + "Response\"><part name=\"parameters\" element=\"tns:" + o.Nom +
             "Response\"/></message>";
    t += "<portType name=\"" + i + "\">";
    for (const TOperationSoap& o : AService.Operations)
        t += "<operation name=\"" + o.Nom + "\"><input message=\"tns:" + o.Nom + "Request\"/><output message=\"tns:" +
             o.Nom + "Response\"/></operation>";
    t += "</portType><binding name=\"" + i + "binding\" type=\"tns:" + i +
         "\"><soap:binding style=\"document\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>";
    for (const TOperationSoap& o : AService.Operations)
        t += "<operation name=\"" + o.Nom + "\"><soap:operation soapAction=\"" + Echapper(AService.ActionSoap(o.Nom)) +
             "\" style=\"document\"/><input><soap:body use=\"literal\"/></input><output><soap:body use=\"literal\"/>"
             "</output></operation>";
    t += "</binding><service name=\"" + i + "service\"><port name=\"" + AService.Port + "\" binding=\"tns:" + i +
         "binding\"><soap:address location=\"" + Echapper(AAdresse) + "\"/></port></service></definitions>";
    return t;
}

namespace {

std::string ReponseSoap(const std::string& AEspaceDeNoms, const TOperationSoap& AOperation, const TValeurSoap& AResultat) {
    std::string t = "<" + AOperation.Nom + "Response xmlns=\"" + Echapper(AEspaceDeNoms) + "\">";
    if (!AOperation.TypeResultat.empty())
        EcrireValeur(t, CElementResultat, AResultat);
    return t + "</" + AOperation.Nom + "Response>";
}

} // namespace

std::string TRegistreServicesWebSoap::Reponse(const TOperationSoap& AOperation, const TValeurSoap& AResultat) const {
    return ReponseSoap(FEspaceDeNoms, AOperation, AResultat);
}

void TRegistreServicesWebSoap::Declarer(TTraitementRequeteSoap& ATraitement) const {
    for (const TServiceSoap& s : FServices) {
        std::map<std::string, TTraitementRequeteSoap::TOperationSoap> operations;
        for (const TOperationSoap& o : s.Operations)
            operations[o.Nom] = [ns = FEspaceDeNoms, o](const TypeAppelSoap& AAppel) {
                return ReponseSoap(ns, o, o.Executer(TParametresSoap(AAppel)));
            };
        ATraitement.DeclarerService(s.Interface, s.Options, operations);
    }
}

void TRegistreServicesWebSoap::AjouterAiguillages(TAiguilleurHttp& AAiguilleur) const {
    for (const TServiceSoap& s : FServices)
        AAiguilleur.AjouterLien(GRH_Get, s.Interface + ".wsdl", Creer<TTraitementRequeteWsdlServiceSoap>(*this, s.Interface));
}

void TTraitementRequeteWsdlServiceSoap::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    const TServiceSoap* service = FRegistre->Service(FInterface);
    if (!service) {
        AEchange.SetCodeStatut(404);
        return;
    }
    // The URL without its query and without the document's name: where the treatment takes POSTs.
    std::string adresse = AEchange.GetUrlComplete();
    adresse = adresse.substr(0, adresse.find('?'));
    if (const size_t p = adresse.rfind('/'); p != std::string::npos)
        adresse.resize(p + 1);
    AEchange.SetTexteReponse(FRegistre->Wsdl(*service, adresse));
    AEchange.SetTypeMime("text/xml");
}

} // namespace qv
