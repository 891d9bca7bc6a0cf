#include "web-server/sessions/InformationsDynamiques.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/CollationIcu.h"
#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/security/Hachage.h"
#include "platform/xml/Xml.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace qv {

using plateforme::TDocumentXml;
using plateforme::TNoeudXml;

namespace {

constexpr double CSecondesParJour = 86400.0;



void JournaliserCourante(IJournalException* AJournal, std::string_view AContexte) {
    if (!AJournal)
        return;
    try {
        throw;
    } catch (const std::exception& e) {
        AJournal->JournaliserException(e, AContexte);
    } catch (...) {
        AJournal->JournaliserMessage(AContexte, "exception inconnue");
    }
}

std::string TexteCData(const TNoeudXml& ANoeud) {
    for (TNoeudXml n = ANoeud.PremierEnfant(); n; n = n.Suivant())
        if (n.Type() == plateforme::TypeNoeudXml::CData)
            return n.Texte();
    return {};
}

} // namespace

TypeIdLangue LanguePrimaireDeNomLocale(std::string_view ANomLocale) {
    // The system's table read once: the language subtag of each primary language's main locale.
    static const std::map<std::string, TypeIdLangue> table = [] {
        std::map<std::string, TypeIdLangue> t;
        for (TypeIdLangue p = 1; p < 0x400; ++p) {
            try {
                const std::string nom = NomLocaleDeLcid(0x0400u | p);
                if (!nom.empty())
                    t.emplace(MinusculesAscii(nom.substr(0, nom.find('-'))), p);
            } catch (const std::exception&) {
            }
        }
        return t;
    }();
    const std::string langue = MinusculesAscii(std::string(ANomLocale.substr(0, ANomLocale.find_first_of("-_"))));
    auto i = table.find(langue);
    return i != table.end() ? i->second : 0;
}

std::string DocumentDemandeInfosDynamiques(const TypeParametresInfosDynamiques& AParametres,
                                           const std::string& AIdGeneration) {
    TDocumentXml doc;
    TNoeudXml racine = doc.CreerRacine("root");
    racine.DefinirAttribut("version", "1.0");
    if (!AIdGeneration.empty())
        racine.DefinirAttribut("idgeneration", AIdGeneration);
    racine.AjouterElement("idclient").DefinirTexte(AParametres.IdClient);
    racine.AjouterElement("distribution").DefinirTexte(AParametres.Distribution);
    racine.AjouterElement("produit").DefinirTexte(AParametres.Produit);
    TNoeudXml version = racine.AjouterElement("TypeVersion");
    for (uint32_t n : AParametres.Version)
        version.AjouterElement("Numero").DefinirTexte(std::to_string(n));
    return doc.Enregistrer();
}

// --- The scheduled task --------------------------------------------------------------------------

class TTacheMiseAJourInfosDyn final : public TTachePlanifiee {
public:
    TTacheMiseAJourInfosDyn(TInfosDynamiquesEspaces& AInfos, TLectureDateHeure AMaintenant)
        : TTachePlanifiee(false, dsiBouclePrincApp, AMaintenant), FInfos(AInfos) {}
    void Executer() override { FInfos.MettreAJour(false); }

private:
    TInfosDynamiquesEspaces& FInfos;
};

// --- Messages and read marks ---------------------------------------------------------------------

TInfosDynamiquesEspaces::TInfosDynamiquesEspaces(std::string ADossierDonnees, TRef<IJournalException> AJournalException,
                                                 TSessionClientsHttp* ASessionsHttp,
                                                 TypeParametresInfosDynamiques AParametres,
                                                 int32_t ANombreSecondeEntreMiseAJour,
                                                 int32_t ANombreSecondeEntreEcriture, TLectureDateHeure AMaintenant)
    : FDossierDonnees(std::move(ADossierDonnees)), FJournalException(std::move(AJournalException)),
      FSessionsHttp(ASessionsHttp), FParametres(std::move(AParametres)), FMaintenant(AMaintenant),
      FNombreSecondeEntreMiseAJour(ANombreSecondeEntreMiseAJour) {
    TRef<TTacheMiseAJourInfosDyn> tache = Creer<TTacheMiseAJourInfosDyn>(*this, AMaintenant);
    tache->SetPeriode(ANombreSecondeEntreEcriture / CSecondesParJour);
    tache->SetDateDebut(FMaintenant());
    tache->SetActif(true);
    FTachePlanifiee = tache;
    LireMemorisationLecture();
    LireFichierInfosDynamiques();
}

