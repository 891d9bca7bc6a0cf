#include "CommunProduits/base/PoliceIcones.h"

#include <gtest/gtest.h>

#include <set>

using namespace qv;

TEST(PoliceIcones, ListeDesNoms) {
    const auto& l = ListeNomsIconesGlyvane();
    ASSERT_EQ(l.size(), 565u);
    std::set<std::string> noms;
    for (size_t i = 0; i < l.size(); ++i) {
        noms.insert(l[i].Nom);
        EXPECT_EQ(l[i].Nom.rfind("C_icon_", 0), 0u) << l[i].Nom;
        if (i > 0) {
            EXPECT_GT(l[i].Code, l[i - 1].Code) << l[i].Nom; // ascending, so codes are unique
        }
    }
    EXPECT_EQ(noms.size(), 565u);
    EXPECT_EQ(l.front().Code, 0xE900);
    EXPECT_EQ(l.front().Nom, "C_icon_observation_attention_parents");
    EXPECT_EQ(l.back().Code, 0xF2D4);
    EXPECT_EQ(l.back().Nom, "C_icon_uniF2D4");
    // The same list on every call.
    EXPECT_EQ(&ListeNomsIconesGlyvane(), &l);
}

TEST(PoliceIcones, CodesDesGroupes) {
    const std::pair<const char*, char16_t> cas[] = {
        {"C_icon_encouragement", 0xE901},
        {"C_icon_chaise_ergo", 0xEA52},
        {"C_icon_glass", 0xF000},
        {"C_icon_zoom_in", 0xF00E},
        {"C_icon_zoom_out", 0xF010},
        {"C_icon_off", 0xF011},
        {"C_icon_cog", 0xF013},
        {"C_icon_picture", 0xF03E},
        {"C_icon_envoyer", 0xF1D9},
        {"C_icon_uniF2BE", 0xF2BE},
        {"C_icon_mars", 0xF222},
        {"C_icon_fichier_web", 0xF1C9},
        {"C_icon_Masquer_cours_annule", 0xE988},
    };
    for (auto [nom, code] : cas)
        EXPECT_EQ(CodeIconeGlyvane(nom), code) << nom;
    EXPECT_EQ(CodeIconeGlyvane("C_icon_inexistante"), 0);
    EXPECT_EQ(CodeIconeGlyvane("glass"), 0); // the prefix is part of the name
}

TEST(PoliceIcones, EnregistrementsDeCaracteres) {
    const TypeInfoChar b =
        TypeInfoChar::CreateBasic(0xE901, 0x123456, TypeGlyvaneState::efsDown, TypeGlyvaneRatio::rPetit);
    EXPECT_EQ(b.FCodeChar, 0xE901);
    EXPECT_EQ(b.FontColor, 0x123456);
    EXPECT_EQ(b.BkgColor, clNone);
    EXPECT_EQ(b.DetourageColor, 0);
    EXPECT_EQ(b.PictoState, TypeGlyvaneState::efsDown);
    EXPECT_EQ(b.FRatio, TypeGlyvaneRatio::rPetit);
    EXPECT_EQ(b.InfoSuperposition, TypeInfoSuperposition{});
    EXPECT_FALSE(b.FullFrameSuperpositionInfo.FFInitialized());
    EXPECT_TRUE(b.Initialized());
    EXPECT_EQ(b.CharsString(), "\xEE\xA4\x81"); // U+E901

    const TypeInfoChar f =
        TypeInfoChar::CreateFull(0xF000, TypeGlyvaneSuperposition::fsLock, TypeAlignementVertical::Bas,
                                 TypeGlyvaneColor::fcRed, TypeGlyvaneState::efsDisabled);
    EXPECT_EQ(f.FontColor, clNone);
    EXPECT_EQ(f.FRatio, TypeGlyvaneRatio::rNormal);
    EXPECT_EQ(f.InfoSuperposition.Superposition, TypeGlyvaneSuperposition::fsLock);
    EXPECT_EQ(f.InfoSuperposition.SuperposVAlign, TypeAlignementVertical::Bas);
    EXPECT_EQ(f.InfoSuperposition.SuperposClr, TypeGlyvaneColor::fcRed);
    EXPECT_EQ(f.PictoState, TypeGlyvaneState::efsDisabled);

    const TypeInfoChar t = TypeInfoChar::CreateFullSupText(
        0xF000, "12", TypeAlignementVertical::Centre, TypeGlyvaneColor::fcBlue, TypeGlyvaneState::efsNormal);
    EXPECT_EQ(t.InfoSuperposition.Superposition, TypeGlyvaneSuperposition::fsNone);
    EXPECT_EQ(t.InfoSuperposition.SuperposText, "12");
    EXPECT_EQ(t.InfoSuperposition.SuperposClr, TypeGlyvaneColor::fcBlue);

    TypeInfoChar e = TypeInfoChar::Empty();
    EXPECT_FALSE(e.Initialized());
    EXPECT_EQ(e.FontColor, clNone);
    EXPECT_EQ(e.FRatio, TypeGlyvaneRatio::rNormal);
    e.FGlyvString = "\xEE\xA4\x80\xEE\xA4\x81";
    EXPECT_TRUE(e.Initialized());
    EXPECT_EQ(e.CharsString(), e.FGlyvString);
    EXPECT_EQ(TypeInfoChar::CreateBasic(0x41, 0, TypeGlyvaneState::efsNormal, TypeGlyvaneRatio::rNormal)
                  .CharsString(),
              "A");
}

