#include "CommunProduits/communication/InterlocuteurCanaux.h"

#include "CommunProduits/base/Threads.h"
#include "CommunProduits/security/Chiffrement.h"
#include "platform/json/Json.h"

#include <atomic>
#include <chrono>

namespace qv {

namespace {

int64_t HorlogeSysteme() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<TIntermediaireServiceCommunication::THorloge> GHorloge{&HorlogeSysteme};

int64_t Maintenant() {
    const int64_t t = GHorloge.load()();
    return t == 0 ? 1 : t; // 0 means "not watched yet"
}

} // namespace

TGuid NouveauGuidCanal() {
    uint8_t o[16];
    RemplirOctetsAleatoires(o, sizeof o);
    o[7] = uint8_t((o[7] & 0x0F) | 0x40); // version 4, in the memory order of D3
    o[8] = uint8_t((o[8] & 0x3F) | 0x80);
    return TGuid::DepuisOctets(o);
}

// --- Connectors ----------------------------------------------------------------------------------

TConnecteurServiceCommunication::TConnecteurServiceCommunication(uint32_t AValeurProtocole)
    : FValeurProtocole(AValeurProtocole) {}

TConnecteurServiceCommunication::~TConnecteurServiceCommunication() {
    Deconnecter();
}

void TConnecteurServiceCommunication::DefinirService(TServiceCommunication* AService) {
    if (AService == FService.Get())
        return;
    if (FService) {
        FService->DefinirActivation(false);
        // The events the stop left (closed channels, cancelled sends) still reach the subscribers.
        for (int tour = 0; tour < 100 && FService->ATravail(); ++tour)
            FService->Executer();
        FService->DefinirAbonnes(nullptr, nullptr);
        TServicesApplication::Enlever(FService.Get());
    }
    FService = AService;
    if (FService) {
        FService->DefinirAbonnes(&FAbonnes, &FAbonnesDemandesDifferees);
        // The application's idle passes run the service; once the application stops it is run
        // only by whoever waits on it.
        if (!TServicesApplication::GetArretEnCours(dsiIdle))
            TServicesApplication::Ajouter(FService.Get(), dsiIdle, psiIndifferent, true);
    }
}

void TConnecteurServiceCommunication::DefinirActivation(bool AActiver) {
    if (FService)
        FService->DefinirActivation(AActiver);
}

void TConnecteurServiceCommunication::EnvoyerDonnees(TCanalCommunication ACanal, std::vector<uint8_t>& ADonnees,
                                                     int32_t AIdEchange) {
    if (FService)
        FService->EnvoyerDonnees(ACanal, ADonnees, AIdEchange);
    ADonnees.clear();
}

void TConnecteurServiceCommunication::FermerCanal(TCanalCommunication ACanal, const std::string& ARaison,
                                                  TypeGraviteErreurCommunication AGravite) {
    if (FService)
        FService->FermerCanal(ACanal, ARaison, AGravite);
}

void TConnecteurServiceCommunication::DemanderExecutionDemandesDifferees(
    TypeOptionExecutionDemandeDiffereeService AOption) {
    if (FService)
        FService->DemanderExecutionDemandesDifferees(AOption);
}

void TConnecteurServiceCommunication::Pomper(int32_t AAttenteMs) {
    if (FService)
        FService->Pomper(AAttenteMs);
}

TConnecteurServeurTubesNommes::TConnecteurServeurTubesNommes(const std::string& ANom, uint32_t AValeurProtocole,
                                                             uint32_t AModeOuverture, uint32_t AModeDonnees,
                                                             plateforme::TDroitsCanalLocal ADroits)
    : TConnecteurServiceCommunication(AValeurProtocole) {
    if (ANom.empty())
        return;
    auto point = Creer<TPointDAttacheServeurTubesNommes>(ANom, AModeOuverture, AModeDonnees, 255, 65536, 65536, 50,
                                                         std::move(ADroits));
    DefinirService(Creer<TServiceCommPointDAttache>(point.Get(), true).Get());
}

TConnecteurClientTubeNomme::TConnecteurClientTubeNomme(const std::string& ANom, uint32_t AValeurProtocole,
                                                       uint32_t AAccesDesire, uint32_t AMode)
    : TConnecteurServiceCommunication(AValeurProtocole) {
    if (ANom.empty())
        return;
    auto point = Creer<TPointDAttacheClientTubeNomme>(ANom, AAccesDesire, AMode);
    DefinirService(Creer<TServiceCommPointDAttache>(point.Get(), true).Get());
}

TConnecteurServeurSockets::TConnecteurServeurSockets(IFiltreSockets* AFiltre, const sockaddr_storage& AAdresse,
                                                     uint32_t AValeurProtocole)
    : TImplemente(AValeurProtocole), FFiltre(AFiltre) {
    SetAdresse(AAdresse);
}

void TConnecteurServeurSockets::SetAdresse(const sockaddr_storage& AAdresse) {
    FAdresse = AAdresse;
    if (AAdresse.ss_family == 0) {
        FPointDAttache = nullptr;
        DefinirService(nullptr);
        return;
    }
    auto point = Creer<TPointDAttacheServeurSockets>(AAdresse, FFiltre.Get(), SOMAXCONN);
    DefinirService(Creer<TServiceCommPointDAttache>(point.Get(), true).Get());
    FPointDAttache = point;
}

// --- Intermediary --------------------------------------------------------------------------------

// Subscribed to the connector's lists; reaches its intermediary only while it is attached.
class TIntermediaireServiceCommunication::TDelegue
    : public TImplemente<TObjetInterfacable, IAbonneCommunication, IAbonneServiceAvecDemandesDifferees> {
public:
    explicit TDelegue(TIntermediaireServiceCommunication* ACible) : Cible(ACible) {}
    TIntermediaireServiceCommunication* Cible;

    TRef<TIntermediaireServiceCommunication> Resoudre() { return Cible; }

    void TraiterFermetureCanal(TCanalCommunication ACanal) override {
        if (auto i = Resoudre(); i && ACanal == i->FCanal)
            i->Detacher();
    }
    void TraiterEnvoiDonnees(TCanalCommunication ACanal, int32_t AIdEchange) override {
        if (auto i = Resoudre(); i && ACanal == i->FCanal && AIdEchange == -1) {
            i->FConnecteur->FermerCanal(ACanal, SFermetureNegociee, gecPonctuelle);
            i->Detacher();
        }
    }
    void TraiterReceptionDonnees(TCanalCommunication ACanal, std::vector<uint8_t>& ADonnees) override {
        if (auto i = Resoudre(); i && ACanal == i->FCanal && !ADonnees.empty()) {
            std::vector<uint8_t> donnees = std::move(ADonnees);
            ADonnees.clear();
            i->Recevoir(donnees);
        }
    }
    void ExecuterDemandesDifferees(TypeOptionExecutionDemandeDiffereeService AOption) override {
        if (auto i = Resoudre())
            i->ExecuterDemandesDifferees(AOption);
    }
    void VerifierInactivite() override {
        if (auto i = Resoudre())
            i->VerifierInactivite();
    }
    void TraiterActivation() override {}
    void TraiterDesactivation() override {}
    void TraiterOuvertureCanal(TCanalCommunication, const std::string&) override {}
    void TraiterErreur(TCanalCommunication, const std::string&, TypeGraviteErreurCommunication) override {}
    void TraiterTrace(const std::string&) override {}
};

void TIntermediaireServiceCommunication::DefinirHorloge(THorloge AHorloge) noexcept {
    GHorloge = AHorloge ? AHorloge : &HorlogeSysteme;
}

TIntermediaireServiceCommunication::TIntermediaireServiceCommunication(
    TInterlocuteurServiceCommunication& AInterlocuteur, TConnecteurServiceCommunication& AConnecteur,
    TCanalCommunication ACanal, const std::string& ADescription)
    : FValeurProtocole(AConnecteur.ValeurProtocole()), FInterlocuteur(&AInterlocuteur), FConnecteur(&AConnecteur),
      FCanal(ACanal), FDescriptionCanal(ADescription) {
    FChiffrement.Amorce = CreerChiffreurAmorce();
    if (FValeurProtocole == cProtocoleAncien) {
        FIdInterlocuteurLocal = AInterlocuteur.GetIdentifiant();
        FIdDistant = NouveauGuidCanal();
    }
    FDelegue = Creer<TDelegue>(this);
    FConnecteur->Abonnes().Abonner(FDelegue.Get());
    FConnecteur->AbonnesDemandesDifferees().Abonner(FDelegue.Get());
}

TIntermediaireServiceCommunication::~TIntermediaireServiceCommunication() {
    if (EstAttache()) {
        FConnecteur->FermerCanal(FCanal, "", gecPonctuelle);
        Detacher();
    }
}

void TIntermediaireServiceCommunication::DefinirSecretCanal(std::span<const uint8_t> ASecret) {
    FChiffrement.Canal = ASecret.empty() ? TRef<IChiffreur>() : CreerChiffreurCanal(ASecret);
}

TRef<IRefJsonObject> TIntermediaireServiceCommunication::GetInfoProtection() {
    std::unique_ptr<plateforme::TValeurJson> v;
    plateforme::LireJson(FDescriptionCanal, v);
    if (!v || v->Type() != plateforme::TypeValeurJson::Objet)
        return {};
    return TRef<IRefJsonObject>(
        Creer<TRefJsonObject>(static_cast<plateforme::TObjetJson*>(v.release()), true).Get());
}

void TIntermediaireServiceCommunication::DemanderFermeture() {
    if (EstAttache())
        FConnecteur->FermerCanal(FCanal, "", gecPonctuelle);
}

void TIntermediaireServiceCommunication::TraiterMessage(IIntermediaire*, const TGuid& AIdSource, const TGuid& AIdCible,
                                                        int32_t AIdEchange, uint32_t AAutorisations,
                                                        std::span<const uint8_t> ADonnees) {
    const uint32_t a = AAutorisations;
    if (!EstAttache()) {
        if (a & aiAnnonceDeconnectes)
            return;
        throw Exception(SCanalFerme);
    }
    if (!FChiffrement.Canal && (a & aiNotification) && (a & aiNotificationChiffreeSeulement))
        return;
    if (a & aiRebond) {
        FMessagesARenvoyer.push_back(
            {AIdSource, AIdCible, AIdEchange, a, std::vector<uint8_t>(ADonnees.begin(), ADonnees.end())});
        FConnecteur->DemanderExecutionDemandesDifferees(oedExecuterApresTraitements);
        return;
    }
    std::vector<uint8_t> trame;
    if (FValeurProtocole == cProtocoleLots) {
        if (!(a & aiRegroupable) && FMessagesEnAttente.empty()) {
            // Alone in its batch (an ordinary call): built in place.
            trame = ConstruireLotUnMessage(AIdSource, AIdCible, AIdEchange, a, ADonnees, FChiffrement);
        } else {
            FMessagesEnAttente.push_back(
                EncoderMessageLot(AIdSource, AIdCible, AIdEchange, a, ADonnees, FChiffrement));
            if (a & aiRegroupable) {
                FConnecteur->DemanderExecutionDemandesDifferees(oedExecuterAvantTraitements);
                return;
            }
            trame = ConstruireLot(FMessagesEnAttente);
            FMessagesEnAttente.clear();
        }
    } else if (FValeurProtocole == cProtocoleAncien) {
        if (a & aiAnnonceConnectes) {
            // The older side announces nothing: it stands as one peer, answered at once.
            TypeInfoInterlocuteursConnectesPortableEtDeclarant annonce;
            annonce.IdInterlocuteurDeclarant = FIdDistant;
            TypeInfoInterlocuteurConnectePortable i;
            i.Identifiant = i.IdCible = i.IdInterlocuteurOrig = FIdDistant;
            annonce.Interlocuteurs.push_back(i);
            TRef<TIntermediaireServiceCommunication> garde(this);
            // As if received: the stand-in becomes an image reached by this channel.
            RecevoirMessage({FIdDistant, AIdCible, AIdEchange, a, annonce.Serialiser()});
            return;
        }
        std::vector<uint8_t> contenu;
        bool reponse = false;
        if (a & aiRequete) {
            uint8_t signature[16];
            SignatureRequeteAncienne().VersOctets(signature);
            contenu.assign(signature, signature + 16);
            contenu.insert(contenu.end(), ADonnees.begin(), ADonnees.end());
            FIdDernierAppelant = AIdSource;
        } else if (a & aiReponse) {
            contenu = ReponseVersAncienne(ADonnees);
            reponse = true;
        } else if (a & aiAnnonceDeconnectes) {
            return;
        } else {
            throw Exception(SFormatDonneesIncorrect);
        }
        trame = EncoderTrameAncienne(a, AIdEchange, reponse, contenu, FChiffrement);
    } else {
        throw Exception(SFormatDonneesIncorrect);
    }
    if (FDerniereActivite != 0)
        FDerniereActivite = Maintenant();
    EnvoyerTrame(std::move(trame), (a & aiFermetureCanal) ? -1 : AIdEchange);
}

void TIntermediaireServiceCommunication::EnvoyerTrame(std::vector<uint8_t> ATrame, int32_t AIdEchange) {
    FConnecteur->EnvoyerDonnees(FCanal, ATrame, AIdEchange);
}

void TIntermediaireServiceCommunication::Recevoir(std::vector<uint8_t>& ADonnees) {
    TRef<TIntermediaireServiceCommunication> garde(this);
    if (FDerniereActivite != 0)
        FDerniereActivite = Maintenant();
    if (FAucunMessageRecu)
        FAucunMessageRecu = false;
    try {
        if (ADonnees.size() < 4 ||
            (uint32_t(ADonnees[0]) | uint32_t(ADonnees[1]) << 8 | uint32_t(ADonnees[2]) << 16 |
             uint32_t(ADonnees[3]) << 24) != FValeurProtocole)
            throw Exception(SFormatDonneesIncorrect);
        if (FValeurProtocole == cProtocoleLots) {
            for (std::span<const uint8_t> element : DecouperLot(ADonnees)) {
                RecevoirMessage(DecoderMessageLot(element, FChiffrement));
                if (!EstAttache())
                    return;
            }
        } else {
            TTrameAncienne t = DecoderTrameAncienne(ADonnees, FChiffrement);
            TMessageCanal m;
            m.IdEchange = t.IdEchange;
            m.IdSource = FIdDistant;
            if (t.Reponse) {
                m.Autorisations = t.Autorisations | aiReponse;
                m.Donnees = ReponseDepuisAncienne(t.Contenu);
                m.IdCible = FIdDernierAppelant;
            } else {
                if (t.Contenu.size() < 16)
                    throw Exception(SFormatDonneesIncorrect);
                m.Autorisations = t.Autorisations | aiRequete;
                m.Donnees.assign(t.Contenu.begin() + 16, t.Contenu.end());
                m.IdCible = FIdInterlocuteurLocal;
            }
            RecevoirMessage(m);
        }
    } catch (const std::exception& e) {
        if (EstAttache()) {
            FConnecteur->FermerCanal(FCanal, e.what(), gecIncompatibilite);
            Detacher();
        }
    }
}

void TIntermediaireServiceCommunication::RecevoirMessage(const TMessageCanal& AMessage) {
    if (!FInterlocuteur || !FInterlocuteur->AccepterSource(this, AMessage.IdSource, AMessage.Autorisations))
        return;
    // Until the other side's first routes are here, what the peer knows before each of its
    // announcements is kept: what the announcement itself brings is told by the ordinary way.
    const bool attente = !FRoutesRecues && FValeurProtocole == cProtocoleLots &&
                         GenreMessage(AMessage.Autorisations) == TypeGenreMessage::AnnonceConnectes;
    std::vector<TGuid> connusAvant;
    if (attente)
        for (const TypeInfoInterlocuteurConnecte& e : FInterlocuteur->ListerInterlocuteursConnectes(nullptr, false))
            connusAvant.push_back(e.Identifiant);
    TRef<TInterlocuteurServiceCommunication> interlocuteur(FInterlocuteur);
    interlocuteur->TraiterMessage(this, AMessage.IdSource, AMessage.IdCible, AMessage.IdEchange,
                                  AMessage.Autorisations, AMessage.Donnees);
    if (!attente || !FInterlocuteur)
        return;
    for (const TypeInfoInterlocuteurConnecte& e : interlocuteur->ListerInterlocuteursConnectes(nullptr, false))
        if (interlocuteur->IntermediaireRoute(e.Identifiant) == this) {
            FRoutesRecues = true;
            break;
        }
    if (FRoutesRecues)
        interlocuteur->AnnoncerChangementsDepuisOuverture(this, std::exchange(FIdsAnnoncesOuverture, {}), connusAvant);
}

void TIntermediaireServiceCommunication::EnvoyerLotEnAttente() {
    std::vector<uint8_t> lot = ConstruireLot(FMessagesEnAttente);
    FMessagesEnAttente.clear();
    if (FDerniereActivite != 0)
        FDerniereActivite = Maintenant();
    try {
        EnvoyerTrame(std::move(lot), 0);
    } catch (const std::exception&) {
    }
}

void TIntermediaireServiceCommunication::ExecuterDemandesDifferees(TypeOptionExecutionDemandeDiffereeService AOption) {
    TRef<TIntermediaireServiceCommunication> garde(this);
    if (AOption == oedExecuterAvantTraitements) {
        if (!FMessagesEnAttente.empty() && EstAttache())
            EnvoyerLotEnAttente();
        return;
    }
    std::vector<TMessageCanal> messages = std::move(FMessagesARenvoyer);
    FMessagesARenvoyer.clear();
    for (const TMessageCanal& m : messages) {
        if (!FInterlocuteur)
            break;
        try {
            FInterlocuteur->TraiterMessage(this, m.IdCible, m.IdSource, m.IdEchange, m.Autorisations & ~uint32_t(aiRebond),
                                           m.Donnees);
        } catch (const std::exception&) {
        }
    }
}

void TIntermediaireServiceCommunication::VerifierInactivite() {
    if (!EstAttache())
        return;
    if (FDerniereActivite == 0) {
        FDerniereActivite = Maintenant();
        return;
    }
    if (Maintenant() - FDerniereActivite >= cDelaiInactiviteCanal) {
        FDerniereActivite = Maintenant();
        if (FValeurProtocole == cProtocoleLots)
            EnvoyerLotEnAttente();
    }
}

void TIntermediaireServiceCommunication::Detacher() {
    TRef<TIntermediaireServiceCommunication> garde(this);
    if (EstAttache()) {
        FCanal = cCanalInvalide;
        FMessagesEnAttente.clear();
        FMessagesARenvoyer.clear();
        FConnecteur->Abonnes().Desabonner(FDelegue.Get());
        FConnecteur->AbonnesDemandesDifferees().Desabonner(FDelegue.Get());
        FDelegue->Cible = nullptr;
    }
    if (TInterlocuteurServiceCommunication* pair = std::exchange(FInterlocuteur, nullptr)) {
        if (FAucunMessageRecu && pair->SurErreur)
            pair->SurErreur(SConnexionRejetee, false);
        pair->RetirerIntermediaire(this);
    }
}

// --- Channel peer --------------------------------------------------------------------------------

class TInterlocuteurServiceCommunication::TDelegue : public TImplemente<TObjetInterfacable, IAbonneCommunication> {
public:
    explicit TDelegue(TInterlocuteurServiceCommunication* AInterlocuteur) : Cible(AInterlocuteur) {}
    TInterlocuteurServiceCommunication* Cible;

