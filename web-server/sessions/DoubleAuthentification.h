#pragma once
// The identification of a delegated authentication, method after method: a primary search by the
// provider's unique identifier, then, when it finds no account for that identifier, the secondary
// methods in turn. The double-authentication method finds nobody itself: it asks the user to
// authenticate again under the login the provider sent in an attribute.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "web-server/sessions/ResultatsIdentification.h"

#include <string>
#include <utility>
#include <vector>

namespace qv {

inline constexpr const char* SRechercheIdentifiantUniqueSansResultat =
    "La recherche par identifiant unique DOIT retourner un résultat";
inline constexpr const char* SRechercheSecondaireSansResultat = "La recherche secondaires DOIT retourner un résultat";
inline constexpr const char* CNomAttributLoginParDefaut = "NameId";

// What the identity provider returned: named attributes, each with its values, in their order.
struct TypeAttributsIdentification {
    std::vector<std::pair<std::string, std::vector<std::string>>> Attributs;

    // Null when the provider sent no attribute of that name.
    const std::vector<std::string>* Valeurs(const std::string& ANom) const;
};

struct IMethodeIdentification : virtual IInterface {
    QV_INTERFACE("{0F8B3D6E-9A21-4C74-B3E5-D7C41A2F6089}");
    // Never null.
    virtual TRef<IResultatIdentification> IdentifierParMethode(const TypeAttributsIdentification& AInformations,
                                                               IInterface* AContexte) = 0;
};

// Attaches the provider's identifier to the user a secondary method found.
struct IRapprochementIdentite : virtual IInterface {
    QV_INTERFACE("{A7D2E5F8-1B4C-4093-86FA-2E9C5B7D0314}");
    virtual void RapprocherIdentite(IResultatIdentification* AResultat) = 0;
};

struct IGestionnaireIdentification : virtual IInterface {
    QV_INTERFACE("{C35E9A71-8D0F-42B6-A4C8-5F1B7E2D9063}");
    virtual TRef<IResultatIdentification> Identifier(const TypeAttributsIdentification& AInformations,
                                                     IInterface* AContexte) = 0;
    virtual TRef<IResultatIdentification> IdentifierUtilisateur(const TypeAttributsIdentification& AInformations,
                                                                IInterface* AContexte) = 0;
};

class TMethodeIdentificationDoubleAuth : public TImplemente<TObjetInterfacable, IMethodeIdentification> {
public:
    // An empty name reads CNomAttributLoginParDefaut.
    explicit TMethodeIdentificationDoubleAuth(std::string ANomAttribut);

    // A double-authentication result whose login is the attribute's only value; empty when the
    // attribute is missing or has several values.
    TRef<IResultatIdentification> IdentifierParMethode(const TypeAttributsIdentification& AInformations,
                                                       IInterface* AContexte) override;
    const std::string& NomAttribut() const noexcept { return FNomAttribut; }

protected:
    ~TMethodeIdentificationDoubleAuth() override = default;

private:
    const std::string FNomAttribut;
};

class TGestionnaireIdentification : public TImplemente<TObjetInterfacable, IGestionnaireIdentification> {
public:
    TGestionnaireIdentification(TRef<IMethodeIdentification> AMethodePrincipale,
                                std::vector<TRef<IMethodeIdentification>> AMethodesSecondaires,
                                TRef<IRapprochementIdentite> ARapprochement);

    // ENotImplemented: the calendar manager provides it.
    TRef<IResultatIdentification> Identifier(const TypeAttributsIdentification& AInformations,
                                             IInterface* AContexte) override;
    // The primary result unless it is a failure eCAS_AucunTrouve_IdCAS_sansSAML; then the first
    // secondary method that does not fail gives the result, which the reconciliation is told of,
    // and when all fail the last failure is returned.
    TRef<IResultatIdentification> IdentifierUtilisateur(const TypeAttributsIdentification& AInformations,
                                                        IInterface* AContexte) override;

protected:
    ~TGestionnaireIdentification() override = default;

private:
    const TRef<IMethodeIdentification> FMethodePrincipale;
    const std::vector<TRef<IMethodeIdentification>> FMethodesSecondaires;
    const TRef<IRapprochementIdentite> FRapprochement;
};

} // namespace qv