TEST(PoliceIcones, SuperpositionPleineTrame) {
    const auto v = TypeFullFrameSuperpositionInfoChar::Empty();
    EXPECT_EQ(v.Ratio, TypeGlyvaneRatio::rNormal);
    EXPECT_TRUE(v.Detoure);
    EXPECT_FALSE(v.FFInitialized());
    auto b = TypeFullFrameSuperpositionInfoChar::CreateFFBasic(0xE905, TypeGlyvaneRatio::rMoyen,
                                                               TypeGlyvaneColor::fcOrange);
    EXPECT_TRUE(b.FFInitialized());
    EXPECT_TRUE(b.Detoure);
    EXPECT_EQ(b.Ratio, TypeGlyvaneRatio::rMoyen);
    EXPECT_EQ(b.GlyvaneColor, TypeGlyvaneColor::fcOrange);
    EXPECT_EQ(b.FullFrameCharsString(), "\xEE\xA4\x85");
    b.SetCouleurCorrespondante(0x00800000); // navy: white is readable
    EXPECT_EQ(b.GlyvaneColor, TypeGlyvaneColor::fcWhite);
    b.SetCouleurCorrespondante(0x0000FFFF); // yellow
    EXPECT_EQ(b.GlyvaneColor, TypeGlyvaneColor::fcBlack);
}

TEST(PoliceIcones, SectionsDeNotifications) {
    const auto& s = InfosSections();
    struct TCas {
        int Position;
        const char* Titre;
        char16_t Icone;
        TCouleur Couleur;
    };
    const TCas cas[CNombreSections] = {
        {0, "Sécurité", 0xE92E, 0x00A7A3F6},
        {1, "Administration", 0xF114, 0x006DBBFB},
        {2, "Communication", 0xF1D9, 0x0064E253},
        {3, "Commercial", 0xE95B, 0x00C8C8C8},
        {5, "Services périscolaires", 0xF1E3, 0x00E9E9E9},
        {4, "Mes informations", 0xE931, 0x00F6CBA3},
        {8, "Mes informations", 0xE931, 0x00800080},
        {6, "Forums pédagogiques", 0xEA22, 0x00EBDBFF},
        {7, "Services établissement", 0xEA1F, 0x0088F7FF},
        {9, "Signature", 0xE9E8, 0x003C4CE7},
        {10, "Emploi du temps", 0xE9FE, 0x00FFFFE0},
    };
    for (size_t i = 0; i < CNombreSections; ++i) {
        EXPECT_EQ(static_cast<int>(s[i].IndexAffichage), cas[i].Position) << i;
        EXPECT_EQ(s[i].TitleCaption, cas[i].Titre) << i;
        EXPECT_EQ(s[i].TitleIcon, cas[i].Icone) << i;
        EXPECT_EQ(s[i].Color, cas[i].Couleur) << i;
    }
}
