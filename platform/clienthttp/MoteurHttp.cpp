#include "platform/clienthttp/MoteurHttp.h"

#include "platform/crypto/Crypto.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

namespace qv::plateforme {

namespace {

void InitialiserCurl() {
    static const bool fait = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)fait;
}

long SchemasCurl(uint32_t ASchemas) {
    long r = 0;
    if (ASchemas & CSchemaAuthBasique)
        r |= CURLAUTH_BASIC;
    if (ASchemas & CSchemaAuthNtlm)
        r |= CURLAUTH_NTLM;
    if (ASchemas & CSchemaAuthNegotiate)
        r |= CURLAUTH_NEGOTIATE;
    if (ASchemas & CSchemaAuthDigest)
        r |= CURLAUTH_DIGEST;
    return r ? r : CURLAUTH_BASIC;
}

uint32_t SchemasPlateforme(long ASchemas) {
    uint32_t r = 0;
    if (ASchemas & CURLAUTH_BASIC)
        r |= CSchemaAuthBasique;
    if (ASchemas & CURLAUTH_NTLM)
        r |= CSchemaAuthNtlm;
    if (ASchemas & CURLAUTH_NEGOTIATE)
        r |= CSchemaAuthNegotiate;
    if (ASchemas & CURLAUTH_DIGEST)
        r |= CSchemaAuthDigest;
    return r;
}

TGenreErreurHttp Genre(CURLcode ACode) {
    switch (ACode) {
    case CURLE_OK:
        return TGenreErreurHttp::Aucune;
    case CURLE_OPERATION_TIMEDOUT:
        return TGenreErreurHttp::DelaiDepasse;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return TGenreErreurHttp::UrlInvalide;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TGenreErreurHttp::Resolution;
    case CURLE_COULDNT_CONNECT:
        return TGenreErreurHttp::Connexion;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CIPHER:
        return TGenreErreurHttp::Securite;
    case CURLE_WEIRD_SERVER_REPLY:
        return TGenreErreurHttp::ReponseInvalide;
    case CURLE_GOT_NOTHING:
        return TGenreErreurHttp::RienRecu;
    default:
        return TGenreErreurHttp::Autre;
    }
}

} // namespace

struct TMoteurHttp::TTransfert {
    uint64_t Identifiant = 0;
    CURL* Easy = nullptr;
    curl_slist* Entetes = nullptr;
    TRequeteCurl Requete;
    TReponseCurl Reponse;
    TFinRequeteCurl Fin;
    char Erreur[CURL_ERROR_SIZE] = {};
    bool NouvelleReponse = true; // the next header line starts a response (redirects, 100, 407)

    ~TTransfert() {
        if (Easy)
            curl_easy_cleanup(Easy);
        curl_slist_free_all(Entetes);
        EffacerMemoire(Requete.MotDePasseProxy.data(), Requete.MotDePasseProxy.size());
        EffacerMemoire(Requete.MotDePasseServeur.data(), Requete.MotDePasseServeur.size());
        EffacerMemoire(Requete.CleClientDer.data(), Requete.CleClientDer.size());
    }

    static size_t Ecrire(char* ADonnees, size_t ATaille, size_t ANombre, void* AUtilisateur) {
        auto* t = static_cast<TTransfert*>(AUtilisateur);
        const size_t n = ATaille * ANombre;
        // Returning less than given makes libcurl end the transfer (CURLE_WRITE_ERROR).
        if (t->Requete.TailleMaxCorps > 0 &&
            t->Reponse.Corps.size() + n > static_cast<uint64_t>(t->Requete.TailleMaxCorps))
            return 0;
        t->Reponse.Corps.insert(t->Reponse.Corps.end(), ADonnees, ADonnees + n);
        return n;
    }

