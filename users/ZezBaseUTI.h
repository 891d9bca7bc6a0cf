#pragma once
// The stored users base: its stored tables, the stored base that declares them, the manager's view
// of it (profiles file, stream form) and the "client" instantiator that builds the pair.
//
// Every secret of an account (login, password fingerprint and salt, initial password, PIN salt and
// fingerprint) is stored as an enciphered string under the file's table ciphers, as are the device
// identifiers and the notices; reconnection tokens are never stored.
#include "CommunProduits/data/EcritureBase.h"
#include "CommunProduits/data/ZezBaseTrans.h"
#include "users/GestionBaseUtilisateurs.h"

#include <cstdint>
#include <string>

namespace qv {

inline constexpr const char* CExtensionProfils = ".xprofils";
inline constexpr const char* SContenuBaseUtilisateursTronque = "Contenu de la base utilisateurs tronqué";

// ---- Stored records ----

struct TypeZezUtilisateur {
    uint32_t Ident = 0;
    std::string Nom;
    std::string Email;
    uint8_t StatutMDP = 0;
    TypeZezChaineChiffreeSensible Login;
    TypeZezChaineChiffreeSensible EmpreinteMotDePasse;
    TypeZezChaineChiffreeSensible Alea;
    TypeZezChaineChiffreeSensible MotDePasseInitial;
    double DateModif = 0;
    double DateSignalementMDPExpire = 0;
    uint8_t ModeDoubleAuthentification = 0;
    TypeZezChaineChiffreeSensible AleaCodePIN;
    TypeZezChaineChiffreeSensible EmpreinteCodePIN;
    double DateModifCodePIN = 0;
    uint8_t CodePINTemporaire = 0;
};
QV_CHAMPS(TypeZezUtilisateur, QV_CHAMP(Ident), QV_CHAMP(Nom), QV_CHAMP(Email), QV_CHAMP(StatutMDP), QV_CHAMP(Login),
          QV_CHAMP(EmpreinteMotDePasse), QV_CHAMP(Alea), QV_CHAMP(MotDePasseInitial), QV_CHAMP(DateModif),
          QV_CHAMP(DateSignalementMDPExpire), QV_CHAMP(ModeDoubleAuthentification), QV_CHAMP(AleaCodePIN),
          QV_CHAMP(EmpreinteCodePIN), QV_CHAMP(DateModifCodePIN), QV_CHAMP(CodePINTemporaire));

struct TypeZezSourceConnexionConnue {
    uint32_t Ident = 0;
    uint32_t NumeroUtilisateur = 0;
    uint8_t Genre = 0;
    TypeZezChaineChiffree IdentifiantSysteme;
    TypeZezChaineChiffree LibelleSysteme;
    TypeZezChaineChiffree LibelleSaisi;
    double DatePremiereConnexion = 0;
    double DateDerniereConnexion = 0;
};
QV_CHAMPS(TypeZezSourceConnexionConnue, QV_CHAMP(Ident), QV_CHAMP(NumeroUtilisateur), QV_CHAMP(Genre),
          QV_CHAMP(IdentifiantSysteme), QV_CHAMP(LibelleSysteme), QV_CHAMP(LibelleSaisi),
          QV_CHAMP(DatePremiereConnexion), QV_CHAMP(DateDerniereConnexion));

struct TypeZezGroupeUtilisateurs {
    uint32_t Ident = 0;
    std::string Nom;
};
QV_CHAMPS(TypeZezGroupeUtilisateurs, QV_CHAMP(Ident), QV_CHAMP(Nom));

struct TypeZezAffectationUtilisateur {
    uint32_t Ident = 0;
    uint32_t Utilisateur = 0;
    uint32_t Groupe = 0;
};
QV_CHAMPS(TypeZezAffectationUtilisateur, QV_CHAMP(Ident), QV_CHAMP(Utilisateur), QV_CHAMP(Groupe));

struct TypeZezPolitiqueSecuriteGenre {
    uint32_t Ident = 0;
    uint8_t Genre = 0;
    int32_t TailleMinMotDePasse = 0;
    uint8_t OptionsGenerationMotDePasse = 0;
    int32_t DureeMaximumMotDePasse = 0;
    uint8_t PolitiqueChangementMotDePassePerime = 0;
    uint8_t ModesDoubleAuthentification = 0;
    uint8_t AutoriserReInitialisationCodePIN = 0;
};
QV_CHAMPS(TypeZezPolitiqueSecuriteGenre, QV_CHAMP(Ident), QV_CHAMP(Genre), QV_CHAMP(TailleMinMotDePasse),
          QV_CHAMP(OptionsGenerationMotDePasse), QV_CHAMP(DureeMaximumMotDePasse),
          QV_CHAMP(PolitiqueChangementMotDePassePerime), QV_CHAMP(ModesDoubleAuthentification),
          QV_CHAMP(AutoriserReInitialisationCodePIN));

struct TypeZezNotificationApplicative {
    uint32_t Ident = 0;
    uint8_t GenreNotifApp = 0;
    TypeZezChaineChiffree Titre;
    TypeZezChaineChiffree Message;
    double DateExpiration = 0;
    double DateCreation = 0;
};
QV_CHAMPS(TypeZezNotificationApplicative, QV_CHAMP(Ident), QV_CHAMP(GenreNotifApp), QV_CHAMP(Titre),
          QV_CHAMP(Message), QV_CHAMP(DateExpiration), QV_CHAMP(DateCreation));

struct TypeZezCibleNotificationApplicative {
    uint32_t Ident = 0;
    uint32_t NumeroNotificationApplicative = 0;
    uint32_t NumeroUtilisateur = 0;
    uint8_t Lu = 0;
};
QV_CHAMPS(TypeZezCibleNotificationApplicative, QV_CHAMP(Ident), QV_CHAMP(NumeroNotificationApplicative),
          QV_CHAMP(NumeroUtilisateur), QV_CHAMP(Lu));

// ---- Stored tables ----

// A stored layout S of an in-memory record T of the users base: the two conversions.
template <class T, class S> class TZezXiUTI : public TZezXiTransType<T, S> {
public:
    using TZezXiTransType<T, S>::TZezXiTransType;

    virtual void VersMemoire(const S& AStocke, T& AMemoire, TRef<IResultat>& AResultat) = 0;
    // AStocke comes empty.
    virtual void VersStockage(const T& AMemoire, S& AStocke) = 0;

    TRef<IResultat> ConvertirVersMemoire(S& AStocke, T* AMemoire, uint8_t) override {
        TRef<IResultat> r;
        if (AMemoire)
            VersMemoire(AStocke, *AMemoire, r);
        return r;
    }
    TRef<IResultat> ConvertirVersStockage(const T& AMemoire, S& AStocke, uint8_t, uint32_t) override {
        VersStockage(AMemoire, AStocke);
        return {};
    }

protected:
    ~TZezXiUTI() override = default;
};

#define QV_ZEZ_XI_UTI(Classe, T, S)                                                                            \
    class Classe : public TZezXiUTI<T, S> {                                                                    \
        QV_CLASSE_SERIALISABLE(Classe, TZezXiTrans)                                                                 \
    public:                                                                                                    \
        using TZezXiUTI<T, S>::TZezXiUTI;                                                                            \
        void VersMemoire(const S& AStocke, T& AMemoire, TRef<IResultat>& AResultat) override;                  \
        void VersStockage(const T& AMemoire, S& AStocke) override;                                             \
                                                                                                               \
    protected:                                                                                                 \
        ~Classe() override = default;                                                                          \
    }

QV_ZEZ_XI_UTI(TZezUtilisateur, TypeUtilisateur, TypeZezUtilisateur);
QV_ZEZ_XI_UTI(TZezSourceConnexionConnue, TypeSourceConnexionConnue, TypeZezSourceConnexionConnue);
QV_ZEZ_XI_UTI(TZezGroupeUtilisateurs, TypeGroupeUtilisateurs, TypeZezGroupeUtilisateurs);
QV_ZEZ_XI_UTI(TZezAffectationUtilisateur, TypeAffectationUtilisateur, TypeZezAffectationUtilisateur);
QV_ZEZ_XI_UTI(TZezPolitiqueSecurite, TypePolitiqueSecuriteGenre, TypeZezPolitiqueSecuriteGenre);
QV_ZEZ_XI_UTI(TZezNotificationApplicative, TypeNotificationApplicativeCP, TypeZezNotificationApplicative);
QV_ZEZ_XI_UTI(TZezCibleNotificationApplicative, TypeCibleNotificationApplicative,
              TypeZezCibleNotificationApplicative);

#undef QV_ZEZ_XI_UTI

// ---- The stored base ----

class TZezBaseXiUTI : public TZezBaseTrans {
public:
    using TZezBaseTrans::TZezBaseTrans;
    // Every version of the base has the tables.
    static inline const TypeVersion VersionTables{};

