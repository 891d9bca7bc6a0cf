#include "web-server/core/CompresseursHttp.h"

#include "CommunProduits/base/Compression.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/TexteHttp.h"

namespace qv {

namespace {

constexpr size_t CTailleBloc = 1 << 20;

void CopierFlux(TFlux& AEntree, TFluxMemoire& ASortie) {
    AEntree.SetPosition(0);
    std::vector<uint8_t> bloc(CTailleBloc);
    for (size_t lus; (lus = AEntree.Lire(bloc.data(), bloc.size())) > 0;)
        ASortie.Ecrire(bloc.data(), lus);
    ASortie.SetPosition(0);
}

} // namespace

bool TCompresseurHttp::AccepteTout(const TListeFormatsCompressionHttp& aFormats) {
    for (const TFormatCompressionHttp& f : aFormats)
        if (f.Nom() != "*" && AccepteFormat(f.Nom()))
            return false;
    return true;
}

bool TCompresseurGZip::AccepteFormat(const std::string& aNom) {
    return http::EgalSansCasse(aNom, "gzip") || aNom == "*";
}

void TCompresseurGZip::Compresser(std::vector<uint8_t>& aDonnees) {
    CompresserOctets(aDonnees, fcGzip);
}

bool TCompresseurDeflate::AccepteFormat(const std::string& aNom) {
    return http::EgalSansCasse(aNom, "deflate") || aNom == "*";
}

void TCompresseurDeflate::Compresser(std::vector<uint8_t>& aDonnees) {
    CompresserOctets(aDonnees, fcDeflateBrut);
}

void TGestionnaireCompresseursHttp::AjouterCompresseur(TRef<ICompresseurHttp> aCompresseur) {
    FCompresseurs.push_back(std::move(aCompresseur));
}

bool TGestionnaireCompresseursHttp::CompresserStream(TFlux& aStreamIn, std::unique_ptr<TFluxMemoire>& aStreamOut,
                                                     const TListeFormatsCompressionHttp& aFormats,
                                                     std::string& aNomFormat, bool& aCompresse) {
    aStreamOut = std::make_unique<TFluxMemoire>();
    aNomFormat.clear();
    aCompresse = false;
    if (aStreamIn.GetTaille() == 0)
        return true;
    for (const TFormatCompressionHttp& f : aFormats) {
        if (f.Poids() <= 0)
            continue;
        if (http::EgalSansCasse(f.Nom(), "identity")) {
            CopierFlux(aStreamIn, *aStreamOut);
            return true;
        }
        const bool tout = f.Nom() == "*";
        for (const TRef<ICompresseurHttp>& c : FCompresseurs) {
            const bool choisi = Actif && (tout ? c->AccepteTout(aFormats) : c->AccepteFormat(f.Nom()));
            if (!choisi) {
                if (tout && !aFormats.Contient("identity")) {
                    CopierFlux(aStreamIn, *aStreamOut);
                    return true;
                }
                continue;
            }
            std::vector<uint8_t> octets(static_cast<size_t>(aStreamIn.GetTaille()));
            aStreamIn.SetPosition(0);
            aStreamIn.LireExactement(octets.data(), octets.size());
            c->Compresser(octets);
            aStreamOut->Ecrire(octets.data(), octets.size());
            aStreamOut->SetPosition(0);
            aCompresse = true;
            aNomFormat = c->NomFormat();
            return true;
        }
    }
    return false;
}

bool TGestionnaireCompresseursHttp::CompresserStream(TFlux& aStreamIn, std::unique_ptr<TFluxMemoire>& aStreamOut,
                                                     TEchangeConnexionHttp& AConnexion, std::string& aNomFormat,
                                                     bool& aCompresse) {
    const auto formats = AConnexion.GetFormatsCompressionAcceptes();
    return CompresserStream(aStreamIn, aStreamOut, *formats, aNomFormat, aCompresse);
}

} // namespace qv
