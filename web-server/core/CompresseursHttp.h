#pragma once
// Compression of response bodies: the manager reads the client's Accept-Encoding preferences,
// chooses a content coding among its compressors (gzip, then deflate) and produces the body to
// send, compressed or not. There is no size threshold: every non-empty body is compressed whenever
// the choice lands on a compressor.
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "web-server/core/FormatsCompressionHttp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TEchangeConnexionHttp;

struct ICompresseurHttp : virtual IInterface {
    QV_INTERFACE("{1FA5FC8D-A3C6-46DD-BABD-8DDBFF95BA0B}");
    virtual bool AccepteFormat(const std::string& aNom) = 0;
    virtual bool AccepteTout(const TListeFormatsCompressionHttp& aFormats) = 0;
    // "Erreur de compression." (EErreurCompression) when zlib fails.
    virtual void Compresser(std::vector<uint8_t>& aDonnees) = 0;
    // What Content-Encoding states when this compressor is used.
    virtual std::string NomFormat() = 0;
};

class TCompresseurHttp : public TImplemente<TObjetInterfacable, ICompresseurHttp> {
public:
    bool AccepteFormat(const std::string&) override { return false; }
    // True unless one of the client's codings other than "*" is accepted: a coding named
    // explicitly, even with weight 0, is not covered by "*".
    bool AccepteTout(const TListeFormatsCompressionHttp& aFormats) override;
};

class TCompresseurGZip : public TCompresseurHttp {
public:
    bool AccepteFormat(const std::string& aNom) override;
    void Compresser(std::vector<uint8_t>& aDonnees) override;
    std::string NomFormat() override { return "gzip"; }
};

// Raw deflate data, without the zlib header.
class TCompresseurDeflate : public TCompresseurHttp {
public:
    bool AccepteFormat(const std::string& aNom) override;
    void Compresser(std::vector<uint8_t>& aDonnees) override;
    std::string NomFormat() override { return "deflate"; }
};

class TGestionnaireCompresseursHttp {
public:
    void AjouterCompresseur(TRef<ICompresseurHttp> aCompresseur);
    bool Actif = false;

    // The body to send in aStreamOut (created here), aNomFormat the coding to announce when
    // aCompresse. False when the client accepts nothing this server can send (answered 406).
    bool CompresserStream(TFlux& aStreamIn, std::unique_ptr<TFluxMemoire>& aStreamOut,
                          const TListeFormatsCompressionHttp& aFormats, std::string& aNomFormat, bool& aCompresse);
    // The same with the codings of the exchange's Accept-Encoding header.
    bool CompresserStream(TFlux& aStreamIn, std::unique_ptr<TFluxMemoire>& aStreamOut,
                          TEchangeConnexionHttp& AConnexion, std::string& aNomFormat, bool& aCompresse);

private:
    std::vector<TRef<ICompresseurHttp>> FCompresseurs;
};

} // namespace qv
