#pragma once
// Two diagnostic pages of the spaces server: the web sessions in progress (an XML report that its
// style sheet shows as a table), reachable from the journal page's addresses only; and, in
// development, the request dumps that the AJAX layer writes, under "/requetesAjax_debug/".
#include "web-server/core/TraitementRequeteHttp.h"
#include "web-server/core/TraitementRequeteHttpFichier.h"

#include <string>

namespace qv {

inline constexpr const char* CMarqueurRequetesAjax = "/requetesAjax_debug/";
inline constexpr const char* SBaseNonChargee = "La base n'est pas chargée";

// The web session map as the servers of spaces drive it; the sessions layer implements it.
struct IGestionnaireSessionsHttp : virtual IInterface {
    QV_INTERFACE("{3C5E1A7B-9D24-4F86-B0C1-7E2D5A9F4B63}");
    // Raises (SBaseNonChargee when it needs a base and has none) when it cannot serve.
    virtual void Demarrer() = 0;
    virtual void Arreter() = 0;
    // The XML report of the connections in progress.
    virtual std::string GetXmlConnexionsEnCours() = 0;
};

class TTraitementRequeteConnexionsEnCours : public TTraitementRequeteHttp {
public:
    // Allowed addresses: loopback IPv4 and IPv6.
    explicit TTraitementRequeteConnexionsEnCours(TRef<IGestionnaireSessionsHttp> AGestionnaireSessions);

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    TRef<IGestionnaireSessionsHttp> FGestionnaireSessions;
};

// The paths that begin with the marker, in that exact case.
class TFiltreRequeteFichierRequetes : public TFiltreTraitementRequeteHttp {
public:
    explicit TFiltreRequeteFichierRequetes(TypeGenreRequeteHttp AGenre = GRH_Get)
        : TFiltreTraitementRequeteHttp(AGenre) {}
    bool EstConcernePar(TEchangeConnexionHttp& AEchange, const std::string& AUriChemin) override;
};

// A dump of the folder: JSON for the extension "json" exactly, XML otherwise; nothing outside it.
class TTraitementRequeteConsultationRequetes : public TTraitementRequeteHttpFichier {
public:
    // ADossierRequetes: the application's working folder + "Requetes/".
    explicit TTraitementRequeteConsultationRequetes(std::string ADossierRequetes);

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override { RepondreFichier(AEchange); }
    std::string TypeMimePourExtension(const std::string& AExtension) override;
    std::unique_ptr<TFlux> OuvrirContenu(TEchangeConnexionHttp& AEchange, TDateTime& ADate,
                                         std::string& ANomFichier) override;

private:
    std::string FDossierRequetes;
};

} // namespace qv
