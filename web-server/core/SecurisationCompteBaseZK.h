#pragma once
// Account security of the accounts of the product base: the manager reads the account from the
// product base's account store each time it needs it, so that a change made meanwhile by the data
// server is seen at once. Secrets are held as fingerprints (EmpreintesSecrets.h), reconnection
// tokens as their SHA-256 digests: the store never holds a PIN, a password or a token in clear.
#include "web-server/core/SecurisationCompte.h"

namespace qv {

inline constexpr const char* SSourceConnexionInconnue = "Source de connexion inconnue";
inline constexpr const char* SCompteIntrouvable = "Ce compte n'existe plus.";

// A known device with its number in the product base.
struct TypeSourceConnexionConnueZK : TypeAffSourceConnexionConnue {
    uint32_t Numero = 0;
};

struct TypeCompteSecuriseZK {
    std::string Nom;
    TypeLoginOffusque Login;
    // Fingerprints of CalculerEmpreinteSecret; an empty PIN fingerprint: no PIN.
    std::vector<uint8_t> EmpreinteMotDePasse;
    std::vector<uint8_t> EmpreinteCodePIN;
    TypeEtatMotDePasse EtatMotDePasse;
    TypeModeGestionDoubleAuthentification Mode = MGDA_PasEncoreChoisi;
    std::vector<TypeSourceConnexionConnueZK> Sources;
    bool ConsultationTemporaire = false;
    bool LoginModifiable = true;
};

// The accounts of the product base, as the data server keeps them.
struct IComptesSecurisationZK : virtual IInterface {
    QV_INTERFACE("{D2A6C41B-7E39-4F05-B8C2-95E1A7D3F046}");
    // False when the account does not exist.
    virtual bool LireCompte(uint32_t ANumero, TypeCompteSecuriseZK& ACompte) = 0;
    // Another account than ASaufCompte has this login.
    virtual bool LoginAttribue(const TypeLoginOffusque& ALogin, uint32_t ASaufCompte) = 0;
    virtual void AjouterEmpreinteJeton(uint32_t ACompte, const std::vector<uint8_t>& AEmpreinte) = 0;
    // True when the digest was remembered for the account, which then forgets it: a token serves once.
    virtual bool RetirerEmpreinteJeton(uint32_t ACompte, const std::vector<uint8_t>& AEmpreinte) = 0;
};

class TGestionSecurisationCompteServeurBaseZK : public TGestionSecurisationCompteServeur {
public:
    // AClientBase: the product base in use is a client base (adds CBC_BaseClient).
    TGestionSecurisationCompteServeurBaseZK(TypeCreationGestionSecurisationCompte ACreation,
                                            TRef<IComptesSecurisationZK> AComptes, uint32_t ANumeroCompte,
                                            bool ABaseClient);

protected:
    ~TGestionSecurisationCompteServeurBaseZK() override;

    bool DoitPersonnaliserMotDePasse(TypeRaisonPersonnalisationMotDePasse& ARaison) override;
    TypeModeGestionDoubleAuthentification GetModeActuel() override { return Compte().Mode; }
    bool EstSourceNonReconnue(std::string& ALibelle) override;
    bool JetonReconnexionValide() override;
    bool CodePINRenseigne() override { return !Compte().EmpreinteCodePIN.empty(); }
    void GetNomEtLogin(std::string& ANom, TypeLoginOffusque& ALogin) override;
    TypesContexteBaseClient GetContextesBaseClient() override;
    void MemoriserJetonReconnexion() override;
    bool EstConsultationTemporaire() override { return Compte().ConsultationTemporaire; }
    bool EstLoginModifiable() override { return Compte().LoginModifiable; }
    std::string GetIdentiteNotification() override;
    bool VerifierCodePINStocke(const TypeMotDePasseOffusque& ACode) override;
    bool ControlerMotDePasse(const TypeMotDePasseOffusque& AMotDePasse) override;
    bool LibellesSourceDejaConnus(const TypeMotDePasseOffusque& AIdentifiant,
                                  const TypeMotDePasseOffusque& ALibelle) override;
    TypeInfosSaisiePreferencesSecurisationCompte InfosSaisiePreferences() override;
    void SupprimerSource(ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenre,
                         const TypeMotDePasseOffusque& AIdentifiant) override;
    void RenommerSource(ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenre,
                        const TypeMotDePasseOffusque& AIdentifiant, const TypeMotDePasseOffusque& ALibelle) override;
    void ControlerNouveauLogin(const TypeLoginOffusque& ALogin) override;

private:
    // Exception SCompteIntrouvable when the account is gone.
    TypeCompteSecuriseZK Compte();
    // Exception SSourceConnexionInconnue when the account has no such device.
    TypeSourceConnexionConnueZK SourceConnue(TypeGenreSourceConnexion AGenre, const TypeMotDePasseOffusque& AIdentifiant);

    TRef<IComptesSecurisationZK> FComptes;
    uint32_t FNumeroCompte;
    bool FBaseClient;
};

// The digest under which a reconnection token is remembered.
std::vector<uint8_t> EmpreinteJetonReconnexion(const TypeMotDePasseOffusque& AJeton);

} // namespace qv
