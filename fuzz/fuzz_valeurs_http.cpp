// Text from the browser read as the exchange reads it: the first byte chooses a text reader of
// values (dates, sets of numbers, week sets, colours, tokens), the JSON reader followed by every
// reader of members and typed values, or the decoding of elements into article numbers of a small
// table (made once) with and without a session's cipher, or the parameter of a public URL. Nothing may raise but the invalid cast of a list of elements
// that holds no array; a set that reads writes a text that reads back to the same set.
#include "web-server/sessions/FichiersUrlPublique.h"
#include "web-server/sessions/JSONUtilitaireXi.h"

#include "CommunProduits/data/XiClientServeur.h"

#include "CommunProduits/base/Exceptions.h"

#include <cstdlib>
#include <string>
#include <string_view>

using namespace qv;
using U = TJSONUtilitaire;

namespace fuzz_valeurs_http {

struct TArticle {
    uint32_t Ident = 0;
    std::string Nom;
};
QV_CHAMPS(TArticle, QV_CHAMP(Ident), QV_CHAMP(Nom));

class TXiArticles : public TXiClientServeur_ {
public:
    TXiArticles() : TXiClientServeur_(DescripteurArticle<TArticle>()) {
        for (const char* nom : {"a", "b", "c"}) {
            TArticle a{0, nom};
            Creer(&a);
        }
        Supprimer(2);
    }
};

} // namespace fuzz_valeurs_http