    static size_t Entete(char* ADonnees, size_t ATaille, size_t ANombre, void* AUtilisateur) {
        auto* t = static_cast<TTransfert*>(AUtilisateur);
        std::string ligne(ADonnees, ATaille * ANombre);
        while (!ligne.empty() && (ligne.back() == '\n' || ligne.back() == '\r'))
            ligne.pop_back();
        if (ligne.rfind("HTTP/", 0) == 0) {
            // A status line: the headers that count are those of the last response.
            t->Reponse.Entetes.clear();
            const size_t espace = ligne.find(' ');
            t->Reponse.Version = ligne.substr(0, espace);
            if (t->Reponse.Version == "HTTP/1")
                t->Reponse.Version = "HTTP/1.0";
            if (t->Reponse.Version == "HTTP/2")
                t->Reponse.Version = "HTTP/2.0";
            const size_t espace2 = espace == std::string::npos ? espace : ligne.find(' ', espace + 1);
            t->Reponse.TexteStatut = espace2 == std::string::npos ? std::string() : ligne.substr(espace2 + 1);
            // A body already received belongs to a response that was not the last.
            t->Reponse.Corps.clear();
        }
        if (!ligne.empty())
            t->Reponse.Entetes += ligne + "\r\n";
        return ATaille * ANombre;
    }

