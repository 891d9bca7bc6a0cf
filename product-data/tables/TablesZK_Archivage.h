#pragma once
// Archived documents (what the mail merge sent, with its history), their files, and the documents
// sent for electronic signature. So far the records, indexes and lookups that the web spaces' file
// links read.
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/data/XiClientServeurType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct TypeArchivageDocumentCP {
    uint32_t Ident = 0;
    int32_t _GenreExpediteur = 0;
    uint32_t NumeroExpediteur = 0;
    TDateTime DateEnvoi = 0;
    uint32_t NumeroModeleDocument = 0;
    int32_t _CategorieMessage = 0;
    int32_t _GenreDestModele = 0;
    // A JSON object of sections, kept enciphered with the base's cipher.
    TypeChaineChiffree HistoJSON;
};
QV_CHAMPS(TypeArchivageDocumentCP, QV_CHAMP(Ident), QV_CHAMP(_GenreExpediteur), QV_CHAMP(NumeroExpediteur),
          QV_CHAMP(DateEnvoi), QV_CHAMP(NumeroModeleDocument), QV_CHAMP(_CategorieMessage),
          QV_CHAMP(_GenreDestModele));

// The sections of a history and the values of their entries.
enum TypeSectionHistoriqueArchivage : uint8_t { SHA_Destinataires, SHA_Expediteur, SHA_Cibles, SHA_Fichiers, SHA_Modele };
enum TypeValeurHistoriqueArchivage : uint8_t {
    VHA_Civilite = 1,
    VHA_Denomination,
    VHA_Nom,
    VHA_Classe,
    VHA_Libelle,
    VHA_NFicOr,
    VHA_EstFichierDefinitif,
};

class TXiArchivageDocumentCP_Base : public TXiClientServeur<TypeArchivageDocumentCP> {
    QV_CLASSE_XI(TXiArchivageDocumentCP_Base, TXiClientServeur<TypeArchivageDocumentCP>)
};

class TXiArchivageDocumentCP : public TXiArchivageDocumentCP_Base {
    QV_CLASSE_XI(TXiArchivageDocumentCP, TXiArchivageDocumentCP_Base)
public:
    // The history's values AValeurs (in their order, each after one space) of every entry of the
    // section, joined with ", "; with one value asked, each text once and sorted. ALimite > 0 keeps
    // that many entries; ANonAffiches receives how many were left out. Empty for an absent document
    // or a history that cannot be deciphered or parsed.
    std::string GetValeursHistorique(uint32_t ANumero, TypeSectionHistoriqueArchivage ASection,
                                     const std::vector<TypeValeurHistoriqueArchivage>& AValeurs, int32_t ALimite,
                                     int32_t& ANonAffiches) const;
    std::string GetLibelleModele(uint32_t ANumero) const;
    // The original file name of the history ("NFicOr"), without a trailing " - <digits>" or
    // "_<digits>" when ASansSuffixe; the model's caption when there is none.
    std::string GetNomDocument(uint32_t ANumero, bool ASansSuffixe) const;
};

class TXiArchivageDocument : public TXiArchivageDocumentCP {
    QV_CLASSE_XI(TXiArchivageDocument, TXiArchivageDocumentCP)
};

// What an archived file is: the document itself or a proof of its signature.
enum TypeGenreArchiveDocument : uint8_t { GAD_Document, GAD_PreuvePDF, GAD_PreuveXML };

struct TypeRelationArchivageDocumentFichierCP {
    uint32_t Ident = 0;
    uint32_t NumeroArchivageDocument = 0;
    uint32_t NumeroFichierExterne = 0;
    TypeGenreArchiveDocument GenreArchiveDocument = GAD_Document;
    bool EstFinalise = false;
};
QV_CHAMPS(TypeRelationArchivageDocumentFichierCP, QV_CHAMP(Ident), QV_CHAMP(NumeroArchivageDocument),
          QV_CHAMP(NumeroFichierExterne), QV_CHAMP(GenreArchiveDocument), QV_CHAMP(EstFinalise));

class TXiRelationArchivageDocumentFichierCP_Base : public TXiClientServeur<TypeRelationArchivageDocumentFichierCP> {
    QV_CLASSE_XI(TXiRelationArchivageDocumentFichierCP_Base, TXiClientServeur<TypeRelationArchivageDocumentFichierCP>)
public:
    TXiRelationArchivageDocumentFichierCP_Base();

protected:
    // A file is linked once to an archived document.
    TIndexComparaison<TypeRelationArchivageDocumentFichierCP>* FParArchivageFichier;
};

class TXiRelationArchivageDocumentFichierCP : public TXiRelationArchivageDocumentFichierCP_Base {
    QV_CLASSE_XI(TXiRelationArchivageDocumentFichierCP, TXiRelationArchivageDocumentFichierCP_Base)
public:
    // The files of the archived document, by file number.
    std::vector<uint32_t> GetFichiersDeArchivage(uint32_t ANumeroArchivageDocument);
};

class TXiRelationArchivageDocumentFichier : public TXiRelationArchivageDocumentFichierCP {
    QV_CLASSE_XI(TXiRelationArchivageDocumentFichier, TXiRelationArchivageDocumentFichierCP)
};

struct TypeDocumentSignatureCP {
    uint32_t Ident = 0;
    uint32_t NumeroSeanceSignature = 0;
    uint32_t NumeroArchivageDocument = 0;
};
QV_CHAMPS(TypeDocumentSignatureCP, QV_CHAMP(Ident), QV_CHAMP(NumeroSeanceSignature), QV_CHAMP(NumeroArchivageDocument));

class TXiDocumentSignatureCP_Base : public TXiClientServeur<TypeDocumentSignatureCP> {
    QV_CLASSE_XI(TXiDocumentSignatureCP_Base, TXiClientServeur<TypeDocumentSignatureCP>)
};

class TXiDocumentSignatureCP : public TXiDocumentSignatureCP_Base {
    QV_CLASSE_XI(TXiDocumentSignatureCP, TXiDocumentSignatureCP_Base)
public:
    // 0 when absent.
    uint32_t GetNumeroArchivageDocument(uint32_t ANumero) const;
};

class TXiDocumentSignature : public TXiDocumentSignatureCP {
    QV_CLASSE_XI(TXiDocumentSignature, TXiDocumentSignatureCP)
};

} // namespace qv
