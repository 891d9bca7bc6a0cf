#include "CommunProduits/base/TypesMime.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using namespace qv;

TEST(TypesMime, TableDuProcessus) {
    struct Cas {
        const char* Extension;
        const char* Type;
    };
    const Cas cas[] = {
        {".PDF", "application/pdf"},
        {"pdf", "application/pdf"},
        {"Pdf", "application/pdf"},
        {".", "application/octet-stream"}, // a lone dot is looked up as it is
        {"", "application/octet-stream"},
        {"..pdf", "application/octet-stream"}, // one dot only is removed
        {"ics", "application/octet-stream"},
        {"ico", "image/ico"},
        {"svg", "image/svg+xml"},
        {"jfif", "image/pipeg"},
        {"snd", "audio/basic"},
        {"rmi", "audio/mid"},
        // The order of the table decides.
        {"ogg", "application/ogg"},
        {"oga", "audio/ogg"},
        {"ogv", "video/ogg"},
        {"mpeg", "video/mpeg"},
        {"mp3", "audio/mpeg"},
        {"mp4", "video/mp4"},
        {"m4a", "audio/mp4"},
        {"JPG", "image/jpeg"},
        {"htm", "text/html"},
        {"xlw", "application/vnd.ms-excel"},
        {"wmlscriptc", "application/vnd.wap.wmlscriptc"},
        {"wmlscript", "text/vnd.wap.wmlscript"},
        {"x-sgi-movie", "video/x-sgi-movie"},
        {"z", "application/x-compress"},
        {"pd", "application/octet-stream"},
        {"pdf ", "application/octet-stream"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TTypesMIMECourants::StrMIMEPourLExtension(c.Extension), c.Type)
            << "[" << c.Extension << "]";
}

TEST(TypesMime, ContenuDeLaTable) {
    TTypesMIME t;
    RemplirTypesMIMECourants(t);
    std::vector<std::string> principaux;
    size_t sousTypes = 0;
    std::set<std::string> extensions;
    size_t nombreExtensions = 0;
    for (const auto& p : t.Types()) {
        principaux.push_back(p.Nom());
        sousTypes += p.SousTypes().size();
        for (const auto& s : p.SousTypes()) {
            extensions.insert(s.Extensions().begin(), s.Extensions().end());
            nombreExtensions += s.Extensions().size();
        }
    }
    EXPECT_EQ(principaux, (std::vector<std::string>{"application", "audio", "image", "text", "video"}));
    EXPECT_EQ(sousTypes, 51u);
    EXPECT_EQ(extensions.size(), nombreExtensions); // no extension listed twice
}

TEST(TypesMime, TableConstruiteOrdreEtRecherche) {
    using S = TTypesMIME::TSousTypeMIME;
    TTypesMIME t({{"a", {S("un", {"x"}), S("deux", {"x", "y"})}}});
    t.AjouterTypeMIME({"b", {S("trois", {"y"})}});
    TTypesMIME::TTypeMIMEPrincipal c("c", {});
    c.AjouterSousType(S("quatre", {"éxt"}));
    t.AjouterTypeMIME(std::move(c));

    EXPECT_EQ(t.StrMIMEPourLExtension("x"), "a/un");
    EXPECT_EQ(t.StrMIMEPourLExtension("Y"), "a/deux");
    // Case folded by Unicode rules, not only ASCII.
    EXPECT_EQ(t.StrMIMEPourLExtension(".ÉXT"), "c/quatre");
    const TTypesMIME::TTypeMIMEPrincipal* type = reinterpret_cast<const TTypesMIME::TTypeMIMEPrincipal*>(1);
    const TTypesMIME::TSousTypeMIME* sousType = reinterpret_cast<const TTypesMIME::TSousTypeMIME*>(1);
    EXPECT_FALSE(t.GetTypeEtSousTypeMIMEPourLExtension("z", type, sousType));
    EXPECT_EQ(type, nullptr);
    EXPECT_EQ(sousType, nullptr);
    ASSERT_TRUE(t.GetTypeEtSousTypeMIMEPourLExtension("y", type, sousType));
    EXPECT_EQ(type->Nom(), "a");
    EXPECT_EQ(sousType->Nom(), "deux");
    // Accents still count.
    EXPECT_EQ(t.StrMIMEPourLExtension("ext"), TTypesMIME::C_ApplicationOctetStream());
    EXPECT_EQ(TTypesMIME().StrMIMEPourLExtension("pdf"), "application/octet-stream");
}

TEST(TypesMime, Constantes) {
    EXPECT_EQ(TTypesMIME::C_ApplicationMsPowerPoint(), "application/vnd.ms-powerpoint");
    EXPECT_EQ(TTypesMIME::C_ApplicationJavascript(), "application/x-javascript");
    EXPECT_EQ(TTypesMIME::C_ImageXIcon(), "image/ico");
    EXPECT_EQ(TTypesMIME::C_TexteCalendar(), "text/calendar");
    // Each constant a type of the table names gives back that type.
    for (auto [e, c] :
         std::vector<std::pair<const char*, std::string>>{{"doc", TTypesMIME::C_ApplicationMsWord()},
                                                          {"bin", TTypesMIME::C_ApplicationOctetStream()},
                                                          {"pdf", TTypesMIME::C_ApplicationPdf()},
                                                          {"xls", TTypesMIME::C_ApplicationMsExcel()},
                                                          {"zip", TTypesMIME::C_ApplicationZip()},
                                                          {"json", TTypesMIME::C_ApplicationJSON()},
                                                          {"xml", TTypesMIME::C_ApplicationXml()},
                                                          {"bmp", TTypesMIME::C_ImageBmp()},
                                                          {"jpg", TTypesMIME::C_ImageJpeg()},
                                                          {"tif", TTypesMIME::C_ImageTiff()},
                                                          {"png", TTypesMIME::C_ImagePng()},
                                                          {"css", TTypesMIME::C_TexteCss()},
                                                          {"html", TTypesMIME::C_TexteHtml()},
                                                          {"txt", TTypesMIME::C_TextePlain()},
                                                          {"csv", TTypesMIME::C_TexteCsv()},
                                                          {"js", TTypesMIME::C_ApplicationJavascript()},
                                                          {"ppt", TTypesMIME::C_ApplicationMsPowerPoint()},
                                                          {"ico", TTypesMIME::C_ImageXIcon()}})
        EXPECT_EQ(TTypesMIMECourants::StrMIMEPourLExtension(e), c) << e;
}

TEST(TypesMime, PremiereUtilisationSimultaneeEtApresFinalisation) {
    TTypesMIMECourants::Finaliser();
    std::vector<std::string> resultats(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < resultats.size(); ++i)
        threads.emplace_back(
            [&resultats, i] { resultats[i] = TTypesMIMECourants::StrMIMEPourLExtension("png"); });
    for (auto& t : threads)
        t.join();
    for (const std::string& r : resultats)
        EXPECT_EQ(r, "image/png");
    TTypesMIMECourants::Finaliser();
    EXPECT_EQ(TTypesMIMECourants::StrMIMEPourLExtension("gif"), "image/gif");
}
