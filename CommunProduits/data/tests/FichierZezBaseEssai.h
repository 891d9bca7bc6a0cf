#pragma once
// Stored bases over real base files in a temporary folder, for the tests of the base file and of
// the stored parameter blocks.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/data/DeclarationsData.h"
#include "CommunProduits/data/DefinitionsBlocs.h"
#include "CommunProduits/data/FichierZezBase.h"
#include "CommunProduits/data/tests/ZezEssai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace essai_fichier_zez {

using Octets = std::vector<uint8_t>;

// Makes the base file of each base (ABase's own class by default).
using TFabriqueFichier = std::function<qv::TRef<qv::IFichierZezBase>(qv::TZezBase*)>;

// A key source with fixed ciphers (AES-128 for cipher 0, AES-256 for cipher 1): a key block it made
// is read back with the same ciphers.
class TSourceClesFixe
    : public qv::TImplemente<qv::TObjetInterfacable, qv::IGestionChiffrementAsymSecretChiffrementSymetrique> {
public:
    void GetParametresRenouvellement(bool& AAutorise, int32_t& AAgeMaximal) override {
        AAutorise = false;
        AAgeMaximal = 0;
    }
    void GenererSecret(std::span<const uint8_t>, uint8_t, qv::TypeTableauChiffreurs& AEcriture,
                       Octets& AMateriel, Octets& ACopie, Octets& ADonnees) override {
        AEcriture = Chiffreurs();
        AMateriel = Octets(16, 0x5A);
        ACopie = AMateriel;
        ADonnees.clear();
    }
    void DechiffrerSecret(int32_t, std::span<const uint8_t>, std::span<const uint8_t>,
                          const qv::TypeTableauTailleCles&, int32_t, qv::TypeTableauChiffreurs& ALecture,
                          qv::TDateTime& ADate) override {
        ALecture = Chiffreurs();
        ADate = 45000;
    }
    void DechiffrerCopieSupport(std::span<const uint8_t>, const qv::TypeTableauTailleCles&, int32_t,
                                qv::TypeTableauChiffreurs& ALecture) override {
        ALecture = Chiffreurs();
    }
    Octets CreerCopieSupport(std::span<const uint8_t> AMateriel, qv::TDateTime) override {
        return Octets(AMateriel.begin(), AMateriel.end());
    }
    Octets RechiffrerSecret(std::span<const uint8_t> AMateriel, uint8_t, std::span<const uint8_t>,
                            Octets&) override {
        return Octets(AMateriel.begin(), AMateriel.end());
    }
    bool DoitRechiffrer(std::span<const uint8_t>, uint8_t) override { return false; }
    bool AccesSupportUtilise() override { return false; }

private:
    static qv::TypeTableauChiffreurs Chiffreurs() {
        return {qv::CreerChiffreurAES(Octets(16, 0x11), Octets(16, 0x22)),
                qv::CreerChiffreurAES(Octets(32, 0x33), Octets(16, 0x44))};
    }
};

inline qv::TRef<qv::IGestionChiffrementAsymSecretChiffrementSymetrique> SourceCles() {
    static qv::TRef<qv::IGestionChiffrementAsymSecretChiffrementSymetrique> s(
        qv::Creer<TSourceClesFixe>().Get());
    return s;
}

class TPersonnalisationFichier
    : public qv::TImplemente<qv::TObjetInterfacable, qv::IPersonnalisationZezBase> {
public:
    TFabriqueFichier Fabrique;

    qv::TRef<qv::IContexteSerialisation> GetContexteSerialisation() override {
        return qv::Creer<qv::TContexteSerialisation>();
    }
    qv::TRef<qv::IFichierZezBase> CreerFichierZezBase(qv::TZezBase* ABase) override {
        if (Fabrique)
            return Fabrique(ABase);
        return qv::Creer<qv::TFichierZezBase>(ABase, ".zz");
    }
    qv::TRef<qv::IInterface> GetObservateurSauvegarde() override { return {}; }
    qv::TRef<qv::IListeZezFormatterClass> GetListeFormateurs() override {
        if (SansFormats)
            return qv::Creer<qv::TListeZezFormatterClass>(SourceCles());
        return qv::Creer<qv::TListeZezFormatterClassZK>(SourceCles());
    }
    bool SansFormats = false; // a registry that declares no class
    qv::TRef<qv::ISessionDeTravail> CreerSessionDeTravail(qv::TGestionnaireInvocateursMultiples*,
                                                          qv::TZezBase*, qv::IControleBase*) override {
        return Session;
    }
    qv::TRef<qv::IInterface> CreerVerificateur(qv::TBaseXi*) override { return {}; }
    void SurDebutLecture(qv::TZezBase*) override {}
    void SurBaseRecue(qv::TZezBase*) override {}
    void LibererInterlocuteurs(qv::TZezBase*) override {}
    void ReactiverInterlocuteur(qv::TZezBase*) override {}
    void SurFermeture(qv::TZezBase*) override {}
    void BloquerCommandes(qv::TZezBase*) override {}

    qv::TRef<qv::ISessionDeTravail> Session;
};

