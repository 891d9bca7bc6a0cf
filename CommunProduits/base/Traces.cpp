#include "CommunProduits/base/Traces.h"

#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/base/Resultat.h"
#include "platform/fichiers/FichiersSysteme.h"
#include "platform/systeme/Systeme.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>

namespace qv {

namespace {

constexpr char CBom[] = "\xEF\xBB\xBF";

// ---- A file held with other writers denied, written at its end.

using plateforme::TFichierSysteme;

class TFichierEcriture {
public:
    // Opens the existing file, or creates it when ACreer; false when it cannot be opened, other
    // writers' share modes included. ASansFichier tells that the file (or its folder) is missing.
    bool Ouvrir(const std::string& ANom, bool ACreer, bool* ASansFichier = nullptr) {
        Fermer();
        auto r = FFichier.Ouvrir(ANom, TypeAccesFichier::LectureEcriture, TypeOuvertureFichier::Existant,
                                 TypePartageFichier::RefusEcriture);
        if (!r.Reussi() && r.Code == ENOENT && ACreer) {
            r = FFichier.Ouvrir(ANom, TypeAccesFichier::LectureEcriture, TypeOuvertureFichier::CreerNouveau,
                                TypePartageFichier::RefusEcriture);
            if (!r.Reussi() && r.Code == EEXIST) // created meanwhile by someone else: never emptied
                r = FFichier.Ouvrir(ANom, TypeAccesFichier::LectureEcriture, TypeOuvertureFichier::Existant,
                                    TypePartageFichier::RefusEcriture);
        }
        if (ASansFichier)
            *ASansFichier = !r.Reussi() && r.Code == ENOENT;
        if (!r.Reussi() || !FFichier.Taille(FFin).Reussi()) {
            Fermer();
            return false;
        }
        return true;
    }
    bool EstOuvert() const { return FFichier.EstOuvert(); }
    void Fermer() { FFichier.Fermer(); }
    uint64_t Taille() const { return FFin; }
    // Appends all the bytes; on failure the file is cut back to its former end so that a retry
    // does not leave half a text behind.
    bool Ajouter(std::string_view AOctets) {
        if (!FFichier.EcrireA(FFin, AOctets.data(), AOctets.size()).Reussi()) {
            FFichier.DefinirTaille(FFin);
            return false;
        }
        FFin += AOctets.size();
        return true;
    }

private:
    TFichierSysteme FFichier;
    uint64_t FFin = 0;
};

bool CreerDossier(const std::string& ADossier) {
    return ADossier.empty() || TDirectory::CreateDirectory(ADossier);
}

std::string DossierDe(const std::string& ANomFichier) {
    size_t p = ANomFichier.rfind('/');
    return p == std::string::npos ? std::string() : ANomFichier.substr(0, p);
}

struct THeureDetaillee {
    int Annee, Mois, Jour, JourSemaine, Heure, Minute, Seconde, Milli;
};

// Calendar fields of a count of milliseconds since 1970 (UTC, or local once shifted).
THeureDetaillee Detailler(int64_t AMillisecondes) {
    using namespace std::chrono;
    milliseconds ms(AMillisecondes);
    sys_days jour = floor<days>(sys_time<milliseconds>(ms));
    year_month_day ymd(jour);
    hh_mm_ss<milliseconds> h(ms - duration_cast<milliseconds>(jour.time_since_epoch()));
    return {static_cast<int>(ymd.year()),
            static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day())),
            static_cast<int>(weekday(jour).c_encoding()),
            static_cast<int>(h.hours().count()),
            static_cast<int>(h.minutes().count()),
            static_cast<int>(h.seconds().count()),
            static_cast<int>(h.subseconds().count())};
}

