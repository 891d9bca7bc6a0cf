#include "CommunProduits/base/OptionsDynamiques.h"

#include "CommunProduits/base/Application.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/DossierSpecial.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "CommunProduits/base/MessageSimple.h"
#include "platform/fichiers/EcritureAtomique.h"
#include "platform/xml/Xml.h"

#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace qv {

using plateforme::TDocumentXml;
using plateforme::TNoeudXml;

namespace {

constexpr const char* CRacineOptions = "Options";
constexpr const char* CExtensionOptions = ".xml";
constexpr uint16_t MB_YESNO = 4;
constexpr int32_t IDNO = 7;
constexpr uint8_t CMessageErreur = 3;

// ---- Values and their text ----

struct TypeBornes {
    int64_t Min;
    int64_t Max;
};

TypeBornes BornesOrdinal(TypeOrdinal AOrdinal) noexcept {
    switch (AOrdinal) {
    case TypeOrdinal::S8:
        return {INT8_MIN, INT8_MAX};
    case TypeOrdinal::U8:
        return {0, UINT8_MAX};
    case TypeOrdinal::S16:
        return {INT16_MIN, INT16_MAX};
    case TypeOrdinal::U16:
        return {0, UINT16_MAX};
    case TypeOrdinal::S32:
        return {INT32_MIN, INT32_MAX};
    case TypeOrdinal::U32:
        return {0, UINT32_MAX};
    }
    return {0, 0};
}

// The ordinal of an identifier of the enumeration, any case; -1 when none matches.
int64_t OrdinalDIdentifiant(const TInfoType& AType, std::string_view AIdentifiant) noexcept {
    for (size_t i = 0; i < AType.NombreIdentifiants; ++i)
        if (EgalSansCasseAscii(AType.Identifiants[i], AIdentifiant))
            return static_cast<int64_t>(i);
    return -1;
}

bool LireEntier(std::string_view ATexte, TypeBornes ABornes, int64_t& AValeur) noexcept {
    bool negatif = !ATexte.empty() && ATexte[0] == '-';
    if (negatif)
        ATexte.remove_prefix(1);
    if (ATexte.empty() || ATexte.size() > 10)
        return false;
    int64_t v = 0;
    for (char c : ATexte) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (negatif)
        v = -v;
    if (v < ABornes.Min || v > ABornes.Max)
        return false;
    AValeur = v;
    return true;
}

bool MembreEnsemble(const TInfoType& AType, const void* AValeur, int AOrdinal) noexcept {
    TDispositionEnsemble d = DispositionEnsemble(static_cast<int>(AType.Min), static_cast<int>(AType.Max));
    int o = AOrdinal - d.Base;
    return (static_cast<const uint8_t*>(AValeur)[o / 8] >> (o % 8)) & 1;
}

} // namespace

std::string ValeurOptionEnTexte(const TInfoType& AType, const void* AValeur) {
    switch (AType.Genre) {
    case TypeGenreType::Enumeration:
        return std::string(AType.Identifiant(LireOrdinal(AValeur, AType.Ordinal)));
    case TypeGenreType::Entier:
        return std::to_string(LireOrdinal(AValeur, AType.Ordinal));
    case TypeGenreType::ChaineUnicode:
        return *static_cast<const std::string*>(AValeur);
    case TypeGenreType::Ensemble: {
        std::string r = "[";
        for (int o = static_cast<int>(AType.Min); o <= static_cast<int>(AType.Max); ++o)
            if (MembreEnsemble(AType, AValeur, o)) {
                if (r.size() > 1)
                    r += ',';
                std::string_view nom = AType.Element ? AType.Element->Identifiant(o) : std::string_view();
                r += nom.empty() ? std::to_string(o) : std::string(nom);
            }
        return r + "]";
    }
    default:
        throw std::logic_error("type d'option non pris en charge : " + std::string(AType.Nom));
    }
}

