#include "Halvane/application/DelegationsPublication.h"

#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/JournalException.h"
#include "CommunProduits/communication/Interlocuteurs.h"
#include "web-server/core/InterfacesServeurHttp.h"

namespace qv {

namespace {

constexpr uint32_t CRoleServeurDonnees = 2;
constexpr uint32_t CRoleClientDonnees = 1;
constexpr int32_t CStatutHistorique = 2;

} // namespace

TypeModesAuthentificationPontrel VerifierDelegations(IGestionDelegationDAuthentification& AGestion,
                                                     bool ALeverSurErreur, const TJournauxDelegations& AJournaux) {
    TypeModesAuthentificationPontrel modes;
    bool une = false;
    for (const TRef<IParametresDelegationAuthentification>& p : AGestion.GetParametres()) {
        if (!p || !p->GetActif())
            continue;
        if (p->GetLoginDirect())
            modes.Inclure(MAPN_Vantrel);
        try {
            AGestion.InstancierDelegation(*p, dcLeger);
        } catch (const Exception& e) {
            if (ALeverSurErreur)
                throw;
            JournaliserExceptionGlobale(e, "Vérification délégations sur publication auto");
            if (AJournaux.Application)
                AJournaux.Application->TracerFormat("Echec vérification délégations (%s) sur publication auto",
                                                    {e.Message()});
            if (AJournaux.Admin)
                AJournaux.Admin->AjouterEvenement({"HIST"}, CStatutHistorique,
                                                  Formater("Délégation authentification ignorée \"%s\" : %s",
                                                           {p->GetNom(), e.Message()}));
            continue;
        }
        une = true;
        switch (p->GetGenre()) {
        case daCAS:
            modes.Inclure(MAPN_Cas);
            break;
        case daWsFed:
            modes.Inclure(MAPN_WsFed);
            break;
        case daSAML:
            modes.Inclure(MAPN_Saml);
            break;
        default:
            break;
        }
    }
    if (!une) {
        modes = {MAPN_Vantrel};
    }
    return modes;
}

TInterlocuteur* TServeurDonneesPublication::ServeurDonnees() const {
    if (!InterlocuteurPublie)
        return nullptr;
    if (TInterlocuteur* s = InterlocuteurPublie(CRoleServeurDonnees))
        return s;
    TInterlocuteur* client = InterlocuteurPublie(CRoleClientDonnees);
    return client ? GetInterlocuteurDeRole(client, CRoleServeurDonnees).Get() : nullptr;
}

void TServeurDonneesPublication::NotifierPublication(const std::string& AUrlPublique,
                                                     TypeModesAuthentificationPontrel AModes,
                                                     const TypePersonnalisationsURLEspace& APersonnalisations) const {
    try {
        if (TInterlocuteur* s = ServeurDonnees(); s && ServiceInfos)
            if (const TRef<IServiceInfosPontrel> service = ServiceInfos(*s))
                service->NotifierPublicationPontrel(AUrlPublique, AModes, APersonnalisations);
    } catch (...) {
    }
}

void TServeurDonneesPublication::NotifierArret() const {
    try {
        TInterlocuteur* s = ServeurDonnees();
        TInterlocuteur* client = InterlocuteurPublie ? InterlocuteurPublie(CRoleClientDonnees) : nullptr;
        if (s && (!client || client->EstActif()) && ServiceInfos)
            if (const TRef<IServiceInfosPontrel> service = ServiceInfos(*s))
                service->NotifierDePublication();
    } catch (...) {
    }
}

} // namespace qv

namespace qv {

void TRepublicationSurModificationDelegations::SurModification() {
    if (!FGestion->GetPublie())
        return;
    FEcheance = FCompteur() + CDelaiRepublicationMs;
    FActive = true;
}

void TRepublicationSurModificationDelegations::Executer() {
    if (!FActive || FCompteur() < FEcheance)
        return;
    FActive = false;
    if (!FGestion->GetPublie())
        return;
    FGestion->Arreter(COrigineArretRePublication);
    FGestion->Publier(true);
}

} // namespace qv
