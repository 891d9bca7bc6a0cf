#pragma once
// Doubles of account security's neighbours: the data server that records the changes it is sent,
// the account's base with its policy, and the product base's accounts.
#include "web-server/core/SecurisationCompte.h"
#include "web-server/core/SecurisationCompteBaseZK.h"

#include <map>
#include <string>
#include <vector>

namespace qv::essai_securisation {

// The message of the exception of class E that the call raises.
template <class E = Exception, class F> std::string MessageLeve(F&& AAppel) {
    try {
        AAppel();
    } catch (const E& e) {
        return e.what();
    }
    return "<rien levé>";
}

struct TNotice {
    std::string Titre, Message;
    bool AnalyseSecurite;
};

// The data server's side: records what the manager sends. The reset-code call-back is kept
// uncounted, as the manager it belongs to outlives the test's use of it.
class TModificationEssai final : public TImplemente<TObjetInterfacable, IModificationSecurisationCompteServeurBase> {
public:
    std::vector<TNotice> Notices;
    std::vector<TypeInfosSecurisationCompte> Choix;
    std::vector<std::string> Appels;
    std::vector<uint32_t> Sources;
    ICallbackVerifierCodeReinitialisationPIN* CallbackReinit = nullptr;
    // The status call-back of the last change, to answer as the data server would.
    TRef<ICallbackStatutOperation> Callback;
    std::string CodeReinit;

    void EnregistrerChoixUtilisateur(ICallbackStatutOperation* ACallback, const TypeInfosSecurisationCompte& AInfos) override {
        Callback = ACallback;
        Choix.push_back(AInfos);
    }
    void SupprimerSourceConnexionConnue(ICallbackStatutOperation* ACallback, uint32_t ANumero) override {
        Callback = ACallback;
        Appels.push_back("SupprimerSource " + std::to_string(ANumero));
    }
    void AffecterMotDePassePersonnalise(ICallbackStatutOperation* ACallback, const TypeMotDePasseOffusque& A) override {
        Callback = ACallback;
        Appels.push_back("MotDePasse " + A.ValeurEnClair());
    }
    void ModifierLogin(ICallbackStatutOperation* ACallback, const TypeLoginOffusque& A) override {
        Callback = ACallback;
        Appels.push_back("Login " + A.ValeurEnClair());
    }
    void RenommerSourceConnexionConnue(ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenre,
                                       const TypeMotDePasseOffusque& AId, const TypeMotDePasseOffusque& ALibelle) override {
        Callback = ACallback;
        Appels.push_back("Renommer " + std::to_string(AGenre) + " " + AId.ValeurEnClair() + " " + ALibelle.ValeurEnClair());
    }
    void MettreAJourDateDerniereConnexion(uint32_t ANumero) override { Sources.push_back(ANumero); }
    void CreerNotificationApplicative(const std::string& ATitre, const std::string& AMessage, bool AAnalyse) override {
        Notices.push_back({ATitre, AMessage, AAnalyse});
    }
    void DemanderReinitialisationCodePIN() override { Appels.push_back("DemanderReinit"); }
    void VerifierCodeReinitialisationPIN(const TypeMotDePasseOffusque& ACode,
                                         ICallbackVerifierCodeReinitialisationPIN* ACallback) override {
        CodeReinit = ACode.ValeurEnClair();
        CallbackReinit = ACallback;
        Appels.push_back("VerifierReinit");
    }
    void ModificationMotDePassePINSurDemandeSAV(bool AMdp, IInterface*, bool APin, IInterface*, bool ASources,
                                                IInterface*, ICallbackStatutOperation*) override {
        Appels.push_back(std::string("SAV ") + (AMdp ? "1" : "0") + (APin ? "1" : "0") + (ASources ? "1" : "0"));
    }
    void AffecterDatePremierSignalementMDPExpire() override { Appels.push_back("PremierSignalement"); }
};

class TAccesBaseEssai final : public TImplemente<TObjetInterfacable, IAccesBaseSecurisationCompte> {
public:
    TypePolitiqueSecurite Politique;
    bool InactiveParDefaut = false;
    int32_t Grace = 15;
    TypeGenreIndividuAuthentifiable GenreDemande = GIAU_Indefini;
    TypePolitiqueSecurite GetPolitiqueSecurite(TypeGenreIndividuAuthentifiable AGenre) override {
        GenreDemande = AGenre;
        return Politique;
    }
    bool StrategieInactiveParDefaut() override { return InactiveParDefaut; }
    int32_t DelaiGraceMotDePasseExpire() override { return Grace; }
};

class TComptesEssai final : public TImplemente<TObjetInterfacable, IComptesSecurisationZK> {
public:
    std::map<uint32_t, TypeCompteSecuriseZK> Comptes;
    std::map<uint32_t, std::vector<std::vector<uint8_t>>> Jetons;
    bool LireCompte(uint32_t ANumero, TypeCompteSecuriseZK& ACompte) override {
        auto i = Comptes.find(ANumero);
        if (i == Comptes.end())
            return false;
        ACompte = i->second;
        return true;
    }
    bool LoginAttribue(const TypeLoginOffusque& ALogin, uint32_t ASauf) override {
        for (const auto& [n, c] : Comptes)
            if (n != ASauf && c.Login.MemeValeurQue(ALogin))
                return true;
        return false;
    }
    void AjouterEmpreinteJeton(uint32_t ACompte, const std::vector<uint8_t>& AEmpreinte) override {
        Jetons[ACompte].push_back(AEmpreinte);
    }
    bool RetirerEmpreinteJeton(uint32_t ACompte, const std::vector<uint8_t>& AEmpreinte) override {
        auto& l = Jetons[ACompte];
        for (auto i = l.begin(); i != l.end(); ++i)
            if (*i == AEmpreinte) {
                l.erase(i);
                return true;
            }
        return false;
    }
};

} // namespace qv::essai_securisation
