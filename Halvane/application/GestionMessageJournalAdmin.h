#pragma once
// The server's message handler: nobody sits at its screen, so every message becomes a "TRACE"
// entry of the administration journal and is answered OK at once.
#include "CommunProduits/base/JournalEvenements.h"
#include "CommunProduits/base/MessageSimple.h"

namespace qv {

class TGestionMessageJournalAdmin final : public TImplemente<TObjetInterfacable, IGestionMessageSimple> {
public:
    TGestionMessageJournalAdmin(TRef<IAdminJournalEvenement> AJournal, uint8_t AMode)
        : FJournal(std::move(AJournal)), FMode(AMode) {}

    // "<title>-<text>", status 0; answers 1 whatever the buttons.
    int32_t AfficherMessage(bool AAfficher, const std::string& ATexte, const std::string& ATitre, uint8_t AGenre,
                            const TOptionsMessageSimple& AOptions) override;
    int32_t AfficherMessageAvecDelai(const std::string& ATexte, const std::string& ATitre, int32_t ADelai,
                                     uint8_t AGenre, uint16_t ABoutons, bool ALibererApresUsage,
                                     uint8_t AModeCaseACocher, uint8_t AOptions) override;
    int32_t GetMode() override { return FMode; }

private:
    int32_t Journaliser(const std::string& ATexte, const std::string& ATitre);

    TRef<IAdminJournalEvenement> FJournal;
    uint8_t FMode;
};

} // namespace qv
