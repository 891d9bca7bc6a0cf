#pragma once
// A transactional stored base for the tests of base transactions and command streams: the groups
// and members of ZezEssai.h through TZezXiTransType layouts, a parameter element "PARAMBASE" with
// the block "GRILLE" of ZezEssai.h, the element "NOTIFICATIONS", a command reader (the base formatter as
// writing class, a context that finds the base's elements by name), command senders and peers that log.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/data/CommandesModification.h"
#include "CommunProduits/data/DeclarationsData.h"
#include "CommunProduits/data/FluxCommandes.h"
#include "CommunProduits/data/ZezBaseTrans.h"
#include "CommunProduits/data/ZezParametresBase.h"
#include "CommunProduits/data/tests/ZezEssai.h"

#include <string>
#include <vector>

namespace essai_trans {

using Octets = std::vector<uint8_t>;

// ---- Layouts ----

class TZezXiGroupesTrans : public qv::TZezXiTransType<essai_zez::TGroupe, essai_zez::TZezGroupe> {
    QV_CLASSE_SERIALISABLE(TZezXiGroupesTrans, qv::TZezXiTrans)
public:
    using TZezXiTransType::TZezXiTransType;
    qv::TRef<qv::IResultat> ConvertirVersMemoire(essai_zez::TZezGroupe& S, essai_zez::TGroupe* M,
                                                 uint8_t) override {
        if (M) {
            M->Ident = S.Ident;
            M->Nom = S.Nom;
        }
        return {};
    }
    qv::TRef<qv::IResultat> ConvertirVersStockage(const essai_zez::TGroupe& M, essai_zez::TZezGroupe& S,
                                                  uint8_t, uint32_t) override {
        S.Ident = M.Ident;
        // A name that says so is not copied: what the stored record then holds shows whether it
        // came empty.
        if (M.Nom != "<sans nom>")
            S.Nom = M.Nom;
        return {};
    }
};

class TZezXiMembresTrans : public qv::TZezXiTransType<essai_zez::TMembre, essai_zez::TZezMembre> {
    QV_CLASSE_SERIALISABLE(TZezXiMembresTrans, qv::TZezXiTrans)
public:
    using TZezXiTransType::TZezXiTransType;
    qv::TXiClientServeur_* Groupes = nullptr;
    qv::TRef<qv::IResultat> ConvertirVersMemoire(essai_zez::TZezMembre& S, essai_zez::TMembre* M,
                                                 uint8_t) override {
        return M ? essai_zez::MembreVersMemoire(*this, Groupes, S, *M) : qv::TRef<qv::IResultat>();
    }
    qv::TRef<qv::IResultat> ConvertirVersStockage(const essai_zez::TMembre& M, essai_zez::TZezMembre& S,
                                                  uint8_t, uint32_t) override {
        return essai_zez::MembreVersStockage(*this, Groupes, M, S);
    }
    // MembreVersMemoire sets every field of a member.
    void GarderNonConvertis(const essai_zez::TMembre&, essai_zez::TMembre&) override {}
};

// ---- The base ----

class TZezBaseTransEssai : public qv::TZezBaseTrans {
public:
    using TZezBaseTrans::TZezBaseTrans;
    TZezXiGroupesTrans* ZezGroupes = nullptr;
    TZezXiMembresTrans* ZezMembres = nullptr;
    qv::TRef<essai_zez::TBlocEssai> Grille = qv::Creer<essai_zez::TBlocEssai>();
    qv::TZezDonneeParametresBase* Parametres = nullptr;

