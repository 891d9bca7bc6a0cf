#pragma once
// A user session: the context of one connected party (its identity, the kind of client it came
// through, how it connected, the rights and services granted to it as extensions, its idleness).
// Every request runs while one user session is current; the user sessions manager creates,
// registers, switches and closes them. Main thread only.
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/ExceptionSerialisable.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Version.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

struct ITraceurSessionsUtilisateurs;
struct IRemplisseurSessionUtilisateur;

enum TypeGenreSession : uint8_t { gsApplicative, gsClientExecutable, gsClientHttp, gsApi };

enum TypeGenreUtilisateur : uint8_t { GU_BaseUti = 0, GU_ServeurDonnees = 1 };

using TypeIdSession = TGuid;

struct TypeInfosConnexionSession {
    uint8_t StatutDemande = 0;
    uint8_t Statut = 0;
    uint8_t GenreUtilisateur = 0;
    uint32_t IdentUtilisateur = 0;
    uint8_t Protocole = 0;
};
// Protocol of a login through the HTTP server.
inline constexpr uint8_t CProtocoleLoginHttp = 4;

// What is saved before switching the current user session, to put it back.
struct TypeContexteRestaurationSession {
    TypeIdSession IdSession;
    int32_t NiveauImpersonnalisation = -1;
};

// A missing right or rights extension; travels back to a remote caller.
class EExceptionDroitsInsuffisants : public EExceptionSerialisable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EExceptionDroitsInsuffisants, EExceptionSerialisable)
    using EExceptionSerialisable::EExceptionSerialisable;
};
inline constexpr const char* SDroitsInsuffisants = "Droits insuffisants";
[[noreturn]] void LeverDroitsInsuffisants();
// Declares the serialisable classes of the session layer (and of the layers below) to the registry.
void DeclarerClasses_WebServerSessions();

QV_DECLARER_EXCEPTION(EExceptionSessionInvalide, Exception);

// Identity of the connected party. Forms of text: 3 for the administration lists, 5 for traces.
class TQui {
public:
    TQui(uint32_t AIdent, uint8_t AGenre) noexcept : FIdent(AIdent), FGenre(AGenre) {}
    virtual ~TQui() = default;
    uint32_t GetIdent() const noexcept { return FIdent; }
    uint8_t GetGenre() const noexcept { return FGenre; }
    // Forgets the values computed from the bases; nothing here.
    virtual void ReinitialiserCaches() {}
    virtual std::string Texte(int32_t AForme) const;

private:
    uint32_t FIdent;
    uint8_t FGenre;
};

// The anonymous server administrator and the like: identity kind 255, text "Admin".
class TQuiAdminServeur : public TQui {
public:
    explicit TQuiAdminServeur(uint32_t AIdent) noexcept : TQui(AIdent, 255) {}
    std::string Texte(int32_t) const override { return "Admin"; }
};

// Extensions of a session that refresh themselves when the base has been (re)loaded.
struct IDroitAbonneChargementBase : virtual IInterface {
    QV_INTERFACE("{C4D7E1A2-6F0B-4B39-9A51-3E2F7D8C1B64}");
    virtual void SurChargementBase() = 0;
};

// Extensions that drop their cached values with the session's.
struct IExtensionReinitialisable : virtual IInterface {
    QV_INTERFACE("{709839F0-B72A-422A-8FB5-03C28C22B657}");
    virtual void Reinitialiser() = 0;
};

// Extension dictionary whose values can be enumerated.
class TDictExtensionsParcourable : public TDictionnaireExtensions {
public:
    std::vector<TRef<IInterface>> Values() const;
};

// The kind-specific information extensions of a session.
struct IInformationsSessionApplicative : virtual IInterface {
    QV_INTERFACE("{76A9EDBD-EE28-45B0-A161-A154380EED4D}");
    virtual TypeProduitVantrel GetGenreProduit() = 0;
    virtual TypeGenreApplicationVantrel GetGenreApplication() = 0;
    virtual TypeVersion GetVersion() = 0;
};
struct IInformationsSessionClientExecutable : virtual IInformationsSessionApplicative {
    QV_INTERFACE("{A0C68666-248B-4A29-BFD0-222A243F4864}");
    virtual uint8_t GetModeLogin() = 0;
    virtual std::string GetNomPoste() = 0;
    virtual bool GetConnexionDirecte() = 0;
    virtual TGuid GetIdentifiantPasserelle() = 0;
};
struct IInformationsSessionClientHttp : virtual IInterface {
    QV_INTERFACE("{99B1762A-5A9B-4344-A220-A40164787372}");
    virtual std::string GetNomEspace() = 0;
};
struct IInformationsSessionApi : virtual IInterface {
    QV_INTERFACE("{D2C1951F-616C-46F5-A230-ACFB7EE466B1}");
    virtual TypeProduitVantrel GetGenreProduit() = 0;
};

