// The build's packer of program resources.
//
//   qv_empaqueteur drc <table.drc> <source>...          resource-string table of the sources
//   qv_empaqueteur programme <ressources.paquet> <table.drc>
//                                                       the program's own resources
//   qv_empaqueteur incbin <ressources.cpp> <ressources.paquet>
//                                                       code linking them into the executable
//   qv_empaqueteur module <module> <version> <langue.chaines>...
//                                                       the resource module (one file per language,
//                                                       named by its decimal language identifier)
//   qv_empaqueteur lng <fichier.lng> <module> <langue par défaut>
//                                                       the language file naming the module
//   qv_empaqueteur web <client.paquet> <instance> <dossier> <declaration.json>
//                                                       a web client's files and its declaration,
//                                                       each file's checksum filled in
//
// Resource strings are the QV_CHAINE_RESSOURCE(Unite, Nom, "texte") declarations found outside
// comments; their keys ("Unite_Nom") must be unique without regard to case.
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Langues.h"
#include "CommunProduits/base/ModulesRessources.h"
#include "CommunProduits/base/Traductions.h"
#include "CommunProduits/base/Version.h"
#include "web-server/project/EmpaquetageClientWeb.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qv;

namespace {

constexpr const char* CMacro = "QV_CHAINE_RESSOURCE";

struct TErreur : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string LireTout(const std::string& AFichier) {
    std::ifstream f(AFichier, std::ios::binary);
    if (!f)
        throw TErreur(AFichier + " : lecture impossible");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void EcrireTout(const std::string& AFichier, std::string_view AContenu) {
    std::ofstream f(AFichier, std::ios::binary | std::ios::trunc);
    f.write(AContenu.data(), static_cast<std::streamsize>(AContenu.size()));
    if (!f)
        throw TErreur(AFichier + " : écriture impossible");
}

std::string NomDeFichier(const std::string& AChemin) {
    return AChemin.substr(AChemin.rfind('/') + 1);
}

// ---- Scanning the sources ----

struct TChaineSource {
    std::string Cle;
    std::string Texte;
    std::string Origine; // file:line
};

class TAnalyseurSource {
public:
    TAnalyseurSource(std::string AFichier, std::string ATexte)
        : FFichier(std::move(AFichier)), FTexte(std::move(ATexte)) {}

