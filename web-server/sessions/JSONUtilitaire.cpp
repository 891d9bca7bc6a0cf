#include "web-server/sessions/JSONUtilitaire.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/DossierSpecial.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Langues.h"
#include "CommunProduits/base/ObjetJSON.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace qv {

using plateforme::TBooleenJson;

namespace {

constexpr int32_t CTailleMaxParDefaut = 10000;

std::string_view RognerChemin(std::string_view AChemin) {
    auto blanc = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!AChemin.empty() && blanc(AChemin.front()))
        AChemin.remove_prefix(1);
    while (!AChemin.empty() && blanc(AChemin.back()))
        AChemin.remove_suffix(1);
    return AChemin;
}

// Every line break (CR LF, CR, LF) as LF.
std::string SautsDeLigneEnLF(std::string_view ATexte) {
    std::string r;
    r.reserve(ATexte.size());
    for (size_t i = 0; i < ATexte.size(); ++i) {
        if (ATexte[i] == '\r') {
            r += '\n';
            if (i + 1 < ATexte.size() && ATexte[i + 1] == '\n')
                ++i;
        } else {
            r += ATexte[i];
        }
    }
    return r;
}

// The first ATaille UTF-16 units of a UTF-8 text, never splitting a character.
std::string CouperUtf16(const std::string& ATexte, int32_t ATaille) {
    int32_t unites = 0;
    size_t i = 0;
    while (i < ATexte.size()) {
        const auto c = static_cast<unsigned char>(ATexte[i]);
        const size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        const int32_t u = n == 4 ? 2 : 1;
        if (unites + u > ATaille)
            break;
        unites += u;
        i = std::min(ATexte.size(), i + n);
    }
    return ATexte.substr(0, i);
}

template <class T> bool EntierDeTexte(std::string_view ATexte, T& AValeur) {
    const char* fin = ATexte.data() + ATexte.size();
    auto [p, ec] = std::from_chars(ATexte.data(), fin, AValeur);
    return ec == std::errc() && p == fin && !ATexte.empty();
}

const TNombreJson* Nombre(const TValeurJson* AValeur) {
    return AValeur && AValeur->Type() == TypeValeurJson::Nombre ? static_cast<const TNombreJson*>(AValeur) : nullptr;
}
const TChaineJson* Chaine(const TValeurJson* AValeur) {
    return AValeur && AValeur->Type() == TypeValeurJson::Chaine ? static_cast<const TChaineJson*>(AValeur) : nullptr;
}
template <class V> auto Objet(V* AValeur) {
    using R = std::conditional_t<std::is_const_v<V>, const TObjetJson*, TObjetJson*>;
    return AValeur && AValeur->Type() == TypeValeurJson::Objet ? static_cast<R>(AValeur) : nullptr;
}
template <class V> auto Tableau(V* AValeur) {
    using R = std::conditional_t<std::is_const_v<V>, const TTableauJson*, TTableauJson*>;
    return AValeur && AValeur->Type() == TypeValeurJson::Tableau ? static_cast<R>(AValeur) : nullptr;
}

// A number built from a text already known to be a JSON number.
std::unique_ptr<TValeurJson> NombreDeTexte(const std::string& ATexte) {
    return TNombreJson::DepuisTexte(ATexte);
}

void EcrireChaineAscii(std::string_view ATexte, std::string& ASortie) {
    ASortie += ChaineJSONAscii(ATexte);
}

template <class T> std::unique_ptr<TObjetJson> EnsembleNombre(TypeHttpVariable AType, const TypeEnsemble<T>& AValeur) {
    if constexpr (std::is_signed_v<T>)
        return TJSONUtilitaire::CreerVariable(AType, THttpChaine::EnsembleIntegerToString(AValeur));
    else
        return TJSONUtilitaire::CreerVariable(AType, THttpChaine::EnsembleCardinalToString(AValeur));
}

} // namespace

// ---- Parsing and text

