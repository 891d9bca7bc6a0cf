#pragma once
// The identifier sources of a base: the outside systems that give identifiers to people and
// resources (delegated authentications, partners, internal seeds...). The in-memory table, the two
// stored layouts of its records and the choice between them, and the built-in sources every base
// gets.
#include "CommunProduits/base/Version.h"
#include "CommunProduits/data/ArticlesInitiaux.h"
#include "CommunProduits/data/InfosChamps.h"
#include "CommunProduits/data/ZezBase.h"
#include "CommunProduits/data/ZezBaseTrans.h"
#include "CommunProduits/data/ZezXi.h"
#include "CommunProduits/data/XiClientServeur.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

enum TypeGenreSourceIdentifiant : uint8_t {
    gsiInconnu,
    gsiDelegationAuthentification,
    gsiPartenaire,
    gsiAnneeAnterieure,
    gsiGraineInternePourPartenaire,
    gsiServicesCloud,
    gsiServeurIdentite,
    gsiServiceEmargement,
};

struct TypeSourceIdentifiant {
    uint32_t Ident = 0;
    std::string Nom;
    std::string IdentifiantInterne;
    uint8_t Genre = gsiInconnu;
};
QV_CHAMPS(TypeSourceIdentifiant, QV_CHAMP(Ident), QV_CHAMP(Nom), QV_CHAMP(IdentifiantInterne), QV_CHAMP(Genre));

class TXiSourceIdentifiant : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiSourceIdentifiant, TXiClientServeur_)
public:
    TXiSourceIdentifiant() : TXiClientServeur_(DescripteurArticle<TypeSourceIdentifiant>()) {}
    // The number of the source of that name (names are unique), or of that kind and internal
    // identifier; none when absent.
    std::optional<uint32_t> ChercherParNom(const std::string& ANom);
    std::optional<uint32_t> ChercherParGenre(TypeGenreSourceIdentifiant AGenre, const std::string& AIdentifiantInterne);
};

// The stored records: the current layout and the one before the delegations per space, with the
// same fields.
struct TypeZezSourceIdentifiant {
    uint32_t Ident = 0;
    std::string Nom;
    std::string IdentifiantInterne;
    uint8_t Genre = gsiInconnu;
};
QV_CHAMPS(TypeZezSourceIdentifiant, QV_CHAMP(Ident), QV_CHAMP(Nom), QV_CHAMP(IdentifiantInterne), QV_CHAMP(Genre));
using TypeZezSourceIdentifiantAvantDelegationsParEspace = TypeZezSourceIdentifiant;

inline constexpr const char* CNomTableSourcesIdentifiants = "SOURCEIDENTIFIANT";
inline constexpr const char* CIdentifiantInterneADFS = "{BFF141AD-E178-4144-A321-F3EA162CEF4C}";
inline constexpr const char* CIdentifiantInterneCAS = "{1EA5E584-FD10-4C2E-970C-769F88922141}";

// Reading a record of the current layout: a stored kind 0 is a partner.
TypeSourceIdentifiant LireSourceIdentifiant(const TypeZezSourceIdentifiant& AStocke);
// Reading the older layout: "ADFS" and "CAS" get their fixed internal identifier.
TypeSourceIdentifiant LireSourceIdentifiantAvantDelegationsParEspace(const TypeZezSourceIdentifiant& AStocke);
TypeZezSourceIdentifiant EcrireSourceIdentifiant(const TypeSourceIdentifiant& AMemoire);

// The layout of a base and the version given to its stored table.
struct TypeChoixStockageSourcesIdentifiants {
    bool AvantDelegationsParEspace = false;
    // Empty: none.
    TypeVersion VersionTable;
};
// The older layout for a base older than 2021 of product kind 4; the table's version 27.0.0.0 for
// product kind 1, 15.0.0.0 for product kind 4.
TypeChoixStockageSourcesIdentifiants ChoisirStockageSourcesIdentifiants(const TypeVersion& AVersionBase,
                                                                       uint8_t AGenreProduit);

// The base's identifier-source service: creates a source.
struct IServiceSourceIdentifiantCP : virtual IInterface {
    QV_INTERFACE("{62B0E7D4-1F93-4A58-8C27-D5E1A9F30B46}");
    virtual uint32_t Creer(const std::string& ANom, const std::string& AIdentifiantInterne,
                           TypeGenreSourceIdentifiant AGenre) = 0;
};

struct TypeSourceIdentifiantIntegree {
    const char* Nom;
    const char* IdentifiantInterne; // empty: none
    TypeGenreSourceIdentifiant Genre;
};
// The built-in sources, in the order they are ensured.
const std::vector<TypeSourceIdentifiantIntegree>& SourcesIdentifiantsIntegrees();

// Ensures each built-in source: found by its name, else by kind and internal identifier when it
// has one, else created through the service unless only looking (AConsultation). The number of
// sources created.
int32_t AssurerSourcesIdentifiantsIntegrees(TXiSourceIdentifiant& ATable, IServiceSourceIdentifiantCP* AService,
                                            bool AConsultation);

// The stored table of the current layout.
class TZezSourceIdentifiant : public TZezXiTransType<TypeSourceIdentifiant, TypeZezSourceIdentifiant> {
    QV_CLASSE_SERIALISABLE(TZezSourceIdentifiant, TZezXiTrans)
public:
    using TZezXiTransType::TZezXiTransType;
    TRef<IResultat> ConvertirVersMemoire(TypeZezSourceIdentifiant& AStocke, TypeSourceIdentifiant* AMemoire,
                                         uint8_t AGenre) override;
    TRef<IResultat> ConvertirVersStockage(const TypeSourceIdentifiant& AMemoire, TypeZezSourceIdentifiant& AStocke,
                                          uint8_t AGenre, uint32_t ANumero) override;
};

// The stored table of the older layout.
class TZezSourceIdentifiantAvantDelegationsParEspace : public TZezSourceIdentifiant {
    QV_CLASSE_SERIALISABLE(TZezSourceIdentifiantAvantDelegationsParEspace, TZezSourceIdentifiant)
public:
    using TZezSourceIdentifiant::TZezSourceIdentifiant;
    TRef<IResultat> ConvertirVersMemoire(TypeZezSourceIdentifiant& AStocke, TypeSourceIdentifiant* AMemoire,
                                         uint8_t AGenre) override;
};

// Ensures the built-in sources after the base was made or read; only looks when the content came
// from the data server, which creates them itself.
class TGestionnaireArticlesInitiauxSourceIdentifiant : public TGestionnaireArticlesInitiaux {
public:
    // ABase outlives the manager; its identifier-source service is asked for each creation.
    explicit TGestionnaireArticlesInitiauxSourceIdentifiant(TBaseXi& ABase) : FBase(&ABase) {}
    void CreerArticlesObligatoires(bool AContenuRecu) override;

private:
    TBaseXi* FBase;
};

class TInstanciateurSourceIdentifiant {
public:
    TInstanciateurSourceIdentifiant() = delete;
    // Declares the stored table of the layout chosen for the base (its version and product kind),
    // and registers the initial-articles manager on the in-memory base. The stored table, or null
    // when the base declares none.
    static TZezXi* Instancier(TZezBase& ABase, int32_t ATailleMoyenne, uint8_t AOptionCache);
};

} // namespace qv
