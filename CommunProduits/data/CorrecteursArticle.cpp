#include "CommunProduits/data/CorrecteursArticle.h"

#include "CommunProduits/base/Format.h"

namespace qv {

bool TCorrecteurArticle::Initialiser(TBaseXi* ABase, TXiClientServeur_* ATable) {
    FBase = ABase;
    FTable = ATable;
    if (FChamp)
        return true;
    if (!ATable || !ATable->Descripteur().TypeInfo)
        return false;
    const TInfoChamp* champ = ATable->GetInfosChamps().GetInfoChamp(FNomChamp);
    // A reference field holds another article's number: only a Cardinal can.
    if (!champ || !champ->TypeInfo() || champ->TypeInfo()->InfoChamp != &InfoTypeChamp<uint32_t>())
        return false;
    FChamp = champ;
    return true;
}

TRef<IResultat> TCorrecteurSuppression::Corriger(uint32_t ANumero) {
    try {
        if (!FTable)
            throw Exception(SCorrecteurNonInitialise);
        FTable->Supprimer(ANumero);
        return Creer<TErreur>(SSuppressionArticleEffectuee);
    } catch (const Exception& e) {
        return Creer<TErreur>(Formater(SSuppressionArticleImpossible, {e.Message()}));
    }
}

TRef<IResultat> TCorrecteurModification::Corriger(uint32_t ANumero) {
    if (!FTable || !FChamp)
        return Creer<TErreur>(Formater(SModificationArticleImpossibleCorrecteur, {SCorrecteurNonInitialise}));
    if (!FTable->ArticleExiste(ANumero))
        return Creer<TErreur>(SModificationArticleNumeroInvalide);
    void* tampon = FTable->AllouerArticle();
    TRef<IResultat> r;
    try {
        FTable->LireArticle(ANumero, tampon);
        FChamp->SetCardinal(tampon, FValeur);
        FTable->Modifier(ANumero, tampon);
        r = Creer<TErreur>(SModificationArticleEffectuee);
    } catch (const Exception& e) {
        r = Creer<TErreur>(Formater(SModificationArticleImpossibleCorrecteur, {e.Message()}));
    } catch (...) {
        FTable->LibererArticle(tampon);
        throw;
    }
    FTable->LibererArticle(tampon);
    return r;
}

} // namespace qv
