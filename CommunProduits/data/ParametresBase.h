#pragma once
// The class of a base's parameter blocks: plain objects with typed values that every block
// changes the same way, so that base transactions undo them and the stored form hears of them.
//
// Every setter of a derived block has a fixed number (its position among the operations of the
// block's writing interface, from 0) and follows this protocol:
//
//   void TParametresGrille::SetNombreJours(int32_t ANombreJours) {     // setter number 3
//       if (ANombreJours == FNombreJours)
//           return;
//       SauvegarderPourRollback();
//       FNombreJours = ANombreJours;
//       if (!AutoriserModification())
//           SignalerModification(3, {CreerParametreInteger(ANombreJours, "ANombreJours")});
//   }
//
// and AppliquerModification replays a reported change by calling the setter of that number with
// the values read by the arguments' names. A block writes and reads its values in a fixed order of
// its own (EcrireValeurs / LireValeurs); the base file, the stored form and the rollback saves all
// go through them unless the block overrides the form concerned.
//
// Used by the main thread only.
#include "CommunProduits/base/DictionnaireParametres.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/data/ChiffrementBase.h"
#include "CommunProduits/data/FormatsPersistance.h"
#include "CommunProduits/data/InterfacesTransactionBase.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace qv {

class TDictionnaireExtensions;
class TPublisherBaseXi;

// The prefix of the name under which a block's save lies in a transaction; the block's class name
// follows, so that a transaction holds at most one save per block class.
inline constexpr const char* CPrefixeInfoRollbackParametres = "InfoRollback_";

class TParametresBase
    : public TImplemente<TObjetInterfacable, IFSRollbackTransaction, IFSPersistanceParametresBase> {
public:
    TParametresBase() = default;

    // Each block class answers its own name: it names the block's rollback saves and its events.
    const char* NomClasse() const noexcept override = 0;
    // IFSElements is reached through both format interfaces; it answers as one.
    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;

    // ---- Links, set by the base and by the stored form ----
    // Set by the base when it registers the block (not owned).
    void SetPublisher(TPublisherBaseXi* APublisher) noexcept { FPublisher = APublisher; }
    TPublisherBaseXi* GetPublisher() const noexcept { return FPublisher; }
    virtual void SetExtensions(TDictionnaireExtensions* AExtensions) { FExtensions = AExtensions; }
    TDictionnaireExtensions* GetExtensions() const noexcept { return FExtensions; }
    void SetChiffreurBase(TRef<IChiffreurBase> AChiffreur) { FChiffreurBase = std::move(AChiffreur); }
    const TRef<IChiffreurBase>& GetChiffreurBase() const noexcept { return FChiffreurBase; }
    // Set by the stored form unless the stored base is detached; null undoes the link.
    void SetBaseTrans(IBaseTrans* ABaseTrans) { FBaseTrans = ABaseTrans; }
    IBaseTrans* GetBaseTrans() const noexcept { return FBaseTrans.Get(); }
    void SetPersistanceParametresBase(IPersistanceParametresBase* APersistance) {
        FPersistance = APersistance;
    }
    IPersistanceParametresBase* GetPersistanceParametresBase() const noexcept { return FPersistance.Get(); }

    // ---- Values ----
    // The block's values in its own fixed order.
    virtual void EcrireValeurs(IFormatter& AFormateur) = 0;
    virtual void LireValeurs(IFormatter& AFormateur) = 0;
    // A block whose stored layout differs overrides it.
    virtual void LireValeursPersistance(IFormatter& AFormateur) { LireValeurs(AFormateur); }
    virtual void EcrireValeursRollback(IFormatter& AFormateur) { EcrireValeurs(AFormateur); }
    virtual void LireValeursRollback(IFormatter& AFormateur) { LireValeurs(AFormateur); }
    // Calls the setter numbered ANumero with the values found in AValeurs by its arguments' names;
    // a number the block does not have changes nothing.
    virtual void AppliquerModification(uint32_t ANumero, const TDictionnaireParametres& AValeurs) = 0;

    // ---- The change protocol ----
    // Saves the block's current values into every open transaction, innermost first, up to the
    // first one that saved it already. Nothing without transaction access.
    void SauvegarderPourRollback();
    // The stored form's answer; true without one.
    bool AutoriserModification();
    // Hands the change to the stored form; nothing without one.
    void SignalerModification(uint32_t ANumero, std::span<const TRef<ICustomParametre>> AValeurs,
                              bool AForcer = false);
    void SignalerModification(uint32_t ANumero, std::initializer_list<TRef<ICustomParametre>> AValeurs,
                              bool AForcer = false) {
        SignalerModification(
            ANumero, std::span<const TRef<ICustomParametre>>(AValeurs.begin(), AValeurs.size()), AForcer);
    }
    // The name of this block's saves in the transactions.
    std::string NomInfoRollback() const;

    // ---- Encrypted values ----
    // Null without cipher.
    TRef<IFournisseurChiffreurs> GetFournisseurChiffreurs() const;
    // The writing cipher 0 (ordinary) or 1 (sensitive); null when there is none.
    TRef<IChiffreur> GetChiffreur(bool ASensible) const;
    // "Chiffreur non assigné" without cipher (the empty text needs none).
    TypeChaineChiffree EnChaineChiffree(std::string_view AClair) const;
    std::string EnChaineEnClair(const TypeChaineChiffree& AValeur) const;
    // Encrypted bytes read from a stored form or a command: encrypted again with the writing
    // cipher when the base's key changed; checked at once under the option
    // netbase.VerifierDechiffrementALaLecture (a failure raises the cipher's exception).
    TypeChaineChiffree LireChaineChiffree(std::span<const uint8_t> AOctets) const;

    // ---- Format interfaces: they lead to the operations above ----
    void SerialiserElements(IFormatter& AFormateur, TypeClasseFormatSerialisation) final {
        EcrireValeurs(AFormateur);
    }
    void DeserialiserElements(IFormatter& AFormateur, TypeClasseFormatSerialisation) final {
        LireValeurs(AFormateur);
    }
    void DeserialiserPersistance(IFormatter& AFormateur, TypeClasseFormatSerialisation) final {
        LireValeursPersistance(AFormateur);
    }
    void SerialiserRollbackTransaction(IFormatter& AFormateur, TypeClasseFormatSerialisation) final {
        EcrireValeursRollback(AFormateur);
    }
    void DeserialiserRollbackTransaction(IFormatter& AFormateur, TypeClasseFormatSerialisation) final {
        LireValeursRollback(AFormateur);
    }

protected:
    ~TParametresBase() override = default;

private:
    TRef<IBaseTrans> FBaseTrans;
    TDictionnaireExtensions* FExtensions = nullptr;
    TRef<IChiffreurBase> FChiffreurBase;
    TRef<IPersistanceParametresBase> FPersistance;
    TPublisherBaseXi* FPublisher = nullptr;
};

// A block's values as one transaction level first saw them (rollback format, binary, UTF-8).
class TInfosRollbackParametresBase : public TInfosTransactionSupplementaire {
public:
    TInfosRollbackParametresBase(std::string ANom, TParametresBase* AParametres);

    // Writes the block's current values.
    void SerialiserParametres();
    // Puts the block back as it was saved.
    void Rollback(TypeCasSimuRollback AEtaitSimulation) override;

    TParametresBase* Parametres() const noexcept { return FParametres.Get(); }
    TBinaryFormatter& Formateur() noexcept { return *FFormateur; }

private:
    TRef<TParametresBase> FParametres;
    std::unique_ptr<TBinaryFormatter> FFormateur;
};

} // namespace qv
