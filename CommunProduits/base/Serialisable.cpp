#include "CommunProduits/base/Serialisable.h"

#include "CommunProduits/base/Format.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace qv {

// ---- Format classes ----

void TCustomFormatSerialisation::SerialiserObjet(TObjetInterfacable* AObjet, IFormatter& AFormateur) const {
    if (AObjet)
        Serialiser(AObjet->CommeInterface(), AFormateur);
}
void TCustomFormatSerialisation::DeserialiserObjet(TObjetInterfacable* AObjet, IFormatter& AFormateur) const {
    if (AObjet)
        Deserialiser(AObjet->CommeInterface(), AFormateur);
}

TypeClasseFormatSerialisation TFSTout::Classe() noexcept {
    return InstanceFormat<TFSTout>();
}
TypeClasseFormatSerialisation TFSPourTrace::Classe() noexcept {
    return InstanceFormat<TFSPourTrace>();
}
TypeClasseFormatSerialisation TFSSerialisationGeneriqueV1::Classe() noexcept {
    return InstanceFormat<TFSSerialisationGeneriqueV1>();
}
TypeClasseFormatSerialisation TFSSerialisationGeneriqueV1SousParametre::Classe() noexcept {
    return InstanceFormat<TFSSerialisationGeneriqueV1SousParametre>();
}
TypeClasseFormatSerialisation TFSElements::Classe() noexcept {
    return InstanceFormat<TFSElements>();
}

void TFSTout::Ecrire(IInterface* AInstance, IFormatter& AFormateur,
                     TypeClasseFormatSerialisation AFormat) const {
    if (auto i = Supports<IFSTout>(AInstance))
        i->SerialiserTout(AFormateur, AFormat);
}
void TFSTout::Lire(IInterface* AInstance, IFormatter& AFormateur,
                   TypeClasseFormatSerialisation AFormat) const {
    if (auto i = Supports<IFSTout>(AInstance))
        i->DeserialiserTout(AFormateur, AFormat);
}

void TFSPourTrace::Ecrire(IInterface* AInstance, IFormatter& AFormateur,
                          TypeClasseFormatSerialisation AFormat) const {
    if (auto i = Supports<IFSPourTrace>(AInstance))
        i->SerialiserPourTrace(AFormateur, AFormat);
    else
        TFSTout::Ecrire(AInstance, AFormateur, AFormat);
}
void TFSPourTrace::Lire(IInterface*, IFormatter&, TypeClasseFormatSerialisation) const {}

// ---- Serialisable objects ----

const TInfoClasseSerialisable& TObjetSerialisable::InfoClasse() noexcept {
    static const TInfoClasseSerialisable info{
        {"TObjetSerialisable", &ClasseObjetInterfacable(), &TObjetSerialisable::DeclarerInstanciateurs},
        detail::FabriqueSerialisable<TObjetSerialisable>()};
    return info;
}

TRef<IMetaInfoClasse> TObjetSerialisable::DeclarerMetaInfoClasse() {
    return qv::DeclarerMetaInfoClasse(InfoClasse());
}

const char* TObjetSerialisable::NomClasse() const noexcept {
    return ClasseObjet()->Nom.data();
}

TRef<IMetaInfoClasse> TObjetSerialisable::GetMetaInfoClasse() {
    return qv::DeclarerMetaInfoClasse(*ClasseObjet());
}

void TObjetSerialisable::DeclarerInstanciateurs(const TInfoClasse& AClasse, IMetaInfo& AEntree) {
    const auto& c = static_cast<const TInfoClasseSerialisable&>(AClasse);
    if (!c.Creer)
        return;
    AEntree.AjouterExtension(IInstanciateur::IID, Creer<TInstanciateurObjetSerialisable>(c).Get());
    AEntree.AjouterExtension(IInstanciateurObjetSerialisable::IID,
                             Creer<TInstanciateurObjetSerialisable>(c).Get());
}

TRef<IMetaInfoClasse> DeclarerMetaInfoClasse(const TInfoClasse& AClasse) {
    // Declared already: every writer of an object asks, and takes no lock. The entry lives until
    // the registry is released, which clears this cache first.
    if (IMetaInfoClasse* e = AClasse.EntreeDeclaree.load(std::memory_order_acquire))
        return TRef<IMetaInfoClasse>(e);
    // Under the section, so that two threads declaring the same class attach one set of instantiators.
    TVerrouMetaInfo verrou;
    TRef<IMetaInfoClasse> e = TSingletonMetaInfo::GetMetaInfoClasse(&AClasse);
    if (AClasse.DeclarerInstanciateurs && !Supports<IInstanciateur>(e)) {
        AClasse.DeclarerInstanciateurs(AClasse, *e);
        TSingletonMetaInfo::ChangerVersion();
    }
    AClasse.EntreeDeclaree.store(e.Get(), std::memory_order_release);
    return e;
}

TRef<IInterface> TInstanciateurObjetSerialisable::Instancier() {
    if (!FClasseSerialisable.Creer)
        return {};
    // Created owned, then handed to the returned reference.
    TObjetSerialisable* o = FClasseSerialisable.Creer(false);
    TRef<IInterface> r(o->CommeInterface());
    o->LibererQuandInutilise();
    return r;
}

TObjetSerialisable*
TInstanciateurObjetSerialisable::InstancierObjetSerialisable(bool ALiberationAutomatique) {
    return FClasseSerialisable.Creer ? FClasseSerialisable.Creer(ALiberationAutomatique) : nullptr;
}

// ---- Serialisation context ----

static constexpr const char* SElementIntrouvable = "Élément introuvable";