namespace {

class TExtensionInfosDynamiques final : public TImplemente<TObjetInterfacable, IInfosDynamiquesEspaces> {
public:
    explicit TExtensionInfosDynamiques(TInfosDynamiquesEspaces* AInfos) : FInfos(AInfos) {}
    TInfosDynamiquesEspaces* InfosDynamiques() override { return FInfos; }

private:
    TInfosDynamiquesEspaces* FInfos;
};

} // namespace

void TInfosDynamiquesEspaces::EnregistrerDansBase(TDictionnaireExtensions* AExtensionsBase) {
    if (!AExtensionsBase)
        return;
    FExtensionsBase = AExtensionsBase;
    FExtension = Creer<TExtensionInfosDynamiques>(this);
    FExtensionsBase->Ajouter(FExtension);
}

TInfosDynamiquesEspaces* TInfosDynamiquesEspaces::DeBase(TDictionnaireExtensions* AExtensionsBase) {
    TRef<IInfosDynamiquesEspaces> e;
    return AExtensionsBase && AExtensionsBase->TryGet(e) && e ? e->InfosDynamiques() : nullptr;
}

TInfosDynamiquesEspaces::~TInfosDynamiquesEspaces() {
    if (FExtensionsBase)
        FExtensionsBase->SupprimerExtensionParInstance(FExtension.Get());
    if (FTachePlanifiee)
        FTachePlanifiee->SetActif(false);
    if (FServiceMiseAjourInfosDyn)
        FServiceMiseAjourInfosDyn->Detacher();
    if (FMemorisationAEcrire)
        EcrireMemorisationLecture();
}

std::string TInfosDynamiquesEspaces::GetNomFichierInfosDyn(const std::string& ADossierDonnees) {
    return (std::filesystem::path(ADossierDonnees) / "InfosDyn.xml").string();
}

std::string TInfosDynamiquesEspaces::GetNomFichierMemorisationLecture(const std::string& ADossierDonnees) {
    return (std::filesystem::path(ADossierDonnees) / "InfosDynMemorisationLecture.bin").string();
}

std::vector<TypeInfoDynamique> TInfosDynamiquesEspaces::GetInformations(const std::string& AEspace,
                                                                         uint32_t AIdent) const {
    std::vector<TypeInfoDynamique> r;
    auto infos = FInfosDynamiques.find(MinusculesAscii(AEspace));
    if (infos == FInfosDynamiques.end())
        return r;
    const std::vector<TypeMemorisationLecture>* lectures = nullptr;
    if (auto l = FMemorisationLecture.find(AEspace); l != FMemorisationLecture.end())
        lectures = &l->second;
    for (const TypeInfoDynamique& info : infos->second) {
        if (lectures && std::any_of(lectures->begin(), lectures->end(), [&](const TypeMemorisationLecture& m) {
                return m.Identifiant == info.Identifiant && m.Utilisateurs.count(AIdent) != 0;
            }))
            continue;
        TypeInfoDynamique choisie{info.Identifiant, {}};
        if (!info.Traductions.empty()) {
            const TypeTraduction* t = &info.Traductions.front();
            if (info.Traductions.size() > 1) {
                const std::vector<TypeIdLangue>& langues = LanguesPrefereesAvecRepli();
                auto trouvee = std::find_if(langues.begin(), langues.end(), [&](TypeIdLangue l) {
                    return std::any_of(info.Traductions.begin(), info.Traductions.end(),
                                       [&](const TypeTraduction& x) { return x.LangID == l; });
                });
                if (trouvee != langues.end())
                    t = &*std::find_if(info.Traductions.begin(), info.Traductions.end(),
                                       [&](const TypeTraduction& x) { return x.LangID == *trouvee; });
            }
            choisie.Traductions.push_back(*t);
        }
        r.push_back(std::move(choisie));
    }
    return r;
}

void TInfosDynamiquesEspaces::MarquerLu(const std::string& AEspace, uint32_t AIdent,
                                        const std::vector<std::string>& AIdentifiants) {
    std::vector<TypeMemorisationLecture>& lectures = FMemorisationLecture[AEspace];
    for (const std::string& id : AIdentifiants) {
        auto m = std::find_if(lectures.begin(), lectures.end(),
                              [&](const TypeMemorisationLecture& x) { return x.Identifiant == id; });
        if (m != lectures.end())
            m->Utilisateurs.insert(AIdent);
        else
            lectures.push_back({id, {AIdent}});
    }
    FMemorisationAEcrire = true;
}

