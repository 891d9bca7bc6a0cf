#include "Halvane/json/UtilitaireFichiersExternes.h"

#include "product-data/tables/TableXiSerialisationHttp.h"
#include "product-data/tables/TablesZK.h"
#include "web-server/project/FichiersExternesTable.h"

namespace qv {

namespace {
// The photo of a student or a resource, refused when its owner does not consent to its showing.
template <class X, class T> void RemplirPhoto(const TBaseXi& ABase, uint32_t ANumero, TInfosFichierExterne& AInfos) {
    T article;
    auto* t = ABase.GetXi<X>();
    if (!t || !t->LireArticle(ANumero, article))
        return;
    AInfos.NumeroFichier = article.NumeroPhoto;
    AInfos.Autorise = article.AutorisationsIndividu.Contient(AI_DiffusionPhotoAutorisee);
}
} // namespace

std::unique_ptr<TInfosFichierExterne> TUtilitaireFichiersExternes::GetInfosFichierExterne(const TypeElementJSON& AElement) {
    auto r = std::make_unique<TInfosFichierExterne>();
    r->Autorise = true;
    r->ReponseUrl = TRIFE_FILE;
    if (!FBase)
        return r;

    const uint32_t numero = AElement.Numero;
    const TypeTableXiSerialisationHttp table = GenreTable(AElement);
    switch (AElement.Genre) {
    case 0:
        switch (table) {
        case txsDocumentJoint:
            if (auto* t = FBase->GetXi<TXiDocumentJoint>())
                r->NumeroFichier = t->GetNumeroFichierExterne(numero);
            break;
        case txsDocumentDeStage:
            if (auto* t = FBase->GetXi<TXiDocumentDeStage>())
                r->NumeroFichier = t->GetNumeroFichierExterne(numero);
            break;
        case txsDevoir:
            r->NumeroFichier = FichierDocumentJointUnique(numero, DocJointDevoir);
            break;
        case txsEleve:
            RemplirPhoto<TXiEleve, TypeEleve>(*FBase, numero, *r);
            break;
        case txsRessource:
            RemplirPhoto<TXiRessource, TypeRessource>(*FBase, numero, *r);
            break;
        case txsUrl:
            if (auto* t = FBase->GetXi<TXiURL>()) {
                TypeURL url;
                if (t->LireArticle(numero, url)) {
                    r->Url = url.Nom;
                    r->NumeroFichier = t->ChercherNumeroParNom(url.Nom);
                    r->ReponseUrl = TRIFE_URL;
                }
            }
            break;
        case txsTravailEleve:
            r->NumeroFichier = FichierDocumentJointUnique(numero, DocJointRenduTAFEleve);
            break;
        case txsVisio:
            if (auto* t = FBase->GetXi<TXiVisio>()) {
                TypeVisioCP visio;
                if (t->LireArticle(numero, visio)) {
                    std::string commentaire;
                    TXiVisio::DecoderDonnees(visio.Donnees, r->Url, commentaire);
                    r->NumeroFichier = t->ChercherParIDVisio(visio.IDVisio);
                    r->ReponseUrl = TRIFE_URL;
                }
            }
            break;
        case txsDocumentCasier:
            // The element is the external file itself.
            if (auto* t = FBase->GetXi<TXiFichierExterne>(); t && t->ArticleExiste(numero))
                r->NumeroFichier = numero;
            break;
        case txsDocumentSignature:
            RemplirDocumentSignature(numero, *r);
            break;
        default:
            break;
        }
        break;
    case 1: // the assessment's subject
    case 2: // the assessment's document
        if (table != txsDevoir)
            break;
        if (auto* t = FBase->GetXi<TXiDevoir>(); t && t->ArticleExiste(numero))
            r->NumeroFichier = FichierDocumentJointUnique(numero, AElement.Genre == 1 ? DocJointDevoirSujet
                                                                                      : DocJointDevoir);
        break;
    default:
        break;
    }

    // An address answer's number is its record's, not a file's: no file Ident goes with it.
    if (r->NumeroFichier != 0 && r->ReponseUrl == TRIFE_FILE)
        if (auto* t = FBase->GetXi<TXiFichierExterne>())
            r->IdentFichierExterne = t->GetIdent(r->NumeroFichier);
    return r;
}

uint32_t TUtilitaireFichiersExternes::FichierDocumentJointUnique(uint32_t AElement, TypeGenreDocJoint AGenre) const {
    auto* t = FBase->GetXi<TXiDocumentJoint>();
    if (!t)
        return 0;
    const std::vector<uint32_t> documents = t->GetDocumentsJointsDeLElement(AElement, AGenre);
    return documents.size() == 1 ? t->GetNumeroFichierExterne(documents.front()) : 0;
}

void TUtilitaireFichiersExternes::RemplirDocumentSignature(uint32_t ANumero, TInfosFichierExterne& AInfos) const {
    auto* documents = FBase->GetXi<TXiDocumentSignature>();
    auto* archives = FBase->GetXi<TXiArchivageDocument>();
    auto* fichiers = FBase->GetXi<TXiRelationArchivageDocumentFichier>();
    if (!documents || !archives || !fichiers)
        return;
    const uint32_t archive = documents->GetNumeroArchivageDocument(ANumero);
    if (archive == 0 || !archives->ArticleExiste(archive))
        return;
    const std::vector<uint32_t> liste = fichiers->GetFichiersDeArchivage(archive);
    if (liste.empty())
        return;
    AInfos.NumeroFichier = liste.front();
    AInfos.Libelle = archives->GetNomDocument(archive, false) + ".pdf";
}

} // namespace qv