struct ISessionUtilisateur : virtual IInterface {
    QV_INTERFACE("{3B0E6D52-94A1-4C8E-B7F3-58D20A6C9E17}");
    virtual void ReinitialiserCaches() = 0;
    virtual void Invalider() = 0;
    virtual void Revalider(const TGuid& AJeton, const TGuid& AIdInterlocuteur,
                           const TypeInfosConnexionSession& AInfos) = 0;
    virtual void ReprendreRemplissage() = 0;
    virtual TypeGenreSession GetGenre() = 0;
    virtual TypeIdSession GetIdSession() = 0;
    virtual TGuid GetIdInterlocuteur() = 0;
    virtual void SetIdInterlocuteur(const TGuid& A) = 0;
    virtual double GetDateDerniereActivite() = 0;
    virtual bool EstInvalideeAvant(int64_t ACompteur) = 0;
    virtual int32_t GetValeurAdditionnelle() = 0;
    virtual bool EstSessionValide() = 0;
    virtual void MarquerRetiree() = 0;
    virtual TQui* GetQui() = 0;
    virtual void AjouterExtension(const TGuid& AGuid, IInterface* AExtension) = 0;
    virtual void AjouterExtensionTemporaire(const TGuid& AGuid, IInterface* AExtension) = 0;
    virtual void RetirerExtensionTemporaire(const TGuid& AGuid) = 0;
    virtual TDictExtensionsParcourable& GetExtensions() = 0;
    virtual TDictExtensionsParcourable& GetExtensionsTemporaires() = 0;
    virtual void ViderExtensionsTemporaires() = 0;
    virtual bool GetInformationsSession(TGuid& AGuid, TRef<IInterface>& AInformations) = 0;
    virtual TypeInfosConnexionSession GetInfosConnexion() = 0;
    virtual std::vector<TRef<IInterface>> GetObjetsAssocies() = 0;
    virtual TGuid GetJetonReconnexion() = 0;
    virtual TRef<ISessionUtilisateur> DepilerSession() = 0;
    virtual void EmpilerSession(ISessionUtilisateur* ASession) = 0;
    virtual int32_t GetNombreSessionsEmpilees() = 0;
    virtual int64_t MarquerActivite() = 0;
    virtual bool ConnaitExtension(const TGuid& AGuid) = 0;
    // A counted pointer to the AGuid interface in *AExtension.
    virtual bool TryGetExtension(const TGuid& AGuid, void** AExtension) = 0;

    template <class I> TRef<I> Extension() {
        void* p = nullptr;
        if (!TryGetExtension(I::IID, &p))
            return {};
        return TRef<I>::Attacher(static_cast<I*>(p));
    }
};

// An action run on each session just before its client's sessions are closed.
struct IActionSurSession : virtual IInterface {
    QV_INTERFACE("{6E2A9C41-0D8B-4F57-A3E6-B19C5D7F2048}");
    virtual void AgirSurSession(ISessionUtilisateur* ASession) = 0;
};

// A fresh random (version 4) GUID from the secure random source.
TGuid GuidAleatoire();
// "Applicative", "ClientExecutable", "ClientHttp", "ApiRest", "???".
std::string TexteGenreSession(uint8_t AGenre);

class TSessionUtilisateur : public TImplemente<TObjetInterfacable, ISessionUtilisateur> {
public:
    // Created only by the manager; takes AQui. The fillers run here.
    TSessionUtilisateur(TypeGenreSession AGenre, const TypeContexteRestaurationSession& AContexte,
                        const TGuid& AJetonReconnexion, std::vector<TRef<IInterface>> AObjetsAssocies,
                        const TGuid& AIdInterlocuteur, std::unique_ptr<TQui> AQui,
                        const TypeInfosConnexionSession& AInfos,
                        std::vector<TRef<IRemplisseurSessionUtilisateur>> ARemplisseurs,
                        int32_t AValeurAdditionnelle);

    // The tracer shared by every session (null: no tracing).
    static void DefinirTraceur(ITraceurSessionsUtilisateurs* ATraceur);
    static ITraceurSessionsUtilisateurs* Traceur();
    // The clock of DateDerniereActivite (UTC milliseconds since 1601) and the monotonic counter.
    static void DefinirHorloges(int64_t (*AHorloge)(), int64_t (*ACompteur)());

