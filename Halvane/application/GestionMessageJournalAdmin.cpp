#include "Halvane/application/GestionMessageJournalAdmin.h"

namespace qv {

int32_t TGestionMessageJournalAdmin::Journaliser(const std::string& ATexte, const std::string& ATitre) {
    FJournal->AjouterEvenement({"TRACE"}, 0, ATitre + "-" + ATexte);
    return RESULTAT_MESSAGE_OK;
}

int32_t TGestionMessageJournalAdmin::AfficherMessage(bool, const std::string& ATexte, const std::string& ATitre,
                                                     uint8_t, const TOptionsMessageSimple&) {
    return Journaliser(ATexte, ATitre);
}

int32_t TGestionMessageJournalAdmin::AfficherMessageAvecDelai(const std::string& ATexte, const std::string& ATitre,
                                                              int32_t, uint8_t, uint16_t, bool, uint8_t, uint8_t) {
    return Journaliser(ATexte, ATitre);
}

} // namespace qv
