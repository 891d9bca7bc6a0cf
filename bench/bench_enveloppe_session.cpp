// The round trip of one session envelope at 1 KiB, 64 KiB and 1 MiB of request data: read the
// envelope, decrypt its "dataSec" (hexadecimal, AES-128-CBC under MD5-derived keys, raw inflate,
// the client's inner hexadecimal), parse the data, build the answer root, then deflate, encrypt and
// write it in hexadecimal inside the answer envelope. Against the same steps written directly with
// OpenSSL EVP, zlib (the same level 1 and memory level 9) and RapidJSON (checking UTF-8 on reading
// outside text and writing UTF-8, as ours).
// Then the session map's look-up among 10,000 live sessions (with its expiry check) against a
// std::unordered_map and the same check.
#include "bench/BenchCommun.h"
#include "web-server/sessions/tests/SessionsEssai.h"

#include <openssl/evp.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <zlib.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace qv;

const std::string CCle(32, '\x5A');
const std::string CVecteur = "0123456789ABCDEF";

// Request data of about that many bytes of JSON: records with texts, accents included.
std::string DonneesJson(size_t ATaille) {
    std::string r = R"({"data":{"lignes":[)";
    for (int i = 0; r.size() < ATaille; ++i)
        r += std::string(i ? "," : "") + R"({"N":)" + std::to_string(i) +
             R"(,"L":"élève n° )" + std::to_string(i) + R"( — présent","G":12,"P":true})";
    return r + "]}}";
}

