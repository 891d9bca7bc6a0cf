#pragma once
// The security state of one browser session: expiry, rate limits, order numbers that chain the
// requests of a page, the AES key and IV of its envelopes, the long poll, and the building of the
// answer envelope. Owned by its session; main thread only.
//
// Order numbers: request 1, answer 2, request 3, answer 4...; polls count -1, -2, -3... on their
// own. Before authentication the envelopes use the empty key (MD5 of nothing), afterwards the
// session's 32 random bytes; the IV is the one the first request sent.
#include "CommunProduits/base/ObjetJSON.h"
#include "CommunProduits/security/CryptageInternet.h"
#include "web-server/core/ConditionsAttenteEchangeHttp.h"
#include "web-server/core/ErreursRequeteHttp.h"
#include "web-server/core/UserAgent.h"
#include "web-server/sessions/SessionUploadHttp.h"
#include "web-server/sessions/SessionServicesHttp.h"

#include "platform/crypto/Certificats.h"
#include "platform/json/Json.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TEchangeConnexionHttp;
class TSessionHttp;
class TParametresAppelFonction;
class TParametresHttpRequeteCP;

// The private half of the key pair with which the web client enciphers the session IV on plain
// HTTP. Kept outside the program: a PKCS#12 file named by the settings.
struct IDechiffreurCleSessionsHttp : virtual IInterface {
    QV_INTERFACE("{3E8C1A57-9D24-4B6F-A0E3-5C7B2D19F486}");
    // RSAES-PKCS1-v1_5; false when nothing came out.
    virtual bool Dechiffrer(const std::vector<uint8_t>& AChiffre, std::vector<uint8_t>& AClair) = 0;
};

class TDechiffreurCleSessionsHttp : public TImplemente<TObjetInterfacable, IDechiffreurCleSessionsHttp> {
public:
    explicit TDechiffreurCleSessionsHttp(std::unique_ptr<plateforme::TCertificatX509> ACertificat)
        : FCertificat(std::move(ACertificat)) {}
    // Null for a missing file, a wrong password or a file without private key.
    static TRef<TDechiffreurCleSessionsHttp> Charger(const std::string& AFichierPkcs12, std::string_view AMotDePasse);
    bool Dechiffrer(const std::vector<uint8_t>& AChiffre, std::vector<uint8_t>& AClair) override;

private:
    std::unique_ptr<plateforme::TCertificatX509> FCertificat;
};

class TConditionAttenteEchangePolling;

class TSecuriteSessionHttp {
public:
    // Limits of the rate windows.
    static constexpr int32_t CMaxRequetesParMinute = 180;
    static constexpr int32_t CMaxRequetesPar10Minutes = 600;
    static constexpr int32_t CMaxPollingParMinute = 240;

    TSecuriteSessionHttp(TSessionHttp& ASession, TEchangeConnexionHttp& AEchange, std::string APrefixeIPPourBlacklist,
                         TRef<IDechiffreurCleSessionsHttp> ADechiffreurCle = {});
    ~TSecuriteSessionHttp();

    // The answer text; fills the envelope's CodeErreur, SessionExpiree and EvenementAcces.
    std::string Execute(TEchangeConnexionHttp& AEchange, TParametresAppelFonction& AEnveloppe);
    // The answer of a poll, or empty when the exchange is parked.
    std::string AppelPolling(TEchangeConnexionHttp& AEchange, TParametresAppelFonction& AEnveloppe);
    // One slice of an upload: the first one is checked (rate, access, order number), the last one
    // advances the order numbers by 2 and gives the client the next one in "numeroOrdre".
    TypeEtatUpload UploadFichier(TEchangeConnexionHttp& AEchange, const std::string& ANumeroOrdreChiffre,
                                 TypeInfosUploadFile& AInfos, TypeHttpErreurRequete& ACodeErreur,
                                 plateforme::TObjetJson& AReponse, bool& ASessionExpiree);
    bool VerifierNumeroOrdre(TEchangeConnexionHttp* AEchange, const std::string& ANumeroOrdreChiffre, bool APolling);
    bool EstLiberable();
    bool EstLiberable(int64_t AInstant);
    std::string GetAdresseIPClient(TEchangeConnexionHttp& AEchange) const;
    void ModifierIPClientAvecLogin(TEchangeConnexionHttp& AEchange);
    void NettoyerSession();
    // The element "Connexion" of the session for the journal and the report of connections.
    std::string GetConnexionPourJournal() const;

