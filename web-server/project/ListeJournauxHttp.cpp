#include "web-server/project/ListeJournauxHttp.h"

#include "CommunProduits/base/Chaines.h"

#include <algorithm>

namespace qv {

namespace {
constexpr const char* CNoeudActif = "ACTIF";
}

TListeJournauxHttp::TListeJournauxHttp(TRef<IPersistanceParametresApplicatif> APersistance, std::string ANom)
    : FPersistance(std::move(APersistance)), FNom(std::move(ANom)) {}

TListeJournauxHttp::TEntree* TListeJournauxHttp::Chercher(const std::string& ANom) {
    for (TEntree& e : FEntrees)
        if (EgalSansCasseAscii(e.Nom, ANom))
            return &e;
    return nullptr;
}

TRef<IAdministrationJournal> TListeJournauxHttp::GetJournal(const std::string& ANom) {
    TEntree* e = Chercher(ANom);
    return e ? e->Journal : TRef<IAdministrationJournal>();
}

bool TListeJournauxHttp::Ajouter(TRef<IAdministrationJournal> AJournal, const std::string& ACle) {
    if (!AJournal)
        return false;
    const std::string nom = AJournal->GetNom();
    if (Chercher(nom))
        return false;
    if (!ACle.empty() && FPersistance) {
        TNoeudXml noeud;
        bool depuisModele = false;
        int32_t version = 0;
        if (FPersistance->AtteindreNoeud(NomNoeud(), noeud, depuisModele, version))
            if (TNoeudXml cle = noeud.Element(ACle))
                if (TNoeudXml actif = cle.Element(CNoeudActif))
                    AJournal->Activer(Rogner(actif.Texte()) == "0" ? 0 : 1);
    }
    FEntrees.push_back({std::move(AJournal), nom, ACle});
    return true;
}

void TListeJournauxHttp::SauverEtat(const std::string& ANom) {
    TEntree* e = Chercher(ANom);
    if (!e || e->Cle.empty() || !FPersistance)
        return;
    TNoeudXml noeud = FPersistance->AjouterNoeud(NomNoeud(), 0, false);
    if (!noeud)
        return;
    TNoeudXml cle = noeud.Element(e->Cle);
    if (!cle)
        cle = noeud.AjouterElement(e->Cle);
    if (TNoeudXml ancien = cle.Element(CNoeudActif))
        ancien.Supprimer();
    cle.AjouterElement(CNoeudActif).AjouterTexte(e->Journal->GetNiveau() != 0 ? "1" : "0");
    FPersistance->EcrireFichier();
}

std::vector<TRef<IAdministrationJournal>> TListeJournauxHttp::Lister() {
    std::vector<const TEntree*> tries;
    for (const TEntree& e : FEntrees)
        tries.push_back(&e);
    std::stable_sort(tries.begin(), tries.end(), [](const TEntree* a, const TEntree* b) {
        return MinusculesAscii(a->Nom) < MinusculesAscii(b->Nom);
    });
    std::vector<TRef<IAdministrationJournal>> r;
    for (const TEntree* e : tries)
        r.push_back(e->Journal);
    return r;
}

std::string TListeJournauxHttp::GetCle(const std::string& ANom) {
    TEntree* e = Chercher(ANom);
    return e ? e->Cle : std::string();
}

} // namespace qv
