#pragma once
// The two paths of a remote call over a service description. Calling: a proxy class of the
// interface turns each call into the bytes of its inputs (declaration order), hands them to its
// sending function and reads the outputs back from the reply (reverse order, the result being the
// first parameter). Serving: the bytes of a call are read into containers, the method is replayed
// on the implementation and the outputs are written in reverse order.
//
//   class TProxyCalcul : public TProxyAppelant<ICalcul> {
//   public:
//       using TProxyAppelant::TProxyAppelant;
//       int32_t Somme(int32_t A, double B) override { return Appeler<&ICalcul::Somme>(A, B); }
//   };
#include "CommunProduits/base/DescriptionServices.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/communication/ReponsesServicesInvocables.h"

#include <functional>
#include <memory>
#include <span>
#include <tuple>
#include <vector>

namespace qv {

inline constexpr const char* SOptionsSecuriteInattendues =
    "Accès refusé, les options de sécurité de communication n'ont pas les valeurs attendues.";
inline constexpr const char* SInvocationDistanteInterdite =
    "L'invocation à distance n'est pas autorisée pour ce type de service";
// Flag bits an incoming call may carry whatever the description says.
inline constexpr uint32_t AutorisationsNonComparees = 0x181090;

// The serving path: the outputs' bytes of method AIndiceMethode run on ACible with the inputs'
// bytes AParametres. The flags are checked against the description's before anything is read:
// the call is authorised from what this side declared, not from what the message claims.
std::vector<uint8_t> InvoquerServiceGenerique(IInfoServiceInvocable& ADescription, IInterface* ACible,
                                              int32_t AIndiceMethode, IContexteSerialisation* AContexte,
                                              std::span<const uint8_t> AParametres, uint32_t AAutorisations,
                                              IJournalInvocationsServices* AJournal = nullptr,
                                              TypeClasseFormatSerialisation AFormat = nullptr);

// Sends the input bytes of a call and returns the reply's output bytes; raises what the remote
// side raised.
using TEnvoiAppel =
    std::function<std::vector<uint8_t>(int32_t AIndiceMethode, std::vector<uint8_t> AParametres, uint32_t AAutorisations)>;

class TConteneursAppel;
// Hands the containers of a call, inputs filled, to whatever serves it in this process; the outputs
// are read back from the same containers (a multicast invoker replays the call on each subscriber).
using TRelaisAppel = std::function<void(int32_t AIndiceMethode, const TConteneursAppel& AConteneurs)>;

// The containers of one call, released (values freed) whatever happens.
class TConteneursAppel {
public:
    explicit TConteneursAppel(const TInfoMethodeServiceInvocable& AMethode)
        : FMethode(AMethode), FConteneurs(AMethode.CreerConteneurs()) {
        FBruts.reserve(FConteneurs.size());
        for (auto& c : FConteneurs)
            FBruts.push_back(c.get());
    }
    TConteneursAppel(const TConteneursAppel&) = delete;
    TConteneursAppel& operator=(const TConteneursAppel&) = delete;
    ~TConteneursAppel() { FMethode.LibererConteneurs(FConteneurs, true); }
    TConteneurParametre& operator[](int32_t AIndice) const { return *FBruts[static_cast<size_t>(AIndice)]; }
    TConteneurParametre* const* Donnees() const noexcept { return FBruts.data(); }
    const TInfoMethodeServiceInvocable& GetMethode() const noexcept { return FMethode; }

