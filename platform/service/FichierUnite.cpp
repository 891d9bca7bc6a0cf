#include "platform/service/FichierUnite.h"

#include "platform/fichiers/EcritureAtomique.h"
#include "platform/service/ServiceSysteme.h"

#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace qv::plateforme {

namespace {

bool EstNomUnite(std::string_view ANom) {
    if (ANom.empty() || ANom.size() > 200 || ANom.front() == '.' || ANom.front() == '-')
        return false;
    for (char c : ANom) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
                  c == '-' || c == '_' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

bool EstNomUtilisateur(std::string_view ANom) {
    if (ANom.empty() || ANom.size() > 32 || ANom.front() == '-')
        return false;
    for (char c : ANom) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

void VerifierLigne(std::string_view AValeur, const char* AQuoi) {
    for (char c : AValeur)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            throw std::invalid_argument(std::string(AQuoi) +
                                        " : caractère de contrôle interdit dans un fichier d'unité");
}

// Specifiers ("%n") are expanded in these settings: a literal '%' is written "%%".
std::string EchapperSpecificateurs(std::string_view AValeur) {
    std::string r;
    for (char c : AValeur) {
        if (c == '%')
            r += '%';
        r += c;
    }
    return r;
}

// One argument of ExecStart: double-quoted, with the escapes of the manager's command-line syntax;
// '$' doubled so that no variable is substituted.
std::string ArgumentCommande(std::string_view AValeur) {
    std::string r = "\"";
    for (char c : AValeur) {
        switch (c) {
        case '\\':
            r += "\\\\";
            break;
        case '"':
            r += "\\\"";
            break;
        case '%':
            r += "%%";
            break;
        case '$':
            r += "$$";
            break;
        default:
            r += c;
        }
    }
    return r + "\"";
}

std::string NomDependance(const std::string& ANom) {
    if (!EstNomUnite(ANom))
        throw std::invalid_argument("Dépendance : nom d'unité incorrect : " + ANom);
    static constexpr std::string_view suffixes[] = {".service", ".target", ".socket", ".mount", ".path",
                                                    ".timer",   ".device", ".swap",   ".slice", ".scope"};
    for (auto s : suffixes)
        if (ANom.size() > s.size() && ANom.compare(ANom.size() - s.size(), s.size(), s) == 0)
            return ANom;
    return ANom + ".service";
}

} // namespace

std::string TexteFichierUnite(const TDescriptionUnite& AUnite) {
    if (!EstNomUnite(AUnite.NomService))
        throw std::invalid_argument("Nom de service incorrect : " + AUnite.NomService);
    VerifierLigne(AUnite.NomAffiche, "Nom affiché");
    VerifierLigne(AUnite.Description, "Description");
    VerifierLigne(AUnite.CheminExecutable, "Programme");
    if (AUnite.CheminExecutable.empty() || AUnite.CheminExecutable.front() != '/')
        throw std::invalid_argument("Le programme d'un service doit être désigné par un chemin absolu : " +
                                    AUnite.CheminExecutable);
    for (const auto& a : AUnite.Arguments)
        VerifierLigne(a, "Argument");
    if (!AUnite.Utilisateur.empty() && !EstNomUtilisateur(AUnite.Utilisateur))
        throw std::invalid_argument("Nom d'utilisateur incorrect : " + AUnite.Utilisateur);

    std::string dependances;
    for (const auto& d : AUnite.Dependances) {
        if (!dependances.empty())
            dependances += ' ';
        dependances += NomDependance(d);
    }

    std::string commande = ArgumentCommande(AUnite.CheminExecutable);
    bool avecSvc = false;
    for (const auto& a : AUnite.Arguments) {
        commande += ' ';
        commande += ArgumentCommande(a);
        if (a.size() == 4 && a[0] == '-' && (a[1] | 0x20) == 's' && (a[2] | 0x20) == 'v' &&
            (a[3] | 0x20) == 'c')
            avecSvc = true;
    }
    if (!avecSvc)
        commande += " \"-svc\"";

    std::string t;
    t += "# Fichier écrit par l'installation du service.\n";
    if (!AUnite.Description.empty())
        t += "# " + AUnite.Description + "\n";
    t += "\n[Unit]\n";
    t += "Description=" +
         EchapperSpecificateurs(AUnite.NomAffiche.empty() ? AUnite.NomService : AUnite.NomAffiche) + "\n";
    if (!dependances.empty()) {
        t += "Requires=" + dependances + "\n";
        t += "After=" + dependances + "\n";
    }
    t += "\n[Service]\n";
    t += "Type=notify\n";
    t += "NotifyAccess=main\n";
    t += "ExecStart=" + commande + "\n";
    if (!AUnite.Utilisateur.empty())
        t += "User=" + AUnite.Utilisateur + "\n";
    t += "# Codes de sortie du processus selon la raison de l'arrêt (code de sortie du service) :\n";
    t += "#   0   arrêt sans raison particulière (0)\n";
    t += "#   " + std::to_string(CodeSortieProcessusService(CCodeServiceMiseAJour)) +
         " arrêté pour être mis à jour (" + std::to_string(CCodeServiceMiseAJour) + ")\n";
    t += "#   " + std::to_string(CodeSortieProcessusService(CCodeServiceTropInstances)) +
         " trop d'instances lancées (" + std::to_string(CCodeServiceTropInstances) + ")\n";
    t += "#   " + std::to_string(CodeSortieProcessusService(CCodeServiceMemeContexte)) +
         " un serveur tourne déjà dans le même contexte d'exécution (" +
         std::to_string(CCodeServiceMemeContexte) + ")\n";
    t += "# Un arrêt pour mise à jour est un arrêt normal.\n";
    t += "SuccessExitStatus=" + std::to_string(CodeSortieProcessusService(CCodeServiceMiseAJour)) + "\n";
    t += "# Temps laissé au programme jusqu'à son premier signalement ; il le prolonge ensuite tant qu'il\n";
    t += "# démarre.\n";
    t += "TimeoutStartSec=" + std::to_string(CDelaiDemarrageServiceSecondes) + "\n";
    t += "\n[Install]\n";
    t += "WantedBy=multi-user.target\n";
    return t;
}

std::string EcrireFichierUnite(const TDescriptionUnite& AUnite, const std::string& ADossier) {
    std::string texte = TexteFichierUnite(AUnite);
    std::string dossier = ADossier.empty() ? std::string(".") : ADossier;
    if (dossier.back() != '/')
        dossier += '/';
    std::string chemin = dossier + AUnite.NomService + ".service";
    // The unit is the package's: 0644 whatever an earlier file had.
    TResultatSysteme r = EcrireFichierAtomiquement(chemin, texte, 0644, TypeDroitsRemplacement::Imposer);
    if (!r.Reussi())
        throw std::system_error(r.Code, std::generic_category(), std::string(r.Fonction) + " " + chemin);
    return chemin;
}

} // namespace qv::plateforme