    void TraiterActivation() override {
        if (Cible && Cible->SurActivationConnecteur)
            Cible->SurActivationConnecteur(true);
    }
    void TraiterDesactivation() override {
        if (Cible && Cible->SurActivationConnecteur)
            Cible->SurActivationConnecteur(false);
    }
    void TraiterOuvertureCanal(TCanalCommunication ACanal, const std::string& ANom) override {
        if (!Cible || !Cible->EstActif())
            return;
        TRef<TInterlocuteurServiceCommunication> garde(Cible);
        TRef<TIntermediaireServiceCommunication> i;
        try {
            i = Creer<TIntermediaireServiceCommunication>(*Cible, *Cible->FConnecteur, ACanal, ANom);
            Cible->FIntermediaires.push_back(i);
            for (const TypeInfoInterlocuteurConnecte& e : Cible->ListerInterlocuteursConnectes(i.Get(), false))
                i->FIdsAnnoncesOuverture.push_back(e.Identifiant);
            Cible->AnnoncerInterlocuteursConnectes(i.Get());
        } catch (const std::exception& e) {
            if (i)
                std::erase_if(Cible->FIntermediaires,
                              [&](const TRef<TIntermediaireServiceCommunication>& x) { return x.Get() == i.Get(); });
            Cible->FConnecteur->FermerCanal(ACanal, e.what(), gecPonctuelle);
        }
    }
    void TraiterReceptionDonnees(TCanalCommunication, std::vector<uint8_t>& ADonnees) override {
        if (!Cible || !Cible->EstActif())
            ADonnees.clear();
    }
    void TraiterErreur(TCanalCommunication, const std::string& AMessage,
                       TypeGraviteErreurCommunication AGravite) override {
        if (Cible && Cible->SurErreur)
            Cible->SurErreur(AMessage, AGravite != gecPonctuelle);
    }
    void TraiterFermetureCanal(TCanalCommunication) override {}
    void TraiterEnvoiDonnees(TCanalCommunication, int32_t) override {}
    void TraiterTrace(const std::string&) override {}
};

TInterlocuteurServiceCommunication::TInterlocuteurServiceCommunication(TConnecteurServiceCommunication* AConnecteur,
                                                                       uint32_t ARoles)
    : TInterlocuteur(ARoles, static_cast<IConnecteurInterlocuteur*>(AConnecteur)), FConnecteur(AConnecteur) {
    FDelegue = Creer<TDelegue>(this);
    FConnecteur->Abonnes().Abonner(FDelegue.Get());
}

TInterlocuteurServiceCommunication::~TInterlocuteurServiceCommunication() {
    Fermer();
}

void TInterlocuteurServiceCommunication::Fermer() {
    if (!FConnecteur)
        return;
    SetActif(false);
    for (auto& i : std::vector<TRef<TIntermediaireServiceCommunication>>(FIntermediaires))
        if (i->EstAttache()) {
            FConnecteur->FermerCanal(i->Canal(), "", gecPonctuelle);
            i->FAucunMessageRecu = false;
            i->Detacher();
        }
    FIntermediaires.clear();
    FConnecteur->Abonnes().Desabonner(FDelegue.Get());
    FDelegue->Cible = nullptr;
    TRef<TConnecteurServiceCommunication> connecteur = std::move(FConnecteur);
    connecteur->Deconnecter();
}

bool TInterlocuteurServiceCommunication::AccepterSource(TIntermediaireServiceCommunication* AIntermediaire,
                                                        const TGuid& AIdSource, uint32_t AAutorisations) {
    if (AIdSource == GetIdentifiant())
        return false;
    switch (GenreMessage(AAutorisations)) {
    case TypeGenreMessage::AnnonceConnectes:
    case TypeGenreMessage::AnnonceDeconnectes:
    case TypeGenreMessage::Sonde:
        // Their effects are bounded by the table: routes through this very channel only.
        return true;
    default:
        return ARoute(AIdSource) && IntermediaireRoute(AIdSource) == AIntermediaire;
    }
}

void TInterlocuteurServiceCommunication::AjouterRouteCanal(const TGuid& AIdCible,
                                                           TIntermediaireServiceCommunication* AIntermediaire) {
    AjouterRoute(AIdCible, AIntermediaire);
}

void TInterlocuteurServiceCommunication::RetirerIntermediaire(TIntermediaireServiceCommunication* AIntermediaire) {
    TRef<TInterlocuteurServiceCommunication> garde(this);
    std::vector<TypeInfoInterlocuteurConnecte> routes;
    for (const TypeInfoInterlocuteurConnecte& e : ListerInterlocuteursConnectes(nullptr, false))
        if (IntermediaireRoute(e.Identifiant) == AIntermediaire)
            routes.push_back(e);
    try {
        if (!routes.empty())
            RetirerInterlocuteursConnectes(routes, AIntermediaire);
    } catch (const std::exception&) {
    }
    std::erase_if(FIntermediaires, [&](const TRef<TIntermediaireServiceCommunication>& i) {
        return i.Get() == AIntermediaire;
    });
}

} // namespace qv
