#pragma once
// The parameters of one method read from the bytes left, as a call carries them: written again,
// released. Malformed input ends in a qv::Exception, caught here.
#include "CommunProduits/base/DescriptionServices.h"
#include "CommunProduits/base/FormateurBinaire.h"

namespace fuzz {

inline void RelireParametresMethode(qv::TInfoMethodeServiceInvocable& AMethode, qv::TBinaryFormatter& ALecteur,
                                    qv::TBinaryFormatter& AEcrivain) {
    auto conteneurs = AMethode.CreerConteneurs();
    try {
        for (int32_t k = 0; k < AMethode.GetNombreParametres(); ++k)
            AMethode.GetParametre(k).Deserialiser(*conteneurs[static_cast<size_t>(k)], ALecteur, qv::TFSTout::Classe(),
                                                  false);
        for (int32_t k = 0; k < AMethode.GetNombreParametres(); ++k)
            AMethode.GetParametre(k).Serialiser(*conteneurs[static_cast<size_t>(k)], AEcrivain, qv::TFSTout::Classe(),
                                                false);
    } catch (const qv::Exception&) {
    }
    AMethode.LibererConteneurs(conteneurs, true);
}

} // namespace fuzz