// Counts its openings.
class TSessionEssai : public qv::TImplemente<qv::TObjetInterfacable, qv::ISessionDeTravail> {
public:
    int Ouvertures = 0;
    bool Ouverte = false;
    void Fermer() override { Ouverte = false; }
    void Ouvrir(bool, bool, bool) override {
        ++Ouvertures;
        Ouverte = true;
    }
    bool EstOuverte() override { return Ouverte; }
};

// The application whose version the files carry.
inline qv::TRef<qv::IInformationApplication> Application() {
    return qv::TRef<qv::IInformationApplication>(
        qv::Creer<qv::TInformationApplication>("KALENDRA", qv::pvKalendra, qv::GAI_ServeurHttp,
                                               qv::TypeVersion{2024, 1, 0, 0}, 0, qv::FRANCE, qv::meAucun)
            .Get());
}

// An in-memory base and a stored base of class B over it with a base file, customised by a P.
template <class B = essai_zez::TZezBaseEssai, class P = TPersonnalisationFichier> struct TEnsembleFichierDe {
    std::unique_ptr<essai_zez::TBaseXiZez> BaseXi;
    qv::TRef<P> Personnalisation = qv::Creer<P>();
    qv::TRef<B> Base;

    explicit TEnsembleFichierDe(TFabriqueFichier AFabrique = {},
                                qv::TRef<qv::ISessionDeTravail> ASession = {}, uint8_t AOptions = 0,
                                bool AMembresChiffres = false) {
        qv::DeclarerClasses_CommunProduitsBase();
        qv::DeclarerClasses_CommunProduitsData();
        qv::DeclarerClassesFormatBase_Data();
        Personnalisation->Fabrique = std::move(AFabrique);
        Personnalisation->Session = std::move(ASession);
        BaseXi = qv::CreerBaseXi<essai_zez::TBaseXiZez>(1);
        BaseXi->GetChiffreurBase()->SetGestionSecret(
            qv::TGestionSecretChiffrementSymetrique::Creer(SourceCles(), 0).Get());
        Base = qv::Creer<B>(1, BaseXi.get(), AOptions, Personnalisation, Application());
        if constexpr (requires { Base->MembresChiffres; })
            Base->MembresChiffres = AMembresChiffres;
        Base->SetVersion({2024, 1, 0, 0}, true);
    }
    ~TEnsembleFichierDe() {
        Base->Detruire();
        Base = nullptr;
        BaseXi.reset();
    }
    TEnsembleFichierDe(const TEnsembleFichierDe&) = delete;
    TEnsembleFichierDe& operator=(const TEnsembleFichierDe&) = delete;

    qv::IFichierZezBase& Fichier() { return *Base->Fichier(); }
    uint32_t CreerGroupe(const std::string& ANom) { return essai_zez::CreerGroupe(*BaseXi, ANom); }
    uint32_t CreerMembre(const std::string& ANom, const std::string& ASecret, uint32_t AGroupe) {
        return essai_zez::CreerMembre(*BaseXi, ANom, ASecret, AGroupe);
    }
    // The tables as text, in Ident order, references by Ident and secrets in clear.
    std::vector<std::string> Contenu() { return essai_zez::Contenu(*BaseXi); }
};

using TEnsembleFichier = TEnsembleFichierDe<>;

