#include "web-server/project/FichiersExternesPublies.h"

#include "CommunProduits/base/CollationIcu.h"
#include "CommunProduits/base/Exceptions.h"
#include "web-server/core/TexteHttp.h"

#include <set>

namespace qv {

namespace {

std::string CheminDe(const TXiFichierExterne& ATable, uint32_t ANumero) {
    TypeFichierExterne f;
    return ATable.LireArticle(ANumero, f) ? f.CheminRelatif_ : std::string();
}

// The kinds present, in increasing order.
std::vector<uint32_t> GenresPresents(const TXiFichierExterne& ATable) {
    std::set<uint32_t> genres;
    for (uint32_t n : ATable.Numeros())
        genres.insert(ATable.GetGenre(n));
    return {genres.begin(), genres.end()};
}

} // namespace

// ---- The manager ----

TGestionnaireFichiersPubliesPontrel::TGestionnaireFichiersPubliesPontrel(bool AStopperSynchronisationAvantLectureDonnees)
    : FStopperSynchronisationAvantLectureDonnees(AStopperSynchronisationAvantLectureDonnees) {}

TGestionnaireFichiersPubliesPontrel::~TGestionnaireFichiersPubliesPontrel() {
    // A base that outlives the manager must not call it back.
    Detacher();
}

std::string TGestionnaireFichiersPubliesPontrel::TransformerUrl(const std::string& aUrl) const {
    std::string r = http::RemplacerTout(http::RemplacerTout(aUrl, "/FichiersExternes", ""), "\\", "/");
    r = MinusculesLocaleUtilisateur(r);
    if (!r.empty() && r.front() == '/')
        r.erase(0, 1);
    return r;
}

void TGestionnaireFichiersPubliesPontrel::Tracer(const std::string& ALigne) {
    if (FJournal)
        FJournal->Tracer(ALigne);
}

void TGestionnaireFichiersPubliesPontrel::AffecterBase(TZezBase* AZezBase) {
    Detacher();
    FZezBase = AZezBase;
    if (!FZezBase)
        return;
    FTableFichierExterne = FZezBase->GetBaseXi() ? FZezBase->GetBaseXi()->GetXi<TXiFichierExterne>() : nullptr;
    if (FTableFichierExterne)
        FZezBase->GetBaseXi()->Publisher().AbonnerXi(
            CallbackNotificationXi<&TGestionnaireFichiersPubliesPontrel::OnChangeFichiersExternes>(this),
            FTableFichierExterne);
    FZezBase->GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Abonner({&SurEvenementBase, this});
}

void TGestionnaireFichiersPubliesPontrel::Detacher() {
    if (!FZezBase)
        return;
    if (FTableFichierExterne && FZezBase->GetBaseXi())
        FZezBase->GetBaseXi()->Publisher().DesabonnerXi(
            CallbackNotificationXi<&TGestionnaireFichiersPubliesPontrel::OnChangeFichiersExternes>(this),
            FTableFichierExterne);
    FZezBase->GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Desabonner({&SurEvenementBase, this});
    FZezBase = nullptr;
    FTableFichierExterne = nullptr;
}

void TGestionnaireFichiersPubliesPontrel::AjouterFichierExterne(uint32_t aNumFichierExterne) {
    if (!FTableFichierExterne || !FTableFichierExterne->ArticleExiste(aNumFichierExterne))
        return;
    const std::string chemin = CheminDe(*FTableFichierExterne, aNumFichierExterne);
    const std::string url = TransformerUrl(chemin);
    if (FFichiers.contains(url))
        throw EListError(SDoublonsNonAutorises);
    FFichiers.emplace(url, TRef<TInfosPublicationFichierServeurHttp>(Creer<TInfosPublicationFichierExterne>(
                               aNumFichierExterne, chemin, FTableFichierExterne->GetChecksum(aNumFichierExterne))
                                                                         .Get()));
    Tracer("AjouterFichierExterne> " + url);
}

void TGestionnaireFichiersPubliesPontrel::EnleverFichierExterne(uint32_t aNumFichierExterne) {
    if (!FTableFichierExterne)
        return;
    const std::string url = TransformerUrl(CheminDe(*FTableFichierExterne, aNumFichierExterne));
    FFichiers.erase(url);
    Tracer("EnleverFichierExterne> " + url);
}

TRef<TInfosPublicationFichierExterne>
TGestionnaireFichiersPubliesPontrel::GetInfosPublicationFichierExterne(uint32_t aNumFichierExterne) const {
    if (!FTableFichierExterne)
        return {};
    const auto it = FFichiers.find(TransformerUrl(CheminDe(*FTableFichierExterne, aNumFichierExterne)));
    if (it == FFichiers.end())
        return {};
    return TRef<TInfosPublicationFichierExterne>(dynamic_cast<TInfosPublicationFichierExterne*>(it->second.Get()));
}

void TGestionnaireFichiersPubliesPontrel::OnChangeFichiersExternes(const TypeOperationXi& AOperation) {
    switch (AOperation.Operation) {
    case cNotifApresCreation:
    case cNotifApresModification:
        for (uint32_t n : AOperation.Numeros)
            AjouterFichierExterne(n);
        break;
    // A modified file is withdrawn under its old path before it comes back under the new one.
    case cNotifAvantModification:
    case cNotifAvantSuppression:
        for (uint32_t n : AOperation.Numeros)
            EnleverFichierExterne(n);
        break;
    default:
        break;
    }
}

void TGestionnaireFichiersPubliesPontrel::SurEvenementBase(void* AObjet, TZezBase* ABase, TypeEvenementZezBase AEvenement) {
    static_cast<TGestionnaireFichiersPubliesPontrel*>(AObjet)->EvenementBase(ABase, AEvenement);
}

void TGestionnaireFichiersPubliesPontrel::EvenementBase(TZezBase* ABase, TypeEvenementZezBase AEvenement) {
    switch (AEvenement) {
    case evt_ChargementBaseChange:
        if (ABase && ABase->EstChargee())
            DemarrerSynchronisation();
        break;
    case evt_AvantLectureDonnees:
        if (FStopperSynchronisationAvantLectureDonnees)
            StopperSynchronisation();
        break;
    case evt_ApresFermetureBase:
        StopperSynchronisation();
        break;
    case evt_DestructionBase:
        Detacher();
        break;
    default:
        break;
    }
}

void TGestionnaireFichiersPubliesPontrel::DemarrerSynchronisation() {
    Tracer("TGestionnaireFichiersPubliesPontrel.DemarrerSynchronisation");
    if (!FTableFichierExterne)
        return;
    for (uint32_t genre : GenresPresents(*FTableFichierExterne)) {
        const std::vector<uint32_t> numeros = FTableFichierExterne->GetNumerosDuGenre(genre);
        Tracer("TGestionnaireFichiersPubliesPontrel.DemarrerSynchronisation> Genre : " + std::to_string(genre) +
               " / Nombre : " + std::to_string(numeros.size()));
        for (uint32_t n : numeros)
            AjouterFichierExterne(n);
    }
}

void TGestionnaireFichiersPubliesPontrel::StopperSynchronisation() {
    std::vector<std::string> externes;
    for (const auto& [url, infos] : FFichiers)
        if (dynamic_cast<TInfosPublicationFichierExterne*>(infos.Get()))
            externes.push_back(url);
    for (const std::string& url : externes)
        FFichiers.erase(url);
}

} // namespace qv
