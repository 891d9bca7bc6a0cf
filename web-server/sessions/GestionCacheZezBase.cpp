#include "web-server/sessions/GestionCacheZezBase.h"

#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/data/DefinitionsBlocs.h"

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

std::vector<uint8_t> Octets(TFlux& AFlux) {
    std::vector<uint8_t> r(static_cast<size_t>(AFlux.GetTaille()));
    AFlux.SetPosition(0);
    AFlux.LireExactement(r.data(), r.size());
    return r;
}

} // namespace

// One procedure for every subscription: unsubscribing finds it by its code and object.
TEvenementZezBase::Invocateur::TCallback TGestionCacheZezBase::Abonnement() {
    return {[](void* AObjet, TZezBase* ABase, TypeEvenementZezBase AEvenement) {
                static_cast<TGestionCacheZezBase*>(AObjet)->SurEvenementBase(ABase, AEvenement);
            },
            this};
}

TGestionCacheZezBase::TGestionCacheZezBase(TypeCreationGestionCacheZezBase ACreation) : FCreation(std::move(ACreation)) {}

TGestionCacheZezBase::~TGestionCacheZezBase() {
    for (TZezBase* base : FBases)
        base->GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Desabonner(
            Abonnement());
}

std::string TGestionCacheZezBase::NomBase(TZezBase& ABase) {
    IFichierZezBase* fichier = ABase.Fichier();
    const std::string nom = fichier ? std::filesystem::path(fichier->GetNomFichier()).stem().string() : std::string();
    return nom.empty() ? ABase.GetIdentifiantBase() : nom;
}

std::string TGestionCacheZezBase::GetNomFichierCache(TZezBase& ABase) {
    try {
        return NomFichierCacheZezBase(FCreation.DossierDonnees, NomBase(ABase), FCreation.Numero);
    } catch (const std::exception&) {
        return {};
    }
}

bool TGestionCacheZezBase::ChargerCache(const std::string& ANomBase, TypeCacheZezBaseCharge& ACharge) {
    ACharge = {};
    if (Desactive() || !FCreation.ClassesFormateurs)
        return false;
    TypeContenuCacheZezBase contenu;
    if (FCacheMemoire) {
        const TFluxCacheZezBase* memoire = FCacheMemoire->GetObjetsParClasse().Get_<TFluxCacheZezBase>(true);
        if (!memoire)
            return false;
        contenu.FluxBase = memoire->GetFluxBase();
        contenu.DefinitionsBlocs = memoire->GetFluxDefinitionBlocs();
    } else {
        const std::string chemin = NomFichierCacheZezBase(FCreation.DossierDonnees, ANomBase, FCreation.Numero);
        if (chemin.empty() || !FCreation.FournisseurChiffreur ||
            !LireFichierCacheZezBase(chemin, *FCreation.FournisseurChiffreur, contenu))
            return false;
    }
    return ChargerCacheZezBase(std::move(contenu), *FCreation.ClassesFormateurs, FCreation.Extension, ACharge);
}

std::vector<uint8_t> TGestionCacheZezBase::ReconstituerFluxComplet(std::span<const uint8_t> AFluxMinimal,
                                                                   TypeCacheZezBaseCharge& ACharge) {
    return ReconstituerFluxCompletCacheZezBase(AFluxMinimal, ACharge);
}

void TGestionCacheZezBase::PreparerCache(TZezBase& ABase) {
    if (Desactive())
        return;
    if (std::find(FBases.begin(), FBases.end(), &ABase) == FBases.end()) {
        ABase.GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Abonner(
            Abonnement());
        FBases.push_back(&ABase);
    }
    FInfos = {};
    if (FCreation.FournisseurChiffreur)
        FCreation.FournisseurChiffreur->GetInfosChiffrement(FInfos.Chiffreur, FInfos.Empreinte, FInfos.InfosAES);
}

void TGestionCacheZezBase::SurEvenementBase(TZezBase* ABase, TypeEvenementZezBase AEvenement) {
    try {
        if (AEvenement == evt_ChargementBaseChange) {
            if (ABase->EtatPresent(13) || ABase->GetVersion() == TypeVersion{})
                return;
            if (FCreation.Progression)
                FCreation.Progression(SEcritureCacheEnCours, [&] { EcrireCache(*ABase); });
            else
                EcrireCache(*ABase);
        } else if (AEvenement == evt_DestructionBase) {
            FInfos = {};
            ABase->GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Desabonner(
                Abonnement());
            std::erase(FBases, ABase);
        }
    } catch (const std::exception&) {
    }
}

void TGestionCacheZezBase::EcrireCache(TZezBase& ABase) {
    if (!FInfos.Chiffreur || Desactive())
        return;
    TRef<TGestionDefinitionBlocsZezXi> definitions = Creer<TGestionDefinitionBlocsZezXi>();
    try {
        ABase.AffecterFormateurTables(definitions.Get());
        TFluxMemoire flux;
        {
            TBinaryFormatter formateur(TEncodage::UTF8(), &flux, false);
            (void)ABase.EcrireBase(&formateur, 0, 2, 0, nullptr);
        }
        TBinaryFormatter formateurDefinitions;
        definitions->EcrireDefinitions(formateurDefinitions);
        std::vector<uint8_t> fluxBase = Octets(flux);
        std::vector<uint8_t> fluxDefinitions = Octets(formateurDefinitions.GetFlux());
        if (FCacheMemoire) {
            // The first copy of the mode stays until the mode ends.
            TDictionnaireObjetParClasse& objets = FCacheMemoire->GetObjetsParClasse();
            if (!objets.Get_<TFluxCacheZezBase>(true))
                objets.EnregistrerObjet(new TFluxCacheZezBase(std::move(fluxBase), std::move(fluxDefinitions)), true);
        } else {
            EcrireFichierCacheZezBase(GetNomFichierCache(ABase), FInfos, fluxBase, fluxDefinitions);
        }
    } catch (const std::exception&) {
    }
    ABase.AffecterFormateurTables(nullptr);
}

void TAbonneRCCacheZezBase::SurEntreeModeRetablissementConnexion(TRef<IInfosRetablissementConnexion> AInfos, int32_t) {
    FCache->SetCacheMemoire(std::move(AInfos));
}

void TAbonneRCCacheZezBase::SurSortieModeRetablissementConnexion(TypeRaisonSortieModeRetablissementConnexion,
                                                                TRef<IInfosRetablissementConnexion>) {
    FCache->SetCacheMemoire({});
}

} // namespace qv
