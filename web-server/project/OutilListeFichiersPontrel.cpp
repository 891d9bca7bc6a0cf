#include "web-server/project/OutilListeFichiersPontrel.h"

#include "CommunProduits/base/Chaines.h"
#include "web-server/project/ProjetHttpDebug.h"

namespace qv {

namespace {

constexpr const char* CFinLigne = "\r\n";

// The folder separator of a path as written: "\" unless it holds only "/".
char SeparateurDe(const std::string& AChemin) {
    return AChemin.find('\\') == std::string::npos && AChemin.find('/') != std::string::npos ? '/' : '\\';
}

bool EstLibrairieExterne(const std::string& ANom) {
    const std::string n = MinusculesAscii(ANom);
    return n.find("\\libexternes\\") != std::string::npos || n.find("/libexternes/") != std::string::npos;
}

} // namespace

std::string TFichiersEspace::SerialiserChaine() const {
    std::string r;
    for (const std::string& f : FichiersExternes)
        r += f + CFinLigne;
    for (const std::string& f : Fichiers)
        r += f + CFinLigne;
    return r;
}

std::string TFichiersEspace::SerialiserXML(const TNiveauxAvertissementCompilateurJS& ANiveaux, std::string ARepertoireSource,
                                           const std::string& AFichierSortie, int32_t ANiveauCompilation,
                                           const std::string& AClassPath) const {
    const char sep = SeparateurDe(ARepertoireSource);
    if (ARepertoireSource.empty() || ARepertoireSource.back() != sep)
        ARepertoireSource += sep;
    std::string r;
    const auto ligne = [&r](const std::string& ATexte) { r += ATexte + CFinLigne; };
    const auto fichiers = [&](const std::vector<std::string>& ANoms, const std::string& APrefixe) {
        for (const std::string& n : ANoms) {
            if (FinitParSansCasse(n, ".css"))
                continue;
            ligne("        <file name=\"" + (CommenceParSansCasse(n, APrefixe) ? n.substr(APrefixe.size()) : n) + "\" />");
        }
    };
    ligne("<?xml version=\"1.0\"?>");
    ligne(" <project basedir=\".\" default=\"compile\">");
    ligne("   <taskdef name=\"jscomp\" classname=\"com.google.javascript.jscomp.ant.CompileTask\" classpath=\"" +
          AClassPath + "\" />");
    ligne("   <target name=\"compile\">");
    const char* niveau = ANiveauCompilation == 0 ? "whitespace" : ANiveauCompilation == 2 ? "advanced" : "simple";
    ligne(std::string("     <jscomp compilationLevel=\"") + niveau +
          "\" warning=\"verbose\" forcerecompile=\"true\" debug=\"false\" output=\"" + AFichierSortie +
          "\" encoding=\"UTF-8\">");
    for (size_t i = 0; i < C_GroupesAvertissementCompilateurJS.size(); ++i) {
        const char* n = ANiveaux[i] == 255 ? "OFF" : ANiveaux[i] == 0 ? "WARNING" : ANiveaux[i] == 1 ? "ERROR" : nullptr;
        if (n)
            ligne(std::string("      <warning group=\"") + C_GroupesAvertissementCompilateurJS[i] + "\" level=\"" + n +
                  "\" />");
    }
    const std::string externes = ARepertoireSource + "LibExternes" + sep;
    ligne("      <externs dir=\"" + externes + "\">");
    fichiers(FichiersExternes, externes);
    ligne("      </externs>");
    ligne("      <sources dir=\"" + ARepertoireSource + "\">");
    fichiers(Fichiers, ARepertoireSource);
    ligne("      </sources>");
    ligne("     </jscomp>");
    ligne("   </target>");
    ligne(" </project>");
    return r;
}

TFichiersEspace ConstruireFichiersEspace(const TProjetHttpDebug* AProjet, uint32_t ANumeroEspace) {
    TFichiersEspace r;
    if (!AProjet || !AProjet->Initialise())
        return r;
    for (const std::string& n : AProjet->GetListeNomCompletJs(ANumeroEspace))
        (EstLibrairieExterne(n) ? r.FichiersExternes : r.Fichiers).push_back(n);
    return r;
}

} // namespace qv
