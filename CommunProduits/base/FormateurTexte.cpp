#include "CommunProduits/base/FormateurTexte.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/FichiersTexte.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Serialisable.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace qv {

namespace {

template <class T> T DansLesBornes(int64_t AValeur) {
    if (AValeur < std::numeric_limits<T>::min() || AValeur > std::numeric_limits<T>::max())
        throw EConvertError(SDebordementEntier);
    return static_cast<T>(AValeur);
}
template <class T> T DansLesBornes(uint64_t AValeur) {
    if (AValeur > std::numeric_limits<T>::max())
        throw EConvertError(SDebordementEntier);
    return static_cast<T>(AValeur);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TCustomFormateurTexte

TCustomFormateurTexte::TCustomFormateurTexte(const TEncodage& AEncodage, TFlux* AFlux, bool AProprietaireFlux,
                                             std::string APreambule)
    : TCustomFormateur(AEncodage, AFlux, AProprietaireFlux), FPreambule(std::move(APreambule)) {}

void TCustomFormateurTexte::EcrireTexte(std::string_view ATexte) {
    if (ATexte.empty())
        return;
    TFlux& flux = GetFlux();
    std::vector<uint8_t> octets;
    if (flux.GetPosition() == 0 && !FPreambule.empty())
        GetEncoding().Encoder(FPreambule + std::string(ATexte), octets);
    else
        GetEncoding().Encoder(ATexte, octets);
    if (flux.Ecrire(octets.data(), octets.size()) != octets.size())
        throw EWriteError(SErreurEcritureFlux);
}

void TCustomFormateurTexte::EcrireValeur(std::string_view ATexte, bool) {
    EcrireTexte(ATexte);
}

void TCustomFormateurTexte::EcrireBoolean(bool AValeur) {
    EcrireValeur(AValeur ? "true" : "false", false);
}

bool TCustomFormateurTexte::LireBoolean() {
    std::string t = LireTexte();
    if (t == "true")
        return true;
    if (t == "false")
        return false;
    throw EConvertError(Formater(SValeurBooleenneInvalide, {t}));
}

int8_t TCustomFormateurTexte::LireShortInt() {
    return DansLesBornes<int8_t>(LireInt64());
}
int16_t TCustomFormateurTexte::LireSmallInt() {
    return DansLesBornes<int16_t>(LireInt64());
}
int32_t TCustomFormateurTexte::LireLongInt() {
    return DansLesBornes<int32_t>(LireInt64());
}
uint8_t TCustomFormateurTexte::LireByte() {
    return DansLesBornes<uint8_t>(LireUInt64());
}
uint16_t TCustomFormateurTexte::LireWord() {
    return DansLesBornes<uint16_t>(LireUInt64());
}
uint32_t TCustomFormateurTexte::LireLongWord() {
    return DansLesBornes<uint32_t>(LireUInt64());
}

void TCustomFormateurTexte::EcrireInt64(int64_t AValeur) {
    EcrireValeur(std::to_string(AValeur), false);
}
int64_t TCustomFormateurTexte::LireInt64() {
    return TexteVersInt64(LireTexte());
}
void TCustomFormateurTexte::EcrireUInt64(uint64_t AValeur) {
    EcrireValeur(std::to_string(AValeur), false);
}
uint64_t TCustomFormateurTexte::LireUInt64() {
    return TexteVersUInt64(LireTexte());
}

float TCustomFormateurTexte::LireSingle() {
    double d = LireDouble();
    // Narrowed as IEEE 754 does it: beyond the range of a Single, an infinity.
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

void TCustomFormateurTexte::EcrireDouble(double AValeur) {
    EcrireValeur(ReelVersTexte(AValeur), false);
}
double TCustomFormateurTexte::LireDouble() {
    return TexteVersReel(LireTexte());
}

void TCustomFormateurTexte::EcrireDateTime(double AValeur, bool AUtc) {
    if (std::fabs(AValeur) <= 1e-12)
        EcrireValeur("0", false);
    else
        EcrireValeur(DateHeureVersIso8601(AValeur, AUtc), false);
}

double TCustomFormateurTexte::LireDateTime(bool AUtc) {
    std::string t = LireTexte();
    if (t == "0")
        return 0;
    return Iso8601VersDateHeure(t, AUtc);
}

void TCustomFormateurTexte::EcrireChar(char16_t AValeur) {
    std::string t;
    AjouterCodePointUtf8(t, AValeur); // a lone surrogate becomes U+FFFD
    EcrireValeur(t, true);
}

char16_t TCustomFormateurTexte::LireChar() {
    std::string t = LireTexte();
    std::u16string u = Utf8VersUtf16(t);
    if (u.size() != 1)
        throw EConvertError(Formater(SNombreCaracteresInattendu, {t}));
    return u[0];
}

void TCustomFormateurTexte::EcrireString(std::string_view AValeur) {
    EcrireValeur(AValeur, true);
}

void TCustomFormateurTexte::EcrireGUID(const TGuid& AValeur) {
    EcrireValeur(AValeur.ToString(), false);
}

TGuid TCustomFormateurTexte::LireGUID() {
    std::string t = LireTexte();
    std::optional<TGuid> g = TGuid::TryParse(t);
    if (!g)
        throw EConvertError(Formater(SGuidInvalide, {t}));
    return *g;
}

void TCustomFormateurTexte::EcrireBytes(std::span<const uint8_t> AValeur) {
    EcrireValeur(EncoderBase64(AValeur), false);
}

std::vector<uint8_t> TCustomFormateurTexte::LireBytes() {
    return DecoderBase64(LireTexte());
}

void TCustomFormateurTexte::EcrireBuffer(const void* ABuffer, size_t ALongueur) {
    EcrireBytes({static_cast<const uint8_t*>(ABuffer), ALongueur});
}

void TCustomFormateurTexte::LireBuffer(void* ABuffer, size_t ALongueur) {
    std::vector<uint8_t> o = LireBytes();
    if (o.size() != ALongueur)
        throw EReadError(SErreurLectureFlux);
    if (ALongueur)
        std::memcpy(ABuffer, o.data(), ALongueur);
}

// ---------------------------------------------------------------------------------------------
// TFormateurTexte

TFormateurTexte::TFormateurTexte(const TEncodage& AEncodage, TFlux* AFlux, bool AProprietaireFlux,
                                 std::string APreambule, std::string AIndentation)
    : TCustomFormateurTexte(AEncodage, AFlux, AProprietaireFlux, std::move(APreambule)),
      FIndentation(std::move(AIndentation)) {}

void TFormateurTexte::EcrireTexte(std::string_view ATexte) {
    std::string ligne;
    ligne.reserve(FIndentationCourante.size() + ATexte.size() + 2);
    ligne += FIndentationCourante;
    ligne += ATexte;
    ligne += "\r\n";
    TCustomFormateurTexte::EcrireTexte(ligne);
}

void TFormateurTexte::DebutEcritureElement(std::string_view ANom) {
    EcrireTexte(ANom);
    FIndentationCourante += FIndentation;
}

void TFormateurTexte::Desindenter() {
    const size_t garde = FIndentationCourante.size() > FIndentation.size()
                             ? FIndentationCourante.size() - FIndentation.size()
                             : 0;
    FIndentationCourante.resize(garde);
}

// ---------------------------------------------------------------------------------------------
// TCacheFormateurFichierTexte

TCacheFormateurFichierTexte::TCacheFormateurFichierTexte(std::string AEntete) : FEntete(std::move(AEntete)) {}

TCacheFormateurFichierTexte::~TCacheFormateurFichierTexte() = default;

IFormatter& TCacheFormateurFichierTexte::GetFormateur(const std::string& ANomFichier) {
    if (FFormateur && ANomFichier == FNomFichier)
        return *FFormateur;
    FFormateur.reset();
    FNomFichier.clear();
    if (!TPath::Exists(ANomFichier)) {
        try {
            TFluxFichier(ANomFichier, TypeOuvertureFichier::CreerNouveau, TypeAccesFichier::Ecriture);
        } catch (const Exception&) {
            if (!TPath::Exists(ANomFichier)) // not made in the meantime by another writer
                throw;
        }
    }
    // Read access too: other writers are refused only by a descriptor that may read.
    auto flux =
        std::make_unique<TFluxFichier>(ANomFichier, TypeOuvertureFichier::Existant,
                                       TypeAccesFichier::LectureEcriture, TypePartageFichier::RefusEcriture);
    flux->SetPosition(flux->GetTaille());
    FFormateur = std::make_unique<TFormateurTexte>(TEncodage::UTF8(), flux.get(), true, FEntete, "  ");
    flux.release();
    FNomFichier = ANomFichier;
    return *FFormateur;
}

// ---------------------------------------------------------------------------------------------
// Diagnostics

std::string TexteDeTrace(IInterface* AInstance) {
    try {
        TFluxMemoireTexte flux;
        {
            TFormateurTexte f(TEncodage::UTF8(), &flux, false, std::string(), "  ");
            f.EcrireObjet(AInstance, TFSPourTrace::Classe());
        }
        std::string texte;
        flux.LireContenu(texte, TEncodage::UTF8());
        return texte;
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::string TexteDeTrace(TObjetInterfacable* AObjet) {
    return TexteDeTrace(AObjet ? AObjet->CommeInterface() : static_cast<IInterface*>(nullptr));
}

} // namespace qv
