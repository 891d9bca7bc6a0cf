#pragma once
// Diagnostic outputs that are not journals: named levelled traces written line by line, a trace
// writer over a stream, line loggers over a text sink, the asynchronous writer of daily UTC files
// and its thread, the console display of changing texts, and the inventory of drawn images.
#include "CommunProduits/base/Ensembles.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------------------------
// Named traces

// A named, levelled text trace appended to one file, one open-write-close per line. A line of
// level N is written when N <= the activation level (0 = off). Every file error is swallowed.
// The static forms taking a TTraceSimple* accept a null trace and then do nothing, for holders
// whose trace is optional.
class TTraceSimple {
public:
    TTraceSimple(std::string aNomTrace, std::string aNomFichier, bool aTraceDatee, int32_t aNbNiveaux,
                 bool aTracesDeControle);
    // Deactivates (the "Trace désactivée." line), then leaves the process-wide list. A descendant
    // that redirects NomFichier should call Desactiver in its own destructor, while its redirect
    // still applies.
    virtual ~TTraceSimple();
    TTraceSimple(const TTraceSimple&) = delete;
    TTraceSimple& operator=(const TTraceSimple&) = delete;

    void Activer(int32_t aNiveau);
    // The first-created live trace of that name; nothing when none.
    static void Activer(std::string_view aNomTrace, int32_t aNiveau);
    void Desactiver();
    void Indenter();
    void Desindenter();

    void Tracer(std::string_view aTrace, int32_t aNiveau);
    // Formats only when the level allows the line.
    void FormatterEtTracer(std::string_view aFormatTrace, std::initializer_list<TArgFormat> aArgs,
                           int32_t aNiveau);
    void TracerSi(std::string_view aTrace, bool aCond, int32_t aNiveau);
    static void Tracer(std::string_view aNomTrace, std::string_view aTrace, int32_t aNiveau);
    static void FormatterEtTracer(std::string_view aNomTrace, std::string_view aFormatTrace,
                                  std::initializer_list<TArgFormat> aArgs, int32_t aNiveau);
    // Deletes the trace file.
    void Effacer();

    // Null-safe forms.
    static void Activer(TTraceSimple* ATrace, int32_t aNiveau);
    static void Desactiver(TTraceSimple* ATrace);
    static void Indenter(TTraceSimple* ATrace);
    static void Desindenter(TTraceSimple* ATrace);
    static void Tracer(TTraceSimple* ATrace, std::string_view aTrace, int32_t aNiveau);
    static void FormatterEtTracer(TTraceSimple* ATrace, std::string_view aFormatTrace,
                                  std::initializer_list<TArgFormat> aArgs, int32_t aNiveau);
    static void TracerSi(TTraceSimple* ATrace, std::string_view aTrace, bool aCond, int32_t aNiveau);
    static void Effacer(TTraceSimple* ATrace);

    // The first-created live trace of that name, or null.
    static TTraceSimple* Trouver(std::string_view aNomTrace);

    // Descendants redirect the file here.
    virtual std::string NomFichier() const;
    int32_t Niveau() const { return FNiveauActivation; }
    bool TraceDatee() const { return FTraceDatee; }
    void SetTraceDatee(bool AValeur) { FTraceDatee = AValeur; }

protected:
    // Writes the activation lines when control traces are on and the level changed.
    virtual void SurChangementNiveau(int32_t aAncienNiveau, int32_t aNouveauNiveau);
    // Appends one line whatever the level.
    void Ecrire(std::string_view aTrace);

    std::string FNomTrace;
    std::string FNomFichierTrace;
    int32_t FNbNiveaux;
    int32_t FNiveauActivation = 0;
    int32_t FNiveauIndentation = 0;
    bool FTraceDatee;
    bool FTracesControle;
};

// ---------------------------------------------------------------------------------------------
// Trace writer over a stream

class TCustomTraceur {
public:
    using TTraceChangeEvent = std::function<void(TCustomTraceur* ASender, const std::string& AChaine)>;

    // Indentation 0, 2 spaces per level, active, no line numbers, no date. With a file name the
    // file is appended to (created when missing), other writers denied; without one, or when the
    // file cannot be opened, lines go to a memory stream.
    explicit TCustomTraceur(const std::string& ANomFichier = {});
    virtual ~TCustomTraceur();
    TCustomTraceur(const TCustomTraceur&) = delete;
    TCustomTraceur& operator=(const TCustomTraceur&) = delete;

    // Each returns the line it built, empty when nothing was traced.
    virtual std::string TracerDebutParagraphe(int32_t ATypeParagraphe, std::string_view ANomParagraphe);
    virtual std::string TracerChaine(std::string_view AChaine);
    virtual std::string TracerChaine(std::string_view AFormat, std::initializer_list<TArgFormat> AArgs);
    virtual std::string TracerFinParagraphe(int32_t ATypeParagraphe);
    virtual std::string TracerAttribut(std::string_view ANomAttribut, std::string_view AValeur);

