#include "product-data/tables/TablesZK_Archivage.h"

#include "CommunProduits/base/Chaines.h"
#include "web-server/sessions/JSONUtilitaire.h"

#include <algorithm>
#include <array>

namespace qv {

namespace {

const std::array<const char*, 5> CNomsSections = {"Destinataires", "Expediteur", "Cibles", "Fichiers", "Modele"};
const std::array<const char*, 8> CNomsValeurs = {"",       "Civilite", "Denomination", "Nom",
                                                 "Classe", "Libelle",  "NFicOr",       "EstFichierDefinitif"};

// The values asked of one entry, each present one after a space (none before the first).
std::string TexteEntree(const TValeurJson* AEntree, const std::vector<TypeValeurHistoriqueArchivage>& AValeurs) {
    std::string r;
    if (!AEntree || AEntree->Type() != TypeValeurJson::Objet)
        return r;
    const auto* objet = static_cast<const TObjetJson*>(AEntree);
    for (TypeValeurHistoriqueArchivage v : AValeurs) {
        std::string valeur;
        if (static_cast<size_t>(v) < CNomsValeurs.size() &&
            TJSONUtilitaire::GetStringNative(objet, CNomsValeurs[v], valeur))
            AjouterAvecSeparateur(r, valeur, " ");
    }
    return r;
}

// Removes a trailing " - <digits>" or "_<digits>" (the digits may be none).
std::string SansSuffixe(const std::string& ANom) {
    size_t fin = ANom.size();
    while (fin > 0 && ANom[fin - 1] >= '0' && ANom[fin - 1] <= '9')
        --fin;
    if (fin >= 1 && ANom[fin - 1] == '_')
        return ANom.substr(0, fin - 1);
    if (fin >= 3 && ANom.compare(fin - 3, 3, " - ") == 0)
        return ANom.substr(0, fin - 3);
    return ANom;
}

} // namespace

std::string TXiArchivageDocumentCP::GetValeursHistorique(uint32_t ANumero, TypeSectionHistoriqueArchivage ASection,
                                                         const std::vector<TypeValeurHistoriqueArchivage>& AValeurs,
                                                         int32_t ALimite, int32_t& ANonAffiches) const {
    ANonAffiches = 0;
    TypeArchivageDocumentCP doc;
    if (!LireArticle(ANumero, doc) || static_cast<size_t>(ASection) >= CNomsSections.size())
        return {};
    std::string clair;
    try {
        clair = EnChaineEnClair(doc.HistoJSON);
    } catch (const std::exception&) {
        // An undecipherable history reads as none.
        return {};
    }
    std::unique_ptr<TObjetJson> racine = TJSONUtilitaire::Parse(clair);
    if (!racine)
        return {};

    std::vector<std::string> textes;
    int32_t compte = 0;
    const TValeurJson* section = racine->Trouver(CNomsSections[ASection]);
    if (section && section->Type() == TypeValeurJson::Tableau) {
        const auto* tableau = static_cast<const TTableauJson*>(section);
        compte += static_cast<int32_t>(tableau->Nombre());
        for (size_t i = 0; i < tableau->Nombre(); ++i) {
            std::string t = TexteEntree(&tableau->Element(i), AValeurs);
            if (t.empty())
                continue;
            textes.push_back(std::move(t));
            if (ALimite > 0 && static_cast<int32_t>(textes.size()) >= ALimite)
                break;
        }
    } else {
        textes.push_back(TexteEntree(section, AValeurs));
        ++compte;
    }
    if (AValeurs.size() <= 1) {
        std::sort(textes.begin(), textes.end());
        textes.erase(std::unique(textes.begin(), textes.end()), textes.end());
    }
    ANonAffiches = ALimite > 0 ? std::max(0, compte - ALimite) : 0;
    return JoindreNonVides(textes, ", ");
}

std::string TXiArchivageDocumentCP::GetLibelleModele(uint32_t ANumero) const {
    int32_t nonAffiches = 0;
    return GetValeursHistorique(ANumero, SHA_Modele, {VHA_Libelle}, 0, nonAffiches);
}

std::string TXiArchivageDocumentCP::GetNomDocument(uint32_t ANumero, bool ASansSuffixe) const {
    int32_t nonAffiches = 0;
    std::string r = GetValeursHistorique(ANumero, SHA_Fichiers, {VHA_NFicOr}, 0, nonAffiches);
    if (ASansSuffixe)
        r = SansSuffixe(r);
    return r.empty() ? GetLibelleModele(ANumero) : r;
}

TXiRelationArchivageDocumentFichierCP_Base::TXiRelationArchivageDocumentFichierCP_Base()
    : FParArchivageFichier(CreerIndex(true, {"NumeroArchivageDocument", "NumeroFichierExterne"})) {}

std::vector<uint32_t> TXiRelationArchivageDocumentFichierCP::GetFichiersDeArchivage(uint32_t ANumeroArchivageDocument) {
    TypeRelationArchivageDocumentFichierCP cle;
    cle.NumeroArchivageDocument = ANumeroArchivageDocument;
    std::vector<uint32_t> r;
    for (uint32_t n : FParArchivageFichier->ChercherNumeros(cle, 1)) {
        TypeRelationArchivageDocumentFichierCP rel;
        if (LireArticle(n, rel))
            r.push_back(rel.NumeroFichierExterne);
    }
    return r;
}

uint32_t TXiDocumentSignatureCP::GetNumeroArchivageDocument(uint32_t ANumero) const {
    TypeDocumentSignatureCP d;
    return LireArticle(ANumero, d) ? d.NumeroArchivageDocument : 0;
}

} // namespace qv
