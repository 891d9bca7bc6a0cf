#pragma once
// What the tests over loopback share: running curl, reading a header of its dump, and a
// treatment that answers one file of the disk.
#include "web-server/core/TraitementRequeteHttpFichier.h"

#include <cstdio>
#include <memory>
#include <string>

namespace qv::essai {

inline std::string ExecuterCommande(const std::string& ACommande) {
    std::string sortie;
    FILE* f = ::popen(ACommande.c_str(), "r");
    char tampon[4096];
    size_t n;
    while (f && (n = std::fread(tampon, 1, sizeof tampon, f)) > 0)
        sortie.append(tampon, n);
    if (f)
        ::pclose(f);
    return sortie;
}

// The value of a header in the lines curl dumps with -D; empty when absent.
inline std::string EnteteReponse(const std::string& AEntetes, const std::string& ANom) {
    const std::string cle = "\r\n" + ANom + ": ";
    const size_t p = AEntetes.find(cle);
    if (p == std::string::npos)
        return {};
    const size_t debut = p + cle.size();
    return AEntetes.substr(debut, AEntetes.find("\r\n", debut) - debut);
}

class TFichierEssai : public TTraitementRequeteHttpFichier {
public:
    explicit TFichierEssai(std::string AChemin) : FChemin(std::move(AChemin)) {}

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override { RepondreFichier(AEchange); }
    std::unique_ptr<TFlux> OuvrirContenu(TEchangeConnexionHttp& AEchange, TDateTime& ADate,
                                         std::string& ANomFichier) override {
        return OuvrirFichierDisque(AEchange, FChemin, ADate, ANomFichier);
    }
    std::string FChemin;
};

} // namespace qv::essai