    void Analyser(std::vector<TChaineSource>& AChaines) {
        while (FPos < FTexte.size()) {
            const char c = FTexte[FPos];
            if (c == '/' && Suivant(1) == '/') {
                while (FPos < FTexte.size() && FTexte[FPos] != '\n')
                    ++FPos;
            } else if (c == '/' && Suivant(1) == '*') {
                const size_t fin = FTexte.find("*/", FPos + 2);
                FPos = fin == std::string::npos ? FTexte.size() : fin + 2;
            } else if (c == '"') {
                LireLitteral();
            } else if (c == '\'' && !CaractereIdentifiant(Precedent())) {
                SauterCaractere();
            } else if (DebutIdentifiant(c) && !CaractereIdentifiant(Precedent())) {
                const size_t debut = FPos;
                const std::string mot = LireIdentifiant();
                if (mot == "R" || mot == "u8R" || mot == "uR" || mot == "UR" || mot == "LR") {
                    if (FPos < FTexte.size() && FTexte[FPos] == '"')
                        SauterLitteralBrut();
                } else if (mot == CMacro && !LigneDeDefinition(debut)) {
                    AChaines.push_back(LireDeclaration(debut));
                }
            } else {
                ++FPos;
            }
        }
    }

private:
    char Suivant(size_t ADecalage) const {
        return FPos + ADecalage < FTexte.size() ? FTexte[FPos + ADecalage] : '\0';
    }
    char Precedent() const { return FPos > 0 ? FTexte[FPos - 1] : '\0'; }
    static bool DebutIdentifiant(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    static bool CaractereIdentifiant(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    }

    std::string Origine(size_t APos) const {
        return FFichier + ":" +
               std::to_string(std::count(FTexte.begin(), FTexte.begin() + static_cast<long>(APos), '\n') + 1);
    }
    [[noreturn]] void Erreur(size_t APos, const std::string& AMessage) const {
        throw TErreur(Origine(APos) + " : " + AMessage);
    }

    std::string LireIdentifiant() {
        const size_t debut = FPos;
        while (FPos < FTexte.size() && CaractereIdentifiant(FTexte[FPos]))
            ++FPos;
        return FTexte.substr(debut, FPos - debut);
    }

    bool LigneDeDefinition(size_t APos) const {
        const size_t debutLigne = FTexte.rfind('\n', APos) + 1;
        const std::string avant = FTexte.substr(debutLigne, APos - debutLigne);
        return avant.find("#define") != std::string::npos;
    }

    void SauterBlancs() {
        for (;;) {
            while (FPos < FTexte.size() && std::isspace(static_cast<unsigned char>(FTexte[FPos])))
                ++FPos;
            if (FTexte.compare(FPos, 2, "//") == 0) {
                while (FPos < FTexte.size() && FTexte[FPos] != '\n')
                    ++FPos;
            } else if (FTexte.compare(FPos, 2, "/*") == 0) {
                const size_t fin = FTexte.find("*/", FPos + 2);
                FPos = fin == std::string::npos ? FTexte.size() : fin + 2;
            } else {
                return;
            }
        }
    }

    void SauterCaractere() {
        ++FPos;
        while (FPos < FTexte.size() && FTexte[FPos] != '\'' && FTexte[FPos] != '\n')
            FPos += FTexte[FPos] == '\\' ? 2 : 1;
        ++FPos;
    }

    void SauterLitteralBrut() {
        const size_t parenthese = FTexte.find('(', FPos);
        if (parenthese == std::string::npos)
            Erreur(FPos, "littéral brut non terminé");
        const std::string fin = ")" + FTexte.substr(FPos + 1, parenthese - FPos - 1) + "\"";
        const size_t f = FTexte.find(fin, parenthese);
        if (f == std::string::npos)
            Erreur(FPos, "littéral brut non terminé");
        FPos = f + fin.size();
    }

    static int Hexa(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // One string literal at FPos (on its opening quote): its bytes.
    std::string LireLitteral() {
        const size_t debut = FPos++;
        std::string r;
        while (FPos < FTexte.size() && FTexte[FPos] != '"') {
            const char c = FTexte[FPos++];
            if (c == '\n')
                Erreur(debut, "chaîne non terminée");
            if (c != '\\') {
                r.push_back(c);
                continue;
            }
            if (FPos >= FTexte.size())
                break;
            const char e = FTexte[FPos++];
            switch (e) {
            case 'n':
                r.push_back('\n');
                break;
            case 'r':
                r.push_back('\r');
                break;
            case 't':
                r.push_back('\t');
                break;
            case 'a':
                r.push_back('\a');
                break;
            case 'b':
                r.push_back('\b');
                break;
            case 'f':
                r.push_back('\f');
                break;
            case 'v':
                r.push_back('\v');
                break;
            case '\\':
            case '"':
            case '\'':
            case '?':
                r.push_back(e);
                break;
            case 'x': {
                int v = 0, n = 0;
                while (FPos < FTexte.size() && Hexa(FTexte[FPos]) >= 0) {
                    v = v * 16 + Hexa(FTexte[FPos++]);
                    ++n;
                }
                if (n == 0 || v > 0xFF)
                    Erreur(debut, "séquence \\x incorrecte");
                r.push_back(static_cast<char>(v));
                break;
            }
            case 'u':
            case 'U': {
                const int chiffres = e == 'u' ? 4 : 8;
                char32_t v = 0;
                for (int i = 0; i < chiffres; ++i) {
                    const int h = FPos < FTexte.size() ? Hexa(FTexte[FPos]) : -1;
                    if (h < 0)
                        Erreur(debut, "séquence \\u incorrecte");
                    v = v * 16 + static_cast<char32_t>(h);
                    ++FPos;
                }
                AjouterCodePointUtf8(r, v);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    for (int i = 0;
                         i < 2 && FPos < FTexte.size() && FTexte[FPos] >= '0' && FTexte[FPos] <= '7'; ++i)
                        v = v * 8 + (FTexte[FPos++] - '0');
                    r.push_back(static_cast<char>(v));
                } else {
                    Erreur(debut, std::string("séquence d'échappement inconnue \\") + e);
                }
            }
        }
        if (FPos >= FTexte.size())
            Erreur(debut, "chaîne non terminée");
        ++FPos;
        return r;
    }

    void Attendre(char ACaractere, size_t ADebut) {
        SauterBlancs();
        if (FPos >= FTexte.size() || FTexte[FPos] != ACaractere)
            Erreur(ADebut, std::string(CMacro) + " : '" + ACaractere + "' attendu");
        ++FPos;
    }

    std::string ArgumentIdentifiant(size_t ADebut) {
        SauterBlancs();
        if (FPos >= FTexte.size() || !DebutIdentifiant(FTexte[FPos]))
            Erreur(ADebut, std::string(CMacro) + " : nom attendu");
        return LireIdentifiant();
    }

    TChaineSource LireDeclaration(size_t ADebut) {
        Attendre('(', ADebut);
        const std::string unite = ArgumentIdentifiant(ADebut);
        Attendre(',', ADebut);
        const std::string nom = ArgumentIdentifiant(ADebut);
        Attendre(',', ADebut);
        std::string texte;
        bool litteral = false;
        for (;;) {
            SauterBlancs();
            if (FTexte.compare(FPos, 3, "u8\"") == 0)
                FPos += 2;
            if (FPos >= FTexte.size() || FTexte[FPos] != '"')
                break;
            texte += LireLitteral();
            litteral = true;
        }
        if (!litteral)
            Erreur(ADebut, std::string(CMacro) + " : le texte doit être un littéral");
        Attendre(')', ADebut);
        if (!EstUtf8Valide(texte))
            Erreur(ADebut, "texte qui n'est pas en UTF-8");
        return {unite + "_" + nom, texte, Origine(ADebut)};
    }

    std::string FFichier;
    std::string FTexte;
    size_t FPos = 0;
};

// The literal as the table writes it: the characters of Windows-1252 as they are, the others and
// the controls as \x escapes of their UTF-16 units.
std::string LitteralDrc(const std::string& ATexte) {
    std::string r;
    size_t i = 0;
    while (i < ATexte.size()) {
        const char32_t c = LireCodePointUtf8(ATexte, i);
        switch (c) {
        case '\r':
            r += "\\r";
            continue;
        case '\n':
            r += "\\n";
            continue;
        case '\t':
            r += "\\t";
            continue;
        case '"':
            r += "\\\"";
            continue;
        case '\\':
            r += "\\\\";
            continue;
        default:
            break;
        }
        std::string u;
        AjouterCodePointUtf8(u, c);
        if (c >= 0x20 && (c < 0x80 || c >= 0xA0) && ConvertirParEncodage(u, TEncodage::ANSI()) == u) {
            r += u;
            continue;
        }
        for (char16_t unite : Utf8VersUtf16(u)) {
            char x[8];
            std::snprintf(x, sizeof x, "\\x%04X", static_cast<unsigned>(unite));
            r += x;
        }
    }
    return r;
}

int CommandeDrc(const std::string& ASortie, const std::vector<std::string>& ASources) {
    std::vector<TChaineSource> chaines;
    for (const std::string& s : ASources)
        TAnalyseurSource(s, LireTout(s)).Analyser(chaines);
    std::sort(chaines.begin(), chaines.end(),
              [](const TChaineSource& a, const TChaineSource& b) { return a.Cle < b.Cle; });
    std::map<std::string, const TChaineSource*> vues;
    for (const TChaineSource& c : chaines) {
        std::string minuscules = c.Cle;
        for (char& x : minuscules)
            x = static_cast<char>(std::tolower(static_cast<unsigned char>(x)));
        auto [i, nouvelle] = vues.emplace(minuscules, &c);
        if (!nouvelle)
            throw TErreur(c.Origine + " : clé " + c.Cle + " déjà déclarée en " + i->second->Origine);
    }
    if (chaines.size() > 99999)
        throw TErreur("plus de 99999 chaînes de ressources");
    std::string drc = "/* Chaînes de ressources du programme, écrites par la construction. */\r\n";
    for (size_t i = 0; i < chaines.size(); ++i) {
        char id[24];
        std::snprintf(id, sizeof id, "%05zu", i + 1);
        drc += "#define " + chaines[i].Cle + " " + id + "\r\n";
    }
    drc += "\r\nSTRINGTABLE\r\nBEGIN\r\n";
    for (const TChaineSource& c : chaines)
        drc += "\t" + c.Cle + ",\tL\"" + LitteralDrc(c.Texte) + "\"\r\n";
    drc += "END\r\n";
    const std::vector<uint8_t> octets = TEncodage::ANSI().VersOctets(drc);
    EcrireTout(ASortie, std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
    return 0;
}

std::vector<uint8_t> Octets(const std::string& ATexte) {
    return {ATexte.begin(), ATexte.end()};
}

void EcrirePaquet(const std::string& ASortie, std::vector<TPaquetRessources::TEntree> AEntrees) {
    const std::vector<uint8_t> paquet = TPaquetRessources::Empaqueter(std::move(AEntrees));
    // Read back: what the program will read.
    TPaquetRessources::DepuisOctets(paquet);
    EcrireTout(ASortie, std::string_view(reinterpret_cast<const char*>(paquet.data()), paquet.size()));
}

int CommandeProgramme(const std::string& ASortie, const std::string& ADrc) {
    EcrirePaquet(ASortie, {{CGenreRcData, "DRC", 0, Octets(LireTout(ADrc))}});
    return 0;
}

int CommandeModule(const std::string& ASortie, const std::string& AVersion,
                   const std::vector<std::string>& ALangues) {
    TypeVersion version;
    if (!TypeVersion::TryDepuisChaine(AVersion, version) || version.Numeros.empty())
        throw TErreur("version incorrecte : " + AVersion);
    std::vector<TPaquetRessources::TEntree> entrees;
    entrees.push_back(
        {CGenreVersion, CNomVersion, 0, Octets(TypeVersion(version, 4, true).EnChaine(".", 0))});
    for (const std::string& f : ALangues) {
        std::string nom = NomDeFichier(f);
        nom = nom.substr(0, nom.find('.'));
        if (nom.empty() || nom.size() > 5 || !std::all_of(nom.begin(), nom.end(), ::isdigit) ||
            std::stoul(nom) > 0xFFFF)
            throw TErreur(f + " : le nom doit être l'identifiant décimal de la langue");
        const std::string texte = LireTout(f);
        if (!EstUtf8Valide(texte))
            throw TErreur(f + " : le texte n'est pas en UTF-8");
        try {
            size_t n = 0;
            AnalyserChaines(texte, [&n](std::string, std::string, std::string) { ++n; });
            if (n == 0)
                throw TErreur("aucune chaîne");
        } catch (const std::exception& e) {
            throw TErreur(f + " : " + e.what());
        }
        entrees.push_back({CGenreRcData, "CHAINES", static_cast<uint16_t>(std::stoul(nom)), Octets(texte)});
    }
    EcrirePaquet(ASortie, std::move(entrees));
    return 0;
}

int CommandeLng(const std::string& ASortie, const std::string& AModule, const std::string& ALangueParDefaut) {
    const std::string contenu = LireTout(AModule);
    const TRefPaquet module = TPaquetRessources::DepuisOctets(Octets(contenu));
    std::vector<std::string> langues{ALangueParDefaut};
    for (uint16_t l : module->Langues(CGenreRcData, "CHAINES"))
        if (std::to_string(l) != ALangueParDefaut)
            langues.push_back(std::to_string(l));
    std::string lng = "; Langues de l'interface, écrit par la construction.\r\n"
                      "[Configuration]\r\n"
                      "CheminMiseAJour=\r\n"
                      "\r\n"
                      "[Module_Principal]\r\n"
                      "Fichier=" +
                      NomDeFichier(AModule) + "\r\nLangues=" + JoindreChaines(",", langues) +
                      "\r\nLangueParDefaut=" + ALangueParDefaut +
                      "\r\nEmpreinteSha256=" + EmpreinteSha256Hexa(Octets(contenu)) + "\r\n";
    EcrireTout(ASortie, lng);
    return 0;
}

int CommandeIncbin(const std::string& ASortie, const std::string& APaquet) {
    if (APaquet.find_first_of("\"\\\n") != std::string::npos)
        throw TErreur(APaquet + " : chemin inutilisable dans .incbin");
    const std::string code =
        R"(// The program's own resources, linked into the executable. Written by the build.
#include "CommunProduits/base/Langues.h"

#include <cstdint>

__asm__(".section .rodata.qv_ressources,\"a\"\n"
        ".balign 16\n"
        ".globl qv_ressources_programme_debut\n"
        ".hidden qv_ressources_programme_debut\n"
        "qv_ressources_programme_debut:\n"
        ".incbin \")" +
        APaquet + R"(\"\n"
        ".globl qv_ressources_programme_fin\n"
        ".hidden qv_ressources_programme_fin\n"
        "qv_ressources_programme_fin:\n"
        ".previous\n");

extern "C" const uint8_t qv_ressources_programme_debut[];
extern "C" const uint8_t qv_ressources_programme_fin[];

namespace {

const bool CRessourcesEnregistrees = [] {
    try {
        qv::TModulesProgramme& modules = qv::ModulesProgramme();
        modules.DefinirRessourcesPropres(
            modules.ModulePrincipal(),
            qv::TPaquetRessources::DepuisMemoire({qv_ressources_programme_debut, qv_ressources_programme_fin}));
        return true;
    } catch (...) {
        // The start-up check of the translations reports it.
        return false;
    }
}();

} // namespace
)";
    EcrireTout(ASortie, code);
    return 0;
}

int CommandeWeb(const std::string& ASortie, const std::string& AInstance, const std::string& ADossier,
                const std::string& ADeclaration) {
    const std::vector<uint8_t> paquet =
        TPaquetRessources::Empaqueter(EntreesClientWeb(ADossier, ADeclaration, AInstance, true));
    EcrireTout(ASortie, std::string(paquet.begin(), paquet.end()));
    return 0;
}

int Usage() {
    std::cerr << "usage : qv_empaqueteur drc|programme|incbin|module|lng|web ...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        return Usage();
    try {
        const std::string& commande = args[0];
        const std::vector<std::string> reste(args.begin() + 2, args.end());
        if (commande == "drc")
            return CommandeDrc(args[1], reste);
        if (commande == "programme" && reste.size() == 1)
            return CommandeProgramme(args[1], reste[0]);
        if (commande == "incbin" && reste.size() == 1)
            return CommandeIncbin(args[1], reste[0]);
        if (commande == "module" && !reste.empty())
            return CommandeModule(args[1], reste[0],
                                  std::vector<std::string>(reste.begin() + 1, reste.end()));
        if (commande == "lng" && reste.size() == 2)
            return CommandeLng(args[1], reste[0], reste[1]);
        if (commande == "web" && reste.size() == 3)
            return CommandeWeb(args[1], reste[0], reste[1], reste[2]);
        return Usage();
    } catch (const std::exception& e) {
        std::cerr << "qv_empaqueteur : " << e.what() << "\n";
        return 1;
    }
}
