#include "web-server/sessions/DoubleAuthentification.h"

namespace qv {

const std::vector<std::string>* TypeAttributsIdentification::Valeurs(const std::string& ANom) const {
    for (const auto& [nom, valeurs] : Attributs)
        if (nom == ANom)
            return &valeurs;
    return nullptr;
}

TMethodeIdentificationDoubleAuth::TMethodeIdentificationDoubleAuth(std::string ANomAttribut)
    : FNomAttribut(ANomAttribut.empty() ? std::string(CNomAttributLoginParDefaut) : std::move(ANomAttribut)) {}

TRef<IResultatIdentification> TMethodeIdentificationDoubleAuth::IdentifierParMethode(
    const TypeAttributsIdentification& AInformations, IInterface*) {
    const std::vector<std::string>* valeurs = AInformations.Valeurs(FNomAttribut);
    const bool uneSeule = valeurs && valeurs->size() == 1;
    return Creer<TResultatIdentification>(TypeLoginOffusque::Create(uneSeule ? valeurs->front() : std::string()));
}

TGestionnaireIdentification::TGestionnaireIdentification(TRef<IMethodeIdentification> AMethodePrincipale,
                                                         std::vector<TRef<IMethodeIdentification>> AMethodesSecondaires,
                                                         TRef<IRapprochementIdentite> ARapprochement)
    : FMethodePrincipale(std::move(AMethodePrincipale)), FMethodesSecondaires(std::move(AMethodesSecondaires)),
      FRapprochement(std::move(ARapprochement)) {}

TRef<IResultatIdentification> TGestionnaireIdentification::Identifier(const TypeAttributsIdentification&,
                                                                      IInterface*) {
    throw ENotImplemented("TGestionnaireIdentification.Identifier");
}

TRef<IResultatIdentification> TGestionnaireIdentification::IdentifierUtilisateur(
    const TypeAttributsIdentification& AInformations, IInterface* AContexte) {
    TRef<IResultatIdentification> resultat = FMethodePrincipale->IdentifierParMethode(AInformations, AContexte);
    if (!resultat)
        throw Exception(SRechercheIdentifiantUniqueSansResultat);
    const TRef<IEchecIdentification> echec = Supports<IEchecIdentification>(resultat);
    if (!echec || echec->GetTypeErreur() != eCAS_AucunTrouve_IdCAS_sansSAML)
        return resultat;
    for (const TRef<IMethodeIdentification>& methode : FMethodesSecondaires) {
        resultat = methode->IdentifierParMethode(AInformations, AContexte);
        if (!resultat)
            throw Exception(SRechercheSecondaireSansResultat);
        if (!Supports<IEchecIdentification>(resultat)) {
            if (FRapprochement)
                FRapprochement->RapprocherIdentite(resultat.Get());
            return resultat;
        }
    }
    return resultat;
}

} // namespace qv
