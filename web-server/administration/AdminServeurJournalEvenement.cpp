#include "web-server/administration/AdminServeurJournalEvenement.h"

#include "CommunProduits/base/Chaines.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace qv {

using plateforme::TDocumentXml;
using plateforme::TNoeudXml;

namespace fs = std::filesystem;

namespace {

constexpr const char* cNomFichier = "JournalOperations.xml";
constexpr const char* cMotifArchive = "JournalOperations_%d.xml";

std::string NomArchive(int32_t ANumero) {
    char nom[64];
    std::snprintf(nom, sizeof nom, cMotifArchive, ANumero);
    return nom;
}

TNoeudXml Precedents(const TDocumentXml& ADocument) {
    const TNoeudXml racine = ADocument.Racine();
    return racine ? racine.Element("JOURNAUXPRECEDENTS") : TNoeudXml();
}

TNoeudXml Evenements(const TDocumentXml& ADocument) {
    const TNoeudXml racine = ADocument.Racine();
    return racine ? racine.Element("EVENTS") : TNoeudXml();
}

bool LireEntier(const std::string& ATexte, int32_t& AValeur) {
    try {
        size_t fin = 0;
        const long v = std::stol(ATexte, &fin);
        if (fin != ATexte.size())
            return false;
        AValeur = static_cast<int32_t>(v);
        return true;
    } catch (...) {
        return false;
    }
}

// A file that exists and cannot be deleted stays; one that does not exist counts as deleted.
bool SupprimerSiPresent(const std::string& AChemin) {
    std::error_code ec;
    if (!fs::exists(AChemin, ec))
        return true;
    return fs::remove(AChemin, ec) && !ec;
}

} // namespace

std::string TAdminServeurJournalEvenement::HorodatageLocal() {
    const auto maintenant = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(maintenant);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(maintenant.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char texte[64];
    std::snprintf(texte, sizeof texte, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms));
    std::string r = texte;
    const long decalage = tm.tm_gmtoff / 60;
    if (decalage == 0)
        return r + "Z";
    char zone[32];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", decalage > 0 ? '+' : '-', std::labs(decalage) / 60,
                  std::labs(decalage) % 60);
    return r + zone;
}

TAdminServeurJournalEvenement::TAdminServeurJournalEvenement(IDossierSpecial& ADossierSpecial)
    : TAdminServeurJournalEvenement((fs::path(ADossierSpecial.DossierDonnees()) / "Journaux").string()) {}

TAdminServeurJournalEvenement::TAdminServeurJournalEvenement(std::string ADossierJournaux)
    : FDossier((fs::path(ADossierJournaux) / "JournalOperations").string()), FHorodatage(HorodatageLocal) {
    FCheminFichier = FDossier + "/" + cNomFichier;
    std::error_code ec;
    fs::create_directories(FDossier, ec);
    Ouvrir(true);
}

void TAdminServeurJournalEvenement::Enregistrer() {
    std::error_code ec;
    fs::create_directories(FDossier, ec);
    FDocument->EnregistrerFichier(FCheminFichier);
}

void TAdminServeurJournalEvenement::Ouvrir(bool AConstruction) {
    FDocument = std::make_unique<TDocumentXml>();
    std::error_code ec;
    bool accepte = false;
    if (fs::exists(FCheminFichier, ec) && FDocument->ChargerFichier(FCheminFichier).Reussi) {
        const TNoeudXml racine = FDocument->Racine();
        accepte = racine && racine.Nom() == "ROOT" && racine.Element("EVENTS");
    }
    if (accepte) {
        TNoeudXml precedents = Precedents(*FDocument);
        if (precedents && !precedents.AAttribut("INDICEMAX")) {
            int32_t max = 0;
            for (const TNoeudXml& j : precedents.Elements()) {
                const std::string nom = fs::path(j.Texte()).stem().string();
                const size_t p = nom.find('_');
                int32_t n;
                if (p != std::string::npos && LireEntier(nom.substr(p + 1), n) && n > max)
                    max = n;
            }
            precedents.DefinirAttribut("INDICEMAX", std::to_string(max));
        }
    } else {
        FDocument = std::make_unique<TDocumentXml>();
        TNoeudXml racine = FDocument->CreerRacine("ROOT");
        racine.AjouterElement("JOURNAUXPRECEDENTS").DefinirAttribut("INDICEMAX", "0");
        racine.AjouterElement("EVENTS");
        Enregistrer();
    }
    if (AConstruction) {
        try {
            if (Purger(cNombreFichiersGardes))
                Enregistrer();
        } catch (...) {
        }
    }
}

bool TAdminServeurJournalEvenement::Purger(int32_t AN) {
    TNoeudXml precedents = Precedents(*FDocument);
    if (!precedents)
        return false;
    std::vector<TNoeudXml> journaux = precedents.Elements();
    bool retire = false;
    for (int32_t i = static_cast<int32_t>(journaux.size()) - 1; i >= AN - 1 && int32_t(journaux.size()) >= AN; --i) {
        if (!SupprimerSiPresent(CheminArchive(journaux[size_t(i)].Texte())))
            break;
        journaux[size_t(i)].Supprimer();
        retire = true;
    }
    return retire;
}

