#include "CommunProduits/data/DictionnaireConvertisseurs.h"

namespace qv {

void TTranslateurCardinal::AjouterTranslation(uint32_t AAncienneValeur, uint32_t ANouvelleValeur) {
    if (!FDictionnaire.emplace(AAncienneValeur, ANouvelleValeur).second)
        throw EListError(SDoublonsNonAutorises);
}

uint32_t TTranslateurCardinal::Translater(uint32_t AAncienneValeur) {
    if (AAncienneValeur == 0)
        return 0;
    auto it = FDictionnaire.find(AAncienneValeur);
    return it == FDictionnaire.end() ? 0 : it->second;
}

bool TDictionnaireConvertisseurs::Enregistrer(const std::string& ANom, TRef<IInterface> AConvertisseur) {
    return FDictionnaire.emplace(ANom, std::move(AConvertisseur)).second;
}

void TDictionnaireConvertisseurs::AjouterConvertisseur(const std::string& ANom,
                                                       TRef<IInterface> AConvertisseur) {
    const bool postLecture = static_cast<bool>(Supports<IConvertisseurPostLecture>(AConvertisseur));
    // A second object under a taken name is not kept: its post-reading step would run the first's.
    if (Enregistrer(ANom, std::move(AConvertisseur)) && postLecture)
        FListeConvertisseursPostLecture.push_back(ANom);
}

void TDictionnaireConvertisseurs::AjouterConvertisseurPostTable(const std::string& ANom,
                                                                TRef<IInterface> ATranslateur,
                                                                std::span<const TClassXiCS> AExecuterApres) {
    TRef<IConvertisseurPostTable> postTable = Supports<IConvertisseurPostTable>(ATranslateur);
    if (!Enregistrer(ANom, std::move(ATranslateur)) || !postTable)
        return;
    for (TClassXiCS classe : AExecuterApres)
        FConvertisseursPostTable[classe].push_back(postTable);
}

void TDictionnaireConvertisseurs::AjouterTranslateurCardinal(const std::string& ANom) {
    TRef<TTranslateurCardinal> t = Creer<TTranslateurCardinal>();
    Enregistrer(ANom, TRef<IInterface>(static_cast<ITranslateurCardinal*>(t.Get())));
}

void TDictionnaireConvertisseurs::AjouterTranslation(const std::string& ANom, uint32_t AAncienneValeur,
                                                     uint32_t ANouvelleValeur) {
    if (TRef<ITranslateurCardinal> t = Supports<ITranslateurCardinal>(Get(ANom)))
        t->AjouterTranslation(AAncienneValeur, ANouvelleValeur);
}

uint32_t TDictionnaireConvertisseurs::Translater(const std::string& ANom, uint32_t AAncienneValeur) {
    TRef<ITranslateurCardinal> t = Supports<ITranslateurCardinal>(Get(ANom));
    return t ? t->Translater(AAncienneValeur) : 0;
}

TRef<IInterface> TDictionnaireConvertisseurs::Get(const std::string& ANom) const {
    auto it = FDictionnaire.find(ANom);
    return it == FDictionnaire.end() ? TRef<IInterface>() : it->second;
}

TRef<IResultat> TDictionnaireConvertisseurs::TraiterPostLecture() {
    TRef<IResultat> global;
    for (const std::string& nom : FListeConvertisseursPostLecture) {
        TRef<IConvertisseurPostLecture> c = Supports<IConvertisseurPostLecture>(Get(nom));
        if (!c)
            continue;
        TRef<IResultat> r;
        try {
            r = c->TraiterPostLecture();
        } catch (const Exception& e) {
            r = Creer<TErreur>(e.Message());
        }
        if (!r)
            continue;
        if (!global)
            global = Creer<TErreur>(STitreConvertisseursPostLecture);
        global->AjouterResultat(r);
    }
    return global;
}

TRef<IResultat> TDictionnaireConvertisseurs::TraiterPostTable(TClassXiCS AXiClass) {
    auto it = FConvertisseursPostTable.find(AXiClass);
    if (it == FConvertisseursPostTable.end())
        return {};
    TRef<IResultat> global;
    // A copy: a converter may register others.
    const std::vector<TRef<IConvertisseurPostTable>> convertisseurs = it->second;
    for (const TRef<IConvertisseurPostTable>& c : convertisseurs) {
        TRef<IResultat> r = c->TraiterPostTable(AXiClass);
        if (!r)
            continue;
        if (!global)
            global = Creer<TErreur>(STitreConvertisseursPostTable);
        global->AjouterResultat(r);
    }
    return global;
}

} // namespace qv
