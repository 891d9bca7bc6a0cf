#include "CommunProduits/communication/InformationsMachineAEtats.h"

#include <cmath>

namespace qv {

namespace {

int64_t MinutesEnMs(double AMinutes) {
    return static_cast<int64_t>(std::llround(AMinutes * 60000.0));
}

} // namespace

TInformationsMachineAEtats::TInformationsMachineAEtats(bool AAvecAbonnes, TLectureCompteurMillisecondes ACompteur)
    : TImplemente(true), FCompteur(ACompteur ? ACompteur : LireCompteurMillisecondes) {
    if (AAvecAbonnes) {
        DeclarerProxyAppelant<IAbonneGestionRetablissementConnexion_, TProxyAbonneGestionRetablissementConnexion>();
        FInvocateur = CreerInvocateurMultiple<IAbonneGestionRetablissementConnexion_>(geiPoursuivre);
    }
}

void TInformationsMachineAEtats::DebuterPeriode() {
    FDebutAttente = FDerniereTentative = FCompteur();
}

void TInformationsMachineAEtats::SetConnexionDemandee(bool AValeur) {
    FConnexionDemandee = AValeur;
    if (AValeur)
        DebuterPeriode();
}

void TInformationsMachineAEtats::EntrerModeRetablissement(int32_t ANbMaxSecondes, bool AIndicateur) {
    if (FInfosRetablissement)
        return;
    auto infos = Creer<TInfosRetablissementConnexion>();
    FInfosRetablissement = TRef<IInfosRetablissementConnexion>(infos.Get());
    DebuterPeriode();
    if (FInvocateur)
        if (auto d = Diffuseur<IAbonneGestionRetablissementConnexion_>(*FInvocateur))
            d->SurEntreeModeRetablissementConnexion(FInfosRetablissement, ANbMaxSecondes);
    FIndicateurEntreeMode = AIndicateur;
}

void TInformationsMachineAEtats::SortirModeRetablissement(TypeRaisonSortieModeRetablissementConnexion ARaison) {
    if (!FInfosRetablissement)
        return;
    // The mode ends even when a subscriber raised.
    struct TFin {
        TRef<IInfosRetablissementConnexion>& Infos;
        ~TFin() {
            TRef<IInfosRetablissementConnexion> infos = std::move(Infos);
            if (auto p = Supports<IPriveeInfosRetablissementConnexion>(infos.Get()))
                p->ViderObjetsParClasse();
        }
    } fin{FInfosRetablissement};
    if (FInvocateur)
        if (auto d = Diffuseur<IAbonneGestionRetablissementConnexion_>(*FInvocateur))
            d->SurSortieModeRetablissementConnexion(ARaison, FInfosRetablissement);
}

bool TInformationsMachineAEtats::NoterTentative() {
    if (DoitSeConnecter())
        FDerniereTentative = FCompteur();
    return true;
}

bool TInformationsMachineAEtats::DelaiReconnexionEcoule(double ADelaiRelanceMinutes, double ADelaiMaxMinutes,
                                                        bool ADoublement) {
    if (!DoitSeConnecter())
        return false;
    const int64_t maintenant = FCompteur();
    if (ADelaiMaxMinutes > 0 && FDebutAttente + MinutesEnMs(ADelaiMaxMinutes) < maintenant) {
        SortirModeRetablissement(RSMRC_ReconnexionImpossible);
        return false;
    }
    if (FDerniereTentative == FDebutAttente)
        return true;
    if (ADoublement)
        return 2 * FDerniereTentative - FDebutAttente < maintenant;
    return ADelaiRelanceMinutes > 0 && FDerniereTentative + MinutesEnMs(ADelaiRelanceMinutes) < maintenant;
}

} // namespace qv
