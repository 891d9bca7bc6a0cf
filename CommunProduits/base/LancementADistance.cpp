#include "CommunProduits/base/LancementADistance.h"

#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/LigneDeCommande.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

namespace qv {

namespace {

constexpr const char* COptionSimulerDistant = "DebugSimulerDistant";
constexpr const char* COptionCopieLocale = "CopieLocale";
constexpr const char* COptionExeOriginal = "ExeOriginal";
constexpr const char* COptionContexte = "Contexte";

std::string DossierDe(const std::string& AChemin) {
    const size_t p = AChemin.rfind('/');
    return p == std::string::npos ? std::string() : AChemin.substr(0, p == 0 ? 1 : p);
}

} // namespace

TLancementADistance::TLancementADistance() : FArguments(TLigneDeCommande::TousLesArguments()) {
    Calculer(false, true);
}

TLancementADistance::TLancementADistance(std::vector<std::string> AArguments, bool ADossierExeDistant)
    : FArguments(std::move(AArguments)) {
    Calculer(ADossierExeDistant, false);
}

void TLancementADistance::Calculer(bool ADossierExeDistant, bool ASonderDossierExe) {
    FNombreOptions =
        static_cast<size_t>(std::find(FArguments.begin(), FArguments.end(), "--") - FArguments.begin());
    bool simuler = false;
    for (size_t i = 0; i < FNombreOptions; ++i) {
        if (EstOption(i, COptionSimulerDistant))
            simuler = true;
        if (EstOption(i, COptionCopieLocale))
            FEstInitialementLanceSurDisqueDistant = true;
    }
    if (simuler)
        FEstLanceSurDisqueDistant = true;
    else if (ASonderDossierExe)
        FEstLanceSurDisqueDistant =
            !FArguments.empty() && TQVPartition::EstDisqueDistant(DossierDe(FArguments[0]));
    else
        FEstLanceSurDisqueDistant = ADossierExeDistant;
    for (size_t i = 0; i < FNombreOptions; ++i)
        if (EstOption(i, COptionExeOriginal)) {
            if (i + 1 < FNombreOptions)
                FExeOriginalDistant = FArguments[i + 1];
            break;
        }
}

bool TLancementADistance::EstOption(size_t AIndice, const char* ANom) const {
    if (AIndice >= FNombreOptions)
        return false;
    const std::string& a = FArguments[AIndice];
    return !a.empty() && a[0] == '-' && std::string_view(a).substr(1) == ANom;
}

std::vector<std::string> TLancementADistance::ArgumentsLigneDeCommandeOriginale() const {
    std::vector<std::string> r{FExeOriginalDistant};
    for (size_t i = 1; i < FArguments.size(); ++i) {
        if (EstOption(i, COptionCopieLocale))
            continue;
        if (EstOption(i, COptionExeOriginal) || EstOption(i, COptionContexte)) {
            ++i; // its value goes too
            continue;
        }
        r.push_back(FArguments[i]);
    }
    return r;
}

std::string TLancementADistance::LigneDeCommandeOriginale() const {
    const std::vector<std::string> args = ArgumentsLigneDeCommandeOriginale();
    std::string r = args[0] + " ";
    for (size_t i = 1; i < args.size(); ++i)
        r.append(args[i]).append(" ");
    return r;
}

// ---------------------------------------------------------------------------------------------

namespace {

std::mutex GVerrouLancement;
std::unique_ptr<TLancementADistance> GLancement;

template <class F> auto Lire(F AQuestion) {
    std::lock_guard verrou(GVerrouLancement);
    if (!GLancement) {
        GLancement = std::make_unique<TLancementADistance>();
        TClasseFinalisable::EnregistrerClasseFinalisable(&TSingletonLancementADistance::Finaliser,
                                                         cfFinalisationTardive);
    }
    return AQuestion(*GLancement);
}

} // namespace

bool TSingletonLancementADistance::EstLanceSurDisqueDistant() {
    return Lire([](const TLancementADistance& l) { return l.EstLanceSurDisqueDistant(); });
}

bool TSingletonLancementADistance::EstInitialementLanceSurDisqueDistant() {
    return Lire([](const TLancementADistance& l) { return l.EstInitialementLanceSurDisqueDistant(); });
}

std::string TSingletonLancementADistance::ExeOriginalDistant() {
    return Lire([](const TLancementADistance& l) { return l.ExeOriginalDistant(); });
}

std::string TSingletonLancementADistance::LigneDeCommandeOriginale() {
    return Lire([](const TLancementADistance& l) { return l.LigneDeCommandeOriginale(); });
}

std::vector<std::string> TSingletonLancementADistance::ArgumentsLigneDeCommandeOriginale() {
    return Lire([](const TLancementADistance& l) { return l.ArgumentsLigneDeCommandeOriginale(); });
}

void TSingletonLancementADistance::Finaliser() {
    std::lock_guard verrou(GVerrouLancement);
    GLancement.reset();
}

} // namespace qv
