#include "Halvane/application/ServiceVerificationSynchronisationBases.h"

#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/communication/InvocateursMultiples.h"
#include "CommunProduits/communication/InvocateursMultiplesCS.h"
#include "CommunProduits/data/EcritureBase.h"
#include "CommunProduits/data/EmpreinteBase.h"
#include "platform/systeme/Systeme.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace qv {

namespace {

constexpr uint8_t CModeCleCopie = 2;
constexpr int32_t CEtatCopieVerification = 10;

void CopierParEcriture(TZezBase& ABase, const std::string& AFichier) {
    const TRef<IResultat> r = TEcritureZezBase(ABase).EnregistrerCopie(AFichier, CModeCleCopie, false, true, 0);
    if (r && r->EstErreur())
        throw Exception(r->GetMessage());
}

TRef<IServiceVerificationsSynchronisationBaseAsync> ServiceDeLaBase(TBaseXi& ABase) {
    TRef<IServiceVerificationsSynchronisationBaseAsync> s;
    ABase.TryGetService(s);
    return s;
}

} // namespace

void DeclarerClassesVerificationsSynchronisationBase() {
    DeclarerProxyAppelant<INotifieurVerificationsSynchronisationBase, TProxyNotifieurVerificationsSynchronisationBase>();
    DeclarerProxyAppelant<IServiceVerificationsSynchronisationBaseAsync, TProxyServiceVerificationsSynchronisationBaseAsync>();
}

std::string NomClientVerification(const TGuid& AIdClient) {
    std::string hote, domaine;
    plateforme::LireParametresReseau(hote, domaine);
    const std::string nom = domaine.empty() ? hote : hote + "." + domaine;
    return AIdClient.EstNul() ? nom : Formater("%s_%s", {nom, AIdClient.ToString()});
}

bool DossierAccessibleEnEcriture(const std::string& ADossier, const std::string& ANomClient) {
    if (ADossier.empty())
        return false;
    std::error_code e;
    const std::filesystem::path d = std::filesystem::u8path(ADossier);
    if (!std::filesystem::is_directory(d, e) && !std::filesystem::create_directories(d, e))
        return false;
    const std::filesystem::path essai = d / Formater("fichierTest_%s.txt", {ANomClient});
    {
        std::ofstream f(essai, std::ios::binary);
        if (!f || !(f << ' ') || !f.flush())
            return false;
    }
    return std::filesystem::remove(essai, e);
}

TAbonneVerificationsSynchronisationBase::TAbonneVerificationsSynchronisationBase(
    TZezBase& ABase, const TGuid& AIdClient, TRef<IConsultationEtatModeExclusif> AConsultation, TCopieBase ACopie,
    TServiceReponses AService)
    : TImplemente(false), FZezBase(&ABase), FBaseXi(ABase.GetBaseXi()), FIdClient(AIdClient),
      FConsultation(std::move(AConsultation)), FCopie(ACopie ? std::move(ACopie) : TCopieBase(CopierParEcriture)),
      FService(AService ? std::move(AService) : TServiceReponses(ServiceDeLaBase)) {
    DeclarerClassesVerificationsSynchronisationBase();
    if (FBaseXi && FBaseXi->GetGestionnaireInvocateurs())
        if (TRef<IInvocateurMultipleInterface> i =
                GetInvocateurInterface<INotifieurVerificationsSynchronisationBase>(*FBaseXi->GetGestionnaireInvocateurs())) {
            i->Abonner(static_cast<INotifieurVerificationsSynchronisationBase*>(this));
            FInvocateur = TRef<IInterface>(i.Get());
        }
    FZezBase->GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Abonner({&SurEvenementBase, this});
}

TAbonneVerificationsSynchronisationBase::~TAbonneVerificationsSynchronisationBase() {
    if (FZezBase)
        FZezBase->GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Desabonner({&SurEvenementBase, this});
    if (TRef<IInvocateurMultipleInterface> i = Supports<IInvocateurMultipleInterface>(FInvocateur))
        i->Desabonner(static_cast<INotifieurVerificationsSynchronisationBase*>(this));
}

void TAbonneVerificationsSynchronisationBase::SurEvenementBase(void* AObjet, TZezBase* ABase,
                                                               TypeEvenementZezBase AEvenement) {
    if (AEvenement != evt_DestructionBase)
        return;
    auto* moi = static_cast<TAbonneVerificationsSynchronisationBase*>(AObjet);
    ABase->GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Desabonner({&SurEvenementBase, moi});
    moi->FZezBase = nullptr;
}

void TAbonneVerificationsSynchronisationBase::SurDemandeSauvegardeBaseClient(const std::string& ARepertoire,
                                                                             const std::string& ASuffixe) {
    if (!FZezBase)
        return;
    const std::string client = NomClientVerification(FIdClient);
    std::string dossier = ARepertoire;
    if (!DossierAccessibleEnEcriture(dossier, client)) {
        const char* temp = std::getenv("TEMP");
        dossier = temp && *temp ? temp : DossierTemporaireSysteme();
    }
    const std::string fichier =
        (std::filesystem::u8path(dossier) /
         Formater("%s_%s_%s.arch",
                  {std::filesystem::u8path(FZezBase->NomFichier()).stem().string(), client, ASuffixe}))
            .string();
    FZezBase->AjouterEtat(CEtatCopieVerification);
    try {
        FCopie(*FZezBase, fichier);
    } catch (...) {
        FZezBase->EnleverEtat(CEtatCopieVerification);
        throw;
    }
    FZezBase->EnleverEtat(CEtatCopieVerification);
}

bool TAbonneVerificationsSynchronisationBase::ModeExclusifDeCeClient() {
    return FConsultation && (FConsultation->GetModeExclusifClient() || FConsultation->GetVerrouModeExclusifClient());
}

TRef<IServiceVerificationsSynchronisationBaseAsync> TAbonneVerificationsSynchronisationBase::Service() {
    return FBaseXi ? FService(*FBaseXi) : TRef<IServiceVerificationsSynchronisationBaseAsync>();
}

void TAbonneVerificationsSynchronisationBase::SurDemandeEmpreinteBase(const std::string& ADateAppel) {
    if (ModeExclusifDeCeClient() || !FBaseXi)
        return;
    const std::vector<uint8_t> empreinte = CalculerEmpreinteBaseXiMinimale(*FBaseXi);
    if (const TRef<IServiceVerificationsSynchronisationBaseAsync> s = Service())
        s->EnvoyerEmpreinteBase(FIdClient.EstNul(), ADateAppel, empreinte, {});
}

void TAbonneVerificationsSynchronisationBase::SurDemandeDetailIdentsBase(const std::string& ADateAppel) {
    if (ModeExclusifDeCeClient() || !FBaseXi)
        return;
    const std::string details = CalculerEmpreinteBaseXiDetaillee(*FBaseXi);
    if (const TRef<IServiceVerificationsSynchronisationBaseAsync> s = Service())
        s->EnvoyerDetailsIdentsBase(FIdClient.EstNul(), ADateAppel, details);
}

} // namespace qv
