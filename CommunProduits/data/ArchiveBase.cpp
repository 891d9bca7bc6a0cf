#include "CommunProduits/data/ArchiveBase.h"

#include "CommunProduits/base/CompresseurZip.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Formateur.h"
#include "CommunProduits/data/ChiffrementBase.h"
#include "CommunProduits/data/FichierReseau.h"
#include "CommunProduits/data/InterfaceFichierZezBase.h"

namespace qv {

bool Archiver(IFichierZezBase& AFichier, TCompresseurZip& AArchive,
              IGestionSecretChiffrementSymetrique* AGestion, uint8_t AGenreSupport, double ADate,
              const std::string& ADossierBase) {
    if (!AFichier.Existe() || !AFichier.EstOuvert() || !AFichier.GetFichierReseau())
        return false;
    TFlux& flux = AFichier.GetFichierReseau()->Formateur().GetFlux();
    TypeInformationsArchiveStream infos;
    infos.SetBaseDirectory(ADossierBase);
    if (AGestion && (AGestion->DoitRechiffrer(AGenreSupport) || ADate != 0)) {
        TFluxMemoire copie;
        AGestion->RecrireAvecNouveauBloc(flux, copie, AGenreSupport, ADate);
        copie.SetPosition(0);
        return AArchive.AjouterFichierDepuisStream(AFichier.GetNomFichier(), copie, infos, nullptr);
    }
    // Only a disk file gives the entry its date; another stream is not archived.
    auto* fichierDisque = dynamic_cast<TFluxFichier*>(&flux);
    if (!fichierDisque)
        return false;
    infos.SetDerniereModificationForFileStream(*fichierDisque);
    TRestaurerPositionFlux position(flux);
    flux.SetPosition(0);
    return AArchive.AjouterFichierDepuisStream(AFichier.GetNomFichier(), flux, infos, nullptr);
}

} // namespace qv
