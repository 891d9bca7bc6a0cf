// The route table of a peer: the lists peers exchange, the announcements that carry them over
// channels, the probes of stale routes, the isolation filter and the linking of peers of one process.
//
// What a channel announces is never trusted for the local side: an announced peer already routed
// elsewhere makes the announcement fail (after probing the old route), an entry claiming to come
// from this peer that nothing here stands for is refused, and a disconnection only removes routes
// that go through the channel that announces it.
#include "CommunProduits/communication/Interlocuteurs.h"

#include "CommunProduits/base/Threads.h"
#include "platform/json/Json.h"

#include <algorithm>

namespace qv {

namespace {

std::vector<uint8_t> OctetsJson(IRefJsonObject* AInfo) {
    if (!AInfo || !AInfo->GetObjet())
        return {};
    std::string t = plateforme::TexteJson(*AInfo->GetObjet());
    return {t.begin(), t.end()};
}

TRef<IRefJsonObject> JsonDepuisOctets(const std::vector<uint8_t>& AOctets) {
    if (AOctets.empty())
        return {};
    std::unique_ptr<plateforme::TValeurJson> v;
    plateforme::LireJson(std::string_view(reinterpret_cast<const char*>(AOctets.data()), AOctets.size()), v);
    if (!v || v->Type() != plateforme::TypeValeurJson::Objet)
        return {};
    auto* o = static_cast<plateforme::TObjetJson*>(v.release());
    return TRef<IRefJsonObject>(Creer<TRefJsonObject>(o, true).Get());
}

TypeInfoEtapeItineraire EtapeIntermediaire(IIntermediaire* AIntermediaire) {
    TypeInfoEtapeItineraire e;
    e.InfoProtection_ = OctetsJson(AIntermediaire->GetInfoProtection().Get());
    return e;
}

bool Contient(const std::vector<TGuid>& AListe, const TGuid& AId) {
    return std::find(AListe.begin(), AListe.end(), AId) != AListe.end();
}

TypeInfoInterlocuteurConnectePortable Portable(const TypeInfoInterlocuteurConnecte& AInfo) {
    TypeInfoInterlocuteurConnectePortable p;
    p.Identifiant = AInfo.Identifiant;
    if (TInterlocuteur* c = AInfo.Cible.Get()) {
        p.IdCible = c->GetIdentifiant();
        p.IdInterlocuteurOrig = c->GetIdInterlocuteurOrig();
        p.IdInterlocuteurDeclarant = c->GetIdInterlocuteurDeclarant();
        p.Roles = static_cast<int32_t>(c->GetRoles());
        p.InfoProtection = OctetsJson(c->GetInfoProtection().Get());
    }
    p.IdIsolation = AInfo.IdIsolation;
    if (!AInfo.InfoItineraireProvisoire)
        p.Itineraire = AInfo.InfoItineraire;
    for (TypeInfoEtapeItineraire& e : p.Itineraire)
        e.Interlocuteur = nullptr;
    return p;
}

} // namespace

void TypeInfoRoutageInterlocuteur::DefinirIntermediaire(IIntermediaire* AIntermediaire) {
    Intermediaire = AIntermediaire;
    GardeIntermediaire = dynamic_cast<TInterlocuteur*>(AIntermediaire) ? TRef<IIntermediaire>()
                                                                        : TRef<IIntermediaire>(AIntermediaire);
}

TypeInfoEtapeItineraire TInterlocuteur::EtapeInterlocuteur() {
    TypeInfoEtapeItineraire e;
    e.EstInterlocuteur = true;
    e.IDInterlocuteur = FIdentifiant;
    e.Interlocuteur = this;
    // Carried so that the far side, which has no route to this peer's object, can still show it.
    e.InfoProtection_ = OctetsJson(FInfoProtection.Get());
    return e;
}

TRef<IRefJsonObject> TInterlocuteur::GetInfoProtectionEtape(const TypeInfoEtapeItineraire& AEtape) {
    if (AEtape.EstInterlocuteur) {
        // Through the table, never the stored pointer: the peer may have gone since.
        auto it = FRoutes.find(AEtape.IDInterlocuteur);
        if (it != FRoutes.end() && it->second.Cible)
            return it->second.Cible->GetInfoProtection();
    }
    return JsonDepuisOctets(AEtape.InfoProtection_);
}

std::vector<TypeInfoInterlocuteurConnecte> TInterlocuteur::ListerInterlocuteursConnectes(IIntermediaire* AIntermediaire,
                                                                                         bool AAvecEtape) {
    std::vector<TypeInfoInterlocuteurConnecte> liste;
    liste.reserve(FRoutes.size());
    for (const auto& [id, r] : FRoutes)
        liste.push_back({id, TRef<TInterlocuteur>(r.Cible), r.IdIsolation, r.InfoItineraire, false});
    if (FIsolation && AIntermediaire) {
        std::optional<std::vector<TGuid>> filtre = std::vector<TGuid>();
        for (const auto& [id, r] : FRoutes)
            if (r.Intermediaire == AIntermediaire) {
                if (r.IdIsolation.EstNul()) {
                    filtre.reset();
                    break;
                }
                filtre->push_back(r.IdIsolation);
            }
        liste = Filtrer(filtre, liste);
    }
    if (AAvecEtape)
        for (TypeInfoInterlocuteurConnecte& e : liste)
            e.InfoItineraire.push_back(EtapeInterlocuteur());
    return liste;
}

std::map<IIntermediaire*, std::optional<std::vector<TGuid>>> TInterlocuteur::FiltresIsolation(IIntermediaire* AExclu) const {
    std::map<IIntermediaire*, std::optional<std::vector<TGuid>>> filtres;
    for (const auto& [id, r] : FRoutes) {
        if (!r.Intermediaire || r.Intermediaire == AExclu)
            continue;
        auto [it, nouveau] = filtres.try_emplace(r.Intermediaire);
        if (nouveau && FIsolation)
            it->second = std::vector<TGuid>();
        if (!it->second)
            continue;
        if (r.IdIsolation.EstNul())
            it->second.reset();
        else
            it->second->push_back(r.IdIsolation);
    }
    return filtres;
}

std::vector<TypeInfoInterlocuteurConnecte>
TInterlocuteur::Filtrer(const std::optional<std::vector<TGuid>>& AFiltre,
                        const std::vector<TypeInfoInterlocuteurConnecte>& AInfos) const {
    if (!AFiltre)
        return AInfos;
    std::vector<TypeInfoInterlocuteurConnecte> r;
    for (const TypeInfoInterlocuteurConnecte& e : AInfos)
        if (e.IdIsolation.EstNul() || e.IdIsolation == FIdIsolation || Contient(*AFiltre, e.IdIsolation))
            r.push_back(e);
    return r;
}

void TInterlocuteur::EnvoyerAnnonce(IIntermediaire* AIntermediaire, const std::vector<TypeInfoInterlocuteurConnecte>& AInfos,
                                    uint32_t AAutorisations) {
    TypeInfoInterlocuteursConnectesPortableEtDeclarant a;
    a.IdInterlocuteurDeclarant = FIdentifiant;
    a.Interlocuteurs.reserve(AInfos.size());
    for (const TypeInfoInterlocuteurConnecte& e : AInfos)
        a.Interlocuteurs.push_back(Portable(e));
    AIntermediaire->TraiterMessage(this, FIdentifiant, IdAdresseAnnonce, 0, AAutorisations, a.Serialiser());
}

void TInterlocuteur::AnnoncerInterlocuteursConnectes(IIntermediaire* AIntermediaire) {
    std::vector<TypeInfoInterlocuteurConnecte> liste = ListerInterlocuteursConnectes(AIntermediaire, true);
    for (TypeInfoInterlocuteurConnecte& e : liste)
        e.InfoItineraire.push_back(EtapeIntermediaire(AIntermediaire));
    EnvoyerAnnonce(AIntermediaire, liste, AutorisationsAnnonceConnectes);
}

void TInterlocuteur::AnnoncerChangementsDepuisOuverture(IIntermediaire* AIntermediaire,
                                                        const std::vector<TGuid>& AAnnoncesOuverture,
                                                        const std::vector<TGuid>& AConnusAvant) {
    if (!EstActif())
        return;
    TRef<TInterlocuteur> garde(this);
    std::vector<TypeInfoInterlocuteurConnecte> nouveaux;
    for (TypeInfoInterlocuteurConnecte& e : ListerInterlocuteursConnectes(AIntermediaire, true)) {
        auto it = FRoutes.find(e.Identifiant);
        if (it != FRoutes.end() && it->second.Intermediaire != AIntermediaire &&
            !Contient(AAnnoncesOuverture, e.Identifiant) && Contient(AConnusAvant, e.Identifiant))
            nouveaux.push_back(std::move(e));
    }
    std::vector<TypeInfoInterlocuteurConnecte> partis;
    for (const TGuid& id : AAnnoncesOuverture)
        if (!FRoutes.count(id)) {
            TypeInfoInterlocuteurConnecte e;
            e.Identifiant = id;
            partis.push_back(std::move(e));
        }
    if (!nouveaux.empty()) {
        TypeInfoEtapeItineraire etape = EtapeIntermediaire(AIntermediaire);
        for (TypeInfoInterlocuteurConnecte& e : nouveaux)
            e.InfoItineraire.push_back(etape);
        EnvoyerAnnonce(AIntermediaire, nouveaux, AutorisationsAnnonceConnectes);
    }
    if (!partis.empty())
        EnvoyerAnnonce(AIntermediaire, partis, AutorisationsAnnonceDeconnectes);
}

void TInterlocuteur::AjouterInterlocuteursConnectes(std::vector<TypeInfoInterlocuteurConnecte> AInfos,
                                                    IIntermediaire* AIntermediaire, bool AVerifierCanal) {
    if (!EstActif())
        return;
    TRef<TInterlocuteur> garde(this);
    auto filtres = FiltresIsolation(AIntermediaire);
    std::vector<TypeInfoInterlocuteurConnecte> nouveaux;
    for (TypeInfoInterlocuteurConnecte& e : AInfos) {
        auto it = FRoutes.find(e.Identifiant);
        if (it == FRoutes.end()) {
            TypeInfoRoutageInterlocuteur r;
            r.Cible = e.Cible.Get();
            if (r.Cible && r.Cible != this && r.Cible->EstImage())
                r.GardeImage = e.Cible;
            r.IdIsolation = e.IdIsolation;
            r.DefinirIntermediaire(AIntermediaire);
            r.InfoItineraire = e.InfoItineraire;
            r.InfoItineraireProvisoire = e.InfoItineraireProvisoire;
            FRoutes.emplace(e.Identifiant, std::move(r));
            nouveaux.push_back(e);
        } else if (it->second.InfoItineraireProvisoire) {
            it->second.InfoItineraire = e.InfoItineraire;
            it->second.InfoItineraireProvisoire = e.InfoItineraireProvisoire;
            nouveaux.push_back(e);
        } else if (AVerifierCanal && it->second.Intermediaire && it->second.Intermediaire != AIntermediaire) {
            try {
                it->second.Intermediaire->TraiterMessage(this, FIdentifiant, e.Identifiant, 0, AutorisationsSondeRoute, {});
            } catch (const std::exception&) {
            }
            throw ERoutageImpossibleSilencieux(SCanalPrecedentNonFerme);
        }
    }
    if (nouveaux.empty())
        return;
    try {
        ComparerConnectes();
        for (auto& [x, filtre] : filtres) {
            std::vector<TypeInfoInterlocuteurConnecte> l = Filtrer(filtre, nouveaux);
            if (l.empty())
                continue;
            for (TypeInfoInterlocuteurConnecte& e : l)
                e.InfoItineraire.push_back(EtapeInterlocuteur());
            if (auto* pair = dynamic_cast<TInterlocuteur*>(x)) {
                pair->AjouterInterlocuteursConnectes(std::move(l), this, false);
            } else {
                for (TypeInfoInterlocuteurConnecte& e : l)
                    e.InfoItineraire.push_back(EtapeIntermediaire(x));
                EnvoyerAnnonce(x, l, AutorisationsAnnonceConnectes);
            }
        }
    } catch (...) {
        RetirerInterlocuteursConnectes(nouveaux, AIntermediaire);
        throw;
    }
}

void TInterlocuteur::RetirerInterlocuteursConnectes(const std::vector<TypeInfoInterlocuteurConnecte>& AInfos,
                                                    IIntermediaire* AIntermediaire) {
    TRef<TInterlocuteur> garde(this);
    auto filtres = FiltresIsolation(AIntermediaire);
    // The linked peers stay alive while they are told, whatever the first ones told do.
    std::vector<TRef<TInterlocuteur>> voisins;
    for (const auto& [x, filtre] : filtres)
        if (auto* pair = dynamic_cast<TInterlocuteur*>(x))
            voisins.emplace_back(pair);
    std::vector<TypeInfoInterlocuteurConnecte> retires;
    // The removed records (and the images and channels they hold) last until everyone is told.
    std::vector<TypeInfoRoutageInterlocuteur> anciennes;
    for (auto it = FRoutes.begin(); it != FRoutes.end();) {
        TInterlocuteur* c = it->second.Cible;
        if (c && c != this && !c->EstActif()) {
            retires.push_back({it->first, TRef<TInterlocuteur>(c), it->second.IdIsolation, {}, false});
            anciennes.push_back(std::move(it->second));
            it = FRoutes.erase(it);
        } else {
            ++it;
        }
    }
    for (const TypeInfoInterlocuteurConnecte& e : AInfos) {
        auto it = FRoutes.find(e.Identifiant);
        if (it == FRoutes.end() || (AIntermediaire && it->second.Intermediaire != AIntermediaire))
            continue;
        retires.push_back({e.Identifiant, e.Cible ? e.Cible : TRef<TInterlocuteur>(it->second.Cible),
                           e.IdIsolation, {}, false});
        anciennes.push_back(std::move(it->second));
        FRoutes.erase(it);
    }
    if (retires.empty())
        return;
    ComparerConnectes();
    for (auto& [x, filtre] : filtres) {
        std::vector<TypeInfoInterlocuteurConnecte> l = Filtrer(filtre, retires);
        if (l.empty())
            continue;
        if (auto* pair = dynamic_cast<TInterlocuteur*>(x)) {
            pair->RetirerInterlocuteursConnectes(l, this);
        } else if (AIntermediaire) {
            try {
                EnvoyerAnnonce(x, l, AutorisationsAnnonceDeconnectes);
            } catch (const std::exception&) {
            }
        }
    }
    if (!FRoutes.count(FIdInterlocuteurOrig))
        SetActif(false);
    PurgerBlocages();
    InterrompreEchangesSansRoute();
}

std::vector<TypeInfoEtapeItineraire> TInterlocuteur::GetInfoItineraire(const TGuid& AIdentifiant) {
    auto it = FRoutes.find(AIdentifiant);
    if (it == FRoutes.end())
        return {};
    for (TypeInfoEtapeItineraire& e : it->second.InfoItineraire)
        if (e.EstInterlocuteur && !e.Interlocuteur)
            if (auto r = FRoutes.find(e.IDInterlocuteur); r != FRoutes.end())
                e.Interlocuteur = r->second.Cible;
    return it->second.InfoItineraire;
}

void TInterlocuteur::RecevoirAnnonceConnectes(IIntermediaire* AIntermediaire, std::span<const uint8_t> ADonnees) {
    if (!AIntermediaire || !EstActif())
        return;
    TypeInfoInterlocuteursConnectesPortableEtDeclarant annonce;
    annonce.Deserialiser(ADonnees);
    TRef<TInterlocuteur> garde(this);
    const TGuid& declarant = annonce.IdInterlocuteurDeclarant;
    std::vector<TypeInfoInterlocuteurConnecte> liste, refus;
    std::vector<TRef<TInterlocuteur>> images;
    for (const TypeInfoInterlocuteurConnectePortable& e : annonce.Interlocuteurs) {
        TGuid groupe = e.IdIsolation;
        if (FIsolation && groupe.EstNul())
            groupe = declarant;
        TRef<TInterlocuteur> objet;
        if (e.IdInterlocuteurOrig == FIdInterlocuteurOrig) {
            objet = TRef<TInterlocuteur>(this);
        } else if (auto it = FRoutes.find(e.IdCible); it != FRoutes.end() && it->second.Cible) {
            objet = TRef<TInterlocuteur>(it->second.Cible);
        } else if (auto it2 = FRoutes.find(e.IdInterlocuteurOrig); it2 != FRoutes.end() && it2->second.Cible) {
            objet = TRef<TInterlocuteur>(it2->second.Cible);
        } else {
            for (const TRef<TInterlocuteur>& i : images)
                if (i->GetIdInterlocuteurOrig() == e.IdInterlocuteurOrig)
                    objet = i;
        }
        if (!objet && e.IdInterlocuteurDeclarant == FIdentifiant) {
            TypeInfoInterlocuteurConnecte r;
            r.Identifiant = e.IdInterlocuteurOrig;
            refus.push_back(std::move(r));
            continue;
        }
        if (!objet) {
            TRef<IRefJsonObject> info = JsonDepuisOctets(e.InfoProtection);
            objet = Creer<TInterlocuteur>(static_cast<uint32_t>(e.Roles), FConnecteur.Get(), info.Get(), false, &groupe,
                                          FClasseFiltre, true, &e.IdInterlocuteurOrig, &declarant);
            images.push_back(objet);
        }
        liste.push_back({e.Identifiant, objet, groupe, e.Itineraire, e.Itineraire.empty()});
        liste.push_back({e.IdInterlocuteurOrig, objet, groupe, {}, true});
    }
    try {
        if (!refus.empty()) {
            TypeInfoInterlocuteursConnectesPortableEtDeclarant r;
            r.IdInterlocuteurDeclarant = FIdentifiant;
            for (const TypeInfoInterlocuteurConnecte& e : refus) {
                TypeInfoInterlocuteurConnectePortable p;
                p.Identifiant = p.IdCible = e.Identifiant;
                r.Interlocuteurs.push_back(std::move(p));
            }
            AIntermediaire->TraiterMessage(this, FIdentifiant, IdAdresseAnnonce, 0, AutorisationsAnnonceDeconnectes,
                                           r.Serialiser());
        }
        bool verifier = true;
        if (!liste.empty()) {
            for (const auto& [id, r] : FRoutes)
                if (r.Intermediaire == AIntermediaire) {
                    verifier = false;
                    break;
                }
            TypeInfoEtapeItineraire etape = EtapeIntermediaire(AIntermediaire);
            for (TypeInfoInterlocuteurConnecte& e : liste)
                e.InfoItineraire.push_back(etape);
            AjouterInterlocuteursConnectes(liste, AIntermediaire, verifier);
        }
        bool desactivees = false;
        for (const TRef<TInterlocuteur>& i : images) {
            auto it = FRoutes.find(i->GetIdInterlocuteurOrig());
            if (i->EstActif() && it != FRoutes.end() && it->second.Cible == i.Get()) {
                RelierInterlocuteurs(*this, *i);
            } else {
                i->SetActif(false);
                desactivees = true;
            }
        }
        // Other keys of the announcement may still lead to an image just closed: they go now
        // rather than at the next removal.
        if (desactivees)
            RetirerInterlocuteursConnectes({}, AIntermediaire);
    } catch (const std::exception&) {
        for (const TRef<TInterlocuteur>& i : images)
            i->SetActif(false);
        try {
            RetirerInterlocuteursConnectes(liste, AIntermediaire);
        } catch (const std::exception&) {
        }
    }
}

void TInterlocuteur::RecevoirAnnonceDeconnectes(IIntermediaire* AIntermediaire, std::span<const uint8_t> ADonnees) {
    TypeInfoInterlocuteursConnectesPortableEtDeclarant annonce;
    annonce.Deserialiser(ADonnees);
    if (!AIntermediaire)
        return;
    std::vector<TypeInfoInterlocuteurConnecte> liste;
    for (const TypeInfoInterlocuteurConnectePortable& e : annonce.Interlocuteurs)
        if (auto it = FRoutes.find(e.Identifiant); it != FRoutes.end())
            liste.push_back({e.Identifiant, TRef<TInterlocuteur>(it->second.Cible), it->second.IdIsolation, {}, false});
    if (!liste.empty())
        RetirerInterlocuteursConnectes(liste, AIntermediaire);
}

void TInterlocuteur::RecevoirSonde(IIntermediaire* AIntermediaire, const TGuid& AIdSource, const TGuid& AIdCible,
                                   uint32_t AAutorisations) {
    auto it = FRoutes.find(AIdCible);
    if (it != FRoutes.end()) {
        if (it->second.Intermediaire)
            it->second.Intermediaire->TraiterMessage(this, AIdSource, AIdCible, 0, AAutorisations, {});
        return;
    }
    if (!AIntermediaire)
        return;
    TypeInfoInterlocuteursConnectesPortableEtDeclarant r;
    r.IdInterlocuteurDeclarant = FIdentifiant;
    TypeInfoInterlocuteurConnectePortable p;
    p.Identifiant = p.IdCible = AIdCible;
    r.Interlocuteurs.push_back(std::move(p));
    AIntermediaire->TraiterMessage(this, FIdentifiant, IdAdresseAnnonce, 0, AutorisationsAnnonceDeconnectes,
                                   r.Serialiser());
}

void RelierInterlocuteurs(TInterlocuteur& A, TInterlocuteur& B) {
    if (!A.EstActif() || !B.EstActif())
        return;
    std::vector<TypeInfoInterlocuteurConnecte> lb = B.ListerInterlocuteursConnectes(&A, true);
    A.AjouterInterlocuteursConnectes(lb, &B, false);
    std::vector<TypeInfoInterlocuteurConnecte> la = A.ListerInterlocuteursConnectes(&B, true);
    try {
        B.AjouterInterlocuteursConnectes(std::move(la), &A, false);
    } catch (...) {
        A.RetirerInterlocuteursConnectes(lb, &B);
        throw;
    }
}

void DelierInterlocuteurs(TInterlocuteur& A, TInterlocuteur& B) {
    std::vector<TypeInfoInterlocuteurConnecte> lb = B.ListerInterlocuteursConnectes(nullptr, false);
    std::vector<TypeInfoInterlocuteurConnecte> la = A.ListerInterlocuteursConnectes(nullptr, false);
    A.RetirerInterlocuteursConnectes(lb, &B);
    B.RetirerInterlocuteursConnectes(la, &A);
}

} // namespace qv
