#include "mail-merge/TraitementRequeteFichiersExternes.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/security/CryptageInternet.h"
#include "mail-merge/CacheFichiersExternes.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/sessions/EnveloppeEchange.h"
#include "web-server/sessions/SessionGestionnaireHttp.h"
#include "web-server/sessions/SessionHttp.h"
#include "web-server/sessions/SessionSecuriteHttp.h"

#include <array>
#include <charconv>
#include <cstring>

namespace qv {

namespace {

constexpr size_t CLongueurPrefixe = 18;
// A token's JSON is one small record.
constexpr size_t CProfondeurJetonMax = 8;
// Kinds a browser would run or render inline.
constexpr std::array<const char*, 7> CTypesEnPieceJointe{"text/html",       "image/svg+xml",        "application/xhtml+xml",
                                                        "application/xml", "application/xslt+xml", "text/xml",
                                                        "application/vantrel-qcm+xml"};
// Archived sent documents: kept in the document exchange format, not as the file itself.
constexpr uint32_t CGenreDocumentEnvoye = 48;

bool CommencePar(const std::string& ATexte, const char* APrefixe) {
    return ATexte.compare(0, std::strlen(APrefixe), APrefixe) == 0;
}

} // namespace

bool TFiltreRequeteFichiersExternes::EstConcernePar(TEchangeConnexionHttp&, const std::string& AUriChemin) {
    const std::string chemin = MinusculesAscii(AUriChemin.substr(0, CLongueurPrefixe));
    return chemin == CPrefixeFichiersExternes || chemin == CPrefixeFichiersExternesBis;
}

TTraitementRequeteFichiersExternes::TTraitementRequeteFichiersExternes(TGestionnaireFichiersPubliesPontrel* AFichiersPublies,
                                                                       TGestionnaireSessionsHttp* AGestionnaireSessions,
                                                                       TRef<ICustomJournal> AJournal)
    : FFichiersPublies(AFichiersPublies), FGestionnaireSessions(AGestionnaireSessions), FJournal(std::move(AJournal)) {}

void TTraitementRequeteFichiersExternes::Tracer(const std::string& ATexte) {
    if (FJournal)
        FJournal->Tracer(ATexte);
}

std::string TTraitementRequeteFichiersExternes::Jeton(const std::string& ACheminRelatif, bool& AEnt) {
    std::string reste = ACheminRelatif.size() > CLongueurPrefixe ? ACheminRelatif.substr(CLongueurPrefixe) : std::string();
    AEnt = MinusculesAscii(reste.substr(0, 4)) == "ent/";
    if (AEnt)
        reste.erase(0, 4);
    const size_t barre = reste.find('/');
    return barre == std::string::npos ? std::string() : reste.substr(0, barre);
}

TBaseXi* TTraitementRequeteFichiersExternes::Base() {
    return FGestionnaireSessions ? FGestionnaireSessions->GetBase() : nullptr;
}

TypeElementJSON TTraitementRequeteFichiersExternes::ElementDeJSONSession(const plateforme::TObjetJson&, uint32_t) {
    return {};
}

TypeElementJSON TTraitementRequeteFichiersExternes::ElementDeJSONENT(const plateforme::TObjetJson&) {
    return {};
}

std::unique_ptr<TInfosFichierExterne>
TTraitementRequeteFichiersExternes::CreerInfosFichierExterne(const TypeElementJSON&, uint32_t, uint32_t) {
    auto r = std::make_unique<TInfosFichierExterne>();
    r->Autorise = false;
    r->ReponseUrl = TRIFE_NOTFOUND;
    return r;
}

void TTraitementRequeteFichiersExternes::VerificationAdresseIP(TEchangeConnexionHttp& AEchange, uint32_t ASession) {
    TSessionHttp* session = FGestionnaireSessions ? FGestionnaireSessions->TrouverSession(ASession) : nullptr;
    TSecuriteSessionHttp* securite = session ? session->Securite() : nullptr;
    if (!securite)
        return;
    const std::string& ancienne = securite->DerniereAdresseIP();
    if (ancienne != AEchange.GetAdresseClient())
        Tracer("TTraitementRequeteFichiersExternes.VerificationAdresseIP - IP changée (ancienne=" + ancienne +
               ", nouvelle=" + AEchange.GetAdresseClient() + ") session: " + std::to_string(ASession));
}

TypeElementJSON TTraitementRequeteFichiersExternes::DecoderAvecSession(const std::string& AJeton, uint32_t ASession,
                                                                      uint32_t& AOptions) {
    AOptions = 0;
    TSessionHttp* session = FGestionnaireSessions ? FGestionnaireSessions->TrouverSession(ASession) : nullptr;
    TSecuriteSessionHttp* securite = session ? session->Securite() : nullptr;
    if (!securite)
        return {};
    // Links made before the login are enciphered without the session's key.
    std::string clair;
    if (!DechiffrerTexteEchange(AJeton, session->EstAuthentifiee() ? securite->CleAES() : std::string(),
                                securite->VecteurInitialisationAES(), false,
                                session->Parametres().TailleMaxDonneesDecompressees, clair))
        return {};
    std::unique_ptr<plateforme::TObjetJson> objet = LireObjetJsonEchange(clair, CProfondeurJetonMax);
    if (!objet)
        return {};
    TypeElementJSON element = ElementDeJSONSession(*objet, ASession);
    if (BooleenMembre(*objet, "universalLink"))
        AOptions |= COptionLienUniversel;
    if (BooleenMembre(*objet, "urlStat"))
        AOptions |= COptionUrlStat;
    return element;
}

bool TTraitementRequeteFichiersExternes::Verifier(TEchangeConnexionHttp& AEchange) {
    const std::string chemin = AEchange.GetCheminRelatif();
    Tracer("TTraitementRequeteFichiersExternes.Verifier> " + chemin);
    TBaseXi* base = Base();
    if (!base) {
        Tracer("TTraitementRequeteFichiersExternes.Verifier> Pas de baseXi");
        AEchange.RepondreNonTrouve();
        return false;
    }
    uint32_t session = 0;
    {
        const std::string texte = AEchange.GetParametreRequete("Session");
        const auto [fin, err] = std::from_chars(texte.data(), texte.data() + texte.size(), session);
        if (err != std::errc() || fin != texte.data() + texte.size())
            session = 0;
    }
    const std::string ctx = "; session: " + std::to_string(session);

    bool ent = false;
    const std::string jeton = Jeton(chemin, ent);
    TypeElementJSON element;
    uint32_t options = 0;
    if (ent) {
        // Another key: a token that does not decipher is no record.
        std::unique_ptr<plateforme::TObjetJson> objet;
        try {
            objet = LireObjetJsonEchange(TCryptageInternet::FluxDecrypteStringENT(jeton), CProfondeurJetonMax);
        } catch (const std::exception&) {
        }
        if (objet)
            element = ElementDeJSONENT(*objet);
    } else {
        if (session == 0) {
            Tracer("TTraitementRequeteFichiersExternes.Verifier> Numéro session 0 ");
            AEchange.RepondreNonTrouve();
            return false;
        }
        VerificationAdresseIP(AEchange, session);
        element = DecoderAvecSession(jeton, session, options);
    }
    if (element.Numero == 0) {
        Tracer("TTraitementRequeteFichiersExternes.Verifier> LElementJSON.Numero = 0" + ctx);
        AEchange.RepondreNonTrouve();
        return false;
    }

    TInfosFichierExterne* infos = AEchange.ObjetsParClasse().Get_<TInfosFichierExterne>(true);
    if (!infos) {
        infos = CreerInfosFichierExterne(element, session, options).release();
        if (!infos) {
            infos = new TInfosFichierExterne;
            infos->Autorise = false;
        }
        AEchange.ObjetsParClasse().EnregistrerObjet<TInfosFichierExterne>(infos, true);
    }
    if (!infos->Autorise) {
        AEchange.RepondreIndisponiblePourRaisonsLegales();
        return true; // the file treatment answers the empty portrait
    }
    if (infos->ReponseUrl == TRIFE_FILE && infos->NumeroFichier != 0) {
        if (!FFichiersPublies || !FFichiersPublies->GetInfosPublicationFichierExterne(infos->NumeroFichier)) {
            Tracer("TTraitementRequeteFichiersExternes.Verifier> NOT Assigned (lInfos)" + ctx);
            AEchange.RepondreNonTrouve();
            return false;
        }
        if (!VerificationDroitFichierExterne(element, session)) {
            Tracer("TTraitementRequeteFichiersExternes.Verifier> VerificationDroitFichierExterne - Pas le droit de "
                   "récupérer ce fichier pour cet espace");
            AEchange.RepondreNonTrouve();
            return false;
        }
        if (auto* cache = base->GetObjet<TGestionnaireCacheFichiersExternes>())
            cache->RendrePrioritaireTelechargementFichierExterne(infos->NumeroFichier, 2);
        SurFichierAutorise(element, session);
        return true;
    }
    if (infos->ReponseUrl == TRIFE_URL) {
        std::string url = infos->Url;
        if (!CommencePar(url, "http://") && !CommencePar(url, "https://") && !CommencePar(url, "ftp://"))
            url = "http://" + url;
        AEchange.RepondreDeplaceTemporaire(url);
        return false;
    }
    Tracer("TTraitementRequeteFichiersExternes.Verifier> dernier else" + ctx);
    AEchange.RepondreNonTrouve();
    return false;
}

void TTraitementRequeteFichiersExternes::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    if (Verifier(AEchange))
        RepondreFichier(AEchange);
}