bool TContexteSerialisation::TryGetObjet(std::string_view ANom, TObjetInterfacable*& AObjet) {
    if (auto it = FObjets.find(ANom); it != FObjets.end()) {
        AObjet = it->second;
        return true;
    }
    if (FParent)
        return FParent->TryGetObjet(ANom, AObjet);
    AObjet = nullptr;
    return false;
}

bool TContexteSerialisation::TryGetInterfaceParNom(std::string_view ANom, TRef<IInterface>& AInterface) {
    if (auto it = FInterfaces.find(ANom); it != FInterfaces.end()) {
        AInterface = it->second;
        return true;
    }
    if (FParent)
        return FParent->TryGetInterfaceParNom(ANom, AInterface);
    AInterface = nullptr;
    return false;
}

TObjetInterfacable* TContexteSerialisation::GetObjet(std::string_view ANom) {
    TObjetInterfacable* o;
    if (!TryGetObjet(ANom, o))
        throw Exception(SElementIntrouvable);
    return o;
}

TRef<IInterface> TContexteSerialisation::GetInterfaceParNom(std::string_view ANom) {
    TRef<IInterface> i;
    if (!TryGetInterfaceParNom(ANom, i))
        throw Exception(SElementIntrouvable);
    return i;
}

bool TContexteSerialisation::VersionneAvecParents() const noexcept {
    for (const TContexteSerialisation* c = this;;) {
        if (!c->FParent)
            return true;
        c = dynamic_cast<const TContexteSerialisation*>(c->FParent.Get());
        if (!c)
            return false;
    }
}

void TContexteSerialisation::SetObjet(std::string_view ANom, TObjetInterfacable* AObjet) {
    NouvelleVersionNoms();
    if (!AObjet) {
        if (auto it = FObjets.find(ANom); it != FObjets.end())
            FObjets.erase(it);
        return;
    }
    FObjets.insert_or_assign(std::string(ANom), AObjet);
}

void TContexteSerialisation::SetInterfaceParNom(std::string_view ANom, IInterface* AInterface) {
    NouvelleVersionNoms();
    if (!AInterface) {
        if (auto it = FInterfaces.find(ANom); it != FInterfaces.end())
            FInterfaces.erase(it);
        return;
    }
    FInterfaces.insert_or_assign(std::string(ANom), TRef<IInterface>(AInterface));
}

// ---- One object per class ----

namespace {
std::string NomType(std::type_index AType) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(AType.name(), nullptr, nullptr, &status),
                                             std::free);
    std::string nom = status == 0 && d ? d.get() : AType.name();
    if (auto p = nom.rfind("::"); p != std::string::npos && nom.find('<') == std::string::npos)
        nom.erase(0, p + 2);
    return nom;
}
} // namespace

void TDictionnaireObjetParClasse::Enregistrer(std::type_index AClasse, void* AObjet,
                                              TLiberation ALiberation) {
    if (!FDictionnaire.emplace(AClasse, AObjet).second)
        throw EListError(SDoublonsNonAutorises);
    if (ALiberation)
        FLiberationListeClass.emplace_back(AClasse, ALiberation);
}

bool TDictionnaireObjetParClasse::TryGetNonType(std::type_index AClasse, void*& AObjet) const {
    auto it = FDictionnaire.find(AClasse);
    AObjet = it != FDictionnaire.end() ? it->second : nullptr;
    return it != FDictionnaire.end();
}

void* TDictionnaireObjetParClasse::GetNonType(std::type_index AClasse, bool AGetPermissif) const {
    void* o;
    if (TryGetNonType(AClasse, o) || AGetPermissif || FGetPermissif)
        return o;
    throw Exception(Formater("Classe non recensée %s", {NomType(AClasse)}));
}

void TDictionnaireObjetParClasse::DeEnregistrer(std::type_index AClasse, bool ALibererSiProprietaire) {
    for (auto it = FLiberationListeClass.begin(); it != FLiberationListeClass.end(); ++it) {
        if (it->first != AClasse)
            continue;
        TLiberation liberer = it->second;
        FLiberationListeClass.erase(it);
        if (ALibererSiProprietaire)
            if (auto d = FDictionnaire.find(AClasse); d != FDictionnaire.end())
                liberer(d->second);
        break;
    }
    FDictionnaire.erase(AClasse);
}

void TDictionnaireObjetParClasse::Vider() {
    while (!FLiberationListeClass.empty()) {
        auto [classe, liberer] = FLiberationListeClass.back();
        FLiberationListeClass.pop_back();
        if (auto d = FDictionnaire.find(classe); d != FDictionnaire.end()) {
            void* o = d->second;
            FDictionnaire.erase(d);
            liberer(o);
        }
    }
    FDictionnaire.clear();
}

// ---- Start-up declarations ----

void DeclarerClassesSerialisation_Base() {
    TSingletonMetaInfo::DeclarerInterface<IFSTout>("IFSTout");
    TSingletonMetaInfo::DeclarerInterface<IFSPourTrace>("IFSPourTrace");
    TSingletonMetaInfo::DeclarerInterface<IFSSerialisationGeneriqueV1>("IFSSerialisationGeneriqueV1");
    TSingletonMetaInfo::DeclarerInterface<IFSSerialisationGeneriqueV1SousParametre>(
        "IFSSerialisationGeneriqueV1SousParametre");
    TSingletonMetaInfo::DeclarerInterface<IFSElements>("IFSElements");
    TSingletonMetaInfo::DeclarerInterface<IInstanciateurObjetSerialisable>("IInstanciateurObjetSerialisable");
    TObjetSerialisable::DeclarerMetaInfoClasse();
}

} // namespace qv
