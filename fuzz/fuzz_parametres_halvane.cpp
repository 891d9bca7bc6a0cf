// Arbitrary bytes read as the server's settings file over its embedded default: a document that
// is not one is refused as a whole, and every reader of a section keeps its default for a value it
// cannot take; none raises.
#include "Halvane/application/ParametresHalvane.h"

#include <cstdlib>
#include <string_view>

namespace {

qv::TPersistanceParametresFichier& Persistance() {
    // Never written: the fuzzer only reads.
    static qv::TRef<qv::TPersistanceParametresFichier> p =
        qv::Creer<qv::TPersistanceParametresFichier>("/inexistant/qv-fuzz/Halvane.xml", qv::CParametresDefautHalvane);
    return *p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
    using namespace qv;
    TPersistanceParametresFichier& p = Persistance();
    if (!TPersistanceParametresFichier::ChargerDocument(
            p.GetDocument(), std::string_view(reinterpret_cast<const char*>(AOctets), ATaille)))
        p.ReInitialiserDocument();
    TRef<IPersistanceParametresApplicatif> persistance(&p);
    auto publication = Creer<TParametresPublicationHalvane>(persistance);
    bool securise = false;
    uint16_t port = 0;
    std::string adresse, racine, publique, machine;
    publication->GetInfos(securise, port, adresse, racine, publique, machine);
    (void)publication->GetOption();
    auto admin = Creer<TParametresServiceWebAdminHalvane>(persistance);
    (void)admin->GetSecurise();
    (void)admin->GetPortTcp();
    (void)admin->GetRacineUrl();
    (void)admin->GetAdresseEcoute();
    const TypeParametresConnexionServeur c = LireParametresConnexionServeur(p);
    if (c.Port == 0 || c.DelaiRelanceMs < 500 || c.DelaiRelanceMs > 3600000)
        std::abort();
    const TypeParametresSessionsHalvane s = LireParametresSessions(p);
    if (s.CleDonneesConnexion.size() != 16 || s.VecteurDonneesConnexion.size() != 16)
        std::abort();
    TNoeudXml noeud;
    bool depuisModele = false;
    int32_t version = 0;
    for (const char* section : {CSectionServiceWebAdmin, CSectionPublicationServeurHttp, CSectionConnexionServeur,
                                CSectionSessionsHttp, "PARAMETRESPUBLICATION"})
        if (!p.AtteindreNoeud(section, noeud, depuisModele, version))
            std::abort(); // the default document holds each one
    return 0;
}