    const char* NomClasse() const noexcept override { return "TZezBaseXiUTI"; }
    void DeclarerParametresBase() override;

protected:
    ~TZezBaseXiUTI() override = default;
    TRef<TZezBase> CreerMemeClasse(uint32_t ANumeroBase, TBaseXi* ABaseXi, uint8_t AOptions,
                                   TRef<IPersonnalisationZezBase> APersonnalisation,
                                   TRef<IInformationApplication> AInformationApplication) override;
};

// The customisation of the stored users base: its profiles file and the users base's formats.
class TPersonnalisationZezBaseUTI : public TImplemente<TObjetInterfacable, IPersonnalisationZezBase> {
public:
    explicit TPersonnalisationZezBaseUTI(TSourceClesZez ASourceCles) : FSourceCles(std::move(ASourceCles)) {}

    TRef<IContexteSerialisation> GetContexteSerialisation() override;
    TRef<IFichierZezBase> CreerFichierZezBase(TZezBase* ABase) override;
    TRef<IInterface> GetObservateurSauvegarde() override { return {}; }
    TRef<IListeZezFormatterClass> GetListeFormateurs() override;
    TRef<ISessionDeTravail> CreerSessionDeTravail(TGestionnaireInvocateursMultiples*, TZezBase*,
                                                  IControleBase*) override {
        return {};
    }
    TRef<IInterface> CreerVerificateur(TBaseXi*) override { return {}; }
    void SurDebutLecture(TZezBase*) override {}
    void SurBaseRecue(TZezBase*) override {}
    void LibererInterlocuteurs(TZezBase*) override {}
    void ReactiverInterlocuteur(TZezBase*) override {}
    void SurFermeture(TZezBase*) override {}
    void BloquerCommandes(TZezBase*) override {}

protected:
    ~TPersonnalisationZezBaseUTI() override = default;

private:
    TSourceClesZez FSourceCles;
};

// The manager's view of the stored users base: the profiles file through the stored-base layer.
class TZezBaseUTIStockee : public TZezBaseUTI {
public:
    TZezBaseUTIStockee(TBaseXiUTI& ABaseXi, TSourceClesZez ASourceCles,
                       TRef<IInformationApplication> AInformationApplication);

