#include "web-server/project/JournauxServeurHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "web-server/core/EchangeConnexionHttp.h"

#include <filesystem>

namespace qv {

namespace {

std::string Attribut(const char* ANom, std::string_view AValeur) {
    return std::string(" ") + ANom + "=\"" + EchapperTexteXml(AValeur, true) + "\"";
}

std::string Heure(const TypeInstantJournal& AInstant) {
    // "yyyy-mm-ddThh:nn:ss.zzz...": the local time of day.
    return DateJournal(AInstant, CModeDateIso).substr(11, 8);
}

std::string EnteteXml(const std::string& AFeuilleStyle, const std::string& ARacine,
                      const std::string& ABloc) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"" +
           AFeuilleStyle + "\"?>\r\n<" + ARacine + ">\r\n" + ABloc;
}

} // namespace

std::string BlocTraductions(const std::vector<std::pair<std::string, std::string>>& ALibelles) {
    std::string r = "<traduc>";
    for (const auto& [balise, libelle] : ALibelles)
        r += "<" + balise + ">" + libelle + "</" + balise + ">";
    return r + "</traduc>";
}

TJournalHttpXmlStats::TJournalHttpXmlStats(std::string ANom, std::string AModeleFichier, std::string ARacine,
                                           std::string ANomStatistiques, const std::string& AFeuilleStyle,
                                           const std::string& ABlocTraductions, uint32_t ATailleMaxMo,
                                           bool AOptionAdministration)
    : TImplemente(std::move(ANom), std::move(AModeleFichier), CGestionMemoireAutomatique, true,
                  CModeDateAucune, false, ATailleMaxMo, AOptionAdministration),
      FNomStatistiques(std::move(ANomStatistiques)) {
    SetEntete(EnteteXml(AFeuilleStyle, ARacine, ABlocTraductions));
}

std::vector<std::string> TJournalHttpXmlStats::FichiersDuJour(const std::string&, int32_t ADeltaJour) {
    TypeInstantJournal instant = Maintenant();
    instant.UtcMillisecondes -= static_cast<int64_t>(ADeltaJour) * 86400000;
    const std::string chemin = CheminFichier(PartieDateeJournal(instant, true));
    std::error_code ec;
    if (std::filesystem::is_regular_file(chemin, ec))
        return {chemin};
    return {};
}

TJournalHttpEvenementsStats::TJournalHttpEvenementsStats(std::string ANom, std::string AModeleFichier,
                                                         const std::string& ABlocTraductions,
                                                         std::string ANomStatistiques, uint32_t ATailleMaxMo,
                                                         bool AOptionAdministration)
    : TImplemente(ANom, std::move(AModeleFichier), ANom, std::move(ANomStatistiques),
                  "Journaux/" + ANom + ".xsl", ABlocTraductions, ATailleMaxMo, AOptionAdministration) {}

bool TJournalHttpEvenementsStats::AccepteEvenement(const TEvenementHttp& AEvenement) {
    return AEvenement.Genre() == GEH_Reponse &&
           !static_cast<const TEvenementConnexion&>(AEvenement).Connexion().GetSuiviConnexion().IgnorerSuivi;
}

void TJournalHttpEvenementsStats::EnregistrerEvenement(const TEvenementHttp& AEvenement) {
    TEchangeConnexionHttp& e = static_cast<const TEvenementConnexion&>(AEvenement).Connexion();
    const TSuiviConnexionHttp& suivi = e.GetSuiviConnexion();
    std::string ligne = "<E" + Attribut("H", Heure(Maintenant())) + Attribut("IP", e.GetAdresseClient()) +
                        Attribut("M", e.GetNomVerbe()) + Attribut("URI", e.GetCheminUrl()) +
                        Attribut("S", std::to_string(e.GetStatut())) + Attribut("X", e.GetXForwardedFor()) +
                        Attribut("NS", std::to_string(suivi.NumeroSession)) +
                        Attribut("NO", std::to_string(suivi.NumeroOrdre)) + Attribut("A", suivi.NomAppel) +
                        Attribut("ERR", suivi.Erreur) + Attribut("E", suivi.MessageException) + "/>";
    Tracer(ligne);
}

TJournalTriggerDocument::TJournalTriggerDocument(std::string ANom, std::string AModeleFichier,
                                                 const std::string& ABlocTraductions, uint32_t ATailleMaxMo,
                                                 bool AOptionAdministration)
    : TImplemente(ANom, std::move(AModeleFichier), ANom, "", "Journaux/" + ANom + ".xsl", ABlocTraductions,
                  ATailleMaxMo, AOptionAdministration) {}

void TJournalTriggerDocument::TracerDeclenchement(const std::string& AEtape, TEchangeServeurHttp& AEchange) {
    if (GetNiveau() == 0)
        return;
    auto* e = dynamic_cast<TEchangeConnexionHttp*>(&AEchange);
    Tracer("<T" + Attribut("H", Heure(Maintenant())) +
           Attribut("IP", e ? e->GetAdresseClient() : std::string()) +
           Attribut("M", e ? e->GetNomVerbe() : std::string()) + Attribut("D", AEtape) + "/>");
}

TTraceHttpCommun::TTraceHttpCommun(std::string ANom, std::string AModeleFichier, uint32_t ATailleMaxMo,
                                   bool AOptionAdministration)
    : TImplemente(std::move(ANom), std::move(AModeleFichier), CGestionMemoireAutomatique, true, CModeDateIso,
                  false, ATailleMaxMo, AOptionAdministration) {}

bool TTraceHttpCommun::AccepteEvenement(const TEvenementHttp& AEvenement) {
    return AEvenement.Genre() == GEH_EnteteRequete || AEvenement.Genre() == GEH_Reponse;
}

void TTraceHttpCommun::EnregistrerEvenement(const TEvenementHttp& AEvenement) {
    TEchangeConnexionHttp& e = static_cast<const TEvenementConnexion&>(AEvenement).Connexion();
    if (AEvenement.Genre() == GEH_EnteteRequete)
        Tracer("[" + std::to_string(e.GetNumero()) + "] " + e.GetAdresseClient() + " " + e.GetNomVerbe() +
               " " + e.GetCheminUrl());
    else
        Tracer("[" + std::to_string(e.GetNumero()) + "] " + std::to_string(e.GetStatut()) + " " +
               static_cast<const TEnvoiReponseHttp&>(AEvenement).Entete());
}

} // namespace qv