bool TexteEnValeurOption(const TInfoType& AType, std::string_view ATexte, void* AValeur) {
    switch (AType.Genre) {
    case TypeGenreType::Enumeration: {
        int64_t o = OrdinalDIdentifiant(AType, Rogner(ATexte));
        if (o < 0)
            return false;
        EcrireOrdinal(AValeur, AType.Ordinal, o);
        return true;
    }
    case TypeGenreType::Entier: {
        int64_t v = 0;
        if (!LireEntier(Rogner(ATexte), BornesOrdinal(AType.Ordinal), v))
            return false;
        EcrireOrdinal(AValeur, AType.Ordinal, v);
        return true;
    }
    case TypeGenreType::ChaineUnicode:
        *static_cast<std::string*>(AValeur) = std::string(ATexte);
        return true;
    case TypeGenreType::Ensemble: {
        std::string_view texte = Rogner(ATexte);
        if (texte.size() < 2 || texte.front() != '[' || texte.back() != ']' || !AType.Element)
            return false;
        texte = Rogner(texte.substr(1, texte.size() - 2));
        TDispositionEnsemble d =
            DispositionEnsemble(static_cast<int>(AType.Min), static_cast<int>(AType.Max));
        std::vector<uint8_t> octets(d.NombreOctets, 0);
        while (!texte.empty()) {
            size_t virgule = texte.find(',');
            std::string_view membre = Rogner(texte.substr(0, virgule));
            int64_t o = OrdinalDIdentifiant(*AType.Element, membre);
            if (o < AType.Min || o > AType.Max)
                return false;
            int k = static_cast<int>(o) - d.Base;
            octets[static_cast<size_t>(k / 8)] |= static_cast<uint8_t>(1u << (k % 8));
            if (virgule == std::string_view::npos)
                break;
            texte = texte.substr(virgule + 1);
            if (Rogner(texte).empty())
                return false; // a member is missing after the last comma
        }
        std::memcpy(AValeur, octets.data(), octets.size());
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

void EcrireChamps(const std::vector<TChampOptions>& AChamps, TNoeudXml AElement, const void* ARecord) {
    for (const TChampOptions& champ : AChamps) {
        const void* valeur = champ.Acces(const_cast<void*>(ARecord));
        TNoeudXml e = AElement.AjouterElement(champ.Nom);
        if (champ.Type)
            e.DefinirTexte(ValeurOptionEnTexte(*champ.Type, valeur));
        else
            EcrireChamps(champ.Champs, e, valeur);
    }
}

} // namespace

std::string TOptionsWrapper::NomFichier() const {
    return TPath::AjouterExtendedPrefix(DossierInterneApplications() + FDescription.NomOptions() +
                                        CExtensionOptions);
}

bool TOptionsWrapper::LireChamps(const std::vector<TChampOptions>& AChamps, const TNoeudXml& AElement,
                                 void* ARecord, std::string& AMessage) {
    for (const TChampOptions& champ : AChamps) {
        TNoeudXml e = AElement.Element(champ.Nom);
        if (!e)
            continue;
        void* valeur = champ.Acces(ARecord);
        if (!champ.Type) {
            if (!LireChamps(champ.Champs, e, valeur, AMessage))
                return false;
        } else if (!TexteEnValeurOption(*champ.Type, e.Texte(), valeur)) {
            AMessage = "valeur refusée pour " + champ.Nom + " : " + e.Texte();
            return false;
        }
    }
    return true;
}

bool TOptionsWrapper::ChargerFichier(const std::string& AFichier, std::string& AMessage) {
    TDocumentXml document;
    plateforme::TResultatXml r = document.ChargerFichier(AFichier);
    if (!r.Reussi) {
        AMessage = r.Message;
        return false;
    }
    TNoeudXml racine = document.Racine();
    if (!racine || racine.Nom() != CRacineOptions) {
        AMessage = std::string("l'élément racine n'est pas ") + CRacineOptions;
        return false;
    }
    return Appliquer(racine, AMessage);
}

void TOptionsWrapper::Charger() {
    try {
        std::string fichier = NomFichier();
        std::error_code ec;
        if (!std::filesystem::is_regular_file(fichier, ec))
            return;
        if (TLigneDeCommande::ParamCount() == 0) {
            // A server has no one to answer: without a message handler the answer is Yes.
            std::string question =
                std::string("Voulez-vous lire le fichier xml (") + NomClasse() +
                ") d'options alors que le logiciel a été compilé en mode release\n"
                "et que le fichier xml ne contient pas forcément les options de production ?";
            TOptionsMessageSimple options;
            options.Boutons = MB_YESNO;
            if (AfficherMessageSimple(true, question, {}, CMessageErreur, options) == IDNO)
                return;
        }
        std::string message;
        if (!ChargerFichier(fichier, message))
            std::filesystem::remove(fichier, ec);
    } catch (const std::exception&) {
        // Options never stop the program: the defaults stay.
    }
}

void TOptionsWrapper::Ecrire(const std::string& AFichier) const {
    std::string fichier = AFichier.empty() ? NomFichier() : AFichier;
    TDocumentXml document;
    try {
        EcrireChamps(FDescription.Champs, document.CreerRacine(CRacineOptions), ValeursCourantes());
    } catch (const std::invalid_argument& e) {
        throw EArgumentException(std::string("Options impossibles à écrire : ") + e.what());
    }
    TDirectory::CreateDirectory(std::filesystem::path(fichier).parent_path().string());
    const plateforme::TResultatSysteme r =
        plateforme::EcrireFichierAtomiquement(fichier, document.Enregistrer(true));
    if (!r.Reussi())
        throw EInOutError(std::string(r.Fonction) + " " + fichier + " : " + std::strerror(r.Code));
}

// ---------------------------------------------------------------------------------------------

namespace {

struct TFabriquesOptions {
    std::mutex Verrou;
    std::vector<TRegistreOptions::TFabrique> Fabriques;
};
TFabriquesOptions& FabriquesOptions() {
    static TFabriquesOptions f;
    return f;
}

} // namespace

void TRegistreOptions::Enregistrer(TFabrique AFabrique) {
    auto& f = FabriquesOptions();
    std::lock_guard l(f.Verrou);
    f.Fabriques.push_back(std::move(AFabrique));
}

void TRegistreOptions::ChargerTout() {
    std::vector<TFabrique> fabriques;
    {
        auto& f = FabriquesOptions();
        std::lock_guard l(f.Verrou);
        fabriques = f.Fabriques;
    }
    for (const TFabrique& fabrique : fabriques) {
        try {
            fabrique()->Charger();
        } catch (const std::exception&) {
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Descriptors

#define QV_OPTION(R, CHAMP, DESCRIPTION) Option(#CHAMP, &R::CHAMP, DESCRIPTION)
#define QV_GROUPE(R, CHAMP, DESCRIPTION, ...) GroupeOptions(#CHAMP, &R::CHAMP, DESCRIPTION, {__VA_ARGS__})

const TDescriptionOptions& TypeOptionsLibrairies::Description() {
    using L = TypeOptionsLibrairies;
    static const TDescriptionOptions d{
        DeclNomOptions("Options Librairies"),
        "TypeOptionsLibrairies",
        {
            QV_OPTION(L, debug, "Mode debug (menus et informations détaillées)"),
            QV_GROUPE(L, trace, "Traces", QV_OPTION(L::TTrace, actif, "Activer les traces"),
                      QV_OPTION(L::TTrace, tracerblocs,
                                "Tracer la vie des blocs de cours de ce cours (grille version 2)")),
            QV_GROUPE(
                L, xi, "Tables en mémoire", QV_OPTION(L::TXi, debugxi, "Debug des tables en mémoire"),
                QV_OPTION(L::TXi, decalagenumeros, "Décalage des numéros d'articles des tables en mémoire"),
                QV_OPTION(L::TXi, verifximodifie, "Vérification de non-validation"),
                QV_OPTION(L::TXi, verifindexes, "Vérification des index"),
                QV_OPTION(L::TXi, IgnoreCheckCurrent, "ignore interdiction usage article \"courant\""),
                QV_OPTION(L::TXi, autoriseZeroDansMasqueRecherche,
                          "autorise toujours la valeur zéro dans les champs de recherche"),
                QV_OPTION(L::TXi, SeuilSuppressionMultiple,
                          "Seuil au-delà duquel une liste transactionnelle supprime un ensemble d'articles "
                          "par lots plutôt qu'un par un"),
                QV_OPTION(L::TXi, autoriseErreurGenreDansMasqueRecherche,
                          "autorise une erreur de genre dans les champs de recherche")),
            QV_GROUPE(L, assertions, "Assertions",
                      QV_OPTION(L::TAssertions, OptionAssertThreadPrincipal,
                                "Arrêt automatique sur une assertion en échec (thread principal)"),
                      QV_OPTION(L::TAssertions, OptionAssertAutreThread,
                                "Arrêt automatique sur une assertion en échec (autres threads)")),
            QV_GROUPE(L, netbase, "Bases stockées",
                      QV_OPTION(L::TNetbase, affichageTrace,
                                "Compte rendu de la lecture et de l'écriture des bases stockées"),
                      QV_OPTION(L::TNetbase, verificationpostlecture, "Vérification après lecture"),
                      QV_OPTION(L::TNetbase, boitechecktransactionclient,
                                "Message à la création d'une transaction hors simulation côté client"),
                      QV_OPTION(L::TNetbase, NouvelleBaseCommeExemple,
                                "Une nouvelle base est considérée comme une base exemple"),
                      QV_OPTION(L::TNetbase, VerifierDechiffrementALaLecture,
                                "Vérifier le déchiffrement des chaînes chiffrées à la lecture")),
            QV_GROUPE(
                L, database, "Base de données",
                QV_OPTION(L::TDatabase, coutVerificateurs,
                          "Tracer la durée des vérificateurs les plus coûteux dans le journal d'événements "
                          "du système")),
            QV_GROUPE(
                L, resultatbase, "Résultats de base",
                QV_OPTION(L::TResultatbase, tracer,
                          "Tracer la levée d'un résultat de base dans le journal d'événements du système"),
                QV_OPTION(L::TResultatbase, tracerpileappel, "Tracer aussi la pile d'appels"),
                QV_OPTION(L::TResultatbase, profondeurpileappels,
                          "Profondeur de la pile d'appels tracée (-1 : toute la pile)")),
            QV_GROUPE(L, serveurhttp, "Serveur HTTP",
                      QV_OPTION(L::TServeurhttp, ActiverKeepAlive, "Activer le keep-alive")),
            QV_GROUPE(
                L, reseau, "Réseau",
                QV_OPTION(L::TReseau, TaillePaquetsFlux, "Taille en Kio des paquets d'un flux envoyé"),
                QV_OPTION(L::TReseau, TraceChargementBase, "Trace des temps de transfert des flux"),
                QV_OPTION(L::TReseau, TraceFormatEchangeServeur,
                          "Niveau de trace du format d'échange du composant de communication côté serveur"),
                QV_OPTION(L::TReseau, TraceFormatEchangeClient,
                          "Niveau de trace du format d'échange du composant de communication côté client")),
            QV_GROUPE(
                L, Interlocuteur, "Interlocuteurs",
                QV_OPTION(L::TInterlocuteur, DelaiAttenteMax,
                          "Attente maximale d'un appel d'interlocuteur en millisecondes (0 : sans limite)")),
            QV_GROUPE(L, GestionTransfertFlux, "Transfert des flux",
                      QV_OPTION(L::TGestionTransfertFlux, CalculEmpreinteFluxComplet,
                                "Calculer l'empreinte du flux complet côté serveur"),
                      QV_OPTION(L::TGestionTransfertFlux, OptimisationCacheActivee,
                                "Active l'optimisation du cache pour certaines tables"),
                      QV_OPTION(L::TGestionTransfertFlux, TraceCalculFluxMinimal,
                                "Trace de la construction du flux minimal")),
            QV_GROUPE(
                L, GuiVantrel, "Interface",
                QV_OPTION(L::TGuiVantrel, DelaiEditabiliteDoubleClicMultilignes,
                          "Délai (ms) qui permet l'édition des cellules aux éléments multilignes"),
                QV_OPTION(L::TGuiVantrel, CheckCtrlOngletsEtAffichagesActivate,
                          "Assertion sur les activations répétées du contrôleur d'onglets et d'affichages")),
            QV_GROUPE(L, ServiceWeb, "Service web",
                      QV_OPTION(L::TServiceWeb, ValiderRequetes,
                                "Les requêtes du service web sont validées par rapport au schéma"),
                      QV_OPTION(L::TServiceWeb, ValiderReponses,
                                "Les réponses du service web sont validées par rapport au schéma")),
            QV_OPTION(
                L, ComparaisonsParIcu,
                "Passe par la dll ICU pour les comparaisons de chaînes (valeur prise en compte au démarrage "
                "uniquement)"),
            QV_OPTION(L, AffichagesToujoursVisibles, "Forcer la visibilité des affichages"),
            QV_OPTION(L, EspionStructureVantrel, "Activer l'espion de structure"),
            QV_OPTION(L, TempsRalentissementArretServiceWindows, "Ralentir temps arrêt du service Windows"),
            QV_GROUPE(L, GestionThemesVCL, "Thèmes",
                      QV_OPTION(L::TGestionThemesVCL, themeactif, "activer le thème"),
                      QV_OPTION(L::TGestionThemesVCL, chargementdepuisfichier,
                                "charger le thème depuis un fichier"),
                      QV_OPTION(L::TGestionThemesVCL, fichier, "fichier theme à charger"),
                      QV_OPTION(L::TGestionThemesVCL, ModeSombre, "thème sombre")),
            QV_GROUPE(
                L, SuggestionSaisieFormatRNVP, "Saisie des adresses",
                QV_OPTION(L::TSuggestionSaisieFormatRNVP, Afficher,
                          "Suggérer la saisie au format RNVP La Poste pour pays de distribution FRANCE")),
            QV_OPTION(L, AutoriserParseurListeAutomatique, "Autoriser parseurAutomatique dans les listes"),
            QV_OPTION(L, ForcerParseurListeAutomatique, "Forcer parseurAutomatique dans les listes"),
            QV_GROUPE(L, GestionDeconnexions, "Déconnexions",
                      QV_OPTION(L::TGestionDeconnexions, ActiverTraces,
                                "activer les traces (option prise en compte au démarrage seulement)")),
            QV_OPTION(
                L, DemarrerSurPlusPetitEcran,
                "Démarrer sur un écran plus petit que l'écran principal quand sa résolution (DPI) est la "
                "même"),
            QV_OPTION(L, LimiteBlocsRangeurOnglets,
                      "Limite pour marquer \"trop de blocs\" dans un groupe d'onglets"),
        }};
    return d;
}

namespace {

std::vector<TChampOptions> ChampsUrlTest() {
    return {QV_OPTION(TypeOptionUrlTest, urltestactive, "Utiliser l'URL de test"),
            QV_OPTION(TypeOptionUrlTest, urltest, "URL de test")};
}
std::vector<TChampOptions> ChampsUrl() {
    return {QV_OPTION(TypeOptionUrl, urlactive, "Utiliser l'URL de test"),
            QV_OPTION(TypeOptionUrl, url, "URL de test")};
}
std::vector<TChampOptions> ChampsDemandeAcces() {
    using A = TypeOptionsCommunProduits::TDemandeAcces;
    return {QV_OPTION(A, actif, "Fonctionnalité active"), QV_OPTION(A, urlactive, "Utiliser l'URL de test"),
            QV_OPTION(A, url, "URL de test")};
}
std::vector<TChampOptions> ChampsActiveUrlTest() {
    using A = TypeOptionsCommunProduits::TActiveUrlTest;
    return {QV_OPTION(A, active, "Fonctionnalité active"),
            QV_OPTION(A, urltestactive, "Utiliser l'URL de test"), QV_OPTION(A, urltest, "URL de test")};
}

template <class G>
TChampOptions Groupe(std::string ANom, G TypeOptionsCommunProduits::*AMembre, std::string ADescription,
                     std::vector<TChampOptions> AChamps) {
    return GroupeOptions(std::move(ANom), AMembre, std::move(ADescription), std::move(AChamps));
}

} // namespace

#define QV_GROUPE_TYPE(CHAMP, DESCRIPTION, CHAMPS)                                                           \
    Groupe(#CHAMP, &TypeOptionsCommunProduits::CHAMP, DESCRIPTION, CHAMPS)

const TDescriptionOptions& TypeOptionsCommunProduits::Description() {
    using C = TypeOptionsCommunProduits;
    static const TDescriptionOptions d{
        DeclNomOptions("Options CommunProduits"),
        "TypeOptionsCommunProduits",
        {
            QV_OPTION(C, debug, "Mode debug"),
            QV_OPTION(C, autoriserlancementserveursansservicent,
                      "Autoriser le lancement du serveur hors service"),
            QV_GROUPE(C, tracetacheauto, "Traces des tâches automatiques",
                      QV_OPTION(C::TTracetacheauto, compactagebase, "Tracer le compactage de la base"),
                      QV_OPTION(C::TTracetacheauto, niveauarchivagebase,
                                "Niveau de trace de l'archivage de la base (1 normal, 2 détaillé)"),
                      QV_OPTION(C::TTracetacheauto, niveausauvegardebase,
                                "Niveau de trace de la sauvegarde de la base (1 normal, 2 détaillé)")),
            QV_GROUPE_TYPE(demandeexportsts, "Export des emplois du temps vers la plateforme nationale",
                           ChampsUrlTest()),
            QV_GROUPE_TYPE(demandeexportent, "Export vers les espaces numériques de travail",
                           ChampsUrlTest()),
            QV_GROUPE_TYPE(demandeAutorisationCommunication, "Autorisations de communication",
                           ChampsUrlTest()),
            QV_GROUPE_TYPE(demandeactivationnotification, "Autorisations de notification", ChampsUrlTest()),
            QV_GROUPE_TYPE(infosdynserviceweb, "Service web d'informations dynamiques", ChampsUrlTest()),
            QV_GROUPE_TYPE(EspaceClientTest, "Espace client", ChampsUrl()),
            QV_GROUPE_TYPE(DemandeRappelTelephoniqueTest, "Demande de rappel téléphonique", ChampsUrl()),
            QV_GROUPE_TYPE(DemandeAccesSecurisePageProfil, "Accès sécurisé à la page de profil", ChampsUrl()),
            QV_GROUPE_TYPE(PropositionAmeliorationTest, "Propositions d'amélioration", ChampsUrl()),
            QV_GROUPE_TYPE(RapportErreurTest, "Rapports d'erreur", ChampsUrl()),
            QV_GROUPE(C, SMS, "SMS", QV_OPTION(C::TSMS, EnvoiServeur, "Envoi des SMS par le serveur"),
                      QV_OPTION(C::TSMS, Envoyer, "Envoyer les SMS"),
                      QV_OPTION(C::TSMS, TracerEnvoi, "Tracer les envois"),
                      QV_OPTION(C::TSMS, TracerReponse, "Tracer les réponses"),
                      QV_OPTION(C::TSMS, ModeTest, "Mode test"),
                      QV_OPTION(C::TSMS, NomServeurTest, "Nom du serveur de test"),
                      QV_OPTION(C::TSMS, PortServeurTest, "Port du serveur de test"),
                      QV_OPTION(C::TSMS, RacineServeurTest, "Racine du serveur de test"),
                      QV_OPTION(C::TSMS, NbSMSEnvoyesParPaquet, "Nombre de SMS envoyés par paquet"),
                      QV_OPTION(C::TSMS, NbSMSIDEnvoyesParPaquet,
                                "Nombre d'identifiants par paquet de mise à jour des statuts"),
                      QV_OPTION(C::TSMS, RappelsParSMSSansVerifDate,
                                "Déclencher les rappels par SMS sans attendre leur date")),
            QV_OPTION(C, VerifRegistreMenuVantrel, "Vérifier le registre du menu"),
            QV_GROUPE(C, serveurhttp, "Serveur HTTP",
                      QV_OPTION(C::TServeurhttp, TracesThreadEcoute, "Traces du thread d'écoute"),
                      QV_OPTION(C::TServeurhttp, SddlListeReservationsUrl,
                                "Tracer les droits de la liste des réservations d'URL")),
            QV_GROUPE(C, sauvegardeserveur, "Sauvegardes du serveur",
                      QV_OPTION(C::TSauvegardeserveur, autorisermodenormalcontextesavbaseclient,
                                "Autoriser le mode normal dans le contexte de sauvegarde de la base cliente"),
                      QV_OPTION(C::TSauvegardeserveur, enminutes, "Périodes en minutes")),
            QV_OPTION(C, UrlExportAutoHebergement, "URL de l'export en auto-hébergement"),
            QV_OPTION(C, BackupAutoActif, "Sauvegardes automatiques actives"),
            QV_OPTION(C, MontrerErreurCalculMoyenne, "Montrer les erreurs de calcul des moyennes"),
            QV_GROUPE(C, TestsCharge, "Tests de charge",
                      QV_OPTION(C::TTestsCharge, SeuilValidationME, "Seuil de validation")),
            QV_GROUPE(C, ApiMaileva, "Courrier postal",
                      QV_OPTION(C::TApiMaileva, serveurAPIMailevaTest, "Utiliser le serveur de test"),
                      QV_OPTION(C::TApiMaileva, urltest, "URL de test"),
                      QV_OPTION(C::TApiMaileva, Archivage, "Archivage"),
                      QV_OPTION(C::TApiMaileva, AfficherFonctionnalite, "Afficher la fonctionnalité"),
                      QV_OPTION(C::TApiMaileva, EnvoyerAMaileva, "Envoyer les courriers"),
                      QV_OPTION(C::TApiMaileva, NiveauTrace, "Niveau de trace")),
            QV_GROUPE(
                C, Impression, "Impression", QV_OPTION(C::TImpression, TraceCadre, "Tracer les cadres"),
                QV_OPTION(C::TImpression, TraceRectCanvas, "Tracer les rectangles du canevas"),
                QV_OPTION(C::TImpression, ImportONDECorrection, "Correction de l'import ONDE"),
                QV_OPTION(C::TImpression, ImportExportTest, "Test de l'import et de l'export"),
                QV_OPTION(C::TImpression, NbMaxEMails, "Nombre d'e-mails envoyés au serveur en une fois")),
            QV_GROUPE(C, SignatureElec, "Signature électronique",
                      QV_OPTION(C::TSignatureElec, ModeOTP, "Mode OTP"),
                      QV_OPTION(C::TSignatureElec, FastActu, "Actualisation rapide"),
                      QV_OPTION(C::TSignatureElec, ForcerDateExpiration, "Forcer la date d'expiration"),
                      QV_OPTION(C::TSignatureElec, NbJourDateExpirationForcee,
                                "Nombre de jours de la date d'expiration forcée")),
            QV_GROUPE(C, SiteWebStatistiquesHeberges, "Site des statistiques hébergées",
                      QV_OPTION(C::TSiteWebStatistiquesHeberges, url, "URL de test"),
                      QV_OPTION(C::TSiteWebStatistiquesHeberges, urlServiceClientCAS,
                                "URL du service client CAS de test")),
            QV_OPTION(C, ModeDemoServeurHTTP, "Mode démonstration du serveur HTTP"),
            QV_OPTION(C, ActiverDelegationsAuthentificationItalien,
                      "Activer les délégations d'authentification italiennes"),
            QV_GROUPE(C, KiosquesRessourcesNumeriques, "Kiosques de ressources numériques",
                      QV_OPTION(C::TKiosquesRessourcesNumeriques, RepertoirePersistanceXMLCatalogueClient,
                                "Dossier de persistance XML du catalogue client")),
            QV_GROUPE(C, Partenaires, "Partenaires",
                      QV_OPTION(C::TPartenaires, debugWidget, "Debug des widgets"),
                      QV_OPTION(C::TPartenaires, forcerSansConfig, "Forcer sans configuration"),
                      QV_OPTION(C::TPartenaires, repertoireFichiers, "Dossier des fichiers de test")),
            QV_OPTION(C, CreerUneCopieDesParamsUsrAuFormatXML,
                      "Créer une copie des paramètres utilisateurs au format XML"),
            QV_GROUPE(C, CourrierAssistance, "Courrier à l'assistance",
                      QV_OPTION(C::TCourrierAssistance, urltestactive, "Utiliser l'URL de test"),
                      QV_OPTION(C::TCourrierAssistance, urltest, "URL de test"),
                      QV_OPTION(C::TCourrierAssistance, emaildestinataire, "Adresse du destinataire")),
            QV_GROUPE_TYPE(DemandeAccesETS, "Espace de téléchargement sécurisé", ChampsDemandeAcces()),
            QV_GROUPE_TYPE(DemandeAccesForum, "Forum de discussion", ChampsDemandeAcces()),
            QV_GROUPE(C, ServeurCAS, "Serveur CAS",
                      QV_OPTION(C::TServeurCAS, DureeVieTicketService,
                                "Durée de vie d'un ticket de service CAS en secondes")),
            QV_GROUPE(C, ClientCASTest, "Client CAS de test",
                      QV_OPTION(C::TClientCASTest, declarationactive, "Déclaration active"),
                      QV_OPTION(C::TClientCASTest, urlservice, "URL du service"),
                      QV_OPTION(C::TClientCASTest, nompartenaire, "Nom du partenaire")),
            QV_GROUPE(C, GestionAppelAideEnLigne, "Aide en ligne",
                      QV_OPTION(C::TGestionAppelAideEnLigne, urldevactive, "Utiliser l'URL de développement"),
                      QV_OPTION(C::TGestionAppelAideEnLigne, urldev, "URL de développement")),
            QV_GROUPE_TYPE(NotifAdressesServeursConstatees,
                           "Notification des adresses des serveurs constatées", ChampsActiveUrlTest()),
            QV_GROUPE_TYPE(RechercheAdressesServeurs, "Recherche des adresses des serveurs",
                           ChampsActiveUrlTest()),
            QV_GROUPE(C, ApiNotifMail, "Désabonnement des e-mails",
                      QV_OPTION(C::TApiNotifMail, urlunsubtestactive, "Utiliser l'URL de test"),
                      QV_OPTION(C::TApiNotifMail, urlunsubtest, "URL de test")),
            QV_GROUPE(C, NotifPushMobile, "Notifications mobiles",
                      QV_OPTION(C::TNotifPushMobile, envoiRapide, "Envoi rapide"),
                      QV_OPTION(C::TNotifPushMobile, frequence, "Minutes entre deux envois")),
            QV_GROUPE_TYPE(WebServiceRGPD, "Service web des données personnelles", ChampsUrlTest()),
            QV_OPTION(C, PublicationPhotoNonAutorise_Forcer,
                      "Forcer la publication des photos non autorisées"),
            QV_GROUPE(C, RecuperationDonneesARD, "Récupération des données",
                      QV_OPTION(C::TRecuperationDonneesARD, Activer, "Activer"),
                      QV_OPTION(C::TRecuperationDonneesARD, UtiliserPartenaireTest,
                                "Utiliser le partenaire de test")),
            QV_OPTION(C, TemporisationCourrierSmtpARetenter,
                      "Délai avant de retenter un courrier en échec sur le serveur"),
            QV_GROUPE(C, ConsulationEmailEnvoye, "Consultation des e-mails envoyés",
                      QV_OPTION(C::TConsulationEmailEnvoye, UtiliseHtmlViewerPourVisuEmailEnvoye,
                                "Afficher les e-mails envoyés en HTML"),
                      QV_OPTION(C::TConsulationEmailEnvoye, UtiliseFauxStatutsPourVisuEmailEnvoye,
                                "Simuler les statuts des e-mails envoyés"),
                      QV_OPTION(C::TConsulationEmailEnvoye, AfficheBoutonListeDestUniquementSiNecessaire,
                                "Bouton de la liste des destinataires seulement si nécessaire"),
                      QV_OPTION(C::TConsulationEmailEnvoye, AfficheColonnePieceJointe,
                                "Afficher la colonne des pièces jointes")),
            QV_OPTION(C, SimulerMajDisponible, "Simuler une mise à jour disponible"),
            QV_OPTION(C, ActiverTraceBlacklistage, "Activer les traces de la liste noire"),
            QV_OPTION(C, IdentUtilisateurSimuleConsoleHebergement,
                      "Identifiant de l'utilisateur simulé de la console d'hébergement"),
            QV_OPTION(C, NotificationsTest, "Notifications de test"),
            QV_OPTION(C, AideEnLigneTest, "Aide en ligne de test"),
            QV_GROUPE(C, Cloud, "Cloud", QV_OPTION(C::TCloud, TraceDetailleeApi, "Trace détaillée de l'API"),
                      QV_OPTION(C::TCloud, SimulerAccident, "Incident simulé")),
            QV_GROUPE(
                C, PersonnalisationBasesExemples, "Bases exemples",
                QV_OPTION(C::TPersonnalisationBasesExemples, MesBasesExemples, "Mes bases exemples"),
                QV_OPTION(C::TPersonnalisationBasesExemples, IgnorerBasesOfficielles,
                          "Ignorer les bases officielles"),
                QV_OPTION(C::TPersonnalisationBasesExemples, LRepertoireSaveAs, "Dossier d'enregistrement")),
            QV_OPTION(C, TracesSessionsUtilisateurs, "Traces des sessions des utilisateurs"),
            QV_OPTION(C, TracesJetonWsFed, "Traces des jetons WS-Federation"),
            QV_GROUPE(
                C, HubDelegationAuthentification, "Hub de délégation d'authentification",
                QV_OPTION(C::THubDelegationAuthentification, serveurProduction, "Serveur de production"),
                QV_OPTION(C::THubDelegationAuthentification, urltestactive, "Utiliser l'URL de test"),
                QV_OPTION(C::THubDelegationAuthentification, urltestconfiance, "URL de confiance de test")),
            QV_OPTION(C, UrlPasserelleNavigateur, "URL de test de la passerelle vers le navigateur"),
            QV_GROUPE(
                C, AideContextuelleDyn, "Aide contextuelle",
                QV_OPTION(C::TAideContextuelleDyn, ProduitsActifs, "Produits actifs"),
                QV_OPTION(C::TAideContextuelleDyn, PaysDistributionActifs, "Pays de distribution actifs"),
                QV_OPTION(C::TAideContextuelleDyn, urltestactive, "Utiliser l'URL de test"),
                QV_OPTION(C::TAideContextuelleDyn, Url, "URL de test"),
                QV_OPTION(C::TAideContextuelleDyn, ApiKey, "Clé d'API de test")),
            QV_GROUPE(C, VisioBigBlueButton, "Visioconférence",
                      QV_OPTION(C::TVisioBigBlueButton, Active, "Active"),
                      QV_OPTION(C::TVisioBigBlueButton, UrlAPI, "URL de l'API de test"),
                      QV_OPTION(C::TVisioBigBlueButton, Cle, "Clé de test"),
                      QV_OPTION(C::TVisioBigBlueButton, TraceBasNiveauActive, "Trace de bas niveau")),
            QV_GROUPE(C, ApiCPRO, "API CPRO", QV_OPTION(C::TApiCPRO, urlApiCPRO, "Serveur de l'API"),
                      QV_OPTION(C::TApiCPRO, TracerEchangeCPROJournauxRest,
                                "Tracer les échanges dans les journaux")),
            QV_OPTION(
                C, ToujoursAutoriserSuppressionArchSauvPourVMFormation,
                "Toujours autoriser la suppression des archives et sauvegardes (machines de formation)"),
            QV_GROUPE(C, ApiDemandeAutorisationAssitanceTest, "Autorisation de l'assistance",
                      QV_OPTION(C::TApiDemandeAutorisationAssitanceTest, Active, "Utiliser l'URL de test"),
                      QV_OPTION(C::TApiDemandeAutorisationAssitanceTest, UrlAPI, "URL de test")),
            QV_OPTION(C, DesactiverCacheBase, "Désactiver le cache de la base"),
            QV_OPTION(C, ApiEmargement, "Niveau de trace de l'émargement"),
            QV_OPTION(C, ActiverAffichagePourIframeENT, "Activer l'affichage dans un cadre des ENT"),
            QV_OPTION(C, DelaiGraceMotDePasseExpire, "Jours de grâce après l'expiration d'un mot de passe"),
        }};
    return d;
}

#undef QV_GROUPE_TYPE
#undef QV_GROUPE
#undef QV_OPTION

// ---------------------------------------------------------------------------------------------
// Instances and registration

const TypeOptionsLibrairies OptionsLibrairiesParDefaut{};
TypeOptionsLibrairies OptionsLibrairies = OptionsLibrairiesParDefaut;
const TypeOptionsCommunProduits OptionsCommunProduitsParDefaut{};
TypeOptionsCommunProduits OptionsCommunProduits = OptionsCommunProduitsParDefaut;

namespace {

[[maybe_unused]] const bool GOptionsEnregistrees = [] {
    TRegistreOptions::Enregistrer([] { return std::make_unique<TOptionsWrapperLibrairies>(); });
    TRegistreOptions::Enregistrer([] { return std::make_unique<TOptionsWrapperCommunProduits>(); });
    TInitialisationsDifferees::Enregistrer(&TRegistreOptions::ChargerTout);
    return true;
}();

} // namespace

} // namespace qv