    bool Actif() const { return FActif; }
    void SetActif(bool AValeur) { FActif = AValeur; }
    int32_t Indentation() const { return FIndentation; }
    void SetIndentation(int32_t AValeur) { FIndentation = AValeur < 0 ? 0 : AValeur; }
    int32_t TailleIndent() const { return FTailleIndent; }
    void SetTailleIndent(int32_t AValeur) { FTailleIndent = AValeur < 1 ? 1 : AValeur > 8 ? 8 : AValeur; }
    TFlux* Stream() const { return FStream.get(); }
    // Takes ownership; the previous stream is freed.
    void SetStream(std::unique_ptr<TFlux> AStream);
    bool AvecNumerosDeLigne() const { return FAvecNumerosDeLigne; }
    void SetAvecNumerosDeLigne(bool AValeur) { FAvecNumerosDeLigne = AValeur; }
    bool AvecDateEtHeure() const { return FAvecDateEtHeure; }
    void SetAvecDateEtHeure(bool AValeur) { FAvecDateEtHeure = AValeur; }
    const TTraceChangeEvent& OnTraceChangeEvent() const { return FOnTraceChangeEvent; }
    void SetOnTraceChangeEvent(TTraceChangeEvent AEvent) { FOnTraceChangeEvent = std::move(AEvent); }

protected:
    bool FActif = true;
    int32_t FIndentation = 0;
    int32_t FTailleIndent = 2;
    std::unique_ptr<TFlux> FStream;
    int32_t FLigneCourante = 0;
    bool FAvecNumerosDeLigne = false;
    bool FAvecDateEtHeure = false;
    TTraceChangeEvent FOnTraceChangeEvent;
};

// ---------------------------------------------------------------------------------------------
// Line loggers

class TTextStorage;

// Writes lines to a text sink, each line starting with the process-wide prefixes. Loggers are
// found by name in a process-wide registry. Neither the prefixes nor the registry take a lock:
// they are used by one thread at a time.
class TLogger {
public:
    virtual ~TLogger();
    TLogger(const TLogger&) = delete;
    TLogger& operator=(const TLogger&) = delete;

    // The prefixes first when the line has none yet, then the text.
    TLogger& ad(std::string_view AStr);
    // Ends the line (its prefixes written first); the next line gets its prefixes again.
    TLogger& adln();
    TLogger& adln(std::string_view AStr);
    TLogger& adfln(std::string_view AFormat, std::initializer_list<TArgFormat> AArgs);
    void Clear();

    static void PushPrefixe(std::string APrefixe);
    // Nothing when there is none.
    static void PopPrefixe();
    // The logger of that name (compared exactly), or null.
    static TLogger* GetLogger(std::string_view ANom);
    // Replaces the entry of the name (an owned previous logger is freed) or adds one; a null
    // ALogger only removes the name.
    static void SetLogger(const std::string& ANom, TLogger* ALogger, bool AOwned);
    // Removes the entry, freeing an owned logger.
    static void UnsetLogger(std::string_view ANom);
    static bool HasLogger(std::string_view ANom);
    // One line on the named logger; nothing (not even the formatting) when the name is unknown.
    static void Log(std::string_view ANom, std::string_view AString);
    static void Log(std::string_view ANom, std::string_view AFormat, std::initializer_list<TArgFormat> AArgs);

    // Freeing the shared TNilLogger does nothing: it lives until the program ends.
    void operator delete(TLogger* ALogger, std::destroying_delete_t);

protected:
    explicit TLogger(std::unique_ptr<TTextStorage> AStorage);

    std::unique_ptr<TTextStorage> FStorage;
    bool FPrefixWritten = false;

private:
    void EcrirePrefixes();
};

// The file is created, or emptied when it exists, other writers denied; UTF-8. Raises the
// system-error exception when it cannot be opened.
class TFileLogger : public TLogger {
public:
    explicit TFileLogger(const std::string& AFileName);
};

// Lines go to the debugger output.
class TDebugLogger : public TLogger {
public:
    TDebugLogger();
};

// Writes nothing. One shared object: Creer always returns it.
class TNilLogger : public TLogger {
public:
    static TNilLogger* Creer();

private:
    TNilLogger();
    friend struct TEtatLoggers;
};

// ---------------------------------------------------------------------------------------------
// Asynchronous daily files

// A calendar time in UTC, field by field (16-bit each); day of week 0 = Sunday.
struct TypeSystemTime {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0;
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};
static_assert(sizeof(TypeSystemTime) == 16);

// The present time in UTC.
TypeSystemTime GetSystemTime();

struct TypeDateEtTrace {
    TypeSystemTime DateUtc;
    std::string Trace;
};

// Writes queued texts into one file per UTC day, "yyyy-mm-dd.log" in its folder, each line
// "hh:nn:ss.zzzZ text" CR LF, UTF-8 with a byte-order mark at the top of a new file. At most
// FNbFichiersMax ".log" files stay in the folder, the current one included. Producers on any
// thread only take the queue's lock; the thread wakes at least every 10 s and writes a pass's
// lines with one write per file.
class TThreadTraceurAsync {
public:
    // Created suspended: the owner calls Demarrer.
    TThreadTraceurAsync(const std::string& ANomDossier, int32_t ANbFichiersMax);
    // Asks the stop and waits for the thread when it runs.
    virtual ~TThreadTraceurAsync();
    TThreadTraceurAsync(const TThreadTraceurAsync&) = delete;
    TThreadTraceurAsync& operator=(const TThreadTraceurAsync&) = delete;