std::unique_ptr<TValeurJson> TJSONUtilitaire::ParseToTJSONValue(std::string_view AChaine) {
    try {
        std::unique_ptr<TValeurJson> v;
        if (!plateforme::LireJson(AChaine, v).Reussi)
            return nullptr;
        return v;
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::unique_ptr<TObjetJson> TJSONUtilitaire::Parse(std::string_view AChaine) {
    std::unique_ptr<TValeurJson> v = ParseToTJSONValue(AChaine);
    if (!v || v->Type() != TypeValeurJson::Objet)
        return nullptr;
    return std::unique_ptr<TObjetJson>(static_cast<TObjetJson*>(v.release()));
}

std::string TJSONUtilitaire::ToStr(const TValeurJson* AJSON) {
    std::string r;
    if (!AJSON)
        return r;
    try {
        plateforme::EcrireJson(*AJSON, r, &EcrireChaineAscii);
    } catch (const std::exception&) {
        return {};
    }
    return r;
}

bool TJSONUtilitaire::CreerFichierJSON(const TObjetJson* AJSON, const std::string& ACheminComplet,
                                       const std::string& ANomFichier) {
    if (!AJSON)
        return false;
    try {
        std::error_code ec;
        if (!ACheminComplet.empty())
            std::filesystem::create_directories(ACheminComplet, ec);
        if (ec)
            return false;
        const std::string texte = ToStr(AJSON);
        std::ofstream f(ACheminComplet + ANomFichier + ".json", std::ios::binary | std::ios::trunc);
        if (!f)
            return false;
        f.write(texte.data(), static_cast<std::streamsize>(texte.size()));
        f.close();
        return !f.fail();
    } catch (const std::exception&) {
        return false;
    }
}

// ---- Paths

TObjetJson* TJSONUtilitaire::AddPair(TObjetJson* AJSON, std::string_view Str, std::unique_ptr<TValeurJson> Val) {
    const std::string_view chemin = RognerChemin(Str);
    if (!AJSON || !Val || chemin.empty())
        return nullptr;
    TObjetJson* o = AJSON;
    size_t pos = 0;
    for (size_t point; (point = chemin.find('.', pos)) != std::string_view::npos; pos = point + 1) {
        const std::string_view segment = chemin.substr(pos, point - pos);
        TObjetJson* suivant = nullptr;
        for (size_t i = 0; i < o->Nombre() && !suivant; ++i)
            if (o->Nom(i) == segment)
                suivant = Objet(&o->Valeur(i));
        if (!suivant) {
            o->Retirer(segment);
            o->Ajouter(std::string(segment), std::make_unique<TObjetJson>());
            suivant = static_cast<TObjetJson*>(&o->Valeur(o->Nombre() - 1));
        }
        o = suivant;
    }
    const std::string_view nom = chemin.substr(pos);
    o->Retirer(nom);
    o->Ajouter(std::string(nom), std::move(Val));
    return o;
}

const TValeurJson* TJSONUtilitaire::Membre(const TObjetJson* AJSON, std::string_view AChemin) {
    const TObjetJson* o = AJSON;
    size_t pos = 0;
    for (size_t point; o && (point = AChemin.find('.', pos)) != std::string_view::npos; pos = point + 1)
        o = Objet(o->Trouver(AChemin.substr(pos, point - pos)));
    return o ? o->Trouver(AChemin.substr(pos)) : nullptr;
}

// ---- Objects and arrays

std::unique_ptr<TObjetJson> TJSONUtilitaire::CreerObjet(int32_t AGenre, std::string_view ALibelle, int32_t APosition) {
    auto o = std::make_unique<TObjetJson>();
    if (AGenre >= 0)
        SetInteger(o.get(), "G", AGenre);
    if (!ALibelle.empty())
        SetString(o.get(), "L", ALibelle);
    if (APosition >= 0)
        SetInteger(o.get(), "P", APosition);
    return o;
}

TObjetJson* TJSONUtilitaire::SetObjet(TObjetJson* AJSON, std::string_view ANom, int32_t AGenre,
                                      std::string_view ALibelle) {
    return AjouterObjet(AJSON, ANom, CreerObjet(AGenre, ALibelle, -1));
}

TObjetJson* TJSONUtilitaire::AjouterObjet(TObjetJson* AJSON, std::string_view ANom, std::unique_ptr<TObjetJson> AObjet) {
    TObjetJson* o = AObjet.get();
    return AddPair(AJSON, ANom, std::move(AObjet)) ? o : nullptr;
}

bool TJSONUtilitaire::GetObjet(TObjetJson* AJSON, std::string_view ANom, TObjetJson*& Val) {
    Val = Objet(Membre(AJSON, ANom));
    return Val != nullptr;
}

TObjetJson* TJSONUtilitaire::GetObjet(TObjetJson* AJSON, std::string_view ANom) {
    return Objet(Membre(AJSON, ANom));
}

TTableauJson* TJSONUtilitaire::CreerTableau(TObjetJson* AJSON, std::string_view ANom) {
    auto t = std::make_unique<TTableauJson>();
    TTableauJson* r = t.get();
    return AddPair(AJSON, ANom, std::move(t)) ? r : nullptr;
}

TObjetJson* TJSONUtilitaire::AjouterTableau(TObjetJson* AJSON, std::string_view ANom,
                                            std::unique_ptr<TTableauJson> AObjet) {
    if (!AObjet)
        return AJSON;
    return AddPair(AJSON, ANom, std::move(AObjet));
}

bool TJSONUtilitaire::GetTableau(TObjetJson* AJSON, std::string_view ANom, TTableauJson*& ATableau) {
    ATableau = Tableau(Membre(AJSON, ANom));
    return ATableau != nullptr;
}

TTableauJson* TJSONUtilitaire::GetTableau(TObjetJson* AJSON, std::string_view ANom) {
    return Tableau(Membre(AJSON, ANom));
}

TTableauJson* TJSONUtilitaire::AddElement(TTableauJson* AJSONArray, std::unique_ptr<TValeurJson> AJValue) {
    if (AJSONArray && AJValue)
        AJSONArray->Ajouter(std::move(AJValue));
    return AJSONArray;
}

TJSONHttpObjectDynArray TJSONUtilitaire::GetItemsObject(TTableauJson* AJSONArray) {
    TJSONHttpObjectDynArray r;
    if (AJSONArray)
        for (size_t i = 0; i < AJSONArray->Nombre(); ++i)
            if (TObjetJson* o = Objet(&AJSONArray->Element(i)))
                r.push_back(o);
    return r;
}

TypeListe<int32_t> TJSONUtilitaire::GetTableauListeInteger(const TTableauJson* AJSONTableau) {
    TypeListe<int32_t> r;
    if (AJSONTableau)
        for (size_t i = 0; i < AJSONTableau->Nombre(); ++i)
            if (const TNombreJson* n = Nombre(&AJSONTableau->Element(i))) {
                int32_t v = 0;
                if (!EntierDeTexte(n->Texte(), v))
                    v = 0;
                r.Ajouter(v);
            }
    return r;
}

bool TJSONUtilitaire::GetTableauListeInteger(TObjetJson* AJSON, std::string_view ANom, TypeListe<int32_t>& AListe) {
    TTableauJson* t = GetTableau(AJSON, ANom);
    AListe = GetTableauListeInteger(t);
    return t != nullptr;
}

TypeListe<std::string> TJSONUtilitaire::GetTableauListeString(const TTableauJson* AJSONTableau) {
    TypeListe<std::string> r;
    if (AJSONTableau)
        for (size_t i = 0; i < AJSONTableau->Nombre(); ++i)
            if (const TChaineJson* c = Chaine(&AJSONTableau->Element(i)))
                r.Ajouter(c->Valeur());
    return r;
}

// ---- Strings

TObjetJson* TJSONUtilitaire::SetString(TObjetJson* AJSON, std::string_view Str, std::string_view Val) {
    return AddPair(AJSON, Str, std::make_unique<TChaineJson>(SautsDeLigneEnLF(Val)));
}

bool TJSONUtilitaire::GetStringNative(const TObjetJson* AJSON, std::string_view Str, std::string& Val) {
    Val.clear();
    const TChaineJson* c = Chaine(Membre(AJSON, Str));
    if (!c)
        return false;
    Val = c->Valeur();
    return true;
}

bool TJSONUtilitaire::GetString(const TObjetJson* AJSON, std::string_view Str, std::string& Val, int32_t ATailleMax) {
    if (!GetStringNative(AJSON, Str, Val))
        return false;
    if (ATailleMax != 0) {
        Val = SautsDeLigneEnLF(Val);
        Val = CouperUtf16(Val, ATailleMax < 0 ? CTailleMaxParDefaut : ATailleMax);
    }
    Val = NormaliserFinsDeLigne(Val);
    return true;
}

bool TJSONUtilitaire::GetLibelle(const TObjetJson* AJSON, std::string& ALibelle, int32_t ATailleMax) {
    return GetString(AJSON, "L", ALibelle, ATailleMax);
}

bool TJSONUtilitaire::GetGenre(const TObjetJson* AJSON, uint32_t& AGenre) {
    return GetCardinal(AJSON, "G", AGenre);
}

bool TJSONUtilitaire::GetEtat(const TObjetJson* AJSON, TypeXmlEtatNoeud& AEtat) {
    uint32_t v;
    AEtat = GetCardinal(AJSON, "E", v) && v <= XmlEtatNoeud_FilsModification ? static_cast<TypeXmlEtatNoeud>(v)
                                                                              : XmlEtatNoeud_Aucun;
    return true;
}

// ---- Numbers

TObjetJson* TJSONUtilitaire::SetInteger(TObjetJson* AJSON, std::string_view Str, int32_t Val) {
    return AddPair(AJSON, Str, std::make_unique<TNombreJson>(int64_t{Val}));
}

TObjetJson* TJSONUtilitaire::SetCardinal(TObjetJson* AJSON, std::string_view Str, uint32_t Val) {
    return AddPair(AJSON, Str, std::make_unique<TNombreJson>(int64_t{Val}));
}

TObjetJson* TJSONUtilitaire::SetInt64(TObjetJson* AJSON, std::string_view Str, int64_t Val) {
    return AddPair(AJSON, Str, std::make_unique<TNombreJson>(Val));
}

TObjetJson* TJSONUtilitaire::SetDouble(TObjetJson* AJSON, std::string_view Str, double Val) {
    if (!std::isfinite(Val))
        return nullptr;
    std::string texte = TexteReelGeneral(Val, '.');
    if (texte.find_first_of(".E") == std::string::npos)
        texte += ".0";
    return AddPair(AJSON, Str, NombreDeTexte(texte));
}

bool TJSONUtilitaire::GetInteger(const TObjetJson* AJSON, std::string_view Str, int32_t& Val) {
    const TNombreJson* n = Nombre(Membre(AJSON, Str));
    if (n && EntierDeTexte(n->Texte(), Val))
        return true;
    Val = 0;
    return false;
}

bool TJSONUtilitaire::GetInt64(const TObjetJson* AJSON, std::string_view Str, int64_t& Val) {
    const TNombreJson* n = Nombre(Membre(AJSON, Str));
    if (n && EntierDeTexte(n->Texte(), Val))
        return true;
    Val = 0;
    return false;
}

bool TJSONUtilitaire::GetCardinal(const TObjetJson* AJSON, std::string_view Str, uint32_t& Val) {
    int64_t v;
    Val = 0;
    if (!GetInt64(AJSON, Str, v) || v < 0)
        return false;
    Val = static_cast<uint32_t>(v);
    return true;
}

bool TJSONUtilitaire::GetDouble(const TObjetJson* AJSON, std::string_view Str, double& Val) {
    const TNombreJson* n = Nombre(Membre(AJSON, Str));
    if (n) {
        const std::string& t = n->Texte();
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), Val);
        if (ec == std::errc() && p == t.data() + t.size() && std::isfinite(Val))
            return true;
    }
    Val = 0;
    return false;
}