    void DeclarerParametresBase() override {
        const qv::TypeVersion v{2024, 0};
        ZezGroupes = static_cast<TZezXiGroupesTrans*>(
            DeclarerZezXi(&qv::FabriqueZezXi<TZezXiGroupesTrans>, &essai_zez::TXiGroupes::InfoClasse(),
                          "GROUPES", v, 12, 0, false, qv::SD_Normale));
        ZezMembres = static_cast<TZezXiMembresTrans*>(
            DeclarerZezXi(&qv::FabriqueZezXi<TZezXiMembresTrans>, &essai_zez::TXiMembres::InfoClasse(),
                          "MEMBRES", v, 40, 0, false, qv::SD_Sensible));
        ZezMembres->Groupes = ZezGroupes->Xi();
        qv::TRef<qv::TZezDonneeParametresBase> p = essai_zez::CreerElementGrille(this, Grille.Get());
        Parametres = p.Get();
        DeclarerZezDonnee(p.Get());
        DeclarerZezDonnee(qv::CreerZezDonnee<qv::TZezDonneeNotification>(this, GetBaseXi()).Get());
    }
};

// Finds the elements of its base by name.
class TContexteBaseEssai : public qv::TContexteSerialisation {
public:
    qv::TZezBase* Base = nullptr;
    bool TryGetObjet(std::string_view ANom, qv::TObjetInterfacable*& AObjet) override {
        AObjet = Base ? Base->GetZezDonnee(std::string(ANom)) : nullptr;
        return AObjet != nullptr;
    }
};

// The base formatter writes the commands.
class TListeFormatsEssai : public qv::TListeZezFormatterClass {
public:
    TListeFormatsEssai() : TListeZezFormatterClass(qv::TSourceClesZez()) {}

protected:
    void DeclarerClasses() override {
        DefinirClasseEcriture(&qv::TZezDatabaseFormatter::InfoClasse());
        AjouterClasseLecture(&qv::TZezDatabaseFormatter::InfoClasse());
    }
};

class TSessionCompteur : public qv::TImplemente<qv::TObjetInterfacable, qv::ISessionDeTravail> {
public:
    int Ouvertures = 0;
    void Fermer() override {}
    void Ouvrir(bool, bool, bool) override { ++Ouvertures; }
    bool EstOuverte() override { return Ouvertures > 0; }
};

class TPersonnalisationTrans : public qv::TImplemente<qv::TObjetInterfacable, qv::IPersonnalisationZezBase> {
public:
    qv::TRef<TContexteBaseEssai> Contexte = qv::Creer<TContexteBaseEssai>();
    qv::TRef<TSessionCompteur> Session = qv::Creer<TSessionCompteur>();

    qv::TRef<qv::IContexteSerialisation> GetContexteSerialisation() override {
        return qv::TRef<qv::IContexteSerialisation>(Contexte.Get());
    }
    qv::TRef<qv::IFichierZezBase> CreerFichierZezBase(qv::TZezBase*) override { return {}; }
    qv::TRef<qv::IInterface> GetObservateurSauvegarde() override { return {}; }
    qv::TRef<qv::IListeZezFormatterClass> GetListeFormateurs() override {
        return qv::TRef<qv::IListeZezFormatterClass>(qv::Creer<TListeFormatsEssai>().Get());
    }
    qv::TRef<qv::ISessionDeTravail> CreerSessionDeTravail(qv::TGestionnaireInvocateursMultiples*,
                                                          qv::TZezBase*, qv::IControleBase*) override {
        return qv::TRef<qv::ISessionDeTravail>(Session.Get());
    }
    qv::TRef<qv::IInterface> CreerVerificateur(qv::TBaseXi*) override { return {}; }
    void SurDebutLecture(qv::TZezBase*) override {}
    void SurBaseRecue(qv::TZezBase*) override {}
    void LibererInterlocuteurs(qv::TZezBase*) override {}
    void ReactiverInterlocuteur(qv::TZezBase*) override {}
    void SurFermeture(qv::TZezBase*) override {}
    void BloquerCommandes(qv::TZezBase*) override {}
};

// ---- Senders and peers ----

// Keeps each array it receives, with the peer identifier for the remote sender.
class TEnvoyeurEssai : public qv::TImplemente<qv::TObjetInterfacable, qv::IEnvoyeurCommandesModifications,
                                              qv::IEnvoyeurCommandesModificationsDistant> {
public:
    std::vector<std::vector<qv::TypeCommandeSerialisee>> Locaux;
    std::vector<std::vector<qv::TypeCommandeSerialisee>> Distants;
    std::vector<qv::TGuid> Identifiants;

    void EnvoyerCommandes(std::span<const qv::TypeCommandeSerialisee> C) override {
        Locaux.emplace_back(C.begin(), C.end());
    }
    void EnvoyerCommandes(std::span<const qv::TypeCommandeSerialisee> C, const qv::TGuid& AId) override {
        Distants.emplace_back(C.begin(), C.end());
        Identifiants.push_back(AId);
    }
    // Every command received by the local sender, as one stream.
    Octets Flux() const {
        Octets r;
        for (const auto& a : Locaux)
            for (const auto& c : a)
                r.insert(r.end(), c.Flux.begin(), c.Flux.end());
        return r;
    }
};

class TInterlocuteurEssai
    : public qv::TImplemente<qv::TObjetInterfacable, qv::IInterlocuteur, qv::IInterlocuteurBaseDistante,
                             qv::IInterlocuteurNotificationsCommandes> {
public:
    qv::TListeProxiesServicesInvocables Proxies;
    bool Distante = false;
    qv::TGuid Liste;
    std::vector<std::string> Journal;
    // Run at each notification invoked (after it is logged).
    std::function<void()> SurInvocation;

    explicit TInterlocuteurEssai(const char* AListe) : Liste(qv::TGuid::Parse(AListe)) {}

    qv::TListeProxiesServicesInvocables& GetListeProxies() override { return Proxies; }
    qv::TGestionnaireInvocateursMultiplesCS* GetGestionnaireInvocateursMultiples() override {
        return nullptr;
    }
    bool EstClientBaseDistante() override { return Distante; }
    qv::TGuid GetIdentifiantListeProxies() override { return Liste; }
    std::vector<uint8_t> InvoquerService(const qv::TGuid&, int32_t AIndice, const std::vector<uint8_t>&,
                                         const std::vector<uint8_t>&, uint32_t) override {
        Journal.push_back("Invoquer " + std::to_string(AIndice));
        if (SurInvocation)
            SurInvocation();
        return {};
    }
    void TerminerRequete(int32_t) override {}
    void DelivrerReponse(int32_t, int32_t, const std::vector<uint8_t>&, uint32_t) override {}
};

inline constexpr const char* CListePrincipale = "{11111111-0000-0000-0000-000000000001}";
inline constexpr const char* CListeSecondaire = "{22222222-0000-0000-0000-000000000002}";

// Switches the recording of local changes on while it lives.
struct TEnregistrementLocal {
    bool Avant = qv::EnregistrementCommandesLocales();
    explicit TEnregistrementLocal(bool AActif = true) { qv::SetEnregistrementCommandesLocales(AActif); }
    ~TEnregistrementLocal() { qv::SetEnregistrementCommandesLocales(Avant); }
};

// An in-memory base and a transactional stored base over it, loaded, with definitive changes (so
// that its publisher speaks) and a main peer.
struct TEnsembleTrans {
    std::unique_ptr<essai_zez::TBaseXiZez> BaseXi;
    qv::TRef<TPersonnalisationTrans> Personnalisation = qv::Creer<TPersonnalisationTrans>();
    qv::TRef<TZezBaseTransEssai> Base;
    qv::TRef<TInterlocuteurEssai> Principal = qv::Creer<TInterlocuteurEssai>(CListePrincipale);
    qv::TRef<TEnvoyeurEssai> Envoyeur = qv::Creer<TEnvoyeurEssai>();