// The base file of a essai_zez::TZezBaseParametres: its parameters hold the block "GRILLE", its name
// then its values, with Canaris check values (0 to 2: after the name, then after the values). Over
// another base it writes and reads no parameters.
class TFichierParametres : public qv::TFichierZezBase {
public:
    using TFichierZezBase::TFichierZezBase;
    int Canaris = 2;

    qv::TRef<qv::IResultat> EcrireParametres(qv::IFormatter& F) override {
        if (essai_zez::TZezBaseParametres* b = Base()) {
            b->Grille->EcrireNomParametres(F);
            if (Canaris > 0)
                qv::TZezParametresBase::EcrireCanari(F);
            b->Grille->Parametres()->EcrireValeurs(F);
            if (Canaris > 1)
                qv::TZezParametresBase::EcrireCanari(F);
        }
        return {};
    }
    qv::TRef<qv::IResultat> LireParametres(qv::IFormatter& F) override {
        if (essai_zez::TZezBaseParametres* b = Base()) {
            b->Grille->VerifierNomParametres(F);
            if (Canaris > 0)
                qv::TZezParametresBase::VerifierCanari(F);
            b->Grille->Parametres()->LireValeurs(F);
            if (Canaris > 1)
                qv::TZezParametresBase::VerifierCanari(F);
        }
        return {};
    }

private:
    essai_zez::TZezBaseParametres* Base() {
        return dynamic_cast<essai_zez::TZezBaseParametres*>(GetZezBase());
    }
};

// Makes a TFichierParametres, or a file of class F derived from it, with ACanaris check values.
template <class F = TFichierParametres> TFabriqueFichier FabriqueParametres(int ACanaris = 2) {
    return [ACanaris](qv::TZezBase* B) {
        qv::TRef<F> f = qv::Creer<F>(B, ".zz");
        f->Canaris = ACanaris;
        return qv::TRef<qv::IFichierZezBase>(f.Get());
    };
}

using TEnsembleParametres = TEnsembleFichierDe<essai_zez::TZezBaseParametres>;

