#include "web-server/project/ServiceVantrelMiseAJourFichiers.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/security/UrlDecomposee.h"
#include "web-server/project/FichiersExternesAccesseurs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

namespace qv {

namespace {

bool ContientSansCasse(std::string_view ATexte, std::string_view AMotif) {
    return std::search(ATexte.begin(), ATexte.end(), AMotif.begin(), AMotif.end(), [](char A, char B) {
               return std::tolower(static_cast<unsigned char>(A)) == std::tolower(static_cast<unsigned char>(B));
           }) != ATexte.end();
}

} // namespace

// ---- Thread ----

TThreadMiseAjourFichiers::TThreadMiseAjourFichiers(TypeParametresSessionTelechargement ASession,
                                                   std::vector<uint8_t> ACleAES,
                                                   std::vector<uint8_t> AVecteurInitialisation,
                                                   std::string ARepertoireTemporaire)
    : FParametresSession(std::move(ASession)), FCleAES(std::move(ACleAES)),
      FVecteurInitialisation(std::move(AVecteurInitialisation)), FRepertoireTemporaire(std::move(ARepertoireTemporaire)) {
    FThread = std::thread([this] { Executer(); });
}

TThreadMiseAjourFichiers::~TThreadMiseAjourFichiers() { Arreter(); }

void TThreadMiseAjourFichiers::Arreter() {
    {
        std::lock_guard verrou(FSectionCritique);
        FArretDemande = true;
        FSignale = true;
    }
    FEvenement.notify_one();
    if (FThread.joinable())
        FThread.join();
}

void TThreadMiseAjourFichiers::AjouterReferences(const std::vector<TypeReferenceTelechargement>& AReferences) {
    {
        std::lock_guard verrou(FSectionCritique);
        FListeFichiersATelecharger.insert(FListeFichiersATelecharger.end(), AReferences.begin(), AReferences.end());
        FSignale = true;
    }
    FEvenement.notify_one();
}

std::vector<TypeResultatTelechargement> TThreadMiseAjourFichiers::RecupererResultats() {
    std::lock_guard verrou(FSectionCritique);
    return std::exchange(FResultats, {});
}

void TThreadMiseAjourFichiers::Executer() {
    TRef<IAttente> attente = Creer<TAttenteBloquante>();
    TSessionClientsHttp session(FParametresSession.InfoCreation);
    session.DefinirFichierAutorites(FParametresSession.FichierAutorites);
    TRef<IChiffreur> chiffreur;
    std::string erreurChiffreur;
    try {
        chiffreur = CreerChiffreurAES(FCleAES, FVecteurInitialisation);
    } catch (const Exception& e) {
        // Only the requests to encipher fail with it.
        erreurChiffreur = e.Message();
    }
    std::fill(FCleAES.begin(), FCleAES.end(), 0);
    std::fill(FVecteurInitialisation.begin(), FVecteurInitialisation.end(), 0);
    FCleAES.clear();
    FVecteurInitialisation.clear();

    for (;;) {
        TypeReferenceTelechargement reference;
        {
            std::unique_lock verrou(FSectionCritique);
            FEvenement.wait(verrou, [this] { return FSignale; });
            if (FArretDemande)
                break;
            if (FListeFichiersATelecharger.empty()) {
                FSignale = false;
                continue;
            }
            reference = std::move(FListeFichiersATelecharger.front());
            FListeFichiersATelecharger.pop_front();
        }
        TypeResultatTelechargement resultat;
        try {
            if (reference.AChiffrer && !chiffreur)
                throw Exception(erreurChiffreur);
            resultat = Telecharger(reference, session, attente, chiffreur.Get(), FRepertoireTemporaire);
        } catch (const Exception& e) {
            resultat = {reference.Identifiant, {}, true, e.Message()};
        }
        std::lock_guard verrou(FSectionCritique);
        FResultats.push_back(std::move(resultat));
    }
    chiffreur = nullptr;
    TClasseFinalisable::FinaliserTout(cfFinalisationThread);
}

bool TThreadMiseAjourFichiers::EstCodeSucces(const std::string& AStatut) {
    return AStatut.size() == 3 && AStatut[0] == '2';
}

std::string TThreadMiseAjourFichiers::TexteErreurReponse(const std::string& AStatut, const std::string& ATexteStatut,
                                                         const std::string& ATypeContenu,
                                                         const std::vector<uint8_t>& ACorps) {
    std::string r = ATexteStatut.empty() ? AStatut : ATexteStatut;
    if (!ACorps.empty()) {
        const TEncodage& encodage =
            ContientSansCasse(ATypeContenu, "; charset=utf-8") ? TEncodage::UTF8() : TEncodage::ANSI();
        r += " - " + encodage.Decoder(ACorps);
    }
    return r;
}

TypeResultatTelechargement TThreadMiseAjourFichiers::Telecharger(const TypeReferenceTelechargement& AReference,
                                                                 TSessionClientsHttp& ASession,
                                                                 TRef<IAttente> AAttente, IChiffreur* AChiffreur,
                                                                 const std::string& ARepertoireTemporaire) {
    TypeResultatTelechargement r{AReference.Identifiant, {}, false, {}};
    const TypeUrlDecomposee url = TypeUrlDecomposee::Create(AReference.Url);
    // The files are installed and served as they come: only an authenticated server may give them.
    if (!url.Https)
        throw Exception(SAdresseTelechargementNonSecurisee);
    TClientHttp client(ASession, url.NomServeur, url.PortTcp);
    const std::string chemin = url.ParamUrl.empty() ? "/" : url.ParamUrl;
    TRequeteHttp requete(client, std::move(AAttente), "GET", chemin + url.ExtraInfo, true, false, "HTTP/1.1");
    // A redirect could lead off HTTPS; an answer not followed counts as a failure.
    requete.DesactiverFonctionsHttp({fhdRedirects});
    requete.Executer();

    const std::string statut = requete.StatutReponse();
    if (!EstCodeSucces(statut)) {
        r.EstUneErreur = true;
        r.Erreur = TexteErreurReponse(statut, requete.StrStatutReponse(), requete.TypeMimeReponse(), requete.Reponse());
        return r;
    }
    const std::string fichier = TFile::CreerFichierTemporaire(ARepertoireTemporaire, AReference.Identifiant.ToString(), "");
    try {
        if (AReference.AChiffrer) {
            if (!AChiffreur)
                throw Exception(SChiffreurSansDechiffrement);
            EcrireFichierRemplace(fichier, AChiffreur->Chiffrer(requete.Reponse()));
        } else {
            EcrireFichierRemplace(fichier, requete.Reponse());
        }
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(fichier, ec);
        throw;
    }
    r.Chemin = fichier;
    return r;
}

// ---- Service ----

TServiceVantrelMiseAJourFichiers::TServiceVantrelMiseAJourFichiers(TypeParametresSessionTelechargement ASessionsHttp,
                                                                   std::vector<uint8_t> ACleAES,
                                                                   std::vector<uint8_t> AVecteurInitialisation)
    : FSessionsHttp(std::move(ASessionsHttp)), FCleAES(std::move(ACleAES)),
      FVecteurInitialisation(std::move(AVecteurInitialisation)) {}

TServiceVantrelMiseAJourFichiers::~TServiceVantrelMiseAJourFichiers() {
    SetActif(false);
    std::fill(FCleAES.begin(), FCleAES.end(), 0);
}

void TServiceVantrelMiseAJourFichiers::SetActif(bool AActif) {
    if (AActif == GetActif())
        return;
    if (AActif) {
        FThread = std::make_unique<TThreadMiseAjourFichiers>(FSessionsHttp, FCleAES, FVecteurInitialisation,
                                                             FRepertoireTemporaire);
        return;
    }
    FThread->Arreter();
    Livrer();
    FThread.reset();
    FListe.clear();
}

void TServiceVantrelMiseAJourFichiers::Livrer() {
    std::vector<TypeResultatTelechargement> resultats = FThread->RecupererResultats();
    if (FSurResultats)
        FSurResultats(resultats);
}

bool TServiceVantrelMiseAJourFichiers::Traiter() {
    if (!FThread)
        return true;
    Livrer();
    if (!FListe.empty())
        FThread->AjouterReferences(std::exchange(FListe, {}));
    return true;
}

void TServiceVantrelMiseAJourFichiers::AjouterTelechargement(const TGuid& AIdentifiant, const std::string& AUrl,
                                                             bool AChiffrer) {
    if (!AUrl.empty())
        FListe.push_back({AIdentifiant, AUrl, AChiffrer});
}

} // namespace qv
