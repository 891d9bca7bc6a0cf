#pragma once
// The contracts around the application's settings files: a settings store and the list of the
// stores, one per folder level; the configuration models that keep a copy of the settings per
// application version; the renaming of file names.
#include "CommunProduits/base/DossierSpecial.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Version.h"
#include "platform/xml/Xml.h"

#include <map>
#include <memory>
#include <string>

namespace qv {

using plateforme::TDocumentXml;
using plateforme::TNoeudXml;

// A settings store: an XML document with the root element "ROOT", kept in a file. Implemented by
// the settings subsystem.
struct IPersistanceParametresApplicatif : virtual IInterface {
    QV_INTERFACE("{82CD5F7D-0452-4735-A581-B3FB0563599B}");
    virtual TDocumentXml& GetDocument() = 0;
    virtual TypeVersion GetVersion() = 0;
    virtual bool GetCorrompu() = 0;
    virtual void EcrireFichier() = 0;
    virtual void LireFichier() = 0;
    virtual TNoeudXml GetNodeRoot() = 0;
    // The node ANom, looked for in the application's document then in the default one: whether it
    // was found, the node, whether it came from the default document, and its "VERSION" attribute
    // (1 when missing or not a number).
    virtual bool AtteindreNoeud(const std::string& ANom, TNoeudXml& ANoeud, bool& ADepuisModele,
                                int32_t& AVersion) = 0;
    // Gets or adds the node ANom; with ARecreer an existing node is replaced by an empty one.
    virtual TNoeudXml AjouterNoeud(const std::string& ANom, int32_t AVersion, bool ARecreer) = 0;
    virtual void ReInitialiserDocument() = 0;
    virtual void EffacerCorruption() = 0;
    virtual TypeNiveauDossierSpecial GetNiveauDossierSpecial() = 0;
};

struct ITraitementModifExternePersistanceApplicatif : virtual IInterface {
    QV_INTERFACE("{B2B39174-D995-49C5-A17D-9C3D134F5C90}");
    virtual void SurModificationExterne() = 0;
};

// A store shared between processes, which may be changed by another one.
struct IPersistanceParametresApplicatifPartages : virtual IPersistanceParametresApplicatif {
    QV_INTERFACE("{76CCBBE6-85EA-4B28-BD3C-FD9754753B9A}");
    virtual TRef<ITraitementModifExternePersistanceApplicatif> GetTraitementModifExterne() = 0;
    virtual void
    SetTraitementModifExterne(TRef<ITraitementModifExternePersistanceApplicatif> ATraitement) = 0;
    virtual bool GetAvecServiceVantrelSurveillance() = 0;
    virtual void SetAvecServiceVantrelSurveillance(bool AAvec) = 0;
    virtual void VerifierModifExterne() = 0;
};

struct IListePersistanceParametresApplicatif : virtual IInterface {
    QV_INTERFACE("{B2EA519B-0992-4FCB-A983-1B7EDE147D27}");
    // The store of that level; empty when none.
    virtual TRef<IPersistanceParametresApplicatif> Persistance(TypeNiveauDossierSpecial ANiveau) = 0;
    // EListError "Doublons non autorisés" when a store of the same level is there.
    virtual void AjouterPersistance(TRef<IPersistanceParametresApplicatif> APersistance) = 0;
};

// Created empty by the application object during its initialisation.
class TListePersistanceParametresApplicatif
    : public TImplemente<TObjetInterfacable, IListePersistanceParametresApplicatif> {
public:
    TRef<IPersistanceParametresApplicatif> Persistance(TypeNiveauDossierSpecial ANiveau) override;
    void AjouterPersistance(TRef<IPersistanceParametresApplicatif> APersistance) override;

private:
    std::map<TypeNiveauDossierSpecial, TRef<IPersistanceParametresApplicatif>> FPersistances;
};

// A copy of the settings saved per application version, and the settings of the latest earlier
// version for a version that has none yet.
struct IRecuperateurConfiguration : virtual IInterface {
    QV_INTERFACE("{4DCE8772-2590-4388-B0B2-A5654DC7D69C}");
    virtual void EnregistrerConfiguration(const TDocumentXml& ADocument) = 0;
    // Empty when there is no earlier model or it cannot be read.
    virtual std::unique_ptr<TDocumentXml> RecupererConfiguration() = 0;
};

inline constexpr const char* CExtensionModeleConfiguration = ".mxcfg";

// Models live in the shared folder of the application's versions, sub-folder "Modeles", named by
// the main version: "2026_1.mxcfg". Never raises to its callers.
class TRecuperateurConfiguration : public TImplemente<TObjetInterfacable, IRecuperateurConfiguration> {
public:
    // AInformationApplication may be empty. Moves the models of the older layout (directly in the
    // application folder) into the models folder.
    TRecuperateurConfiguration(TRef<IInformationApplication> AInformationApplication,
                               TRef<IDossierSpecial> ADossierSpecial);

    // The models folder, created; "/" when it cannot be made.
    virtual std::string DossierModeles();
    // The model of the running version; the folder alone without application information.
    virtual std::string NomFichierModele();
    // The model of the greatest version below the running one.
    virtual bool TrouverModele(std::string& ANomFichier);
    // Raises when the folder or the file cannot be written.
    void EnregistrerConfiguration(const TDocumentXml& ADocument) override;
    std::unique_ptr<TDocumentXml> RecupererConfiguration() override;

protected:
    void DeplacerAnciensModeles();

    TRef<IInformationApplication> FInformationApplication;
    TRef<IDossierSpecial> FDossierSpecial;
};

struct IModificateurNomFichier : virtual IInterface {
    QV_INTERFACE("{1F1F69EB-263D-4FFC-B741-9CBB2DE3B8F8}");
    virtual std::string ModifierNomFichier(const std::string& ANomFichier) = 0;
};

// Replaces, in a file name without its extension, the first occurrence of AAncien (ignoring ASCII
// case) by ANouveau; names are unchanged when ANouveau is empty.
class TModificateurNomFichierStd : public TImplemente<TObjetInterfacable, IModificateurNomFichier> {
public:
    TModificateurNomFichierStd(std::string AAncien, std::string ANouveau)
        : FAncien(std::move(AAncien)), FNouveau(std::move(ANouveau)) {}
    std::string ModifierNomFichier(const std::string& ANomFichier) override;

private:
    std::string FAncien;
    std::string FNouveau;
};

} // namespace qv
