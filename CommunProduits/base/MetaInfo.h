#pragma once
// The process-wide meta-information registry: one entry per serialisable class, per exception that
// crosses to a peer, per data type of the per-type method classes and per serialisation-format
// interface. A stream names a class by its entry's name (the class name upper-cased); a reader
// finds the entry by that name (case-insensitive) and creates the object through the instantiator
// attached to the entry as an extension.
//
// Lookups take no lock: callers that use an entry's name or instantiator hold the registry's
// critical section (TVerrouMetaInfo) and release it before an object's own fields are processed.
// Hot paths avoid the section: a class keeps its declared entry (TInfoClasse::EntreeDeclaree) and a
// formatter keeps the answers it had, checked against the registry's version.
#include "CommunProduits/base/Classe.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

struct IMetaInfoClasse;

struct IMetaInfo : IInterfaceExtensible {
    QV_INTERFACE("{BD0B6898-ECD0-4D46-A6B3-E849B318AFCF}");
    virtual const std::string& GetNom() = 0;
};

struct IMetaInfoClasse : IMetaInfo {
    QV_INTERFACE("{1032C9E9-1AF3-4EB9-BB34-476839E930CA}");
    virtual TClasse GetClasse() = 0;
    // Empty for the root class.
    virtual TRef<IMetaInfoClasse> GetMetaInfoParent() = 0;
};

struct IAvecMetaInfoClasse : virtual IInterface {
    QV_INTERFACE("{754F21B9-99BF-4CA4-99E3-26A933E11CAA}");
    virtual TRef<IMetaInfoClasse> GetMetaInfoClasse() = 0;
};

// Creates objects of an entry's class for a reader.
struct IInstanciateur : virtual IInterface {
    QV_INTERFACE("{5449CB8D-ED4A-4D07-BB78-D8E2E1175E9C}");
    // A new object; the returned reference owns it (freed with the last reference). Empty when the
    // class cannot be created.
    virtual TRef<IInterface> Instancier() = 0;
};

// The GUID and whether the entry was declared by GUID; nothing in the system queries it.
struct ICacheGuid : virtual IInterface {
    QV_INTERFACE("{47298CCE-EEB3-4DE8-9E02-82E05759F2D2}");
    virtual TGuid GetGuid() = 0;
    virtual void SetGuid(const TGuid& AGuid) = 0;
    virtual int32_t GetGuidConnu() = 0;
    virtual void SetGuidConnu(int32_t AGuidConnu) = 0;
};

// One entry; instantiators are attached to it with AjouterExtension.
class TMetaInfo
    : public TImplemente<TObjetInterfacableExtensible, ICacheGuid, IAvecMetaInfoClasse, IMetaInfo> {
public:
    TMetaInfo(const TGuid& AGuid, int32_t AGuidConnu, std::string ANom);

    static const TInfoClasse& InfoClasse() noexcept;
    virtual TClasse ClasseObjet() const noexcept { return &InfoClasse(); }

    const std::string& GetNom() override { return FNom; }
    bool AjouterExtension(const TGuid& AIID, IAvecConteneur* AExtension) override {
        return TObjetInterfacableExtensible::AjouterExtension(AIID, AExtension);
    }
    // Entries are themselves described: the class entry of the entry's own class.
    TRef<IMetaInfoClasse> GetMetaInfoClasse() override;

    TGuid GetGuid() override { return FGuid; }
    void SetGuid(const TGuid& AGuid) override { FGuid = AGuid; }
    int32_t GetGuidConnu() override { return FGuidConnu; }
    void SetGuidConnu(int32_t AGuidConnu) override { FGuidConnu = AGuidConnu; }

protected:
    ~TMetaInfo() override = default;

private:
    TGuid FGuid;
    int32_t FGuidConnu;
    std::string FNom;
};

// The entry of a class: named by the upper-cased class name, no GUID.
class TMetaInfoClasse : public TImplemente<TMetaInfo, IMetaInfoClasse> {
public:
    TMetaInfoClasse(TClasse AClasse, TRef<IMetaInfoClasse> AMetaInfoParent);

    static const TInfoClasse& InfoClasse() noexcept;
    TClasse ClasseObjet() const noexcept override { return &InfoClasse(); }

