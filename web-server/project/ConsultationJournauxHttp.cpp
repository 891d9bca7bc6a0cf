#include "web-server/project/ConsultationJournauxHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/EncodageUrl.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Format.h"
#include "web-server/core/EchangeConnexionHttp.h"

#include <filesystem>

namespace qv {

std::vector<TRef<ITraitementRequeteHttp>> TypeJournauxServeur::GetTraitements() const {
    std::vector<TRef<ITraitementRequeteHttp>> r;
    for (const TRef<ITraitementRequeteHttp>* t : {&TraitementConnexionEnCours, &TraitementBlackListEnCours,
                                                  &TraitementTest, &TraitementDiagnosticCAS})
        if (*t)
            r.push_back(*t);
    return r;
}

void TypeJournauxServeur::LibererTraitements() {
    TraitementConnexionEnCours = nullptr;
    TraitementBlackListEnCours = nullptr;
    TraitementTest = nullptr;
    TraitementDiagnosticCAS = nullptr;
}

bool EstNomFichierSimple(const std::string& ANom) {
    if (ANom.empty() || ANom == "." || ANom == "..")
        return false;
    for (unsigned char c : ANom)
        if (c <= 0x20 || c >= 0x7F ||
            std::string_view("?*,\"~/\\<>:|").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    return true;
}

namespace {

std::string SansExtension(const std::string& ANom) {
    const size_t p = ANom.rfind('.');
    return p == std::string::npos ? ANom : ANom.substr(0, p);
}

} // namespace

TTraitementRequeteConsultationJournalHttp::TTraitementRequeteConsultationJournalHttp() {
    SetBlocsIpAutorises(BlocsIpBouclage());
}

void TTraitementRequeteConsultationJournalHttp::AjouterServeur(const std::string& AId,
                                                               TRef<IListeJournauxHttp> AListeJournaux,
                                                               TRef<ITraitementRequeteHttp> AConnexionEnCours,
                                                               TRef<ITraitementRequeteHttp> ABlackListEnCours,
                                                               TRef<ITraitementRequeteHttp> ATest,
                                                               TRef<ITraitementRequeteHttp> ADiagnosticCAS) {
    FServeurs.push_back({AId, std::move(AListeJournaux), std::move(AConnexionEnCours),
                         std::move(ABlackListEnCours), std::move(ATest), std::move(ADiagnosticCAS)});
}

void TTraitementRequeteConsultationJournalHttp::LibererTraitementsServeurs() {
    while (!FServeurs.empty()) {
        FServeurs.back().LibererTraitements();
        FServeurs.pop_back();
    }
}

const TypeJournauxServeur*
TTraitementRequeteConsultationJournalHttp::ChercherServeur(const std::string& AId) const {
    if (AId.empty())
        return nullptr;
    for (const TypeJournauxServeur& s : FServeurs)
        if (MinusculesAscii(s.Id) == MinusculesAscii(AId))
            return &s;
    return nullptr;
}

TRef<IAdministrationJournal>
TTraitementRequeteConsultationJournalHttp::ChercherJournal(const std::string& AId,
                                                           const std::string& ANom) const {
    const TypeJournauxServeur* s = ChercherServeur(AId);
    if (!s || !s->ListeJournaux || ANom.empty())
        return {};
    return s->ListeJournaux->GetJournal(ANom);
}

void TTraitementRequeteConsultationJournalHttp::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    if (FServeurs.empty()) {
        AEchange.RepondreNonTrouve();
        return;
    }
    const std::string j = AEchange.GetParametreRequete("j");
    const std::string n = AEchange.GetParametreRequete("n");
    const std::string a = AEchange.GetParametreRequete("a");
    const std::string d = AEchange.GetParametreRequete("d");
    const std::string chemin = AEchange.GetCheminUrl();
    const TypeJournauxServeur* serveur = ChercherServeur(j);
    TRef<IAdministrationJournal> journal = ChercherJournal(j, n);

    if (!a.empty() && journal && journal->GetOptionAdministration()) {
        if (a == "activer" || a == "desactiver") {
            journal->Activer(a == "activer" ? 1 : 0);
            serveur->ListeJournaux->SauverEtat(n);
        } else if (a == "effacer") {
            if (EstNomFichierSimple(d))
                journal->SupprimerFichier(d);
        } else {
            AEchange.RepondreNonAcceptable();
            return;
        }
    }
    if (n.empty() || (journal && !a.empty() && a != "effacer")) {
        AEchange.SetTexteReponse(PageResume(chemin));
        return;
    }
    FNomJournal = n;
    FIdServeur = j;
    if (!d.empty() && a != "effacer") {
        RepondreFichier(AEchange);
        AEchange.SetCharset("UTF-8");
    } else if (!journal) {
        AEchange.SetStatut(404, "");
    } else {
        AEchange.SetTexteReponse(PageFichiers(chemin, j, n, *journal));
    }
}

std::string TTraitementRequeteConsultationJournalHttp::PageResume(const std::string& AChemin) const {
    std::string r;
    for (const TypeJournauxServeur& s : FServeurs) {
        if (FServeurs.size() > 1)
            r += Formater("<B>Serveur - %s : </B><BR>", {s.Id});
        const std::vector<TRef<IAdministrationJournal>> journaux =
            s.ListeJournaux ? s.ListeJournaux->Lister() : std::vector<TRef<IAdministrationJournal>>();
        if (journaux.empty()) {
            r += SAucunJournalTrouve;
            continue;
        }
        const std::string id = EncoderParametreUrl(s.Id);
        r += "<B>Journaux disponibles : </B><BR><table style=\"border:none\">";
        for (const TRef<IAdministrationJournal>& journal : journaux) {
            const std::string nom = journal->GetNom();
            const std::string nomUrl = EncoderParametreUrl(nom);
            const bool actif = journal->GetNiveau() != 0;
            r += "<tr>";
            r += Formater("<td><a href=%0:s?j=%1:s&n=%2:s><B>%3:s</B></a></td>", {AChemin, id, nomUrl, nom});
            r += actif ? std::string("<td>") + SJournalActive + "</td>"
                       : std::string("<td style=\"color:gray\">") + SJournalDesactive + "</td>";
            if (journal->GetOptionAdministration()) {
                r += "<td> ";
                r += Formater(actif ? "<a href=%0:s?j=%1:s&n=%2:s&a=desactiver>Désactiver</a>"
                                    : "<a href=%0:s?j=%1:s&n=%2:s&a=activer>Activer</a>",
                              {AChemin, id, nomUrl});
                r += "<span style=\"font-size:0.7em\">";
                if (s.ListeJournaux->GetCle(nom).empty())
                    r += " (non sauvegardé)";
                r += "</span></td>";
            }
            r += "</tr>";
        }
        r += "</table><BR>";
        if (!s.TraitementConnexionEnCours && !s.TraitementBlackListEnCours)
            continue;
        r += "<B>Pages disponibles : </B><BR>";
        const auto lien = [&r](const std::string& AHref, const char* ALibelle) {
            r += Formater("- <a href=\"%s\" target=\"_blank\"><b>%s</b></a><br>", {AHref, ALibelle});
        };
        if (s.TraitementConnexionEnCours)
            lien("ConnexionEnCours" + s.Id + ".html", "Connexions en cours");
        if (s.TraitementBlackListEnCours)
            lien("BlacklistEnCours" + s.Id + ".html", "Blacklist en cours");
        if (s.TraitementTest)
            lien("Test" + s.Id + ".html?detail=1", "Informations");
        if (s.TraitementConnexionEnCours) {
            lien("Journaux/Stat.html?j=" + s.Id, "Statistiques navigateurs");
            lien("Journaux/Analyse.html?j=" + s.Id, "Analyse connexion");
        }
        if (s.TraitementDiagnosticCAS)
            lien("diagnosticCAS" + s.Id + ".xml", "diagnostic CAS");
        r += "<BR>";
    }
    return r;
}

std::string TTraitementRequeteConsultationJournalHttp::PageFichiers(const std::string& AChemin,
                                                                    const std::string& AId,
                                                                    const std::string& ANom,
                                                                    IAdministrationJournal& AJournal) const {
    std::string r = "<B>" + ANom + "</B><BR>";
    const std::string id = EncoderParametreUrl(AId);
    const std::string nom = EncoderParametreUrl(ANom);
    bool aucun = true;
    for (const TypeInfosFichier& f : AJournal.ListerFichiers()) {
        const std::string d = SansExtension(f.Nom);
        if (!EstNomFichierSimple(d))
            continue;
        const long long ko = f.Taille / 1024;
        // The dated name sits between two formatted texts: it is never read for directives.
        r += Formater("- <a href=%0:s?j=%1:s&n=%2:s&d=%3:s>log du ", {AChemin, id, nom, d});
        r += d;
        r += Formater(
            AJournal.GetOptionAdministration()
                ? "</a> (%4:d Ko) (<a href=%0:s?j=%1:s&n=%2:s&a=effacer&d=%3:s>effacer</a> ce log)<BR>"
                : "</a> (%4:d Ko)<BR>",
            {AChemin, id, nom, d, ko});
        aucun = false;
    }
    if (aucun)
        r += SAucunFichierTrouve;
    r += Formater("<BR><a href=%0:s>Revenir aux journaux</a>", {AChemin});
    return r;
}

std::string TTraitementRequeteConsultationJournalHttp::TypeMimePourExtension(const std::string&) {
    TRef<IAdministrationJournal> journal = ChercherJournal(FIdServeur, FNomJournal);
    return journal ? journal->TypeMime() : std::string();
}

std::unique_ptr<TFlux>
TTraitementRequeteConsultationJournalHttp::OuvrirContenu(TEchangeConnexionHttp& AEchange, TDateTime& ADate,
                                                         std::string& ANomFichier) {
    TRef<IAdministrationJournal> journal = ChercherJournal(FIdServeur, FNomJournal);
    const std::string d = AEchange.GetParametreRequete("d");
    if (!journal || !EstNomFichierSimple(d))
        return nullptr;
    std::error_code ec;
    const std::string chemin = std::filesystem::absolute(journal->CheminFichier(d), ec).string();
    if (ec || !std::filesystem::is_regular_file(chemin, ec))
        return nullptr;
    try {
        return OuvrirFichierDisque(AEchange, chemin, ADate, ANomFichier);
    } catch (const std::exception&) {
        // Gone between the check and the opening.
        return nullptr;
    }
}

} // namespace qv
