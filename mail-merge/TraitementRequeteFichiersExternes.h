#pragma once
// The external files of the base reached from the web client: GET "/fichiersexternes/<token>/<name>"
// with "?Session=<n>". The token is the JSON of the record the link points to, enciphered with the
// session's key ("ent/<token>" for a link from the institution's digital workspace, enciphered with
// the workspace key). The product says what the record's file or address is and whether it may be
// given; the file must be published; its download goes first in the base's external-file cache.
// Every refusal answers 404, except a record the product forbids (451, the empty portrait).
// Main thread only.
#include "web-server/core/TraitementRequeteHttp.h"
#include "web-server/core/TraitementRequeteHttpFichier.h"
#include "web-server/project/FichiersExternesPublies.h"
#include "web-server/project/FichiersExternesResultats.h"
#include "web-server/sessions/JSONUtilitaireXi.h"
#include "platform/json/Json.h"

#include <memory>
#include <string>

namespace qv {

class TBaseXi;
class TGestionnaireSessionsHttp;

inline constexpr const char* CPrefixeFichiersExternes = "/fichiersexternes/";
inline constexpr const char* CPrefixeFichiersExternesBis = "/fichiersexternes_";

class TFiltreRequeteFichiersExternes : public TFiltreTraitementRequeteHttp {
public:
    TFiltreRequeteFichiersExternes() : TFiltreTraitementRequeteHttp(GRH_Get) {}
    // Either prefix, case aside.
    bool EstConcernePar(TEchangeConnexionHttp& AEchange, const std::string& AUriChemin) override;
};

// Option bits of a session token.
inline constexpr uint32_t COptionLienUniversel = 1; // "universalLink"
inline constexpr uint32_t COptionUrlStat = 2;       // "urlStat"

class TTraitementRequeteFichiersExternes : public TTraitementRequeteHttpFichier {
public:
    // None of them is owned; the journal may be none.
    TTraitementRequeteFichiersExternes(TGestionnaireFichiersPubliesPontrel* AFichiersPublies,
                                       TGestionnaireSessionsHttp* AGestionnaireSessions,
                                       TRef<ICustomJournal> AJournal);

    // The token of a relative path: between the prefix (and "ent/") and the next "/"; empty
    // without a "/" after it.
    static std::string Jeton(const std::string& ACheminRelatif, bool& AEnt);

protected:
    ~TTraitementRequeteFichiersExternes() override = default;

    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;
    std::unique_ptr<TFlux> OuvrirContenu(TEchangeConnexionHttp& AEchange, TDateTime& ADate,
                                         std::string& ANomFichier) override;
    // The type of the product's label when there is one; the kinds a browser would run are
    // answered as attachments.
    void AppliquerTypeMime(TEchangeConnexionHttp& AEchange, const std::string& ATypeMime) override;

    // ---- The product's hooks ----
    // The record of a session token; empty here.
    virtual TypeElementJSON ElementDeJSONSession(const plateforme::TObjetJson& AObjet, uint32_t ASession);
    // The record of a workspace token; empty here.
    virtual TypeElementJSON ElementDeJSONENT(const plateforme::TObjetJson& AObjet);
    // What the product says of the record; here nothing, so nothing is allowed.
    virtual std::unique_ptr<TInfosFichierExterne> CreerInfosFichierExterne(const TypeElementJSON& AElement,
                                                                          uint32_t ASession, uint32_t AOptions);
    virtual void SurFichierAutorise(const TypeElementJSON& AElement, uint32_t ASession) {
        (void)AElement;
        (void)ASession;
    }
    virtual bool VerificationDroitFichierExterne(const TypeElementJSON& AElement, uint32_t ASession) {
        (void)AElement;
        (void)ASession;
        return true;
    }

    // The base the links point into: the sessions manager's.
    virtual TBaseXi* Base();
    // Deciphers a session token with the session's key and reads its record and option bits; an
    // empty record when the session is unknown or the token does not decipher.
    virtual TypeElementJSON DecoderAvecSession(const std::string& AJeton, uint32_t ASession, uint32_t& AOptions);
    void VerificationAdresseIP(TEchangeConnexionHttp& AEchange, uint32_t ASession);

private:
    // False when the exchange is answered already.
    bool Verifier(TEchangeConnexionHttp& AEchange);
    void Tracer(const std::string& ATexte);

    TGestionnaireFichiersPubliesPontrel* FFichiersPublies;
    TGestionnaireSessionsHttp* FGestionnaireSessions;
    TRef<ICustomJournal> FJournal;
};

} // namespace qv
