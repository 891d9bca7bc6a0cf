#include "web-server/sessions/VersionsApplicationMobile.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ObjetJSON.h"
#include "CommunProduits/base/Traductions.h"
#include "platform/json/Json.h"

#include <fstream>
#include <iterator>

namespace qv {

std::vector<std::string> ServeursTelechargementParDefaut() {
    return {"https://telechargements.vantrel.invalid", "https://telechargements2.vantrel.invalid"};
}

namespace {

const plateforme::TObjetJson* ObjetMembre(const plateforme::TObjetJson* AObjet, std::string_view ANom) {
    if (!AObjet)
        return nullptr;
    const plateforme::TValeurJson* v = AObjet->Trouver(ANom);
    return v && v->Type() == plateforme::TypeValeurJson::Objet ? static_cast<const plateforme::TObjetJson*>(v)
                                                               : nullptr;
}

// The "version" member of a platform's object, as a version; empty when absent or unreadable.
TypeVersion VersionDe(const plateforme::TObjetJson& APlateforme) {
    TypeVersion r;
    const plateforme::TValeurJson* v = APlateforme.Trouver("version");
    if (v && v->Type() == plateforme::TypeValeurJson::Chaine)
        TypeVersion::TryDepuisChaine(static_cast<const plateforme::TChaineJson*>(v)->Valeur(), r);
    return r;
}


} // namespace

void LireVersionsApplicationMobile(std::string_view ATexte, TypeProduitVantrel AProduit,
                                   typeVersionApplicationMobile& AVersions) {
    std::unique_ptr<plateforme::TValeurJson> valeur;
    const plateforme::TResultatJson r = plateforme::LireJson(ATexte, valeur);
    if (!r.Reussi)
        throw Exception(r.Message);
    if (valeur->Type() != plateforme::TypeValeurJson::Objet)
        return;
    // Two products share one entry.
    const TypeProduitVantrel produit = AProduit == pvRavelle ? pvCastane : AProduit;
    const plateforme::TObjetJson* entree = ObjetMembre(
        ObjetMembre(static_cast<const plateforme::TObjetJson*>(valeur.get()), "applicationMobile"),
        MinusculesAscii(NomProduitVantrel(produit)));
    if (!entree)
        return;
    if (const plateforme::TObjetJson* android = ObjetMembre(entree, "android"))
        AVersions.Android = VersionDe(*android);
    if (const plateforme::TObjetJson* ios = ObjetMembre(entree, "ios"))
        AVersions.IOS = VersionDe(*ios);
}

class TGestionnaireVersionApplicationMobile::TAbonneNotificationsMiseAJour final
    : public TImplemente<TObjetInterfacable, INotifMiseAJourFichier> {
public:
    explicit TAbonneNotificationsMiseAJour(TGestionnaireVersionApplicationMobile& AGestionnaire)
        : FGestionnaire(AGestionnaire) {}
    void SurReponse(const TGuid& AIdentifiant, bool AModifie) override {
        if (AIdentifiant != CIdFichierVersionApplicationMobile)
            return;
        FGestionnaire.Journaliser(std::string("TGestionnaireVersionApplicationMobile (") +
                                  (AModifie ? "True" : "False") + "): " + ChargerChaine(SFluxJSONRecupere));
        if (AModifie || FGestionnaire.UneVersionVide())
            FGestionnaire.LireFichier();
    }
    void SurErreur(const TGuid& AIdentifiant, const std::string& AMessage) override {
        if (AIdentifiant != CIdFichierVersionApplicationMobile)
            return;
        FGestionnaire.Journaliser("TGestionnaireVersionApplicationMobile, " +
                                  ChargerChaine(SErreurMiseAJourVersionApplicationMobile) + " : " + AMessage);
    }

private:
    TGestionnaireVersionApplicationMobile& FGestionnaire;
};

TGestionnaireVersionApplicationMobile::TGestionnaireVersionApplicationMobile(
    TRef<ICustomJournal> AJournal, std::string ADossierDonnees,
    TRef<IGestionnaireMiseAjourFichiers> AGestionnaireMiseAJour, TypeProduitVantrel AProduit,
    std::vector<std::string> AServeursTelechargement)
    : FJournal(std::move(AJournal)), FProduit(AProduit), FGestionnaireMiseAJour(std::move(AGestionnaireMiseAJour)) {
    std::vector<std::string> urls;
    for (const std::string& serveur : AServeursTelechargement)
        urls.push_back(serveur + "/" + CCheminVersionApplicationMobile + "/" + CNomFichierVersionApplicationMobile);
    FGestionnaireMiseAJour->AjouterFichier(CIdFichierVersionApplicationMobile, CNomFichierVersionApplicationMobile,
                                           ADossierDonnees, "", urls, false, false);
    FAbonne = Creer<TAbonneNotificationsMiseAJour>(*this);
    FGestionnaireMiseAJour->Abonner(FAbonne);
    // A damaged copy must not stop the start-up: the next download replaces it.
    try {
        LireFichier();
    } catch (const std::exception& e) {
        Journaliser(std::string("TGestionnaireVersionApplicationMobile.LireFichier : ") + e.what());
    }
}

TGestionnaireVersionApplicationMobile::~TGestionnaireVersionApplicationMobile() {
    if (FGestionnaireMiseAJour && FAbonne)
        FGestionnaireMiseAJour->Desabonner(FAbonne);
}

typeVersionApplicationMobile TGestionnaireVersionApplicationMobile::GetVersionsApplicationMobile() {
    if (UneVersionVide())
        FGestionnaireMiseAJour->MettreAJour(CIdFichierVersionApplicationMobile);
    return FVersions;
}

void TGestionnaireVersionApplicationMobile::LireFichier() {
    const std::string chemin = FGestionnaireMiseAJour->GetCheminAUtiliser(CIdFichierVersionApplicationMobile);
    if (chemin.empty())
        return;
    std::ifstream f(chemin, std::ios::binary);
    const std::string texte((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (texte.empty())
        return;
    LireVersionsApplicationMobile(texte, FProduit, FVersions);
}

void TGestionnaireVersionApplicationMobile::Journaliser(const std::string& AMessage) {
    if (!FJournal)
        return;
    auto o = std::make_unique<TJSONObject>();
    o->AjouterChaine("message", AMessage);
    FJournal->TracerJSON(std::move(o));
}

} // namespace qv
