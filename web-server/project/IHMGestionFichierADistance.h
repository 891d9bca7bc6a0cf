#pragma once
// The user interface of base-file management (reading, saving under another name, unpacking,
// copying) as the server offers it: the user sits at the administration program, so progress goes
// there through the progress factory given, and an error travels back to it as an exception.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Progression.h"

#include <cstdint>
#include <string>

namespace qv {

struct IIHMGestionFichier : virtual IInterface {
    QV_INTERFACE("{C03747A9-F350-479C-AA13-7C97AA4358B4}");
    // Null when there is nothing to show it on.
    virtual TRef<IProgression> CreerProgression(const std::string& AValeur, TQVPatienceOptions AOption) = 0;
    virtual intptr_t GetParentAffichage() = 0;
    virtual void AfficherErreur(const std::string& AMessage, const std::string& ATitre) = 0;
    virtual bool ChoisirFichierALire(std::string& AFichier) = 0;
    virtual bool ChoisirFichierAEnregistrer(std::string& AFichier) = 0;
};

class TIHMGestionFichierADistance : public TImplemente<TObjetInterfacable, IIHMGestionFichier> {
public:
    // AFabriqueProgression may be none.
    explicit TIHMGestionFichierADistance(TRef<IFabriqueProgression> AFabriqueProgression)
        : FabriqueProgression(std::move(AFabriqueProgression)) {}

    // The factory's indicator, already shown; null without factory or when it gives none.
    TRef<IProgression> CreerProgression(const std::string& AValeur, TQVPatienceOptions AOption) override;
    // No window here.
    intptr_t GetParentAffichage() override { return 0; }
    // Always raises EExceptionGestionFichierADistance (AMessage, ATitre): the caller shows it.
    [[noreturn]] void AfficherErreur(const std::string& AMessage, const std::string& ATitre) override;
    // No one to ask: an empty name, accepted.
    bool ChoisirFichierALire(std::string& AFichier) override;
    bool ChoisirFichierAEnregistrer(std::string& AFichier) override;

    const TRef<IFabriqueProgression> FabriqueProgression;

protected:
    ~TIHMGestionFichierADistance() override = default;
};

} // namespace qv
