// Arbitrary bytes posted to the administration web services: read as an envelope, the operation's
// parameters read by their declared types. Only a refusal of the caller's input may come out; an
// accepted call answers a well-formed body that gives back each parameter as it was read.
#include "platform/xml/Xml.h"
#include "web-server/administration/ServicesWebSoap.h"

#include <cstdlib>
#include <span>

namespace {

using namespace qv;

void Verifier(bool ACondition) {
    if (!ACondition)
        std::abort();
}

// Echoes its parameters, each as its type reads it.
TRegistreServicesWebSoap& Registre() {
    static TRegistreServicesWebSoap* registre = [] {
        auto* r = new TRegistreServicesWebSoap("urn:fuzz", "urn:Fuzz", 0);
        TServiceSoap s;
        s.Interface = "IFuzz";
        s.Port = "PortFuzz";
        s.Types = {{"TEcho", TypeGenreTypeSoap::Classe,
                    {{"Texte", CTypeSoapChaine}, {"Oui", CTypeSoapBooleen}, {"N32", CTypeSoapEntier32NonSigne},
                     {"N16", CTypeSoapEntier16NonSigne}},
                    {}, {}}};
        s.Operations = {{"Echo",
                         {{"Texte", CTypeSoapChaine}, {"Oui", CTypeSoapBooleen}, {"N32", CTypeSoapEntier32NonSigne},
                          {"N16", CTypeSoapEntier16NonSigne}},
                         "TEcho",
                         [](const TParametresSoap& P) {
                             TValeurSoap v = TValeurSoap::Composite();
                             v.Ajouter("Texte", TValeurSoap::Chaine(P.Chaine("Texte")))
                                 .Ajouter("Oui", TValeurSoap::Booleen(P.Booleen("Oui")))
                                 .Ajouter("N32", TValeurSoap::Entier(P.Entier32NonSigne("N32")))
                                 .Ajouter("N16", TValeurSoap::Entier(P.Entier16NonSigne("N16")));
                             return v;
                         }}};
        r->Enregistrer(std::move(s));
        return r;
    }();
    return *registre;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    TRegistreServicesWebSoap& registre = Registre();
    const TServiceSoap& service = registre.Services().front();
    TypeAppelSoap appel;
    std::string erreur;
    if (!LireEnveloppeSoap(std::span<const uint8_t>(AData, ATaille), appel, erreur))
        return 0;
    const TOperationSoap& operation = service.Operations.front();
    if (appel.Operation != operation.Nom)
        return 0;
    std::string reponse;
    try {
        reponse = registre.Reponse(operation, operation.Executer(TParametresSoap(appel)));
    } catch (const ESoapFauteClient& e) {
        Verifier(*e.what() != 0);
        return 0;
    }
    plateforme::TDocumentXml d;
    Verifier(d.Charger(reponse).Reussi);
    const plateforme::TNoeudXml retour = d.Racine().Element("return");
    Verifier(static_cast<bool>(retour));
    Verifier(retour.Element("Texte").Texte() == appel.Parametre("Texte"));
    const TParametresSoap lus(appel);
    Verifier(retour.Element("Oui").Texte() == (lus.Booleen("Oui") ? "true" : "false"));
    Verifier(retour.Element("N32").Texte() == std::to_string(lus.Entier32NonSigne("N32")));
    Verifier(retour.Element("N16").Texte() == std::to_string(lus.Entier16NonSigne("N16")));
    return 0;
}
