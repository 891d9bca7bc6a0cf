#include "CommunProduits/base/FormateurXml.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/FichiersTexte.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Serialisable.h"

namespace qv {

namespace {

using plateforme::TNoeudXml;
using plateforme::TypeNoeudXml;

constexpr const char* CPreambuleXml = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Separates two values written one after the other in the same element.
constexpr std::string_view CSeparateurValeurs = "<!---->";

bool DebutNomXml(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool SuiteNomXml(unsigned char c) {
    return DebutNomXml(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

void VerifierNomElement(std::string_view ANom) {
    bool valide = !ANom.empty() && DebutNomXml(static_cast<unsigned char>(ANom[0]));
    for (size_t i = 1; valide && i < ANom.size(); ++i)
        valide = SuiteNomXml(static_cast<unsigned char>(ANom[i]));
    if (!valide)
        throw EWriteError(Formater(SNomElementXmlInvalide, {ANom}));
}

bool CaractereXml(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The text as XML can carry it: malformed UTF-8 repaired (U+FFFD), other characters refused.
std::string_view TexteXml(std::string_view ATexte, std::string& ARepare) {
    bool simple = true;
    for (char c : ATexte) {
        auto o = static_cast<unsigned char>(c);
        if ((o < 0x20 && o != '\t' && o != '\r' && o != '\n') || o >= 0x7F) {
            simple = false;
            break;
        }
    }
    if (simple)
        return ATexte;
    ARepare = TEncodage::UTF8().Decoder({reinterpret_cast<const uint8_t*>(ATexte.data()), ATexte.size()});
    for (size_t i = 0; i < ARepare.size();) {
        char32_t c = LireCodePointUtf8(ARepare, i);
        if (!CaractereXml(c))
            throw EWriteError(Formater(SCaractereXmlInterdit, {static_cast<unsigned>(c)}));
    }
    return ARepare;
}

std::vector<uint8_t> LireReste(TFlux& AFlux) {
    std::vector<uint8_t> octets(static_cast<size_t>(AFlux.OctetsRestants()));
    AFlux.LireExactement(octets.data(), octets.size());
    return octets;
}

} // namespace

TFormateurXml::TFormateurXml(TFlux* AFlux, bool AProprietaireFlux, std::string ANom)
    : TCustomFormateurTexte(TEncodage::UTF8(), AFlux, AProprietaireFlux, CPreambuleXml),
      FNom(std::move(ANom)) {}

TFormateurXml::~TFormateurXml() = default;

// ---- Writing ----

void TFormateurXml::DebutEcritureElement(std::string_view ANom) {
    VerifierNomElement(ANom);
    std::string balise;
    balise.reserve(ANom.size() + 2);
    balise += '<';
    balise += ANom;
    balise += '>';
    EcrireTexte(balise);
    FBalisesOuvertes.emplace_back(ANom);
    FValeurEcrite = false;
}

void TFormateurXml::FinEcritureElement() {
    if (FBalisesOuvertes.empty())
        throw Exception(SBalisesXmlDiscordantes);
    std::string balise = "</" + FBalisesOuvertes.back() + ">";
    FBalisesOuvertes.pop_back();
    EcrireTexte(balise);
    FValeurEcrite = false;
}

void TFormateurXml::EcrireValeur(std::string_view ATexte, bool AEchapper) {
    std::string repare;
    std::string_view texte = AEchapper ? TexteXml(ATexte, repare) : ATexte;
    if (FValeurEcrite)
        EcrireTexte(CSeparateurValeurs);
    FValeurEcrite = true;
    if (AEchapper)
        EcrireTexte(EchapperTexteXml(texte, false));
    else
        EcrireTexte(texte);
}

// ---- Reading ----

void TFormateurXml::Charger() {
    if (FCharge)
        return;
    TFlux& flux = GetFlux();
    flux.SetPosition(0);
    std::vector<uint8_t> octets = LireReste(flux);

    plateforme::TDocumentXml document;
    document.Options().ProfondeurMaximale = ProfondeurMaximaleXml;
    if (!document.Charger(octets).Reussi)
        throw Exception(SXmlMalForme);

    // Element starts, values and element ends in document order. The text between two tags is one
    // value, or several when separators split it.
    struct TNiveau {
        TNoeudXml Enfant;
        std::string Texte;
        bool Separe = false;
    };
    std::vector<TNoeudLu> noeuds;
    auto finir = [&](TNiveau& n) {
        if (!n.Texte.empty() || n.Separe)
            noeuds.push_back({TNoeudLu::Valeur, std::move(n.Texte)});
        n.Texte.clear();
        n.Separe = false;
    };
    TNoeudXml racine = document.Racine();
    noeuds.push_back({TNoeudLu::Debut, racine.Nom()});
    std::vector<TNiveau> pile;
    pile.push_back({racine.PremierEnfant(), {}, false});
    while (!pile.empty()) {
        TNiveau& n = pile.back();
        if (!n.Enfant) {
            finir(n);
            noeuds.push_back({TNoeudLu::Fin, {}});
            pile.pop_back();
            continue;
        }
        TNoeudXml c = n.Enfant;
        n.Enfant = c.Suivant();
        switch (c.Type()) {
        case TypeNoeudXml::Element:
            finir(n);
            noeuds.push_back({TNoeudLu::Debut, c.Nom()});
            pile.push_back({c.PremierEnfant(), {}, false}); // n is not used past this point
            break;
        case TypeNoeudXml::Texte:
        case TypeNoeudXml::CData:
            n.Texte += c.Texte();
            break;
        case TypeNoeudXml::Commentaire:
            if (c.Texte().empty()) {
                noeuds.push_back({TNoeudLu::Valeur, std::move(n.Texte)});
                n.Texte.clear();
                n.Separe = true;
            }
            break;
        default:
            break;
        }
    }
    FNoeuds = std::move(noeuds);
    FIndiceNoeud = 0;
    FCharge = true;
}

void TFormateurXml::DebutLectureElement(std::string_view ANom) {
    Charger();
    const auto i = static_cast<size_t>(FIndiceNoeud);
    if (i >= FNoeuds.size() || FNoeuds[i].Genre != TNoeudLu::Debut || FNoeuds[i].Texte != ANom)
        throw Exception(STypeNoeudInattendu);
    ++FIndiceNoeud;
    ++FElementsLus;
}

void TFormateurXml::FinLectureElement() {
    if (!FElementsLus)
        return;
    --FElementsLus;
    // Past the end of the element being read, and of what was left unread in it.
    for (int niveau = 0; static_cast<size_t>(FIndiceNoeud) < FNoeuds.size();) {
        const TNoeudLu& n = FNoeuds[static_cast<size_t>(FIndiceNoeud++)];
        if (n.Genre == TNoeudLu::Debut)
            ++niveau;
        else if (n.Genre == TNoeudLu::Fin && niveau-- == 0)
            return;
    }
}

std::string TFormateurXml::LireTexte() {
    Charger();
    const auto i = static_cast<size_t>(FIndiceNoeud);
    if (i >= FNoeuds.size() || FNoeuds[i].Genre != TNoeudLu::Valeur)
        return {};
    ++FIndiceNoeud;
    return FNoeuds[i].Texte;
}

int64_t TFormateurXml::NombreMaximalElements(int64_t) {
    // Every item a count announces is at least one node still to read.
    Charger();
    return static_cast<int64_t>(FNoeuds.size()) - FIndiceNoeud;
}

// ---- Diagnostics ----

std::string XmlDeTrace(IInterface* AInstance) {
    try {
        TFluxMemoireTexte flux;
        {
            TFormateurXml f(&flux, false);
            f.EcrireObjet(AInstance, TFSPourTrace::Classe());
        }
        std::string texte;
        flux.LireContenu(texte, TEncodage::UTF8());
        return texte;
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::string XmlDeTrace(TObjetInterfacable* AObjet) {
    return XmlDeTrace(AObjet ? AObjet->CommeInterface() : static_cast<IInterface*>(nullptr));
}

// ---- Document properties ----

void TExtensionsMsxml::SetProhibitDTD(plateforme::TDocumentXml& ADocument, bool AValeur) {
    ADocument.Options().InterdireDtd = AValeur;
}

void TExtensionsMsxml::SetSelectionNamespaces(plateforme::TDocumentXml& ADocument, std::string_view AValeur) {
    plateforme::TResultatXml r = ADocument.DefinirEspacesDeNomsSelection(AValeur);
    if (!r.Reussi)
        throw Exception(r.Message);
}

void TExtensionsMsxml::SetAllowDocumentFunction(plateforme::TDocumentXml& ADocument, bool AValeur) {
    ADocument.AutoriserFonctionDocument = AValeur;
}

std::shared_ptr<const plateforme::TSchemasXml>
TExtensionsMsxml::ConstruireListeSchemas(std::span<TFlux* const> ASchemas) {
    auto schemas = std::make_shared<plateforme::TSchemasXml>();
    for (TFlux* flux : ASchemas) {
        if (!flux || !schemas->Ajouter(LireReste(*flux)).Reussi)
            throw Exception(SSchemaXmlInvalide);
    }
    return schemas;
}

std::shared_ptr<const plateforme::TSchemasXml>
TExtensionsMsxml::AffecterSchemas(plateforme::TDocumentXml& ADocument,
                                  std::shared_ptr<const plateforme::TSchemasXml> ASchemas) {
    return std::exchange(ADocument.Schemas, std::move(ASchemas));
}

} // namespace qv
