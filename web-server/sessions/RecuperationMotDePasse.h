#pragma once
// The server side of the login page's two dialogues by e-mail: recovering an account's connection
// information (a new password once the account's address is proven) and creating an account from
// an address. Step 1 issues a one-time security key and composes the mail that carries it (the
// data server sends it); step 3 checks the key and hands the new password to the data server.
//
// The key is drawn from the secure random source, compared without regard to case in constant
// time, valid 15 minutes, and serves once: a step 3 it lets through consumes it. A wrong or late
// key ends the browser session, so each key can be tried once per session.
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/security/Chiffreur.h"
#include "web-server/sessions/DispatchRequetesAjax.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* SServeurUsageExclusif = "Le serveur est en usage exclusif";
inline constexpr const char* SServeurOccupe = "Le serveur est occupé";
inline constexpr const char* SCodeInvalideOuExpire = "Code invalide ou expiré";
inline constexpr const char* SObjetRecuperation = "%s - récuperation des informations de connexion";
inline constexpr const char* SObjetCreationCompte = "%s - informations liées à la création de votre compte";

using TFuncGetListeUtilisateur = std::function<void(std::vector<uint32_t>& AUtilisateurs, const std::string& AEmail)>;
// Empty when the user has no login.
using TFuncGetIdentifiantDeRessource = std::function<std::string(uint32_t AUtilisateur)>;
using TFuncControlerMDP = std::function<bool(const std::string& AMotDePasse, uint32_t AUtilisateur)>;
using TFuncGetNomEspace = std::function<std::string()>;

class TUtilitaireRecuperationMDP {
public:
    static constexpr double CDureeValiditeJours = 15.0 / (24 * 60);
    static constexpr size_t CLongueurCode = 19;

    // AChiffreurAsymetrique: the cipher of the server's certificate, which deciphers step 3.
    TUtilitaireRecuperationMDP(std::string ANomEspaceTrace, TRef<ICustomJournal> AJournalRecupMdp,
                               TRef<IInformationApplication> AInformationApplication,
                               TRef<IChiffreur> AChiffreurAsymetrique, std::function<TDateTime()> AMaintenant = nullptr);

    // True when the step produced something for the data server (the mail of step 1, the new
    // password of step 3).
    bool Traiter(TParametresHttpRequeteCP& AParametres, int32_t AEtape, const TFuncGetListeUtilisateur& AGetListeUtilisateur,
                 const TFuncGetIdentifiantDeRessource& AGetIdentifiant, const TFuncControlerMDP& AControlerMDP,
                 const TFuncGetNomEspace& AGetNomEspace);
    // The browser's answer once the data server answered ("etape", "echec").
    void ConstruireReponseDeDialogue(TParametresHttpRequeteCP& AParametres, const plateforme::TObjetJson& AReponseServeur,
                                     bool& AMailEnvoye);

    // Four groups of four separated by "-": fifteen characters of the 62 letters and digits, then
    // the check character.
    static std::string GenererCodeSecurite();
    static bool CodeSecuriteBienForme(std::string_view ACode);
    // The mail's HTML body.
    static std::string CorpsMail(bool ACreation, const std::string& ACode, const std::string& ALogin,
                                 const std::string& AExpiration, const std::string& ANomEspace,
                                 const std::string& ANomProduit);

    // Step 3's data: Base64, deciphered, UTF-8. Never raises: false, with an empty text, when it
    // does not read.
    static bool LireDonneeChiffree(IChiffreur& AChiffreur, std::string_view ADonnee, std::string& AClair);

    uint32_t NumeroUtilisateur() const noexcept { return FNumeroUtilisateur; }
    bool CodeEnCours() const noexcept { return !FCodeSecurite.empty(); }

private:
    bool CodeAccepte(const std::string& ACode) const;
    void Journaliser(TParametresHttpRequeteCP& AParametres, int32_t AEtape, bool AMailEnvoye, bool AMotDePasseAccepte,
                     bool AResultat);

    TRef<IChiffreur> FChiffreurAsymetrique;
    std::string FCodeSecurite;
    TDateTime FDatimeEmission = 0;
    uint32_t FNumeroUtilisateur = 0;
    std::string FNomEspaceTrace;
    TRef<ICustomJournal> FJournalRecupMdp;
    TRef<IInformationApplication> FInformationApplication;
    std::function<TDateTime()> FMaintenant;
    // The login announced in step 1, named in the journal lines.
    std::string FLogin;
};

} // namespace qv
