#include "web-server/project/FichiersExternesResultats.h"

#include "CommunProduits/base/Format.h"

namespace qv {

namespace {

constexpr const char* CMessagesCompteRendu[] = {
    "Succès",
    "Erreur indéterminée",
    "Le fichier externe n'existe pas dans la base",
    "Le fichier externe est utilisé par un autre processus",
    "Le fichier physique est desynchronisé des informations de la base",
    "Erreur de copie de flux",
    "L'article n'existe pas dans la base",
    "Erreur lors de la création des répertoires",
    "Erreur lors du renommage du fichier physique",
    "Erreur lors de la suppression du fichier physique",
};

} // namespace

std::string MessageCompteRenduFichierExterne(uint32_t ACompteRendu) {
    if (ACompteRendu >= std::size(CMessagesCompteRendu))
        ACompteRendu = CRFEX_ErreurIndetermine;
    return CMessagesCompteRendu[ACompteRendu];
}

std::string TResultatFichierExterne::GetMessage() {
    const std::string message = MessageCompteRenduFichierExterne(CompteRendu);
    return Texte.empty() ? message : Formater("%s (%s)", {message, Texte});
}

void TResultatFichierExterne::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TResultat::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireCardinal(CompteRendu);
    AFormateur.EcrireString(Texte);
}

void TResultatFichierExterne::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TResultat::DeserialiserTout(AFormateur, AFormat);
    const uint32_t code = AFormateur.LireCardinal();
    // A code this program does not know reads as the undetermined error, never as a success.
    CompteRendu = code < std::size(CMessagesCompteRendu) ? static_cast<TypeCompteRenduActionFichierExterne>(code)
                                                         : CRFEX_ErreurIndetermine;
    Texte = AFormateur.LireString();
}

void LeverErreurFichierExterne(TypeCompteRenduActionFichierExterne ACompteRendu, const std::string& ATexte) {
    TRef<IResultat> r(Creer<TResultatFichierExterne>(ACompteRendu, ATexte).Get());
    r->CreerException()->Lever();
    __builtin_unreachable(); // Lever always raises
}

std::string MessageErreurFichierExterne(TypeCompteRenduActionFichierExterne ACompteRendu,
                                        const std::string& ATexte) {
    return Creer<TResultatFichierExterne>(ACompteRendu, ATexte)->GetMessage();
}

bool EstErreurFichierExterne(const std::exception& AErreur, TypeCompteRenduActionFichierExterne* ACompteRendu) {
    const auto* e = dynamic_cast<const EResultat*>(&AErreur);
    if (!e)
        return false;
    TRef<IResultatFichierExterne> r = Supports<IResultatFichierExterne>(const_cast<EResultat*>(e)->GetResultat());
    if (!r)
        return false;
    if (ACompteRendu)
        *ACompteRendu = r->GetCompteRendu();
    return true;
}

TInfosPublicationFichierExterne::TInfosPublicationFichierExterne(uint32_t ANumeroFichierExterne,
                                                                 const std::string& ACheminFichier,
                                                                 std::vector<uint8_t> AChecksum)
    : TInfosPublicationFichierServeurHttp(ACheminFichier, {}, {}),
      FNumeroFichierExterne(ANumeroFichierExterne), FChecksum(std::move(AChecksum)) {}

void DeclarerClassesFichiersExternes() {
    TResultatFichierExterne::DeclarerMetaInfoClasse();
}

} // namespace qv