TObjetJson* TJSONUtilitaire::SetBoolean(TObjetJson* AJSON, std::string_view Str, bool Val) {
    return AddPair(AJSON, Str, std::make_unique<TBooleenJson>(Val));
}

bool TJSONUtilitaire::GetBoolean(const TObjetJson* AJSON, std::string_view Str, bool& Val) {
    const TValeurJson* v = Membre(AJSON, Str);
    Val = false;
    if (!v || v->Type() != TypeValeurJson::Booleen)
        return false;
    Val = static_cast<const TBooleenJson*>(v)->Valeur();
    return true;
}

bool TJSONUtilitaire::GetBoolean(const TObjetJson* AJSON, std::string_view Str) {
    bool v;
    GetBoolean(AJSON, Str, v);
    return v;
}

TObjetJson* TJSONUtilitaire::SetDuree(TObjetJson* AJSON, std::string_view AChemin, TypeDuree AVal) {
    if (std::bit_cast<uint64_t>(AVal) == std::bit_cast<uint64_t>(CSansDuree) ||
        AVal == std::numeric_limits<double>::infinity())
        AVal = 0;
    return SetDouble(AJSON, AChemin, AVal);
}

bool TJSONUtilitaire::GetDuree(const TObjetJson* AJSON, std::string_view AChemin, TypeDuree& AVal) {
    return GetDouble(AJSON, AChemin, AVal);
}