namespace {

void LireElements(TObjetJson* AObjet) {
    static TRef<fuzz_valeurs_http::TXiArticles> xi = Creer<fuzz_valeurs_http::TXiArticles>();
    static TSerialisationDonneesAjax serialisation;
    static TJSONUtilitaireXi mapper = [] {
        TJSONUtilitaireXi m(xi.Get(), nullptr);
        m.SetSerialisationDonneesAjax(&serialisation);
        m.SetGenreTable(12);
        return m;
    }();
    static TRef<IChiffreurNumeroArticle> chiffreur = Creer<TChiffreurNumeroArticle_>(
        Creer<TFournisseurCleExplicite>(std::vector<uint8_t>(16, 1), std::vector<uint8_t>(16, 2)));
    for (bool chiffre : {false, true}) {
        serialisation.SetChiffreurNumeroArticle(chiffre ? chiffreur : TRef<IChiffreurNumeroArticle>());
        TypeElementJSON e;
        if (mapper.JSONToArticle(AObjet, e) && !xi->ArticleExiste(e.Numero))
            std::abort();
        for (size_t i = 0; i < AObjet->Nombre(); ++i) {
            TValeurJson& v = AObjet->Valeur(i);
            if (v.Type() == TypeValeurJson::Objet)
                mapper.JSONToArticle(static_cast<TObjetJson*>(&v), e);
            else if (v.Type() == TypeValeurJson::Tableau)
                for (uint32_t n : mapper.GetListeNumerosJSON(static_cast<TTableauJson*>(&v)))
                    if (!xi->ArticleExiste(n))
                        std::abort();
        }
        // What reads writes again as an element that reads back to the same article.
        uint32_t numero;
        if (mapper.GetNumeroJSON(AObjet, numero)) {
            uint32_t relu;
            if (!mapper.GetNumeroJSON(mapper.ArticleToJSON(numero, "", -1, -1, false).get(), relu) || relu != numero)
                std::abort();
        }
    }
}

void LireMembres(TObjetJson* AObjet, std::string_view ANom) {
    std::string s;
    int32_t i;
    uint32_t c;
    int64_t l;
    double d;
    bool b;
    TCouleur couleur;
    TDateTime date;
    TypeDomaine domaine;
    TypeEnsemble<int32_t> ensemble;
    TypeHttpVariable type;
    TypeXmlEtatNoeud etat;
    TTableauJson* t = nullptr;
    U::GetString(AObjet, ANom, s, -1);
    U::GetString(AObjet, ANom, s, 3);
    U::GetInteger(AObjet, ANom, i);
    U::GetCardinal(AObjet, ANom, c);
    U::GetInt64(AObjet, ANom, l);
    U::GetDouble(AObjet, ANom, d);
    U::GetBoolean(AObjet, ANom, b);
    U::GetColor(AObjet, ANom, couleur);
    U::GetDateTime(AObjet, ANom, date, true);
    U::GetDomaineCycle(AObjet, ANom, domaine);
    if (U::GetEnsembleNombre(AObjet, ANom, ensemble)) {
        TypeEnsemble<int32_t> relu;
        if (!THttpChaine::StringToEnsembleInteger(THttpChaine::EnsembleIntegerToString(ensemble), relu) ||
            relu.EnTableau() != ensemble.EnTableau())
            std::abort();
    }
    U::GetStringBrute(AObjet, ANom, s);
    U::GetTypeVariable(U::GetObjet(AObjet, ANom), type);
    U::GetEtat(U::GetObjet(AObjet, ANom), etat);
    try {
        U::GetListeElements(AObjet, ANom, t);
    } catch (const EInvalidCast&) {
    }
    U::GetItemsObject(t);
    U::GetTableauListeInteger(U::GetTableau(AObjet, ANom));
    U::GetTableauListeString(U::GetTableau(AObjet, ANom));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    if (ATaille == 0)
        return 0;
    const std::string_view texte(reinterpret_cast<const char*>(AData) + 1, ATaille - 1);
    switch (AData[0] % 7) {
    case 0: {
        THttpChaine::StringToTDateTime(texte, true);
        THttpChaine::StringToTDateTime(texte, false);
        break;
    }
    case 1: {
        TypeEnsemble<int32_t> e;
        TypeEnsemble<uint32_t> u;
        if (THttpChaine::StringToEnsembleInteger(texte, e)) {
            TypeEnsemble<int32_t> relu;
            if (!THttpChaine::StringToEnsembleInteger(THttpChaine::EnsembleIntegerToString(e), relu) ||
                relu.EnTableau() != e.EnTableau())
                std::abort();
        }
        THttpChaine::StringToEnsembleCardinal(texte, u);
        break;
    }
    case 2: {
        const TypeDomaine d = THttpChaine::StringCourteToTypeDomaineCycle(texte);
        if (THttpChaine::StringCourteToTypeDomaineCycle(THttpChaine::TypeDomaineCycleToStringCourte(d)) != d)
            std::abort();
        THttpChaine::StringToTypeDomaineCycle(texte);
        break;
    }
    case 3: {
        THttpChaine::StringToTColor(texte);
        THttpChaine::StringToBoolean(texte);
        THttpChaine::StringToCardinal(texte);
        THttpChaine::StringToInteger(texte);
        THttpChaine::SupprimerCaracteresInterditsXml(texte);
        std::string reste(texte);
        int32_t i;
        while (!reste.empty())
            THttpChaine::DecoderInteger(reste, ";", i);
        break;
    }
    case 5: {
        if (std::unique_ptr<TObjetJson> o = U::Parse(texte))
            LireElements(o.get());
        break;
    }
    case 6: {
        TypeParametreUrlPublique p;
        if (TUrlPublique::LireParametre(texte, p)) {
            TypeParametreUrlPublique relu;
            if (!TUrlPublique::LireParametre(TUrlPublique::ChiffrerParametre(p), relu) || !(relu == p))
                std::abort();
        }
        break;
    }
    default: {
        std::unique_ptr<TObjetJson> o = U::Parse(texte);
        if (!o)
            break;
        const std::string ecrit = U::ToStr(o.get());
        for (char c : ecrit)
            if (static_cast<unsigned char>(c) >= 0x80)
                std::abort();
        if (!U::Parse(ecrit))
            std::abort();
        for (size_t i = 0; i < o->Nombre(); ++i)
            LireMembres(o.get(), o->Nom(i));
        LireMembres(o.get(), "a.b");
        break;
    }
    }
    return 0;
}
