#include "product-data/tables/TablesZK_Documents.h"

#include "web-server/sessions/JSONUtilitaire.h"

namespace qv {

TXiDocumentJoint_Base::TXiDocumentJoint_Base()
    : FParGenreEtElement(CreerIndex(false, {"GenreDocJoint", "NumeroElement"})) {}

std::vector<uint32_t> TXiDocumentJoint::GetDocumentsJointsDeLElement(uint32_t ANumeroElement, TypeGenreDocJoint AGenre) {
    TypeDocumentJoint cle;
    cle.GenreDocJoint = AGenre;
    cle.NumeroElement = ANumeroElement;
    return FParGenreEtElement->ChercherNumeros(cle);
}

uint32_t TXiDocumentJoint::GetNumeroFichierExterne(uint32_t ANumero) const {
    TypeDocumentJoint d;
    return LireArticle(ANumero, d) ? d.NumeroFichierExterne : 0;
}

uint32_t TXiDocumentDeStage::GetNumeroFichierExterne(uint32_t ANumero) const {
    TypeDocumentDeStage d;
    return LireArticle(ANumero, d) ? d.NumeroFichierExterne : 0;
}

TXiURL_Base::TXiURL_Base() : FParNom(CreerIndex(true, {"Nom"})) {}

uint32_t TXiURL::ChercherNumeroParNom(const std::string& ANom) {
    TypeURL cle;
    cle.Nom = ANom;
    return FParNom->ChercherNumero(cle);
}

std::string TXiURL::GetNom(uint32_t ANumero) const {
    TypeURL u;
    return LireArticle(ANumero, u) ? u.Nom : std::string();
}

TXiVisioCP_Base::TXiVisioCP_Base() : FParIDVisio(CreerIndex(true, {"IDVisio"})) {}

uint32_t TXiVisioCP::ChercherParIDVisio(const std::string& AIDVisio) {
    TypeVisioCP cle;
    cle.IDVisio = AIDVisio;
    return FParIDVisio->ChercherNumero(cle);
}

bool TXiVisio::DecoderDonnees(const std::string& ADonnees, std::string& AUrl, std::string& ACommentaire) {
    AUrl.clear();
    ACommentaire.clear();
    if (ADonnees.empty())
        return false;
    if (std::unique_ptr<TObjetJson> o = TJSONUtilitaire::Parse(ADonnees)) {
        if (!TJSONUtilitaire::GetString(o.get(), "url", AUrl, CTailleMaxDefautJSON))
            AUrl.clear();
        if (!TJSONUtilitaire::GetString(o.get(), "commentaire", ACommentaire, CTailleMaxDefautJSON))
            ACommentaire.clear();
    }
    return true;
}

std::string TXiVisio::GetUrl(uint32_t ANumero) const {
    TypeVisioCP v;
    std::string url, commentaire;
    if (ANumero != 0 && LireArticle(ANumero, v))
        DecoderDonnees(v.Donnees, url, commentaire);
    return url;
}

} // namespace qv