TObjetJson* TJSONUtilitaire::SetColor(TObjetJson* AJSON, std::string_view ANom, TCouleur AValeur) {
    return SetString(AJSON, ANom, THttpChaine::TColorToString(AValeur));
}

bool TJSONUtilitaire::GetColor(const TObjetJson* AJSON, std::string_view ANom, TCouleur& AValeur) {
    std::string texte;
    AValeur = clWhite;
    if (!GetStringNative(AJSON, ANom, texte))
        return false;
    AValeur = THttpChaine::StringToTColor(texte);
    return true;
}

// ---- Typed values

std::unique_ptr<TObjetJson> TJSONUtilitaire::CreerVariable(TypeHttpVariable AType, std::unique_ptr<TValeurJson> AJSONValue) {
    auto o = std::make_unique<TObjetJson>();
    o->Ajouter("_T", std::make_unique<TNombreJson>(int64_t{AType}));
    if (AJSONValue)
        o->Ajouter("V", std::move(AJSONValue));
    return o;
}

std::unique_ptr<TObjetJson> TJSONUtilitaire::CreerVariable(TypeHttpVariable AType, std::string_view AValeur) {
    return CreerVariable(AType, std::make_unique<TChaineJson>(std::string(AValeur)));
}

bool TJSONUtilitaire::GetTypeVariable(const TObjetJson* AJSONVariable, TypeHttpVariable& ATypeVariable) {
    uint32_t v;
    const bool lu = GetCardinal(AJSONVariable, "_T", v);
    ATypeVariable = static_cast<TypeHttpVariable>(v & 0xFF);
    return lu && v < CNombreTypesHttpVariable;
}

