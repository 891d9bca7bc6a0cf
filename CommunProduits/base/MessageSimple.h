#pragma once
// Short messages (information, error, yes/no question) shown to the user without knowing whether
// a user can see them: the routines hand them to the stack of message handlers registered in the
// process-wide extension dictionary, whose top handler answers. Without a stack, or off the main
// thread, nothing is shown and the answer is 6 (yes).
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The message box's options, which only a dialog handler interprets.
struct TOptionsMessageSimple {
    // Bit 0 yes, bit 1 no, bit 3 a single closing button.
    uint16_t Boutons = 8;
    void* Parent = nullptr;
    bool AjusterLargeur = false;
    bool LibererApresUsage = true;
    uint8_t ModeCaseACocher = 0;
    // Bit 0 is handed to the dialog.
    uint8_t Options = 0;
};

// Kinds of messages.
inline constexpr uint8_t CGenreMessageInformation = 0;
inline constexpr uint8_t CGenreMessageConfirmation = 1;
inline constexpr uint8_t CGenreMessageDialogue = 2;
inline constexpr uint8_t CGenreMessageErreur = 3;
inline constexpr uint8_t CGenreMessageFiche = 4;

// Dialog results.
inline constexpr int32_t RESULTAT_MESSAGE_OK = 1;
inline constexpr int32_t RESULTAT_MESSAGE_OUI = 6;
inline constexpr int32_t RESULTAT_MESSAGE_NON_AFFICHE = RESULTAT_MESSAGE_OUI;

inline constexpr const char* SPileDesequilibree = "Opération en file d'attente ou pile déséquilibrée";

struct IGestionMessageSimple : virtual IInterface {
    QV_INTERFACE("{EA0808FA-1677-44C4-83C8-C5A7B6E6B68E}");
    // AAfficher False: a dialog handler answers its default without showing anything. The
    // result is the dialog's answer.
    virtual int32_t AfficherMessage(bool AAfficher, const std::string& ATexte, const std::string& ATitre,
                                    uint8_t AGenre, const TOptionsMessageSimple& AOptions) = 0;
    // ADelai: closes by itself after so many seconds (0: never).
    virtual int32_t AfficherMessageAvecDelai(const std::string& ATexte, const std::string& ATitre, int32_t ADelai,
                                             uint8_t AGenre, uint16_t ABoutons, bool ALibererApresUsage,
                                             uint8_t AModeCaseACocher, uint8_t AOptions) = 0;
    virtual int32_t GetMode() = 0;
};

struct IPileGestionMessageSimple : virtual IGestionMessageSimple {
    QV_INTERFACE("{14D6721D-98EB-431A-AE2A-FBA1A83AA75E}");
    // A null handler may be pushed: messages then answer 6 (0 with a delay).
    virtual void Empiler(TRef<IGestionMessageSimple> AGestion) = 0;
    // EListError "Opération en file d'attente ou pile déséquilibrée" when empty.
    virtual void Depiler() = 0;
};

// Answers as a handler by forwarding to its top; showing through an empty stack raises the
// unbalanced-stack error.
class TPileGestionMessageSimple final : public TImplemente<TObjetInterfacable, IPileGestionMessageSimple> {
public:
    explicit TPileGestionMessageSimple(TRef<IGestionMessageSimple> AGestion = {});

    int32_t AfficherMessage(bool AAfficher, const std::string& ATexte, const std::string& ATitre, uint8_t AGenre,
                            const TOptionsMessageSimple& AOptions) override;
    int32_t AfficherMessageAvecDelai(const std::string& ATexte, const std::string& ATitre, int32_t ADelai,
                                     uint8_t AGenre, uint16_t ABoutons, bool ALibererApresUsage,
                                     uint8_t AModeCaseACocher, uint8_t AOptions) override;
    int32_t GetMode() override { return 0; }
    void Empiler(TRef<IGestionMessageSimple> AGestion) override { FPile.push_back(std::move(AGestion)); }
    void Depiler() override;
    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;

private:
    IGestionMessageSimple* Sommet();

    std::vector<TRef<IGestionMessageSimple>> FPile;
};

// The current stack's answer; 6 off the main thread or without a stack.
int32_t AfficherMessageSimple(bool AAfficher, const std::string& ATexte, const std::string& ATitre, uint8_t AGenre,
                              const TOptionsMessageSimple& AOptions);
// Kind 1, yes and no; 6 is the yes answer.
int32_t MessageConfirmation(const std::string& ATexte, const std::string& ATitre = {}, uint8_t AOptions = 0);
// Kind 0, one closing button; an empty ATitre means no title.
int32_t MessageInformation(const std::string& ATexte, const std::string& ATitre = {}, uint8_t AOptions = 0);
// Kind 3, one closing button, no title.
int32_t MessageErreur(const std::string& ATexte, uint8_t AOptions = 0);
int32_t MessageErreurAvecTitre(const std::string& ATexte, const std::string& ATitre, uint8_t AOptions = 0);

} // namespace qv
