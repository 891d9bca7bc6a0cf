#include "CommunProduits/base/DictionnaireParametres.h"

#include "CommunProduits/base/ExceptionLectureFichier.h"

namespace qv {

void TDictionnaireParametres::Ajouter(std::string_view ANom, TRef<ICustomParametre> AParametre) {
    if (!AParametre)
        throw EIntfCastError(SInterfaceNonSupportee);
    std::string nom(ANom);
    if (FIndices.contains(nom))
        throw EListError(SDoublonsNonAutorises);
    FEntrees.emplace_back(nom, std::move(AParametre));
    FIndices.emplace(std::move(nom), FEntrees.size() - 1);
}

void TDictionnaireParametres::Vider() noexcept {
    FEntrees.clear();
    FIndices.clear();
}

TRef<ICustomParametre> TDictionnaireParametres::GetParametre(std::string_view ANom) const {
    auto it = FIndices.find(std::string(ANom));
    return it == FIndices.end() ? TRef<ICustomParametre>() : FEntrees[it->second].second;
}

void TDictionnaireParametres::LeverNomInconnu() {
    throw EExceptionLectureFichier(Creer<TErreur>(SNomParametresInconnu));
}

void TDictionnaireParametres::Serialiser(IFormatter& AFormateur) const {
    AFormateur.EcrireInteger(static_cast<int32_t>(FEntrees.size()));
    for (const auto& [nom, parametre] : FEntrees) {
        AFormateur.EcrireString(nom);
        AFormateur.EcrireObjet(parametre.Get(), TFSElements::Classe());
    }
}

void TDictionnaireParametres::Deserialiser(IFormatter& AFormateur) {
    TDictionnaireParametres lu;
    const int32_t nombre = AFormateur.LireInteger();
    for (int32_t i = 0; i < nombre; ++i) {
        std::string nom = AFormateur.LireString();
        TRef<ICustomParametre> p = LireObjet<ICustomParametre>(AFormateur, TFSElements::Classe());
        if (!p)
            throw EIntfCastError(SInterfaceNonSupportee);
        p->SetNom(nom);
        lu.Ajouter(nom, std::move(p));
    }
    *this = std::move(lu);
}

} // namespace qv