TValeurJson* TJSONUtilitaire::GetValueVariable(TObjetJson* AJSONVariable) {
    return AJSONVariable ? const_cast<TValeurJson*>(AJSONVariable->Trouver("V")) : nullptr;
}

bool TJSONUtilitaire::GetVariable(TObjetJson* AJSON, std::string_view Str, TypeHttpVariable AType,
                                  TValeurJson*& AJSONValue) {
    AJSONValue = nullptr;
    TObjetJson* o = Str.empty() ? AJSON : Objet(Membre(AJSON, Str));
    TypeHttpVariable type;
    if (!o || !GetTypeVariable(o, type) || type != AType)
        return false;
    AJSONValue = GetValueVariable(o);
    return AJSONValue != nullptr;
}

bool TJSONUtilitaire::GetVariable(const TObjetJson* AJSON, std::string_view Str, TypeHttpVariable AType,
                                  std::string& AValeur) {
    AValeur.clear();
    TValeurJson* v;
    if (!GetVariable(const_cast<TObjetJson*>(AJSON), Str, AType, v))
        return false;
    if (const TChaineJson* c = Chaine(v))
        AValeur = c->Valeur();
    else if (const TNombreJson* n = Nombre(v))
        AValeur = n->Texte();
    else
        return false;
    return true;
}

TTableauJson* TJSONUtilitaire::CreerTableauDeVariables(TObjetJson* AJSON, std::string_view ANom,
                                                       TypeHttpVariable ATypeVariable) {
    auto t = std::make_unique<TTableauJson>();
    TTableauJson* r = t.get();
    return AddPair(AJSON, ANom, CreerVariable(ATypeVariable, std::move(t))) ? r : nullptr;
}

