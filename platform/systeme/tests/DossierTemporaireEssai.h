#pragma once
// What the tests of every layer need to work on files: a temporary folder of their own, removed
// with all it holds at the end, and whole files written or read in one call.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace qv::essai {

class TDossierTemporaire {
public:
    // "<AParent>/<ANom>-XXXXXX", AParent being the system's temporary folder by default (tests that
    // bind local sockets in it pass "/tmp": a socket path must stay short). The path is canonical,
    // so that it compares equal to the paths the code under test resolves.
    explicit TDossierTemporaire(std::string_view ANom = "essai", std::string AParent = {}) {
        if (AParent.empty())
            AParent = std::filesystem::temp_directory_path().string();
        std::string modele = AParent + "/" + std::string(ANom) + "-XXXXXX";
        if (!::mkdtemp(modele.data()))
            throw std::runtime_error("mkdtemp " + modele);
        FChemin = std::filesystem::canonical(modele).string();
    }
    ~TDossierTemporaire() {
        if (FAbandonne)
            return;
        // A test may have taken rights away from its folders: they are given back first.
        RendreModifiable(FChemin);
        std::error_code ec;
        std::filesystem::remove_all(FChemin, ec);
    }
    TDossierTemporaire(const TDossierTemporaire&) = delete;
    TDossierTemporaire& operator=(const TDossierTemporaire&) = delete;

    const std::string& Chemin() const noexcept { return FChemin; }
    std::string operator/(const std::string& ANom) const { return FChemin + "/" + ANom; }
    // Names of the folder's entries, sorted.
    std::vector<std::string> Entrees() const {
        std::vector<std::string> r;
        for (const auto& e : std::filesystem::directory_iterator(FChemin))
            r.push_back(e.path().filename().string());
        std::sort(r.begin(), r.end());
        return r;
    }
    // Leaves the folder in place (a child process that ends must not take its parent's folder away).
    void Abandonner() noexcept { FAbandonne = true; }

private:
    // Gives the owner every right on the folder and on the folders below it, never through a link.
    static void RendreModifiable(const std::filesystem::path& ADossier) {
        namespace fs = std::filesystem;
        std::error_code ec, type;
        fs::permissions(ADossier, fs::perms::owner_all, fs::perm_options::add, ec);
        for (fs::directory_iterator i(ADossier, ec), fin; !ec && i != fin; i.increment(ec))
            if (i->symlink_status(type).type() == fs::file_type::directory)
                RendreModifiable(i->path());
    }

    std::string FChemin;
    bool FAbandonne = false;
};

// Writes AContenu as the whole file, creating the missing folders above it.
inline void EcrireFichier(const std::string& ANom, std::string_view AContenu) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(ANom).parent_path(), ec);
    std::ofstream f(ANom, std::ios::binary | std::ios::trunc);
    f.write(AContenu.data(), static_cast<std::streamsize>(AContenu.size()));
}

// The whole file; empty when it cannot be read.
inline std::string LireFichier(const std::string& ANom) {
    std::ifstream f(ANom, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace qv::essai
