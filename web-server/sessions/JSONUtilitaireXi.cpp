#include "web-server/sessions/JSONUtilitaireXi.h"

#include "CommunProduits/data/IndexXi.h"
#include "CommunProduits/data/XiClientServeur.h"

#include <charconv>

namespace qv {

namespace {

// A decimal integer above 0, else 0.
int32_t GenreDeTexte(std::string_view ATexte) {
    int32_t v = 0;
    const char* fin = ATexte.data() + ATexte.size();
    auto [p, ec] = std::from_chars(ATexte.data(), fin, v);
    return ec == std::errc() && p == fin && v > 0 ? v : 0;
}

} // namespace

std::string TJSONUtilitaireXi::StrLibelle(uint32_t) {
    return {};
}

std::string TJSONUtilitaireXi::NumeroChiffre(uint32_t ANumero) {
    const uint32_t ident = ANumero != 0 && FXi ? FXi->GetIdent(ANumero) : 0;
    if (ident == 0)
        return "0";
    const TRef<IChiffreurNumeroArticle> chiffreur =
        FSerialisationDonneesAjax ? FSerialisationDonneesAjax->ChiffreurNumeroArticle() : TRef<IChiffreurNumeroArticle>();
    return std::to_string(FGenreTable) + '#' + (chiffreur ? chiffreur->Chiffrer(ident, *FXi) : std::to_string(ident));
}

std::unique_ptr<TObjetJson> TJSONUtilitaireXi::ArticleToJSON(uint32_t ANumero, std::string_view ALibelle,
                                                             int32_t AGenre, int32_t APosition, bool AAvecLibelle) {
    auto o = std::make_unique<TObjetJson>();
    if (AAvecLibelle) {
        const std::string libelle = ALibelle.empty() ? StrLibelle(ANumero) : std::string(ALibelle);
        if (!libelle.empty())
            SetString(o.get(), "L", libelle);
    }
    SetString(o.get(), "N", NumeroChiffre(ANumero));
    if (AGenre >= 0)
        SetInteger(o.get(), "G", AGenre);
    if (APosition == CPositionDansIndex && FIndex)
        APosition = FIndex->RangDeNumero(ANumero);
    if (APosition >= 0)
        SetInteger(o.get(), "P", APosition);
    return o;
}

std::unique_ptr<TObjetJson> TJSONUtilitaireXi::ArticleToJSON(const TypeElementJSON& AElement, bool AAvecLibelle) {
    return ArticleToJSON(AElement.Numero, AElement.Libelle, AElement.Genre, AElement.Position, AAvecLibelle);
}

bool TJSONUtilitaireXi::GetNumeroJSON(const TObjetJson* AJSON, uint32_t& ANumero) {
    ANumero = 0;
    std::string texte;
    if (!AJSON || !GetString(AJSON, "N", texte, CTailleMaxDefautJSON))
        return false;
    std::string_view chiffre = texte;
    bool avecGenre = false;
    int32_t genre = 0;
    if (const size_t diese = texte.find('#');
        diese != std::string::npos && texte.find('#', diese + 1) == std::string::npos) {
        avecGenre = true;
        genre = GenreDeTexte(chiffre.substr(0, diese));
        chiffre = chiffre.substr(diese + 1);
    }
    const TRef<IChiffreurNumeroArticle> chiffreur =
        FSerialisationDonneesAjax ? FSerialisationDonneesAjax->ChiffreurNumeroArticle() : TRef<IChiffreurNumeroArticle>();
    uint32_t ident = 0;
    if (chiffreur && FXi && !chiffre.empty() && chiffre != "0") {
        try {
            ident = chiffreur->Dechiffrer(chiffre, *FXi);
        } catch (const std::exception&) {
            ident = 0;
        }
    } else {
        ident = THttpChaine::StringToCardinal(chiffre);
    }
    ANumero = FXi && ident != 0 ? FXi->ChercherNumeroParIdent(ident) : 0;
    if (ANumero == 0 || !FXi->ArticleExiste(ANumero))
        return false;
    return !(avecGenre && FGenreTable > 0 && genre != FGenreTable);
}

bool TJSONUtilitaireXi::GetNumeroJSON(TObjetJson* AJSONParent, std::string_view ANom, uint32_t& ANumero) {
    return GetNumeroJSON(GetObjet(AJSONParent, ANom), ANumero);
}

bool TJSONUtilitaireXi::JSONToArticle(const TObjetJson* AJSON, TypeElementJSON& AArticle) {
    AArticle = TypeElementJSON::Init();
    if (!AJSON)
        return false;
    uint32_t numero;
    const bool r = GetNumeroJSON(AJSON, numero);
    AArticle = TypeElementJSON::Create(numero, static_cast<uint32_t>(FGenreTable));
    std::string libelle;
    if (GetLibelle(AJSON, libelle, CTailleMaxDefautJSON))
        AArticle.SetLibelle(std::move(libelle));
    uint32_t genre;
    if (GetCardinal(AJSON, "G", genre))
        AArticle.SetGenre(static_cast<int32_t>(genre));
    int32_t position;
    if (GetInteger(AJSON, "P", position))
        AArticle.SetPosition(position);
    return r;
}

std::vector<uint32_t> TJSONUtilitaireXi::GetListeNumerosJSON(TTableauJson* AJSONArray) {
    std::vector<uint32_t> r;
    for (TObjetJson* o : GetItemsObject(AJSONArray)) {
        uint32_t numero;
        if (GetNumeroJSON(o, numero))
            r.push_back(numero);
    }
    return r;
}

TypeListe<uint32_t> TJSONUtilitaireXi::GetNumerosJSON(TTableauJson* AJSONArray) {
    const std::vector<uint32_t> numeros = GetListeNumerosJSON(AJSONArray);
    return TypeListe<uint32_t>::CreerDepuisTableau(std::span<const uint32_t>(numeros));
}

int32_t TJSONUtilitaireXi::GetGenreTableDeNumeroChiffre(std::string_view ANumeroChiffre, bool) {
    const size_t diese = ANumeroChiffre.find('#');
    if (diese == std::string_view::npos || diese == 0 || diese + 1 == ANumeroChiffre.size() ||
        ANumeroChiffre.find('#', diese + 1) != std::string_view::npos)
        return 0;
    return GenreDeTexte(ANumeroChiffre.substr(0, diese));
}

} // namespace qv
