#pragma once
// A product base of the product's tables, with its cipher, for the tests of the tables and of what
// reads them; helpers that add rows.
#include "CommunProduits/data/ChiffrementBase.h"
#include "CommunProduits/data/tests/FichierZezBaseEssai.h"
#include "product-data/tables/TablesZK.h"
#include "web-server/project/FichiersExternesTable.h"
#include "web-server/sessions/BaseAvecSession.h"

#include <memory>
#include <string>

namespace essai_tables_zk {

class TBaseZKEssai : public qv::TBaseXiZK {
public:
    using TBaseXiZK::TBaseXiZK;

protected:
    void CreerTables() override {
        qv::CreerTablesZK([this](qv::TXiClientServeur_* AXi) { AjouterXi(AXi); });
    }
};

inline std::unique_ptr<TBaseZKEssai> CreerBaseZK() {
    std::unique_ptr<TBaseZKEssai> b = qv::CreerBaseXi<TBaseZKEssai>(1, nullptr, nullptr);
    b->GetChiffreurBase()->SetGestionSecret(
        qv::TGestionSecretChiffrementSymetrique::Creer(essai_fichier_zez::SourceCles(), 0).Get());
    return b;
}

// Row creation; each returns the new article's number.
struct TLignes {
    qv::TBaseXi& Base;

    template <class X, class T> uint32_t Creer(T AArticle) { return Base.GetXi<X>()->Creer(AArticle); }

    uint32_t Fichier(const std::string& AChemin, uint32_t AGenre = 1) {
        qv::TypeFichierExterne f;
        f.Genre = AGenre;
        f.CheminRelatif_ = AChemin;
        return Creer<qv::TXiFichierExterne>(f);
    }
    uint32_t DocumentJoint(qv::TypeGenreDocJoint AGenre, uint32_t AElement, uint32_t AFichier) {
        qv::TypeDocumentJoint d;
        d.GenreDocJoint = AGenre;
        d.NumeroElement = AElement;
        d.NumeroFichierExterne = AFichier;
        return Creer<qv::TXiDocumentJoint>(d);
    }
    // AHistorique in clear, enciphered with the base's cipher.
    uint32_t Archive(const std::string& AHistorique) {
        qv::TypeArchivageDocumentCP a;
        a.HistoJSON = Base.EnChaineChiffree(AHistorique);
        return Creer<qv::TXiArchivageDocument>(a);
    }
    uint32_t FichierDArchive(uint32_t AArchive, uint32_t AFichier) {
        qv::TypeRelationArchivageDocumentFichierCP r;
        r.NumeroArchivageDocument = AArchive;
        r.NumeroFichierExterne = AFichier;
        return Creer<qv::TXiRelationArchivageDocumentFichier>(r);
    }
};

} // namespace essai_tables_zk