    // The IV sent by the first request ("Uuid"), stored; empty when none could be read.
    std::vector<uint8_t> DecrypterVecteurInitialisationAES(const plateforme::TObjetJson& ADonnees);
    // With the session key and IV (no compression). DechiffrerAES: empty when it does not decrypt.
    std::string ChiffrerAES(const std::string& ATexte) const;
    std::string DechiffrerAES(const std::string& ATexte) const;
    void RemplirParametresStartHtml(plateforme::TObjetJson& AParametres) const;
    std::string CreerChallenge();
    bool EstChallengeValideAvecConsommation(const std::string& AChallenge);

    const std::string& CleAES() const noexcept { return FCleAES; }
    const std::string& VecteurInitialisationAES() const noexcept { return FVecteurInitialisationAES; }
    TCryptageHttp::TypeModeEncodage ModeEncodage() const noexcept { return FModeEncodage; }
    bool AvecCompression() const noexcept { return FAvecCompression; }
    const std::string& AdresseIP() const noexcept { return FAdresseIP; }
    const TypeUserAgent& UserAgent() const noexcept { return FUserAgent; }
    bool EstAppliMobileSelonUserAgent() const noexcept { return FEstAppliMobileSelonUserAgent; }
    const std::string& DerniereAdresseIP() const noexcept { return FDerniereAdresseIP; }
    const std::string& Login() const noexcept { return FLogin; }
    void SetLogin(std::string ALogin) { FLogin = std::move(ALogin); }
    const std::string& LoginFourni() const noexcept { return FLoginFourni; }
    // The login a dialogue before authentication settled on (password recovery): it keys the
    // blacklist of the session's next requests.
    void SetLoginFourni(std::string ALogin) { FLoginFourni = std::move(ALogin); }
    int32_t TempsExpirationSessionEnSecondes() const noexcept { return FTempsExpirationSessionEnSecondes; }
    int32_t NumeroOrdreDansCommunication() const noexcept { return FNumeroOrdreDansCommunication; }
    int32_t NumeroOrdrePolling() const noexcept { return FNumeroOrdrePolling; }
    uint32_t NombreRequeteParvenu() const noexcept { return FNombreRequeteParvenu; }

private:
    bool ControleRequetes(TEchangeConnexionHttp* AEchange);
    bool ControlePolling();
    bool ControleAcces(TEchangeConnexionHttp& AEchange, TParametresAppelFonction& AEnveloppe);
    void DecrypterDonneesSecurisees(TParametresAppelFonction& AEnveloppe, const std::string& ACle,
                                    const std::string& AVecteur, bool APolling);
    std::string ExecuterRequeteSession(TEchangeConnexionHttp& AEchange, TParametresAppelFonction& AEnveloppe,
                                       bool ANonAuthentifiee);
    std::string RenvoyerDonneesChiffrees(TEchangeConnexionHttp& AEchange, bool ASansCle,
                                         TParametresHttpRequeteCP& AParametres, bool APolling);
    std::string CleRequete() const;
    void SignalerEvenement(TEchangeConnexionHttp& AEchange, TypeEvenementAccesSurSite AEvenement);
    bool EstBloque(TEchangeConnexionHttp& AEchange);
    void Journaliser(ICustomJournal* AJournal, std::unique_ptr<TJSONObject> AObjet);
    int64_t Maintenant() const;
    int64_t Tick() const;

    TSessionHttp* FSession;
    // Beside the session: what the map's look-up reads to tell an expired session.
    int32_t FTempsExpirationSessionEnSecondes = 120;
    int64_t FDateDeDerniereRequete;
    bool FEstConnexionHttps;
    TCryptageHttp::TypeModeEncodage FModeEncodage;
    bool FAvecCompression;
    TRef<IDechiffreurCleSessionsHttp> FDechiffreurCle;
    std::string FChallenge;
    std::string FCleAES;
    std::string FVecteurInitialisationAES;
    TRef<ICustomJournal> FJournalConnexions, FJournalPerformances, FJournalErreursPolling;
    TRef<IBlackListServeurHttp> FBlackList;
    uint32_t FNombreRequeteParvenu = 0;
    int32_t FNumeroOrdreDansCommunication = 0;
    int32_t FNumeroOrdrePolling = -1;
    int64_t FDateDePremiereRequete;
    std::string FAdresseIP, FDerniereAdresseIP;
    TypeUserAgent FUserAgent;
    bool FEstAppliMobileSelonUserAgent = false;
    std::string FLoginFourni, FLogin;
    std::string FPrefixeIPPourBlacklist;
    int32_t FCompteurRequetesParMinutes = 0, FCompteurRequetesPar10Minutes = 0, FCompteurPollingParMinutes = 0;
    int64_t FTickProchaineRequeteParMinute, FTickProchaineRequetePar10Minutes, FTickProchainPollingParMinute;
    TRef<TConditionAttenteEchangePolling> FConditionAttenteEchangePolling;
    std::unique_ptr<plateforme::TObjetJson> FJSONCacheReponsePolling;
};

} // namespace qv
