#include "CommunProduits/base/MessageSimple.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/Exceptions.h"

namespace qv {

TPileGestionMessageSimple::TPileGestionMessageSimple(TRef<IGestionMessageSimple> AGestion) {
    if (AGestion)
        FPile.push_back(std::move(AGestion));
}

IGestionMessageSimple* TPileGestionMessageSimple::Sommet() {
    if (FPile.empty())
        throw EListError(SPileDesequilibree);
    return FPile.back().Get();
}

int32_t TPileGestionMessageSimple::AfficherMessage(bool AAfficher, const std::string& ATexte,
                                                   const std::string& ATitre, uint8_t AGenre,
                                                   const TOptionsMessageSimple& AOptions) {
    // Held for the call: the handler may pop itself.
    TRef<IGestionMessageSimple> sommet(Sommet());
    return sommet ? sommet->AfficherMessage(AAfficher, ATexte, ATitre, AGenre, AOptions) : RESULTAT_MESSAGE_OUI;
}

int32_t TPileGestionMessageSimple::AfficherMessageAvecDelai(const std::string& ATexte, const std::string& ATitre,
                                                            int32_t ADelai, uint8_t AGenre, uint16_t ABoutons,
                                                            bool ALibererApresUsage, uint8_t AModeCaseACocher,
                                                            uint8_t AOptions) {
    TRef<IGestionMessageSimple> sommet(Sommet());
    return sommet ? sommet->AfficherMessageAvecDelai(ATexte, ATitre, ADelai, AGenre, ABoutons, ALibererApresUsage,
                                                     AModeCaseACocher, AOptions)
                  : 0;
}

void TPileGestionMessageSimple::Depiler() {
    if (FPile.empty())
        throw EListError(SPileDesequilibree);
    FPile.pop_back();
}

bool TPileGestionMessageSimple::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (AIID == IGestionMessageSimple::IID) {
        *AObj = static_cast<IGestionMessageSimple*>(this);
        _AddRef();
        return true;
    }
    return TImplemente::ObtenirInterface(AIID, AObj);
}

int32_t AfficherMessageSimple(bool AAfficher, const std::string& ATexte, const std::string& ATitre, uint8_t AGenre,
                              const TOptionsMessageSimple& AOptions) {
    // The process-wide dictionary belongs to the main thread: other threads must not even look.
    if (!TFileTravauxThreadPrincipal::EstThreadPrincipal())
        return RESULTAT_MESSAGE_NON_AFFICHE;
    auto pile = TSingletonDictionnaireExtensions::Get<IPileGestionMessageSimple>(true);
    if (!pile)
        return RESULTAT_MESSAGE_NON_AFFICHE;
    return pile->AfficherMessage(AAfficher, ATexte, ATitre, AGenre, AOptions);
}

namespace {

int32_t MessageCourt(const std::string& ATexte, const std::string& ATitre, uint8_t AGenre, uint16_t ABoutons,
                     uint8_t AOptions) {
    TOptionsMessageSimple options;
    options.Boutons = ABoutons;
    options.Options = AOptions;
    return AfficherMessageSimple(true, ATexte, ATitre, AGenre, options);
}

} // namespace

int32_t MessageConfirmation(const std::string& ATexte, const std::string& ATitre, uint8_t AOptions) {
    return MessageCourt(ATexte, ATitre, CGenreMessageConfirmation, 0x03, AOptions);
}

int32_t MessageInformation(const std::string& ATexte, const std::string& ATitre, uint8_t AOptions) {
    return MessageCourt(ATexte, ATitre, CGenreMessageInformation, 0x08, AOptions);
}

int32_t MessageErreur(const std::string& ATexte, uint8_t AOptions) {
    return MessageCourt(ATexte, {}, CGenreMessageErreur, 0x08, AOptions);
}

int32_t MessageErreurAvecTitre(const std::string& ATexte, const std::string& ATitre, uint8_t AOptions) {
    return MessageCourt(ATexte, ATitre, CGenreMessageErreur, 0x08, AOptions);
}

} // namespace qv
