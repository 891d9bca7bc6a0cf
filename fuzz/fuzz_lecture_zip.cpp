// ZIP archives from outside: any bytes end in entries read within the limits or an EZipArchive.
#include "web-server/project/Zippers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    using namespace qv;
    plateforme::TLimitesZip limites;
    limites.TailleEntreeMax = 1 << 20;
    limites.NombreEntreesMax = 1000;
    TFluxMemoire flux(std::vector<uint8_t>(AData, AData + ASize));
    TRef<IUnZipper> u = Creer<TQVUnZipper>(limites);
    try {
        u->OuvrirFlux(flux);
    } catch (const EZipArchive&) {
        return 0;
    }
    for (int32_t i = 0; i < u->NombreFichiers(); ++i) {
        (void)CorrespondListeMasques(u->NomFichier(i), "*.pdf; docs\\*.t?t");
        (void)u->IndiceDe(u->NomFichier(i));
        TFluxMemoire sortie;
        try {
            u->LireIndiceDansFlux(i, sortie);
            if (sortie.GetTaille() > limites.TailleEntreeMax)
                __builtin_trap();
        } catch (const EZipArchive&) {
        } catch (const EListError&) {
        }
    }
    return 0;
}
