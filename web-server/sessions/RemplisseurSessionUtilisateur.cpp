#include "web-server/sessions/RemplisseurSessionUtilisateur.h"

namespace qv {

bool TInstanciateurQuiAdminServeurAnonyme::AccepteSession(TypeGenreSession AGenre,
                                                          const TypeContexteRestaurationSession&, IInterface*,
                                                          uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur) {
    return (AGenre == gsClientExecutable || AGenre == gsClientHttp) && AGenreUtilisateur == GU_BaseUti &&
           AIdentUtilisateur == CIdentAdminServeurAnonyme;
}

std::unique_ptr<TQui> TInstanciateurQuiAdminServeurAnonyme::CreerQui(TypeGenreSession,
                                                                    const TypeContexteRestaurationSession&,
                                                                    IInterface*, uint8_t, uint32_t AIdentUtilisateur,
                                                                    int32_t) {
    return std::make_unique<TQuiAdminServeur>(AIdentUtilisateur);
}

bool TRemplisseurSessionAdminServeurAnonyme::Accepte(ISessionUtilisateur* ASession) {
    const auto* qui = dynamic_cast<const TQuiAdminServeur*>(ASession->GetQui());
    return qui && qui->GetIdent() == CIdentAdminServeurAnonyme;
}

void TRemplisseurSessionAdminServeurAnonyme::Remplir(ISessionUtilisateur* ASession) {
    TRef<IDroitAdministrationServeur> droits = Creer<TDroitAdministrationServeur>(CDroitsAdminServeurAnonyme);
    ASession->AjouterExtension(IDroitAdministrationServeur::IID, droits.Get());
}

} // namespace qv