    TEnsembleTrans() {
        qv::DeclarerClasses_CommunProduitsBase();
        qv::DeclarerClasses_CommunProduitsData();
        BaseXi = qv::CreerBaseXi<essai_zez::TBaseXiZez>(1);
        BaseXi->GetChiffreurBase()->SetGestionSecret(qv::Creer<essai_zez::TGestionSecretEssai>().Get());
        Base = qv::Creer<TZezBaseTransEssai>(1, BaseXi.get(), 0, Personnalisation, nullptr);
        Personnalisation->Contexte->Base = Base.Get();
        Base->SetVersion({2024, 1, 0, 0}, true);
        Base->AjouterEtat(qv::CEtatModificationsDefinitives);
        Base->AjouterEtat(qv::CEtatChargee);
        Base->SetInterlocuteur(Principal.Get());
    }
    ~TEnsembleTrans() {
        Base->Detruire();
        Base = nullptr;
        BaseXi.reset();
    }
    TEnsembleTrans(const TEnsembleTrans&) = delete;
    TEnsembleTrans& operator=(const TEnsembleTrans&) = delete;

    // Commands made by local changes go to the sender.
    void Controler() {
        Base->AttacherEnvoyeursCommandes(Envoyeur->CommeInterface(), Envoyeur->CommeInterface());
        Base->SetModificationsControlees(true);
    }
    qv::TLectureEcritureCommandesModifications& Lecture() {
        return dynamic_cast<qv::TLectureEcritureCommandesModifications&>(*Base->CommandesModifications());
    }
    uint32_t CreerGroupe(const std::string& ANom) { return essai_zez::CreerGroupe(*BaseXi, ANom); }
    uint32_t CreerMembre(const std::string& ANom, const std::string& ASecret, uint32_t AGroupe) {
        return essai_zez::CreerMembre(*BaseXi, ANom, ASecret, AGroupe);
    }
    void RenommerGroupe(uint32_t ANumero, const std::string& ANom) {
        essai_zez::TGroupe g;
        BaseXi->Groupes->LireArticle(ANumero, &g);
        g.Nom = ANom;
        BaseXi->Groupes->Modifier(ANumero, &g);
    }
    uint32_t NumeroGroupe(const std::string& ANom) {
        for (uint32_t n : BaseXi->Groupes->GetNumerosArticles()) {
            essai_zez::TGroupe g;
            BaseXi->Groupes->LireArticle(n, &g);
            if (g.Nom == ANom)
                return n;
        }
        return 0;
    }
    // The tables as text, in Ident order, references by Ident, secrets in clear; then the block.
    std::vector<std::string> Contenu() {
        std::vector<std::string> r = essai_zez::Contenu(*BaseXi);
        r.push_back("GRILLE " + std::to_string(Base->Grille->Nombre));
        return r;
    }
};

} // namespace essai_trans
