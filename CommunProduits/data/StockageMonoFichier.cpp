#include "CommunProduits/data/StockageMonoFichier.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/JournalException.h"
#include "CommunProduits/base/ValeursSimples.h"

#include "platform/boucle/Horloge.h"
#include "platform/fichiers/FichiersSysteme.h"
#include "platform/systeme/Systeme.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <strings.h>

namespace qv {

namespace pf = plateforme;

namespace {

constexpr TGuid CSignatureMft = TGuid::Parse("{62DE2617-0926-484E-875E-E7891994A17D}");
constexpr TGuid CSignatureRecupMft = TGuid::Parse("{36F75D73-7054-4FF4-9BCB-6508A214E961}");
std::atomic<int64_t> GDelaiTourPersistanceMs{30000};
constexpr int64_t CDelaiAttenteLectureMs = 3000;
constexpr int64_t CAgeCachesMs = 600000;

enum : int {
    CEvtAutoriserEcriture = 0,
    CEvtAutoriserLecture = 1,
    CEvtLectureDemandee = 2,
    CEvtNouvelleCommande = 3
};

[[noreturn]] void Erreur(const char* AMessage) {
    throw EMonoFichierTransactionnel(AMessage);
}

void VerifierSysteme(const pf::TResultatSysteme& R) {
    if (!R.Reussi())
        throw CreerExceptionAvecMessage(SErreurInterneSysteme, static_cast<uint32_t>(R.Code), R.Fonction);
}

uint32_t IdThread() noexcept {
    return static_cast<uint32_t>(pf::IdentifiantThread());
}

// ---- Files of the system ----

// Opened by name or made without one (then named by Nommer).
class TFichierSystemeMft : public IFichierAnonymeMft {
public:
    explicit TFichierSystemeMft(pf::TFichierSysteme AFichier) : FFichier(std::move(AFichier)) {}
    void Lire(uint64_t APosition, void* ATampon, size_t ATaille) override {
        size_t lus = 0;
        VerifierSysteme(FFichier.LireA(APosition, ATampon, ATaille, lus));
        if (lus != ATaille)
            Erreur(SFichierAltereMft);
    }
    void Ecrire(uint64_t APosition, const void* ADonnees, size_t ATaille) override {
        VerifierSysteme(FFichier.EcrireA(APosition, ADonnees, ATaille));
    }
    uint64_t Taille() override {
        uint64_t t = 0;
        VerifierSysteme(FFichier.Taille(t));
        return t;
    }
    void DefinirTaille(uint64_t ATaille) override { VerifierSysteme(FFichier.DefinirTaille(ATaille)); }
    void Synchroniser() override { VerifierSysteme(FFichier.Synchroniser()); }
    void Nommer(const std::string& ANom) override { VerifierSysteme(FFichier.Nommer(ANom)); }

private:
    pf::TFichierSysteme FFichier;
};

class TSupportFichiersSysteme : public ISupportFichiersMft {
public:
    std::unique_ptr<IFichierAnonymeMft> CreerAnonyme(const std::string& ANom) override {
        pf::TFichierSysteme f;
        const auto r = f.OuvrirAnonyme(pf::DossierDuFichier(ANom));
        if (r.Code == EOPNOTSUPP || r.Code == EISDIR)
            return nullptr;
        VerifierSysteme(r);
        return std::make_unique<TFichierSystemeMft>(std::move(f));
    }
    std::unique_ptr<IFichierMft> Ouvrir(const std::string& ANom, TypeOuvertureMft AOuverture) override {
        pf::TFichierSysteme f;
        pf::TResultatSysteme r;
        switch (AOuverture) {
        case TypeOuvertureMft::StockageEcriture:
            r = f.Ouvrir(ANom, pf::TypeAccesFichier::LectureEcriture, pf::TypeOuvertureFichier::Existant,
                         pf::TypePartageFichier::RefusEcriture);
            if (r.Code == ENOENT)
                r = f.Ouvrir(ANom, pf::TypeAccesFichier::LectureEcriture,
                             pf::TypeOuvertureFichier::CreerNouveau, pf::TypePartageFichier::RefusEcriture);
            break;
        case TypeOuvertureMft::StockagePartage:
            r = f.Ouvrir(ANom, pf::TypeAccesFichier::LectureEcriture, pf::TypeOuvertureFichier::Existant,
                         pf::TypePartageFichier::AucunRefus);
            if (r.Code == ENOENT)
                r = f.Ouvrir(ANom, pf::TypeAccesFichier::LectureEcriture,
                             pf::TypeOuvertureFichier::CreerNouveau, pf::TypePartageFichier::AucunRefus);
            break;
        case TypeOuvertureMft::Lecture:
            r = f.Ouvrir(ANom, pf::TypeAccesFichier::Lecture, pf::TypeOuvertureFichier::Existant,
                         pf::TypePartageFichier::AucunRefus);
            break;
        case TypeOuvertureMft::NouveauFichier:
            r = f.Ouvrir(ANom, pf::TypeAccesFichier::LectureEcriture, pf::TypeOuvertureFichier::Creer,
                         pf::TypePartageFichier::RefusEcriture);
            break;
        }
        VerifierSysteme(r);
        return std::make_unique<TFichierSystemeMft>(std::move(f));
    }
    bool Existe(const std::string& ANom) override { return pf::FichierExiste(ANom); }
    void Renommer(const std::string& A, const std::string& B, bool ADurable) override {
        VerifierSysteme(ADurable ? pf::RenommerFichierDurable(A, B) : pf::RenommerFichierSansSynchro(A, B));
    }
    void Lier(const std::string& A, const std::string& B, bool ADurable) override {
        VerifierSysteme(pf::SupprimerFichierChemin(B));
        VerifierSysteme(ADurable ? pf::LierFichierDurable(A, B) : pf::LierFichierSansSynchro(A, B));
    }
    void Supprimer(const std::string& ANom) override { VerifierSysteme(pf::SupprimerFichierChemin(ANom)); }
    void SynchroniserDossier(const std::string& ANomFichier) override {
        VerifierSysteme(pf::SynchroniserDossier(pf::DossierDuFichier(ANomFichier)));
    }
    std::vector<std::pair<std::string, int64_t>> Lister(const std::string& AChemin) override {
        const std::string dossier = pf::DossierDuFichier(AChemin);
        const size_t p = AChemin.rfind('/');
        const std::string nom = p == std::string::npos ? AChemin : AChemin.substr(p + 1);
        std::vector<pf::TEntreeDateeDossier> entrees;
        VerifierSysteme(pf::ListerFichiersDates(dossier, nom, entrees));
        std::vector<std::pair<std::string, int64_t>> r;
        for (auto& e : entrees)
            r.emplace_back(dossier + "/" + e.Nom, e.DateModificationMs);
        return r;
    }
};

// Little-endian fields of the header.
void PoserInteger(uint8_t* AP, int32_t AValeur) {
    const auto v = static_cast<uint32_t>(AValeur);
    for (int i = 0; i < 4; ++i)
        AP[i] = static_cast<uint8_t>(v >> (8 * i));
}
int32_t LireIntegerLE(const uint8_t* AP) {
    return static_cast<int32_t>(static_cast<uint32_t>(AP[0]) | static_cast<uint32_t>(AP[1]) << 8 |
                                static_cast<uint32_t>(AP[2]) << 16 | static_cast<uint32_t>(AP[3]) << 24);
}
void PoserEntree(uint8_t* AP, const TypeInfoBlocMft& E) {
    PoserInteger(AP, E.Ident);
    PoserInteger(AP + 4, E.PosBlocSuivant);
    PoserInteger(AP + 8, E.PosBlocPrecedent);
    PoserInteger(AP + 12, E.Revision);
    PoserInteger(AP + 16, static_cast<int32_t>(E.Empreinte));
}
TypeInfoBlocMft LireEntree(const uint8_t* AP) {
    return {LireIntegerLE(AP), LireIntegerLE(AP + 4), LireIntegerLE(AP + 8), LireIntegerLE(AP + 12),
            static_cast<uint32_t>(LireIntegerLE(AP + 16))};
}

int32_t Valeur(const std::unordered_map<int32_t, int32_t>& ATable, int32_t AIdent) {
    const auto it = ATable.find(AIdent);
    return it == ATable.end() ? 0 : it->second;
}

// The first group of AGroupes (sorted by ident) whose ident is not below AIdent.
std::vector<TypeGroupeBlocsMft>::iterator PlaceGroupe(std::vector<TypeGroupeBlocsMft>& AGroupes, int32_t AIdent) {
    return std::lower_bound(AGroupes.begin(), AGroupes.end(), AIdent,
                            [](const TypeGroupeBlocsMft& x, int32_t i) { return x.Ident < i; });
}

// Where a recovery file is written before it takes its name: the opening removes it, the purge
// leaves it.
std::string NomFichierRecupPrive(const std::string& ANomFichierRecup) {
    return ANomFichierRecup + ".tmp";
}

} // namespace

std::shared_ptr<ISupportFichiersMft> SupportFichiersSystemeMft() {
    return std::make_shared<TSupportFichiersSysteme>();
}

uint32_t EmpreinteBlocMft(const uint8_t* ABloc, bool ABloc0) noexcept {
    if (!ABloc0)
        return TMethodesMathematique::Crc32(ABloc, CTailleBlocMft, 0xFFFFFFFFu);
    const uint8_t zero[4] = {};
    uint32_t crc = TMethodesMathematique::Crc32(ABloc, 40, 0xFFFFFFFFu);
    crc = TMethodesMathematique::Crc32(zero, 4, crc);
    return TMethodesMathematique::Crc32(ABloc + 44, CTailleBlocMft - 44, crc);
}

int32_t NbBlocsEnteteMft(int64_t ANbBlocs) noexcept {
    return static_cast<int32_t>((24 + 20 * ANbBlocs + static_cast<int64_t>(CTailleBlocMft) - 1) /
                                static_cast<int64_t>(CTailleBlocMft));
}

// ---- Sharing object ----

// The common state: in the object (autonomous modes) or in named shared memory (server, client).
struct TZonePartageMft {
    TypeRecInfoPartageMft Rec;
    uint8_t Alignement[8];
    pf::TMutexPartage Verrou;
    pf::TGroupeEvenements Evenements;
};

class TInfoPartageMft {
public:
    TInfoPartageMft(TypeModeMft AMode, const std::string& APrefixe) : FMode(AMode), FPrefixe(APrefixe) {
        if (AMode == mftServeur || AMode == mftClient) {
            bool cree = false;
            const auto r = FMemoire.Ouvrir(APrefixe + "/InfoPartage", sizeof(TZonePartageMft),
                                           AMode == mftServeur, cree);
            if (!r.Reussi())
                throw CreerExceptionAvecMessage(SErreurInterneSysteme, static_cast<uint32_t>(r.Code),
                                                "OpenFileMapping");
            FZone = static_cast<TZonePartageMft*>(FMemoire.Adresse());
            if (cree) {
                VerifierSysteme(FZone->Verrou.Initialiser(true));
                FZone->Evenements.Initialiser(1u << CEvtAutoriserLecture);
                FZone->Rec.Version = 1;
                uint8_t sig[16];
                CSignatureMft.VersOctets(sig);
                std::atomic_thread_fence(std::memory_order_release);
                std::memcpy(FZone->Rec.Signature, sig, 16);
            } else {
                // The creator writes the signature last.
                uint8_t sig[16];
                CSignatureMft.VersOctets(sig);
                for (int i = 0; i < 200 && std::memcmp(FZone->Rec.Signature, sig, 16) != 0; ++i) {
                    bool vide = true;
                    for (uint8_t o : FZone->Rec.Signature)
                        vide = vide && o == 0;
                    if (!vide)
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                std::atomic_thread_fence(std::memory_order_acquire);
                if (std::memcmp(FZone->Rec.Signature, sig, 16) != 0)
                    Erreur(SSignatureIncorrecteMft);
                if (FZone->Rec.Version != 1)
                    Erreur(SVersionNonGereeMft);
            }
        } else {
            FPropre = std::make_unique<TZonePartageMft>();
            std::memset(static_cast<void*>(FPropre.get()), 0, sizeof(TZonePartageMft));
            FZone = FPropre.get();
            VerifierSysteme(FZone->Verrou.Initialiser(false));
            FZone->Evenements.Initialiser(1u << CEvtAutoriserLecture);
        }
    }
    ~TInfoPartageMft() {
        if (FPropre)
            FPropre->Verrou.Detruire();
    }

    bool Partage() const noexcept { return FMode == mftServeur || FMode == mftClient; }
    bool Client() const noexcept { return FMode == mftClient; }
    TypeRecInfoPartageMft& Rec() noexcept { return FZone->Rec; }
    pf::TGroupeEvenements& Evenements() noexcept { return FZone->Evenements; }

    void Verrouiller() {
        bool mort = false;
        VerifierSysteme(FZone->Verrou.Verrouiller(mort));
    }
    void Deverrouiller() noexcept { FZone->Verrou.Deverrouiller(); }

    void SetRevisionFichier(int32_t A) {
        if (!Client())
            FZone->Rec.RevisionFichier = A;
    }
    void SetNbBlocsFichier(int32_t A) {
        if (!Client())
            FZone->Rec.NbBlocsFichier = A;
    }
    void SetEnErreur(bool A) {
        if (!Client())
            FZone->Rec.ServeurEnErreur = A ? 1 : 0;
    }
    std::vector<TypeInterdictionsThreadMft> GetInterdictionsEcriture() const {
        if (!Partage())
            return FInterdictions;
        const int32_t n = std::clamp(FZone->Rec.NbInterdictionsEcriture, 0, 128);
        return {FZone->Rec.TabInterdictionsEcriture, FZone->Rec.TabInterdictionsEcriture + n};
    }
    void SetInterdictionsEcriture(const std::vector<TypeInterdictionsThreadMft>& A) {
        if (!Partage()) {
            FInterdictions = A;
            return;
        }
        if (A.size() > 128)
            Erreur(SMemoirePartageInsuffisanteMft);
        std::copy(A.begin(), A.end(), FZone->Rec.TabInterdictionsEcriture);
        FZone->Rec.NbInterdictionsEcriture = static_cast<int32_t>(A.size());
    }
    bool ExisteInterdictionsEcriture() const {
        return Partage() ? FZone->Rec.NbInterdictionsEcriture != 0 : !FInterdictions.empty();
    }

private:
    TypeModeMft FMode;
    std::string FPrefixe;
    pf::TMemoirePartagee FMemoire;
    std::unique_ptr<TZonePartageMft> FPropre;
    TZonePartageMft* FZone = nullptr;
    std::vector<TypeInterdictionsThreadMft> FInterdictions;
};

namespace {

class TVerrouPartage {
public:
    explicit TVerrouPartage(TInfoPartageMft& A) : F(A) { F.Verrouiller(); }
    ~TVerrouPartage() { F.Deverrouiller(); }

private:
    TInfoPartageMft& F;
};

} // namespace

// ---- Store: creation, reading ----

TMonoFichierTransactionnel::TMonoFichierTransactionnel(TypeModeMft AMode, const std::string& APrefixePartage,
                                                       const std::string& ANomFichier,
                                                       int32_t ADelaiDechargement,
                                                       std::shared_ptr<ISupportFichiersMft> ASupport)
    : TSystemeFichiersVirtuel(1), FMode(AMode), FSupport(std::move(ASupport)), FNomFichier(ANomFichier),
      FNomFichierRecup(ANomFichier + ".rec"), FCommitsAPart(AMode == mftCommitsAPart),
      FDelaiDechargement(ADelaiDechargement),
      FDelaiTourPersistanceMs(GDelaiTourPersistanceMs.load(std::memory_order_relaxed)) {
    FInfoPartage = std::make_unique<TInfoPartageMft>(AMode, APrefixePartage);
    if (AMode == mftClient)
        return;
    FIdThreadEcrivain = IdThread();
    std::promise<void> initialisation;
    std::future<void> fin = initialisation.get_future();
    FThreadPersistance = std::thread([this, &initialisation] {
        pf::NommerThread("PersistanceMft");
        bool signale = false;
        try {
            {
                TVerrouPartage v(*FInfoPartage);
                auto& rec = FInfoPartage->Rec();
                if (rec.IdThreadPersistance != 0 && pf::ThreadExiste(rec.IdThreadPersistance, false))
                    Erreur(SAutreServeurMft);
                rec.IdThreadPersistance = IdThread();
                rec.LectureInterdite = 1;
                FInfoPartage->SetEnErreur(false);
                for (int e : {CEvtAutoriserEcriture, CEvtAutoriserLecture, CEvtLectureDemandee})
                    FInfoPartage->Evenements().Reinitialiser(e);
            }
            try {
                ChargerFichier();
            } catch (...) {
                TVerrouPartage v(*FInfoPartage);
                FInfoPartage->Rec().IdThreadPersistance = 0;
                throw;
            }
            AutoriserLecture();
            signale = true;
            initialisation.set_value();
            BouclePersistance();
        } catch (...) {
            if (!signale)
                initialisation.set_exception(std::current_exception());
            else
                ArreterSurErreur(std::current_exception());
        }
    });
    try {
        fin.get();
    } catch (...) {
        FThreadPersistance.join();
        throw;
    }
}

TMonoFichierTransactionnel::~TMonoFichierTransactionnel() {
    if (FThreadPersistance.joinable()) {
        {
            std::lock_guard v(FSectionCritiqueCommandes);
            FCommandesPersistance.push_back([](bool& AArreter) {
                AArreter = true;
                return true;
            });
        }
        FInfoPartage->Evenements().Signaler(CEvtNouvelleCommande);
        FThreadPersistance.join();
    }
    std::lock_guard v(FSectionCritique2);
    FFichier.reset();
}

int64_t TMonoFichierTransactionnel::DefinirDelaiTourPersistance(int64_t AMs) noexcept {
    return GDelaiTourPersistanceMs.exchange(AMs, std::memory_order_relaxed);
}

// The persistence thread ended on an error: nothing writes commits into the file any more, and
// their recovery files would only grow. Said in the journal; Commit refuses from now on.
void TMonoFichierTransactionnel::ArreterSurErreur(const std::exception_ptr& AErreur) {
    // A write not yet flushed is flushed or taken back: a commit may be waiting for it.
    try {
        SynchroniserPersistance();
    } catch (...) {
    }
    std::string message = "exception inconnue";
    try {
        std::rethrow_exception(AErreur);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    // The exception journal is the main thread's.
    const std::string contexte = "Persistance de " + FNomFichier;
    TFileTravauxThreadPrincipal::MettreEnFile([AErreur, contexte, message] {
        try {
            std::rethrow_exception(AErreur);
        } catch (const std::exception& e) {
            JournaliserExceptionGlobale(e, contexte);
        } catch (...) {
            JournaliserMessageGlobal(contexte, message);
        }
    });
    {
        std::lock_guard verrou(FSectionCritique2);
        FErreurPersistance = message.empty() ? "?" : message;
    }
    try {
        TVerrouPartage v(*FInfoPartage);
        auto& rec = FInfoPartage->Rec();
        if (rec.IdThreadPersistance == IdThread())
            rec.IdThreadPersistance = 0;
        if (rec.LectureInterdite) {
            rec.LectureInterdite = 0;
            FInfoPartage->Evenements().Signaler(CEvtAutoriserLecture);
        }
    } catch (...) {
        // A broken sharing lock: the readers find the thread dead by its identifier.
    }
}

void TMonoFichierTransactionnel::VerifierThreadEcrivain() const {
    if (FIdThreadEcrivain == 0 || FIdThreadEcrivain != IdThread())
        Erreur(SOperationInterditeThreadMft);
}

int32_t TMonoFichierTransactionnel::GetNiveauIsolation() {
    return FIdThreadEcrivain != 0 && FIdThreadEcrivain == IdThread() ? 0 : 1;
}

void TMonoFichierTransactionnel::ReconstruirePremiers(const std::vector<TypeInfoBlocMft>& AInfos,
                                                      TTablePremiers& APremiers) {
    APremiers.clear();
    for (size_t p = 1; p < AInfos.size(); ++p)
        if (AInfos[p].Ident > 0 && AInfos[p].PosBlocPrecedent == 0)
            APremiers[AInfos[p].Ident] = static_cast<int32_t>(p);
}

// Under FSectionCritique2. Reads the blocks at the positions, one run of consecutive positions at a time.
void TMonoFichierTransactionnel::LireBlocs(const std::vector<int32_t>& APositions, uint8_t* ADest) {
    if (!FFichier)
        Erreur(SAccesFichierEchoueMft);
    try {
        size_t i = 0;
        while (i < APositions.size()) {
            size_t j = i + 1;
            while (j < APositions.size() && APositions[j] == APositions[j - 1] + 1)
                ++j;
            FFichier->Lire(static_cast<uint64_t>(APositions[i]) * CTailleBlocMft, ADest + i * CTailleBlocMft,
                           (j - i) * CTailleBlocMft);
            i = j;
        }
    } catch (...) {
        SignalerErreurAcces();
        throw;
    }
}

// Positions of a chain of the written state; a link out of the file or a loop is an altered file.
std::vector<int32_t> TMonoFichierTransactionnel::Chaine(int32_t APremier) const {
    std::vector<int32_t> r;
    const auto n = static_cast<int64_t>(FInfoBlocs_m0.size());
    for (int32_t p = APremier; p != 0; p = FInfoBlocs_m0[static_cast<size_t>(p)].PosBlocSuivant) {
        if (p < 0 || p >= n || static_cast<int64_t>(r.size()) >= n)
            Erreur(SFichierAltereMft);
        r.push_back(p);
    }
    return r;
}

TBytesSfv TMonoFichierTransactionnel::LireChaine(int32_t APremier) {
    const std::vector<int32_t> positions = Chaine(APremier);
    std::vector<uint8_t> blocs(positions.size() * CTailleBlocMft);
    LireBlocs(positions, blocs.data());
    const uint8_t* p = blocs.data();
    size_t reste = blocs.size();
    return FEncodeur.LireBytes(p, reste);
}

void TMonoFichierTransactionnel::ChargerEntete(int32_t ANbBlocs) {
    const int32_t b = NbBlocsEnteteMft(ANbBlocs);
    if (b > ANbBlocs)
        Erreur(SFichierAltereMft);
    std::vector<int32_t> positions(static_cast<size_t>(b));
    for (int32_t p = 0; p < b; ++p)
        positions[static_cast<size_t>(p)] = p;
    std::vector<uint8_t> entete(static_cast<size_t>(b) * CTailleBlocMft);
    LireBlocs(positions, entete.data());
    uint8_t sig[16];
    CSignatureMft.VersOctets(sig);
    if (std::memcmp(entete.data(), sig, 16) != 0)
        Erreur(SSignatureIncorrecteMft);
    if (LireIntegerLE(entete.data() + 16) != 1)
        Erreur(SVersionNonGereeMft);
    if (LireIntegerLE(entete.data() + 20) != ANbBlocs ||
        EmpreinteBlocMft(entete.data(), true) != static_cast<uint32_t>(LireIntegerLE(entete.data() + 40)))
        Erreur(SFichierAltereMft);
    std::vector<TypeInfoBlocMft> infos(static_cast<size_t>(ANbBlocs));
    for (size_t p = 0; p < infos.size(); ++p)
        infos[p] = LireEntree(entete.data() + 24 + 20 * p);
    for (int32_t p = 1; p < b; ++p)
        if (EmpreinteBlocMft(entete.data() + static_cast<size_t>(p) * CTailleBlocMft, false) !=
            infos[static_cast<size_t>(p)].Empreinte)
            Erreur(SFichierAltereMft);
    FInfoBlocs_m0 = std::move(infos);
    FRevision_m0 = FInfoBlocs_m0[0].Revision;
    ReconstruirePremiers(FInfoBlocs_m0, FPremiers_m0);
}

void TMonoFichierTransactionnel::LireFichierRecup(std::vector<TypeGroupeBlocsMft>& AGroupes,
                                                  int32_t& ARevision, int32_t& ANbBlocs) {
    std::unique_ptr<IFichierMft> f = FSupport->Ouvrir(FNomFichierRecup, TypeOuvertureMft::Lecture);
    const uint64_t taille = f->Taille();
    if (taille > (uint64_t(1) << 40))
        Erreur(SFichierRecupAltereMft);
    std::vector<uint8_t> octets(static_cast<size_t>(taille));
    f->Lire(0, octets.data(), octets.size());
    f.reset();
    const uint8_t* p = octets.data();
    size_t reste = octets.size();
    if (FEncodeur.LireGuid(p, reste) != CSignatureRecupMft)
        Erreur(SSignatureIncorrecteMft);
    if (FEncodeur.LireInteger(p, reste) != 1)
        Erreur(SVersionNonGereeMft);
    ARevision = FEncodeur.LireInteger(p, reste);
    ANbBlocs = FEncodeur.LireInteger(p, reste);
    const int64_t nbGroupes = FEncodeur.LireTaille(p, reste);
    if (ANbBlocs < 1 || static_cast<uint64_t>(ANbBlocs) * CTailleBlocMft > CTailleMaxFichierMft ||
        static_cast<uint64_t>(nbGroupes) > reste / 13)
        Erreur(SFichierRecupAltereMft);
    AGroupes.assign(static_cast<size_t>(nbGroupes), {});
    for (auto& g : AGroupes) {
        g.Ident = FEncodeur.LireInteger(p, reste);
        g.Revision = FEncodeur.LireInteger(p, reste);
        const uint8_t genre = FEncodeur.LireByte(p, reste);
        g.NbBlocs = FEncodeur.LireInteger(p, reste);
        if (genre > ggbGenant || g.NbBlocs < 0 ||
            static_cast<uint64_t>(g.NbBlocs) > reste / (CTailleBlocMft + 8))
            Erreur(SFichierRecupAltereMft);
        g.Genre = static_cast<TypeGenreGroupeBlocsMft>(genre);
        const auto n = static_cast<size_t>(g.NbBlocs);
        g.Blocs.resize(n * CTailleBlocMft);
        g.Empreintes.resize(n);
        g.Positions.resize(n);
        FEncodeur.LireValeurNonTypee(p, reste, g.Blocs.data(), g.Blocs.size());
        for (auto& e : g.Empreintes)
            e = static_cast<uint32_t>(FEncodeur.LireInteger(p, reste));
        for (auto& q : g.Positions)
            q = FEncodeur.LireInteger(p, reste);
        for (size_t j = 0; j < n; ++j)
            if (g.Positions[j] < 0 || g.Positions[j] >= ANbBlocs ||
                EmpreinteBlocMft(g.Blocs.data() + j * CTailleBlocMft, g.Positions[j] == 0) != g.Empreintes[j])
                Erreur(SFichierRecupAltereMft);
    }
    if (reste != 0)
        Erreur(SFichierRecupAltereMft);
}

// Writes the groups at their positions into a file of ANbBlocs blocks, then, when asked, to the disk.
void TMonoFichierTransactionnel::AppliquerGroupes(const std::vector<TypeGroupeBlocsMft>& AGroupes,
                                                  int32_t ANbBlocs, bool ASynchroniser) {
    const uint64_t taille = static_cast<uint64_t>(ANbBlocs) * CTailleBlocMft;
    if (FFichier->Taille() != taille)
        FFichier->DefinirTaille(taille);
    // Data first, header last: a header never names blocks that are not there yet. Blocks of a
    // group at consecutive positions go in one write.
    for (int passe = 0; passe < 2; ++passe)
        for (const auto& g : AGroupes) {
            if ((g.Genre == ggbEntete) != (passe == 1))
                continue;
            const size_t n = static_cast<size_t>(g.NbBlocs);
            for (size_t j = 0; j < n;) {
                size_t k = j + 1;
                while (k < n && g.Positions[k] == g.Positions[k - 1] + 1)
                    ++k;
                FFichier->Ecrire(static_cast<uint64_t>(g.Positions[j]) * CTailleBlocMft,
                                 g.Blocs.data() + j * CTailleBlocMft, (k - j) * CTailleBlocMft);
                j = k;
            }
        }
    if (ASynchroniser)
        FFichier->Synchroniser();
}

void TMonoFichierTransactionnel::ChargerFichier() {
    std::lock_guard verrou(FSectionCritique2);
    if (FFichier == nullptr)
        FFichier = FSupport->Ouvrir(FNomFichier, FMode == mftServeur ? TypeOuvertureMft::StockagePartage
                                                                     : TypeOuvertureMft::StockageEcriture);
    // A commit whose recovery file is complete is applied before the file is judged: a crash
    // while it was being written leaves the file half old, half new.
    FSupport->Supprimer(NomFichierRecupPrive(FNomFichierRecup));
    bool recupAppliquee = false;
    int32_t revisionRecup = 0;
    if (FSupport->Existe(FNomFichierRecup)) {
        std::vector<TypeGroupeBlocsMft> groupes;
        int32_t nbBlocs = 0;
        try {
            LireFichierRecup(groupes, revisionRecup, nbBlocs);
        } catch (const EExceptionSfv&) {
            Erreur(SFichierRecupAltereMft);
        }
        // Every position beyond the current end is a new block of the commit.
        uint64_t nouveaux = 0;
        for (const auto& g : groupes)
            nouveaux += static_cast<uint64_t>(g.NbBlocs);
        if (static_cast<uint64_t>(nbBlocs) > FFichier->Taille() / CTailleBlocMft + nouveaux)
            Erreur(SFichierRecupAltereMft);
        AppliquerGroupes(groupes, nbBlocs, true);
        recupAppliquee = true;
    }
    uint64_t taille = FFichier->Taille();
    if (taille > CTailleMaxFichierMft)
        Erreur(SDepassementCapaciteMft);
    if (taille == 0) {
        std::vector<uint8_t> bloc(CTailleBlocMft, 0);
        CSignatureMft.VersOctets(bloc.data());
        PoserInteger(bloc.data() + 16, 1);
        PoserInteger(bloc.data() + 20, 1);
        PoserInteger(bloc.data() + 40, static_cast<int32_t>(EmpreinteBlocMft(bloc.data(), true)));
        FFichier->Ecrire(0, bloc.data(), bloc.size());
        FFichier->Synchroniser();
        FSupport->SynchroniserDossier(FNomFichier);
        taille = CTailleBlocMft;
    }
    if (taille % CTailleBlocMft != 0)
        Erreur(SFichierAltereMft);
    ChargerEntete(static_cast<int32_t>(taille / CTailleBlocMft));
    if (recupAppliquee) {
        if (FRevision_m0 != revisionRecup)
            Erreur(SFichierAltereMft);
        // The archive name need not survive a crash: a recovery file applied again changes nothing.
        FSupport->Renommer(FNomFichierRecup, FNomFichierRecup + "_" + std::to_string(revisionRecup), false);
    }
    FRevision_m1 = FRevision_m0;
    FNbBlocs_m1 = static_cast<int32_t>(FInfoBlocs_m0.size());
    FGroupesBlocsAEcrire_m1.clear();
    Publier();
}

void TMonoFichierTransactionnel::Publier() {
    TVerrouPartage v(*FInfoPartage);
    FInfoPartage->SetRevisionFichier(FRevision_m0);
    FInfoPartage->SetNbBlocsFichier(static_cast<int32_t>(FInfoBlocs_m0.size()));
}

TBytesSfv TMonoFichierTransactionnel::LireDonnees(int32_t AIdent, int32_t ANiveauIsolation) {
    std::lock_guard verrou(FSectionCritique2);
    if (ANiveauIsolation != 0) {
        const int32_t premier = Valeur(FPremiers_m0, AIdent);
        return premier == 0 ? TBytesSfv{} : LireChaine(premier);
    }
    VerifierThreadEcrivain();
    PreparerTransaction();
    const int32_t v = Valeur(FPremiers_m2, AIdent);
    if (v > 0)
        return LireChaine(v);
    if (v < 0)
        for (const auto& g : FGroupesBlocsAEcrire_m2)
            if (g.Ident == AIdent && g.NbBlocs > 0) {
                const uint8_t* p = g.Blocs.data();
                size_t reste = g.Blocs.size();
                return FEncodeur.LireBytes(p, reste);
            }
    return {};
}

int32_t TMonoFichierTransactionnel::GetRevision(int32_t AIdent, int32_t ANiveauIsolation) {
    std::lock_guard verrou(FSectionCritique2);
    if (ANiveauIsolation != 0) {
        const int32_t premier = Valeur(FPremiers_m0, AIdent);
        return premier == 0 ? 0 : FInfoBlocs_m0[static_cast<size_t>(premier)].Revision;
    }
    VerifierThreadEcrivain();
    PreparerTransaction();
    const int32_t v = Valeur(FPremiers_m2, AIdent);
    if (v > 0)
        return FInfoBlocs_m0[static_cast<size_t>(v)].Revision;
    if (v < 0)
        for (const auto& g : FGroupesBlocsAEcrire_m2)
            if (g.Ident == AIdent)
                return g.Revision;
    return 0;
}

int32_t TMonoFichierTransactionnel::NbBlocs() {
    std::lock_guard verrou(FSectionCritique2);
    if (FIdThreadEcrivain == IdThread() && !FGroupesBlocsAEcrire_m1.empty())
        return FNbBlocs_m1;
    return static_cast<int32_t>(FInfoBlocs_m0.size());
}

int32_t TMonoFichierTransactionnel::RevisionFichier() {
    std::lock_guard verrou(FSectionCritique2);
    return FRevision_m0;
}

// ---- Transactions ----

// Under FSectionCritique2.
void TMonoFichierTransactionnel::PreparerTransaction() {
    if (FInitialise_m2)
        return;
    FRevision_m2 = FRevision_m1;
    FGroupesBlocsAEcrire_m2.clear();
    FPremiers_m2 = FPremiers_m0;
    for (const auto& g : FGroupesBlocsAEcrire_m1)
        if (g.Genre == ggbAjout) {
            FGroupesBlocsAEcrire_m2.push_back(g);
            FPremiers_m2[g.Ident] = g.NbBlocs > 0 ? -1 : 0;
        }
    FInitialise_m2 = true;
}

void TMonoFichierTransactionnel::EcrireDonnees(int32_t AIdent, int32_t ANiveauIsolation,
                                               const TBytesSfv& ADonnees) {
    if (ANiveauIsolation != 0)
        Erreur(SOperationInterditeThreadMft);
    VerifierThreadEcrivain();
    if (AIdent <= 0)
        throw ERangeError(SErreurVerificationEtendue);
    std::lock_guard verrou(FSectionCritique2);
    PreparerTransaction();
    FRevision_m2 = FRevision_m1 + 1;
    TypeGroupeBlocsMft g;
    g.Ident = AIdent;
    g.Genre = ggbAjout;
    if (!ADonnees.empty()) {
        g.Revision = FRevision_m2;
        const size_t taille = FEncodeur.GetTailleEncodageBytes(ADonnees.size());
        g.NbBlocs = static_cast<int32_t>((taille + CTailleBlocMft - 1) / CTailleBlocMft);
        g.Blocs.assign(static_cast<size_t>(g.NbBlocs) * CTailleBlocMft, 0);
        uint8_t* p = g.Blocs.data();
        size_t reste = g.Blocs.size();
        FEncodeur.EcrireBytes(p, reste, ADonnees.data(), ADonnees.size());
        g.Empreintes.resize(static_cast<size_t>(g.NbBlocs));
        g.Positions.assign(static_cast<size_t>(g.NbBlocs), 0);
        for (size_t j = 0; j < g.Empreintes.size(); ++j)
            g.Empreintes[j] = EmpreinteBlocMft(g.Blocs.data() + j * CTailleBlocMft, false);
    }
    auto& groupes = FGroupesBlocsAEcrire_m2;
    const auto it = PlaceGroupe(groupes, AIdent);
    FPremiers_m2[AIdent] = ADonnees.empty() ? 0 : -1;
    if (it != groupes.end() && it->Ident == AIdent)
        *it = std::move(g);
    else
        groupes.insert(it, std::move(g));
}

int32_t TMonoFichierTransactionnel::NouvelIdent(int32_t ANiveauIsolation) {
    if (ANiveauIsolation != 0)
        Erreur(SOperationInterditeThreadMft);
    VerifierThreadEcrivain();
    std::lock_guard verrou(FSectionCritique2);
    PreparerTransaction();
    int32_t i = 2;
    while (Valeur(FPremiers_m2, i) != 0)
        ++i;
    return i;
}

void TMonoFichierTransactionnel::Rollback() {
    VerifierThreadEcrivain();
    {
        std::lock_guard verrou(FSectionCritique2);
        if (!FInitialise_m2 || FRevision_m2 == FRevision_m1)
            return;
        FInitialise_m2 = false;
        FPremiers_m2.clear();
        FGroupesBlocsAEcrire_m2.clear();
    }
    // The next transaction gives the same idents and the same revision again: an entry kept from
    // this one would pass the revision check with the other's data.
    OublierNiveau(0);
}

void TMonoFichierTransactionnel::Commit() {
    VerifierThreadEcrivain();
    bool prise = false;
    try {
        // Given back when the flush of the state it was computed against failed: that state is
        // taken back, and the transaction computed again against it.
        while (!CommitTransaction(prise)) {
            std::unique_lock v(FVerrouSynchro);
            FCondSynchro.wait(v, [this] { return FSynchro != TypeSynchroMft::Echec; });
        }
    } catch (...) {
        // A transaction taken and not committed is lost as by a rollback.
        if (prise)
            OublierNiveau(0);
        throw;
    }
}

bool TMonoFichierTransactionnel::CommitTransaction(bool& ATransactionPrise) {
    {
        std::unique_lock v(FVerrouSynchro);
        FCondSynchro.wait(v, [this] { return !FEcritureDemandee; });
    }
    std::lock_guard verrouCommit(FVerrouCommit);
    std::vector<TypeGroupeBlocsMft> g;
    TTablePremiers t;
    int32_t revision = 0;
    {
        std::lock_guard verrou(FSectionCritique2);
        if (!FInitialise_m2 || FRevision_m2 == FRevision_m1)
            return true;
        if (!FErreurPersistance.empty())
            Erreur((SPersistanceArreteeMft + FErreurPersistance).c_str());
        ATransactionPrise = true;
        g = std::move(FGroupesBlocsAEcrire_m2);
        t = std::move(FPremiers_m2);
        revision = FRevision_m2;
        FGroupesBlocsAEcrire_m2.clear();
        FPremiers_m2.clear();
        FInitialise_m2 = false;
    }
    // The written state only changes under FVerrouCommit: read here without FSectionCritique2.
    const std::vector<TypeInfoBlocMft>& m0 = FInfoBlocs_m0;
    const auto n0 = static_cast<int32_t>(m0.size());
    const int32_t a = NbBlocsEnteteMft(n0);
    int64_t d = n0 - a;
    for (const auto& x : g) {
        d += x.NbBlocs;
        const int32_t premier = Valeur(FPremiers_m0, x.Ident);
        if (premier > 0)
            d -= static_cast<int64_t>(Chaine(premier).size());
    }
    int32_t b = 0;
    for (;;) {
        const int32_t suivant = NbBlocsEnteteMft(d + b);
        if (suivant == b)
            break;
        b = suivant;
    }
    if (static_cast<uint64_t>(b + d) * CTailleBlocMft > CTailleMaxFichierMft)
        Erreur(SDepassementCapaciteMft);
    const auto n = static_cast<int32_t>(b + d);
    // Unchanged data in the way of a larger header or beyond the new end move.
    bool deplacements = false;
    std::vector<std::pair<int32_t, int32_t>> deplaces; // ident, first block before the move
    auto deplacer = [&](int32_t p) {
        const int32_t i = m0[static_cast<size_t>(p)].Ident;
        const int32_t premier = Valeur(t, i);
        if (i <= 0 || premier <= 0)
            return;
        TypeGroupeBlocsMft x;
        x.Ident = i;
        x.Revision = m0[static_cast<size_t>(premier)].Revision;
        x.Genre = ggbGenant;
        x.Positions = Chaine(premier);
        x.NbBlocs = static_cast<int32_t>(x.Positions.size());
        for (int32_t q : x.Positions)
            x.Empreintes.push_back(m0[static_cast<size_t>(q)].Empreinte);
        deplaces.emplace_back(i, premier);
        t[i] = -1;
        const auto it = PlaceGroupe(g, i);
        g.insert(it, std::move(x));
        deplacements = true;
    };
    for (int32_t p = a; p < std::min(b, n0); ++p)
        deplacer(p);
    for (int32_t p = n; p < n0; ++p)
        deplacer(p);
    if (deplacements) {
        std::lock_guard verrou(FSectionCritique2);
        for (auto& x : g)
            if (x.Genre == ggbGenant && x.Blocs.empty()) {
                x.Blocs.resize(static_cast<size_t>(x.NbBlocs) * CTailleBlocMft);
                LireBlocs(x.Positions, x.Blocs.data());
            }
    }
    // Free positions, by section of the new file.
    const int32_t nbSections = (n + CBlocsParSectionMft - 1) / CBlocsParSectionMft;
    std::vector<std::vector<int32_t>> libres(static_cast<size_t>(nbSections));
    int64_t nbLibres = 0, nbAPlacer = 0;
    for (int32_t p = b; p < n; ++p)
        if (p < a || p >= n0 || Valeur(t, m0[static_cast<size_t>(p)].Ident) <= 0) {
            libres[static_cast<size_t>(p / CBlocsParSectionMft)].push_back(p);
            ++nbLibres;
        }
    std::vector<size_t> groupesAPlacer;
    for (size_t k = 0; k < g.size(); ++k) {
        nbAPlacer += g[k].NbBlocs;
        if (g[k].NbBlocs > 0)
            groupesAPlacer.push_back(k);
    }
    if (nbLibres != nbAPlacer)
        Erreur(SFichierAltereMft);
    std::vector<int32_t> sections;
    for (int32_t s = 0; s < nbSections; ++s)
        if (!libres[static_cast<size_t>(s)].empty())
            sections.push_back(s);
    std::stable_sort(sections.begin(), sections.end(), [&](int32_t x, int32_t y) {
        return libres[static_cast<size_t>(x)].size() < libres[static_cast<size_t>(y)].size();
    });
    std::stable_sort(groupesAPlacer.begin(), groupesAPlacer.end(),
                     [&](size_t x, size_t y) { return g[x].NbBlocs < g[y].NbBlocs; });
    {
        size_t s = sections.size();
        for (size_t k = groupesAPlacer.size(); k-- > 0;) {
            auto& x = g[groupesAPlacer[k]];
            for (size_t j = static_cast<size_t>(x.NbBlocs); j-- > 0;) {
                while (libres[static_cast<size_t>(sections[s - 1])].empty())
                    --s;
                auto& l = libres[static_cast<size_t>(sections[s - 1])];
                x.Positions[j] = l.back();
                l.pop_back();
            }
        }
    }
    // New entry table.
    std::vector<TypeInfoBlocMft> e(m0.begin(), m0.begin() + std::min(n0, n));
    e.resize(static_cast<size_t>(n));
    std::vector<bool> marques(static_cast<size_t>(n), false);
    if (a < b) {
        e[static_cast<size_t>(a - 1)].PosBlocSuivant = a;
        e[static_cast<size_t>(a - 1)].Revision = revision;
        marques[static_cast<size_t>(a - 1)] = true;
        for (int32_t p = a; p < b; ++p) {
            e[static_cast<size_t>(p)] = {0, p == b - 1 ? 0 : p + 1, p - 1, revision, 0};
            marques[static_cast<size_t>(p)] = true;
        }
    } else if (b < a) {
        e[static_cast<size_t>(b - 1)].PosBlocSuivant = 0;
        e[static_cast<size_t>(b - 1)].Revision = revision;
        marques[static_cast<size_t>(b - 1)] = true;
    }
    for (const auto& x : g)
        for (size_t j = 0; j < static_cast<size_t>(x.NbBlocs); ++j) {
            const int32_t p = x.Positions[j];
            e[static_cast<size_t>(p)] = {x.Ident,
                                         j + 1 < static_cast<size_t>(x.NbBlocs) ? x.Positions[j + 1] : 0,
                                         j > 0 ? x.Positions[j - 1] : 0, x.Revision, x.Empreintes[j]};
            marques[static_cast<size_t>(p)] = true;
        }
    e[0].Revision = revision;
    marques[0] = true;
    for (int32_t p = n - 1; p >= 0; --p)
        if (marques[static_cast<size_t>(p)])
            for (int32_t h = (24 + 20 * p) / 4096; h <= (24 + 20 * p + 19) / 4096; ++h) {
                e[static_cast<size_t>(h)].Revision = revision;
                marques[static_cast<size_t>(h)] = true;
            }
    std::vector<uint8_t> entete(static_cast<size_t>(b) * CTailleBlocMft, 0);
    CSignatureMft.VersOctets(entete.data());
    PoserInteger(entete.data() + 16, 1);
    PoserInteger(entete.data() + 20, n);
    for (size_t p = 0; p < e.size(); ++p)
        PoserEntree(entete.data() + 24 + 20 * p, e[p]);
    TypeGroupeBlocsMft ge;
    ge.Revision = revision;
    ge.Genre = ggbEntete;
    for (int32_t p = b - 1; p >= 0; --p)
        if (marques[static_cast<size_t>(p)]) {
            const uint32_t empreinte =
                EmpreinteBlocMft(entete.data() + static_cast<size_t>(p) * CTailleBlocMft, p == 0);
            e[static_cast<size_t>(p)].Empreinte = empreinte;
            PoserInteger(entete.data() + 24 + 20 * static_cast<size_t>(p) + 16,
                         static_cast<int32_t>(empreinte));
        }
    for (int32_t p = 0; p < b; ++p)
        if (marques[static_cast<size_t>(p)]) {
            ge.Positions.push_back(p);
            ge.Empreintes.push_back(e[static_cast<size_t>(p)].Empreinte);
            ge.Blocs.insert(ge.Blocs.end(), entete.begin() + static_cast<ptrdiff_t>(p) * CTailleBlocMft,
                            entete.begin() + static_cast<ptrdiff_t>(p + 1) * CTailleBlocMft);
        }
    ge.NbBlocs = static_cast<int32_t>(ge.Positions.size());
    g.insert(g.begin(), std::move(ge));
    TFichierRecupEcrit fichierRecup = EcrireFichierRecup(g, revision, n);
    if (!AttendreSynchroFichier()) {
        AbandonnerFichierRecup(fichierRecup);
        RendreTransaction(g, t, deplaces, revision);
        ATransactionPrise = false;
        return false;
    }
    PublierFichierRecup(fichierRecup);
    {
        std::lock_guard verrou(FSectionCritique2);
        FRevision_m1 = revision;
        FNbBlocs_m1 = n;
        FGroupesBlocsAEcrire_m1 = std::move(g);
        FInfoBlocs_m1 = std::move(e);
    }
    if (!FCommitsAPart)
        FInfoPartage->Evenements().Signaler(CEvtAutoriserEcriture);
    return true;
}

// Under FVerrouCommit. Whether the state the commit was computed against is on the disk: waits
// for the flush of the last write; false when it failed (that write is taken back).
bool TMonoFichierTransactionnel::AttendreSynchroFichier() {
    std::unique_lock v(FVerrouSynchro);
    FCondSynchro.wait(v, [this] { return FSynchro != TypeSynchroMft::EnCours; });
    return FSynchro == TypeSynchroMft::Aucune;
}

// Under FVerrouCommit: the transaction a commit took goes back as it was before the commit.
void TMonoFichierTransactionnel::RendreTransaction(std::vector<TypeGroupeBlocsMft>& AGroupes, TTablePremiers& ATable,
                                                   const std::vector<std::pair<int32_t, int32_t>>& ADeplaces,
                                                   int32_t ARevision) {
    std::vector<TypeGroupeBlocsMft> groupes;
    for (auto& x : AGroupes)
        if (x.Genre == ggbAjout)
            groupes.push_back(std::move(x));
    for (const auto& [ident, premier] : ADeplaces)
        ATable[ident] = premier;
    std::lock_guard verrou(FSectionCritique2);
    FGroupesBlocsAEcrire_m2 = std::move(groupes);
    FPremiers_m2 = std::move(ATable);
    FRevision_m2 = ARevision;
    FInitialise_m2 = true;
}

// The new recovery file reaches the disk under a private name; PublierFichierRecup then puts it in
// place of the previous one by a rename: at any instant the recovery file is whole.
TMonoFichierTransactionnel::TFichierRecupEcrit
TMonoFichierTransactionnel::EcrireFichierRecup(const std::vector<TypeGroupeBlocsMft>& AGroupes, int32_t ARevision,
                                               int32_t ANbBlocs) {
    size_t taille =
        16 + 12 +
        static_cast<size_t>(FEncodeur.GetTailleEncodageTaille(static_cast<int64_t>(AGroupes.size())));
    for (const auto& x : AGroupes)
        taille += 13 + (CTailleBlocMft + 8) * static_cast<size_t>(x.NbBlocs);
    std::vector<uint8_t> octets(taille);
    uint8_t* p = octets.data();
    size_t reste = taille;
    FEncodeur.EcrireGuid(p, reste, CSignatureRecupMft);
    FEncodeur.EcrireInteger(p, reste, 1);
    FEncodeur.EcrireInteger(p, reste, ARevision);
    FEncodeur.EcrireInteger(p, reste, ANbBlocs);
    FEncodeur.EcrireTaille(p, reste, static_cast<int64_t>(AGroupes.size()));
    for (const auto& x : AGroupes) {
        FEncodeur.EcrireInteger(p, reste, x.Ident);
        FEncodeur.EcrireInteger(p, reste, x.Revision);
        FEncodeur.EcrireByte(p, reste, x.Genre);
        FEncodeur.EcrireInteger(p, reste, x.NbBlocs);
        FEncodeur.EcrireValeurNonTypee(p, reste, x.Blocs.data(), x.Blocs.size());
        for (uint32_t em : x.Empreintes)
            FEncodeur.EcrireInteger(p, reste, static_cast<int32_t>(em));
        for (int32_t q : x.Positions)
            FEncodeur.EcrireInteger(p, reste, q);
    }
    TFichierRecupEcrit r;
    {
        std::lock_guard v(FVerrouFichierRecupPrepare);
        if (!FFichiersRecupPrepares.empty()) {
            r.Anonyme = std::move(FFichiersRecupPrepares.back());
            FFichiersRecupPrepares.pop_back();
        }
    }
    r.Temporaire = NomFichierRecupPrive(FNomFichierRecup);
    try {
        if (!r.Anonyme)
            r.Anonyme = FSupport->CreerAnonyme(FNomFichierRecup);
        if (r.Anonyme) {
            // Named before its synchronisation, which so makes its link count durable with its data:
            // a file system without a journal could otherwise keep the name and not the link. The
            // private name says nothing: the opening removes it.
            try {
                r.Anonyme->Nommer(r.Temporaire);
            } catch (...) {
                FSupport->Supprimer(r.Temporaire);
                r.Anonyme->Nommer(r.Temporaire);
            }
            r.Anonyme->Ecrire(0, octets.data(), octets.size());
            r.Anonyme->Synchroniser();
            r.Anonyme.reset();
            return r;
        }
        // Without unnamed files: made under the private name.
        std::unique_ptr<IFichierMft> f = FSupport->Ouvrir(r.Temporaire, TypeOuvertureMft::NouveauFichier);
        f->Ecrire(0, octets.data(), octets.size());
        f->Synchroniser();
    } catch (...) {
        AbandonnerFichierRecup(r);
        throw;
    }
    return r;
}

// The recovery file written takes the recovery name by a rename, the previous one keeping a second
// name; one folder synchronisation makes both durable: the new recovery file holds every datum of
// the one it replaces, so a crash may keep either, with or without the archive's name.
void TMonoFichierTransactionnel::PublierFichierRecup(TFichierRecupEcrit& AFichier) {
    try {
        if (FSupport->Existe(FNomFichierRecup))
            FSupport->Lier(FNomFichierRecup, FNomFichierRecup + "_" + std::to_string(FRevision_m1) + ".cnp",
                           false);
        FSupport->Renommer(AFichier.Temporaire, FNomFichierRecup, true);
    } catch (...) {
        AbandonnerFichierRecup(AFichier);
        throw;
    }
}

void TMonoFichierTransactionnel::AbandonnerFichierRecup(TFichierRecupEcrit& AFichier) noexcept {
    AFichier.Anonyme.reset();
    if (!AFichier.Temporaire.empty())
        try {
            FSupport->Supprimer(AFichier.Temporaire);
        } catch (...) {
        }
}

// Persistence thread, between its turns.
void TMonoFichierTransactionnel::PreparerFichierRecup() noexcept {
    for (;;) {
        {
            std::lock_guard v(FVerrouFichierRecupPrepare);
            if (FFichiersRecupPrepares.size() >= 2 || FSansFichiersAnonymes)
                return;
        }
        std::unique_ptr<IFichierAnonymeMft> f;
        try {
            f = FSupport->CreerAnonyme(FNomFichierRecup);
        } catch (...) {
            return; // the commit makes its own
        }
        std::lock_guard v(FVerrouFichierRecupPrepare);
        FSansFichiersAnonymes = f == nullptr;
        if (f)
            FFichiersRecupPrepares.push_back(std::move(f));
    }
}

// ---- Persistence ----

void TMonoFichierTransactionnel::FermerFichier() {
    std::lock_guard verrou(FSectionCritique2);
    FFichier.reset();
}

void TMonoFichierTransactionnel::SignalerErreurAcces() {
    TVerrouPartage v(*FInfoPartage);
    if (FMode != mftClient)
        FInfoPartage->SetEnErreur(true);
    FFermetureFileMappingEnAttente = true;
}

// Writes the pending commit into the file; the flush follows in SynchroniserPersistance, once the
// commit lock is released, so that the next commit computes and writes its recovery file meanwhile.
void TMonoFichierTransactionnel::EcrirePersistance() {
    {
        std::lock_guard v(FVerrouSynchro);
        FEcritureDemandee = true;
    }
    struct TFinDemande {
        TMonoFichierTransactionnel& M;
        ~TFinDemande() {
            {
                std::lock_guard v(M.FVerrouSynchro);
                M.FEcritureDemandee = false;
            }
            M.FCondSynchro.notify_all();
        }
    };
    {
        std::lock_guard verrouCommit(FVerrouCommit);
        TFinDemande fin{*this};
        if (FGroupesBlocsAEcrire_m1.empty())
            return;
        try {
            std::lock_guard verrou(FSectionCritique2);
            if (!FFichier)
                Erreur(SAccesFichierEchoueMft);
            AppliquerGroupes(FGroupesBlocsAEcrire_m1, FNbBlocs_m1, false);
            // What the write replaced stays until the flush, which may have to take it back.
            FInfoBlocsAvant = std::move(FInfoBlocs_m0);
            FRevisionAvant = FRevision_m0;
            FInfoBlocs_m0 = std::move(FInfoBlocs_m1);
            FInfoBlocs_m1.clear();
            FRevision_m0 = FRevision_m1;
            ReconstruirePremiers(FInfoBlocs_m0, FPremiers_m0);
            FGroupesNonSynchronises = std::move(FGroupesBlocsAEcrire_m1);
            FGroupesBlocsAEcrire_m1.clear();
            FFichierASynchroniser = FFichier;
            {
                std::lock_guard v(FVerrouSynchro);
                FSynchro = TypeSynchroMft::EnCours;
            }
            // An open transaction is kept: the data it took from the written commit when it was
            // prepared are in the file now, and its unchanged data start where the file says.
            auto& groupes = FGroupesBlocsAEcrire_m2;
            for (const auto& x : FGroupesNonSynchronises) {
                if (x.Genre != ggbAjout)
                    continue;
                const auto it = PlaceGroupe(groupes, x.Ident);
                // The writer's own writes carry the transaction's revision, never an earlier one.
                if (it != groupes.end() && it->Ident == x.Ident && it->Revision == x.Revision &&
                    it->NbBlocs == x.NbBlocs) {
                    groupes.erase(it);
                    if (FInitialise_m2)
                        FPremiers_m2[x.Ident] = 1;
                }
            }
            RecalerPremiers_m2();
        } catch (...) {
            {
                std::lock_guard verrou(FSectionCritique2);
                FNbBlocsEcritureInterrompue = FNbBlocs_m1;
            }
            {
                TVerrouPartage v(*FInfoPartage);
                FInfoPartage->SetEnErreur(true);
            }
            FermerFichier();
            return;
        }
    }
    Publier();
}

// The flush of the last write, then the recovery file's archive name. The readers already read the
// written state; a commit computed against it waits for this before its recovery file replaces the
// one of the written commit.
void TMonoFichierTransactionnel::SynchroniserPersistance() {
    std::shared_ptr<IFichierMft> fichier;
    int32_t revision = 0;
    {
        std::lock_guard verrou(FSectionCritique2);
        fichier = std::move(FFichierASynchroniser);
        FFichierASynchroniser.reset();
        revision = FRevision_m0;
    }
    if (!fichier)
        return;
    bool reussi = true;
    try {
        fichier->Synchroniser();
    } catch (...) {
        reussi = false;
    }
    fichier.reset();
    if (reussi) {
        try {
            // Not synchronised: lost in a crash, the recovery file is applied again at the opening,
            // which rewrites the same blocks; the next commit's folder synchronisation keeps it.
            if (FSupport->Existe(FNomFichierRecup))
                FSupport->Renommer(FNomFichierRecup, FNomFichierRecup + "_" + std::to_string(revision), false);
        } catch (...) {
            // Left in place, the recovery file is applied again at the next opening: harmless.
        }
        {
            std::lock_guard verrou(FSectionCritique2);
            FGroupesNonSynchronises.clear();
            FInfoBlocsAvant.clear();
        }
        {
            std::lock_guard v(FVerrouSynchro);
            FSynchro = TypeSynchroMft::Aucune;
        }
        FCondSynchro.notify_all();
        return;
    }
    // The file's content is unknown: the write is taken back and written again after the reload.
    // A commit waiting for this flush gives its transaction back first.
    {
        std::lock_guard v(FVerrouSynchro);
        FSynchro = TypeSynchroMft::Echec;
    }
    FCondSynchro.notify_all();
    {
        std::lock_guard verrouCommit(FVerrouCommit);
        AnnulerEcritureNonSynchronisee();
    }
    FermerFichier();
    try {
        {
            TVerrouPartage v(*FInfoPartage);
            FInfoPartage->SetEnErreur(true);
        }
        Publier();
    } catch (...) {
        // A broken sharing lock: the next turn meets it again.
    }
    {
        std::lock_guard v(FVerrouSynchro);
        FSynchro = TypeSynchroMft::Aucune;
    }
    FCondSynchro.notify_all();
}

// Under FSectionCritique2, once the written state changed: the open transaction's unchanged data
// start where the file says now.
void TMonoFichierTransactionnel::RecalerPremiers_m2() {
    for (auto& [ident, premier] : FPremiers_m2)
        if (premier > 0)
            premier = Valeur(FPremiers_m0, ident);
}

// Under FVerrouCommit: the written state goes back to what it was before the write not flushed,
// whose commit is pending again; the writer's open transaction takes it in as when it is prepared.
void TMonoFichierTransactionnel::AnnulerEcritureNonSynchronisee() {
    std::lock_guard verrou(FSectionCritique2);
    FNbBlocsEcritureInterrompue = static_cast<int32_t>(FInfoBlocs_m0.size());
    FInfoBlocs_m1 = std::move(FInfoBlocs_m0);
    FInfoBlocs_m0 = std::move(FInfoBlocsAvant);
    FInfoBlocsAvant.clear();
    FRevision_m0 = FRevisionAvant;
    ReconstruirePremiers(FInfoBlocs_m0, FPremiers_m0);
    FGroupesBlocsAEcrire_m1 = std::move(FGroupesNonSynchronises);
    FGroupesNonSynchronises.clear();
    if (!FInitialise_m2)
        return;
    RecalerPremiers_m2();
    auto& groupes = FGroupesBlocsAEcrire_m2;
    for (const auto& x : FGroupesBlocsAEcrire_m1) {
        if (x.Genre != ggbAjout)
            continue;
        const auto it = PlaceGroupe(groupes, x.Ident);
        if (it != groupes.end() && it->Ident == x.Ident)
            continue;
        groupes.insert(it, x);
        FPremiers_m2[x.Ident] = x.NbBlocs > 0 ? -1 : 0;
    }
}

void TMonoFichierTransactionnel::RechargerFichier() {
    try {
        std::lock_guard verrou(FSectionCritique2);
        FFichier = FSupport->Ouvrir(FNomFichier, FMode == mftServeur ? TypeOuvertureMft::StockagePartage
                                                                     : TypeOuvertureMft::StockageEcriture);
        const uint64_t taille = FFichier->Taille();
        if (taille != static_cast<uint64_t>(FNbBlocs_m1) * CTailleBlocMft &&
            taille != FInfoBlocs_m0.size() * CTailleBlocMft &&
            taille != static_cast<uint64_t>(FNbBlocsEcritureInterrompue) * CTailleBlocMft) {
            FFichier.reset();
            Erreur(SFichierAltereMft);
        }
    } catch (const EMonoFichierTransactionnel&) {
        throw;
    } catch (...) {
        TVerrouPartage v(*FInfoPartage);
        FInfoPartage->SetEnErreur(true);
        return;
    }
    {
        TVerrouPartage v(*FInfoPartage);
        FInfoPartage->SetEnErreur(false);
        FFermetureFileMappingEnAttente = false;
    }
    EcrirePersistance();
}

void TMonoFichierTransactionnel::BouclePersistance() {
    auto& evenements = FInfoPartage->Evenements();
    const int64_t debut = LireCompteurMillisecondes();
    int64_t prochainePurge = debut + 600000;
    auto echeance = [&](int64_t AMaintenant) {
        return FDelaiDechargement == 0 ? INT64_MAX : AMaintenant + int64_t(FDelaiDechargement) * 60000;
    };
    int64_t dechargement = echeance(debut);
    bool arreter = false;
    PreparerFichierRecup();
    auto executerCommandes = [&]() {
        std::vector<std::function<bool(bool&)>> commandes;
        {
            std::lock_guard v(FSectionCritiqueCommandes);
            commandes.swap(FCommandesPersistance);
        }
        bool toutes = true;
        for (auto& c : commandes) {
            bool stop = false;
            if (c(stop))
                arreter = arreter || stop;
            else {
                toutes = false;
                std::lock_guard v(FSectionCritiqueCommandes);
                FCommandesPersistance.push_back(c);
                evenements.Signaler(CEvtNouvelleCommande);
            }
        }
        return toutes;
    };
    auto fichierOuvert = [&] {
        std::lock_guard verrou(FSectionCritique2);
        return FFichier != nullptr;
    };
    while (!arreter) {
        const int e = evenements.Attendre((1u << CEvtAutoriserEcriture) | (1u << CEvtLectureDemandee) |
                                              (1u << CEvtNouvelleCommande),
                                          FDelaiTourPersistanceMs);
        const bool toutes = executerCommandes();
        if (arreter && toutes)
            break;
        if (e == CEvtAutoriserEcriture) {
            if (!FCommitsAPart && TenterInterdireLecture(true)) {
                EcrirePersistance();
                AutoriserLecture();
                dechargement = echeance(LireCompteurMillisecondes());
            }
        } else if (e == CEvtLectureDemandee) {
            if (!fichierOuvert() && TenterInterdireLecture(true)) {
                RechargerFichier();
                if (fichierOuvert()) {
                    AutoriserLecture();
                    dechargement = echeance(LireCompteurMillisecondes());
                }
            }
        } else if (e < 0) {
            bool enErreur = false;
            {
                PurgerInterdictionsThreadsMorts();
                TVerrouPartage v(*FInfoPartage);
                enErreur = FInfoPartage->Rec().ServeurEnErreur != 0;
            }
            const int64_t maintenant = LireCompteurMillisecondes();
            if (!enErreur) {
                if (maintenant >= prochainePurge) {
                    prochainePurge = maintenant + 43200000;
                    try {
                        PurgerFichiersRecup(2160);
                    } catch (...) {
                    }
                }
                if (!fichierOuvert() || maintenant < dechargement)
                    PurgerCaches(CAgeCachesMs);
                else if (TenterInterdireLecture(true)) {
                    FermerFichier();
                    PurgerCaches(0);
                } else
                    PurgerCaches(CAgeCachesMs);
            } else if (TenterInterdireLecture(false)) {
                RechargerFichier();
                if (fichierOuvert()) {
                    AutoriserLecture();
                    dechargement = echeance(LireCompteurMillisecondes());
                }
            }
        }
        SynchroniserPersistance();
        PreparerFichierRecup();
        if (!toutes)
            executerCommandes();
    }
    TVerrouPartage v(*FInfoPartage);
    auto& rec = FInfoPartage->Rec();
    rec.IdThreadPersistance = 0;
    if (rec.LectureInterdite) {
        rec.LectureInterdite = 0;
        evenements.Signaler(CEvtAutoriserLecture);
    }
}

void TMonoFichierTransactionnel::PurgerFichiersRecup(int32_t AAgeMaxMinutes) {
    // On the listing's clock (ms since 1970), not the system clock's since 1601.
    const int64_t limite = pf::HorlogeUtcMillisecondes() - int64_t(AAgeMaxMinutes) * 60000;
    // The private name of a recovery file being written is no archive: its unnamed file may have
    // been made long before the commit that names it (a stale one is removed at opening).
    const std::string prive = NomFichierRecupPrive(FNomFichierRecup);
    for (const auto& [nom, date] : FSupport->Lister(FNomFichierRecup))
        if (date < limite && strcasecmp(nom.c_str(), FNomFichierRecup.c_str()) != 0 &&
            strcasecmp(nom.c_str(), prive.c_str()) != 0)
            FSupport->Supprimer(nom);
}

// ---- Sharing protocol ----

namespace {

void AjouterInterdiction(std::vector<TypeInterdictionsThreadMft>& AT, uint32_t AId) {
    for (auto& x : AT)
        if (x.IdThread == AId) {
            ++x.NbInterdictions;
            return;
        }
    AT.push_back({AId, 1});
}

} // namespace

void TMonoFichierTransactionnel::PurgerInterdictionsThreadsMorts() {
    TVerrouPartage v(*FInfoPartage);
    auto t = FInfoPartage->GetInterdictionsEcriture();
    bool supprime = false;
    for (size_t i = t.size(); i-- > 0;)
        if (!pf::ThreadExiste(t[i].IdThread, false)) {
            t.erase(t.begin() + static_cast<ptrdiff_t>(i));
            supprime = true;
        }
    if (supprime) {
        FInfoPartage->SetInterdictionsEcriture(t);
        if (t.empty())
            FInfoPartage->Evenements().Signaler(CEvtAutoriserEcriture);
    }
}

bool TMonoFichierTransactionnel::InterdireEcriture(bool AAttendre) {
    auto& evenements = FInfoPartage->Evenements();
    bool lectureDemandee = false, reverifier = false;
    for (;;) {
        bool succes = false;
        uint32_t persistance = 0;
        {
            TVerrouPartage v(*FInfoPartage);
            auto& rec = FInfoPartage->Rec();
            if (FFermetureFileMappingEnAttente || rec.ServeurEnErreur)
                Erreur(SAccesFichierEchoueMft);
            persistance = rec.IdThreadPersistance;
            if (persistance == 0 || reverifier) {
                FInfoPartage->Deverrouiller();
                try {
                    PurgerInterdictionsThreadsMorts();
                } catch (...) {
                    FInfoPartage->Verrouiller();
                    throw;
                }
                FInfoPartage->Verrouiller();
                if (rec.IdThreadPersistance != 0 && !pf::ThreadExiste(rec.IdThreadPersistance, false)) {
                    rec.IdThreadPersistance = 0;
                    if (rec.LectureInterdite) {
                        rec.LectureInterdite = 0;
                        evenements.Signaler(CEvtAutoriserLecture);
                    }
                }
                reverifier = false;
            }
            if (!rec.LectureInterdite) {
                auto t = FInfoPartage->GetInterdictionsEcriture();
                AjouterInterdiction(t, IdThread());
                FInfoPartage->SetInterdictionsEcriture(t);
                succes = true;
            } else if (!lectureDemandee) {
                lectureDemandee = true;
                evenements.Signaler(CEvtLectureDemandee);
            }
        }
        if (succes) {
            if (FMode != mftClient) {
                std::lock_guard verrou(FSectionCritique2);
                ++FNbInterdictionsEcriture;
                return true;
            }
            try {
                int32_t revision = 0, nbBlocs = 0;
                {
                    TVerrouPartage v(*FInfoPartage);
                    revision = FInfoPartage->Rec().RevisionFichier;
                    nbBlocs = FInfoPartage->Rec().NbBlocsFichier;
                }
                std::lock_guard verrou(FSectionCritique2);
                if (FNbInterdictionsEcriture++ == 0 || !FFichier)
                    FFichier = FSupport->Ouvrir(FNomFichier, TypeOuvertureMft::Lecture);
                if (FInfoBlocs_m0.empty() || FRevision_m0 != revision)
                    ChargerEntete(nbBlocs);
            } catch (...) {
                AutoriserEcriture();
                throw;
            }
            return true;
        }
        if (!AAttendre)
            return false;
        if (evenements.Attendre(1u << CEvtAutoriserLecture, CDelaiAttenteLectureMs) < 0 &&
            !pf::ThreadExiste(persistance, false))
            reverifier = true;
    }
}

void TMonoFichierTransactionnel::AutoriserEcriture() {
    bool marque = false, enErreur = false;
    {
        TVerrouPartage v(*FInfoPartage);
        marque = FFermetureFileMappingEnAttente;
        enErreur = FInfoPartage->Rec().ServeurEnErreur != 0;
    }
    bool ferme = false;
    {
        std::lock_guard verrou(FSectionCritique2);
        const int32_t avant = FNbInterdictionsEcriture;
        if (avant > 0)
            --FNbInterdictionsEcriture;
        if (avant == 1 && (marque || enErreur || FMode == mftClient)) {
            FFichier.reset();
            ferme = true;
        }
    }
    TVerrouPartage v(*FInfoPartage);
    auto t = FInfoPartage->GetInterdictionsEcriture();
    const uint32_t id = IdThread();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].IdThread == id) {
            if (--t[i].NbInterdictions <= 0)
                t.erase(t.begin() + static_cast<ptrdiff_t>(i));
            FInfoPartage->SetInterdictionsEcriture(t);
            if (t.empty())
                FInfoPartage->Evenements().Signaler(CEvtAutoriserEcriture);
            break;
        }
    if (ferme)
        FFermetureFileMappingEnAttente = false;
}

bool TMonoFichierTransactionnel::EcritureInterdite() {
    TVerrouPartage v(*FInfoPartage);
    return FInfoPartage->ExisteInterdictionsEcriture();
}

bool TMonoFichierTransactionnel::TenterInterdireLecture(bool AVerifierErreur) {
    TVerrouPartage v(*FInfoPartage);
    auto& rec = FInfoPartage->Rec();
    if (AVerifierErreur && rec.ServeurEnErreur)
        return false;
    for (const auto& x : FInfoPartage->GetInterdictionsEcriture())
        if (x.NbInterdictions != 0)
            return false;
    rec.LectureInterdite = 1;
    FInfoPartage->Evenements().Reinitialiser(CEvtAutoriserLecture);
    return true;
}

void TMonoFichierTransactionnel::AutoriserLecture() {
    TVerrouPartage v(*FInfoPartage);
    auto& rec = FInfoPartage->Rec();
    if (rec.LectureInterdite) {
        rec.LectureInterdite = 0;
        FInfoPartage->Evenements().Signaler(CEvtAutoriserLecture);
    }
}

} // namespace qv
