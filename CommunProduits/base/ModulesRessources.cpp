#include "CommunProduits/base/ModulesRessources.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Format.h"
#include "platform/crypto/Crypto.h"
#include "platform/fichiers/EcritureAtomique.h"
#include "platform/systeme/Systeme.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <tuple>

namespace qv {

namespace {

constexpr char CSignature[4] = {'Q', 'V', 'R', 'S'};
constexpr uint32_t CFormat = 1;
constexpr size_t CTailleEntete = 12;
constexpr size_t CTailleEntree = 20;

uint16_t Lire16(const uint8_t* p) noexcept {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Lire32(const uint8_t* p) noexcept {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Ecrire16(std::vector<uint8_t>& A, uint16_t V) {
    A.push_back(static_cast<uint8_t>(V));
    A.push_back(static_cast<uint8_t>(V >> 8));
}
void Ecrire32(std::vector<uint8_t>& A, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        A.push_back(static_cast<uint8_t>(V >> (8 * i)));
}

[[noreturn]] void Invalide(std::string_view ARaison) {
    throw EConvertError(Formater(ChargerChaine(SPaquetRessourcesInvalide), {ARaison}));
}

std::string_view Vue(std::span<const uint8_t> AOctets, size_t ADebut, size_t ATaille) {
    return {reinterpret_cast<const char*>(AOctets.data()) + ADebut, ATaille};
}

std::vector<uint8_t> LireFichier(const std::string& ANomFichier) {
    TFluxFichier f(ANomFichier, TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture);
    std::vector<uint8_t> octets(static_cast<size_t>(f.GetTaille()));
    size_t lus = 0;
    while (lus < octets.size()) {
        const size_t n = f.Lire(octets.data() + lus, octets.size() - lus);
        if (n == 0)
            break;
        lus += n;
    }
    octets.resize(lus);
    return octets;
}

TTelechargementModuleRessources& Telechargement() {
    static TTelechargementModuleRessources t;
    return t;
}
std::mutex& VerrouTelechargement() {
    static std::mutex m;
    return m;
}

bool CommencePar(std::string_view ATexte, std::string_view APrefixe) {
    return ATexte.size() >= APrefixe.size() &&
           EgalSansCasseAscii(ATexte.substr(0, APrefixe.size()), APrefixe);
}

} // namespace

// ---- Packed resources ----

TPaquetRessources::TPaquetRessources(std::span<const uint8_t> AOctets, std::vector<uint8_t> APropres)
    : FPropres(std::move(APropres)) {
    if (!FPropres.empty())
        AOctets = FPropres;
    if (AOctets.size() < CTailleEntete || std::memcmp(AOctets.data(), CSignature, 4) != 0)
        Invalide("signature");
    if (Lire32(AOctets.data() + 4) != CFormat)
        Invalide("format");
    const uint64_t nombre = Lire32(AOctets.data() + 8);
    if (nombre * CTailleEntree > AOctets.size() - CTailleEntete)
        Invalide("index");
    FEntrees.reserve(static_cast<size_t>(nombre));
    for (size_t i = 0; i < nombre; ++i) {
        const uint8_t* e = AOctets.data() + CTailleEntete + i * CTailleEntree;
        const uint64_t noms = Lire32(e), lgGenre = Lire16(e + 4), lgNom = Lire16(e + 6);
        const uint64_t donnees = Lire32(e + 12), taille = Lire32(e + 16);
        if (noms + lgGenre + lgNom > AOctets.size() || donnees + taille > AOctets.size())
            Invalide("entrée hors du paquet");
        TIndex x{Vue(AOctets, static_cast<size_t>(noms), static_cast<size_t>(lgGenre)),
                 Vue(AOctets, static_cast<size_t>(noms + lgGenre), static_cast<size_t>(lgNom)), Lire16(e + 8),
                 AOctets.subspan(static_cast<size_t>(donnees), static_cast<size_t>(taille))};
        if (!FEntrees.empty()) {
            const TIndex& p = FEntrees.back();
            if (std::tie(p.Genre, p.Nom, p.Langue) >= std::tie(x.Genre, x.Nom, x.Langue))
                Invalide("index non trié");
        }
        FEntrees.push_back(x);
    }
}

TRefPaquet TPaquetRessources::DepuisMemoire(std::span<const uint8_t> AOctets) {
    return TRefPaquet(new TPaquetRessources(AOctets));
}

TRefPaquet TPaquetRessources::DepuisOctets(std::vector<uint8_t> AOctets) {
    if (AOctets.empty())
        Invalide("signature");
    return TRefPaquet(new TPaquetRessources({}, std::move(AOctets)));
}

TRefPaquet TPaquetRessources::DepuisFichier(const std::string& ANomFichier) {
    return DepuisOctets(LireFichier(ANomFichier));
}

TRefPaquet TPaquetRessources::Vide() {
    static const TRefPaquet vide = DepuisOctets(Empaqueter({}));
    return vide;
}

std::vector<uint8_t> TPaquetRessources::Empaqueter(std::vector<TEntree> AEntrees) {
    std::sort(AEntrees.begin(), AEntrees.end(), [](const TEntree& a, const TEntree& b) {
        return std::tie(a.Genre, a.Nom, a.Langue) < std::tie(b.Genre, b.Nom, b.Langue);
    });
    for (size_t i = 1; i < AEntrees.size(); ++i) {
        const TEntree &a = AEntrees[i - 1], &b = AEntrees[i];
        if (std::tie(a.Genre, a.Nom, a.Langue) == std::tie(b.Genre, b.Nom, b.Langue))
            Invalide(Formater("%s %s %d en double", {b.Genre, b.Nom, b.Langue}));
    }
    uint64_t position = CTailleEntete + AEntrees.size() * CTailleEntree;
    std::vector<uint64_t> noms, donnees;
    for (const TEntree& e : AEntrees) {
        if (e.Genre.size() > 0xFFFF || e.Nom.size() > 0xFFFF)
            Invalide("nom trop long");
        noms.push_back(position);
        position += e.Genre.size() + e.Nom.size();
    }
    for (const TEntree& e : AEntrees) {
        position = (position + 7) & ~uint64_t{7};
        donnees.push_back(position);
        position += e.Donnees.size();
    }
    if (position > 0xFFFFFFFFu)
        Invalide("paquet de plus de 4 Gio");
    std::vector<uint8_t> r(CSignature, CSignature + 4);
    r.reserve(static_cast<size_t>(position));
    Ecrire32(r, CFormat);
    Ecrire32(r, static_cast<uint32_t>(AEntrees.size()));
    for (size_t i = 0; i < AEntrees.size(); ++i) {
        const TEntree& e = AEntrees[i];
        Ecrire32(r, static_cast<uint32_t>(noms[i]));
        Ecrire16(r, static_cast<uint16_t>(e.Genre.size()));
        Ecrire16(r, static_cast<uint16_t>(e.Nom.size()));
        Ecrire16(r, e.Langue);
        Ecrire16(r, 0);
        Ecrire32(r, static_cast<uint32_t>(donnees[i]));
        Ecrire32(r, static_cast<uint32_t>(e.Donnees.size()));
    }
    for (const TEntree& e : AEntrees) {
        r.insert(r.end(), e.Genre.begin(), e.Genre.end());
        r.insert(r.end(), e.Nom.begin(), e.Nom.end());
    }
    for (size_t i = 0; i < AEntrees.size(); ++i) {
        r.resize(static_cast<size_t>(donnees[i]), 0);
        r.insert(r.end(), AEntrees[i].Donnees.begin(), AEntrees[i].Donnees.end());
    }
    return r;
}

std::vector<TPaquetRessources::TIndex>::const_iterator
TPaquetRessources::Premier(std::string_view AGenre, std::string_view ANom) const {
    return std::lower_bound(FEntrees.begin(), FEntrees.end(), std::tie(AGenre, ANom),
                            [](const TIndex& e, const std::tuple<std::string_view&, std::string_view&>& c) {
                                return std::tie(e.Genre, e.Nom) < c;
                            });
}

std::optional<std::span<const uint8_t>>
TPaquetRessources::Chercher(std::string_view AGenre, std::string_view ANom, uint16_t ALangue) const {
    for (auto i = Premier(AGenre, ANom); i != FEntrees.end() && i->Genre == AGenre && i->Nom == ANom; ++i)
        if (i->Langue == ALangue)
            return i->Donnees;
    return std::nullopt;
}

std::optional<std::span<const uint8_t>> TPaquetRessources::Chercher(std::string_view AGenre,
                                                                    std::string_view ANom) const {
    auto i = Premier(AGenre, ANom);
    if (i != FEntrees.end() && i->Genre == AGenre && i->Nom == ANom)
        return i->Donnees;
    return std::nullopt;
}

std::vector<uint16_t> TPaquetRessources::Langues(std::string_view AGenre, std::string_view ANom) const {
    std::vector<uint16_t> r;
    for (auto i = Premier(AGenre, ANom); i != FEntrees.end() && i->Genre == AGenre && i->Nom == ANom; ++i)
        r.push_back(i->Langue);
    return r;
}

TypeVersion VersionModuleDeRessources(const std::string& ANomFichier) {
    auto echec = [&](int ACode) {
        return Exception(Formater(ChargerChaine(SInfosVersionIllisibles),
                                  {ANomFichier, plateforme::TexteErreur(ACode), ACode}));
    };
    TRefPaquet paquet;
    try {
        paquet = TPaquetRessources::DepuisFichier(ANomFichier);
    } catch (const EConvertError&) {
        throw echec(EBADMSG);
    } catch (const Exception&) {
        throw echec(TPath::Exists(ANomFichier) ? EIO : ENOENT);
    }
    auto donnees = paquet->Chercher(CGenreVersion, CNomVersion);
    TypeVersion v;
    if (!donnees ||
        !TypeVersion::TryDepuisChaine(
            std::string_view(reinterpret_cast<const char*>(donnees->data()), donnees->size()), v) ||
        v.Numeros.empty())
        throw echec(ENODATA);
    // A file version has four numbers.
    v = TypeVersion(v, 4, false);
    v.EnleverZerosALaFin();
    return v;
}

// ---- Modules of the program ----

TModuleProgramme& TModulesProgramme::Ajouter(std::string ANomFichier, TRefPaquet ARessources) {
    std::lock_guard l(FVerrou);
    FModules.push_back(std::make_unique<TModuleProgramme>(std::move(ANomFichier), std::move(ARessources)));
    return *FModules.back();
}

void TModulesProgramme::DefinirRessourcesPropres(TModuleProgramme& AModule, TRefPaquet ARessources) {
    std::lock_guard l(FVerrou);
    AModule.FRessources = ARessources ? std::move(ARessources) : TPaquetRessources::Vide();
}

std::vector<TModuleProgramme*> TModulesProgramme::Modules() const {
    std::lock_guard l(FVerrou);
    std::vector<TModuleProgramme*> r;
    for (const auto& m : FModules)
        r.push_back(m.get());
    return r;
}

TModuleProgramme& TModulesProgramme::ModulePrincipal() const {
    std::lock_guard l(FVerrou);
    if (FModules.empty())
        throw EListError(SErreurVerificationEtendue);
    return *FModules.front();
}

TRefPaquet TModulesProgramme::HandleRessources(TModuleProgramme& AModule) {
    std::unique_lock l(FVerrou);
    if (!AModule.FChargementDemande && FChargeur) {
        AModule.FChargementDemande = true;
        const std::string nom = AModule.FNomFichier;
        // The loader attaches through this object: it runs without the lock.
        l.unlock();
        TRefPaquet h = FChargeur(nom);
        l.lock();
        if (h)
            AModule.FHandleRessources = std::move(h);
    }
    return AModule.FHandleRessources ? AModule.FHandleRessources : AModule.FRessources;
}

TRefPaquet TModulesProgramme::HandleRessourcesAttache(const std::string& ANomFichier) const {
    std::lock_guard l(FVerrou);
    for (const auto& m : FModules)
        if (m->FNomFichier == ANomFichier)
            return m->FHandleRessources;
    return {};
}

void TModulesProgramme::DefinirHandleRessources(TModuleProgramme& AModule, TRefPaquet AHandle) {
    TRefPaquet ancien;
    std::lock_guard l(FVerrou);
    ancien = std::exchange(AModule.FHandleRessources, std::move(AHandle));
}

// ---- The resource module ----

void DefinirTelechargementModuleRessources(TTelechargementModuleRessources ATelechargement) {
    std::lock_guard l(VerrouTelechargement());
    Telechargement() = std::move(ATelechargement);
}

std::string EmpreinteSha256Hexa(std::span<const uint8_t> AOctets) {
    std::array<uint8_t, 32> e{};
    const plateforme::TResultatCrypto r = plateforme::EmpreinteSha256(AOctets.data(), AOctets.size(), e);
    if (!r.Reussi())
        throw Exception(Formater("%s : %s", {r.Fonction, plateforme::TexteErreurCrypto(r.Code)}));
    return OctetsVersHexa(e);
}

TRefPaquet TModuleDeRessources::Handle(bool AAppelantProprietaire) {
    if (!FDernierHandle) {
        try {
            FDernierHandle = TPaquetRessources::DepuisFichier(FNomFichier);
        } catch (const Exception&) {
            return {};
        }
    }
    return AAppelantProprietaire ? std::exchange(FDernierHandle, nullptr) : FDernierHandle;
}

void TModuleDeRessources::AttacherATousLesModules(TModulesProgramme& AModules) {
    for (TModuleProgramme* m : AModules.Modules())
        AModules.DefinirHandleRessources(*m, Handle(true));
}

bool TModuleDeRessources::MettreAJourDepuis(const std::string& ACheminMiseAJour,
                                            const std::string& AEmpreinteSha256) {
    // Without a digest to check against, nothing fetched could be trusted.
    if (AEmpreinteSha256.size() != 64)
        return false;
    if (TPath::Exists(FNomFichier) &&
        EgalSansCasseAscii(EmpreinteSha256Hexa(LireFichier(FNomFichier)), AEmpreinteSha256))
        return true;
    if (!CommencePar(ACheminMiseAJour, "https://"))
        return false;
    TTelechargementModuleRessources telechargement;
    {
        std::lock_guard l(VerrouTelechargement());
        telechargement = Telechargement();
    }
    if (!telechargement)
        return false;
    const size_t barre = FNomFichier.rfind('/');
    const std::string url =
        ACheminMiseAJour + (barre == std::string::npos ? FNomFichier : FNomFichier.substr(barre + 1));
    std::vector<uint8_t> corps;
    if (telechargement(CAgentMiseAJourModuleRessources, url, corps) != 200)
        return false;
    if (!EgalSansCasseAscii(EmpreinteSha256Hexa(corps), AEmpreinteSha256))
        return false;
    const plateforme::TResultatSysteme r = plateforme::EcrireFichierAtomiquement(
        FNomFichier, std::string_view(reinterpret_cast<const char*>(corps.data()), corps.size()));
    if (!r.Reussi())
        return false;
    // A handle read before the replacement still shows the old file.
    FDernierHandle.reset();
    return true;
}

} // namespace qv
