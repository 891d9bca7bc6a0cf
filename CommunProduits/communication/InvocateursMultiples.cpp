#include "CommunProduits/communication/InvocateursMultiples.h"

#include "CommunProduits/base/Format.h"

#include <exception>
#include <memory>

namespace qv {

void TPileInvocationsMultiples::Traiter() {
    while (!FFile.empty()) {
        std::function<void()> invocation = std::move(FFile.front());
        FFile.pop_front();
        invocation();
    }
}

TPileInvocationsMultiples::~TPileInvocationsMultiples() {
    try {
        Traiter();
    } catch (...) {
    }
}

TObjInvocateurMultipleInterface::TObjInvocateurMultipleInterface(
    TRef<IInfoServiceInvocable> ADescription, TypeGestionExceptionInvocationMultiple AGestionException,
    TRef<TPileInvocationsMultiples> APile)
    : TImplemente(true), FDescription(std::move(ADescription)), FGestionException(AGestionException),
      FPile(APile ? std::move(APile) : Creer<TPileInvocationsMultiples>()) {
    TFabriqueDiffuseur fabrique = FabriqueDiffuseur(FDescription->GetGuidService());
    if (!fabrique)
        throw Exception(Formater(SAucuneClasseDiffuseur, {FDescription->GetNomService()}));
    FSoi = std::make_shared<TObjInvocateurMultipleInterface*>(this);
    FDiffuseur = fabrique(FDescription, [soi = FSoi](int32_t AIndice, const TConteneursAppel& AConteneurs) {
        if (*soi)
            (*soi)->Diffuser(AIndice, AConteneurs);
    });
}

TObjInvocateurMultipleInterface::~TObjInvocateurMultipleInterface() {
    *FSoi = nullptr;
}

bool TObjInvocateurMultipleInterface::Abonner(IInterface* AAbonne, bool AEnPremier) {
    for (const auto& a : FAbonnes)
        if (a.Get() == AAbonne)
            return false;
    void* p = nullptr;
    if (!AAbonne || AAbonne->QueryInterface(FDescription->GetGuidService(), &p) != S_OK || !p)
        throw EInvalidCast("L'abonné n'implémente pas l'interface " + FDescription->GetNomService());
    AAbonne->_Release(); // the count is the object's: the query's reference goes back through it
    FAbonnes.insert(AEnPremier ? FAbonnes.begin() : FAbonnes.end(), TRef<IInterface>(AAbonne));
    return true;
}

bool TObjInvocateurMultipleInterface::Desabonner(IInterface* AAbonne) {
    for (auto it = FAbonnes.begin(); it != FAbonnes.end(); ++it)
        if (it->Get() == AAbonne) {
            FAbonnes.erase(it);
            return true;
        }
    return false;
}

void TObjInvocateurMultipleInterface::Diffuser(int32_t AIndiceMethode, const TConteneursAppel& AConteneurs) {
    TRef<TObjInvocateurMultipleInterface> garde(this);
    if (FBlocage != 0)
        return;
    const TInfoMethodeServiceInvocable& m = AConteneurs.GetMethode();
    TInfoMethodeServiceInvocable::TFonctionRejeu rejeu = m.GetRejeu();
    if (!rejeu)
        throw Exception(SMethodeNonRejouable);
    // The slot of this call only: an abandoned call does not stop the others sharing the queue.
    std::shared_ptr<std::exception_ptr> exception;
    if (FGestionException == geiAbandonner)
        exception = std::make_shared<std::exception_ptr>();
    // The containers outlive the queued invocations: the queue is processed until empty below.
    for (const TRef<IInterface>& abonne : FAbonnes)
        FPile->Empiler([abonne, rejeu, &AConteneurs, exception] {
            if (exception && *exception)
                return;
            // Whatever a subscriber raises stays in its slot: the calls still queued for the
            // others refer to this call's containers.
            try {
                rejeu(abonne.Get(), AConteneurs.Donnees());
            } catch (...) {
                if (exception)
                    *exception = std::current_exception();
            }
        });
    (void)AIndiceMethode;
    FPile->Traiter();
    if (exception && *exception)
        std::rethrow_exception(*exception);
}

TRef<IInvocateurMultipleInterface> CreerInvocateurMultiple(TRef<IInfoServiceInvocable> ADescription,
                                                           TypeGestionExceptionInvocationMultiple AGestionException,
                                                           TRef<TPileInvocationsMultiples> APile) {
    return TRef<IInvocateurMultipleInterface>(
        Creer<TObjInvocateurMultipleInterface>(std::move(ADescription), AGestionException, std::move(APile)).Get());
}

TRef<IInvocateurMultipleInterface> GetInvocateurDeDescription(TGestionnaireInvocateursMultiples& AGestionnaire,
                                                              TRef<IInfoServiceInvocable> ADescription) {
    const TGuid guid = ADescription->GetGuidService();
    if (TRef<IInterface> i = AGestionnaire.InvocateurDeGuid(guid))
        return Supports<IInvocateurMultipleInterface>(i);
    TRef<IInvocateurMultipleInterface> i =
        CreerInvocateurMultiple(std::move(ADescription), AGestionnaire.GetGestionException());
    AGestionnaire.EnregistrerInvocateurDeGuid(guid, i.Get());
    return i;
}

} // namespace qv
