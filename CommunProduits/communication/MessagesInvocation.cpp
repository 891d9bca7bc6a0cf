#include "CommunProduits/communication/MessagesInvocation.h"

#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FormateurBinaire.h"

#include <cstring>

namespace qv {

TypeGenreMessage GenreMessage(uint32_t AAutorisations) noexcept {
    static constexpr std::pair<uint32_t, TypeGenreMessage> ordre[] = {
        {aiAnnonceConnectes, TypeGenreMessage::AnnonceConnectes},
        {aiAnnonceDeconnectes, TypeGenreMessage::AnnonceDeconnectes},
        {aiSonde, TypeGenreMessage::Sonde},
        {aiRequete, TypeGenreMessage::Requete},
        {aiReponse, TypeGenreMessage::Reponse},
        {aiSecretCanal, TypeGenreMessage::SecretCanal},
        {aiFermetureCanal, TypeGenreMessage::FermetureCanal},
    };
    for (auto [bit, genre] : ordre)
        if (AAutorisations & bit)
            return genre;
    return TypeGenreMessage::Aucun;
}

namespace {

void EcrireEntier(std::vector<uint8_t>& AOctets, int32_t AValeur) {
    uint8_t b[4];
    std::memcpy(b, &AValeur, 4);
    AOctets.insert(AOctets.end(), b, b + 4);
}
int32_t LireEntier(std::span<const uint8_t> AOctets, size_t APosition) {
    int32_t v;
    std::memcpy(&v, AOctets.data() + APosition, 4);
    return v;
}
void EcrireGuid(std::vector<uint8_t>& AOctets, const TGuid& AGuid) {
    uint8_t b[16];
    AGuid.VersOctets(b);
    AOctets.insert(AOctets.end(), b, b + 16);
}
TGuid LireGuid(std::span<const uint8_t> AOctets, size_t APosition) {
    return TGuid::DepuisOctets(AOctets.data() + APosition);
}
void Ajouter(std::vector<uint8_t>& AOctets, std::span<const uint8_t> AAjout) {
    AOctets.insert(AOctets.end(), AAjout.begin(), AAjout.end());
}

[[noreturn]] void FormatIncorrect(const char* AMessage) {
    throw EExceptionSerialisable(AMessage);
}

// A length read from the payload: it must account exactly for the bytes after the fixed part.
bool LongueurExacte(std::span<const uint8_t> AOctets, size_t AFixe, int64_t ALongueurs) {
    return ALongueurs >= 0 && static_cast<int64_t>(AOctets.size()) == static_cast<int64_t>(AFixe) + ALongueurs;
}

} // namespace

std::vector<uint8_t> EcrireRequete(const TGuid& AGuidService, int32_t AIndiceMethode,
                                   std::span<const uint8_t> AParametres, std::span<const uint8_t> ADonneesAnnexes) {
    std::vector<uint8_t> o;
    o.reserve(28 + AParametres.size() + ADonneesAnnexes.size());
    EcrireGuid(o, AGuidService);
    EcrireEntier(o, AIndiceMethode);
    EcrireEntier(o, static_cast<int32_t>(AParametres.size()));
    EcrireEntier(o, static_cast<int32_t>(ADonneesAnnexes.size()));
    Ajouter(o, AParametres);
    Ajouter(o, ADonneesAnnexes);
    return o;
}

TRequeteLue LireRequete(std::span<const uint8_t> ADonnees) {
    if (ADonnees.size() < 28)
        FormatIncorrect(SRequeteFormatIncorrect);
    int32_t p = LireEntier(ADonnees, 20), a = LireEntier(ADonnees, 24);
    if (p < 0 || a < 0 || !LongueurExacte(ADonnees, 28, int64_t(p) + a))
        FormatIncorrect(SRequeteFormatIncorrect);
    TRequeteLue r;
    r.GuidService = LireGuid(ADonnees, 0);
    r.IndiceMethode = LireEntier(ADonnees, 16);
    r.Parametres = ADonnees.subspan(28, static_cast<size_t>(p));
    r.DonneesAnnexes = ADonnees.subspan(28 + static_cast<size_t>(p), static_cast<size_t>(a));
    return r;
}

std::vector<uint8_t> EcrireReponse(bool AException, std::span<const uint8_t> ACorps) {
    std::vector<uint8_t> o;
    o.reserve(5 + ACorps.size());
    o.push_back(AException ? 1 : 0);
    EcrireEntier(o, static_cast<int32_t>(ACorps.size()));
    Ajouter(o, ACorps);
    return o;
}

TReponseLue LireReponse(std::span<const uint8_t> ADonnees) {
    if (ADonnees.size() < 5)
        FormatIncorrect(SReponseFormatIncorrect);
    int32_t l = LireEntier(ADonnees, 1);
    if (!LongueurExacte(ADonnees, 5, l))
        FormatIncorrect(SReponseFormatIncorrect);
    // Any status other than 0 is taken as an exception: a damaged result is never read as outputs.
    return {ADonnees[0] != 0, ADonnees.subspan(5)};
}

std::vector<uint8_t> EcrireReponseException(const std::exception& AException, IContexteSerialisation* AContexte) {
    return EcrireReponse(true, SerialiserException(AException, AContexte));
}

std::unique_ptr<Exception> LireExceptionReponse(std::span<const uint8_t> ACorps, IContexteSerialisation* AContexte) {
    return DeserialiserException(ACorps, AContexte);
}

std::vector<uint8_t> EcrireSecretCanal(const TGuid& AIdInterlocuteur, std::span<const uint8_t> ASecret) {
    std::vector<uint8_t> o;
    EcrireGuid(o, AIdInterlocuteur);
    EcrireEntier(o, static_cast<int32_t>(ASecret.size()));
    Ajouter(o, ASecret);
    return o;
}

TSecretCanalLu LireSecretCanal(std::span<const uint8_t> ADonnees) {
    if (ADonnees.size() < 20)
        FormatIncorrect(SReponseFormatIncorrect);
    int32_t l = LireEntier(ADonnees, 16);
    if (!LongueurExacte(ADonnees, 20, l))
        FormatIncorrect(SReponseFormatIncorrect);
    return {LireGuid(ADonnees, 0), ADonnees.subspan(20)};
}

std::vector<uint8_t> EcrireFermetureCanal(const TGuid& AIdInterlocuteur) {
    std::vector<uint8_t> o;
    EcrireGuid(o, AIdInterlocuteur);
    return o;
}

TGuid LireFermetureCanal(std::span<const uint8_t> ADonnees) {
    if (ADonnees.size() != 16)
        FormatIncorrect(SReponseFormatIncorrect);
    return LireGuid(ADonnees, 0);
}

void VerifierMessage(uint32_t AAutorisations, std::span<const uint8_t> ADonnees) {
    switch (GenreMessage(AAutorisations)) {
    case TypeGenreMessage::Requete:
        (void)LireRequete(ADonnees);
        break;
    case TypeGenreMessage::Reponse:
        (void)LireReponse(ADonnees);
        break;
    case TypeGenreMessage::SecretCanal:
        (void)LireSecretCanal(ADonnees);
        break;
    case TypeGenreMessage::FermetureCanal:
        (void)LireFermetureCanal(ADonnees);
        break;
    case TypeGenreMessage::Aucun:
        FormatIncorrect(SRequeteFormatIncorrect);
    default:
        break;
    }
}

// ---- Announcements ----

void TypeInfoEtapeItineraire::SerialiserDans(IFormatter& AFormateur) const {
    AFormateur.EcrireBytes(InfoProtection_);
    AFormateur.EcrireBoolean(EstInterlocuteur);
    if (EstInterlocuteur)
        AFormateur.EcrireGUID(IDInterlocuteur);
}

void TypeInfoEtapeItineraire::DeserialiserDepuis(IFormatter& AFormateur) {
    InfoProtection_ = AFormateur.LireBytes();
    EstInterlocuteur = AFormateur.LireBoolean();
    IDInterlocuteur = EstInterlocuteur ? AFormateur.LireGUID() : TGuid{};
}

namespace {
// A count of entries read from the payload: never more than the bytes of the payload.
int32_t NombreLu(IFormatter& AFormateur) {
    int32_t n = AFormateur.LireInteger();
    if (n < 0 || n > AFormateur.GetFlux().GetTaille())
        throw Exception(SRoutageFormatIncorrect);
    return n;
}
} // namespace

void TypeInfoInterlocuteurConnectePortable::SerialiserDans(IFormatter& AFormateur) const {
    AFormateur.EcrireGUID(Identifiant);
    AFormateur.EcrireGUID(IdCible);
    AFormateur.EcrireGUID(IdInterlocuteurOrig);
    AFormateur.EcrireGUID(IdInterlocuteurDeclarant);
    AFormateur.EcrireInteger(Roles);
    AFormateur.EcrireBytes(InfoProtection);
    AFormateur.EcrireGUID(IdIsolation);
    AFormateur.EcrireInteger(static_cast<int32_t>(Itineraire.size()));
    for (const auto& e : Itineraire)
        e.SerialiserDans(AFormateur);
}

void TypeInfoInterlocuteurConnectePortable::DeserialiserDepuis(IFormatter& AFormateur) {
    Identifiant = AFormateur.LireGUID();
    IdCible = AFormateur.LireGUID();
    IdInterlocuteurOrig = AFormateur.LireGUID();
    IdInterlocuteurDeclarant = AFormateur.LireGUID();
    Roles = AFormateur.LireInteger();
    InfoProtection = AFormateur.LireBytes();
    IdIsolation = AFormateur.LireGUID();
    int32_t m = NombreLu(AFormateur);
    Itineraire.clear();
    // Grown as the steps are read: each takes at least 5 bytes, the stream ends the loop.
    for (int32_t k = 0; k < m; ++k)
        Itineraire.emplace_back().DeserialiserDepuis(AFormateur);
}

std::vector<uint8_t> TypeInfoInterlocuteursConnectesPortableEtDeclarant::Serialiser() const {
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    f.EcrireInteger(Version);
    f.EcrireGUID(IdInterlocuteurDeclarant);
    f.EcrireInteger(static_cast<int32_t>(Interlocuteurs.size()));
    for (const auto& i : Interlocuteurs)
        i.SerialiserDans(f);
    return flux.Copier();
}

void TypeInfoInterlocuteursConnectesPortableEtDeclarant::Deserialiser(std::span<const uint8_t> ADonnees) {
    TFluxMemoire flux(ADonnees);
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    if (f.LireInteger() != Version)
        throw Exception(SRoutageFormatIncorrect);
    IdInterlocuteurDeclarant = f.LireGUID();
    int32_t n = NombreLu(f);
    Interlocuteurs.clear();
    for (int32_t k = 0; k < n; ++k)
        Interlocuteurs.emplace_back().DeserialiserDepuis(f);
}

} // namespace qv
