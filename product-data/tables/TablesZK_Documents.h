#pragma once
// The product's tables of documents and links: attached documents of the elements, internship
// documents, web addresses and video sessions. So far the records, indexes and lookups that the
// web spaces' file links read.
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/data/XiClientServeurType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The kind of element an attached document belongs to.
enum TypeGenreDocJoint : uint8_t {
    DocJointRessource,
    DocJointMatiere,
    DocJointAbsence,
    DocJointSuiviEtudiant,
    DocJointRetard,
    DocJointDispense,
    DocJointDevoir,
    DocJointMemoCours,
    DocJointFicheProf,
    DocJointProgramme,
    DocJointDevoirSujet,
    DocJointRenduTAFEleve,
    DocJointISContenuInformation,
    DocJointISContenuSondage,
    DocJointActionSuiviEtudiant,
    DocJointEntreprise,
    DocJointPedagogique,
};

struct TypeDocumentJoint {
    uint32_t Ident = 0;
    TypeGenreDocJoint GenreDocJoint = DocJointRessource;
    // The element, in the table GenreDocJoint designates.
    uint32_t NumeroElement = 0;
    uint32_t NumeroFichierExterne = 0;
    std::string PathOriginalSurClient;
};
QV_CHAMPS(TypeDocumentJoint, QV_CHAMP(Ident), QV_CHAMP(GenreDocJoint), QV_CHAMP(NumeroElement),
          QV_CHAMP(NumeroFichierExterne), QV_CHAMP(PathOriginalSurClient));

class TXiDocumentJoint_Base : public TXiClientServeur<TypeDocumentJoint> {
    QV_CLASSE_XI(TXiDocumentJoint_Base, TXiClientServeur<TypeDocumentJoint>)
public:
    TXiDocumentJoint_Base();

protected:
    TIndexComparaison<TypeDocumentJoint>* FParGenreEtElement;
};

class TXiDocumentJoint : public TXiDocumentJoint_Base {
    QV_CLASSE_XI(TXiDocumentJoint, TXiDocumentJoint_Base)
public:
    // The element's attached documents of that kind, in index order.
    std::vector<uint32_t> GetDocumentsJointsDeLElement(uint32_t ANumeroElement, TypeGenreDocJoint AGenre);
    // 0 when absent.
    uint32_t GetNumeroFichierExterne(uint32_t ANumero) const;
};

// Which table the owner of an internship document lies in.
enum TypeTableReference : uint8_t { TR_MaitreDeStage, TR_OffreDeStage, TR_Stage, TR_Utilisateur };

struct TypeDocumentDeStage {
    uint32_t Ident = 0;
    uint32_t NumeroReference = 0;
    TypeTableReference GenreTableReference = TR_MaitreDeStage;
    uint32_t NumeroFichierExterne = 0;
    std::string PathOriginalSurClient;
    uint32_t NumeroTypeDocumentDeStage = 0;
};
QV_CHAMPS(TypeDocumentDeStage, QV_CHAMP(Ident), QV_CHAMP(NumeroReference), QV_CHAMP(GenreTableReference),
          QV_CHAMP(NumeroFichierExterne), QV_CHAMP(PathOriginalSurClient), QV_CHAMP(NumeroTypeDocumentDeStage));

class TXiDocumentDeStage_Base : public TXiClientServeur<TypeDocumentDeStage> {
    QV_CLASSE_XI(TXiDocumentDeStage_Base, TXiClientServeur<TypeDocumentDeStage>)
};

class TXiDocumentDeStage : public TXiDocumentDeStage_Base {
    QV_CLASSE_XI(TXiDocumentDeStage, TXiDocumentDeStage_Base)
public:
    // 0 when absent.
    uint32_t GetNumeroFichierExterne(uint32_t ANumero) const;
};

// A named web address with its description.
struct TypeURL {
    uint32_t Ident = 0;
    std::string Nom;
    std::string Descriptif;
};
QV_CHAMPS(TypeURL, QV_CHAMP(Ident), QV_CHAMP(Nom), QV_CHAMP(Descriptif));

class TXiURL_Base : public TXiClientServeur<TypeURL> {
    QV_CLASSE_XI(TXiURL_Base, TXiClientServeur<TypeURL>)
public:
    TXiURL_Base();

protected:
    TIndexComparaison<TypeURL>* FParNom;
};

class TXiURL : public TXiURL_Base {
    QV_CLASSE_XI(TXiURL, TXiURL_Base)
public:
    // 0 when no address has exactly that text.
    uint32_t ChercherNumeroParNom(const std::string& ANom);
    // Empty when absent.
    std::string GetNom(uint32_t ANumero) const;
};

// A video session held at an outside provider; Donnees holds its address and comment as a JSON
// object {"url", "commentaire"}.
struct TypeVisioCP {
    uint32_t Ident = 0;
    std::string IDVisio;
    std::string Nom;
    TDateTime DateDebut = 0;
    double Duree = 0;
    std::string Configuration;
    std::string Donnees;
};
QV_CHAMPS(TypeVisioCP, QV_CHAMP(Ident), QV_CHAMP(IDVisio), QV_CHAMP(Nom), QV_CHAMP(DateDebut), QV_CHAMP(Duree),
          QV_CHAMP(Configuration), QV_CHAMP(Donnees));

class TXiVisioCP_Base : public TXiClientServeur<TypeVisioCP> {
    QV_CLASSE_XI(TXiVisioCP_Base, TXiClientServeur<TypeVisioCP>)
public:
    TXiVisioCP_Base();

protected:
    TIndexComparaison<TypeVisioCP>* FParIDVisio;
};

class TXiVisioCP : public TXiVisioCP_Base {
    QV_CLASSE_XI(TXiVisioCP, TXiVisioCP_Base)
public:
    // 0 when none.
    uint32_t ChercherParIDVisio(const std::string& AIDVisio);
};

class TXiVisio : public TXiVisioCP {
    QV_CLASSE_XI(TXiVisio, TXiVisioCP)
public:
    // False and two empty texts when ADonnees is empty; otherwise true, a member that is missing, or
    // a text that does not parse, giving empty text.
    static bool DecoderDonnees(const std::string& ADonnees, std::string& AUrl, std::string& ACommentaire);
    // Empty when ANumero is 0 or absent.
    std::string GetUrl(uint32_t ANumero) const;
};

} // namespace qv
