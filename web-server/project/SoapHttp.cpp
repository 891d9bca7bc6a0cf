#include "web-server/project/SoapHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Langues.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/TexteHttp.h"

namespace qv {

namespace {

constexpr const char* CTypeMimeXml = "text/xml";

} // namespace

std::string LireModeleWsdl(const std::string& ANomService, const TRefPaquet& ARessources) {
    TRefPaquet ressources = ARessources;
    if (!ressources) {
        const auto modules = ModulesProgramme().Modules();
        ressources = modules.empty() ? TPaquetRessources::Vide() : modules.front()->Ressources();
    }
    const std::string nom = "Wsdl" + ANomService;
    const auto octets = ressources->Chercher(CGenreRcData, nom);
    if (!octets)
        throw Exception(Formater(ChargerChaine(SRessourceWsdlIntrouvable), {nom}));
    return std::string(octets->begin(), octets->end());
}

TTraitementRequeteWsdl::TTraitementRequeteWsdl(const std::string& AModele, const std::string& ANomService,
                                               const std::string& AEspaceDeNoms, const std::string& APrefixeActionSoap) {
    Reponse = http::RemplacerTout(
        http::RemplacerTout(http::RemplacerTout(AModele, CMarqueNomService, ANomService), CMarqueEspaceDeNoms,
                            AEspaceDeNoms),
        CMarquePrefixeActionSoap, APrefixeActionSoap);
}

void TTraitementRequeteWsdl::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    TTraitementRequeteHttpAvecReponsePrechargee::TraiterRequete(AEchange);
    AEchange.SetTypeMime(CTypeMimeXml);
}

bool LireEnveloppeSoap(std::span<const uint8_t> AOctets, TypeAppelSoap& AAppel, std::string& AErreur) {
    plateforme::TDocumentXml d;
    const plateforme::TResultatXml r = d.Charger(AOctets);
    if (!r.Reussi) {
        AErreur = r.Message;
        return false;
    }
    const plateforme::TNoeudXml racine = d.Racine();
    if (!racine || racine.NomLocal() != "Envelope" || racine.EspaceDeNoms() != CEspaceDeNomsEnveloppeSoap) {
        AErreur = "Enveloppe SOAP attendue";
        return false;
    }
    for (const plateforme::TNoeudXml& e : racine.Elements())
        if (e.NomLocal() == "Body" && e.EspaceDeNoms() == CEspaceDeNomsEnveloppeSoap) {
            const std::vector<plateforme::TNoeudXml> operations = e.Elements();
            if (operations.empty())
                break;
            AAppel.Operation = operations.front().NomLocal();
            AAppel.EspaceDeNoms = operations.front().EspaceDeNoms();
            AAppel.Parametres.clear();
            for (const plateforme::TNoeudXml& p : operations.front().Elements())
                AAppel.Parametres.emplace_back(p.NomLocal(), p.Texte());
            return true;
        }
    AErreur = "Corps SOAP sans opération";
    return false;
}

std::string TypeAppelSoap::Parametre(const std::string& ANom) const {
    for (const auto& [nom, valeur] : Parametres)
        if (nom == ANom)
            return valeur;
    return {};
}

std::string EnveloppeSoap(const std::string& AContenuCorps) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") +
           CEspaceDeNomsEnveloppeSoap + "\"><soap:Body>" + AContenuCorps + "</soap:Body></soap:Envelope>";
}

std::string EnveloppeFauteSoap(bool AServeur, const std::string& AMessage) {
    return EnveloppeSoap(std::string("<soap:Fault><faultcode>") + (AServeur ? "soap:Server" : "soap:Client") +
                         "</faultcode><faultstring>" + http::Html(AMessage) + "</faultstring></soap:Fault>");
}

void TTraitementRequeteSoap::DeclarerService(const std::string& ANomService, uint32_t AOptions,
                                             const std::map<std::string, TOperationSoap>& AOperations) {
    FServices[ANomService] = AOptions;
    for (const auto& [nom, operation] : AOperations)
        FOperations[nom] = operation;
}

void TTraitementRequeteSoap::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    TypeAppelSoap appel;
    std::string erreur;
    std::string reponse;
    uint16_t statut = 200;
    if (!LireEnveloppeSoap(AEchange.GetCorpsRequete(), appel, erreur)) {
        statut = 500;
        reponse = EnveloppeFauteSoap(false, erreur);
    } else if (const auto o = FOperations.find(appel.Operation); o == FOperations.end()) {
        statut = 500;
        reponse = EnveloppeFauteSoap(false, "Opération inconnue : " + appel.Operation);
    } else {
        try {
            reponse = EnveloppeSoap(o->second(appel));
        } catch (const ESoapFauteClient& e) {
            statut = 500;
            reponse = EnveloppeFauteSoap(false, e.what());
        } catch (const std::exception& e) {
            statut = 500;
            reponse = EnveloppeFauteSoap(true, e.what());
        }
    }
    if (statut != 200)
        AEchange.SetCodeStatut(statut);
    AEchange.SetTexteReponse(std::move(reponse));
    AEchange.SetTypeMime(CTypeMimeXml);
}

} // namespace qv