    const std::string& GetNom() override { return TMetaInfo::GetNom(); }
    bool AjouterExtension(const TGuid& AIID, IAvecConteneur* AExtension) override {
        return TMetaInfo::AjouterExtension(AIID, AExtension);
    }
    TClasse GetClasse() override { return FClasse; }
    TRef<IMetaInfoClasse> GetMetaInfoParent() override { return FMetaInfoParent; }

protected:
    ~TMetaInfoClasse() override = default;

private:
    TClasse FClasse;
    TRef<IMetaInfoClasse> FMetaInfoParent;
};

// The registry proper. Names are keys after upper-casing (NomCleMetaInfo); one name may list
// several entries. Only grows.
class TListeMetaInfo {
public:
    // The entry of AGuid, created on first request with ANom and AAutresNoms (later names ignored).
    TRef<IMetaInfo> GetMetaInfo(const TGuid& AGuid, std::string_view ANom,
                                std::span<const std::string_view> AAutresNoms = {});
    // The entry of a class, created with its parents' on first request; empty for no class.
    TRef<IMetaInfoClasse> GetMetaInfoClasse(TClasse AClasse);
    // The one entry bearing ANom; empty when none or several bear it.
    TRef<IMetaInfo> GetMetaInfoParNom(std::string_view ANom);
    // Every entry, in the order of creation (one entry named several times appears once).
    std::vector<TRef<IMetaInfo>> Entrees() const { return FEntrees; }
    // Clears the declared-entry cache of every class that has an entry here.
    void OublierEntreesDeclarees() noexcept;

private:
    struct THashNom {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };
    using TListe = std::vector<TRef<IMetaInfo>>;
    TListe& ListeDeNom(std::string_view ANom);

    std::unordered_map<std::string, TListe, THashNom, std::equal_to<>> FAssocStringInterface;
    std::unordered_map<TGuid, TRef<IMetaInfo>, TGuidHash> FAssocGuidInterface;
    // Index of the class entries (the same entries as in the lists of their names).
    std::unordered_map<TClasse, TRef<IMetaInfoClasse>> FParClasse;
    std::vector<TRef<IMetaInfo>> FEntrees;
};

// Holder of the process's registry and of its critical section, both created on first use and
// released at early finalisation.
class TSingletonMetaInfo : public TClasseFinalisable {
public:
    static void EntrerSectionCritique();
    static void SortirSectionCritique();

    static TRef<IMetaInfo> GetMetaInfo(const TGuid& AGuid, std::string_view ANom,
                                       std::initializer_list<std::string_view> AAutresNoms = {});
    static TRef<IMetaInfoClasse> GetMetaInfoClasse(TClasse AClasse);
    static TRef<IMetaInfo> GetMetaInfoParNom(std::string_view ANom);
    static std::vector<TRef<IMetaInfo>> Entrees();

    static void Finaliser();

    // Grows whenever an answer of the registry may change (an entry added to a name, instantiators
    // attached, the registry released): a reader's cache of answers is good while it is unchanged.
    static uint64_t Version() noexcept { return VersionCourante().load(std::memory_order_acquire); }
    static void ChangerVersion() noexcept { VersionCourante().fetch_add(1, std::memory_order_acq_rel); }

    // The entry of interface I under its own name: GetMetaInfo(I::IID, ANom).
    template <class I> static TRef<IMetaInfo> DeclarerInterface(std::string_view ANom) {
        return GetMetaInfo(I::IID, ANom);
    }

private:
    static std::atomic<uint64_t>& VersionCourante() noexcept {
        static std::atomic<uint64_t> v{1};
        return v;
    }
};

// Holds the registry's critical section for a scope.
class TVerrouMetaInfo {
public:
    TVerrouMetaInfo() { TSingletonMetaInfo::EntrerSectionCritique(); }
    ~TVerrouMetaInfo() { TSingletonMetaInfo::SortirSectionCritique(); }
    TVerrouMetaInfo(const TVerrouMetaInfo&) = delete;
    TVerrouMetaInfo& operator=(const TVerrouMetaInfo&) = delete;
};

// The key of a name: upper-cased (ASCII and Latin-1 letters), so that lookups ignore case.
std::string NomCleMetaInfo(std::string_view ANom);

// Base of instantiators: keeps the class it creates.
class TCustomInstanciateur : public TImplemente<TObjetInterfacable, IInstanciateur> {
public:
    explicit TCustomInstanciateur(TClasse AClasse) noexcept : TImplemente(true), FClasse(AClasse) {}
    TClasse Classe() const noexcept { return FClasse; }

protected:
    ~TCustomInstanciateur() override = default;

private:
    TClasse FClasse;
};

} // namespace qv
