#pragma once
// The displayed base: the base a program has open as its main base (rank 0 of the list of bases).
// The server only closes it, when the application stops and when the link to the data server drops
// its base; every closing builds a manager through the instantiator registered in the application's
// extension dictionary, and frees it.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/data/InterfaceFichierZezBase.h"
#include "CommunProduits/data/ListeBases.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace qv {

class TZezBase;

struct IGestionFermetureBase : virtual IInterface {
    QV_INTERFACE("{B0A99FA1-7BF6-479E-9E45-11762F9EDD4C}");
    // True when the closing may go on; ANePasEcrireParametresUtilisateur asks to close without
    // writing the user parameters.
    virtual bool ConfirmerFermeture(TZezBase* ABase, bool AQuitterApplication,
                                    bool& ANePasEcrireParametresUtilisateur) = 0;
    virtual bool TerminerFermeture(TZezBase* ABase, bool AEcrireParametresUtilisateurSiNecessaire) = 0;

protected:
    ~IGestionFermetureBase() override = default;
};

// The question put to a user before the base closes.
struct IDialogueConfirmationFermeture : virtual IInterface {
    QV_INTERFACE("{5E3C2B7A-0F41-4C8D-9A62-7D1E84B3C6F0}");
    virtual bool ConfirmerFermeture(TZezBase* ABase, bool AQuitterApplication) = 0;

protected:
    ~IDialogueConfirmationFermeture() override = default;
};

class TAuxGestionFermetureBaseClient : public TImplemente<TObjetInterfacable, IGestionFermetureBase> {
public:
    // Without dialogue (the server) every closing is confirmed at once.
    explicit TAuxGestionFermetureBaseClient(TRef<IDialogueConfirmationFermeture> ADialogue = {})
        : FDialogue(std::move(ADialogue)) {}
    bool ConfirmerFermeture(TZezBase* ABase, bool AQuitterApplication,
                            bool& ANePasEcrireParametresUtilisateur) override;
    // Closes the base's storage.
    bool TerminerFermeture(TZezBase* ABase, bool AEcrireParametresUtilisateurSiNecessaire) override;

private:
    TRef<IDialogueConfirmationFermeture> FDialogue;
};

class TGestionnaireZezBaseAffichee {
public:
    static constexpr int32_t CRangBaseAffichee = 0;

    TGestionnaireZezBaseAffichee(TRef<IListeZezBases> AListeZezBases, TRef<IInterface> AIHMGestionFichier);
    virtual ~TGestionnaireZezBaseAffichee() = default;
    TGestionnaireZezBaseAffichee(const TGestionnaireZezBaseAffichee&) = delete;
    TGestionnaireZezBaseAffichee& operator=(const TGestionnaireZezBaseAffichee&) = delete;

    // True when no base is open.
    bool FermerBaseElementaire(bool AEcrireParametresUtilisateurSiNecessaire);
    // False when the confirmation is refused or the base refuses to close.
    bool FermerBaseAvecConfirmation(bool AQuitterApplication);

    IListeZezBases* ListeZezBases() const noexcept { return FListeZezBases.Get(); }
    IInterface* IHMGestionFichier() const noexcept { return FIHMGestionFichier.Get(); }
    IGestionFermetureBase* GestionFermetureBase() const noexcept { return FIGestionFermetureBase.Get(); }
    void SetGestionFermetureBase(TRef<IGestionFermetureBase> AGestion) { FIGestionFermetureBase = std::move(AGestion); }

protected:
    // The base's own close; writes the user parameters first when asked. False when it refuses.
    virtual bool FermerZezBase(TZezBase& ABase, bool AEcrireParametresUtilisateurSiNecessaire);

private:
    bool FermerBase(TZezBase& ABase, bool AEcrireParametresUtilisateurSiNecessaire);

    TRef<IListeZezBases> FListeZezBases;
    TRef<IInterface> FIHMGestionFichier;
    std::unordered_map<TGuid, TRef<IInterface>, TGuidHash> FListeFonctions;
    TRef<IGestionFermetureBase> FIGestionFermetureBase;
};