TObjetJson* TJSONUtilitaire::SetElement(TObjetJson* AJSON, std::string_view ANom, std::unique_ptr<TObjetJson> AElement) {
    TObjetJson* r = AElement.get();
    if (!r)
        return nullptr;
    return AddPair(AJSON, ANom, CreerVariable(TypeHttpElement, std::move(AElement))) ? r : nullptr;
}

TTableauJson* TJSONUtilitaire::CreerListeElements(TObjetJson* AJSON, std::string_view ANom) {
    return CreerTableauDeVariables(AJSON, ANom, TypeHttpElement);
}

bool TJSONUtilitaire::GetListeElements(TObjetJson* AJSON, std::string_view ANom, TTableauJson*& AListe) {
    AListe = nullptr;
    TValeurJson* membre = Membre(AJSON, ANom);
    if (!membre)
        return false;
    TValeurJson* v;
    if (GetVariable(Objet(membre), {}, TypeHttpElement, v)) {
        AListe = Tableau(v);
        if (!AListe)
            throw EInvalidCast(SInvalidCast);
    }
    return true;
}

std::unique_ptr<TObjetJson> TJSONUtilitaire::CreerDateTime(TDateTime AValeur, bool AAvecHeure) {
    return CreerVariable(TypeHttpDateTime, THttpChaine::TDateTimeToString(AValeur, AAvecHeure));
}

TObjetJson* TJSONUtilitaire::SetDateTime(TObjetJson* AJSON, std::string_view ANom, TDateTime AValeur, bool AAvecHeure) {
    if (!(AValeur > 0))
        return AJSON;
    return AddPair(AJSON, ANom, CreerDateTime(AValeur, AAvecHeure));
}

TObjetJson* TJSONUtilitaire::SetTime(TObjetJson* AJSON, std::string_view ANom, TDateTime AValeur) {
    return AddPair(AJSON, ANom, CreerDateTime(AValeur, true));
}

bool TJSONUtilitaire::GetDateTime(const TObjetJson* AJSON, std::string_view ANom, TDateTime& AValeur, bool AAvecHeure) {
    std::string texte;
    AValeur = 0;
    if (!GetVariable(AJSON, ANom, TypeHttpDateTime, texte))
        return false;
    AValeur = THttpChaine::StringToTDateTime(texte, AAvecHeure);
    return true;
}

std::unique_ptr<TObjetJson> TJSONUtilitaire::CreerDomaineCycle(TypeDomaine AValeur) {
    return CreerVariable(TypeHttpDomaine, THttpChaine::TypeDomaineCycleToStringCourte(AValeur));
}

TObjetJson* TJSONUtilitaire::SetDomaineCycle(TObjetJson* AJSON, std::string_view ANom, TypeDomaine AValeur) {
    return AddPair(AJSON, ANom, CreerDomaineCycle(AValeur));
}

bool TJSONUtilitaire::GetDomaineCycle(const TObjetJson* AJSON, std::string_view ANom, TypeDomaine& AValeur) {
    std::string texte;
    AValeur = TypeDomaine();
    if (!GetVariable(AJSON, ANom, TypeHttpDomaine, texte))
        return false;
    AValeur = THttpChaine::StringCourteToTypeDomaineCycle(texte);
    return true;
}

std::unique_ptr<TObjetJson> TJSONUtilitaire::CreerEnsembleNombre(const TypeEnsemble<uint32_t>& AValeur) {
    return EnsembleNombre(TypeHttpEnsembleNombre, AValeur);
}

std::unique_ptr<TObjetJson> TJSONUtilitaire::CreerEnsembleNombre(const TypeEnsemble<int32_t>& AValeur) {
    return EnsembleNombre(TypeHttpEnsembleNombre, AValeur);
}

TObjetJson* TJSONUtilitaire::SetEnsembleNombre(TObjetJson* AJSON, std::string_view ANom,
                                               const TypeEnsemble<uint32_t>& AValeur) {
    return AddPair(AJSON, ANom, CreerEnsembleNombre(AValeur));
}