void TAdminServeurJournalEvenement::Archiver() {
    TNoeudXml evenements = Evenements(*FDocument);
    std::vector<TNoeudXml> liste = evenements.Elements();
    const int32_t c = static_cast<int32_t>(liste.size());
    int32_t t = cEvenementsParMoitie;
    std::error_code ec;
    const auto taille = fs::file_size(FCheminFichier, ec);
    if (!ec && static_cast<int64_t>(taille) >= cTailleMaxFichier)
        t = c / 2;
    if (c < 2 * t)
        return;
    Purger(cNombreFichiersGardes - 1);

    TNoeudXml precedents = Precedents(*FDocument);
    int32_t numero = -1;
    if (precedents && precedents.AAttribut("INDICEMAX"))
        LireEntier(precedents.Attribut("INDICEMAX"), numero);
    do
        ++numero;
    while (!SupprimerSiPresent(CheminArchive(NomArchive(numero))));

    TDocumentXml archive;
    TNoeudXml racine = archive.CreerRacine("ROOT");
    for (const TNoeudXml& enfant : FDocument->Racine().Elements())
        if (enfant.Nom() != "JOURNAUXPRECEDENTS")
            racine.AjouterCopie(enfant);
    std::vector<TNoeudXml> archives = racine.Element("EVENTS").Elements();
    for (size_t i = size_t(t); i < archives.size(); ++i)
        archives[i].Supprimer();
    if (!archive.EnregistrerFichier(CheminArchive(NomArchive(numero))).Reussi)
        return;

    if (precedents)
        precedents.DefinirAttribut("INDICEMAX", std::to_string(numero));
    if (c >= t)
        for (int32_t i = 0; i < t; ++i)
            liste[size_t(i)].Supprimer();
    if (precedents)
        precedents.AjouterElement("JOURNAL").AjouterTexte(NomArchive(numero)).Parent().PlacerEnPremier();
}

void TAdminServeurJournalEvenement::AjouterEvenement(const std::vector<std::string>& ACategories, int32_t AStatut,
                                                     const std::string& AMessage) {
    try {
        if (!FDocument)
            Ouvrir(false);
        TNoeudXml evenement = Evenements(*FDocument).AjouterElement("EVENT");
        for (const std::string& c : ACategories)
            evenement.AjouterElement("CATEGORIE").DefinirTexte(c);
        evenement.AjouterElement("STATUT").DefinirTexte(std::to_string(AStatut));
        evenement.AjouterElement("MESSAGE").DefinirTexte(AMessage);
        evenement.AjouterElement("DATE").DefinirTexte(FHorodatage());
        try {
            Archiver();
        } catch (...) {
            // The journal is saved as it stands.
        }
        Enregistrer();
    } catch (...) {
        // Recording never fails its caller.
    }
}

bool TAdminServeurJournalEvenement::JournalDisponible(int32_t AIndice) const {
    if (AIndice == 0)
        return true;
    const TNoeudXml precedents = Precedents(*FDocument);
    if (!precedents || AIndice < 0)
        return false;
    const std::vector<TNoeudXml> journaux = precedents.Elements();
    if (int32_t(journaux.size()) < AIndice)
        return false;
    const std::string nom = journaux[size_t(AIndice - 1)].Texte();
    std::error_code ec;
    return !nom.empty() && fs::exists(CheminArchive(nom), ec);
}

std::unique_ptr<TDocumentXml> TAdminServeurJournalEvenement::InterrogerJournal(const std::vector<std::string>& ACategories,
                                                                                int32_t AIndiceJournal) {
    try {
        if (!FDocument)
            Ouvrir(false);
        const TNoeudXml precedents = Precedents(*FDocument);
        if (!precedents || !JournalDisponible(AIndiceJournal))
            return nullptr;
        TDocumentXml ancien;
        const TDocumentXml* source = FDocument.get();
        if (AIndiceJournal > 0) {
            const std::string nom = precedents.Elements()[size_t(AIndiceJournal - 1)].Texte();
            if (!ancien.ChargerFichier(CheminArchive(nom)).Reussi)
                return nullptr;
            source = &ancien;
        }
        std::string termes;
        for (const std::string& c : ACategories) {
            std::string propre;
            for (char ch : c)
                if (ch != '/' && ch != '.' && ch != '"')
                    propre += ch;
            AjouterAvecSeparateur(termes, ".=\"" + propre + "\"", " or ");
        }
        const std::string filtre = ACategories.empty() ? std::string() : "/CATEGORIE[" + termes + "]/..";
        std::vector<TNoeudXml> choisis;
        if (!source->Selectionner("/ROOT/EVENTS/EVENT" + filtre, choisis).Reussi)
            return nullptr;

        auto resultat = std::make_unique<TDocumentXml>();
        TNoeudXml racine = resultat->CreerRacine("ROOT");
        racine.AjouterElement("JOURNALPRECEDENT")
            .DefinirTexte(AIndiceJournal > 0 && JournalDisponible(AIndiceJournal - 1) ? "true" : "false");
        racine.AjouterElement("JOURNALSUIVANT").DefinirTexte(JournalDisponible(AIndiceJournal + 1) ? "true" : "false");
        TNoeudXml evenements = racine.AjouterElement("EVENTS");
        for (const TNoeudXml& e : choisis)
            evenements.AjouterCopie(e);
        return resultat;
    } catch (...) {
        return nullptr;
    }
}

std::string TAdminServeurJournalEvenement::GetJournalXml(const std::vector<std::string>& ACategories,
                                                         int32_t AIndiceJournal) {
    const std::unique_ptr<TDocumentXml> d = InterrogerJournal(ACategories, AIndiceJournal);
    if (!d)
        return {};
    std::string texte = d->Enregistrer();
    // The outer XML of the result element, without the declaration.
    if (texte.rfind("<?xml", 0) == 0)
        texte.erase(0, texte.find("?>") + 2);
    while (!texte.empty() && (texte.front() == '\n' || texte.front() == '\r'))
        texte.erase(0, 1);
    while (!texte.empty() && (texte.back() == '\n' || texte.back() == '\r'))
        texte.pop_back();
    return texte;
}

} // namespace qv