// The envelope as the web client posts it.
std::string Enveloppe(size_t ATaille) {
    const std::string json = DonneesJson(ATaille);
    const std::string hexa =
        OctetsVersHexa(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
    TJSONObject o;
    o.AjouterEntier("session", 1234567)
        .AjouterChaine("no", ChiffrerTexteEchange("3", CCle, CVecteur, false))
        .AjouterChaine("id", "Lire")
        .AjouterChaine("dataSec", ChiffrerTexteEchange(hexa, CCle, CVecteur, true));
    return o.ToJSON();
}

void EnveloppeNous(benchmark::State& state) {
    const std::string corps = Enveloppe(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        auto enveloppe = TParametresAppelFonction::Lire(corps, 64);
        std::unique_ptr<plateforme::TObjetJson> donnees =
            enveloppe ? DechiffrerObjetJsonEchange(enveloppe->DonneesChiffrees(), CCle, CVecteur, true, 64 << 20, 64)
                      : nullptr;
        if (!donnees) {
            state.SkipWithError("dechiffrement");
            break;
        }
        plateforme::TObjetJson racine;
        racine.Ajouter("nom", std::make_unique<plateforme::TChaineJson>(enveloppe->NomFonction));
        racine.Ajouter("data", std::move(donnees));
        plateforme::TObjetJson reponse;
        reponse.Ajouter("id", std::make_unique<plateforme::TChaineJson>(enveloppe->NomFonction));
        reponse.Ajouter("session", std::make_unique<plateforme::TNombreJson>(int64_t{enveloppe->NumeroSession}));
        reponse.Ajouter("no", std::make_unique<plateforme::TChaineJson>(ChiffrerTexteEchange("4", CCle, CVecteur, false)));
        reponse.Ajouter("dataSec", std::make_unique<plateforme::TChaineJson>(
                                       ChiffrerTexteEchange(plateforme::TexteJson(racine), CCle, CVecteur, true)));
        std::string texte = plateforme::TexteJson(reponse);
        benchmark::DoNotOptimize(texte.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// --- The same with the libraries directly --------------------------------------------------------

std::vector<uint8_t> Md5(std::string_view ATexte) {
    std::vector<uint8_t> r(16);
    unsigned int n = 0;
    EVP_Digest(ATexte.data(), ATexte.size(), r.data(), &n, EVP_md5(), nullptr);
    return r;
}

int ValeurHexa(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}
bool DeHexa(std::string_view ATexte, std::vector<uint8_t>& AOctets) {
    if (ATexte.size() % 2)
        return false;
    AOctets.resize(ATexte.size() / 2);
    for (size_t i = 0; i < AOctets.size(); ++i) {
        const int h = ValeurHexa(ATexte[2 * i]), b = ValeurHexa(ATexte[2 * i + 1]);
        if (h < 0 || b < 0)
            return false;
        AOctets[i] = static_cast<uint8_t>(h << 4 | b);
    }
    return true;
}
std::string Hexa(const std::vector<uint8_t>& AOctets) {
    static constexpr char c[] = "0123456789ABCDEF";
    std::string r(AOctets.size() * 2, '\0');
    for (size_t i = 0; i < AOctets.size(); ++i) {
        r[2 * i] = c[AOctets[i] >> 4];
        r[2 * i + 1] = c[AOctets[i] & 15];
    }
    return r;
}

bool Aes(const std::vector<uint8_t>& AEntree, bool AChiffrer, std::vector<uint8_t>& ASortie) {
    const std::vector<uint8_t> cle = Md5(CCle), iv = Md5(CVecteur);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ASortie.resize(AEntree.size() + 16);
    int n = 0, m = 0;
    const bool ok = EVP_CipherInit_ex2(ctx, EVP_aes_128_cbc(), cle.data(), iv.data(), AChiffrer ? 1 : 0, nullptr) &&
                    EVP_CipherUpdate(ctx, ASortie.data(), &n, AEntree.data(), static_cast<int>(AEntree.size())) &&
                    EVP_CipherFinal_ex(ctx, ASortie.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    ASortie.resize(static_cast<size_t>(n + m));
    return ok;
}

bool Inflate(const std::vector<uint8_t>& AEntree, std::vector<uint8_t>& ASortie) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    ASortie.resize(std::max<size_t>(256, AEntree.size() * 4));
    z.next_in = const_cast<Bytef*>(AEntree.data());
    z.avail_in = static_cast<uInt>(AEntree.size());
    int r = Z_OK;
    while (r == Z_OK) {
        if (z.total_out == ASortie.size())
            ASortie.resize(ASortie.size() * 2);
        z.next_out = ASortie.data() + z.total_out;
        z.avail_out = static_cast<uInt>(ASortie.size() - z.total_out);
        r = inflate(&z, Z_NO_FLUSH);
    }
    ASortie.resize(z.total_out);
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

bool Deflate(std::string_view AEntree, std::vector<uint8_t>& ASortie) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    ASortie.resize(deflateBound(&z, AEntree.size()));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AEntree.data()));
    z.avail_in = static_cast<uInt>(AEntree.size());
    z.next_out = ASortie.data();
    z.avail_out = static_cast<uInt>(ASortie.size());
    const int r = deflate(&z, Z_FINISH);
    ASortie.resize(z.total_out);
    deflateEnd(&z);
    return r == Z_STREAM_END;
}

std::string ChiffrerPair(std::string_view ATexte) {
    std::vector<uint8_t> comprime, chiffre;
    Deflate(ATexte, comprime);
    Aes(comprime, true, chiffre);
    return Hexa(chiffre);
}

void EnveloppePair(benchmark::State& state) {
    using namespace rapidjson;
    const std::string corps = Enveloppe(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        Document enveloppe;
        enveloppe.Parse<kParseValidateEncodingFlag>(corps.data(), corps.size());
        if (enveloppe.HasParseError() || !enveloppe.IsObject() || !enveloppe["dataSec"].IsString()) {
            state.SkipWithError("enveloppe");
            break;
        }
        std::vector<uint8_t> chiffre, comprime, hexa, clair;
        const Value& dataSec = enveloppe["dataSec"];
        if (!DeHexa({dataSec.GetString(), dataSec.GetStringLength()}, chiffre) || !Aes(chiffre, false, comprime) ||
            !Inflate(comprime, hexa) ||
            !DeHexa({reinterpret_cast<const char*>(hexa.data()), hexa.size()}, clair)) {
            state.SkipWithError("dechiffrement");
            break;
        }
        Document donnees;
        donnees.Parse<kParseValidateEncodingFlag>(reinterpret_cast<const char*>(clair.data()), clair.size());
        if (donnees.HasParseError() || !donnees.IsObject()) {
            state.SkipWithError("JSON");
            break;
        }
        StringBuffer racine;
        {
            Writer<StringBuffer> w(racine);
            w.StartObject();
            w.Key("nom");
            w.String(enveloppe["id"].GetString());
            w.Key("data");
            donnees.Accept(w);
            w.EndObject();
        }
        StringBuffer reponse;
        Writer<StringBuffer> w(reponse);
        w.StartObject();
        w.Key("id");
        w.String(enveloppe["id"].GetString());
        w.Key("session");
        w.Uint(enveloppe["session"].GetUint());
        w.Key("no");
        std::vector<uint8_t> no;
        Aes({'4'}, true, no);
        w.String(Hexa(no).c_str());
        w.Key("dataSec");
        const std::string dataSecReponse = ChiffrerPair({racine.GetString(), racine.GetSize()});
        w.String(dataSecReponse.data(), static_cast<SizeType>(dataSecReponse.size()));
        w.EndObject();
        std::string texte(reponse.GetString(), reponse.GetSize());
        benchmark::DoNotOptimize(texte.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// --- Session look-up -----------------------------------------------------------------------------

constexpr size_t CNombreSessions = 10000;

// The numbers looked up: every live one, in a shuffled order.
std::vector<uint32_t> Melanger(std::vector<uint32_t> ANumeros) {
    std::shuffle(ANumeros.begin(), ANumeros.end(), std::mt19937(42));
    return ANumeros;
}

void RechercheSessionNous(benchmark::State& state) {
    essai::THorlogeEssai horloge;
    TParametresSessionsHttp parametres;
    parametres.Horloge = horloge.Horloge();
    TDictionnaireExtensions extensions;
    TAiguilleurRequetesAjax* aiguilleur = CreerObjet<TAiguilleurRequetesAjax>();
    {
        essai::TGestionnaireEssai gestionnaire(parametres, {}, &extensions);
        gestionnaire.SetAiguilleur(aiguilleur);
        gestionnaire.Activer();
        essai::TRequeteEssai requete;
        essai::TPtrEchangeConnexion e = requete.Creer();
        for (size_t i = 0; i < CNombreSessions; ++i)
            gestionnaire.CreerSession(*e, 3);
        if (gestionnaire.NombreSessions() != CNombreSessions)
            state.SkipWithError("sessions");
        const std::vector<uint32_t> numeros = Melanger(gestionnaire.NumerosSessions());
        size_t i = 0;
        for (auto _ : state) {
            TSessionHttp* s = gestionnaire.TrouverSession(numeros[i]);
            benchmark::DoNotOptimize(s);
            if (++i == numeros.size())
                i = 0;
        }
        gestionnaire.DetruireToutesSessions();
    }
    aiguilleur->Liberer();
}

// The same work as the map's look-up: find the number, then see whether the session expired
// (closed, or idle longer than its lifetime by the same kind of clock).
struct TSessionPair {
    int64_t DerniereRequete;
    int32_t Expiration;
    bool Fermee;
};

void RechercheSessionPair(benchmark::State& state) {
    essai::THorlogeEssai horloge;
    const THorlogeSessionsHttp maintenant = horloge.Horloge();
    std::unordered_map<uint32_t, TSessionPair*> sessions;
    std::vector<std::unique_ptr<TSessionPair>> objets;
    std::mt19937 aleas(7);
    while (sessions.size() < CNombreSessions) {
        const uint32_t n = std::uniform_int_distribution<uint32_t>(1, 9999999)(aleas);
        objets.push_back(std::make_unique<TSessionPair>(TSessionPair{horloge.Instant, 1200, false}));
        sessions.emplace(n, objets.back().get());
    }
    std::vector<uint32_t> numeros;
    for (const auto& [n, s] : sessions)
        numeros.push_back(n);
    numeros = Melanger(std::move(numeros));
    size_t i = 0;
    for (auto _ : state) {
        const auto p = sessions.find(numeros[i]);
        TSessionPair* s = p == sessions.end() ? nullptr : p->second;
        if (s && (s->Fermee || (maintenant.Instant() - s->DerniereRequete) / 1000 > s->Expiration))
            s = nullptr;
        benchmark::DoNotOptimize(s);
        if (++i == numeros.size())
            i = 0;
    }
}

} // namespace

BENCHMARK(EnveloppeNous)->Name("Enveloppe1Kio/Nous")->Arg(1024);
BENCHMARK(EnveloppePair)->Name("Enveloppe1Kio/Pair")->Arg(1024);
BENCHMARK(EnveloppeNous)->Name("Enveloppe64Kio/Nous")->Arg(65536)->Unit(benchmark::kMicrosecond);
BENCHMARK(EnveloppePair)->Name("Enveloppe64Kio/Pair")->Arg(65536)->Unit(benchmark::kMicrosecond);
BENCHMARK(EnveloppeNous)->Name("Enveloppe1Mio/Nous")->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(EnveloppePair)->Name("Enveloppe1Mio/Pair")->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(RechercheSessionNous)->Name("RechercheSession10000/Nous");
BENCHMARK(RechercheSessionPair)->Name("RechercheSession10000/Pair");

QV_BENCH_MAIN();
