#include "CommunProduits/data/DefinitionsBlocs.h"

#include "CommunProduits/data/ExceptionsZez.h"

#include <limits>

namespace qv {

// ---- TXiDefinitionBloc ----

TXiDefinitionBloc::TXiDefinitionBloc() {
    FIndexTri = CreerIndex(
        false, [](const TypeArticleDefinitionBlocZezXi& A, const TypeArticleDefinitionBlocZezXi& B) {
            if (const int c = A.NomZezDonnees.compare(B.NomZezDonnees); c != 0)
                return c < 0 ? -1 : 1;
            return A.IdentDebut < B.IdentDebut ? -1 : (A.IdentDebut > B.IdentDebut ? 1 : 0);
        });
}

std::vector<TypeArticleDefinitionBlocZezXi> TXiDefinitionBloc::ArticlesTries() {
    std::vector<TypeArticleDefinitionBlocZezXi> r;
    r.reserve(NombreArticles());
    TIterateurIndexXiType<TypeArticleDefinitionBlocZezXi> c(FIndexTri);
    while (c.MoveNext())
        r.push_back(c.ContenuArticle());
    return r;
}

// ---- TGestionDefinitionBlocsZezXi ----

TGestionDefinitionBlocsZezXi::TGestionDefinitionBlocsZezXi() : FDefinitions(Creer<TXiDefinitionBloc>()) {}

void TGestionDefinitionBlocsZezXi::NoterArticle(TZezXi* AZezXi, int64_t APositionAvant,
                                                int64_t APositionApres, uint32_t AIdent, int32_t ARang,
                                                uint32_t ANombreArticles) {
    (void)APositionApres;
    if (!FActif || !AZezXi)
        return;
    // A table without a block size keeps one article per block rather than dividing by zero.
    const int32_t n = AZezXi->NombreArticlesParBloc() > 0 ? AZezXi->NombreArticlesParBloc() : 1;
    if (n == 1 || ARang % n == 1) {
        TypeArticleDefinitionBlocZezXi bloc;
        bloc.NomZezDonnees = AZezXi->Nom();
        bloc.IdentDebut = AIdent;
        bloc.PositionDebutArticle = APositionAvant;
        FNumeroBlocOuvert = FDefinitions->Ajouter(bloc);
    }
    if (ARang % n == 0 || (ARang >= 0 && static_cast<uint32_t>(ARang) == ANombreArticles)) {
        TypeArticleDefinitionBlocZezXi bloc;
        if (FNumeroBlocOuvert != 0 && FDefinitions->Lire(FNumeroBlocOuvert, bloc)) {
            bloc.IdentFin = AIdent;
            FDefinitions->Modifier(FNumeroBlocOuvert, bloc);
        }
        FNumeroBlocOuvert = 0;
    }
}

void TGestionDefinitionBlocsZezXi::LireDefinitions(IFormatter& AFormateur) {
    FDefinitions->Vider();
    FNumeroBlocOuvert = 0;
    auto invalide = [this]() {
        FDefinitions->Vider();
        return EExceptionLectureStream(ErreurZez(SFluxDefinitionsInvalide));
    };
    if (AFormateur.LireLongWord() != CMarqueurDefinitionsBlocs)
        throw invalide();
    TFlux& flux = AFormateur.GetFlux();
    try {
        while (flux.GetPosition() < flux.GetTaille()) {
            TypeArticleDefinitionBlocZezXi bloc;
            bloc.NomZezDonnees = AFormateur.LireString();
            const int32_t nombre = AFormateur.LireLongInt();
            if (nombre < 0)
                throw invalide();
            for (int32_t i = 0; i < nombre; ++i) {
                bloc.IdentDebut = AFormateur.LireLongWord();
                bloc.IdentFin = AFormateur.LireLongWord();
                bloc.PositionDebutArticle = AFormateur.LireInt64();
                FDefinitions->Ajouter(bloc);
            }
        }
    } catch (...) {
        // Half a set of definitions would cut a skeleton wrongly: none at all.
        FDefinitions->Vider();
        throw;
    }
}

void TGestionDefinitionBlocsZezXi::EcrireDefinitions(IFormatter& AFormateur) {
    AFormateur.EcrireLongWord(CMarqueurDefinitionsBlocs);
    const std::vector<TypeArticleDefinitionBlocZezXi> blocs = FDefinitions->ArticlesTries();
    for (size_t debut = 0; debut < blocs.size();) {
        size_t fin = debut;
        while (fin < blocs.size() && blocs[fin].NomZezDonnees == blocs[debut].NomZezDonnees)
            ++fin;
        AFormateur.EcrireString(blocs[debut].NomZezDonnees);
        AFormateur.EcrireLongInt(static_cast<int32_t>(fin - debut));
        for (size_t i = debut; i < fin; ++i) {
            AFormateur.EcrireLongWord(blocs[i].IdentDebut);
            AFormateur.EcrireLongWord(blocs[i].IdentFin);
            AFormateur.EcrireInt64(blocs[i].PositionDebutArticle);
        }
        debut = fin;
    }
}

std::vector<TypeBlocArticles> TGestionDefinitionBlocsZezXi::BlocsDeTable(const std::string& ANom) {
    std::vector<TypeBlocArticles> r;
    for (const TypeArticleDefinitionBlocZezXi& b : FDefinitions->ArticlesTries())
        if (b.NomZezDonnees == ANom)
            r.push_back({b.PositionDebutArticle, b.IdentDebut, b.IdentFin});
    return r;
}

// ---- Providers ----

TBaseXi* TFournisseurBaseProduitZezBase::BaseProduit() {
    if (!FListe || FRang > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return nullptr;
    const auto rang = static_cast<int32_t>(FRang);
    return FListe->BaseExiste(rang) ? FListe->BaseXi(rang) : nullptr;
}

TRef<IFournisseurBaseProduit> TFournisseursBaseProduitZezBase::FournisseurDeRang(uint32_t ARang) {
    return TRef<IFournisseurBaseProduit>(Creer<TFournisseurBaseProduitZezBase>(FListe, ARang));
}

// ---- Remote file management ----

void EExceptionGestionFichierADistance::SerialiserTout(IFormatter& AFormateur,
                                                       TypeClasseFormatSerialisation AFormat) {
    EExceptionSerialisable::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireString(FTitre);
}

void EExceptionGestionFichierADistance::DeserialiserTout(IFormatter& AFormateur,
                                                         TypeClasseFormatSerialisation AFormat) {
    EExceptionSerialisable::DeserialiserTout(AFormateur, AFormat);
    FTitre = AFormateur.LireString();
}

void DeclarerClassesDefinitionsBlocs_Data() {
    EExceptionGestionFichierADistance::DeclarerMetaInfoClasse();
    EExceptionGFADDemandeEnregistrerSous::DeclarerMetaInfoClasse();
}

} // namespace qv
