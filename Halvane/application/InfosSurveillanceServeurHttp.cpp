#include "Halvane/application/InfosSurveillanceServeurHttp.h"

#include "CommunProduits/base/AleatoireCodes.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/communication/Interlocuteurs.h"
#include "CommunProduits/data/ZezBase.h"
#include "web-server/project/Miniatures.h"

namespace qv {

namespace {

constexpr uint32_t CRoleServeurDonnees = 2;
constexpr uint32_t CRoleClientDonnees = 1;

void Ajouter(plateforme::TNoeudXml& AParent, const char* ANom, const std::string& ATexte) {
    AParent.AjouterElement(ANom).DefinirTexte(ATexte);
}

const char* Booleen(bool A) {
    return A ? "true" : "false";
}

} // namespace

TContexteExecutionIdentifie::TContexteExecutionIdentifie(uint8_t AIndicateur, std::string ANom, TGuid AIdentifiant)
    : TImplemente(AIndicateur, std::move(ANom)),
      FIdentifiant(AIdentifiant == TGuid{} ? TQVFactoryGUID::Creer() : AIdentifiant) {}

TInfosSurveillanceServeurHttp::TInfosSurveillanceServeurHttp(
    TRef<IInformationApplication> AInformationApplication, TRef<IContexteExecution> AContexteExecution,
    TRef<IListeZezBases> AListeZezBases, TRef<IConsultationEtatModeExclusif> AConsultationEtatModeExclusif,
    TRef<IServeurHttpEspaces> AServeurHttpEspaces, TRef<IGestionChiffrementAsymCertificatBasNiveauLocal> AChiffrement,
    TInterlocuteurPublieDeRole APeers, TMiniaturesDeBase AMiniatures)
    : FInformationApplication(std::move(AInformationApplication)), FContexteExecution(std::move(AContexteExecution)),
      FListeZezBases(std::move(AListeZezBases)), FConsultationEtatModeExclusif(std::move(AConsultationEtatModeExclusif)),
      FServeurHttpEspaces(std::move(AServeurHttpEspaces)), FChiffrement(std::move(AChiffrement)),
      FInterlocuteurs(std::move(APeers)), FMiniatures(std::move(AMiniatures)) {}

bool TInfosSurveillanceServeurHttp::ConnecteAuServeur() const {
    if (!FInterlocuteurs)
        return false;
    if (FInterlocuteurs(CRoleServeurDonnees))
        return true;
    TInterlocuteur* client = FInterlocuteurs(CRoleClientDonnees);
    return client && GetInterlocuteurDeRole(client, CRoleServeurDonnees);
}

void TInfosSurveillanceServeurHttp::EcrireInfosSurveillance(plateforme::TNoeudXml ANoeudParent) {
    std::string version;
    for (uint32_t n : FInformationApplication->GetVersion().Numeros)
        version += (version.empty() ? "" : ".") + std::to_string(n);
    Ajouter(ANoeudParent, "VERSION", version);

    Ajouter(ANoeudParent, "TAILLEPROCESSUS", std::to_string(TMemory::ProcessMemory()));

    const TRef<IIdentifiantContexteExecution> identifiant = Supports<IIdentifiantContexteExecution>(FContexteExecution);
    Ajouter(ANoeudParent, "GUID", identifiant ? identifiant->GetIdentifiant().ToString() : std::string());

    Ajouter(ANoeudParent, "CONNECTEAUSERVEUR", Booleen(ConnecteAuServeur()));

    FBaseCourante = FListeZezBases->BasePubliee();
    Ajouter(ANoeudParent, "BASECHARGEE", Booleen(FBaseCourante && FBaseCourante->EstChargee()));

    Ajouter(ANoeudParent, "MODEEXCLUSIF", Booleen(FConsultationEtatModeExclusif->GetModeExclusifClient()));

    const TRef<ICompteursSaisiesServeurHttp> compteurs = Supports<ICompteursSaisiesServeurHttp>(FServeurHttpEspaces);
    Ajouter(ANoeudParent, "NOMBRESAISIEENATTENTE", std::to_string(compteurs ? compteurs->NombreSaisiesEnAttente() : 0));
    Ajouter(ANoeudParent, "NOMBREECHECDIALOGUESERVEUR",
            std::to_string(compteurs ? compteurs->NombreSaisiesSansReponse() : 0));

    // A program without a desktop holds no GUI objects: its drawings are memory surfaces.
    Ajouter(ANoeudParent, "NOMBREOBJETSGDI", "0");

    if (FBaseCourante && FMiniatures)
        if (const TGestionMiniatures* miniatures = FMiniatures(*FBaseCourante)) {
            int32_t nombreRam = 0, nombreDisque = 0;
            int64_t tailleRam = 0, tailleDisque = 0;
            miniatures->TailleCaches(nombreRam, tailleRam, nombreDisque, tailleDisque);
            plateforme::TNoeudXml m = ANoeudParent.AjouterElement("MINIATURES");
            Ajouter(m, "NombreRAM", std::to_string(nombreRam));
            Ajouter(m, "TailleRAM", std::to_string(tailleRam));
            Ajouter(m, "NombreDisque", std::to_string(nombreDisque));
            Ajouter(m, "TailleDisque", std::to_string(tailleDisque));
        }

    if (FChiffrement) {
        std::vector<uint8_t> empreinte;
        const bool accessible = FChiffrement->TryGetEmpreinteCertificatChiffrement(SCC_CertificatConfigure, empreinte);
        plateforme::TNoeudXml c = ANoeudParent.AjouterElement("CERTIFICATCHIFFREMENT");
        c.DefinirTexte(OctetsVersHexa(empreinte, true));
        c.DefinirAttribut("accessible", Booleen(accessible));
    }
}

} // namespace qv
