#include "web-server/project/FichiersExternesLectureBase.h"

#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/data/LectureBase.h"

namespace qv {

bool LireBaseDepuisFluxRecus(TZezBase& ABase, uint8_t AOptions, TFlux& AFluxBase, const std::string& ACheminBase,
                             TFlux& AFluxParametresUtilisateur, int32_t ANombreNumerosVersion,
                             IProgression* AProgression) {
    {
        TBinaryFormatter formateurBase(TEncodage::UTF8(), &AFluxBase, false);
        TBinaryFormatter formateurParametres(TEncodage::UTF8(), &AFluxParametresUtilisateur, false);
        TLectureZezBase lecture(ABase);
        lecture.ChangerNomFichier(ACheminBase, true);
        // The result holds only warnings: a reading that fails raises.
        (void)lecture.LireBaseDepuisStream(formateurBase, &formateurParametres, AProgression, AOptions);
    }
    if (AOptions & COptionLectureFluxControleVersion)
        return TypeVersion(ABase.GetVersionFichier(), ANombreNumerosVersion, true) ==
               TypeVersion(ABase.GetVersionApplication(), ANombreNumerosVersion, true);
    return true;
}

} // namespace qv
