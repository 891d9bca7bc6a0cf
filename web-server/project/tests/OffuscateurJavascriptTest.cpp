#include "web-server/project/OffuscateurJavascript.h"

#include "CommunProduits/base/Traces.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace qv;
namespace fs = std::filesystem;

namespace {

// "¶" in the cases stands for CR LF.
std::string Lignes(std::string ATexte) {
    for (size_t p = 0; (p = ATexte.find("¶", p)) != std::string::npos;)
        ATexte.replace(p, std::string("¶").size(), "\r\n");
    return ATexte;
}

std::string Js(const std::string& ATexte, TypeOptionsOffuscation AOptions, int32_t AMax = 0) {
    TOffuscateurJavascript o(TypeLangageOffuscation::TLO_Javascript, nullptr);
    return o.OffuscerChaine(ATexte, "t.js", AOptions, AMax);
}

fs::path DossierTemporaire(const std::string& ANom) {
    fs::path d = fs::temp_directory_path() / (ANom + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

} // namespace

TEST(OffuscateurJavascript, StepsGiveTheExpectedText) {
    struct Cas {
        std::string Texte;
        TypeOptionsOffuscation Options;
        int32_t Max;
        std::string Attendu;
    };
    const TypeOptionsOffuscation U = TOO_SupprimerCaracteresInutile;
    const std::vector<Cas> cas = {
        {"a = 1;  \n\n  b();\r\nc\n", 0, 0, "a = 1;  ¶¶  b();¶c"},
        {"if (a)\n{\n  x = 1;\n}\nelse\n{ y( 2 ) }", U, 0, "if(a){x=1;} else{y(2)}"},
        {"a = 1 ;", U, 0, "a=1 ;"},
        {"a = b\n  .c()\n  .d();", U, 0, "a=b.c().d();"},
        {"a = b +\n  c;", U, 0, "a=b+¶c;"},
        {"x = -1;", U, 0, "x= -1;"},
        {"a + +b", U, 0, "a+ +b"},
        {"a + ++b; c++ + d", U, 0, "a+ ++b;c++ +d"},
        {"return\nx", U, 0, "return¶x"},
        {"x;;y", U, 0, "x;y"},
        {"{;a}", U, 0, "{a}"},
        {"for (;;) { a; }", U, 0, "for(;;){a;}"},
        {"{\nf(); // c\n}", U, 0, "{f();// c¶}"},
        {"s = `a\nb`;", U, 0, "s=`a\\nb`;"},
        {"s = 'a\\\nb';", U, 0, "s='ab';"},
        {"p();\nassert(a, f(b));\nq();", TOO_SupprimerAssert, 0, "p();¶;¶q();"},
        {"p()\nassert(a)\nq()", TOO_SupprimerAssert, 0, "p()¶ ;¶q()"},
        {"assert(a);b()", TOO_SupprimerAssert, 0, ";b()"},
        {"obj.assert(x); function assert(x){}", TOO_SupprimerAssert, 0, "obj.assert(x); function assert(x){}"},
        {"f(); assert(a, ')', g(1)", TOO_SupprimerAssert, 0, "f(); assert(a, ')', g(1)"},
        {"require.ressource('a.js');\nb();", TOO_SupprimerRequireRessource, 0, ";¶b();"},
        {"x.require.ressource('a.js');", TOO_SupprimerRequireRessource, 0, "x.require.ressource('a.js');"},
        {"a /* x */ b", TOO_SupprimerCommentaires, 0, "a  b"},
        {"// t\na; // u\nb;", TOO_SupprimerCommentaires, 0, "¶a;¶b;"},
        {"/*[IF DEBUG]*/ log(x); /*[ENDIF DEBUG]*/", TOO_CommenterZoneDEBUG, 0,
         "/*[IF DEBUG]*//* log(x);*/ /*[ENDIF DEBUG]*/"},
        {"/*[IF DEBUG]*/\nlog(x);\n  log(y);\n/*[ENDIF DEBUG]*/\nz();", TOO_CommenterZoneDEBUG, 0,
         "/*[IF DEBUG]*///¶//log(x);¶  //log(y);¶/*[ENDIF DEBUG]*/¶z();"},
        {"/*[IF DEBUG]*/ log(x);", TOO_CommenterZoneDEBUG, 0, "/*[IF DEBUG]*/ log(x);"},
        {"a; /*[DEFINE]*/ b; /*[END]*/ c;", TOO_SupprimerZoneDEBUG, 0, "a; c;"},
        {"a; /*[DEFINE]*/ b; /*[END]*/ c;", TOO_SupprimerZoneDEBUG | U, 0, "a;c;"},
        {"a; /*[IF DEBUG]*/ b; c;", TOO_SupprimerZoneDEBUG, 0, "a;"},
        {"a=1;b=2;c=3;d=4;", 0, 10, "a=1;b=2;¶c=3;d=4;"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(Js(c.Texte, c.Options, c.Max), Lignes(c.Attendu)) << c.Texte;
}

TEST(OffuscateurJavascript, StyleSheetsIgnoreTheScriptOnlySteps) {
    TOffuscateurJavascript o(TypeLangageOffuscation::TLO_Css, nullptr);
    const std::string css = "a { color : red; } /* c */\nb { background: url(//h/i.png) ; }\n/*[IF DEBUG]*/ x{} /*[ENDIF DEBUG]*/";
    EXPECT_EQ(o.OffuscerChaine(css, "s.css",
                               TOO_SupprimerCaracteresInutile | TOO_SupprimerAssert | TOO_SupprimerRequireRessource |
                                   TOO_SupprimerCommentaires | TOO_SupprimerZoneDEBUG,
                               0),
              "a { color : red; }\r\nb { background: url(//h/i.png) ; }");
}

TEST(OffuscateurJavascript, UnbalancedCallIsLeftAndTraced) {
    const fs::path d = DossierTemporaire("offuscateur-trace");
    {
        TTraceSimple trace("OffuscateurTest", (d / "t.log").string(), false, 1, false);
        trace.Activer(1);
        TOffuscateurJavascript o(TypeLangageOffuscation::TLO_Javascript, &trace);
        EXPECT_EQ(o.OffuscerChaine("a;\n  assert(b;", "u.js", TOO_SupprimerAssert, 0), "a;\r\n  assert(b;");
    }
    std::ifstream f(d / "t.log");
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_NE(s.str().find("Erreur assert : u.js ligne 1 colonne 9"), std::string::npos) << s.str();
    EXPECT_NE(s.str().find("Offuscation u.js 14->15"), std::string::npos) << s.str();
    fs::remove_all(d);
}

TEST(OffuscateurJavascript, TokenizingErrorsReachTheCaller) {
    EXPECT_THROW(Js("x = 'a\nb';", TOO_SupprimerCaracteresInutile), EExceptionParsing);
}

// What the development server sends must still be a script: every minified snippet goes through
// the JavaScript engine's syntax check.
TEST(OffuscateurJavascript, MinifiedScriptsStillParse) {
    const std::vector<std::string> extraits = {
        "var a = 1, b = 2;\nfunction f(x, y) {\n  return x / y / 2;\n}\n",
        "const re = /ab+c[/]\\//gi;\nconst t = re.test('x') ? 1 : 2;\nlet r = (a) => { return /x/.exec(a); };\n",
        "const s = `total: ${ a + b } and ${ `nested ${ c }` }\nline two`;\n",
        "const o = { k: 1, f() { return `${ { v: 2 }.v }`; } };\n",
        "if (a)\n{\n  b = a + ++c - -d;\n}\nelse if (c)\n{\n  d = 'it\\'s' + \"q\\\"\";\n}\nelse\n  e--;\n",
        "for (let i = 0; i < 10; i++) { x += i; }\nfor (;;) { break; }\n",
        "/* header\n comment */\nfunction g() {\n  // line comment\n  assert(a > 0, 'a');\n  require.ressource('r.js');\n  "
        "/*[IF DEBUG]*/\n  console.log('dbg');\n  /*[ENDIF DEBUG]*/\n  return typeof a === 'number' && a !== 0;\n}\n",
        "class C extends D {\n  constructor(...args) {\n    super(...args);\n    this.x = args.length >>> 1;\n  }\n}\n",
        "const m = 'continued \\\nstring';\nx = a\n  .map((v) => v * 2)\n  .filter((v) => v % 3 === 0);\n",
        "switch (k) {\n  case 'a': n = 1; break;\n  default: n = 0;\n}\nlabel: for (const v of w) { if (v) continue label; }\n",
    };
    const TypeOptionsOffuscation toutes = TOO_SupprimerCommentaires | TOO_SupprimerCaracteresInutile |
                                          TOO_SupprimerAssert | TOO_SupprimerZoneDEBUG | TOO_SupprimerRequireRessource;
    const fs::path d = DossierTemporaire("offuscateur-node");
    for (size_t i = 0; i < extraits.size(); ++i) {
        for (int32_t max : {0, 20}) {
            const std::string court = Js(extraits[i], toutes, max);
            const fs::path f = d / ("e" + std::to_string(i) + "_" + std::to_string(max) + ".js");
            std::ofstream(f, std::ios::binary) << court;
            const std::string commande = "node --check '" + f.string() + "' 2>&1";
            EXPECT_EQ(std::system(commande.c_str()), 0) << extraits[i] << "\n->\n" << court;
        }
        // The original itself is valid, so a failure above is the minifier's.
        const fs::path f = d / ("o" + std::to_string(i) + ".js");
        std::ofstream(f, std::ios::binary) << extraits[i];
        EXPECT_EQ(std::system(("node --check '" + f.string() + "' 2>&1").c_str()), 0) << extraits[i];
    }
    fs::remove_all(d);
}
