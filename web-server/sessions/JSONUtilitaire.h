#pragma once
// The toolkit through which the server reads and writes the JSON documents of the web client's
// exchange: members reached by a dotted path ("a.b.c", intermediate objects created on writing),
// plain values, typed values {"_T": code, "V": value} for texts with a meaning of their own, and
// element objects {"G", "L", "P"}. Readers never raise on bad input: they answer False, null or a
// neutral value.
//
//   auto o = std::make_unique<TObjetJson>();
//   TJSONUtilitaire::SetString(o.get(), "a.b", "é");
//   TJSONUtilitaire::SetDateTime(o.get(), "d", EncoderDate(2024, 12, 25), false);
//   TJSONUtilitaire::ToStr(o.get());   // {"a":{"b":"\u00E9"},"d":{"_T":7,"V":"25/12/2024"}}
//
// A parent owns its members: writers take the value over; readers return pointers into the tree.
#include "CommunProduits/base/FormateurXml.h"
#include "web-server/core/ErreursRequeteHttp.h"
#include "web-server/sessions/ChaineHttp.h"

#include "CommunProduits/base/Ensembles.h"
#include "platform/json/Json.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

using plateforme::TChaineJson;
using plateforme::TNombreJson;
using plateforme::TObjetJson;
using plateforme::TTableauJson;
using plateforme::TValeurJson;
using plateforme::TypeValeurJson;

// An object whose "_T" is this or more is not a typed value.
inline constexpr uint32_t CNombreTypesHttpVariable = 28;

// A duration; the quiet NaN 0xfff8000000000000 means no duration.
using TypeDuree = double;
inline constexpr TypeDuree CSansDuree = std::bit_cast<double>(uint64_t{0xfff8000000000000});

using TJSONHttpObjectDynArray = std::vector<TObjetJson*>;

// The length limit of GetString that stands for 10000 characters.
inline constexpr int32_t CTailleMaxDefautJSON = -1;

class TJSONUtilitaire {
public:
    virtual ~TJSONUtilitaire() = default;

    // ---- Parsing and text
    // The object of the text; null when it does not parse or its top value is not an object.
    static std::unique_ptr<TObjetJson> Parse(std::string_view AChaine);
    static std::unique_ptr<TValeurJson> ParseToTJSONValue(std::string_view AChaine);
    // Compact, in pure ASCII, numbers as their text; empty for null.
    static std::string ToStr(const TValeurJson* AJSON);
    // Creates ACheminComplet with its parents and writes ACheminComplet + ANomFichier + ".json"
    // (UTF-8, no byte-order mark); False for a null object or any failure.
    static bool CreerFichierJSON(const TObjetJson* AJSON, const std::string& ACheminComplet,
                                 const std::string& ANomFichier);

    // ---- Members, objects and arrays
    // Attaches Val at the path Str, replacing (and moving to the end) a member of that name;
    // the object that directly holds it, or null (nothing attached) for a null object or value or
    // an empty path.
    static TObjetJson* AddPair(TObjetJson* AJSON, std::string_view Str, std::unique_ptr<TValeurJson> Val);
    static std::unique_ptr<TObjetJson> CreerObjet(int32_t AGenre, std::string_view ALibelle, int32_t APosition);
    // CreerObjet(AGenre, ALibelle, -1) attached at ANom; the new object, null when not attached.
    static TObjetJson* SetObjet(TObjetJson* AJSON, std::string_view ANom, int32_t AGenre, std::string_view ALibelle);
    // The attached object, null when not attached.
    static TObjetJson* AjouterObjet(TObjetJson* AJSON, std::string_view ANom, std::unique_ptr<TObjetJson> AObjet);
    static bool GetObjet(TObjetJson* AJSON, std::string_view ANom, TObjetJson*& Val);
    static TObjetJson* GetObjet(TObjetJson* AJSON, std::string_view ANom);
    static TTableauJson* CreerTableau(TObjetJson* AJSON, std::string_view ANom);
    // The holding object, or AJSON when AObjet is null.
    static TObjetJson* AjouterTableau(TObjetJson* AJSON, std::string_view ANom, std::unique_ptr<TTableauJson> AObjet);
    static bool GetTableau(TObjetJson* AJSON, std::string_view ANom, TTableauJson*& ATableau);
    static TTableauJson* GetTableau(TObjetJson* AJSON, std::string_view ANom);
    static TTableauJson* AddElement(TTableauJson* AJSONArray, std::unique_ptr<TValeurJson> AJValue);
    static TJSONHttpObjectDynArray GetItemsObject(TTableauJson* AJSONArray);
    // One entry per number element: its integer value, or 0 when its text is not an integer.
    static TypeListe<int32_t> GetTableauListeInteger(const TTableauJson* AJSONTableau);
    static bool GetTableauListeInteger(TObjetJson* AJSON, std::string_view ANom, TypeListe<int32_t>& AListe);
    static TypeListe<std::string> GetTableauListeString(const TTableauJson* AJSONTableau);

