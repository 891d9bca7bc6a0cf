#pragma once
// The base of every treatment that answers with the content of a file or of a stored document:
// conditional requests (If-Modified-Since and 304), the MIME type of the extension, Last-Modified,
// the attachment disposition for URLs ending with "/", cache headers and the empty portrait for
// the photos that may not be shown (451). Subclasses say where the content comes from and call
// RepondreFichier from their TraiterRequete. Also the base of the managers of files a publication
// exposes under URLs of their own.
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/Journaux.h"
#include "web-server/core/TraitementRequeteHttp.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TTraitementRequeteHttpFichier : public TTraitementRequeteHttp {
public:
    TTraitementRequeteHttpFichier() : TTraitementRequeteHttp({}) {}

    // The common answer; the status is 200 when the content may be sent, 451 for a forbidden photo.
    void RepondreFichier(TEchangeConnexionHttp& AEchange);
    // The file opened for reading, others free to read and write it; ADate its modification
    // date-time (local), ANomFichier the path. Failures raise.
    std::unique_ptr<TFlux> OuvrirFichierDisque(TEchangeConnexionHttp& AEchange, const std::string& AChemin,
                                               TDateTime& ADate, std::string& ANomFichier);
    // The relative path with "/" separators, decoded.
    static std::string GetCheminFichier(TEchangeConnexionHttp& AEchange);
    // The Content-Disposition of an attachment: 7-bit text, no quote, backslash or control character.
    static std::string DispositionPieceJointe(const std::string& ANomFichier);

protected:
    // True without If-Modified-Since, with one that does not read, or when the content changed
    // after it (to the second: Last-Modified carries no fraction).
    virtual bool EstModifieDepuis(TEchangeConnexionHttp& AEchange, TDateTime ADate);
    virtual std::string TypeMimePourExtension(const std::string& AExtension);
    virtual void AppliquerTypeMime(TEchangeConnexionHttp& AEchange, const std::string& ATypeMime);
    virtual void ApresReponse(TEchangeConnexionHttp&) {}
    // No stream by default.
    virtual std::unique_ptr<TFlux> OuvrirContenu(TEchangeConnexionHttp& AEchange, TDateTime& ADate,
                                                 std::string& ANomFichier);
    virtual void AppliquerCache(TEchangeConnexionHttp& AEchange, const std::string& ANomFichier);

private:
    void PreparerReponseFichier(TEchangeConnexionHttp& AEchange);
};

// One published file: its path ("\" separators), extension (lower case, with its dot), URL
// (lower case, "/" separators) and content (empty when read from disk).
class TInfosPublicationFichierServeurHttp : public TObjetInterfacable {
public:
    TInfosPublicationFichierServeurHttp(const std::string& AChemin, const std::string& AUrl,
                                        std::vector<uint8_t> AContenu);
    const std::string& Chemin() const noexcept { return FChemin; }
    const std::string& Extension() const noexcept { return FExtension; }
    const std::string& Url() const noexcept { return FUrl; }
    const std::vector<uint8_t>& Contenu() const noexcept { return FContenu; }

private:
    std::string FChemin;
    std::string FExtension;
    std::string FUrl;
    std::vector<uint8_t> FContenu;
};

class TGestionnaireFichiersPubliesServeurHttp {
public:
    virtual ~TGestionnaireFichiersPubliesServeurHttp() = default;
    void SetJournal(TRef<ICustomJournal> AJournal) { FJournal = std::move(AJournal); }
    // "\" made "/", lower case.
    virtual std::string TransformerUrl(const std::string& aUrl) const;

    // By transformed URL; a second description of one URL replaces the first.
    void Ajouter(TRef<TInfosPublicationFichierServeurHttp> AInfos);
    bool Retirer(const std::string& AUrl);
    TRef<TInfosPublicationFichierServeurHttp> Chercher(const std::string& AUrl) const;
    size_t Count() const noexcept { return FFichiers.size(); }

protected:
    std::map<std::string, TRef<TInfosPublicationFichierServeurHttp>> FFichiers;
    TRef<ICustomJournal> FJournal;
};

} // namespace qv
