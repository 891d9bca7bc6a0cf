#pragma once
// The HTML page of an answered status: a complete HTML5 document with the product's styling, an
// animation, the status's message and, when there is one, a detail. The class holds the page's
// structure and texts; what depends on the product and on the data base comes from the product's
// subclass. The page reads the data base through the subclass, so it is built on the main thread
// only: any other thread, or a status without a page of its own, gets an empty text.
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Traductions.h"

#include <cstdint>
#include <string>

namespace qv {

class TBaseXi;

struct IGestionnaireErreurHttp : virtual IInterface {
    QV_INTERFACE("{C7713FD0-3545-4418-9261-72E350B3E2DD}");
    // ADetail arrives escaped for HTML.
    virtual std::string ConstruirePageErreur(uint16_t AStatut, const std::string& ARacine,
                                             const std::string& ADetail) = 0;
    virtual void AffecterBase(TBaseXi* ABase) = 0;
    virtual TRef<IInformationApplication> GetInformationApplication() = 0;
};

QV_CHAINE_RESSOURCE(GestionnaireErreurHttp, SPageIndisponible, "La page demandée est indisponible");
QV_CHAINE_RESSOURCE(GestionnaireErreurHttp, SPageInexistante, "La page demandée n'existe pas");
QV_CHAINE_RESSOURCE(GestionnaireErreurHttp, SErreurServeur, "Erreur du serveur %s");
QV_CHAINE_RESSOURCE(GestionnaireErreurHttp, SServiceIndisponible, "La page demandée est indisponible");
QV_CHAINE_RESSOURCE(GestionnaireErreurHttp, SErreurNumero, "Erreur %d");

class TGestionnaireErreurHttp : public TImplemente<TObjetInterfacable, IGestionnaireErreurHttp> {
public:
    explicit TGestionnaireErreurHttp(TRef<IInformationApplication> AInformationApplication);

    std::string ConstruirePageErreur(uint16_t AStatut, const std::string& ARacine, const std::string& ADetail) override;
    TRef<IInformationApplication> GetInformationApplication() override { return FInformationApplication; }

    // Attaches the data base from which the texts below are read.
    void AffecterBase(TBaseXi* ABase) override = 0;

protected:
    // Second heading and creator of the document.
    virtual std::string GetSousTitre() = 0;
    // robots "noindex" instead of "index".
    virtual bool EstExcluDesMoteurs() = 0;
    // First heading and title; a format with the product name and the subtitle as arguments.
    virtual std::string GetTitre(const std::string& ASousTitre) = 0;
    // Three %s: empty, subtitle, empty.
    virtual std::string GetFormatDescription() = 0;
    virtual std::string GetCouleurTheme() = 0;
    // The content of the page's style element.
    virtual std::string GetStyle(const std::string& ARacineUrl) = 0;
    virtual std::string GetLangue() = 0;
    // The folder of the icons; a product with icons of its own answers "images/horva".
    virtual std::string GetDossierIcones() { return "images"; }

private:
    TRef<IInformationApplication> FInformationApplication;
};

} // namespace qv