    void ReinitialiserCaches() override;
    void Invalider() override;
    void Revalider(const TGuid& AJeton, const TGuid& AIdInterlocuteur, const TypeInfosConnexionSession& AInfos) override;
    void ReprendreRemplissage() override;
    TypeGenreSession GetGenre() override;
    TypeIdSession GetIdSession() override { return FIdSession; }
    TGuid GetIdInterlocuteur() override;
    void SetIdInterlocuteur(const TGuid& A) override;
    double GetDateDerniereActivite() override;
    bool EstInvalideeAvant(int64_t ACompteur) override { return FEtat == CEtatInvalide && FTicInvalidation < ACompteur; }
    int32_t GetValeurAdditionnelle() override;
    bool EstSessionValide() override { return FEtat == CEtatValide; }
    void MarquerRetiree() override { FEtat = CEtatRetire; }
    TQui* GetQui() override;
    void AjouterExtension(const TGuid& AGuid, IInterface* AExtension) override;
    void AjouterExtensionTemporaire(const TGuid& AGuid, IInterface* AExtension) override;
    void RetirerExtensionTemporaire(const TGuid& AGuid) override;
    TDictExtensionsParcourable& GetExtensions() override;
    TDictExtensionsParcourable& GetExtensionsTemporaires() override;
    void ViderExtensionsTemporaires() override;
    bool GetInformationsSession(TGuid& AGuid, TRef<IInterface>& AInformations) override;
    TypeInfosConnexionSession GetInfosConnexion() override;
    std::vector<TRef<IInterface>> GetObjetsAssocies() override;
    TGuid GetJetonReconnexion() override { return FJetonReconnexion; }
    TRef<ISessionUtilisateur> DepilerSession() override;
    void EmpilerSession(ISessionUtilisateur* ASession) override { FSessionsEmpilees.emplace_back(ASession); }
    int32_t GetNombreSessionsEmpilees() override { return static_cast<int32_t>(FSessionsEmpilees.size()); }
    int64_t MarquerActivite() override;
    bool ConnaitExtension(const TGuid& AGuid) override;
    bool TryGetExtension(const TGuid& AGuid, void** AExtension) override;

    static constexpr uint8_t CEtatInvalide = 0;
    static constexpr uint8_t CEtatRetire = 1;
    static constexpr uint8_t CEtatValide = 2;

protected:
    ~TSessionUtilisateur() override;

private:
    void VerifierValide();
    // Asks each filler (Accepte unless AAccepteDeja), fills what can be; the others are returned.
    std::vector<TRef<IRemplisseurSessionUtilisateur>>
    Remplir(const std::vector<TRef<IRemplisseurSessionUtilisateur>>& ARemplisseurs, bool AAccepteDeja);

    TypeGenreSession FGenre;
    TypeIdSession FIdSession;
    std::vector<TRef<IInterface>> FObjetsAssocies;
    TGuid FIdInterlocuteur;
    int64_t FDateDerniereActivite = 0;
    int64_t FTicInvalidation = 0;
    uint8_t FEtat = CEtatValide;
    int32_t FValeurAdditionnelle;
    TGuid FJetonReconnexion;
    TDictExtensionsParcourable FExtensions;
    TDictExtensionsParcourable FExtensionsTemporaires;
    std::vector<TRef<IDroitAbonneChargementBase>> FAbonnesChargementBase;
    std::unique_ptr<TQui> FQui;
    TypeInfosConnexionSession FInfosConnexion;
    std::vector<TRef<IRemplisseurSessionUtilisateur>> FRemplisseursEnAttente;
    std::vector<TRef<ISessionUtilisateur>> FSessionsEmpilees;
    std::vector<TRef<IRemplisseurSessionUtilisateur>> FRemplisseurs;
};

// Creates a session through CreerObjet so that its fillers see a finished object.
TRef<ISessionUtilisateur> CreerSessionUtilisateur(TypeGenreSession AGenre, const TypeContexteRestaurationSession& AContexte,
                                                  const TGuid& AJetonReconnexion,
                                                  std::vector<TRef<IInterface>> AObjetsAssocies,
                                                  const TGuid& AIdInterlocuteur, std::unique_ptr<TQui> AQui,
                                                  const TypeInfosConnexionSession& AInfos,
                                                  std::vector<TRef<IRemplisseurSessionUtilisateur>> ARemplisseurs,
                                                  int32_t AValeurAdditionnelle);

} // namespace qv
