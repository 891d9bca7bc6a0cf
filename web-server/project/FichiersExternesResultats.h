#pragma once
// What the external-file layers share: the outcome codes of an operation on an external file and the
// error result that carries one (serialisable, so that it comes back from a peer as itself), the
// publication information of an external file, and how the web client may reach the file of an
// element.
//
//   LeverErreurFichierExterne(CRFEX_FichierInexistant, "Docs\\a.pdf");
//   // EResultat "Le fichier externe n'existe pas dans la base (Docs\a.pdf)"
#include "CommunProduits/base/Resultat.h"
#include "web-server/core/TraitementRequeteHttpFichier.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

enum TypeCompteRenduActionFichierExterne : uint8_t {
    CRFEX_OK = 0,
    CRFEX_ErreurIndetermine,
    CRFEX_FichierInexistant,
    CRFEX_FichierVerrouille,
    CRFEX_FichierDesynchroniseBase,
    CRFEX_ErreurCopieFlux,
    CRFEX_ArticleInexistant,
    CRFEX_ErreurCreationRepertoire,
    CRFEX_ErreurRenommageFichierPhysique,
    CRFEX_ErreurSuppressionFichierPhysique,
};
QV_INFO_TYPE_ENUMERATION(TypeCompteRenduActionFichierExterne, "TypeCompteRenduActionFichierExterne", "CRFEX_OK",
                         "CRFEX_ErreurIndetermine", "CRFEX_FichierInexistant", "CRFEX_FichierVerrouille",
                         "CRFEX_FichierDesynchroniseBase", "CRFEX_ErreurCopieFlux", "CRFEX_ArticleInexistant",
                         "CRFEX_ErreurCreationRepertoire", "CRFEX_ErreurRenommageFichierPhysique",
                         "CRFEX_ErreurSuppressionFichierPhysique");

// The message of a code; a value outside the list has the one of CRFEX_ErreurIndetermine.
std::string MessageCompteRenduFichierExterne(uint32_t ACompteRendu);

struct IResultatFichierExterne : virtual IInterface {
    QV_INTERFACE("{707DD6AE-5280-4A3D-B3D1-197CB0909B91}");
    virtual TypeCompteRenduActionFichierExterne GetCompteRendu() = 0;

protected:
    ~IResultatFichierExterne() override = default;
};

class TResultatFichierExterne : public TImplemente<TResultat, IResultatFichierExterne> {
    QV_CLASSE_SERIALISABLE(TResultatFichierExterne, TResultat)
    explicit TResultatFichierExterne(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}
    TResultatFichierExterne(TypeCompteRenduActionFichierExterne ACompteRendu, std::string ATexte)
        : TImplemente(true), Texte(std::move(ATexte)), CompteRendu(ACompteRendu) {}

    // Detail such as the path or folder concerned; may be empty.
    std::string Texte;
    TypeCompteRenduActionFichierExterne CompteRendu = CRFEX_OK;

    // The code's message, followed by " (Texte)" when there is a text.
    std::string GetMessage() override;
    bool EstErreur() override { return CompteRendu != CRFEX_OK; }
    TypeCompteRenduActionFichierExterne GetCompteRendu() override { return CompteRendu; }
    // The inherited fields, then the code as a 32-bit unsigned integer, then the text.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TResultatFichierExterne() override = default;
};

// Raises the EResultat of a TResultatFichierExterne of that code and text.
[[noreturn]] void LeverErreurFichierExterne(TypeCompteRenduActionFichierExterne ACompteRendu,
                                            const std::string& ATexte = {});
// The message of the result that LeverErreurFichierExterne would raise.
std::string MessageErreurFichierExterne(TypeCompteRenduActionFichierExterne ACompteRendu,
                                        const std::string& ATexte = {});
// The code of an exception of the external-file kind (an EResultat whose result offers
// IResultatFichierExterne); False for any other exception.
bool EstErreurFichierExterne(const std::exception& AErreur, TypeCompteRenduActionFichierExterne* ACompteRendu = nullptr);

// A published external file: the published file's description and the number of its article.
class TInfosPublicationFichierExterne : public TInfosPublicationFichierServeurHttp {
public:
    // No URL of its own: the path serves.
    TInfosPublicationFichierExterne(uint32_t ANumeroFichierExterne, const std::string& ACheminFichier,
                                    std::vector<uint8_t> AChecksum);
    uint32_t NumeroFichierExterne() const noexcept { return FNumeroFichierExterne; }
    const std::vector<uint8_t>& Checksum() const noexcept { return FChecksum; }

private:
    uint32_t FNumeroFichierExterne;
    std::vector<uint8_t> FChecksum;
};

enum TypeReponseInfosFichierExterne : uint8_t {
    TRIFE_NOTFOUND = 0,
    TRIFE_FILE,
    TRIFE_URL,
    TRIFE_DATALIEN,
    TRIFE_RESSKIOSQUE,
};

// How the web client reaches the file of one of its elements (filled per request, freed by its user).
struct TInfosFichierExterne {
    std::string Libelle;
    std::string Url;
    std::string UrlStat;
    std::string IdRessource;
    std::string UAI;
    std::string Kiosque;
    std::string DataLienKiosque;
    uint32_t NumeroFichier = 0;
    uint32_t IdentFichierExterne = 0;
    bool Autorise = true;
    TypeReponseInfosFichierExterne ReponseUrl = TRIFE_FILE;
    int32_t TypeFichierExterne = 0;
};

// Declares the serialisable classes of the external files. Safe to call again.
void DeclarerClassesFichiersExternes();

} // namespace qv
