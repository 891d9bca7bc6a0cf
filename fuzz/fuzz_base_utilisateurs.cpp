// Arbitrary bytes read as the stream form of the users base: the framed stored base (header, key
// block, parameters block with the users' own data, DATA blocks of the seven tables with their
// enciphered secrets), the own data again, then the three trailing blocks. Each input goes into a
// fresh pair of bases made by the client instantiator. Malformed input must end in an exception
// derived from std::exception: any crash, sanitizer report, hang or allocation beyond what the
// input can hold is a finding.
#include "users/ZezBaseUTI.h"

#include "CommunProduits/data/tests/FichierZezBaseEssai.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

using namespace qv;

namespace {

TRef<IInformationApplication> Application() {
    return TRef<IInformationApplication>(Creer<TInformationApplication>("HALVANE", pvKalendra, GAI_ServeurHttp,
                                                                        TypeVersion{2026, 1, 0, 0}, 0, FRANCE, meAucun)
                                             .Get());
}

TRef<TGestionBaseUtilisateurs> Gestion() {
    TypeCreationGestionBaseUtilisateurs c;
    c.InformationApplication = Application();
    c.Instanciateur = Creer<TInstanciateurBaseUTIClient>(c.InformationApplication, essai_fichier_zez::SourceCles());
    return Creer<TGestionBaseUtilisateurs>(std::move(c));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static const bool declare = [] {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClasses_CommunProduitsData();
        DeclarerClassesFormatBase_Data();
        return true;
    }();
    (void)declare;
    TRef<TGestionBaseUtilisateurs> g = Gestion();
    g->CreerBases();
    TFluxMemoire flux(std::vector<uint8_t>(AData, AData + ATaille));
    try {
        g->LireDepuisFlux(flux);
        // A base that was read writes back.
        TFluxMemoire copie;
        g->EcrireDansFlux(copie);
    } catch (const std::exception&) {
    }
    return 0;
}
