#include "web-server/sessions/SessionSecuriteHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/security/Chiffrement.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/sessions/DispatchRequetesAjax.h"
#include "web-server/sessions/EnveloppeEchange.h"
#include "web-server/sessions/SessionErreur.h"
#include "web-server/sessions/SessionHttp.h"

#include "platform/crypto/Crypto.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <fstream>

namespace qv {

using namespace plateforme;

namespace {

constexpr int64_t CFenetreMinute = 60000;
constexpr int64_t CFenetre10Minutes = 600000;
constexpr int32_t CExpirationAvantPremiereRequete = 120;
constexpr int32_t CDureeExpirationSansBlackList = 20;

std::string OctetsEnTexte(const std::vector<uint8_t>& AOctets) { return {AOctets.begin(), AOctets.end()}; }

// "DD/MM hh:mm:ss" in local time.
std::string DateJournal(int64_t AInstant) { return FormaterInstantLocal(AInstant, "%d/%m %H:%M:%S"); }

bool LireEntier(const std::string& ATexte, int64_t& AValeur) {
    AValeur = 0;
    const auto [fin, err] = std::from_chars(ATexte.data(), ATexte.data() + ATexte.size(), AValeur);
    return err == std::errc() && fin == ATexte.data() + ATexte.size();
}

} // namespace

// --- RSA key of the sessions ---------------------------------------------------------------------

TRef<TDechiffreurCleSessionsHttp> TDechiffreurCleSessionsHttp::Charger(const std::string& AFichierPkcs12,
                                                                       std::string_view AMotDePasse) {
    std::ifstream f(AFichierPkcs12, std::ios::binary);
    if (!f)
        return {};
    const std::vector<uint8_t> octets((std::istreambuf_iterator<char>(f)), {});
    TCertificatsX509 certificats;
    if (!LirePkcs12(octets, AMotDePasse, certificats).Reussi() || certificats.empty() ||
        !certificats.front()->ClePrivee())
        return {};
    return Creer<TDechiffreurCleSessionsHttp>(certificats.front()->Dupliquer());
}

bool TDechiffreurCleSessionsHttp::Dechiffrer(const std::vector<uint8_t>& AChiffre, std::vector<uint8_t>& AClair) {
    return FCertificat && FCertificat->Dechiffrer(AChiffre, TBourrageRsa::Pkcs1, AClair);
}

// --- The parked poll -----------------------------------------------------------------------------

class TConditionAttenteEchangePolling : public TConditionAttenteEchangeConnexionHttp {
public:
    TConditionAttenteEchangePolling(TEchangeServeurHttp* AEchange, int64_t ADelai,
                                    TRef<IReferenceIndirecte<TSessionHttp>> ASession)
        : TConditionAttenteEchangeConnexionHttp(AEchange, ADelai), FSession(std::move(ASession)) {}
    bool EstEnAttente() override {
        TSessionHttp* s = FSession->Get();
        return s && !s->EstSignalementDu();
    }

private:
    TRef<IReferenceIndirecte<TSessionHttp>> FSession;
};

// --- Security object -----------------------------------------------------------------------------

TSecuriteSessionHttp::TSecuriteSessionHttp(TSessionHttp& ASession, TEchangeConnexionHttp& AEchange,
                                           std::string APrefixeIPPourBlacklist,
                                           TRef<IDechiffreurCleSessionsHttp> ADechiffreurCle)
    : FSession(&ASession), FEstConnexionHttps(AEchange.EstHttps()), FPrefixeIPPourBlacklist(std::move(APrefixeIPPourBlacklist)) {
    const TParametresSessionsHttp& p = ASession.Parametres();
    if (!FEstConnexionHttps)
        FDechiffreurCle = std::move(ADechiffreurCle);
    FModeEncodage = FEstConnexionHttps && !p.ChiffrementAESCompressionJSONEnHttps ? TCryptageHttp::AvecUnicode
                                                                                  : TCryptageHttp::AvecAES;
    FAvecCompression = FModeEncodage == TCryptageHttp::AvecAES;
    FCleAES = OctetsEnTexte(GenererOctetsAleatoires(32));
    if (const auto& journaux = ASession.ListeJournaux()) {
        FJournalConnexions = journaux->GetJournal("Connexions");
        FJournalPerformances = journaux->GetJournal("Performance");
        FJournalErreursPolling = journaux->GetJournal("ErreursPolling");
    }
    if (ASession.ExtensionsServeur())
        ASession.ExtensionsServeur()->TryGet(FBlackList);
    FTempsExpirationSessionEnSecondes = CExpirationAvantPremiereRequete;
    FDateDePremiereRequete = FDateDeDerniereRequete = Maintenant();
    const int64_t t = Tick();
    FTickProchaineRequeteParMinute = t + CFenetreMinute;
    FTickProchaineRequetePar10Minutes = t + CFenetre10Minutes;
    FTickProchainPollingParMinute = t + CFenetreMinute;
    FUserAgent = TCacheUserAgent::UserAgentDe(AEchange);
    FEstAppliMobileSelonUserAgent = FUserAgent.NomNavigateur == ScolviaMobileApp ||
                                    FUserAgent.NomNavigateur == QxvMobileApp || FUserAgent.NomNavigateur == HorvaMobileApp;
    FAdresseIP = FDerniereAdresseIP = GetAdresseIPClient(AEchange);
    ASession.SetSecuriteEnregistree(this, true);
    ASession.SetSurFinSession([this] {
        if (FJournalConnexions)
            FJournalConnexions->Tracer(GetConnexionPourJournal());
    });
}

TSecuriteSessionHttp::~TSecuriteSessionHttp() {
    FSession->SetSurFinSession(nullptr);
    FSession->SetSecuriteEnregistree(this, false);
    if (FConditionAttenteEchangePolling)
        FConditionAttenteEchangePolling->Annuler();
    EffacerMemoire(FCleAES.data(), FCleAES.size());
}

int64_t TSecuriteSessionHttp::Maintenant() const { return FSession->Parametres().Horloge.Instant(); }
int64_t TSecuriteSessionHttp::Tick() const { return FSession->Parametres().Horloge.Compteur(); }

void TSecuriteSessionHttp::Journaliser(ICustomJournal* AJournal, std::unique_ptr<TJSONObject> AObjet) {
    if (AJournal)
        AJournal->TracerJSON(std::move(AObjet));
}

void TSecuriteSessionHttp::SignalerEvenement(TEchangeConnexionHttp& AEchange, TypeEvenementAccesSurSite AEvenement) {
    if (FBlackList && AEvenement != E_A_Aucun)
        FBlackList->SignalerEvenement(AEchange, AEvenement);
}

bool TSecuriteSessionHttp::EstBloque(TEchangeConnexionHttp& AEchange) {
    return FBlackList && FBlackList->EstBloque(AEchange);
}

std::string TSecuriteSessionHttp::GetAdresseIPClient(TEchangeConnexionHttp& AEchange) const {
    const std::string xff = AEchange.GetXForwardedFor();
    const TypeBlocsIp& proxys = FSession->Parametres().ProxysInverses;
    TypeAdresseIp client;
    // The header is believed only from a configured reverse proxy: anyone else could write it.
    if (!xff.empty() && !proxys.empty() && TryTexteEnAdresseIp(AEchange.GetAdresseClient(), client) &&
        AdresseDansBlocs(proxys, static_cast<int64_t>(proxys.size()) - 1, client)) {
        std::string chaine = AEchange.GetChaineProxy();
        std::replace(chaine.begin(), chaine.end(), ',', '-');
        return "[" + chaine + "] " + xff.substr(0, xff.find(','));
    }
    return AEchange.GetAdresseClientComplete();
}

bool TSecuriteSessionHttp::EstLiberable() { return EstLiberable(Maintenant()); }

bool TSecuriteSessionHttp::EstLiberable(int64_t AInstant) {
    if (!FSession || FSession->Fermee())
        return true;
    return (AInstant - FDateDeDerniereRequete) / 1000 > FTempsExpirationSessionEnSecondes;
}

bool TSecuriteSessionHttp::ControleRequetes(TEchangeConnexionHttp* AEchange) {
    const int64_t t = Tick();
    if (t >= FTickProchaineRequeteParMinute) {
        FCompteurRequetesParMinutes = 0;
        FTickProchaineRequeteParMinute = t + CFenetreMinute;
    }
    if (t >= FTickProchaineRequetePar10Minutes) {
        FCompteurRequetesPar10Minutes = 0;
        FTickProchaineRequetePar10Minutes = t + CFenetre10Minutes;
    }
    ++FCompteurRequetesParMinutes;
    ++FCompteurRequetesPar10Minutes;
    if (FCompteurRequetesParMinutes <= CMaxRequetesParMinute && FCompteurRequetesPar10Minutes <= CMaxRequetesPar10Minutes)
        return true;
    FDateDeDerniereRequete = Maintenant();
    if (AEchange) {
        ModifierIPClientAvecLogin(*AEchange);
        SignalerEvenement(*AEchange, E_A_LimiteDepasseeRequetesParMin);
    }
    return !(FBlackList && FBlackList->QuarantaineIPSuspecteActive());
}

bool TSecuriteSessionHttp::ControlePolling() {
    const int64_t t = Tick();
    if (t >= FTickProchainPollingParMinute) {
        FCompteurPollingParMinutes = 0;
        FTickProchainPollingParMinute = t + CFenetreMinute;
    }
    return ++FCompteurPollingParMinutes <= CMaxPollingParMinute;
}

bool TSecuriteSessionHttp::ControleAcces(TEchangeConnexionHttp& AEchange, TParametresAppelFonction& AEnveloppe) {
    if (EstBloque(AEchange)) {
        AEnveloppe.CodeErreur = HttpErreurRequete_BlackList;
        return false;
    }
    return FSession->AccepterRequeteAvantTraitement(AEnveloppe);
}

void TSecuriteSessionHttp::ModifierIPClientAvecLogin(TEchangeConnexionHttp& AEchange) {
    const std::string& login = !FLogin.empty() ? FLogin : FLoginFourni;
    if (!login.empty())
        AEchange.SetComplementAdresseClient(FPrefixeIPPourBlacklist + std::to_string(FSession->GetGenreEspace()) + "_" +
                                            login);
}

std::string TSecuriteSessionHttp::CleRequete() const {
    return FSession->EstAuthentifiee() ? FCleAES : std::string();
}

bool TSecuriteSessionHttp::VerifierNumeroOrdre(TEchangeConnexionHttp* AEchange, const std::string& ANumeroOrdreChiffre,
                                               bool APolling) {
    std::string clair;
    if (!DechiffrerTexteEchange(ANumeroOrdreChiffre, CleRequete(), FVecteurInitialisationAES, false, 32, clair))
        return false;
    int64_t numero = 0;
    const bool estNombre = LireEntier(clair, numero) && numero >= INT32_MIN && numero <= INT32_MAX;
    if (!estNombre)
        numero = 0;
    if (AEchange)
        AEchange->GetSuiviConnexion().NumeroOrdre = static_cast<uint32_t>(numero);
    const int64_t attendu = APolling ? FNumeroOrdrePolling : int64_t{FNumeroOrdreDansCommunication} + 1;
    return estNombre && numero == attendu;
}

void TSecuriteSessionHttp::DecrypterDonneesSecurisees(TParametresAppelFonction& AEnveloppe, const std::string& ACle,
                                                      const std::string& AVecteur, bool APolling) {
    if (FModeEncodage == TCryptageHttp::AvecAES) {
        const TParametresSessionsHttp& p = FSession->Parametres();
        AEnveloppe.SetJSONDonnees(DechiffrerObjetJsonEchange(AEnveloppe.DonneesChiffrees(), ACle, AVecteur,
                                                             FAvecCompression, p.TailleMaxDonneesDecompressees,
                                                             p.ProfondeurMaxJson));
    }
    if (!APolling) {
        auto o = std::make_unique<TJSONObject>();
        o->AjouterChaine("requete", AEnveloppe.NomFonction).AjouterEntier("session", FSession->GetNumero());
        Journaliser(FJournalPerformances.Get(), std::move(o));
    }
}

std::string TSecuriteSessionHttp::Execute(TEchangeConnexionHttp& AEchange, TParametresAppelFonction& AEnveloppe) {
    const bool reprise = AEchange.GetTraitementEnCours() != nullptr;
    if (!reprise && !ControleRequetes(&AEchange)) {
        AEnveloppe.SessionExpiree = true;
        AEnveloppe.CodeErreur = HttpErreurRequete_BlackList;
        AEnveloppe.EvenementAcces = E_A_LimiteDepasseeRequetesParMin;
        return {};
    }
    if (!reprise && !ControleAcces(AEchange, AEnveloppe)) {
        AEnveloppe.SessionExpiree = true;
        FDateDeDerniereRequete = Maintenant();
        return {};
    }
    std::string reponse;
    auto refuser = [&](TypeHttpErreurRequete ACode) {
        AEnveloppe.CodeErreur = ACode;
        AEnveloppe.SessionExpiree = true;
        AEnveloppe.EvenementAcces = E_A_AccesSurPagePriveRefuse;
    };
    try {
        FDerniereAdresseIP = GetAdresseIPClient(AEchange);
        AEnveloppe.EvenementAcces = E_A_AccesSurPagePublique;
        if (FNombreRequeteParvenu == 0) {
            const int32_t duree = FBlackList ? std::max(5, FBlackList->DureeExpirationSession()) : CDureeExpirationSansBlackList;
            FTempsExpirationSessionEnSecondes = duree * 60;
            bool ordre = true;
            if (!reprise) {
                ordre = VerifierNumeroOrdre(&AEchange, AEnveloppe.NumeroOrdreChiffre, false);
                if (ordre)
                    ++FNumeroOrdreDansCommunication;
                DecrypterDonneesSecurisees(AEnveloppe, {}, {}, false);
            }
            const bool donnees = AEnveloppe.JSONDonnees() != nullptr;
            if (!ordre || !donnees)
                refuser(!ordre && !donnees ? HttpErreurRequete_PageExpiree_4
                        : !ordre           ? HttpErreurRequete_PageExpiree_2
                                           : HttpErreurRequete_PageExpiree_3);
            else
                reponse = ExecuterRequeteSession(AEchange, AEnveloppe, true);
        } else if (EstLiberable()) {
            AEnveloppe.CodeErreur = HttpErreurRequete_PageExpiree_1;
            AEnveloppe.SessionExpiree = true;
        } else if (FSession->EstAuthentifiee()) {
            if (!reprise && !VerifierNumeroOrdre(&AEchange, AEnveloppe.NumeroOrdreChiffre, false))
                refuser(HttpErreurRequete_PageExpiree_6);
            else {
                if (!reprise) {
                    DecrypterDonneesSecurisees(AEnveloppe, FCleAES, FVecteurInitialisationAES, false);
                    ++FNumeroOrdreDansCommunication;
                }
                if (!AEnveloppe.JSONDonnees())
                    refuser(HttpErreurRequete_PageExpiree_5);
                else
                    reponse = ExecuterRequeteSession(AEchange, AEnveloppe, false);
            }
        } else {
            bool ordre = true;
            if (!reprise) {
                ordre = VerifierNumeroOrdre(&AEchange, AEnveloppe.NumeroOrdreChiffre, false);
                if (ordre)
                    ++FNumeroOrdreDansCommunication;
                DecrypterDonneesSecurisees(AEnveloppe, {}, FVecteurInitialisationAES, false);
            }
            const bool donnees = AEnveloppe.JSONDonnees() != nullptr;
            if (!ordre || !donnees)
                refuser(!ordre && donnees ? HttpErreurRequete_PageExpiree_7
                        : ordre           ? HttpErreurRequete_PageExpiree_8
                                          : HttpErreurRequete_PageExpiree_9);
            else {
                bool accepte = true;
                if (AEnveloppe.NomFonction == "Identification") {
                    if (const TObjetJson* data = ObjetMembre(*AEnveloppe.JSONDonnees(), "data"))
                        FLoginFourni = TexteMembre(*data, "identifiant");
                    if (!reprise && !ControleAcces(AEchange, AEnveloppe)) {
                        AEnveloppe.SessionExpiree = true;
                        accepte = false;
                    }
                }
                if (accepte)
                    reponse = ExecuterRequeteSession(AEchange, AEnveloppe, true);
            }
        }
        if (!AEchange.TraitementEnCoursNonTermine()) {
            const std::string& nom = AEnveloppe.NomFonction;
            if (nom == "Identification" || nom == "Authentification" ||
                (nom == "RecupererInfosConnexion" && !FLoginFourni.empty())) {
                ModifierIPClientAvecLogin(AEchange);
                if (!EstBloque(AEchange))
                    SignalerEvenement(AEchange, AEnveloppe.EvenementAcces);
            } else
                SignalerEvenement(AEchange, AEnveloppe.EvenementAcces);
        }
    } catch (const std::exception& e) {
        JournaliserExceptionSession(FSession->JournalExceptions(), "SecuriteSessionHttp.Execute", e,
                                    FSession->GetNumero(), AEnveloppe.NomFonction);
        AEchange.SetTraitementEnCours({});
        AEnveloppe.CodeErreur = HttpErreurRequete_Exception;
        AEnveloppe.SessionExpiree = true;
        reponse.clear();
    }
    FDateDeDerniereRequete = Maintenant();
    return reponse;
}

std::string TSecuriteSessionHttp::ExecuterRequeteSession(TEchangeConnexionHttp& AEchange,
                                                         TParametresAppelFonction& AEnveloppe, bool ANonAuthentifiee) {
    TDictionnaireObjetParClasse& objets = AEchange.ObjetsParClasse();
    TParametresHttpRequeteCP* parametres = nullptr;
    if (AEchange.GetTraitementEnCours()) {
        objets.TryGet_(parametres);
        if (!parametres) {
            if (ICustomJournal* j = FSession->JournalExceptions())
                j->Tracer("ParametresHttpRequeteCP n'existe pas sur une requete longue");
            return {};
        }
    } else {
        if (objets.TryGet_(parametres) && parametres) {
            objets.DeEnregistrerObjet<TParametresHttpRequeteCP>(true);
            if (ICustomJournal* j = FSession->JournalExceptions())
                j->Tracer("ParametresHttpRequeteCP existe deja");
        }
        parametres = new TParametresHttpRequeteCP(FSession, &AEnveloppe, Tick());
        objets.EnregistrerObjet(parametres, true);
    }
    FSession->ExecuterRequete(AEchange, *parametres);
    if (FNombreRequeteParvenu == 0 && FVecteurInitialisationAES.empty() && FSession->AvecVecteurInitialisationAES()) {
        const TObjetJson* d = parametres->JSONParametres() ? parametres->JSONParametres() : AEnveloppe.JSONDonnees();
        if (d)
            DecrypterVecteurInitialisationAES(*d);
    }
    if (AEchange.TraitementEnCoursNonTermine())
        return {};
    return RenvoyerDonneesChiffrees(AEchange, ANonAuthentifiee, *parametres, false);
}

std::string TSecuriteSessionHttp::RenvoyerDonneesChiffrees(TEchangeConnexionHttp& AEchange, bool ASansCle,
                                                           TParametresHttpRequeteCP& AParametres, bool APolling) {
    int32_t numero;
    if (APolling)
        numero = FNumeroOrdrePolling;
    else {
        ++FNombreRequeteParvenu;
        numero = ++FNumeroOrdreDansCommunication;
    }
    FDateDeDerniereRequete = Maintenant();
    const std::string cle = ASansCle ? std::string() : FCleAES;
    TObjetJson enveloppe;
    enveloppe.Ajouter("id", std::make_unique<TChaineJson>(AParametres.NomRequete()));
    enveloppe.Ajouter("session", std::make_unique<TNombreJson>(int64_t{FSession->GetNumero()}));
    enveloppe.Ajouter("no", std::make_unique<TChaineJson>(
                                ChiffrerTexteEchange(std::to_string(numero), cle, FVecteurInitialisationAES, false)));
    std::unique_ptr<TObjetJson> racine = AParametres.PrendreRacineReponse();
    if (FModeEncodage == TCryptageHttp::AvecAES)
        enveloppe.Ajouter("dataSec", std::make_unique<TChaineJson>(
                                         racine ? ChiffrerTexteEchange(TexteJson(*racine), cle, FVecteurInitialisationAES,
                                                                       FAvecCompression)
                                                : std::string()));
    else if (racine)
        enveloppe.Ajouter("dataSec", std::move(racine));
    std::unique_ptr<TObjetJson> nonChiffre = AParametres.PrendreReponseNonChiffre();
    if (nonChiffre && nonChiffre->Nombre() > 0)
        enveloppe.Ajouter("dataNonSec", std::move(nonChiffre));
    auto o = std::make_unique<TJSONObject>();
    o->AjouterBooleen("reponse", true)
        .AjouterChaine("requete", AParametres.NomRequete())
        .AjouterEntier("session", FSession->GetNumero());
    Journaliser(FJournalPerformances.Get(), std::move(o));
    AEchange.SetTypeMime("application/json");
    return TexteJson(enveloppe);
}

std::string TSecuriteSessionHttp::AppelPolling(TEchangeConnexionHttp& AEchange, TParametresAppelFonction& AEnveloppe) {
    bool rejouer = false;
    try {
        if (!AEchange.GetTraitementEnCours()) {
            FDateDeDerniereRequete = Maintenant();
            FDerniereAdresseIP = GetAdresseIPClient(AEchange);
            bool annulation = false;
            if (FConditionAttenteEchangePolling) {
                FConditionAttenteEchangePolling->Annuler();
                FConditionAttenteEchangePolling = nullptr;
                annulation = true;
            }
            if (!ControlePolling()) {
                AEnveloppe.SessionExpiree = true;
                AEnveloppe.CodeErreur = HttpErreurRequete_BlackList;
                AEnveloppe.EvenementAcces = E_A_LimiteDepasseeRequetesParMin;
                return {};
            }
            const bool echecReseau = AEnveloppe.EchecReseau();
            bool ordre = VerifierNumeroOrdre(&AEchange, AEnveloppe.NumeroOrdreChiffre, true);
            if (!ordre && echecReseau) {
                if (FNumeroOrdrePolling < 0) {
                    ++FNumeroOrdrePolling;
                    ordre = VerifierNumeroOrdre(&AEchange, AEnveloppe.NumeroOrdreChiffre, true);
                }
                if (ordre)
                    rejouer = FJSONCacheReponsePolling != nullptr;
                else {
                    AEnveloppe.CodeErreur = HttpErreurRequete_PageExpiree_1;
                    if (FJournalErreursPolling)
                        FJournalErreursPolling->Tracer(
                            "Echec sécurité sur recuperation reseau => Session : " + std::to_string(FSession->GetNumero()) +
                            " - " + FSession->GetNomEspace() + " - " + std::to_string(FSession->IdentUtilisateur()));
                    return {};
                }
            }
            if (!ordre && !echecReseau) {
                std::string clair;
                int64_t numero = 0;
                if (DechiffrerTexteEchange(AEnveloppe.NumeroOrdreChiffre, CleRequete(), FVecteurInitialisationAES, false,
                                           32, clair) &&
                    LireEntier(clair, numero) && numero > 0 && numero <= INT32_MAX) {
                    FNumeroOrdrePolling = static_cast<int32_t>(numero);
                    FJSONCacheReponsePolling.reset();
                    AEchange.SetCodeStatut(400);
                    auto o = std::make_unique<TJSONObject>();
                    o->AjouterChaine("requete", "polling")
                        .AjouterEntier("session", FSession->GetNumero())
                        .AjouterChaine("message", "correction ordre >> avec reponse");
                    Journaliser(FJournalPerformances.Get(), std::move(o));
                    return {};
                }
            }
            auto o = std::make_unique<TJSONObject>();
            o->AjouterChaine("requete", "polling").AjouterEntier("session", FSession->GetNumero());
            if (echecReseau)
                o->AjouterBooleen("echecReseau", true);
            if (!ordre)
                o->AjouterBooleen("echecNumeroOrdre", true);
            if (annulation)
                o->AjouterBooleen("annulationPolling", true);
            Journaliser(FJournalPerformances.Get(), std::move(o));
            if (ordre)
                DecrypterDonneesSecurisees(AEnveloppe, CleRequete(), FVecteurInitialisationAES, true);
            if (!ordre || !AEnveloppe.JSONDonnees()) {
                AEnveloppe.CodeErreur = HttpErreurRequete_PageExpiree_7;
                AEnveloppe.EvenementAcces = E_A_AccesSurPagePriveRefuse;
                AEnveloppe.SessionExpiree = true;
                SignalerEvenement(AEchange, E_A_AccesSurPagePriveRefuse);
                if (FJournalErreursPolling) {
                    auto vf = [](bool b) { return std::string(b ? "true" : "false"); };
                    FJournalErreursPolling->Tracer(
                        "Echec sécurité => Session : " + std::to_string(FSession->GetNumero()) + " - " +
                        FSession->GetNomEspace() + " - " + std::to_string(FSession->IdentUtilisateur()) +
                        " - Erreur ordre : " + vf(!ordre) + " - Echec réseau : " + vf(echecReseau) +
                        " - Erreur dechiffr : " + vf(!AEnveloppe.JSONDonnees()) + " - numero ordre " +
                        std::to_string(FNumeroOrdrePolling));
                }
                return {};
            }
            if (!echecReseau) {
                uint32_t alea = 0;
                EntierAleatoire(10000, alea);
                const int64_t delai =
                    std::max<int64_t>(5000, int64_t{FSession->PeriodePolling()} * 1000 - static_cast<int64_t>(alea));
                FConditionAttenteEchangePolling =
                    Creer<TConditionAttenteEchangePolling>(&AEchange, delai, FSession->ReferenceIndirecte());
                return {};
            }
        }
        // Answered now: a repeat, or a poll whose wait ended.
        IConditionAttenteEchangeServeurHttp* condition = AEchange.GetTraitementEnCours();
        FConditionAttenteEchangePolling = nullptr;
        TParametresHttpRequeteCP parametres(FSession, &AEnveloppe, Tick());
        parametres.SetNomRequete("polling");
        if (!condition || !condition->EstExpiree())
            FDateDeDerniereRequete = Maintenant();
        if (rejouer) {
            for (size_t i = 0; i < FJSONCacheReponsePolling->Nombre(); ++i)
                parametres.JSONSignatureReponse().Ajouter(FJSONCacheReponsePolling->Nom(i),
                                                          FJSONCacheReponsePolling->Valeur(i).Cloner());
        } else if (condition && !condition->EstEnAttente()) {
            FSession->RepondreNotificationsPolling(parametres);
            FJSONCacheReponsePolling.reset();
            if (parametres.JSONSignatureReponse().Nombre() > 0)
                FJSONCacheReponsePolling = parametres.JSONSignatureReponse().ClonerObjet();
        } else
            FJSONCacheReponsePolling.reset();
        const std::string reponse =
            RenvoyerDonneesChiffrees(AEchange, !FSession->EstAuthentifiee(), parametres, true);
        SignalerEvenement(AEchange, AEnveloppe.EvenementAcces);
        --FNumeroOrdrePolling;
        return reponse;
    } catch (const std::exception& e) {
        JournaliserExceptionSession(FSession->JournalExceptions(), "TSecuriteSessionHttp.AppelPolling", e,
                                    FSession->GetNumero());
        AEchange.SetTraitementEnCours({});
        FConditionAttenteEchangePolling = nullptr;
        AEnveloppe.CodeErreur = HttpErreurRequete_Exception;
        AEnveloppe.SessionExpiree = true;
        return {};
    }
}

TypeEtatUpload TSecuriteSessionHttp::UploadFichier(TEchangeConnexionHttp& AEchange, const std::string& ANumeroOrdreChiffre,
                                                   TypeInfosUploadFile& AInfos, TypeHttpErreurRequete& ACodeErreur,
                                                   TObjetJson& AReponse, bool& ASessionExpiree) {
    ACodeErreur = HttpErreurRequete_Aucune;
    ASessionExpiree = false;
    TypeEtatUpload etat = TEU_Erreur;
    bool accepte = true;
    if (AInfos.StartFlux == 0) {
        TParametresAppelFonction acces(std::make_unique<TObjetJson>());
        acces.NomFonction = "UploadFichierParTranche";
        if (!ControleRequetes(&AEchange)) {
            ACodeErreur = HttpErreurRequete_BlackList;
            accepte = false;
        } else if (!ControleAcces(AEchange, acces)) {
            ACodeErreur = acces.CodeErreur;
            accepte = false;
        } else if (!VerifierNumeroOrdre(&AEchange, ANumeroOrdreChiffre, false))
            accepte = false;
        ASessionExpiree = !accepte;
    }
    if (accepte) {
        etat = FSession->UploadFichier(AEchange, AInfos, AReponse);
        ACodeErreur = etat == TEU_Reussi || etat == TEU_EnCours ? HttpErreurRequete_Aucune : HttpErreurRequete_PieceJointeRefuse;
        ++FNombreRequeteParvenu;
        if (etat != TEU_EnCours) {
            FNumeroOrdreDansCommunication += 2;
            AReponse.Ajouter("numeroOrdre", std::make_unique<TChaineJson>(ChiffrerAES(std::to_string(FNumeroOrdreDansCommunication))));
        }
    }
    FDateDeDerniereRequete = Maintenant();
    return etat;
}

std::vector<uint8_t> TSecuriteSessionHttp::DecrypterVecteurInitialisationAES(const TObjetJson& ADonnees) {
    std::vector<uint8_t> iv;
    try {
        std::vector<uint8_t> octets = DecoderBase64(TexteMembre(ADonnees, "Uuid"));
        if (!FEstConnexionHttps) {
            std::vector<uint8_t> clair;
            if (!FDechiffreurCle || !FDechiffreurCle->Dechiffrer(octets, clair))
                clair.clear();
            octets = std::move(clair);
        }
        if (octets.size() == 16)
            iv = std::move(octets);
    } catch (const std::exception&) {
        // Not Base64: the session keeps the zero IV.
    }
    FVecteurInitialisationAES = OctetsEnTexte(iv);
    return iv;
}

std::string TSecuriteSessionHttp::ChiffrerAES(const std::string& ATexte) const {
    return ChiffrerTexteEchange(ATexte, FCleAES, FVecteurInitialisationAES, false);
}

std::string TSecuriteSessionHttp::DechiffrerAES(const std::string& ATexte) const {
    std::string clair;
    DechiffrerTexteEchange(ATexte, FCleAES, FVecteurInitialisationAES, false,
                           FSession->Parametres().TailleMaxDonneesDecompressees, clair);
    return clair;
}

void TSecuriteSessionHttp::RemplirParametresStartHtml(TObjetJson& AParametres) const {
    if (FModeEncodage == TCryptageHttp::AvecAES && FAvecCompression) {
        AParametres.Ajouter("CrA", std::make_unique<TBooleenJson>(true));
        AParametres.Ajouter("CoA", std::make_unique<TBooleenJson>(true));
    }
    if (!FEstConnexionHttps)
        AParametres.Ajouter("http", std::make_unique<TBooleenJson>(true));
}

std::string TSecuriteSessionHttp::CreerChallenge() {
    FChallenge = OctetsVersHexa(GenererOctetsAleatoires(16));
    return FChallenge;
}

bool TSecuriteSessionHttp::EstChallengeValideAvecConsommation(const std::string& AChallenge) {
    const std::string attendu = std::move(FChallenge);
    FChallenge.clear();
    return !attendu.empty() && AChallenge.size() == attendu.size() &&
           OctetsEgauxTempsConstant(AChallenge.data(), attendu.data(), attendu.size());
}

void TSecuriteSessionHttp::NettoyerSession() { FSession->NettoyerSession(); }

std::string TSecuriteSessionHttp::GetConnexionPourJournal() const {
    if (!FSession)
        return {};
    const TSessionHttp& s = *FSession;
    std::string r = "<Connexion";
    auto attribut = [&](const char* ANom, const std::string& AValeur) {
        r += std::string(" ") + ANom + "=\"" + EchapperTexteXml(AValeur, true) + "\"";
    };
    auto croix = [](bool A) { return std::string(A ? "X" : ""); };
    attribut("D1", DateJournal(FDateDePremiereRequete));
    attribut("D2", DateJournal(FDateDeDerniereRequete));
    attribut("D3", DateJournal(Maintenant()));
    attribut("DM", s.StrDureeMaxRequete());
    attribut("E", s.GetNomEspace());
    attribut("N", s.InfoUtilisateur());
    attribut("ENT", croix(s.EstConnexionDepuisENT()));
    attribut("COK", croix(s.EstConnexionParCookie()));
    attribut("CA", croix(s.EnConnexionAuto()));
    attribut("APP", croix(s.GetGenreSourceConnexion() == GSC_ApplicationMobile || FEstAppliMobileSelonUserAgent));
    attribut("S", std::to_string(s.GetNumero()));
    attribut("S2", s.GetIdentifiantSession());
    attribut("IP", FAdresseIP);
    attribut("O", std::to_string(FNombreRequeteParvenu));
    attribut("P", std::to_string(s.NombreChangementOnglet()));
    attribut("UA", TUtilitaireUserAgent::GetNomNavigateur(FUserAgent.NomNavigateur) + ", " +
                       TUtilitaireUserAgent::GetNomSysteme(FUserAgent.NomSysteme));
    attribut("MO", FUserAgent.NomModel);
    attribut("UAF", FUserAgent.NomNavigateur == NavigateurInconnu || FUserAgent.NomSysteme == SystemeInconnu
                        ? FUserAgent.UserAgentString
                        : std::string());
    attribut("U", s.CleUtilisateur());
    return r + "/>";
}

} // namespace qv
