#pragma once
// Short messages the maker publishes for the users of the web spaces: fetched periodically from
// the dynamic-messages web service, kept per space profile, each user getting the ones not read
// yet in the user's language. Read marks are kept in the data folder. Main thread only (the
// request itself runs on a secondary thread).
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/JournalException.h"
#include "CommunProduits/base/Langues.h"
#include "CommunProduits/base/Offuscation.h"
#include "web-server/core/TachePlanifiee.h"
#include "web-server/sessions/RequetesHttpSecondaires.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

struct TypeTraduction {
    TypeIdLangue LangID = 0; // primary language
    std::string Html;
    bool operator==(const TypeTraduction&) const = default;
};

struct TypeInfoDynamique {
    std::string Identifiant;
    std::vector<TypeTraduction> Traductions;
    bool operator==(const TypeInfoDynamique&) const = default;
};

struct TypeMemorisationLecture {
    std::string Identifiant;
    std::set<uint32_t> Utilisateurs;
    bool operator==(const TypeMemorisationLecture&) const = default;
};

// What the application supplies for the requests.
struct TypeParametresInfosDynamiques {
    std::string Url;            // the service's address (the dynamic option when enabled, else the maker's)
    std::string IdClient;       // the installation's client identifier: login and "idclient"
    std::string SecretService;  // shared with the service (a setting)
    std::string Distribution;   // FR, IT, BE, CH, NL, DE, GB, MA, CA or US
    std::string Produit;
    std::vector<uint32_t> Version; // one number per component
};

// The primary language of a locale name ("fr-FR" gives 0x0C); 0 when unknown.
TypeIdLangue LanguePrimaireDeNomLocale(std::string_view ANomLocale);

struct IServiceMiseAjourInfosDyn : virtual IInterface {
    QV_INTERFACE("{3D0B6F52-8E1A-4C57-A2F4-71C9E05D4B18}");
    // Forgets the owner: a late answer then touches nothing.
    virtual void Detacher() = 0;
    virtual void Lancer() = 0;
};

class TInfosDynamiquesEspaces;

// How the base's extensions give the dynamic messages of the base.
struct IInfosDynamiquesEspaces : virtual IInterface {
    QV_INTERFACE("{E1CF13BB-56FA-40C7-9448-68ED96746865}");
    virtual TInfosDynamiquesEspaces* InfosDynamiques() = 0;
};

class TInfosDynamiquesEspaces {
public:
    // ASessionsHttp may be null: no update is then asked. The read marks, then the stored
    // document, are read at once; the task runs every ANombreSecondeEntreEcriture seconds.
    TInfosDynamiquesEspaces(std::string ADossierDonnees, TRef<IJournalException> AJournalException,
                            TSessionClientsHttp* ASessionsHttp, TypeParametresInfosDynamiques AParametres,
                            int32_t ANombreSecondeEntreMiseAJour, int32_t ANombreSecondeEntreEcriture,
                            TLectureDateHeure AMaintenant = DateHeureLocaleActuelle);
    virtual ~TInfosDynamiquesEspaces();
    // Registers the object in the base's extensions (under IInfosDynamiquesEspaces) until its end.
    void EnregistrerDansBase(TDictionnaireExtensions* AExtensionsBase);
    // The object registered in a base's extensions; null when none.
    static TInfosDynamiquesEspaces* DeBase(TDictionnaireExtensions* AExtensionsBase);
    TInfosDynamiquesEspaces(const TInfosDynamiquesEspaces&) = delete;
    TInfosDynamiquesEspaces& operator=(const TInfosDynamiquesEspaces&) = delete;

    // The messages of the profile that the user has not read, in document order, each with the
    // single translation that suits the calling thread's languages.
    std::vector<TypeInfoDynamique> GetInformations(const std::string& AEspace, uint32_t AIdent) const;
    void MarquerLu(const std::string& AEspace, uint32_t AIdent, const std::vector<std::string>& AIdentifiants);

    static std::string GetNomFichierInfosDyn(const std::string& ADossierDonnees);
    static std::string GetNomFichierMemorisationLecture(const std::string& ADossierDonnees);

    virtual void TraiterNouvellesInfosDynamiques(const std::vector<uint8_t>& AXml, bool ASauver);
    // Writes pending read marks; starts an update when forced or when the interval has passed.
    void MettreAJour(bool AForcer);

    const std::string& IdGeneration() const noexcept { return FIdGeneration; }
    const std::unordered_map<std::string, std::vector<TypeMemorisationLecture>>& MemorisationLecture() const noexcept {
        return FMemorisationLecture;
    }
    ITachePlanifiee* TachePlanifiee() const noexcept { return FTachePlanifiee.Get(); }
    IServiceMiseAjourInfosDyn* ServiceEnCours() const noexcept { return FServiceMiseAjourInfosDyn.Get(); }

private:
    friend class TServiceMiseAJourInfosDyn;
    void LancerMiseAJour();
    void LireMemorisationLecture();
    void EcrireMemorisationLecture();
    void LireFichierInfosDynamiques();

    std::string FDossierDonnees;
    TRef<IJournalException> FJournalException;
    TRef<ITachePlanifiee> FTachePlanifiee;
    TSessionClientsHttp* FSessionsHttp;
    TypeParametresInfosDynamiques FParametres;
    TLectureDateHeure FMaintenant;
    bool FMemorisationAEcrire = false;
    TDateTime FDateDerniereMiseAjour = 0;
    int32_t FNombreSecondeEntreMiseAJour;
    std::string FIdGeneration;
    TypeLoginOffusque FLogin;
    TypeMotDePasseOffusque FMotDePasse;
    std::unordered_map<std::string, std::vector<TypeInfoDynamique>> FInfosDynamiques;
    std::unordered_map<std::string, std::vector<TypeMemorisationLecture>> FMemorisationLecture;
    TRef<IServiceMiseAjourInfosDyn> FServiceMiseAjourInfosDyn;
    TDictionnaireExtensions* FExtensionsBase = nullptr;
    TRef<IInfosDynamiquesEspaces> FExtension;
};

// The request body sent to the service.
std::string DocumentDemandeInfosDynamiques(const TypeParametresInfosDynamiques& AParametres,
                                           const std::string& AIdGeneration);

class TServiceMiseAJourInfosDyn final
    : public TImplemente<TServiceRequeteHttpThreadSecondaire, IServiceMiseAjourInfosDyn> {
public:
    TServiceMiseAJourInfosDyn(TSessionClientsHttp& ASessionsHttp, TInfosDynamiquesEspaces* AProprietaire,
                              TRef<IJournalException> AJournalException, TypeParametresInfosDynamiques AParametres,
                              std::string AIdGeneration, TypeLoginOffusque ALogin, TypeMotDePasseOffusque AMotDePasse);
    void Detacher() override { FProprietaire = nullptr; }
    void Lancer() override;

protected:
    ~TServiceMiseAJourInfosDyn() override = default;
    void GererFinRequeteHttp(const std::vector<uint8_t>& AReponse, const std::string& ATypeMime,
                             const TypeEntetesReponse& AEntetes, std::exception_ptr AException) override;

private:
    TSessionClientsHttp& FSessionsHttp;
    TInfosDynamiquesEspaces* FProprietaire;
    TRef<IJournalException> FJournalException;
    TypeParametresInfosDynamiques FParametres;
    std::string FIdGeneration;
    TypeLoginOffusque FLogin;
    TypeMotDePasseOffusque FMotDePasse;
};

} // namespace qv
