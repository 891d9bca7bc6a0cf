#pragma once
// Progress of long operations: the working code drives an IProgression, and a display factory
// (a local display, or one reached through notifications) shows it. Values reach the display at
// most once every 250 ms, except the bounds, which always go at once.
//
//   TRef<IFabriqueProgression> f = CreerFabriqueProgression(affichage);
//   TRef<IProgression> p = f->CreerProgression({QVPOAvecInterruption}, "Export");
//   p->Afficher();
//   for (...) { p->Avancer(1); if (p->EstInterrompu()) break; }
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace qv {

enum TQVPatienceOption : uint8_t {
    QVPOAvecInterruption = 0, // the user may interrupt
    QVPOInfinie = 1,          // no bounds
    QVPODecroissant = 2,      // counts down
    // Display choices, passed on to the factory.
    QVPOInfoSecondaire = 3,
    QVPOPourcentageProgression = 4,
    QVPOChiffreProgression = 5,
    QVPOAfficherRestant = 6,
    QVPOForcerProcessMessage = 7,
};

// A set of TQVPatienceOption in one byte (bit n = option n).
class TQVPatienceOptions {
public:
    constexpr TQVPatienceOptions() noexcept = default;
    constexpr TQVPatienceOptions(std::initializer_list<TQVPatienceOption> AOptions) noexcept {
        for (TQVPatienceOption o : AOptions)
            Inclure(o);
    }
    static constexpr TQVPatienceOptions DepuisOctet(uint8_t AOctet) noexcept {
        TQVPatienceOptions r;
        r.FBits = AOctet;
        return r;
    }
    constexpr bool Contient(TQVPatienceOption AOption) const noexcept { return (FBits >> AOption) & 1u; }
    constexpr void Inclure(TQVPatienceOption AOption) noexcept {
        FBits = static_cast<uint8_t>(FBits | (1u << AOption));
    }
    constexpr void Exclure(TQVPatienceOption AOption) noexcept {
        FBits = static_cast<uint8_t>(FBits & ~(1u << AOption));
    }
    constexpr uint8_t Valeur() const noexcept { return FBits; }
    friend constexpr bool operator==(TQVPatienceOptions, TQVPatienceOptions) noexcept = default;

private:
    uint8_t FBits = 0;
};

// A rectangle of the screen, in pixels.
struct TRectEcran {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    friend constexpr bool operator==(const TRectEcran&, const TRectEcran&) noexcept = default;
};

// The display side. Each progress is known by the identifier given to Instancier.
struct IFabriqueProgressionAsync : virtual IInterface {
    QV_INTERFACE("{894EF628-A664-48B0-9B11-8D16CFE8ECC8}");
    virtual void Instancier(const TGuid& AIdentifiant, TQVPatienceOptions AOptions,
                            const std::string& ACaption) = 0;
    virtual void Liberer(const TGuid& AIdentifiant) = 0;
    virtual void Afficher(const TGuid& AIdentifiant) = 0;
    virtual void Masquer(const TGuid& AIdentifiant) = 0;
    virtual void SetChangeTitre(const TGuid& AIdentifiant, const std::string& ATexte) = 0;
    virtual void SetTexteInfo(const TGuid& AIdentifiant, const std::string& ATexte) = 0;
    virtual void SetValeur(const TGuid& AIdentifiant, int32_t AValeur) = 0;
    virtual void SetValeurMin(const TGuid& AIdentifiant, int32_t AValeurMin) = 0;
    virtual void SetValeurMax(const TGuid& AIdentifiant, int32_t AValeurMax) = 0;
    virtual void SetOptions(const TGuid& AIdentifiant, TQVPatienceOptions AOptions) = 0;
};

// A display in this process: the user can interrupt, and it tells where the progress is shown.
struct IFabriqueProgressionAsyncLocale : IFabriqueProgressionAsync {
    QV_INTERFACE("{A16925AC-5AF5-4EB9-A1DC-C386ED34862B}");
    virtual bool Interruption(const TGuid& AIdentifiant) = 0;
    virtual void NettoyerInterruption(const TGuid& AIdentifiant) = 0;
    virtual TRectEcran GetScreenRect(const TGuid& AIdentifiant) = 0;
};

// The working side. Driven by one thread; what the factory raises reaches the caller.
struct IProgression : virtual IInterface {
    QV_INTERFACE("{6690DAC9-3298-4B0B-85A8-3BD4688EC613}");
    // True only while shown on a local display whose user asked for the interruption.
    virtual bool EstInterrompu() = 0;
    virtual void NettoyerInterruption() = 0;
    virtual void SetTitre(const std::string& ATexte) = 0;
    virtual void SetTexteInfo(const std::string& ATexte) = 0;
    virtual int32_t GetValeur() = 0;
    // Clamped to the bounds (unless QVPOInfinie); sent at most every 250 ms, a bound at once.
    virtual void SetValeur(int32_t AValeur) = 0;
    // 0 with QVPOInfinie.
    virtual int32_t GetValeurMin() = 0;
    virtual void SetValeurMin(int32_t AValeurMin) = 0;
    // The largest value with QVPOInfinie.
    virtual int32_t GetValeurMax() = 0;
    virtual void SetValeurMax(int32_t AValeurMax) = 0;
    // Moves the value by Pas, downwards with QVPODecroissant.
    virtual void Avancer(int32_t Pas) = 0;
    virtual TQVPatienceOptions GetOptions() = 0;
    virtual void SetOptions(TQVPatienceOptions AOptions) = 0;
    virtual bool EstAffiche() = 0;
    // An empty rectangle without a local display.
    virtual TRectEcran GetScreenRect() = 0;
    virtual void Afficher() = 0;
    virtual void Masquer() = 0;
};

struct IFabriqueProgression : virtual IInterface {
    QV_INTERFACE("{33FEF2AC-6559-4444-9872-F302E9D9EC63}");
    virtual TRef<IFabriqueProgressionAsync> GetFabriqueAsync() = 0;
    virtual TRef<IProgression> CreerProgression(TQVPatienceOptions AOptions, const std::string& ACaption) = 0;
};

// Shortest delay between two values sent to the display.
inline constexpr int64_t CDelaiEnvoiProgression = 250;

class TProgressionFabriqueAsync : public TImplemente<TObjetInterfacable, IProgression> {
public:
    // Without a local display QVPOAvecInterruption is dropped; then the factory's Instancier.
    TProgressionFabriqueAsync(TRef<IFabriqueProgressionAsync> AFabrique, TQVPatienceOptions AOptions,
                              const std::string& ACaption,
                              TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes);

    bool EstInterrompu() override;
    void NettoyerInterruption() override;
    void SetTitre(const std::string& ATexte) override;
    void SetTexteInfo(const std::string& ATexte) override;
    int32_t GetValeur() override { return FValeur; }
    void SetValeur(int32_t AValeur) override;
    int32_t GetValeurMin() override;
    void SetValeurMin(int32_t AValeurMin) override;
    int32_t GetValeurMax() override;
    void SetValeurMax(int32_t AValeurMax) override;
    void Avancer(int32_t Pas) override;
    TQVPatienceOptions GetOptions() override { return FOptions; }
    void SetOptions(TQVPatienceOptions AOptions) override;
    bool EstAffiche() override { return FAffiche; }
    TRectEcran GetScreenRect() override;
    void Afficher() override;
    void Masquer() override;

    const TGuid& Identifiant() const noexcept { return FIdentifiant; }

protected:
    // The factory's Liberer (what it raises is ignored).
    ~TProgressionFabriqueAsync() override;

private:
    TGuid FIdentifiant;
    TRef<IFabriqueProgressionAsync> FFabrique;
    TRef<IFabriqueProgressionAsyncLocale> FFabriqueLocale;
    TLectureCompteurMillisecondes FCompteur;
    int64_t FProchainEnvoi = 0;
    int32_t FValeur = 0;
    int32_t FDerniereValeurEnvoyee = 0;
    int32_t FValeurMin = 0;
    int32_t FValeurMax = 100;
    TQVPatienceOptions FOptions;
    bool FAffiche = false;
};

class TFabriqueProgression : public TImplemente<TObjetInterfacable, IFabriqueProgression> {
public:
    explicit TFabriqueProgression(TRef<IFabriqueProgressionAsync> AFabrique,
                                  TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes)
        : FFabrique(std::move(AFabrique)), FCompteur(ACompteur) {}
    TRef<IFabriqueProgressionAsync> GetFabriqueAsync() override { return FFabrique; }
    TRef<IProgression> CreerProgression(TQVPatienceOptions AOptions, const std::string& ACaption) override;

protected:
    ~TFabriqueProgression() override = default;

private:
    TRef<IFabriqueProgressionAsync> FFabrique;
    TLectureCompteurMillisecondes FCompteur;
};

TRef<IFabriqueProgression> CreerFabriqueProgression(TRef<IFabriqueProgressionAsync> AFabrique);
TRef<IProgression> CreerProgressionFabriqueAsync(TRef<IFabriqueProgressionAsync> AFabrique,
                                                 TQVPatienceOptions AOptions, const std::string& ACaption);

} // namespace qv
