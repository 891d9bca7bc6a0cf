#include "CommunProduits/communication/GestionnaireInterlocuteurs.h"

#include "CommunProduits/base/DictionnaireExtensions.h"

#include <utility>

namespace qv {

TGestionnaireInterlocuteurs::~TGestionnaireInterlocuteurs() {
    try {
        ViderInterlocuteursPublies();
    } catch (...) {
    }
}

void TGestionnaireInterlocuteurs::Publier(TInterlocuteur* AInterlocuteur) {
    if (!AInterlocuteur)
        return;
    for (const TRef<TInterlocuteur>& p : FPublies)
        if (p->GetRoles() & AInterlocuteur->GetRoles())
            throw Exception(SRolePartageInterlocuteursPublies);
    FPublies.emplace_back(AInterlocuteur);
}

TRef<TInterlocuteur> TGestionnaireInterlocuteurs::GetInterlocuteurPublie(uint32_t ARoles) {
    for (const TRef<TInterlocuteur>& p : FPublies)
        if (p->GetRoles() & ARoles)
            return p;
    return {};
}

void TGestionnaireInterlocuteurs::ViderInterlocuteursPublies() {
    std::vector<TRef<TInterlocuteur>> publies = std::exchange(FPublies, {});
    for (const TRef<TInterlocuteur>& p : publies)
        p->Fermer();
}

TRef<IGestionnaireInterlocuteurs> TryGetGestionnaireInterlocuteurs() {
    return TSingletonDictionnaireExtensions::Get<IGestionnaireInterlocuteurs>(true);
}

TRef<TInterlocuteur> TryGetInterlocuteurDeRole(uint32_t ARoles) {
    TRef<IGestionnaireInterlocuteurs> g = TryGetGestionnaireInterlocuteurs();
    return g ? g->GetInterlocuteurPublie(ARoles) : TRef<TInterlocuteur>();
}

TRef<TInterlocuteur> ExigerInterlocuteurPublieDeRole(uint32_t ARoles) {
    TRef<TInterlocuteur> p = TryGetInterlocuteurDeRole(ARoles);
    if (!p)
        throw Exception(SInterlocuteurNonTrouve);
    return p;
}

TRef<TInterlocuteur> TryGetInterlocuteurDeRoleViaRelais(uint32_t ARoles, uint32_t ARolesRelais) {
    if (TRef<TInterlocuteur> p = TryGetInterlocuteurDeRole(ARoles))
        return p;
    return GetInterlocuteurDeRole(TryGetInterlocuteurDeRole(ARolesRelais).Get(), ARoles);
}

TRef<TInterlocuteur> GetInterlocuteurDeRoleViaRelais(uint32_t ARoles, uint32_t ARolesRelais) {
    TRef<TInterlocuteur> p = TryGetInterlocuteurDeRoleViaRelais(ARoles, ARolesRelais);
    if (!p)
        throw Exception(SInterlocuteurNonTrouve);
    return p;
}

std::string LibelleStatutConnexion(TypeStatutConnexion AStatut) {
    switch (AStatut) {
    case AutoriseModif:
    case AutoriseModifRestreinte:
        return "Connecté en modification";
    case AutoriseConsult:
        return "Connecté en consultation";
    case DemandeModif:
        return "Demande de connexion en modification";
    case DemandeModifRestreinte:
        return "Demande de connexion en modification restreinte";
    case DemandeConsult:
        return "Demande de connexion en consultation";
    case NonAutorise:
    case DemandeInvite:
    case DemandeAdmin:
        return "Connexion en cours";
    case DemandeAutomatique:
        return "Connexion automatique en cours";
    }
    return {};
}

} // namespace qv
