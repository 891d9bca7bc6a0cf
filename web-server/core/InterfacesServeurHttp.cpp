#include "web-server/core/InterfacesServeurHttp.h"

#include "CommunProduits/base/Format.h"
#include "platform/systeme/Systeme.h"

#include <stdexcept>

namespace qv {

std::string NomMachineDNS(const std::string& ANomHote, const std::string& ANomDomaine) {
    return ANomDomaine.empty() ? ANomHote : ANomHote + "." + ANomDomaine;
}

TParametresPublicationServeurHttpSimple::TParametresPublicationServeurHttpSimple(bool ASecurise, uint16_t APortEcoute,
                                                                                 std::string AAdresseEcoute,
                                                                                 std::string ARacine,
                                                                                 std::string AAdressePublique,
                                                                                 bool AOption)
    : FSecurise(ASecurise), FPortEcoute(APortEcoute), FAdresseEcoute(std::move(AAdresseEcoute)),
      FRacine(std::move(ARacine)), FAdressePublique(std::move(AAdressePublique)), FOption(AOption) {
    std::string hote, domaine;
    if (const int code = plateforme::LireParametresReseau(hote, domaine); code != 0)
        throw Exception(Formater(SImpossibleAccederParametresReseau,
                                 {static_cast<uint32_t>(code), plateforme::TexteErreur(code)}));
    FNomMachine = NomMachineDNS(hote, domaine);
}

void TParametresPublicationServeurHttpSimple::GetInfos(bool& ASecurise, uint16_t& APortEcoute,
                                                       std::string& AAdresseEcoute, std::string& ARacine,
                                                       std::string& AAdressePublique, std::string& ANomMachine) {
    ASecurise = FSecurise;
    APortEcoute = FPortEcoute;
    AAdresseEcoute = FAdresseEcoute;
    ARacine = FRacine;
    AAdressePublique = FAdressePublique;
    ANomMachine = FNomMachine;
}

namespace {
TypeOptionsCommunProduitsServeurHttp& Options() {
    static TypeOptionsCommunProduitsServeurHttp options;
    return options;
}

plateforme::TExpressionReguliere Compiler(std::string_view AMotif) {
    plateforme::TExpressionReguliere r;
    std::string erreur;
    if (!r.Compiler(AMotif, erreur))
        throw std::logic_error(erreur);
    return r;
}
} // namespace

const TypeOptionsCommunProduitsServeurHttp& OptionsCommunProduitsServeurHttp() {
    return Options();
}

void DefinirOptionsCommunProduitsServeurHttp(const TypeOptionsCommunProduitsServeurHttp& AOptions) {
    Options() = AOptions;
}

void DeclencherSitePublie() {
    throw ExceptionPublicationServeurHttp(SSitePublie, SModificationImpossible);
}

const plateforme::TExpressionReguliere& TFiltreFailleXSS::AutoriserAlphabetique() {
    static const plateforme::TExpressionReguliere r = Compiler("[^a-zA-Z]");
    return r;
}

const plateforme::TExpressionReguliere& TFiltreFailleXSS::FiltrerURL() {
    static const plateforme::TExpressionReguliere r = Compiler(R"([^a-zA-Z0-9\:\-\._\?\,\'/\\\+&%\$#\=~])");
    return r;
}

const plateforme::TExpressionReguliere& TFiltreFailleXSS::FiltrerURIPourLog() {
    static const plateforme::TExpressionReguliere r = Compiler(R"([^0-9a-zA-Z.\\])");
    return r;
}

const plateforme::TExpressionReguliere& TFiltreFailleXSS::FiltrerAdresseIP() {
    static const plateforme::TExpressionReguliere r = Compiler(R"([^0-9_a-zA-Z\;\-\.])");
    return r;
}

const plateforme::TExpressionReguliere& TFiltreFailleXSS::FiltrerXForwardedForPourLog() {
    static const plateforme::TExpressionReguliere r = Compiler(R"([^0-9.\s\[\]])");
    return r;
}

void DeclarerClasses_WebServerCore() {
    ExceptionPublicationServeurHttp::DeclarerMetaInfoClasse();
    // Compiled at start, kept for the process's life.
    TFiltreFailleXSS::AutoriserAlphabetique();
    TFiltreFailleXSS::FiltrerURL();
    TFiltreFailleXSS::FiltrerURIPourLog();
    TFiltreFailleXSS::FiltrerAdresseIP();
    TFiltreFailleXSS::FiltrerXForwardedForPourLog();
}

} // namespace qv