void TInfosDynamiquesEspaces::TraiterNouvellesInfosDynamiques(const std::vector<uint8_t>& AXml, bool ASauver) {
    const char* contexte = "TInfosDynamiquesEspaces.TraiterNouvellesInfosDynamiques";
    TDocumentXml doc;
    if (!doc.Charger(AXml).Reussi || !doc.Racine()) {
        if (FJournalException)
            FJournalException->JournaliserMessage(contexte, "xml invalide");
        return;
    }
    try {
        if (ASauver) {
            const std::string nom = GetNomFichierInfosDyn(FDossierDonnees);
            const std::string provisoire = nom + ".tmp";
            {
                std::ofstream f(provisoire, std::ios::binary | std::ios::trunc);
                f.write(reinterpret_cast<const char*>(AXml.data()), static_cast<std::streamsize>(AXml.size()));
                if (!f.flush())
                    throw EInOutError("Écriture impossible : " + provisoire);
            }
            std::filesystem::rename(provisoire, nom);
        }
        FIdGeneration = doc.Racine().Attribut("idgeneration");
        std::vector<TNoeudXml> noeuds;
        doc.Selectionner("//informationdyn", noeuds);
        std::set<std::string> identifiants;
        for (const TNoeudXml& n : noeuds)
            identifiants.insert(n.Attribut("identifiant"));
        for (auto e = FMemorisationLecture.begin(); e != FMemorisationLecture.end();) {
            std::erase_if(e->second, [&](const TypeMemorisationLecture& m) { return !identifiants.count(m.Identifiant); });
            e = e->second.empty() ? FMemorisationLecture.erase(e) : std::next(e);
        }
        EcrireMemorisationLecture();
        FInfosDynamiques.clear();
        for (const TNoeudXml& n : noeuds) {
            TypeInfoDynamique info{n.Attribut("identifiant"), {}};
            for (const TNoeudXml& l : n.Elements())
                if (l.Nom() == "langue")
                    info.Traductions.push_back({LanguePrimaireDeNomLocale(l.Attribut("langid")), TexteCData(l)});
            FInfosDynamiques[MinusculesAscii(n.Attribut("profil"))].push_back(std::move(info));
        }
    } catch (...) {
        JournaliserCourante(FJournalException.Get(), contexte);
    }
}

void TInfosDynamiquesEspaces::LireMemorisationLecture() {
    const std::string nom = GetNomFichierMemorisationLecture(FDossierDonnees);
    if (!std::filesystem::exists(nom))
        return;
    try {
        std::ifstream f(nom, std::ios::binary);
        std::vector<uint8_t> octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        TFluxMemoire flux(std::move(octets));
        TBinaryFormatter formateur(TEncodage::UTF8(), &flux);
        std::unordered_map<std::string, std::vector<TypeMemorisationLecture>> lu;
        while (flux.Restants() && formateur.LireSiEgal("Espace")) {
            const std::string espace = formateur.LireString();
            const int32_t nombre = formateur.LireInteger();
            if (nombre < 0)
                throw EReadError("Erreur de lecture du flux");
            std::vector<TypeMemorisationLecture>& entrees = lu[espace];
            for (int32_t i = 0; i < nombre; ++i) {
                TypeMemorisationLecture m;
                m.Identifiant = formateur.LireString();
                const std::vector<uint32_t> u = formateur.LireCardinals();
                m.Utilisateurs.insert(u.begin(), u.end());
                entrees.push_back(std::move(m));
            }
        }
        FMemorisationLecture = std::move(lu);
    } catch (...) {
        FMemorisationLecture.clear();
        JournaliserCourante(FJournalException.Get(), "TInfosDynamiquesEspaces.LireMemorisationLecture");
    }
}

void TInfosDynamiquesEspaces::EcrireMemorisationLecture() {
    try {
        TFluxMemoire flux;
        {
            TBinaryFormatter formateur(TEncodage::UTF8(), &flux);
            for (const auto& [espace, entrees] : FMemorisationLecture) {
                formateur.EcrireString("Espace");
                formateur.EcrireString(espace);
                formateur.EcrireInteger(static_cast<int32_t>(entrees.size()));
                for (const TypeMemorisationLecture& m : entrees) {
                    formateur.EcrireString(m.Identifiant);
                    const std::vector<uint32_t> u(m.Utilisateurs.begin(), m.Utilisateurs.end());
                    formateur.EcrireCardinals(u);
                }
            }
        }
        const std::string nom = GetNomFichierMemorisationLecture(FDossierDonnees);
        const std::string provisoire = nom + ".tmp";
        {
            std::ofstream f(provisoire, std::ios::binary | std::ios::trunc);
            const auto o = flux.Octets();
            f.write(reinterpret_cast<const char*>(o.data()), static_cast<std::streamsize>(o.size()));
            if (!f.flush())
                throw EInOutError("Écriture impossible : " + provisoire);
        }
        std::filesystem::rename(provisoire, nom);
        FMemorisationAEcrire = false;
    } catch (...) {
        JournaliserCourante(FJournalException.Get(), "TInfosDynamiquesEspaces.EcrireMemorisationLecture");
    }
}