    // Prepares the easy handle; false with the error in Reponse when the request cannot be sent.
    bool Preparer() {
        Easy = curl_easy_init();
        if (!Easy) {
            Reponse.Code = CURLE_OUT_OF_MEMORY;
            Reponse.Erreur = "curl_easy_init";
            return false;
        }
        const TRequeteCurl& r = Requete;
        CURLcode c = CURLE_OK;
        auto option = [&](CURLoption AOption, auto AValeur) {
            if (c == CURLE_OK)
                c = curl_easy_setopt(Easy, AOption, AValeur);
        };
        option(CURLOPT_ERRORBUFFER, Erreur);
        option(CURLOPT_PRIVATE, static_cast<void*>(this));
        option(CURLOPT_URL, r.Url.c_str());
        option(CURLOPT_PROTOCOLS_STR, "http,https");
        option(CURLOPT_REDIR_PROTOCOLS_STR, r.RedirectionsHttpsSeulement ? "https" : "http,https");
        if (r.TailleMaxCorps > 0)
            option(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.TailleMaxCorps));
        option(CURLOPT_NOSIGNAL, 1L);
        option(CURLOPT_WRITEFUNCTION, &TTransfert::Ecrire);
        option(CURLOPT_WRITEDATA, static_cast<void*>(this));
        option(CURLOPT_HEADERFUNCTION, &TTransfert::Entete);
        option(CURLOPT_HEADERDATA, static_cast<void*>(this));
        option(CURLOPT_HTTP_VERSION, r.VersionHttp == "HTTP/1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
        if (r.Methode == "GET")
            option(CURLOPT_HTTPGET, 1L);
        else if (r.Methode == "HEAD")
            option(CURLOPT_NOBODY, 1L);
        else
            option(CURLOPT_CUSTOMREQUEST, r.Methode.c_str());
        if (!r.Corps.empty() || (r.Methode != "GET" && r.Methode != "HEAD")) {
            option(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.Corps.size()));
            option(CURLOPT_POSTFIELDS, r.Corps.empty() ? "" : reinterpret_cast<const char*>(r.Corps.data()));
            if (r.Methode != "POST")
                option(CURLOPT_CUSTOMREQUEST, r.Methode.c_str());
        }
        for (const std::string& e : r.Entetes)
            Entetes = curl_slist_append(Entetes, e.c_str());
        // No "Expect: 100-continue" round trip.
        Entetes = curl_slist_append(Entetes, "Expect:");
        option(CURLOPT_HTTPHEADER, Entetes);
        if (!r.UserAgent.empty())
            option(CURLOPT_USERAGENT, r.UserAgent.c_str());
        option(CURLOPT_PROXY, r.Proxy.c_str());
        if (!r.PasDeProxyPour.empty())
            option(CURLOPT_NOPROXY, r.PasDeProxyPour.c_str());
        if (!r.IdentifiantProxy.empty()) {
            option(CURLOPT_PROXYUSERNAME, r.IdentifiantProxy.c_str());
            option(CURLOPT_PROXYPASSWORD, r.MotDePasseProxy.c_str());
            option(CURLOPT_PROXYAUTH, SchemasCurl(r.SchemasProxy));
        }
        if (!r.IdentifiantServeur.empty()) {
            option(CURLOPT_USERNAME, r.IdentifiantServeur.c_str());
            option(CURLOPT_PASSWORD, r.MotDePasseServeur.c_str());
            option(CURLOPT_HTTPAUTH, SchemasCurl(r.SchemasServeur));
        }
        // Verification of the peer is never turned off.
        option(CURLOPT_SSL_VERIFYPEER, 1L);
        option(CURLOPT_SSL_VERIFYHOST, 2L);
        const long versionMin = r.AnciennesVersionsTls ? CURL_SSLVERSION_TLSv1_0 : CURL_SSLVERSION_TLSv1_2;
        const long versionMax = r.SansTls1_3 ? CURL_SSLVERSION_MAX_TLSv1_2 : CURL_SSLVERSION_MAX_DEFAULT;
        option(CURLOPT_SSLVERSION, versionMin | versionMax);
        if (!r.FichierAutorites.empty())
            option(CURLOPT_CAINFO, r.FichierAutorites.c_str());
        if (!r.CertificatClientDer.empty()) {
            curl_blob cert{const_cast<uint8_t*>(r.CertificatClientDer.data()), r.CertificatClientDer.size(),
                           CURL_BLOB_COPY};
            curl_blob cle{const_cast<uint8_t*>(r.CleClientDer.data()), r.CleClientDer.size(), CURL_BLOB_COPY};
            option(CURLOPT_SSLCERTTYPE, "DER");
            option(CURLOPT_SSLCERT_BLOB, &cert);
            if (!r.CleClientDer.empty()) {
                option(CURLOPT_SSLKEYTYPE, "DER");
                option(CURLOPT_SSLKEY_BLOB, &cle);
            }
        }
        if (r.DelaiResolutionMs > 0 || r.DelaiConnexionMs > 0)
            option(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(r.DelaiResolutionMs, 0L) +
                                                               std::max(r.DelaiConnexionMs, 0L)));
        if (r.DelaiTotalMs > 0)
            option(CURLOPT_TIMEOUT_MS, static_cast<long>(r.DelaiTotalMs));
        if (!r.SansCookies)
            option(CURLOPT_COOKIEFILE, "");
        if (!r.SansRedirections) {
            option(CURLOPT_FOLLOWLOCATION, 1L);
            option(CURLOPT_MAXREDIRS, 10L);
        }
        if (r.SansConnexionPersistante)
            option(CURLOPT_FORBID_REUSE, 1L);
        // The libcurl copy is kept: the clear password is not needed in the request any more.
        EffacerMemoire(Requete.MotDePasseProxy.data(), Requete.MotDePasseProxy.size());
        Requete.MotDePasseProxy.clear();
        EffacerMemoire(Requete.MotDePasseServeur.data(), Requete.MotDePasseServeur.size());
        Requete.MotDePasseServeur.clear();
        if (c != CURLE_OK) {
            Reponse.Code = c;
            Reponse.Genre = Genre(c);
            Reponse.Erreur = curl_easy_strerror(c);
            return false;
        }
        return true;
    }

    void Terminer(CURLcode ACode) {
        Reponse.Code = ACode;
        if (ACode != CURLE_OK)
            Reponse.Erreur = Erreur[0] ? Erreur : curl_easy_strerror(ACode);
        Reponse.DelaiDepasse = ACode == CURLE_OPERATION_TIMEDOUT;
        long statut = 0;
        curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &statut);
        long connexion = 0;
        curl_easy_getinfo(Easy, CURLINFO_HTTP_CONNECTCODE, &connexion);
        // A proxy that refused the tunnel: its answer is the response.
        Reponse.Statut = statut ? statut : connexion;
        if (!statut && connexion == 407)
            Reponse.Code = 0;
        Reponse.Genre = Genre(static_cast<CURLcode>(Reponse.Code));
        long schemas = 0;
        curl_easy_getinfo(Easy, CURLINFO_PROXYAUTH_AVAIL, &schemas);
        Reponse.SchemasProxyDisponibles = SchemasPlateforme(schemas);
    }
};