std::unique_ptr<TFlux> TTraitementRequeteFichiersExternes::OuvrirContenu(TEchangeConnexionHttp& AEchange, TDateTime& ADate,
                                                                       std::string& ANomFichier) {
    TInfosFichierExterne* infos = AEchange.ObjetsParClasse().Get_<TInfosFichierExterne>(true);
    TBaseXi* base = Base();
    if (!infos || infos->ReponseUrl != TRIFE_FILE || infos->NumeroFichier == 0 || !base)
        return nullptr;
    try {
        auto* table = base->GetXi<TXiFichierExterne>();
        if (!table || table->GetGenre(infos->NumeroFichier) == CGenreDocumentEnvoye)
            return nullptr;
        // Checked against the record: a copy out of step is not served.
        std::vector<uint8_t> contenu = table->LireContenuFichierAvecDate(infos->NumeroFichier, false, ADate, ANomFichier);
        if (contenu.empty())
            return nullptr;
        return std::make_unique<TFluxMemoire>(std::move(contenu));
    } catch (const std::exception& e) {
        Tracer(std::string("TTraitementRequeteFichiersExternes.GetFlux> ") + e.what());
        return nullptr;
    }
}

void TTraitementRequeteFichiersExternes::AppliquerTypeMime(TEchangeConnexionHttp& AEchange, const std::string& ATypeMime) {
    std::string type = ATypeMime;
    if (TInfosFichierExterne* infos = AEchange.ObjetsParClasse().Get_<TInfosFichierExterne>(true);
        infos && !infos->Libelle.empty()) {
        std::string extension = ExtensionFichier(infos->Libelle);
        if (!extension.empty())
            extension.erase(0, 1);
        type = TypeMimePourExtension(extension.substr(0, 20));
    }
    TTraitementRequeteHttpFichier::AppliquerTypeMime(AEchange, type);
    for (const char* t : CTypesEnPieceJointe)
        if (type == t) {
            AEchange.SetAutreEnteteReponse(erhContentDisposition, "attachment");
            break;
        }
}

} // namespace qv