    // The inputs in order.
    std::vector<uint8_t> EcrireEntrees(IContexteSerialisation* AContexte, TypeClasseFormatSerialisation AFormat) const;
    // The outputs from the last parameter to the first.
    void LireSorties(std::span<const uint8_t> AOctets, IContexteSerialisation* AContexte,
                     TypeClasseFormatSerialisation AFormat) const;
    void LireEntrees(std::span<const uint8_t> AOctets, IContexteSerialisation* AContexte,
                     TypeClasseFormatSerialisation AFormat) const;
    std::vector<uint8_t> EcrireSorties(IContexteSerialisation* AContexte, TypeClasseFormatSerialisation AFormat) const;

private:
    const TInfoMethodeServiceInvocable& FMethode;
    std::vector<std::unique_ptr<TConteneurParametre>> FConteneurs;
    std::vector<TConteneurParametre*> FBruts;
};

// The method number of member function M in the declaration of I: 3 + its position.
template <class I> int32_t IndiceMethodeDeclaree(const void* ACle) {
    const auto& methodes = InfoTypeInterface<I>().Methodes;
    for (size_t k = 0; k < methodes.size(); ++k)
        if (methodes[k].Cle == ACle)
            return static_cast<int32_t>(k) + 3;
    throw Exception("Méthode non déclarée dans le service invocable");
}

template <class I> class TProxyAppelant : public TImplemente<TObjetInterfacable, I> {
public:
    // ADescription: the interface's description as this side holds it (built here or received).
    TProxyAppelant(TRef<IInfoServiceInvocable> ADescription, TEnvoiAppel AEnvoi,
                   TRef<IContexteSerialisation> AContexte = {}, TypeClasseFormatSerialisation AFormat = nullptr)
        : TImplemente<TObjetInterfacable, I>(true), FDescription(std::move(ADescription)), FEnvoi(std::move(AEnvoi)),
          FContexte(std::move(AContexte)), FFormat(AFormat) {}
    // Calls handed over in their containers, without bytes.
    TProxyAppelant(TRef<IInfoServiceInvocable> ADescription, TRelaisAppel ARelais)
        : TImplemente<TObjetInterfacable, I>(true), FDescription(std::move(ADescription)), FRelais(std::move(ARelais)),
          FFormat(nullptr) {}

protected:
    template <auto M, class... A> auto Appeler(A&&... AArguments) {
        using S = detail::TSignatureMethode<decltype(M)>;
        using R = typename S::Resultat;
        static const int32_t indice = IndiceMethodeDeclaree<I>(&CleMethode<M>);
        TInfoMethodeServiceInvocable& m = FDescription->GetMethode(indice);
        TConteneursAppel conteneurs(m);
        constexpr int32_t decalage = std::is_void_v<R> ? 0 : 1;
        auto arguments = std::forward_as_tuple(AArguments...);
        [&]<size_t... K>(std::index_sequence<K...>) {
            (Entrer<std::tuple_element_t<K, typename S::Parametres>>(
                 m.GetParametre(static_cast<int32_t>(K) + decalage), conteneurs[static_cast<int32_t>(K) + decalage],
                 std::get<K>(arguments)),
             ...);
        }(std::index_sequence_for<A...>{});
        if (FRelais) {
            FRelais(indice, conteneurs);
        } else {
            std::vector<uint8_t> requete = conteneurs.EcrireEntrees(FContexte.Get(), FFormat);
            std::vector<uint8_t> reponse = FEnvoi(
                indice, std::move(requete),
                static_cast<uint32_t>(FDescription->GetAutorisationsSpeciales() | m.GetAutorisationsSpeciales()));
            conteneurs.LireSorties(reponse, FContexte.Get(), FFormat);
        }
        [&]<size_t... K>(std::index_sequence<K...>) {
            (Sortir<std::tuple_element_t<K, typename S::Parametres>>(conteneurs[static_cast<int32_t>(K) + decalage],
                                                                     std::get<K>(arguments)),
             ...);
        }(std::index_sequence_for<A...>{});
        if constexpr (!std::is_void_v<R>)
            return TValeurModele<std::remove_cv_t<R>>::Lire(conteneurs[0].GetAdresseValeur());
    }

private:
    template <class P, class A>
    static void Entrer(const TInfoParametreServiceInvocable& AParametre, TConteneurParametre& AConteneur, A& AValeur) {
        using V = std::remove_cvref_t<P>;
        if (!AParametre.GetModes().Contient(mpEntrant))
            return;
        if constexpr (detail::EstSpan<V>::value)
            TValeurModele<V>::EcrireConteneur(AConteneur, AValeur);
        else
            TValeurModele<V>::Ecrire(AConteneur.GetAdresseValeur(), AValeur);
    }
    template <class P, class A> static void Sortir(TConteneurParametre& AConteneur, A& AValeur) {
        using V = std::remove_cvref_t<P>;
        if constexpr (detail::EstSpan<V>::value) {
            if constexpr (!std::is_const_v<typename detail::EstSpan<V>::Element>)
                TValeurModele<V>::LireVers(AConteneur.GetAdresseValeur(), AValeur);
        } else if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>)
            AValeur = TValeurModele<V>::Lire(AConteneur.GetAdresseValeur());
    }

    TRef<IInfoServiceInvocable> FDescription;
    TEnvoiAppel FEnvoi;
    TRelaisAppel FRelais;
    TRef<IContexteSerialisation> FContexte;
    TypeClasseFormatSerialisation FFormat;
};

} // namespace qv