// A fresh temporary folder, removed with its content.
struct TDossierEssai {
    std::filesystem::path Chemin;
    TDossierEssai() {
        Chemin = std::filesystem::temp_directory_path() / ("fichierzez_" + std::to_string(::getpid()) + "_" +
                                                           std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::remove_all(Chemin);
        std::filesystem::create_directories(Chemin);
    }
    ~TDossierEssai() {
        std::error_code ec;
        std::filesystem::remove_all(Chemin, ec);
    }
    std::string Nom(const std::string& AFichier) const { return (Chemin / AFichier).string(); }
    std::vector<std::string> Fichiers() const {
        std::vector<std::string> r;
        for (auto& e : std::filesystem::directory_iterator(Chemin))
            r.push_back(e.path().filename().string());
        std::sort(r.begin(), r.end());
        return r;
    }
};

inline Octets LireOctets(const std::string& ANom) {
    std::ifstream f(ANom, std::ios::binary);
    return Octets(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void EcrireOctets(const std::string& ANom, const Octets& AOctets) {
    std::ofstream f(ANom, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(AOctets.data()), static_cast<std::streamsize>(AOctets.size()));
}

// One CMD block holding an error of that message, as the command writer makes it.
inline Octets BlocCommande(const std::string& AMessage) {
    auto reseau = qv::TFichierReseau::CreerSurFlux(new qv::TFluxMemoire(), true);
    {
        auto f =
            qv::TSupFormatterQxvMonoFichier::InfoClasse().CreerSurFormateur(reseau->Formateur(), nullptr);
        static_cast<qv::TZezDatabaseFormatter&>(*f).EcrireObjetCommande(
            qv::Creer<qv::TErreur>(AMessage)->CommeInterface());
    }
    return static_cast<qv::TFluxMemoire&>(reseau->Formateur().GetFlux()).Copier();
}

// Notes the titles and texts it is shown, its value and options.
class TProgressionEssai : public qv::TImplemente<qv::TObjetInterfacable, qv::IProgression> {
public:
    std::vector<std::string> Titres;
    std::vector<std::string> Infos;
    int32_t Valeur = 0, Max = 0;
    qv::TQVPatienceOptions Options;
    bool EstInterrompu() override { return false; }
    void NettoyerInterruption() override {}
    void SetTitre(const std::string& ATexte) override { Titres.push_back(ATexte); }
    void SetTexteInfo(const std::string& ATexte) override { Infos.push_back(ATexte); }
    int32_t GetValeur() override { return Valeur; }
    void SetValeur(int32_t AValeur) override { Valeur = AValeur; }
    int32_t GetValeurMin() override { return 0; }
    void SetValeurMin(int32_t) override {}
    int32_t GetValeurMax() override { return Max; }
    void SetValeurMax(int32_t AValeur) override { Max = AValeur; }
    void Avancer(int32_t APas) override { Valeur += APas; }
    qv::TQVPatienceOptions GetOptions() override { return Options; }
    void SetOptions(qv::TQVPatienceOptions AOptions) override { Options = AOptions; }
    bool EstAffiche() override { return false; }
    qv::TRectEcran GetScreenRect() override { return {}; }
    void Afficher() override {}
    void Masquer() override {}
};

// Notes the events of the base it is subscribed to.
struct TEcouteur {
    std::vector<qv::TypeEvenementZezBase> Evenements;
    static void Noter(void* AObjet, qv::TZezBase*, qv::TypeEvenementZezBase AEvenement) {
        static_cast<TEcouteur*>(AObjet)->Evenements.push_back(AEvenement);
    }
    qv::TZezBase* Base = nullptr; // declared after the base: gone before it
    void Abonner(qv::TZezBase& ABase) {
        Base = &ABase;
        ABase.GestionnaireEvenements().GetInvocateur<qv::TEvenementZezBase>().Abonner({&Noter, this});
    }
    ~TEcouteur() {
        if (Base)
            Base->GestionnaireEvenements().GetInvocateur<qv::TEvenementZezBase>().Desabonner({&Noter, this});
    }
    bool Contient(qv::TypeEvenementZezBase AEvenement) const {
        return std::find(Evenements.begin(), Evenements.end(), AEvenement) != Evenements.end();
    }
    // Without the events of the naming and of the peers' handling.
    std::vector<qv::TypeEvenementZezBase> Lecture() const {
        std::vector<qv::TypeEvenementZezBase> r;
        for (auto e : Evenements)
            if (e != qv::evt_NomBaseChange && e != qv::evt_GestionProxiesSurOuvertureBase)
                r.push_back(e);
        return r;
    }
};

// Hands every result it is told to AReception.
class TObservateurResultatsEssai : public qv::TImplemente<qv::TObjetInterfacable, qv::IDebugZezBase> {
public:
    std::function<void(const qv::TRef<qv::IResultat>&)> Reception;
    void SignalerErreursLecture(const qv::TRef<qv::IResultat>& AResultat) override {
        if (Reception)
            Reception(AResultat);
    }
    std::string DerniereErreur() override { return {}; }
};

inline qv::TRef<TObservateurResultatsEssai>
ObservateurResultats(std::function<void(const qv::TRef<qv::IResultat>&)> AReception) {
    qv::TRef<TObservateurResultatsEssai> o = qv::Creer<TObservateurResultatsEssai>();
    o->Reception = std::move(AReception);
    return o;
}

// The messages of a result tree, in pre-order.
inline std::vector<std::string> Messages(const qv::TRef<qv::IResultat>& AResultat) {
    std::vector<std::string> r;
    if (!AResultat)
        return r;
    r.push_back(AResultat->GetMessage());
    for (auto& d : AResultat->GetTousLesResultats())
        r.push_back(d->GetMessage());
    return r;
}

// Whether one of AListe contains ATexte.
inline bool Contient(const std::vector<std::string>& AListe, const std::string& ATexte) {
    for (auto& t : AListe)
        if (t.find(ATexte) != std::string::npos)
            return true;
    return false;
}

// The messages of the commands executed, in order.
inline std::vector<std::string>& CommandesExecutees() {
    static std::vector<std::string> r;
    return r;
}
inline qv::TRef<qv::IResultat> ExecuterCommandeEssai(qv::IInterface* ACommande) {
    auto r = qv::Supports<qv::IResultat>(ACommande);
    CommandesExecutees().push_back(r ? r->GetMessage() : std::string("?"));
    return {};
}

} // namespace essai_fichier_zez