int64_t MaintenantMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Local time as "dd/mm/yyyy hh:nn:ss:zzz" (AAnneeLongue) or "dd/mm/yy hh:nn:ss".
std::string DateHeureLocale(bool AAnneeLongue) {
    int64_t ms = MaintenantMs();
    int64_t s = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    THeureDetaillee t = Detailler(ms + plateforme::DecalageHeureLocale(s) * 1000);
    char buf[96];
    if (AAnneeLongue)
        std::snprintf(buf, sizeof buf, "%.2d/%.2d/%.4d %.2d:%.2d:%.2d:%.3d", t.Jour, t.Mois, t.Annee, t.Heure,
                      t.Minute, t.Seconde, t.Milli);
    else
        std::snprintf(buf, sizeof buf, "%.2d/%.2d/%.2d %.2d:%.2d:%.2d", t.Jour, t.Mois, t.Annee % 100,
                      t.Heure, t.Minute, t.Seconde);
    return buf;
}

// The file of a trace writer, appended to (created when missing), other writers denied; null
// when it cannot be opened.
std::unique_ptr<TFlux> OuvrirFichierTraceur(const std::string& ANom) {
    for (auto ouverture : {TypeOuvertureFichier::Existant, TypeOuvertureFichier::CreerNouveau})
        try {
            auto f = std::make_unique<TFluxFichier>(ANom, ouverture, TypeAccesFichier::Ecriture,
                                                    TypePartageFichier::RefusEcriture);
            f->SetPosition(f->GetTaille());
            return f;
        } catch (const Exception&) {
        }
    return nullptr;
}

// ---- Process-wide list of live named traces, in creation order.

struct TListeTraces {
    std::mutex Mutex;
    std::vector<TTraceSimple*> Traces;
};