void TInfosDynamiquesEspaces::LireFichierInfosDynamiques() {
    const std::string nom = GetNomFichierInfosDyn(FDossierDonnees);
    try {
        if (!std::filesystem::exists(nom))
            return;
        std::ifstream f(nom, std::ios::binary);
        const std::vector<uint8_t> octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        TraiterNouvellesInfosDynamiques(octets, false);
    } catch (...) {
        JournaliserCourante(FJournalException.Get(), "TInfosDynamiquesEspaces.LireFichierInfosDynamiques");
    }
}

void TInfosDynamiquesEspaces::MettreAJour(bool AForcer) {
    if (FMemorisationAEcrire)
        EcrireMemorisationLecture();
    const TDateTime maintenant = FMaintenant();
    if (AForcer || (maintenant - FDateDerniereMiseAjour) * CSecondesParJour > FNombreSecondeEntreMiseAJour) {
        FDateDerniereMiseAjour = maintenant;
        LancerMiseAJour();
    }
}

void TInfosDynamiquesEspaces::LancerMiseAJour() {
    if (!FSessionsHttp || FParametres.Url.empty())
        return;
    const std::string& id = FParametres.IdClient;
    if (FLogin.ValeurOffusquee.Longueur() == 0 || FLogin.ValeurEnClair() != id) {
        FLogin = TypeLoginOffusque::Create(id);
        FMotDePasse = TypeMotDePasseOffusque::Create(OctetsVersHexa(HacherChaineSHA256(id + FParametres.SecretService)));
    }
    // A new update does not wait for the previous one: that one's answer is still taken.
    TRef<TServiceMiseAJourInfosDyn> service = Creer<TServiceMiseAJourInfosDyn>(
        *FSessionsHttp, this, FJournalException, FParametres, FIdGeneration, FLogin, FMotDePasse);
    FServiceMiseAjourInfosDyn = service;
    service->Lancer();
}

// --- The request ---------------------------------------------------------------------------------

TServiceMiseAJourInfosDyn::TServiceMiseAJourInfosDyn(TSessionClientsHttp& ASessionsHttp,
                                                     TInfosDynamiquesEspaces* AProprietaire,
                                                     TRef<IJournalException> AJournalException,
                                                     TypeParametresInfosDynamiques AParametres,
                                                     std::string AIdGeneration, TypeLoginOffusque ALogin,
                                                     TypeMotDePasseOffusque AMotDePasse)
    : FSessionsHttp(ASessionsHttp), FProprietaire(AProprietaire), FJournalException(std::move(AJournalException)),
      FParametres(std::move(AParametres)), FIdGeneration(std::move(AIdGeneration)), FLogin(std::move(ALogin)),
      FMotDePasse(std::move(AMotDePasse)) {}

void TServiceMiseAJourInfosDyn::Lancer() {
    const std::string identite = FLogin.ValeurEnClair() + ":" + FMotDePasse.ValeurEnClair();
    const std::string entetes =
        "Authorization: Basic " +
        EncoderBase64(std::span(reinterpret_cast<const uint8_t*>(identite.data()), identite.size()), false) +
        "\r\nContent-Type: text/xml; charset=\"utf-8\"";
    const std::string corps = DocumentDemandeInfosDynamiques(FParametres, FIdGeneration);
    LancerRequeteHttp(FSessionsHttp, FParametres.Url, "POST", entetes, std::vector<uint8_t>(corps.begin(), corps.end()),
                      {}, cResolveTimeoutAccesSite, cConnectTimeoutAccesSite, cSendTimeoutAccesSite,
                      cReceiveTimeoutAccesSite);
}

void TServiceMiseAJourInfosDyn::GererFinRequeteHttp(const std::vector<uint8_t>& AReponse, const std::string&,
                                                    const TypeEntetesReponse&, std::exception_ptr AException) {
    // Keeps this object alive while its owner lets go of it.
    TRef<IServiceMiseAjourInfosDyn> moi(this);
    if (FProprietaire && FProprietaire->FServiceMiseAjourInfosDyn.Get() == this)
        FProprietaire->FServiceMiseAjourInfosDyn = nullptr;
    if (AException) {
        try {
            std::rethrow_exception(AException);
        } catch (...) {
            JournaliserCourante(FJournalException.Get(), "TServiceMiseAJourInfosDyn.GererFinRequeteHttp");
        }
        return;
    }
    if (FProprietaire && !AReponse.empty())
        FProprietaire->TraiterNouvellesInfosDynamiques(AReponse, true);
}

} // namespace qv
