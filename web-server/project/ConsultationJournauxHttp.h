#pragma once
// "log.html": the page from which an operator reads the journals of the servers registered with
// it, switches them on and off, downloads and deletes their dated files, and reaches the servers'
// other diagnostic pages. It answers only the addresses its server allows (loopback by default).
#include "web-server/core/TraitementRequeteHttpFichier.h"
#include "web-server/project/ListeJournauxHttp.h"

#include <string>
#include <vector>

namespace qv {

inline constexpr const char* SJournalActive = "Le journal est activé.";
inline constexpr const char* SJournalDesactive = "Le journal est désactivé.";
inline constexpr const char* SAucunJournalTrouve = "Aucun journaux trouvé";
inline constexpr const char* SAucunFichierTrouve = "Aucun fichier trouvé";

// A server shown by the page, with its companion pages (each may be null).
struct TypeJournauxServeur {
    std::string Id;
    TRef<IListeJournauxHttp> ListeJournaux;
    TRef<ITraitementRequeteHttp> TraitementConnexionEnCours;
    TRef<ITraitementRequeteHttp> TraitementBlackListEnCours;
    TRef<ITraitementRequeteHttp> TraitementTest;
    TRef<ITraitementRequeteHttp> TraitementDiagnosticCAS;

    // The non-null treatments, in field order.
    std::vector<TRef<ITraitementRequeteHttp>> GetTraitements() const;
    void LibererTraitements();
};

// The page's own methods; the treatment itself is reached as ITraitementRequeteHttp.
struct ITraitementRequeteConsultationJournalHttp : virtual IInterface {
    QV_INTERFACE("{EDD08D0A-390F-4682-BD71-DEBC4155B0D0}");
    virtual void AjouterServeur(const std::string& AId, TRef<IListeJournauxHttp> AListeJournaux,
                                TRef<ITraitementRequeteHttp> AConnexionEnCours,
                                TRef<ITraitementRequeteHttp> ABlackListEnCours,
                                TRef<ITraitementRequeteHttp> ATest,
                                TRef<ITraitementRequeteHttp> ADiagnosticCAS) = 0;
    // Empties the list, releasing the companion pages of each entry (last first).
    virtual void LibererTraitementsServeurs() = 0;
    virtual std::vector<TypeJournauxServeur> GetServeurs() = 0;
};

// Whether a text names a file by itself: printable ASCII without space nor any of ?*,"~/\<>:|,
// and neither "." nor "..". Dated files whose names are not plain are neither listed, served nor
// deleted.
bool EstNomFichierSimple(const std::string& ANom);

class TTraitementRequeteConsultationJournalHttp
    : public TImplemente<TTraitementRequeteHttpFichier, ITraitementRequeteConsultationJournalHttp> {
public:
    // Allowed addresses: loopback IPv4 and IPv6.
    TTraitementRequeteConsultationJournalHttp();

    void AjouterServeur(const std::string& AId, TRef<IListeJournauxHttp> AListeJournaux,
                        TRef<ITraitementRequeteHttp> AConnexionEnCours,
                        TRef<ITraitementRequeteHttp> ABlackListEnCours, TRef<ITraitementRequeteHttp> ATest,
                        TRef<ITraitementRequeteHttp> ADiagnosticCAS) override;
    void LibererTraitementsServeurs() override;
    std::vector<TypeJournauxServeur> GetServeurs() override { return FServeurs; }

protected:
    ~TTraitementRequeteConsultationJournalHttp() override = default;
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;
    // A journal file is never answered with 304.
    bool EstModifieDepuis(TEchangeConnexionHttp&, TDateTime) override { return true; }
    std::string TypeMimePourExtension(const std::string& AExtension) override;
    std::unique_ptr<TFlux> OuvrirContenu(TEchangeConnexionHttp& AEchange, TDateTime& ADate,
                                         std::string& ANomFichier) override;

private:
    const TypeJournauxServeur* ChercherServeur(const std::string& AId) const;
    TRef<IAdministrationJournal> ChercherJournal(const std::string& AId, const std::string& ANom) const;
    std::string PageResume(const std::string& AChemin) const;
    std::string PageFichiers(const std::string& AChemin, const std::string& AId, const std::string& ANom,
                             IAdministrationJournal& AJournal) const;

    std::vector<TypeJournauxServeur> FServeurs;
    // The journal named by the exchange in progress, for the file answer's steps.
    std::string FIdServeur;
    std::string FNomJournal;
    std::string FDate;
};

} // namespace qv
