#include "CommunProduits/base/Traductions.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Entites.h"
#include "CommunProduits/base/FichiersTexte.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Langues.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "CommunProduits/base/ModulesRessources.h"
#include "CommunProduits/base/RestrictionsApiWindows.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <atomic>
#include <cctype>

namespace qv {

namespace {

constexpr const char* CNomChaines = "CHAINES";
constexpr const char* CNomDrc = "DRC";
// The run time's buffer for a stored string: one unit is its terminating null.
constexpr size_t CTailleMaxChaineStockee = 4095;

const TEntitesXml& EntitesXml() {
    static const TEntitesXml e;
    return e;
}

// Linguistic lower-casing of the user's locale (the program's own, French).
std::string CleEnMinuscules(std::string_view ACle) {
    if (!ContientNonAscii(ACle))
        return MinusculesAscii(ACle);
    const std::u16string source = Utf8VersUtf16(ACle);
    std::u16string r(source.size() + 8, u'\0');
    UErrorCode e = U_ZERO_ERROR;
    int32_t n = u_strToLower(r.data(), static_cast<int32_t>(r.size()), source.data(),
                             static_cast<int32_t>(source.size()), "fr", &e);
    if (e == U_BUFFER_OVERFLOW_ERROR) {
        r.resize(static_cast<size_t>(n));
        e = U_ZERO_ERROR;
        n = u_strToLower(r.data(), static_cast<int32_t>(r.size()), source.data(),
                         static_cast<int32_t>(source.size()), "fr", &e);
    }
    if (U_FAILURE(e))
        return std::string(ACle);
    r.resize(static_cast<size_t>(n));
    return Utf16VersUtf8(r);
}

void AjouterUtf16(std::u16string& AUnites, char32_t ACode) {
    if (ACode > 0xFFFF) {
        ACode -= 0x10000;
        AUnites.push_back(static_cast<char16_t>(0xD800 + (ACode >> 10)));
        AUnites.push_back(static_cast<char16_t>(0xDC00 + (ACode & 0x3FF)));
    } else {
        AUnites.push_back(static_cast<char16_t>(ACode));
    }
}

// The literal of the key in the string table, from APosition on (the table lists the keys in the
// order of their definitions); APosition moves past its closing quote. False when the key has no
// literal from there: the position stays.
bool LireValeurDrc(std::string_view ADrc, std::string_view ACle, size_t& APosition, std::string& AValeur) {
    const std::string motif = "\t" + std::string(ACle) + ",\tL\"";
    const size_t trouve = ADrc.find(motif, APosition);
    if (trouve == std::string_view::npos)
        return false;
    std::u16string unites;
    size_t i = trouve + motif.size();
    while (i < ADrc.size() && ADrc[i] != '"') {
        if (ADrc[i] != '\\' || i + 1 >= ADrc.size()) {
            AjouterUtf16(unites, LireCodePointUtf8(ADrc, i));
            continue;
        }
        const char e = ADrc[i + 1];
        if (e == 'r' || e == 'n' || e == 't') {
            unites.push_back(e == 'r' ? u'\r' : e == 'n' ? u'\n' : u'\t');
            i += 2;
            continue;
        }
        if (e == 'x' && i + 5 < ADrc.size()) {
            int v = 0;
            bool hexa = true;
            for (size_t k = i + 2; k < i + 6 && hexa; ++k) {
                const int h = ValeurChiffreHexa(ADrc[k]);
                hexa = h >= 0;
                v = v * 16 + h;
            }
            if (hexa) {
                unites.push_back(static_cast<char16_t>(v));
                i += 6;
                continue;
            }
        }
        // Any other escaped character stands for itself.
        ++i;
        AjouterUtf16(unites, LireCodePointUtf8(ADrc, i));
    }
    APosition = std::min(i + 1, ADrc.size());
    AValeur = Utf16VersUtf8(unites);
    return true;
}

std::string LireDrc(std::span<const uint8_t> AOctets) {
    TRessourceTexte ressource(AOctets);
    std::string texte;
    ressource.LireContenu(texte, TEncodage::ANSI());
    return texte;
}

bool LigneDeCommandeContient(std::string_view ATexte) {
    for (int i = 0; i <= TLigneDeCommande::ParamCount(); ++i)
        if (TLigneDeCommande::ParamStr(i).find(ATexte) != std::string::npos)
            return true;
    return false;
}

} // namespace

// ---- Translation texts ----

void AnalyserChaines(
    std::string_view ATexte,
    const std::function<void(std::string ACle, std::string APrefixe, std::string ATexte)>& AElement) {
    constexpr std::string_view cle = "cle=\"", numero = "numero=\"", fermeture = "</chaine>";
    size_t position = 0;
    for (;;) {
        const size_t debutCle = ATexte.find(cle, position);
        if (debutCle == std::string_view::npos)
            return;
        // Only the number of this element: one found further on belongs to a later one.
        std::string prefixe;
        const size_t n = ATexte.find(numero, position);
        if (n != std::string_view::npos && n < debutCle) {
            const size_t finNumero = ATexte.find('"', n + numero.size());
            if (finNumero < debutCle)
                prefixe = std::string(ATexte.substr(n + numero.size(), finNumero - n - numero.size())) + " ";
        }
        const size_t finCle = ATexte.find('"', debutCle + cle.size());
        if (finCle == std::string_view::npos)
            return;
        std::string laCle = DecoderEntites(
            ATexte.substr(debutCle + cle.size(), finCle - debutCle - cle.size()), EntitesXml(), false);
        std::string texte;
        if (finCle + 1 < ATexte.size() && ATexte[finCle + 1] == '/') {
            position = finCle + 2;
        } else {
            const size_t debutTexte = std::min(finCle + 2, ATexte.size());
            const size_t finTexte = ATexte.find(fermeture, debutTexte);
            if (finTexte == std::string_view::npos)
                return;
            texte = Rogner(
                DecoderEntites(NormaliserFinsDeLigne(ATexte.substr(debutTexte, finTexte - debutTexte)),
                               EntitesXml(), false));
            position = finTexte + fermeture.size();
        }
        AElement(std::move(laCle), std::move(prefixe), std::move(texte));
    }
}

// ---- One text in every language ----

TChaineMultilingue::TChaineMultilingue(size_t ALangues)
    : FTraductions(ALangues), FDefinies(ALangues, false), FTraductionsInit(ALangues),
      FPersonnalisees(ALangues, false) {}

bool TChaineMultilingue::GetTraductionDeLangue(size_t AIndiceLangue, std::string& AValeur) const {
    if (AIndiceLangue < FDefinies.size() && FDefinies[AIndiceLangue]) {
        AValeur = FTraductions[AIndiceLangue];
        return true;
    }
    AValeur.clear();
    return false;
}

void TChaineMultilingue::SetTraductionDeLangue(size_t AIndiceLangue, std::string AValeur) {
    FTraductions.at(AIndiceLangue) = std::move(AValeur);
    FDefinies[AIndiceLangue] = true;
}

std::string TChaineMultilingue::GetTraduction(std::span<const uint16_t> ALangues,
                                              size_t AIndiceLangueParDefaut, bool AAjouterPrefixe) const {
    if (ALangues.size() == 1)
        return FTraductions[0];
    const std::string* texte = nullptr;
    for (TypeIdLangue id : LanguesPrefereesAvecRepli()) {
        for (size_t i = 0; i < ALangues.size() && !texte; ++i)
            if (ALangues[i] == id && FDefinies[i])
                texte = &FTraductions[i];
        if (texte)
            break;
    }
    if (!texte)
        texte = &FTraductions.at(AIndiceLangueParDefaut);
    return AAjouterPrefixe ? FPrefixe + *texte : *texte;
}

std::vector<uint16_t> TChaineMultilingue::LanguesEvaluees(std::span<const uint16_t> ALangues,
                                                          size_t AIndiceLangueParDefaut) {
    if (ALangues.size() == 1)
        return {ALangues[0]};
    std::vector<uint16_t> r;
    for (TypeIdLangue id : LanguesPrefereesAvecRepli())
        if (std::find(ALangues.begin(), ALangues.end(), id) != ALangues.end())
            r.push_back(id);
    if (r.empty())
        r.push_back(ALangues[AIndiceLangueParDefaut]);
    return r;
}

bool TChaineMultilingue::Referencer() {
    return !std::exchange(FDejaReferencee, true);
}

void TChaineMultilingue::PersonnaliserTraductions(IPersonnalisationTraductions& APersonnalisation,
                                                  size_t AIndiceLangue, uint16_t AIdLangue) {
    if (AIndiceLangue >= FDefinies.size() || !FDefinies[AIndiceLangue])
        return;
    if (FPersonnalisees[AIndiceLangue]) {
        FTraductions[AIndiceLangue] = FTraductionsInit[AIndiceLangue];
    } else {
        FTraductionsInit[AIndiceLangue] = FTraductions[AIndiceLangue];
        FPersonnalisees[AIndiceLangue] = true;
    }
    APersonnalisation.Personnaliser(FTraductions[AIndiceLangue], AIdLangue);
}

// ---- The dictionary ----

TDictionnaireTraductions::TDictionnaireTraductions(TModulesProgramme& AModules)
    : FAjouterPrefixe(LigneDeCommandeContient(CCommutateurNumerosClesTraduction)) {
    TModuleProgramme& principal = AModules.ModulePrincipal();
    const TRefPaquet ressources = AModules.HandleRessources(principal);
    if (ressources == principal.Ressources())
        throw Exception(ChargerChaine(SInstallationIncorrecte));
    ChargerLangues(*ressources);
    for (size_t i = 0; i < FLangues.size(); ++i)
        ChargerTraductions(*ressources, i);
    AnalyserDrcDesModules(AModules);
}

TDictionnaireTraductions::~TDictionnaireTraductions() {
    TChangementDeLangue::LibererInstance();
}

void TDictionnaireTraductions::ChargerLangues(const TPaquetRessources& AModuleRessources) {
    FLangues = AModuleRessources.Langues(CGenreRcData, CNomChaines);
    auto francais = std::find(FLangues.begin(), FLangues.end(), CIdLangueFrancaisNeutre);
    if (francais == FLangues.end()) {
        FLangues.push_back(CIdLangueFrancaisNeutre);
        francais = FLangues.end() - 1;
    }
    FIndiceLangueParDefaut = static_cast<size_t>(francais - FLangues.begin());
}

TChaineMultilingue& TDictionnaireTraductions::Obtenir(const std::string& ACle) {
    auto& c = FDictParCle[CleEnMinuscules(ACle)];
    if (!c)
        c = std::make_unique<TChaineMultilingue>(FLangues.size());
    return *c;
}

void TDictionnaireTraductions::ChargerTraductions(const TPaquetRessources& AModuleRessources,
                                                  size_t AIndiceLangue) {
    const auto octets = AModuleRessources.Chercher(CGenreRcData, CNomChaines, FLangues[AIndiceLangue]);
    if (!octets)
        return;
    const std::string texte = TEncodage::UTF8().Decoder(*octets);
    AnalyserChaines(texte, [&](std::string ACle, std::string APrefixe, std::string ATexte) {
        TChaineMultilingue& c = Obtenir(ACle);
        if (ACle.find(CMarqueSansPrefixe) == std::string::npos)
            c.SetPrefixe(std::move(APrefixe));
        c.SetTraductionDeLangue(AIndiceLangue, std::move(ATexte));
    });
}

void TDictionnaireTraductions::AnalyserDrcDesModules(TModulesProgramme& AModules) {
    for (TModuleProgramme* m : AModules.Modules())
        if (const auto drc = m->Ressources()->Chercher(CGenreRcData, CNomDrc))
            AnalyserDrc(LireDrc(*drc), m);
}

void TDictionnaireTraductions::AnalyserDrc(const std::string& ADrc, const TModuleProgramme* AModule) {
    constexpr std::string_view define = "#define ";
    size_t position = 0, positionValeurs = 0;
    for (;;) {
        const size_t d = ADrc.find(define, position);
        if (d == std::string::npos)
            return;
        const size_t blanc = ADrc.find(' ', d + define.size());
        if (blanc == std::string::npos)
            return;
        const std::string cle = ADrc.substr(d + define.size(), blanc - d - define.size());
        const auto id = static_cast<uint32_t>(TexteVersInt64(std::string_view(ADrc).substr(blanc + 1, 5)));
        position = blanc + 7;
        TChaineMultilingue& c = Obtenir(cle);
        if (!c.Referencer())
            throw Exception(Formater(ChargerChaine(SCleTraductionEnDoublon), {cle}));
        FDictParModuleEtIdRessource[{AModule, id}] = &c;
        std::string valeur;
        // A French text from the resource module wins over the code's. A key without literal keeps
        // no French text.
        if (!c.GetTraductionDeLangue(FIndiceLangueParDefaut, valeur) &&
            LireValeurDrc(ADrc, cle, positionValeurs, valeur))
            c.SetTraductionDeLangue(FIndiceLangueParDefaut, std::string(Rogner(NormaliserFinsDeLigne(valeur))));
    }
}

std::vector<uint16_t> TDictionnaireTraductions::GetLangues() {
    std::lock_guard l(FSectionCritique);
    return FLangues;
}

std::vector<uint16_t> TDictionnaireTraductions::GetLanguesEvaluees() {
    std::lock_guard l(FSectionCritique);
    return TChaineMultilingue::LanguesEvaluees(FLangues, FIndiceLangueParDefaut);
}

bool TDictionnaireTraductions::ChercherTraductionParCle(const std::string& ACle, std::string& ATraduction) {
    const std::string cle = CleEnMinuscules(ACle);
    std::lock_guard l(FSectionCritique);
    const auto i = FDictParCle.find(cle);
    if (i == FDictParCle.end()) {
        ATraduction.clear();
        return false;
    }
    ATraduction = i->second->GetTraduction(FLangues, FIndiceLangueParDefaut, FAjouterPrefixe);
    return true;
}

std::string TDictionnaireTraductions::GetTraductionParCle(const std::string& ACle) {
    std::string r;
    ChercherTraductionParCle(ACle, r);
    return r;
}

std::string TDictionnaireTraductions::GetTraductionParRessource(const TModuleProgramme* AModule,
                                                                uint32_t AIdRessource) {
    std::lock_guard l(FSectionCritique);
    const auto i = FDictParModuleEtIdRessource.find({AModule, AIdRessource});
    if (i == FDictParModuleEtIdRessource.end())
        return {};
    return i->second->GetTraduction(FLangues, FIndiceLangueParDefaut, FAjouterPrefixe);
}

void TDictionnaireTraductions::PersonnaliserTraductions(IPersonnalisationTraductions* APersonnalisation,
                                                        uint16_t AIdLangue) {
    if (!APersonnalisation)
        return;
    std::lock_guard l(FSectionCritique);
    auto personnaliser = [&](size_t AIndice) {
        for (auto& [cle, chaine] : FDictParCle)
            chaine->PersonnaliserTraductions(*APersonnalisation, AIndice, AIdLangue);
    };
    const auto exacte = std::find(FLangues.begin(), FLangues.end(), AIdLangue);
    if (exacte != FLangues.end())
        personnaliser(static_cast<size_t>(exacte - FLangues.begin()));
    const auto neutre = std::find(FLangues.begin(), FLangues.end(), LangueNeutre(AIdLangue));
    if (neutre != FLangues.end() && neutre != exacte)
        personnaliser(static_cast<size_t>(neutre - FLangues.begin()));
}

bool TDictionnaireTraductions::EstRempli() {
    std::lock_guard l(FSectionCritique);
    return !FDictParCle.empty() && !FDictParModuleEtIdRessource.empty();
}

// ---- The process's dictionary ----

namespace {

struct TEtatDictionnaire {
    TRef<IDictionnaireTraductions> Dictionnaire;
    std::atomic<IDictionnaireTraductions*> Publie{nullptr};
    // Touched only by the main thread.
    bool Tentative = false;
};

TEtatDictionnaire& EtatDictionnaire() {
    static TEtatDictionnaire e;
    return e;
}

} // namespace

TRef<IDictionnaireTraductions> TSingletonDictionnaireTraductions::GetDictionnaire() {
    TEtatDictionnaire& e = EtatDictionnaire();
    if (IDictionnaireTraductions* d = e.Publie.load(std::memory_order_acquire))
        return TRef<IDictionnaireTraductions>(d);
    if (e.Tentative || !TFileTravauxThreadPrincipal::EstThreadPrincipal())
        return {};
    // Set first: a text loaded by the construction itself gets none.
    e.Tentative = true;
    CalculerRestrictionsApiWindows();
    try {
        TRef<IDictionnaireTraductions> d = Creer<TDictionnaireTraductions>(ModulesProgramme());
        e.Dictionnaire = d;
        e.Publie.store(d.Get(), std::memory_order_release);
        EnregistrerClasseFinalisable(&TSingletonDictionnaireTraductions::Finaliser, cfFinalisationTardive);
        return d;
    } catch (const std::exception&) {
        return {};
    }
}

void TSingletonDictionnaireTraductions::Finaliser() {
    TEtatDictionnaire& e = EtatDictionnaire();
    e.Publie.store(nullptr, std::memory_order_release);
    e.Dictionnaire = nullptr;
}

std::string ChargerChaine(const TChaineRessource& AChaine) {
    if (TRef<IDictionnaireTraductions> d = TSingletonDictionnaireTraductions::GetDictionnaire()) {
        std::string texte;
        if (d->ChercherTraductionParCle(AChaine.Cle, texte))
            return texte;
    }
    return AChaine.Texte;
}

std::string ChargerChaineDeRessource(const TModuleProgramme* AModule, uint32_t AIdRessource) {
    if (TRef<IDictionnaireTraductions> d = TSingletonDictionnaireTraductions::GetDictionnaire())
        return d->GetTraductionParRessource(AModule, AIdRessource);
    return ChargerChaineSansTraduction(AModule, AIdRessource);
}

std::string ChargerChaineSansTraduction(const TModuleProgramme* AModule, uint32_t AIdRessource) {
    if (!AModule)
        return {};
    const auto octets = AModule->Ressources()->Chercher(CGenreRcData, CNomDrc);
    if (!octets)
        return {};
    const std::string drc = LireDrc(*octets);
    constexpr std::string_view define = "#define ";
    for (size_t d = drc.find(define); d != std::string::npos; d = drc.find(define, d + define.size())) {
        const size_t blanc = drc.find(' ', d + define.size());
        if (blanc == std::string::npos)
            break;
        uint64_t id = 0;
        if (!TryTexteVersUInt64(std::string_view(drc).substr(blanc + 1, 5), id) || id != AIdRessource)
            continue;
        size_t position = 0;
        std::string valeur;
        if (!LireValeurDrc(drc, std::string_view(drc).substr(d + define.size(), blanc - d - define.size()),
                           position, valeur))
            return {};
        std::u16string unites = Utf8VersUtf16(valeur);
        if (unites.size() > CTailleMaxChaineStockee)
            unites.resize(CTailleMaxChaineStockee);
        return Utf16VersUtf8(unites);
    }
    return {};
}

void PersonnaliserToutesLesTraductions(IPersonnalisationTraductions* APersonnalisation, uint16_t AIdLangue) {
    if (TRef<IDictionnaireTraductions> d = TSingletonDictionnaireTraductions::GetDictionnaire())
        d->PersonnaliserTraductions(APersonnalisation, AIdLangue);
}

void VerifierDictionnaireTraductions() {
    TRef<IDictionnaireTraductions> d = TSingletonDictionnaireTraductions::GetDictionnaire();
    if (!d || !d->EstRempli())
        throw Exception(ChargerChaine(SInstallationIncorrecte));
}

} // namespace qv
