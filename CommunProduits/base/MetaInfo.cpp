#include "CommunProduits/base/MetaInfo.h"

#include "CommunProduits/base/EncodageTexte.h"

#include <memory>

namespace qv {

const TInfoClasse& ClasseRacine() noexcept {
    static const TInfoClasse c{"TObject", nullptr};
    return c;
}
const TInfoClasse& ClasseObjetInterfacable() noexcept {
    static const TInfoClasse c{"TObjetInterfacable", &ClasseRacine()};
    return c;
}
static const TInfoClasse& ClasseObjetInterfacableExtensible() noexcept {
    static const TInfoClasse c{"TObjetInterfacableExtensible", &ClasseObjetInterfacable()};
    return c;
}

std::string NomCleMetaInfo(std::string_view ANom) {
    std::string r;
    r.reserve(ANom.size());
    for (size_t i = 0; i < ANom.size();) {
        unsigned char c = static_cast<unsigned char>(ANom[i]);
        if (c < 0x80) {
            r.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : static_cast<char>(c));
            ++i;
            continue;
        }
        char32_t cp = LireCodePointUtf8(ANom, i);
        // Latin-1 lower-case letters (à..þ but the division sign), and ÿ.
        if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)
            cp -= 0x20;
        else if (cp == 0xFF)
            cp = 0x178;
        AjouterCodePointUtf8(r, cp);
    }
    return r;
}

// ---- Entries ----

TMetaInfo::TMetaInfo(const TGuid& AGuid, int32_t AGuidConnu, std::string ANom)
    : TImplemente(true), FGuid(AGuid), FGuidConnu(AGuidConnu), FNom(std::move(ANom)) {}

const TInfoClasse& TMetaInfo::InfoClasse() noexcept {
    static const TInfoClasse c{"TMetaInfo", &ClasseObjetInterfacableExtensible()};
    return c;
}

TRef<IMetaInfoClasse> TMetaInfo::GetMetaInfoClasse() {
    return TSingletonMetaInfo::GetMetaInfoClasse(ClasseObjet());
}

TMetaInfoClasse::TMetaInfoClasse(TClasse AClasse, TRef<IMetaInfoClasse> AMetaInfoParent)
    : TImplemente(TGuid{}, 0, NomCleMetaInfo(AClasse->Nom)), FClasse(AClasse),
      FMetaInfoParent(std::move(AMetaInfoParent)) {}

const TInfoClasse& TMetaInfoClasse::InfoClasse() noexcept {
    static const TInfoClasse c{"TMetaInfoClasse", &TMetaInfo::InfoClasse()};
    return c;
}

// ---- Registry ----

