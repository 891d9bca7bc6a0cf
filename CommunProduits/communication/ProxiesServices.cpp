#include "CommunProduits/communication/ProxiesServices.h"

#include <mutex>

namespace qv {

std::vector<uint8_t> TProxyServiceInvocable::EnvoyerAppel(int32_t AIndiceMethode, std::vector<uint8_t> AParametres,
                                                          uint32_t AAutorisations) {
    if (!FInvocateur)
        throw Exception(Formater("Aucun invocateur pour le service %s", {FGuidService.ToString()}));
    // Only a service that sends nothing back may be called without waiting for the reply.
    return FInvocateur->Invoquer(FGuidService, AIndiceMethode, std::move(AParametres), AAutorisations,
                                 FAsynchronePossible && EstSansSortie());
}

void TProxyServiceInvocable::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TObjetSerialisable::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireGUID(FGuidService);
    AFormateur.EcrireBoolean(FAsynchronePossible);
}

void TProxyServiceInvocable::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TObjetSerialisable::DeserialiserTout(AFormateur, AFormat);
    FGuidService = AFormateur.LireGUID();
    FAsynchronePossible = AFormateur.LireBoolean();
}

void TProxyServiceInvocable::SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    AFormateur.DebutEcritureElement("Classe");
    AFormateur.EcrireString(NomClasse());
    AFormateur.FinEcritureElement();
    AFormateur.DebutEcritureElement("Service");
    AFormateur.EcrireGUID(FGuidService);
    AFormateur.FinEcritureElement();
    AFormateur.DebutEcritureElement("AsynchronePossible");
    AFormateur.EcrireBoolean(FAsynchronePossible);
    AFormateur.FinEcritureElement();
}

namespace {

// The factories of one kind, by interface GUID; declared at start-up, read from any thread.
template <class F> class TRegistreFabriques {
public:
    void Declarer(const TGuid& AGuid, F AFabrique) {
        std::lock_guard verrou(FVerrou);
        FFabriques[AGuid] = AFabrique;
    }
    F Trouver(const TGuid& AGuid) {
        std::lock_guard verrou(FVerrou);
        auto it = FFabriques.find(AGuid);
        return it == FFabriques.end() ? nullptr : it->second;
    }

private:
    std::mutex FVerrou;
    std::map<TGuid, F> FFabriques;
};

// Made on first use: declarations may come from other units' start-up.
TRegistreFabriques<TFabriqueProxyAppelant>& FabriquesProxies() {
    static TRegistreFabriques<TFabriqueProxyAppelant> r;
    return r;
}
TRegistreFabriques<TFabriqueDiffuseur>& FabriquesDiffuseurs() {
    static TRegistreFabriques<TFabriqueDiffuseur> r;
    return r;
}
TRegistreFabriques<TFabriqueDescriptionLocale>& FabriquesDescriptions() {
    static TRegistreFabriques<TFabriqueDescriptionLocale> r;
    return r;
}

} // namespace

void DeclarerFabriqueDiffuseur(const TGuid& AGuid, TFabriqueDiffuseur AFabrique) {
    FabriquesDiffuseurs().Declarer(AGuid, AFabrique);
}

TFabriqueDiffuseur FabriqueDiffuseur(const TGuid& AGuid) {
    return FabriquesDiffuseurs().Trouver(AGuid);
}

void DeclarerFabriqueProxyAppelant(const TGuid& AGuid, TFabriqueProxyAppelant AFabrique) {
    FabriquesProxies().Declarer(AGuid, AFabrique);
}

TFabriqueProxyAppelant FabriqueProxyAppelant(const TGuid& AGuid) {
    return FabriquesProxies().Trouver(AGuid);
}

void DeclarerFabriqueDescriptionLocale(const TGuid& AGuid, TFabriqueDescriptionLocale AFabrique) {
    FabriquesDescriptions().Declarer(AGuid, AFabrique);
}