    void LireBaseDepuisFichiers(const std::string& AFichier, const std::vector<TypeModeOuvertureFichier>& AModes,
                                bool AOptionLecture) override;
    void CreerFichier(const std::string& AFichier, TypeModeOuvertureFichier AMode, bool AOptionCreation) override;
    void EnregistrerFichier() override;
    void EcrireBaseSous(const std::string& AFichier) override;
    void Fermer() override;
    TypeModeOuvertureFichier ModeOuvertureCourant() override;
    // A 32-bit length, then the base as the stored-base layer writes it into a stream.
    void EcrireContenu(TFlux& AFlux) override;
    // EExceptionLectureStream for a length beyond the stream; the layer's exceptions otherwise.
    void LireContenu(TFlux& AFlux) override;
    // The distinguished user and the reserved users, which no table holds (the profiles file keeps
    // them in its parameters block).
    void EcrireDonneesPropres(TFlux& AFlux) override;
    void LireDonneesPropres(TFlux& AFlux) override;
    TFlux* GetFluxFichier() override;

    TZezBaseXiUTI& ZezBase() const noexcept { return *FZezBase; }

protected:
    ~TZezBaseUTIStockee() override;

private:
    TBaseXiUTI& FBaseXi;
    TRef<TZezBaseXiUTI> FZezBase;
};

// The users-base instantiator of the programs ("client"): an in-memory base enciphered with the
// key source's secret, and its stored base over a profiles file.
class TInstanciateurBaseUTIClient : public TImplemente<TObjetInterfacable, IInstanciateurBaseUTI> {
public:
    TInstanciateurBaseUTIClient(TRef<IInformationApplication> AInformationApplication, TSourceClesZez ASourceCles);

    TypeBasesUtilisateurs CreerBases(uint8_t AGenre) override;

protected:
    ~TInstanciateurBaseUTIClient() override = default;

private:
    TRef<IInformationApplication> FInformationApplication;
    TSourceClesZez FSourceCles;
};

} // namespace qv
