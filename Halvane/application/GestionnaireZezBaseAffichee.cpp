#include "Halvane/application/GestionnaireZezBaseAffichee.h"

#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/MessageSimple.h"
#include "CommunProduits/base/Verifiable.h"
#include "CommunProduits/data/EcritureBase.h"
#include "CommunProduits/data/ExceptionsZez.h"
#include "CommunProduits/data/ZezBase.h"

#include <filesystem>
#include <system_error>

namespace qv {

bool TAuxGestionFermetureBaseClient::ConfirmerFermeture(TZezBase* ABase, bool AQuitterApplication,
                                                         bool& ANePasEcrireParametresUtilisateur) {
    ANePasEcrireParametresUtilisateur = false;
    if (!FDialogue)
        return true;
    return FDialogue->ConfirmerFermeture(ABase, AQuitterApplication);
}

bool TAuxGestionFermetureBaseClient::TerminerFermeture(TZezBase* ABase, bool AEcrireParametresUtilisateurSiNecessaire) {
    (void)AEcrireParametresUtilisateurSiNecessaire;
    if (ABase)
        TEcritureZezBase(*ABase).FermerFichier();
    return true;
}

TGestionnaireZezBaseAffichee::TGestionnaireZezBaseAffichee(TRef<IListeZezBases> AListeZezBases,
                                                           TRef<IInterface> AIHMGestionFichier)
    : FListeZezBases(std::move(AListeZezBases)), FIHMGestionFichier(std::move(AIHMGestionFichier)) {}

bool TGestionnaireZezBaseAffichee::FermerBaseElementaire(bool AEcrireParametresUtilisateurSiNecessaire) {
    TZezBase* base = FListeZezBases ? FListeZezBases->ZezBase(CRangBaseAffichee) : nullptr;
    if (!base)
        return true;
    return FermerBase(*base, AEcrireParametresUtilisateurSiNecessaire);
}

bool TGestionnaireZezBaseAffichee::FermerBaseAvecConfirmation(bool AQuitterApplication) {
    TZezBase* base = FListeZezBases ? FListeZezBases->ZezBase(CRangBaseAffichee) : nullptr;
    if (!base)
        return true;
    bool nePasEcrire = false;
    if (FIGestionFermetureBase && !FIGestionFermetureBase->ConfirmerFermeture(base, AQuitterApplication, nePasEcrire))
        return false;
    return FermerBase(*base, !nePasEcrire);
}

bool TGestionnaireZezBaseAffichee::FermerZezBase(TZezBase& ABase, bool AEcrireParametresUtilisateurSiNecessaire) {
    TEcritureZezBase(ABase).Fermer(AEcrireParametresUtilisateurSiNecessaire, 0, 0, 0, nullptr);
    return true;
}

bool TGestionnaireZezBaseAffichee::FermerBase(TZezBase& ABase, bool AEcrireParametresUtilisateurSiNecessaire) {
    // The slot goes in every case, so that no half-closed base stays displayed.
    struct TLiberationEmplacement {
        IListeZezBases* Liste;
        ~TLiberationEmplacement() {
            try {
                Liste->SupprimerBase(CRangBaseAffichee);
            } catch (...) {
                // A failing release must not hide the closing's own outcome or exception.
            }
        }
    } liberation{FListeZezBases.Get()};
    TRef<TZezBase> garde(&ABase);
    if (!FermerZezBase(ABase, AEcrireParametresUtilisateurSiNecessaire))
        return false;
    if (TRef<IVerifiable> verifiable = Supports<IVerifiable>(ABase.Verificateur()))
        verifiable->SetValide(false);
    if (FIGestionFermetureBase)
        FIGestionFermetureBase->TerminerFermeture(&ABase, AEcrireParametresUtilisateurSiNecessaire);
    return true;
}

std::unique_ptr<TGestionnaireZezBaseAffichee>
TInstanciateurGestionZezBaseAffichee::Instancier(TRef<IInterface> AIHMGestionFichier) {
    auto gestionnaire = std::make_unique<TGestionnaireZezBaseAffichee>(
        FListeZezBases, AIHMGestionFichier ? std::move(AIHMGestionFichier) : FIHMDefaut);
    Configurer(*gestionnaire);
    return gestionnaire;
}

void TInstanciateurGestionZezBaseAfficheeServeurSecondaire::Configurer(TGestionnaireZezBaseAffichee& AGestionnaire) {
    AGestionnaire.SetGestionFermetureBase(Creer<TAuxGestionFermetureBaseClient>());
}

namespace {

template <class F> bool AvecGestionnaire(F AOperation) {
    TRef<IInstanciateurGestionZezBaseAffichee> instanciateur;
    if (!TSingletonDictionnaireExtensions::GetDictionnaireExtensions().TryGet(instanciateur) || !instanciateur)
        return false;
    std::unique_ptr<TGestionnaireZezBaseAffichee> gestionnaire = instanciateur->Instancier({});
    return AOperation(*gestionnaire);
}

} // namespace

bool FermerBaseAfficheeAvecConfirmation(bool AQuitterApplication) {
    return AvecGestionnaire([&](TGestionnaireZezBaseAffichee& AGestionnaire) {
        return AGestionnaire.FermerBaseAvecConfirmation(AQuitterApplication);
    });
}

bool FermerBaseAfficheeElementaire(bool AEcrireParametresUtilisateurSiNecessaire) {
    return AvecGestionnaire([&](TGestionnaireZezBaseAffichee& AGestionnaire) {
        return AGestionnaire.FermerBaseElementaire(AEcrireParametresUtilisateurSiNecessaire);
    });
}

void TCustomGestionnaireResultatVerrouillageFichier::LeverErreurVerrouillage(const std::string& AFichier,
                                                                            bool AAfficher) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // status follows a symbolic link to the file it names.
    const fs::file_status etat = fs::status(fs::u8path(AFichier), ec);
    std::string message;
    if (!ec && fs::exists(etat)) {
        const fs::perms ecriture = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        const bool lectureSeule = (etat.permissions() & ecriture) == fs::perms::none;
        message = Formater(lectureSeule ? SBaseEnLectureSeule : SBaseEnCoursUtilisation, {AFichier});
    } else {
        message = Formater(SDroitsEcritureFichierInsuffisants, {AFichier});
    }
    if (AAfficher && !FSilencieux)
        MessageErreur(message);
    throw EExceptionVerrouillageFichier(ErreurZez(message));
}

void TGestionnaireResultatVerrouillageFichierAuxiliaire::SurEchecVerrouillage(IFichierZezBase& AFichier,
                                                                             TypeModeOuvertureFichier,
                                                                             TypeModeOuvertureFichier) {
    LeverErreurVerrouillage(AFichier.GetNomFichier(), false);
}

} // namespace qv
