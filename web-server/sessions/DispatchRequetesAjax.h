#pragma once
// A checked request on its way through the system (its data split into signature, data and wait
// signature; the answer being built) and the dispatcher that runs a request by its name.
#include "CommunProduits/base/ObjetInterfacable.h"

#include "platform/json/Json.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TSessionHttp;
class TParametresAppelFonction;
class TEchangeConnexionHttp;

class TParametresHttpRequeteCP {
public:
    // ATick: the millisecond counter now (start of the wait when the request is not a repeat).
    TParametresHttpRequeteCP(TSessionHttp* ASession, TParametresAppelFonction* AEnveloppe, int64_t ATick);
    virtual ~TParametresHttpRequeteCP() = default;

    const std::string& NomRequete() const noexcept { return FNomRequete; }
    void SetNomRequete(std::string ANom) { FNomRequete = std::move(ANom); }
    TSessionHttp* Session() const noexcept { return FSession; }
    TParametresAppelFonction* ParametresAppelFonction() const noexcept { return FEnveloppe; }

    // The request's data; null when absent.
    const plateforme::TObjetJson* JSONRacineParametres() const noexcept { return FRacineParametres; }
    const plateforme::TObjetJson* JSONParametres() const noexcept { return FParametres; }
    const plateforme::TObjetJson* JSONParametresSignature() const noexcept { return FSignature; }
    const plateforme::TObjetJson* JSONParametresData() const noexcept { return FParametresData; }
    const plateforme::TObjetJson* JSONSignatureAttente() const noexcept { return FSignatureAttente; }
    const plateforme::TObjetJson* JSONDonneesAttente() const noexcept { return FDonneesAttente; }
    bool EstUneAttente() const noexcept { return FEstUneAttente; }
    int64_t TickDebutAttente() const noexcept { return FTickDebutAttente; }

    // The answer being built.
    plateforme::TObjetJson& JSONReponse() noexcept { return *FReponse; }
    plateforme::TObjetJson& JSONSignatureReponse() noexcept { return *FSignatureReponse; }
    plateforme::TObjetJson& JSONReponseNonChiffre() noexcept { return *FReponseNonChiffre; }
    void AjouterReponseRepetitionAttente(std::unique_ptr<plateforme::TObjetJson> AObjet);
    bool EstReponseRepetitionAttente() const noexcept { return FEstReponseRepetitionAttente; }
    // "Erreur": true in the answer signature, with "MessageErreur" when given.
    void CreerReponseErreur(const std::string& AMessage);
    // A member written last in the answer root (the development timings).
    void AjouterMembreRacine(std::string ANom, std::unique_ptr<plateforme::TValeurJson> AValeur) {
        FMembresRacine.emplace_back(std::move(ANom), std::move(AValeur));
    }

    // Information for the data server, sent in place of the request's "InfosSaisie".
    plateforme::TObjetJson& JSONParametresZEZ() noexcept { return *FParametresZEZ; }
    // The text sent to the data server for an entry: the request's data with "InfosSaisie"
    // replaced and the unencrypted "fichiers" moved in.
    std::string SerialiserPourServeur() const;
    // The data server answered an entry: its echoed "data" become the request's parameters, its
    // "Reponse" the answer's "RapportSaisie", its "Reponse_ZEZ" is kept.
    void SetReponseServeur(std::unique_ptr<plateforme::TObjetJson> AReponse,
                           std::unique_ptr<plateforme::TObjetJson> AParametresSaisie, std::vector<uint8_t> AContenu);
    const plateforme::TObjetJson* ReponseServeurJSON_ZEZ() const noexcept { return FReponseServeurZEZ; }
    const std::vector<uint8_t>& ReponseServeurContenu() const noexcept { return FReponseServeurContenu; }

    // The answer root: "nom", "data", "RapportSaisie" after an entry, "SignatureAttente" when
    // asked, then "Signature" when it has members. Taken once; null afterwards.
    std::unique_ptr<plateforme::TObjetJson> PrendreRacineReponse();
    std::unique_ptr<plateforme::TObjetJson> PrendreReponseNonChiffre() { return std::move(FReponseNonChiffre); }

private:
    std::string FNomRequete;
    TSessionHttp* FSession;
    TParametresAppelFonction* FEnveloppe;
    const plateforme::TObjetJson* FRacineParametres = nullptr;
    const plateforme::TObjetJson* FParametres = nullptr;
    const plateforme::TObjetJson* FSignature = nullptr;
    const plateforme::TObjetJson* FParametresData = nullptr;
    const plateforme::TObjetJson* FSignatureAttente = nullptr;
    const plateforme::TObjetJson* FDonneesAttente = nullptr;
    bool FEstUneAttente = false;
    int64_t FTickDebutAttente;
    bool FEstReponseRepetitionAttente = false;
    std::unique_ptr<plateforme::TObjetJson> FReponse;
    std::unique_ptr<plateforme::TObjetJson> FSignatureReponse;
    std::unique_ptr<plateforme::TObjetJson> FReponseNonChiffre;
    std::unique_ptr<plateforme::TObjetJson> FReponseSignatureAttente;
    std::unique_ptr<plateforme::TObjetJson> FParametresZEZ;
    std::unique_ptr<plateforme::TObjetJson> FReponseServeur;
    std::unique_ptr<plateforme::TObjetJson> FParametresSaisie;
    const plateforme::TObjetJson* FReponseServeurZEZ = nullptr;
    std::vector<uint8_t> FReponseServeurContenu;
    std::unique_ptr<plateforme::TObjetJson> FRapportSaisie;
    std::vector<std::pair<std::string, std::unique_ptr<plateforme::TValeurJson>>> FMembresRacine;
};

struct ICustomRequeteHttp : virtual IInterface {
    QV_INTERFACE("{D82D6201-80D3-48D9-AE87-127D88C667AD}");
    virtual void Executer(TParametresHttpRequeteCP& AParametres) = 0;
    virtual void TerminerExecution(TParametresHttpRequeteCP& AParametres) = 0;
    virtual std::string GetNom() = 0;
};

class TAiguilleurRequetesAjax : public TObjetInterfacable {
public:
    TAiguilleurRequetesAjax() : TObjetInterfacable(false) {}
    // Replaces a request of the same name.
    void AjouterRequete(TRef<ICustomRequeteHttp> ARequete);
    // False for an unknown name; otherwise runs the request then, whatever happens, its
    // TerminerExecution. The request's exceptions reach the caller.
    virtual bool Executer(const std::string& ANom, TParametresHttpRequeteCP& AParametres);

protected:
    ~TAiguilleurRequetesAjax() override = default;

private:
    std::map<std::string, TRef<ICustomRequeteHttp>> FDictionnaireRequetes;
};

} // namespace qv