    void Demarrer();
    void AjouterTrace(const TypeSystemTime& ADateUtc, std::string_view ATrace);
    void DemanderArret();
    // Waits without limit for the end of the thread (nothing when it was never started).
    void Attendre();

    const std::string& NomDossier() const { return FNomDossier; }

    // Texts a pass could not write are kept for the next pass, in queue order, up to this many;
    // beyond it the oldest are dropped.
    static constexpr size_t CMaxTracesEnAttente = 100000;

protected:
    void Execute();

private:
    // Manual-reset event, initially not set.
    class TEvenement {
    public:
        void Positionner();
        // True when set within the delay.
        bool Attendre(int64_t AMillisecondes);

    private:
        std::mutex FMutex;
        std::condition_variable FCondition;
        bool FPositionne = false;
    };

    struct TEtatFichier;
    void Traiter(std::vector<TypeDateEtTrace>& AEnAttente, TEtatFichier& AEtat);
    void Purger(const std::string& ANouveauFichier);

    std::string FNomDossier;
    int32_t FNbFichiersMax;
    std::vector<TypeDateEtTrace> FDatesEtTraces;
    std::atomic<bool> FArretDemande{false};
    std::mutex FSectionCritique;
    TEvenement FEvenementArretDemande;
    std::thread FThread;
};

// Owns one trace thread, started at creation; its destruction asks the stop and waits, without
// limit, until every queued text is written.
class TTraceurAsync : public TObjetInterfacable {
public:
    TTraceurAsync(const std::string& ANomDossier, int32_t ANbFichiersMax);
    // Queues the text with the present UTC time.
    void Tracer(std::string_view ATrace);

protected:
    ~TTraceurAsync() override;

private:
    std::unique_ptr<TThreadTraceurAsync> FThread;
};

// ---------------------------------------------------------------------------------------------
// Display of changing texts

struct IResultat;

struct IAfficheurTrace : virtual IInterface {
    QV_INTERFACE("{AEF44BCD-AD98-4D93-847E-286E926C3E11}");
    // Shows the titled text; with ASeulementSiChange only when it differs from the last text
    // shown under ACle. Nothing while suspended.
    virtual void Afficher(const std::string& ATitre, const std::string& ATexte, const std::string& ACle,
                          bool ASeulementSiChange, bool AOption) = 0;
    // Afficher of the result's several-line text (ResultatEnTexte).
    virtual void AfficherResultat(const std::string& ATitre, const TRef<IResultat>& AResultat,
                                  const std::string& ACle, bool ASeulementSiChange, bool AOption) = 0;
    virtual void Oublier(const std::string& ACle) = 0;
    virtual void Suspendre() = 0;
    virtual void Reprendre() = 0;
};

class TAfficheurTrace : public TImplemente<TObjetInterfacable, IAfficheurTrace> {
public:
    using TImplemente::TImplemente;

    void Afficher(const std::string& ATitre, const std::string& ATexte, const std::string& ACle,
                  bool ASeulementSiChange, bool AOption) override;
    void AfficherResultat(const std::string& ATitre, const TRef<IResultat>& AResultat,
                          const std::string& ACle, bool ASeulementSiChange, bool AOption) override;
    void Oublier(const std::string& ACle) override;
    void Suspendre() override { ++FSuspension; }
    void Reprendre() override { --FSuspension; }

protected:
    ~TAfficheurTrace() override = default;
    virtual void Montrer(const std::string& ATitre, const std::string& ATexte, const std::string& APrecedent,
                         bool AOption) = 0;

private:
    std::map<std::string, std::string> FTextes; // key -> last text shown
    int32_t FSuspension = 0;
};

// Shows on the console's standard output (or the given stream).
class TAfficheurTraceServeur : public TAfficheurTrace {
public:
    explicit TAfficheurTraceServeur(std::ostream* ASortie = nullptr) : FSortie(ASortie) {}

protected:
    ~TAfficheurTraceServeur() override = default;
    void Montrer(const std::string& ATitre, const std::string& ATexte, const std::string& APrecedent,
                 bool AOption) override;

private:
    std::ostream* FSortie;
};

// ---------------------------------------------------------------------------------------------
// Inventory of drawn images

// Collects, while the structure spy is on (library option EspionStructureVantrel), the image
// resources, icon-font characters and raw texts that the drawing code used, one set per kind.
class TDebuggerListeImage : public TClasseNonInstanciable {
public:
    enum TDebugType : uint8_t { dtGlyvChar = 0, dtPng = 1, dtTextBrut = 2 };

    static void TraceImgRessource(std::string_view AImgRes);
    static void TraceTexteBrut(std::string_view ATexte);
    static void TraceGlyvaneChar(std::string_view AChars);
    // What was collected for one kind.
    static TypeEnsemble<std::string> Inventaire(TDebugType AType);

private:
    static void Ajouter(TDebugType AType, std::string_view ATexte);
};

} // namespace qv
