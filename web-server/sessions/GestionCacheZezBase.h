#pragma once
// The base cache for reconnection, as the application runs it: after each load of a base received
// from the data server its cache is written (the file, or memory while the connection is being
// re-established); at the next connection the cache gives the data server the fingerprints of what
// the server already holds, and the full stream is rebuilt from the minimal one it answers. A cache
// that does not read is ignored: the whole base is asked for and the cache written again.
#include "CommunProduits/communication/RetablissementConnexion.h"
#include "CommunProduits/data/ZezBase.h"
#include "web-server/sessions/CacheZezBase.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* SEcritureCacheEnCours = "Ecriture du cache en cours";

// The in-memory copy kept while the connection is re-established; owned by the mode's objects.
class TFluxCacheZezBase {
public:
    TFluxCacheZezBase(std::vector<uint8_t> AFluxBase, std::vector<uint8_t> AFluxDefinitionBlocs)
        : FFluxBase(std::move(AFluxBase)), FFluxDefinitionBlocs(std::move(AFluxDefinitionBlocs)) {}
    const std::vector<uint8_t>& GetFluxBase() const noexcept { return FFluxBase; }
    const std::vector<uint8_t>& GetFluxDefinitionBlocs() const noexcept { return FFluxDefinitionBlocs; }

private:
    std::vector<uint8_t> FFluxBase;
    std::vector<uint8_t> FFluxDefinitionBlocs;
};

struct IGestionCacheZezBase : virtual IInterface {
    QV_INTERFACE("{CD14FF61-FE97-40BB-A1E3-F0A3C7102417}");
    virtual bool ChargerCache(const std::string& ANomBase, TypeCacheZezBaseCharge& ACharge) = 0;
    // Empty when the full stream cannot be rebuilt.
    virtual std::vector<uint8_t> ReconstituerFluxComplet(std::span<const uint8_t> AFluxMinimal,
                                                         TypeCacheZezBaseCharge& ACharge) = 0;
    // Subscribes to the base's events and prepares the content cipher.
    virtual void PreparerCache(TZezBase& ABase) = 0;
    virtual void EcrireCache(TZezBase& ABase) = 0;
    virtual std::string GetNomFichierCache(TZezBase& ABase) = 0;
};

struct TypeCreationGestionCacheZezBase {
    // The application's data folder; the cache lives in its "Cache" folder.
    std::string DossierDonnees;
    TRef<IListeZezFormatterClass> ClassesFormateurs;
    // The base file's extension, with its dot.
    std::string Extension;
    TRef<IFournisseurChiffreurAESDepuisRSA> FournisseurChiffreur;
    // The number of the cache's file name (the identity of the connected session).
    uint8_t Numero = 0;
    // The application-wide switch that turns the cache off.
    std::function<bool()> CacheDesactive;
    // Runs the writing inside a progress item; none: written directly.
    std::function<void(const std::string& ALibelle, const std::function<void()>& AEcriture)> Progression;
};

class TGestionCacheZezBase : public TImplemente<TObjetInterfacable, IGestionCacheZezBase> {
public:
    explicit TGestionCacheZezBase(TypeCreationGestionCacheZezBase ACreation);

    bool ChargerCache(const std::string& ANomBase, TypeCacheZezBaseCharge& ACharge) override;
    std::vector<uint8_t> ReconstituerFluxComplet(std::span<const uint8_t> AFluxMinimal,
                                                 TypeCacheZezBaseCharge& ACharge) override;
    void PreparerCache(TZezBase& ABase) override;
    void EcrireCache(TZezBase& ABase) override;
    std::string GetNomFichierCache(TZezBase& ABase) override;

    // The re-establishment mode: the cache lives in the mode's objects, or back in its file.
    void SetCacheMemoire(TRef<IInfosRetablissementConnexion> AInfos) noexcept { FCacheMemoire = std::move(AInfos); }
    bool ChiffrementPrepare() const noexcept { return static_cast<bool>(FInfos.Chiffreur); }
    // The base's name in the cache's file name: its file's name without folder nor extension.
    static std::string NomBase(TZezBase& ABase);

protected:
    ~TGestionCacheZezBase() override;

private:
    void SurEvenementBase(TZezBase* ABase, TypeEvenementZezBase AEvenement);
    TEvenementZezBase::Invocateur::TCallback Abonnement();
    bool Desactive() const { return FCreation.CacheDesactive && FCreation.CacheDesactive(); }

    TypeCreationGestionCacheZezBase FCreation;
    TypeInfosChiffrementCacheZezBase FInfos;
    // Set while the connection is re-established: the cache lives among the mode's objects.
    TRef<IInfosRetablissementConnexion> FCacheMemoire;
    // The bases whose events it follows.
    std::vector<TZezBase*> FBases;
};

// Follows the connection re-establishment mode for the cache.
class TAbonneRCCacheZezBase : public TImplemente<TObjetInterfacable, IAbonneGestionRetablissementConnexion_> {
public:
    explicit TAbonneRCCacheZezBase(TRef<TGestionCacheZezBase> ACache) : FCache(std::move(ACache)) {}
    void SurEntreeModeRetablissementConnexion(TRef<IInfosRetablissementConnexion> AInfos, int32_t ANbMaxSecondes) override;
    void SurSortieModeRetablissementConnexion(TypeRaisonSortieModeRetablissementConnexion ARaison,
                                              TRef<IInfosRetablissementConnexion> AInfos) override;

private:
    TRef<TGestionCacheZezBase> FCache;
};

} // namespace qv
