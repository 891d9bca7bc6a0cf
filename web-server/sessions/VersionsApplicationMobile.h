#pragma once
// The current versions of the product's mobile applications, read from "VersionApplicationMobile.json",
// a file the file updater downloads from the maker's download servers and keeps up to date.
// Main thread only (the file updater notifies there).
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/ProduitVantrel.h"
#include "CommunProduits/base/Traductions.h"
#include "web-server/core/InterfacesServeurHttp.h"
#include "web-server/core/MiseAJourFichiers.h"

#include <string>
#include <vector>

namespace qv {

// The file's identifier in the file updater.
inline constexpr TGuid CIdFichierVersionApplicationMobile = TGuid::Parse("{CD86AB9C-F209-41EE-BDFD-F3480247BC58}");
inline constexpr const char* CNomFichierVersionApplicationMobile = "VersionApplicationMobile.json";
inline constexpr const char* CCheminVersionApplicationMobile = "Scolvia/FRANCE/Version";

// The base addresses of the maker's two download servers (settings), in the order they are tried.
std::vector<std::string> ServeursTelechargementParDefaut();

QV_CHAINE_RESSOURCE(VersionsApplicationMobile, SFluxJSONRecupere, "le flux JSON a été récupéré");
QV_CHAINE_RESSOURCE(VersionsApplicationMobile, SErreurMiseAJourVersionApplicationMobile,
                    "Une erreur s'est produite pendant la mise à jour du fichier de version des applications mobile");

// Sets the versions of the product that the JSON text gives; a platform it does not name keeps
// its version. Raises the parser's failure on a text that is not JSON.
void LireVersionsApplicationMobile(std::string_view ATexte, TypeProduitVantrel AProduit,
                                   typeVersionApplicationMobile& AVersions);

class TGestionnaireVersionApplicationMobile final
    : public TImplemente<TObjetInterfacable, IGestionnaireVersionApplicationMobile> {
public:
    // Registers the file with the updater and reads the copy already downloaded. A copy that
    // cannot be read is journalled: the versions stay empty until the next download.
    TGestionnaireVersionApplicationMobile(TRef<ICustomJournal> AJournal, std::string ADossierDonnees,
                                          TRef<IGestionnaireMiseAjourFichiers> AGestionnaireMiseAJour,
                                          TypeProduitVantrel AProduit,
                                          std::vector<std::string> AServeursTelechargement = ServeursTelechargementParDefaut());

    typeVersionApplicationMobile GetVersionsApplicationMobile() override;
    // Reads the downloaded file; raises when it is not JSON.
    void LireFichier();

protected:
    ~TGestionnaireVersionApplicationMobile() override;

private:
    class TAbonneNotificationsMiseAJour;
    void Journaliser(const std::string& AMessage);
    bool UneVersionVide() const { return FVersions.Android.Numeros.empty() || FVersions.IOS.Numeros.empty(); }

    TRef<ICustomJournal> FJournal;
    typeVersionApplicationMobile FVersions;
    TypeProduitVantrel FProduit;
    TRef<IGestionnaireMiseAjourFichiers> FGestionnaireMiseAJour;
    TRef<INotifMiseAJourFichier> FAbonne;
};

} // namespace qv