    // ---- Plain values
    // Line breaks stored as LF.
    static TObjetJson* SetString(TObjetJson* AJSON, std::string_view Str, std::string_view Val);
    static bool GetStringNative(const TObjetJson* AJSON, std::string_view Str, std::string& Val);
    // With ATailleMax not 0, cut to that many UTF-16 units counting line breaks as LF (-1: 10000);
    // line breaks returned as CR LF.
    static bool GetString(const TObjetJson* AJSON, std::string_view Str, std::string& Val, int32_t ATailleMax);
    static bool GetLibelle(const TObjetJson* AJSON, std::string& ALibelle, int32_t ATailleMax);
    static bool GetGenre(const TObjetJson* AJSON, uint32_t& AGenre);
    // Always True; XmlEtatNoeud_Aucun when "E" is missing or outside 0..4.
    static bool GetEtat(const TObjetJson* AJSON, TypeXmlEtatNoeud& AEtat);
    static TObjetJson* SetInteger(TObjetJson* AJSON, std::string_view Str, int32_t Val);
    static TObjetJson* SetCardinal(TObjetJson* AJSON, std::string_view Str, uint32_t Val);
    static TObjetJson* SetInt64(TObjetJson* AJSON, std::string_view Str, int64_t Val);
    // Null and nothing added for NaN and the infinities.
    static TObjetJson* SetDouble(TObjetJson* AJSON, std::string_view Str, double Val);
    static bool GetInteger(const TObjetJson* AJSON, std::string_view Str, int32_t& Val);
    static bool GetCardinal(const TObjetJson* AJSON, std::string_view Str, uint32_t& Val);
    static bool GetInt64(const TObjetJson* AJSON, std::string_view Str, int64_t& Val);
    static bool GetDouble(const TObjetJson* AJSON, std::string_view Str, double& Val);
    static TObjetJson* SetBoolean(TObjetJson* AJSON, std::string_view Str, bool Val);
    static bool GetBoolean(const TObjetJson* AJSON, std::string_view Str, bool& Val);
    static bool GetBoolean(const TObjetJson* AJSON, std::string_view Str);
    // No duration and +infinity written as 0; another NaN and -infinity write nothing.
    static TObjetJson* SetDuree(TObjetJson* AJSON, std::string_view AChemin, TypeDuree AVal);
    static bool GetDuree(const TObjetJson* AJSON, std::string_view AChemin, TypeDuree& AVal);
    static TObjetJson* SetColor(TObjetJson* AJSON, std::string_view ANom, TCouleur AValeur);
    static bool GetColor(const TObjetJson* AJSON, std::string_view ANom, TCouleur& AValeur);