namespace {
// Names already in key form (ASCII without lower-case letters, as streams carry class names) are
// looked up without building the key.
bool EstCle(std::string_view ANom) {
    for (char c : ANom)
        if ((c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}
} // namespace

TListeMetaInfo::TListe& TListeMetaInfo::ListeDeNom(std::string_view ANom) {
    if (EstCle(ANom)) {
        if (auto it = FAssocStringInterface.find(ANom); it != FAssocStringInterface.end())
            return it->second;
        return FAssocStringInterface[std::string(ANom)];
    }
    return FAssocStringInterface[NomCleMetaInfo(ANom)];
}

TRef<IMetaInfo> TListeMetaInfo::GetMetaInfo(const TGuid& AGuid, std::string_view ANom,
                                            std::span<const std::string_view> AAutresNoms) {
    if (auto it = FAssocGuidInterface.find(AGuid); it != FAssocGuidInterface.end())
        return it->second;
    TRef<IMetaInfo> e = Creer<TMetaInfo>(AGuid, 1, std::string(ANom));
    FAssocGuidInterface.emplace(AGuid, e);
    FEntrees.push_back(e);
    ListeDeNom(ANom).push_back(e);
    for (std::string_view n : AAutresNoms)
        ListeDeNom(n).push_back(e);
    TSingletonMetaInfo::ChangerVersion();
    return e;
}

TRef<IMetaInfoClasse> TListeMetaInfo::GetMetaInfoClasse(TClasse AClasse) {
    if (!AClasse)
        return {};
    // Only this operation creates class entries: the index answers as the walk of the name's list would.
    if (auto it = FParClasse.find(AClasse); it != FParClasse.end())
        return it->second;
    TRef<IMetaInfoClasse> parent = GetMetaInfoClasse(AClasse->Parent);
    TRef<IMetaInfoClasse> c = Creer<TMetaInfoClasse>(AClasse, std::move(parent));
    ListeDeNom(AClasse->Nom).push_back(c);
    FParClasse.emplace(AClasse, c);
    FEntrees.push_back(c);
    TSingletonMetaInfo::ChangerVersion();
    return c;
}

void TListeMetaInfo::OublierEntreesDeclarees() noexcept {
    for (const auto& [classe, entree] : FParClasse)
        classe->EntreeDeclaree.store(nullptr, std::memory_order_release);
}

// A name that has no entry adds nothing: names come from peers and files, and a key per unknown
// name would let them grow the registry without bound.
TRef<IMetaInfo> TListeMetaInfo::GetMetaInfoParNom(std::string_view ANom) {
    auto it =
        EstCle(ANom) ? FAssocStringInterface.find(ANom) : FAssocStringInterface.find(NomCleMetaInfo(ANom));
    if (it == FAssocStringInterface.end() || it->second.size() != 1)
        return {};
    return it->second.front();
}

// ---- Singleton ----

namespace {

// Never destroyed: a formatter on another thread may still hold it while the program ends.
std::recursive_mutex& SectionCritique() {
    static auto* m = new std::recursive_mutex;
    return *m;
}
std::unique_ptr<TListeMetaInfo>& ListeProcessus() {
    static std::unique_ptr<TListeMetaInfo> l;
    return l;
}
// Caller holds the critical section.
TListeMetaInfo& Liste() {
    auto& l = ListeProcessus();
    if (!l) {
        l = std::make_unique<TListeMetaInfo>();
        TClasseFinalisable::EnregistrerClasseFinalisable(&TSingletonMetaInfo::Finaliser,
                                                         cfFinalisationPrecoce);
    }
    return *l;
}

} // namespace

void TSingletonMetaInfo::EntrerSectionCritique() {
    SectionCritique().lock();
}
void TSingletonMetaInfo::SortirSectionCritique() {
    SectionCritique().unlock();
}

// Each lookup also takes the (re-entrant) section itself: declarations made from several threads
// cannot corrupt the dictionaries.
TRef<IMetaInfo> TSingletonMetaInfo::GetMetaInfo(const TGuid& AGuid, std::string_view ANom,
                                                std::initializer_list<std::string_view> AAutresNoms) {
    std::lock_guard verrou(SectionCritique());
    return Liste().GetMetaInfo(AGuid, ANom,
                               std::span<const std::string_view>(AAutresNoms.begin(), AAutresNoms.size()));
}

TRef<IMetaInfoClasse> TSingletonMetaInfo::GetMetaInfoClasse(TClasse AClasse) {
    std::lock_guard verrou(SectionCritique());
    return Liste().GetMetaInfoClasse(AClasse);
}

TRef<IMetaInfo> TSingletonMetaInfo::GetMetaInfoParNom(std::string_view ANom) {
    std::lock_guard verrou(SectionCritique());
    return Liste().GetMetaInfoParNom(ANom);
}

std::vector<TRef<IMetaInfo>> TSingletonMetaInfo::Entrees() {
    std::lock_guard verrou(SectionCritique());
    return Liste().Entrees();
}

void TSingletonMetaInfo::Finaliser() {
    std::unique_ptr<TListeMetaInfo> l;
    {
        std::lock_guard verrou(SectionCritique());
        l = std::move(ListeProcessus());
        if (l)
            l->OublierEntreesDeclarees();
        ChangerVersion();
    }
    // Entries are released outside the section: their destructors may look other entries up.
}

} // namespace qv
