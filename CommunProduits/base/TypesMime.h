#pragma once
// MIME types of files by extension, for the Content-Type of responses and attachments, and the
// fixed types the program writes. Extensions are compared without regard to case by the user's
// language (the locale comparison, through the collation manager's interceptor when installed).
//
//   TTypesMIMECourants::StrMIMEPourLExtension(".PDF")  // "application/pdf"
//   TTypesMIMECourants::StrMIMEPourLExtension("ics")   // "application/octet-stream"
#include "CommunProduits/base/Finalisable.h"

#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TTypesMIME {
public:
    class TSousTypeMIME {
    public:
        // Extensions without their dot.
        TSousTypeMIME(std::string aNom, std::vector<std::string> aExtensions);
        bool ContientLExtension(std::string_view aExtension) const;
        const std::string& Nom() const noexcept { return FNom; }
        const std::vector<std::string>& Extensions() const noexcept { return FExtensions; }

    private:
        std::string FNom;
        std::vector<std::string> FExtensions;
    };

    class TTypeMIMEPrincipal {
    public:
        TTypeMIMEPrincipal(std::string aNom, std::vector<TSousTypeMIME> aSousTypes);
        void AjouterSousType(TSousTypeMIME aSousType);
        // The first subtype, in order, holding the extension; False and null otherwise.
        bool SousTypeDeLExtension(std::string_view aExtension, const TSousTypeMIME*& aSousType) const;
        const std::string& Nom() const noexcept { return FNom; }
        const std::vector<TSousTypeMIME>& SousTypes() const noexcept { return FSousTypes; }

    private:
        std::string FNom;
        std::vector<TSousTypeMIME> FSousTypes;
    };

    explicit TTypesMIME(std::vector<TTypeMIMEPrincipal> aTypes = {});
    void AjouterTypeMIME(TTypeMIMEPrincipal aType);
    // The first main type, in order, with a subtype for the extension (its first such subtype);
    // False and nulls otherwise.
    bool GetTypeEtSousTypeMIMEPourLExtension(std::string_view aExtension, const TTypeMIMEPrincipal*& aType,
                                             const TSousTypeMIME*& aSousType) const;
    // "type/subtype", or "application/octet-stream" when the table has no entry. A leading "." is
    // removed first unless the extension is that one character.
    std::string StrMIMEPourLExtension(std::string_view aExtension) const;
    const std::vector<TTypeMIMEPrincipal>& Types() const noexcept { return FTypesMIME; }

    static std::string C_ApplicationMsWord();
    static std::string C_ApplicationOctetStream();
    static std::string C_ApplicationPdf();
    static std::string C_ApplicationMsExcel();
    static std::string C_ApplicationMsPowerPoint();
    static std::string C_ApplicationJavascript();
    static std::string C_ApplicationZip();
    static std::string C_ApplicationJSON();
    static std::string C_ApplicationXml();
    static std::string C_ImageBmp();
    static std::string C_ImageJpeg();
    static std::string C_ImageTiff();
    static std::string C_ImagePng();
    static std::string C_ImageXIcon();
    static std::string C_TexteCss();
    static std::string C_TexteHtml();
    static std::string C_TextePlain();
    static std::string C_TexteCsv();
    static std::string C_TexteCalendar();

private:
    std::vector<TTypeMIMEPrincipal> FTypesMIME;
};

// The table of the process: 5 main types and 51 subtypes, in the order that decides between
// types sharing an extension's subtype name (ogg gives application/ogg, mp4 video/mp4).
void RemplirTypesMIMECourants(TTypesMIME& ATypes);

// Holder of the process's table: built once on first use (also when threads ask at the same time)
// and freed at early finalisation.
class TTypesMIMECourants : public TClasseFinalisable {
public:
    static std::string StrMIMEPourLExtension(std::string_view aExtension);
    static void Finaliser();
};

} // namespace qv
