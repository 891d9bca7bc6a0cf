// Arbitrary bytes read as a connection's stream of requests: headers, plain and chunked bodies,
// pipelined requests, fed in pieces whose size the first byte chooses, each request laid out in a
// caller's buffer too small and then large enough.
#include "platform/http/LecteurRequeteHttp.h"

#include <boost/asio/buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace qv::plateforme;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    if (ATaille < 1)
        return 0;
    const size_t pas = 1 + AData[0] % 97;
    const size_t tailleCorps = 1 + (AData[0] * 131u) % 16384;
    const uint8_t* p = AData + 1;
    size_t reste = ATaille - 1;
    TLimitesLectureHttp limites;
    limites.TailleMaxEntetes = 4096;
    limites.NbMaxEntetes = 50;
    limites.TailleMaxCorps = 65536;
    boost::beast::flat_buffer tampon;
    auto alimenter = [&]() {
        if (reste == 0)
            return false;
        const size_t n = reste < pas ? reste : pas;
        boost::asio::buffer_copy(tampon.prepare(n), boost::asio::buffer(p, n));
        tampon.commit(n);
        p += n;
        reste -= n;
        return true;
    };
    std::vector<char> corps(tailleCorps);
    std::vector<uint64_t> sortie(1 << 14);
    for (int requete = 0; requete < 8; ++requete) {
        TLecteurRequeteHttp lecteur(limites);
        TEtatLectureHttp e;
        while ((e = lecteur.LireEntetes(tampon)) == TEtatLectureHttp::BesoinDonnees)
            if (tampon.size() > lecteur.TailleMaxTampon() || !alimenter())
                return 0;
        if (e != TEtatLectureHttp::EntetesLus)
            return 0;
        TDonneesRequeteHttp d;
        lecteur.RemplirDonnees(d, requete % 2 == 1, {}, {});
        const uint32_t besoin = EcrireRequeteHttp(d, 1, 2, sortie.data(), sizeof(TRequeteHttp));
        if (besoin <= sortie.size() * 8) {
            EcrireRequeteHttp(d, 1, 2, sortie.data(), besoin);
            const auto* r = reinterpret_cast<const TRequeteHttp*>(sortie.data());
            const char* debut = reinterpret_cast<const char*>(sortie.data());
            // Every text must lie inside the laid-out request.
            for (const TChaineHttp* c : {&r->UrlComplete, &r->Chemin, &r->Requete, &r->Hote, &r->TexteVerbe})
                if (c->Texte && (c->Texte < debut || c->Texte + c->Longueur >= debut + besoin))
                    __builtin_trap();
        }
        for (int morceau = 0; morceau < 100000; ++morceau) {
            size_t ecrits = 0;
            for (;;) {
                e = lecteur.LireCorps(tampon, corps.data(), corps.size(), ecrits);
                if (e != TEtatLectureHttp::BesoinDonnees)
                    break;
                if (tampon.size() > lecteur.TailleMaxTampon() || !alimenter())
                    return 0;
            }
            if (ecrits > corps.size())
                __builtin_trap();
            if (e != TEtatLectureHttp::TamponPlein)
                break;
        }
        if (e != TEtatLectureHttp::CorpsTermine || !lecteur.GarderConnexion())
            return 0;
    }
    return 0;
}