TObjetJson* TJSONUtilitaire::SetEnsembleNombre(TObjetJson* AJSON, std::string_view ANom,
                                               const TypeEnsemble<int32_t>& AValeur) {
    return AddPair(AJSON, ANom, CreerEnsembleNombre(AValeur));
}

bool TJSONUtilitaire::GetEnsembleNombre(const TObjetJson* AJSON, std::string_view ANom, TypeEnsemble<int32_t>& AValeur) {
    std::string texte;
    AValeur.Vider();
    return GetVariable(AJSON, ANom, TypeHttpEnsembleNombre, texte) && THttpChaine::StringToEnsembleInteger(texte, AValeur);
}

TObjetJson* TJSONUtilitaire::SetEnsembleCardinalEnDomaine(TObjetJson* AJSON, std::string_view ANom,
                                                          const TypeEnsemble<uint32_t>& AValeur) {
    return AddPair(AJSON, ANom, EnsembleNombre(TypeHttpEnsembleCardinal, AValeur));
}

TObjetJson* TJSONUtilitaire::SetArrondi(TObjetJson* AJSON, std::string_view ANom, TypeArrondi AValeur) {
    return AddPair(AJSON, ANom, CreerVariable(TypeHttpArrondi, THttpChaine::TypeArrondiToString(AValeur)));
}

TObjetJson* TJSONUtilitaire::SetHtml(TObjetJson* AJSON, std::string_view ANom, std::string_view AHtml) {
    return AddPair(AJSON, ANom, CreerVariable(TypeHttpHtml, AHtml));
}

TObjetJson* TJSONUtilitaire::SetHtmlSafe(TObjetJson* AJSON, std::string_view ANom, std::string_view AHtml) {
    return AddPair(AJSON, ANom, CreerVariable(TypeHttpHtmlSafe, AHtml));
}

std::unique_ptr<TObjetJson> TJSONUtilitaire::CreerStringBrute(std::string_view Val) {
    return CreerVariable(TypeHttpChaineBrute, Val);
}

TObjetJson* TJSONUtilitaire::SetStringBrute(TObjetJson* AJSON, std::string_view Str, std::string_view Val) {
    return AddPair(AJSON, Str, CreerStringBrute(Val));
}

bool TJSONUtilitaire::GetStringBrute(const TObjetJson* AJSON, std::string_view Str, std::string& Val) {
    Val.clear();
    const TObjetJson* o = Objet(Membre(AJSON, Str));
    if (!o)
        return false;
    GetVariable(o, {}, TypeHttpChaineBrute, Val);
    return true;
}

// ---- Product layer

std::unique_ptr<TObjetJson> TJSONUtilitaireProduit::CreerNote(TypeNote AValeur, TypeNote ABareme) {
    return CreerVariable(TypeHttpNote, THttpChaineNote::TypeNoteToString(AValeur, ABareme));
}

TObjetJson* TJSONUtilitaireProduit::SetNote(TObjetJson* AJSON, std::string_view ANom, TypeNote AValeur,
                                            TypeNote ABareme) {
    if (ABareme == 0)
        ABareme = BaremeParDefaut();
    return AddPair(AJSON, ANom, CreerNote(AValeur, ABareme));
}

std::unique_ptr<TObjetJson> TJSONUtilitaireProduit::CreerFichierBase64(std::string_view ABase64,
                                                                       TTableauJson* AJSONCollections) {
    if (!AJSONCollections)
        return nullptr;
    AJSONCollections->Ajouter(std::make_unique<TChaineJson>(std::string(ABase64)));
    return CreerVariable(TypeHttpFichierBase64,
                         std::make_unique<TNombreJson>(static_cast<int64_t>(AJSONCollections->Nombre() - 1)));
}

bool TJSONUtilitaireProduit::CreerFichierJSONStockageDefaut(const TObjetJson* AJSON, const std::string& ANomFichier) {
    try {
        TRef<IDossierSpecial> dossiers = ObtenirDossierSpecial(true);
        if (!dossiers)
            return false;
        return CreerFichierJSON(AJSON, dossiers->DossierDonnees() + "Requetes/", ANomFichier);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace qv
