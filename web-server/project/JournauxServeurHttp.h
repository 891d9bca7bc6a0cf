#pragma once
// The journals of a server with sessions: XML journals that open each daily file with the XML
// declaration, a style sheet, their root element and a block of column captions (the sheet's
// headings), among them the journal of every exchange and the trace of the document triggers;
// and the text trace of requests and answers. The XML journals with a statistics name also give
// their daily files to the statistics transfer.
#include "CommunProduits/base/Journaux.h"
#include "web-server/core/JournauxHttp.h"

#include <string>
#include <utility>
#include <vector>

namespace qv {

// "<traduc><tag>caption</tag>...</traduc>", captions as they are.
std::string BlocTraductions(const std::vector<std::pair<std::string, std::string>>& ALibelles);

class TJournalHttpXmlStats : public TImplemente<TJournalHttpPeriodiqueSimple, IFournisseurLogStatistiques> {
public:
    // Daily, lines without date; ARacine names the root element, AFeuilleStyle the sheet's href.
    TJournalHttpXmlStats(std::string ANom, std::string AModeleFichier, std::string ARacine,
                         std::string ANomStatistiques, const std::string& AFeuilleStyle,
                         const std::string& ABlocTraductions, uint32_t ATailleMaxMo,
                         bool AOptionAdministration);

    std::vector<std::string> FichiersDuJour(const std::string& ADossier, int32_t ADeltaJour) override;
    std::string NomDossier() override { return FNomStatistiques; }
    std::string TypeMime() override { return "application/xml"; }

protected:
    ~TJournalHttpXmlStats() override = default;

private:
    std::string FNomStatistiques;
};

// One element "E" per answered exchange: H (time), IP, M (method), URI, S (status), X (forwarded
// address), NS (session), NO (order number), A (call), ERR and E (exception).
class TJournalHttpEvenementsStats : public TImplemente<TJournalHttpXmlStats, IJournalHttp> {
public:
    // The sheet "Journaux/" + name + ".xsl", the root element named after the journal.
    TJournalHttpEvenementsStats(std::string ANom, std::string AModeleFichier,
                                const std::string& ABlocTraductions, std::string ANomStatistiques,
                                uint32_t ATailleMaxMo, bool AOptionAdministration);

    bool AccepteEvenement(const TEvenementHttp& AEvenement) override;
    void EnregistrerEvenement(const TEvenementHttp& AEvenement) override;

protected:
    ~TJournalHttpEvenementsStats() override = default;
};

// One element "T" per trigger step: H, IP, M (method), the step in D.
class TJournalTriggerDocument : public TImplemente<TJournalHttpXmlStats, ITraceTriggerDocument> {
public:
    TJournalTriggerDocument(std::string ANom, std::string AModeleFichier, const std::string& ABlocTraductions,
                            uint32_t ATailleMaxMo, bool AOptionAdministration);
    void TracerDeclenchement(const std::string& AEtape, TEchangeServeurHttp& AEchange) override;

protected:
    ~TJournalTriggerDocument() override = default;
};

// Text lines: the request line when the headers are read, the status and headers of the answer
// (their credentials masked).
class TTraceHttpCommun : public TImplemente<TJournalHttpPeriodiqueSimple, IJournalHttp> {
public:
    TTraceHttpCommun(std::string ANom, std::string AModeleFichier, uint32_t ATailleMaxMo,
                     bool AOptionAdministration);
    bool AccepteEvenement(const TEvenementHttp& AEvenement) override;
    void EnregistrerEvenement(const TEvenementHttp& AEvenement) override;

protected:
    ~TTraceHttpCommun() override = default;
};

} // namespace qv