struct IInstanciateurGestionZezBaseAffichee : virtual IInterface {
    QV_INTERFACE("{84FB97C8-F8DF-428E-B98E-1E40233D615D}");
    // AIHMGestionFichier empty: the default file-dialogue service.
    virtual std::unique_ptr<TGestionnaireZezBaseAffichee> Instancier(TRef<IInterface> AIHMGestionFichier) = 0;

protected:
    ~IInstanciateurGestionZezBaseAffichee() override = default;
};

class TInstanciateurGestionZezBaseAffichee
    : public TImplemente<TObjetInterfacable, IInstanciateurGestionZezBaseAffichee> {
public:
    TInstanciateurGestionZezBaseAffichee(TRef<IListeZezBases> AListeZezBases, TRef<IInterface> AIHMDefaut = {})
        : FListeZezBases(std::move(AListeZezBases)), FIHMDefaut(std::move(AIHMDefaut)) {}
    std::unique_ptr<TGestionnaireZezBaseAffichee> Instancier(TRef<IInterface> AIHMGestionFichier) override;

protected:
    virtual void Configurer(TGestionnaireZezBaseAffichee& AGestionnaire) { (void)AGestionnaire; }

private:
    TRef<IListeZezBases> FListeZezBases;
    TRef<IInterface> FIHMDefaut;
};

// The server's: closings are never asked to anyone.
class TInstanciateurGestionZezBaseAfficheeServeurSecondaire : public TInstanciateurGestionZezBaseAffichee {
public:
    using TInstanciateurGestionZezBaseAffichee::TInstanciateurGestionZezBaseAffichee;

protected:
    void Configurer(TGestionnaireZezBaseAffichee& AGestionnaire) override;
};

// Through the instantiator registered in the process-wide extension dictionary; false without one.
bool FermerBaseAfficheeAvecConfirmation(bool AQuitterApplication);
bool FermerBaseAfficheeElementaire(bool AEcrireParametresUtilisateurSiNecessaire);

inline constexpr const char* SBaseEnLectureSeule = "La base %s est en lecture seule.";
inline constexpr const char* SBaseEnCoursUtilisation =
    "La base %s est en cours d'utilisation ou vos droits sur le fichier sont insuffisants.";
inline constexpr const char* SDroitsEcritureFichierInsuffisants =
    "Vous ne possédez pas les droits permettant d'écrire le fichier \"%s\"";

// Turns a failed lock of a base file for writing into an explanatory error.
class TCustomGestionnaireResultatVerrouillageFichier
    : public TImplemente<TObjetInterfacable, IGestionResultatVerrouillageFichier> {
public:
    void SurEchecOuverture(IFichierZezBase& AFichier, TypeModeOuvertureFichier AMode,
                           TypeModeOuvertureFichier ASuivant) override {
        SurEchecVerrouillage(AFichier, AMode, ASuivant);
    }
    void SurSuccesOuverture(IFichierZezBase&, TypeModeOuvertureFichier) override {}

    bool Silencieux() const noexcept { return FSilencieux; }
    void SetSilencieux(bool ASilencieux) noexcept { FSilencieux = ASilencieux; }

    // Always raises EExceptionVerrouillageFichier; with AAfficher, unless silenced, its message goes
    // first to the program's simple-message service as an error.
    [[noreturn]] void LeverErreurVerrouillage(const std::string& AFichier, bool AAfficher);

protected:
    virtual void SurEchecVerrouillage(IFichierZezBase& AFichier, TypeModeOuvertureFichier AMode,
                                      TypeModeOuvertureFichier ASuivant) = 0;

private:
    bool FSilencieux = false;
};

class TGestionnaireResultatVerrouillageFichierAuxiliaire final : public TCustomGestionnaireResultatVerrouillageFichier {
protected:
    void SurEchecVerrouillage(IFichierZezBase& AFichier, TypeModeOuvertureFichier AMode,
                              TypeModeOuvertureFichier ASuivant) override;
};

} // namespace qv