TMoteurHttp::TMoteurHttp() {
    InitialiserCurl();
    FMulti = curl_multi_init();
    FThread = std::thread([this] { Boucle(); });
}

TMoteurHttp::~TMoteurHttp() {
    FArret = true;
    curl_multi_wakeup(static_cast<CURLM*>(FMulti));
    FThread.join();
    curl_multi_cleanup(static_cast<CURLM*>(FMulti));
}

uint64_t TMoteurHttp::Demarrer(TRequeteCurl ARequete, TFinRequeteCurl AFin) {
    auto t = std::make_unique<TTransfert>();
    t->Identifiant = FProchain++;
    t->Requete = std::move(ARequete);
    t->Fin = std::move(AFin);
    const uint64_t id = t->Identifiant;
    if (!t->Preparer()) {
        TFinRequeteCurl fin = std::move(t->Fin);
        fin(std::move(t->Reponse));
        return id;
    }
    {
        std::lock_guard verrou(FVerrou);
        FNouveaux.push_back(std::move(t));
    }
    curl_multi_wakeup(static_cast<CURLM*>(FMulti));
    return id;
}

void TMoteurHttp::Interrompre(uint64_t AIdentifiant) {
    {
        std::lock_guard verrou(FVerrou);
        FInterruptions.push_back(AIdentifiant);
    }
    curl_multi_wakeup(static_cast<CURLM*>(FMulti));
}

void TMoteurHttp::Boucle() {
    auto* multi = static_cast<CURLM*>(FMulti);
    auto finir = [&](std::unique_ptr<TTransfert> t) {
        curl_multi_remove_handle(multi, t->Easy);
        TFinRequeteCurl fin = std::move(t->Fin);
        TReponseCurl reponse = std::move(t->Reponse);
        t.reset();
        fin(std::move(reponse));
    };
    for (;;) {
        std::deque<std::unique_ptr<TTransfert>> nouveaux;
        std::vector<uint64_t> interruptions;
        {
            std::lock_guard verrou(FVerrou);
            nouveaux.swap(FNouveaux);
            interruptions.swap(FInterruptions);
        }
        for (auto& t : nouveaux) {
            if (curl_multi_add_handle(multi, t->Easy) != CURLM_OK) {
                t->Reponse.Code = CURLE_FAILED_INIT;
                t->Reponse.Genre = TGenreErreurHttp::Autre;
                t->Reponse.Erreur = "curl_multi_add_handle";
                TFinRequeteCurl fin = std::move(t->Fin);
                TReponseCurl reponse = std::move(t->Reponse);
                t.reset();
                fin(std::move(reponse));
                continue;
            }
            const uint64_t id = t->Identifiant;
            FEnCours.emplace(id, std::move(t));
        }
        const bool arret = FArret.load();
        if (arret)
            for (const auto& [id, t] : FEnCours)
                interruptions.push_back(id);
        for (uint64_t id : interruptions) {
            auto it = FEnCours.find(id);
            if (it == FEnCours.end())
                continue;
            std::unique_ptr<TTransfert> t = std::move(it->second);
            FEnCours.erase(it);
            t->Reponse.Code = CURLE_ABORTED_BY_CALLBACK;
            t->Reponse.Genre = TGenreErreurHttp::Autre;
            t->Reponse.Erreur = "interrompue";
            t->Reponse.Interrompue = true;
            finir(std::move(t));
        }
        if (arret)
            return;
        int actifs = 0;
        curl_multi_perform(multi, &actifs);
        int restants = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &restants)) {
            if (m->msg != CURLMSG_DONE)
                continue;
            void* prive = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &prive);
            auto* brut = static_cast<TTransfert*>(prive);
            auto it = FEnCours.find(brut->Identifiant);
            if (it == FEnCours.end())
                continue;
            std::unique_ptr<TTransfert> t = std::move(it->second);
            FEnCours.erase(it);
            t->Terminer(m->data.result);
            finir(std::move(t));
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

} // namespace qv::plateforme
