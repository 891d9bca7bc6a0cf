#pragma once
// The operations journal of the server: administration events (categories, priority, message,
// date) kept in "JournalOperations/JournalOperations.xml" under the journals folder. The current
// file is archived as "JournalOperations_<n>.xml" when it reaches 1,000 events, or at the first
// event after it reached 512,000 bytes (its older half goes); at most 49 older files are kept.
// The administration program reads it by category and pages from one file to the next.
//
// Main thread only. Recording never raises: a failure loses the event.
#include "CommunProduits/base/DossierSpecial.h"
#include "CommunProduits/base/JournalEvenements.h"
#include "platform/xml/Xml.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TAdminServeurJournalEvenement final
    : public TImplemente<TObjetInterfacable, IAdminJournalEvenement, ISourceJournalEvenements> {
public:
    static constexpr int32_t cEvenementsParMoitie = 500;
    static constexpr int32_t cNombreFichiersGardes = 50;
    static constexpr int64_t cTailleMaxFichier = 512000;

    // The journals folder is the data folder's "Journaux".
    explicit TAdminServeurJournalEvenement(IDossierSpecial& ADossierSpecial);
    // ADossierJournaux: the folder that holds "JournalOperations" (annex servers' journals).
    explicit TAdminServeurJournalEvenement(std::string ADossierJournaux);

    void AjouterEvenement(const std::vector<std::string>& ACategories, int32_t AStatut,
                          const std::string& AMessage) override;
    std::string GetNomFichierJournal() const { return FCheminFichier; }
    // AIndiceJournal: 0 the current journal, n the n-th most recent older one. Empty when the
    // query gives nothing.
    std::string GetJournalXml(const std::vector<std::string>& ACategories, int32_t AIndiceJournal);
    // The result element in a new document; null when the query gives nothing.
    std::unique_ptr<plateforme::TDocumentXml> InterrogerJournal(const std::vector<std::string>& ACategories,
                                                                int32_t AIndiceJournal);
    static std::string MarquerTexte(const std::string& ATexte) { return "<*" + ATexte + "*>"; }

    // Local date and time now with milliseconds and the UTC offset; tests give their own.
    using THorodatage = std::function<std::string()>;
    void DefinirHorodatage(THorodatage AHorodatage) { FHorodatage = std::move(AHorodatage); }
    static std::string HorodatageLocal();

private:
    void Ouvrir(bool AConstruction);
    void Enregistrer();
    // Removes the oldest entries (and their files) until fewer than N remain; True when some went.
    bool Purger(int32_t AN);
    void Archiver();
    std::string CheminArchive(const std::string& ANom) const { return FDossier + "/" + ANom; }
    bool JournalDisponible(int32_t AIndice) const;

    std::string FDossier;
    std::string FCheminFichier;
    std::unique_ptr<plateforme::TDocumentXml> FDocument;
    THorodatage FHorodatage;
};

} // namespace qv