    // ---- Typed values
    // {"_T": AType, "V": AJSONValue}, "_T" alone without a value.
    static std::unique_ptr<TObjetJson> CreerVariable(TypeHttpVariable AType, std::unique_ptr<TValeurJson> AJSONValue);
    static std::unique_ptr<TObjetJson> CreerVariable(TypeHttpVariable AType, std::string_view AValeur);
    static bool GetTypeVariable(const TObjetJson* AJSONVariable, TypeHttpVariable& ATypeVariable);
    static TValeurJson* GetValueVariable(TObjetJson* AJSONVariable);
    // The "V" of the typed value of code AType at Str (AJSON itself when Str is empty).
    static bool GetVariable(TObjetJson* AJSON, std::string_view Str, TypeHttpVariable AType, TValeurJson*& AJSONValue);
    // The text of that "V" when it is a string or a number.
    static bool GetVariable(const TObjetJson* AJSON, std::string_view Str, TypeHttpVariable AType, std::string& AValeur);
    static TTableauJson* CreerTableauDeVariables(TObjetJson* AJSON, std::string_view ANom, TypeHttpVariable ATypeVariable);
    // Attaches the typed value 24 that wraps AElement; AElement, null when not attached.
    static TObjetJson* SetElement(TObjetJson* AJSON, std::string_view ANom, std::unique_ptr<TObjetJson> AElement);
    static TTableauJson* CreerListeElements(TObjetJson* AJSON, std::string_view ANom);
    // True when a member exists at ANom; AListe the array of the typed value 24 there, null when
    // the member is no typed value 24. EInvalidCast when that typed value holds no array.
    static bool GetListeElements(TObjetJson* AJSON, std::string_view ANom, TTableauJson*& AListe);
    // Nothing written for a date <= 0 (AJSON returned).
    static TObjetJson* SetDateTime(TObjetJson* AJSON, std::string_view ANom, TDateTime AValeur, bool AAvecHeure);
    static TObjetJson* SetTime(TObjetJson* AJSON, std::string_view ANom, TDateTime AValeur);
    static std::unique_ptr<TObjetJson> CreerDateTime(TDateTime AValeur, bool AAvecHeure);
    // True when the typed value exists, AValeur 0 when its text is no date.
    static bool GetDateTime(const TObjetJson* AJSON, std::string_view ANom, TDateTime& AValeur, bool AAvecHeure);
    static TObjetJson* SetDomaineCycle(TObjetJson* AJSON, std::string_view ANom, TypeDomaine AValeur);
    static std::unique_ptr<TObjetJson> CreerDomaineCycle(TypeDomaine AValeur);
    static bool GetDomaineCycle(const TObjetJson* AJSON, std::string_view ANom, TypeDomaine& AValeur);
    static TObjetJson* SetEnsembleNombre(TObjetJson* AJSON, std::string_view ANom, const TypeEnsemble<uint32_t>& AValeur);
    static TObjetJson* SetEnsembleNombre(TObjetJson* AJSON, std::string_view ANom, const TypeEnsemble<int32_t>& AValeur);
    static std::unique_ptr<TObjetJson> CreerEnsembleNombre(const TypeEnsemble<uint32_t>& AValeur);
    static std::unique_ptr<TObjetJson> CreerEnsembleNombre(const TypeEnsemble<int32_t>& AValeur);
    // False and an empty set when the typed value is missing or its text malformed.
    static bool GetEnsembleNombre(const TObjetJson* AJSON, std::string_view ANom, TypeEnsemble<int32_t>& AValeur);
    static TObjetJson* SetEnsembleCardinalEnDomaine(TObjetJson* AJSON, std::string_view ANom,
                                                    const TypeEnsemble<uint32_t>& AValeur);
    static TObjetJson* SetArrondi(TObjetJson* AJSON, std::string_view ANom, TypeArrondi AValeur);
    static TObjetJson* SetHtml(TObjetJson* AJSON, std::string_view ANom, std::string_view AHtml);
    static TObjetJson* SetHtmlSafe(TObjetJson* AJSON, std::string_view ANom, std::string_view AHtml);
    static TObjetJson* SetStringBrute(TObjetJson* AJSON, std::string_view Str, std::string_view Val);
    static std::unique_ptr<TObjetJson> CreerStringBrute(std::string_view Val);
    // True when the member is an object; Val its "V" text when it is a typed value 23, else empty.
    static bool GetStringBrute(const TObjetJson* AJSON, std::string_view Str, std::string& Val);

protected:
    // The member at a dotted path, null when a segment is missing or not an object.
    static const TValeurJson* Membre(const TObjetJson* AJSON, std::string_view AChemin);
    static TValeurJson* Membre(TObjetJson* AJSON, std::string_view AChemin) {
        return const_cast<TValeurJson*>(Membre(static_cast<const TObjetJson*>(AJSON), AChemin));
    }
};

class TJSONUtilitaireProduit : public TJSONUtilitaire {
public:
    TJSONUtilitaireProduit() = default;

    // The scale of a grade written without one; 0 here.
    virtual TypeNote BaremeParDefaut() { return 0; }
    // A scale of 0 is replaced by BaremeParDefaut.
    TObjetJson* SetNote(TObjetJson* AJSON, std::string_view ANom, TypeNote AValeur, TypeNote ABareme);
    static std::unique_ptr<TObjetJson> CreerNote(TypeNote AValeur, TypeNote ABareme);
    // Appends the text to the reply's file collection; the typed value 25 of its position, null
    // without a collection.
    static std::unique_ptr<TObjetJson> CreerFichierBase64(std::string_view ABase64, TTableauJson* AJSONCollections);
    // A copy for diagnosis into "Requetes/" under the application's data folder.
    static bool CreerFichierJSONStockageDefaut(const TObjetJson* AJSON, const std::string& ANomFichier);
};

} // namespace qv
