#pragma once
// Files a request produces (a PDF, an export, an e-mail attachment) are not sent in its JSON
// reply: the session keeps them and the reply carries a URL the browser opens,
// "UrlUnique/<name>?S=<session>&ID=<identifier>". A generated document is held alone, for 120 s,
// and served twice at most (a viewer may ask twice); the attachments of sent e-mails stay while the
// session lives. Identifiers come from the secure random source and are compared in constant time.
//
//   std::string url;
//   TJetonStreamUrlUnique::DeSession(session).CreerJeton(pdf, "relevé.pdf", "application/pdf", "", true,
//   url);
#include "CommunProduits/base/Flux.h"
#include "web-server/core/TraitementRequeteHttp.h"
#include "web-server/sessions/ObjetsDeSession.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TSessionHttp;
class TGestionnaireSessionsHttp;

inline constexpr const char* CRouteUrlUnique = "UrlUnique";
// How long a generated document waits to be fetched, and how often it may be.
inline constexpr int64_t CDureeJetonUrlUnique = 120000;
inline constexpr int32_t CNombreServicesJetonUrlUnique = 2;

class TCacheStreamUrlUnique_ {
public:
    explicit TCacheStreamUrlUnique_(TSessionHttp& ASession) : FSession(&ASession) {}
    virtual ~TCacheStreamUrlUnique_() = default;
    TCacheStreamUrlUnique_(const TCacheStreamUrlUnique_&) = delete;
    TCacheStreamUrlUnique_& operator=(const TCacheStreamUrlUnique_&) = delete;

    // The prefix, 32 random hexadecimal digits, the local day number and milliseconds since
    // midnight, in upper case.
    std::string NouvelIdentifiant(std::string_view APrefixe) const;
    // "UrlUnique/<name as one segment>?S=<session>&ID=<identifier>".
    std::string ConstruireUrl(std::string_view ANom, std::string_view AIdentifiant) const;
    // The identifier asked, in upper case, against one held; constant time over the held one.
    static bool IdentifiantsEgaux(std::string_view ADemande, std::string_view ATenu);

protected:
    TSessionHttp* FSession;
};

class TJetonStreamUrlUnique : public TCacheStreamUrlUnique_ {
public:
    explicit TJetonStreamUrlUnique(TSessionHttp& ASession);
    // The session's store, created and registered the first time.
    static TJetonStreamUrlUnique& DeSession(TSessionHttp& ASession);

    // Replaces the document held (whose URL then answers 404); always true.
    bool CreerJeton(std::vector<uint8_t> AContenu, std::string_view ANom, std::string AContentType,
                    std::string ACharset, bool AAttachment, std::string& AUrl);
    // A copy of the document when AGUID is its identifier and it is still held; the second service
    // releases it.
    bool ExtraireStreamDeGUID(std::string_view AGUID, std::unique_ptr<TFlux>& AStream,
                              std::string& AContentType, std::string& ACharset, bool& AAttachment);
    bool Tenu() const noexcept { return FJeton.Tenu; }
    void VerifierExpiration();

private:
    struct TypeJeton {
        int64_t TickcountMax = 0;
        std::string GUID;
        std::vector<uint8_t> Stream;
        bool Tenu = false;
        std::string ContentType;
        std::string Charset;
        bool Attachment = false;
        int32_t Compteur = 0;
    };
    void Liberer();

    TypeJeton FJeton;
    TAbonnementNettoyageSession FNettoyage;
};

class TCachePJMailUrlUnique : public TCacheStreamUrlUnique_ {
public:
    using TCacheStreamUrlUnique_::TCacheStreamUrlUnique_;
    static TCachePJMailUrlUnique& DeSession(TSessionHttp& ASession);

    // Always true.
    bool AjouterPJ(std::vector<uint8_t> AContenu, std::string_view ANom, std::string AContentType,
                   std::string& AUrl);
    // The attachment of that identifier, any number of times; false when none has it.
    bool ExtraireStreamDeGUID(std::string_view AGUID, std::vector<uint8_t>& AContenu,
                              std::string& AContentType) const;

private:
    struct TypePJ {
        std::string GUID;
        std::vector<uint8_t> Contenu;
        std::string ContentType;
    };
    std::vector<TypePJ> FListe;
};

// GET requests whose path, in lower case, begins with "/urlunique".
class TFiltreRequeteUrlUnique : public TFiltreTraitementRequeteHttp {
public:
    TFiltreRequeteUrlUnique() : TFiltreTraitementRequeteHttp(GRH_Get) {}
    bool EstConcernePar(TEchangeConnexionHttp& AEchange, const std::string& AUriChemin) override;
};

// Serves a session's document or e-mail attachment; 404 for anything else.
class TTraitementRequeteUrlUnique : public TTraitementRequeteHttp {
public:
    explicit TTraitementRequeteUrlUnique(TGestionnaireSessionsHttp& AGestionnaire)
        : FGestionnaire(&AGestionnaire) {}

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    TGestionnaireSessionsHttp* FGestionnaire;
};

} // namespace qv