TListeTraces& ListeTraces() {
    static TListeTraces* liste = [] {
        auto* l = new TListeTraces;
        // Traces still alive when the program ends are freed with the late singletons.
        TClasseFinalisable::EnregistrerClasseFinalisable(
            [] {
                for (;;) {
                    TTraceSimple* t;
                    {
                        std::lock_guard verrou(ListeTraces().Mutex);
                        if (ListeTraces().Traces.empty())
                            return;
                        t = ListeTraces().Traces.back();
                    }
                    delete t;
                }
            },
            cfFinalisationTardive);
        return l;
    }();
    return *liste;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TTraceSimple

TTraceSimple::TTraceSimple(std::string aNomTrace, std::string aNomFichier, bool aTraceDatee,
                           int32_t aNbNiveaux, bool aTracesDeControle)
    : FNomTrace(std::move(aNomTrace)), FNomFichierTrace(std::move(aNomFichier)), FNbNiveaux(aNbNiveaux),
      FTraceDatee(aTraceDatee), FTracesControle(aTracesDeControle) {
    std::lock_guard verrou(ListeTraces().Mutex);
    ListeTraces().Traces.push_back(this);
}

TTraceSimple::~TTraceSimple() {
    Desactiver();
    std::lock_guard verrou(ListeTraces().Mutex);
    auto& l = ListeTraces().Traces;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

std::string TTraceSimple::NomFichier() const {
    return FNomFichierTrace;
}

TTraceSimple* TTraceSimple::Trouver(std::string_view aNomTrace) {
    std::lock_guard verrou(ListeTraces().Mutex);
    for (TTraceSimple* t : ListeTraces().Traces)
        if (t->FNomTrace == aNomTrace)
            return t;
    return nullptr;
}

void TTraceSimple::Activer(int32_t aNiveau) {
    int32_t ancien = FNiveauActivation;
    FNiveauActivation = aNiveau;
    SurChangementNiveau(ancien, aNiveau);
}

void TTraceSimple::Activer(std::string_view aNomTrace, int32_t aNiveau) {
    Activer(Trouver(aNomTrace), aNiveau);
}

void TTraceSimple::Desactiver() {
    if (FNiveauActivation == 0)
        return;
    if (FTracesControle && FNiveauActivation >= 1)
        Ecrire("Trace désactivée.");
    FNiveauActivation = 0;
}

void TTraceSimple::SurChangementNiveau(int32_t aAncienNiveau, int32_t aNouveauNiveau) {
    if (!FTracesControle || aAncienNiveau == aNouveauNiveau)
        return;
    if (aNouveauNiveau <= 0)
        Ecrire("Trace désactivée.");
    else
        Ecrire("Trace activée (" + std::to_string(aNouveauNiveau) + ").");
}

void TTraceSimple::Indenter() {
    FNiveauIndentation += 2;
}

void TTraceSimple::Desindenter() {
    if (FNiveauIndentation > 1)
        FNiveauIndentation -= 2;
}

void TTraceSimple::Tracer(std::string_view aTrace, int32_t aNiveau) {
    if (aNiveau <= FNiveauActivation)
        Ecrire(aTrace);
}

void TTraceSimple::FormatterEtTracer(std::string_view aFormatTrace, std::initializer_list<TArgFormat> aArgs,
                                     int32_t aNiveau) {
    if (aNiveau > FNiveauActivation)
        return;
    try {
        Ecrire(Formater(aFormatTrace, aArgs));
    } catch (...) {
        // A bad format never disturbs the caller either.
    }
}

void TTraceSimple::TracerSi(std::string_view aTrace, bool aCond, int32_t aNiveau) {
    if (aCond)
        Tracer(aTrace, aNiveau);
}

void TTraceSimple::Tracer(std::string_view aNomTrace, std::string_view aTrace, int32_t aNiveau) {
    Tracer(Trouver(aNomTrace), aTrace, aNiveau);
}

void TTraceSimple::FormatterEtTracer(std::string_view aNomTrace, std::string_view aFormatTrace,
                                     std::initializer_list<TArgFormat> aArgs, int32_t aNiveau) {
    FormatterEtTracer(Trouver(aNomTrace), aFormatTrace, aArgs, aNiveau);
}

void TTraceSimple::Effacer() {
    try {
        std::string nom = NomFichier();
        size_t p = nom.rfind('/');
        plateforme::TDossierSysteme dossier;
        if (dossier.Ouvrir(p == std::string::npos ? "." : p == 0 ? "/" : nom.substr(0, p), true).Reussi())
            dossier.SupprimerFichier(nom.substr(p + 1));
    } catch (...) {
    }
}

void TTraceSimple::Activer(TTraceSimple* ATrace, int32_t aNiveau) {
    if (ATrace)
        ATrace->Activer(aNiveau);
}
void TTraceSimple::Desactiver(TTraceSimple* ATrace) {
    if (ATrace)
        ATrace->Desactiver();
}
void TTraceSimple::Indenter(TTraceSimple* ATrace) {
    if (ATrace)
        ATrace->Indenter();
}
void TTraceSimple::Desindenter(TTraceSimple* ATrace) {
    if (ATrace)
        ATrace->Desindenter();
}
void TTraceSimple::Tracer(TTraceSimple* ATrace, std::string_view aTrace, int32_t aNiveau) {
    if (ATrace)
        ATrace->Tracer(aTrace, aNiveau);
}
void TTraceSimple::FormatterEtTracer(TTraceSimple* ATrace, std::string_view aFormatTrace,
                                     std::initializer_list<TArgFormat> aArgs, int32_t aNiveau) {
    if (ATrace)
        ATrace->FormatterEtTracer(aFormatTrace, aArgs, aNiveau);
}
void TTraceSimple::TracerSi(TTraceSimple* ATrace, std::string_view aTrace, bool aCond, int32_t aNiveau) {
    if (ATrace)
        ATrace->TracerSi(aTrace, aCond, aNiveau);
}
void TTraceSimple::Effacer(TTraceSimple* ATrace) {
    if (ATrace)
        ATrace->Effacer();
}

void TTraceSimple::Ecrire(std::string_view aTrace) {
    try {
        std::string nom = NomFichier();
        if (nom.empty())
            return;
        TFichierEcriture f;
        bool sansFichier = false;
        if (!f.Ouvrir(nom, false, &sansFichier)) {
            if (!sansFichier || !CreerDossier(DossierDe(nom)) || !f.Ouvrir(nom, true))
                return;
        }
        std::string ligne;
        if (FTraceDatee)
            ligne = DateHeureLocale(true) + " : ";
        ligne.append(static_cast<size_t>(std::max(FNiveauIndentation, 0)), ' ');
        ligne.append(aTrace);
        ligne += "\r\n";
        f.Ajouter(ligne);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// TCustomTraceur

TCustomTraceur::TCustomTraceur(const std::string& ANomFichier) {
    if (!ANomFichier.empty())
        FStream = OuvrirFichierTraceur(ANomFichier);
    if (!FStream)
        FStream = std::make_unique<TFluxMemoire>();
}

TCustomTraceur::~TCustomTraceur() = default;

void TCustomTraceur::SetStream(std::unique_ptr<TFlux> AStream) {
    FStream = std::move(AStream);
}

std::string TCustomTraceur::TracerChaine(std::string_view AChaine) {
    if (!FActif || AChaine.empty())
        return {};
    ++FLigneCourante;
    std::string ligne;
    if (FAvecNumerosDeLigne) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "[ %5d ] ", static_cast<int>(FLigneCourante));
        ligne += buf;
    }
    if (FAvecDateEtHeure)
        ligne += DateHeureLocale(false) + " | ";
    if (FIndentation > 0) {
        std::string marge(static_cast<size_t>(FIndentation) * static_cast<size_t>(FTailleIndent), ' ');
        ligne += marge;
        for (size_t debut = 0;;) {
            size_t p = AChaine.find("\r\n", debut);
            if (p == std::string_view::npos) {
                ligne.append(AChaine.substr(debut));
                break;
            }
            ligne.append(AChaine.substr(debut, p + 2 - debut));
            ligne += marge;
            debut = p + 2;
        }
    } else
        ligne.append(AChaine);
    ligne += "\r\n";
    if (FStream) {
        try {
            if (FStream->GetPosition() == 0)
                FStream->Ecrire(CBom, 3);
            FStream->Ecrire(ligne.data(), ligne.size());
        } catch (...) {
            // A trace never raises into its caller.
        }
        if (FOnTraceChangeEvent)
            FOnTraceChangeEvent(this, ligne);
    }
    return ligne;
}

std::string TCustomTraceur::TracerChaine(std::string_view AFormat, std::initializer_list<TArgFormat> AArgs) {
    std::string texte;
    try {
        texte = Formater(AFormat, AArgs);
    } catch (const EConvertError&) {
        return {}; // a bad format never disturbs the caller
    }
    return TracerChaine(texte);
}

std::string TCustomTraceur::TracerDebutParagraphe(int32_t, std::string_view ANomParagraphe) {
    return TracerChaine(ANomParagraphe);
}

std::string TCustomTraceur::TracerFinParagraphe(int32_t) {
    return {};
}

std::string TCustomTraceur::TracerAttribut(std::string_view ANomAttribut, std::string_view AValeur) {
    std::string s(ANomAttribut);
    s += " = ";
    s += AValeur;
    return TracerChaine(s);
}

// ---------------------------------------------------------------------------------------------
// Line loggers

// Made at start-up; at shutdown the owned loggers are freed, then the registry and the shared
// nil logger.
struct TEtatLoggers {
    struct TEntree {
        TLogger* Logger;
        bool Owned;
    };
    std::vector<std::string> Prefixes;
    std::map<std::string, TEntree, std::less<>> Loggers;
    TNilLogger* NilPartage;

    TEtatLoggers() : NilPartage(new TNilLogger) {
        if (plateforme::DebogueurAttache())
            Loggers.emplace("debug", TEntree{new TDebugLogger, true});
    }
    ~TEtatLoggers() {
        for (auto& [nom, e] : Loggers)
            if (e.Owned)
                delete e.Logger;
        Loggers.clear();
        TNilLogger* nil = std::exchange(NilPartage, nullptr);
        nil->~TNilLogger();
        ::operator delete(nil);
    }

    static TEtatLoggers& Instance() {
        static TEtatLoggers etat;
        return etat;
    }
};

namespace {
// The unit's start-up: the registry (and its "debug" logger) exists before main.
[[maybe_unused]] const bool GEtatLoggersCree = (TEtatLoggers::Instance(), true);
} // namespace

TLogger::TLogger(std::unique_ptr<TTextStorage> AStorage) : FStorage(std::move(AStorage)) {}

TLogger::~TLogger() = default;

void TLogger::operator delete(TLogger* ALogger, std::destroying_delete_t) {
    if (ALogger == TEtatLoggers::Instance().NilPartage)
        return;
    ALogger->~TLogger(); // virtual: the whole object
    ::operator delete(ALogger);
}

void TLogger::EcrirePrefixes() {
    if (FPrefixWritten)
        return;
    for (const std::string& p : TEtatLoggers::Instance().Prefixes)
        FStorage->ad(p);
    FPrefixWritten = true;
}

TLogger& TLogger::ad(std::string_view AStr) {
    EcrirePrefixes();
    FStorage->ad(AStr);
    return *this;
}

TLogger& TLogger::adln() {
    EcrirePrefixes();
    FStorage->adln();
    FPrefixWritten = false;
    return *this;
}

TLogger& TLogger::adln(std::string_view AStr) {
    return ad(AStr).adln();
}

TLogger& TLogger::adfln(std::string_view AFormat, std::initializer_list<TArgFormat> AArgs) {
    return adln(Formater(AFormat, AArgs));
}

void TLogger::Clear() {
    FStorage->clear();
    FPrefixWritten = false;
}

void TLogger::PushPrefixe(std::string APrefixe) {
    TEtatLoggers::Instance().Prefixes.push_back(std::move(APrefixe));
}

void TLogger::PopPrefixe() {
    auto& p = TEtatLoggers::Instance().Prefixes;
    if (!p.empty())
        p.pop_back();
}

TLogger* TLogger::GetLogger(std::string_view ANom) {
    auto& l = TEtatLoggers::Instance().Loggers;
    auto it = l.find(ANom);
    return it == l.end() ? nullptr : it->second.Logger;
}

bool TLogger::HasLogger(std::string_view ANom) {
    return GetLogger(ANom) != nullptr;
}

void TLogger::SetLogger(const std::string& ANom, TLogger* ALogger, bool AOwned) {
    if (!ALogger) {
        UnsetLogger(ANom);
        return;
    }
    auto& l = TEtatLoggers::Instance().Loggers;
    auto it = l.find(ANom);
    if (it == l.end()) {
        l.emplace(ANom, TEtatLoggers::TEntree{ALogger, AOwned});
        return;
    }
    TEtatLoggers::TEntree ancien = std::exchange(it->second, TEtatLoggers::TEntree{ALogger, AOwned});
    // The same logger registered again is not freed under its new owner's feet.
    if (ancien.Owned && ancien.Logger != ALogger)
        delete ancien.Logger;
}

void TLogger::UnsetLogger(std::string_view ANom) {
    auto& l = TEtatLoggers::Instance().Loggers;
    auto it = l.find(ANom);
    if (it == l.end())
        return;
    TEtatLoggers::TEntree e = it->second;
    l.erase(it);
    if (e.Owned)
        delete e.Logger;
}

void TLogger::Log(std::string_view ANom, std::string_view AString) {
    if (TLogger* l = GetLogger(ANom))
        l->adln(AString);
}

void TLogger::Log(std::string_view ANom, std::string_view AFormat, std::initializer_list<TArgFormat> AArgs) {
    if (TLogger* l = GetLogger(ANom))
        l->adln(Formater(AFormat, AArgs));
}

TFileLogger::TFileLogger(const std::string& AFileName) : TLogger(std::make_unique<TFileStorage>(AFileName)) {}

TDebugLogger::TDebugLogger() : TLogger(std::make_unique<TDebugStorage>()) {}

TNilLogger::TNilLogger() : TLogger(std::make_unique<TNilStorage>()) {}

TNilLogger* TNilLogger::Creer() {
    return TEtatLoggers::Instance().NilPartage;
}

// ---------------------------------------------------------------------------------------------
// Asynchronous daily files

TypeSystemTime GetSystemTime() {
    THeureDetaillee t = Detailler(MaintenantMs());
    TypeSystemTime r;
    r.wYear = static_cast<uint16_t>(t.Annee);
    r.wMonth = static_cast<uint16_t>(t.Mois);
    r.wDayOfWeek = static_cast<uint16_t>(t.JourSemaine);
    r.wDay = static_cast<uint16_t>(t.Jour);
    r.wHour = static_cast<uint16_t>(t.Heure);
    r.wMinute = static_cast<uint16_t>(t.Minute);
    r.wSecond = static_cast<uint16_t>(t.Seconde);
    r.wMilliseconds = static_cast<uint16_t>(t.Milli);
    return r;
}

void TThreadTraceurAsync::TEvenement::Positionner() {
    {
        std::lock_guard verrou(FMutex);
        FPositionne = true;
    }
    FCondition.notify_all();
}

bool TThreadTraceurAsync::TEvenement::Attendre(int64_t AMillisecondes) {
    std::unique_lock verrou(FMutex);
    return FCondition.wait_for(verrou, std::chrono::milliseconds(AMillisecondes),
                               [this] { return FPositionne; });
}

// The daily file the thread holds open between passes.
struct TThreadTraceurAsync::TEtatFichier {
    TFichierEcriture Fichier;
    bool AvecDate = false;
    uint16_t Annee = 0, Mois = 0, Jour = 0;
};

TThreadTraceurAsync::TThreadTraceurAsync(const std::string& ANomDossier, int32_t ANbFichiersMax)
    : FNomDossier(ANomDossier), FNbFichiersMax(ANbFichiersMax) {
    if (!FNomDossier.empty() && FNomDossier.back() != '/')
        FNomDossier += '/';
}

TThreadTraceurAsync::~TThreadTraceurAsync() {
    DemanderArret();
    Attendre();
}

void TThreadTraceurAsync::Demarrer() {
    if (!FThread.joinable())
        FThread = std::thread([this] { Execute(); });
}

void TThreadTraceurAsync::AjouterTrace(const TypeSystemTime& ADateUtc, std::string_view ATrace) {
    std::lock_guard verrou(FSectionCritique);
    FDatesEtTraces.push_back(TypeDateEtTrace{ADateUtc, std::string(ATrace)});
}

void TThreadTraceurAsync::DemanderArret() {
    FArretDemande = true;
    FEvenementArretDemande.Positionner();
}

void TThreadTraceurAsync::Attendre() {
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

void TThreadTraceurAsync::Execute() {
    plateforme::NommerThread("TraceurAsync");
    CreerDossier(FNomDossier);
    TEtatFichier etat;
    std::vector<TypeDateEtTrace> enAttente;
    bool arret;
    do {
        FEvenementArretDemande.Attendre(10000);
        // Read before the queue is taken: the last pass still writes everything queued until the stop.
        arret = FArretDemande;
        std::vector<TypeDateEtTrace> pris;
        {
            std::lock_guard verrou(FSectionCritique);
            pris.swap(FDatesEtTraces);
        }
        if (pris.empty() && enAttente.empty())
            continue;
        try {
            if (enAttente.empty())
                enAttente.swap(pris);
            else
                enAttente.insert(enAttente.end(), std::make_move_iterator(pris.begin()),
                                 std::make_move_iterator(pris.end()));
            Traiter(enAttente, etat);
            if (enAttente.size() > CMaxTracesEnAttente)
                enAttente.erase(enAttente.begin(),
                                enAttente.begin() +
                                    static_cast<ptrdiff_t>(enAttente.size() - CMaxTracesEnAttente));
        } catch (...) {
            // Out of memory at worst: the pass is lost, the thread keeps draining the queue.
            enAttente.clear();
        }
    } while (!arret);
}

// Writes the texts in queue order; what cannot be written (from the first failure on) stays in
// ATextes for the next pass.
void TThreadTraceurAsync::Traiter(std::vector<TypeDateEtTrace>& ATextes, TEtatFichier& AEtat) {
    std::string lignes;
    size_t debutLot = 0; // first text of the lines gathered for the open file
    auto echec = [&](size_t APremier) {
        AEtat.Fichier.Fermer();
        AEtat.AvecDate = false;
        ATextes.erase(ATextes.begin(), ATextes.begin() + static_cast<ptrdiff_t>(APremier));
    };
    char buf[64];
    for (size_t i = 0; i < ATextes.size(); ++i) {
        const TypeSystemTime& d = ATextes[i].DateUtc;
        if (!AEtat.Fichier.EstOuvert() || !AEtat.AvecDate || d.wYear != AEtat.Annee ||
            d.wMonth != AEtat.Mois || d.wDay != AEtat.Jour) {
            if (!lignes.empty() && !AEtat.Fichier.Ajouter(lignes))
                return echec(debutLot);
            lignes.clear();
            AEtat.Fichier.Fermer();
            AEtat.AvecDate = false;
            debutLot = i;
            std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d.log", d.wYear, d.wMonth, d.wDay);
            std::string nom = FNomDossier + buf;
            // Again at each new file, in case the folder was removed while the thread ran.
            CreerDossier(FNomDossier);
            Purger(nom);
            if (!AEtat.Fichier.Ouvrir(nom, true))
                return echec(i);
            // An existing file is appended to; a new (or empty) one starts with the byte-order mark.
            if (AEtat.Fichier.Taille() == 0 && !AEtat.Fichier.Ajouter(CBom))
                return echec(i);
            AEtat.AvecDate = true;
            AEtat.Annee = d.wYear;
            AEtat.Mois = d.wMonth;
            AEtat.Jour = d.wDay;
        }
        std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d.%.3dZ ", d.wHour, d.wMinute, d.wSecond,
                      d.wMilliseconds);
        lignes += buf;
        lignes += ATextes[i].Trace;
        lignes += "\r\n";
    }
    if (!lignes.empty() && !AEtat.Fichier.Ajouter(lignes))
        return echec(debutLot);
    ATextes.clear();
}

void TThreadTraceurAsync::Purger(const std::string& ANouveauFichier) {
    plateforme::TDossierSysteme dossier;
    std::vector<plateforme::TEntreeDossier> entrees;
    if (!dossier.Ouvrir(FNomDossier.empty() ? "." : FNomDossier, true).Reussi() ||
        !dossier.Lister(entrees).Reussi())
        return;
    std::string nouveau = ANouveauFichier.substr(ANouveauFichier.rfind('/') + 1);
    std::vector<std::string> noms;
    for (auto& e : entrees)
        if ((e.Type == plateforme::TypeEntreeDossier::Fichier ||
             e.Type == plateforme::TypeEntreeDossier::Lien) &&
            e.Nom.size() >= 4 && e.Nom.compare(e.Nom.size() - 4, 4, ".log") == 0 && e.Nom != nouveau)
            noms.push_back(std::move(e.Nom));
    if (static_cast<int64_t>(noms.size()) < FNbFichiersMax)
        return;
    // Date names sort chronologically.
    std::sort(noms.begin(), noms.end());
    size_t aSupprimer =
        std::min(noms.size(), static_cast<size_t>(static_cast<int64_t>(noms.size()) - FNbFichiersMax + 1));
    for (size_t i = 0; i < aSupprimer; ++i)
        dossier.SupprimerFichier(noms[i]);
}

// ---------------------------------------------------------------------------------------------
// TTraceurAsync

TTraceurAsync::TTraceurAsync(const std::string& ANomDossier, int32_t ANbFichiersMax)
    : FThread(std::make_unique<TThreadTraceurAsync>(ANomDossier, ANbFichiersMax)) {
    FThread->Demarrer();
}

TTraceurAsync::~TTraceurAsync() {
    FThread->DemanderArret();
    FThread->Attendre();
}

void TTraceurAsync::Tracer(std::string_view ATrace) {
    FThread->AjouterTrace(GetSystemTime(), ATrace);
}

// ---------------------------------------------------------------------------------------------
// Display of changing texts

void TAfficheurTrace::Afficher(const std::string& ATitre, const std::string& ATexte, const std::string& ACle,
                               bool ASeulementSiChange, bool AOption) {
    if (FSuspension != 0)
        return;
    auto it = FTextes.find(ACle);
    if (ASeulementSiChange && it != FTextes.end() && it->second == ATexte)
        return;
    std::string precedent;
    if (it == FTextes.end())
        FTextes.emplace(ACle, ATexte);
    else
        precedent = std::exchange(it->second, ATexte);
    Montrer(ATitre, ATexte, precedent, AOption);
}

void TAfficheurTrace::AfficherResultat(const std::string& ATitre, const TRef<IResultat>& AResultat,
                                       const std::string& ACle, bool ASeulementSiChange, bool AOption) {
    Afficher(ATitre, ResultatEnTexte(AResultat, false), ACle, ASeulementSiChange, AOption);
}

void TAfficheurTrace::Oublier(const std::string& ACle) {
    FTextes.erase(ACle);
}

void TAfficheurTraceServeur::Montrer(const std::string& ATitre, const std::string& ATexte, const std::string&,
                                     bool) {
    std::ostream& sortie = FSortie ? *FSortie : std::cout;
    sortie << "=========================\r\n* " << ATitre << "\r\n-------------------------\r\n"
           << ATexte << "\r\n=========================\r\n";
    sortie.flush();
}

// ---------------------------------------------------------------------------------------------
// Inventory of drawn images

namespace {

struct TInventaireImages {
    std::mutex Mutex;
    std::map<TDebuggerListeImage::TDebugType, TypeEnsemble<std::string>> Ensembles;
    static TInventaireImages& Instance() {
        static TInventaireImages i;
        return i;
    }
};
[[maybe_unused]] const bool GInventaireCree = (TInventaireImages::Instance(), true);

} // namespace

void TDebuggerListeImage::Ajouter(TDebugType AType, std::string_view ATexte) {
    if (!OptionsLibrairies.EspionStructureVantrel || ATexte.empty())
        return;
    auto& i = TInventaireImages::Instance();
    std::lock_guard verrou(i.Mutex);
    i.Ensembles[AType].Ajouter(std::string(ATexte));
}

void TDebuggerListeImage::TraceImgRessource(std::string_view AImgRes) {
    Ajouter(dtPng, AImgRes);
}
void TDebuggerListeImage::TraceTexteBrut(std::string_view ATexte) {
    Ajouter(dtTextBrut, ATexte);
}
void TDebuggerListeImage::TraceGlyvaneChar(std::string_view AChars) {
    Ajouter(dtGlyvChar, AChars);
}

TypeEnsemble<std::string> TDebuggerListeImage::Inventaire(TDebugType AType) {
    auto& i = TInventaireImages::Instance();
    std::lock_guard verrou(i.Mutex);
    auto it = i.Ensembles.find(AType);
    return it == i.Ensembles.end() ? TypeEnsemble<std::string>() : it->second;
}

} // namespace qv