TRef<IInfoServiceInvocable> DescriptionLocale(IInfoServiceInvocable& ARecue) {
    TFabriqueDescriptionLocale fabrique = FabriquesDescriptions().Trouver(ARecue.GetGuidService());
    if (!fabrique)
        return {};
    TRef<IInfoServiceInvocable> d = fabrique(ARecue.GetAutorisationsSpeciales());
    if (d->GetNombreMethodes() != ARecue.GetNombreMethodes())
        return {};
    for (int32_t k = 3; k < d->GetNombreMethodes(); ++k)
        d->GetMethode(k).SetAutorisationsSpeciales(ARecue.GetMethode(k).GetAutorisationsSpeciales());
    return d;
}

TProxyGeneriqueServiceInvocable::TProxyGeneriqueServiceInvocable(TRef<IInfoServiceInvocable> ADescription,
                                                                 uint32_t ATypesDeClients, bool AAsynchronePossible,
                                                                 TypeClasseFormatSerialisation AFormat)
    : TImplemente(true), FDescription(std::move(ADescription)), FFormat(AFormat ? AFormat : TFSTout::Classe()) {
    Initialiser(FDescription->GetGuidService(), ATypesDeClients, AAsynchronePossible);
}

std::vector<uint8_t> TProxyGeneriqueServiceInvocable::Invoquer(int32_t AIndiceMethode, IContexteSerialisation* AContexte,
                                                               std::span<const uint8_t> AParametres,
                                                               uint32_t AAutorisations,
                                                               IJournalInvocationsServices* AJournal) {
    TRef<IInterface> service = GetService();
    if (!service || !FDescription)
        throw Exception(SInvocationDistanteInterdite);
    return InvoquerServiceGenerique(*FDescription, service.Get(), AIndiceMethode, AContexte, AParametres, AAutorisations,
                                    AJournal, FFormat);
}

bool TProxyGeneriqueServiceInvocable::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (TImplemente::ObtenirInterface(AIID, AObj))
        return true;
    if (!FDescription || AIID != GetGuidService())
        return false;
    TRef<IInterface> p = CreerObjetAppelant();
    return p && p->QueryInterface(AIID, AObj) == 0;
}

TRef<IInterface> TProxyGeneriqueServiceInvocable::CreerObjetAppelant() {
    TFabriqueProxyAppelant fabrique = FDescription ? FabriqueProxyAppelant(GetGuidService()) : nullptr;
    return fabrique ? fabrique(*this) : TRef<IInterface>();
}

void TProxyGeneriqueServiceInvocable::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TProxyServiceInvocable::SerialiserTout(AFormateur, AFormat);
    (AFormat ? AFormat : TFSTout::Classe())->Ecrire(Supports<IFSTout>(FDescription.Get()).Get(), AFormateur, AFormat);
}

void TProxyGeneriqueServiceInvocable::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TProxyServiceInvocable::DeserialiserTout(AFormateur, AFormat);
    auto d = Creer<TInfoServiceInvocable>(0);
    (AFormat ? AFormat : TFSTout::Classe())->Lire(static_cast<IFSTout*>(d.Get()), AFormateur, AFormat);
    // A description that names another interface than the proxy's would reach the wrong service.
    if (d->GetGuidService() != GetGuidService())
        throw EReadError(SErreurLectureFlux);
    FDescription = TRef<IInfoServiceInvocable>(d.Get());
    FFormat = AFormat ? AFormat : TFSTout::Classe();
}

void TProxyGeneriqueServiceInvocable::SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TProxyServiceInvocable::SerialiserPourTrace(AFormateur, AFormat);
    if (auto t = Supports<IFSPourTrace>(FDescription.Get()))
        t->SerialiserPourTrace(AFormateur, AFormat);
}

std::vector<uint8_t> TProxyServiceLocal::Invoquer(int32_t, IContexteSerialisation*, std::span<const uint8_t>, uint32_t,
                                                  IJournalInvocationsServices*) {
    throw Exception(SInvocationDistanteInterdite);
}

void DeclarerClassesProxies() {
    TProxyServiceInvocable::DeclarerMetaInfoClasse();
    TProxyGeneriqueServiceInvocable::DeclarerMetaInfoClasse();
    TProxyServiceLocal::DeclarerMetaInfoClasse();
}

} // namespace qv
