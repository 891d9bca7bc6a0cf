#pragma once
// Replies a peer waits for: a subscriber per reply number, handed whatever comes back under it,
// and the journal of served calls. No lock: used by the thread that runs its peer.
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Serialisable.h"
#include "CommunProduits/data/Interlocuteur.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qv {

struct IAbonneReponseServiceInvocable : virtual IInterface {
    QV_INTERFACE("{0F66AA33-B5A6-48C8-8564-EF2C9076DC5E}");
    // AIndiceMethode -1: the final result (the output parameters); >= 0: a call-back invocation of
    // that method (its input parameters).
    virtual void SurReponse(int32_t AIndiceMethode, IContexteSerialisation* AContexteSerialisation,
                            std::span<const uint8_t> AParametres, uint32_t AAutorisations) = 0;
    // The remote side raised; the subscriber owns the exception.
    virtual void SurException(std::unique_ptr<Exception> AException) = 0;
    // The exchange is over; AInterrompu: without its normal conclusion, AMessage why.
    virtual void SurFin(bool AInterrompu, const std::string& AMessage) = 0;
};

inline constexpr const char* SCanalFerme = "Le canal de communication a été fermé.";

struct IGestionnaireReponsesServicesInvocables : virtual IInterface {
    QV_INTERFACE("{CBBD55CE-59C9-4428-91BA-9E91A48FB110}");
    // The subscriber's reply number: 1, 2, ... 2147483647, then 1 again; never 0. EListError
    // "Doublons non autorisés" for a number still pending after wrapping round.
    virtual int32_t AjouterAbonne(IAbonneReponseServiceInvocable* AAbonne) = 0;
    virtual void OublierNumerosRecents() = 0;
    // Ends every number issued since OublierNumerosRecents as interrupted.
    virtual void InterrompreNumerosRecents(const std::string& AMessage) = 0;
    virtual void TraiterReponse(int32_t ANumero, int32_t AIndiceMethode, IContexteSerialisation* AContexte,
                                std::span<const uint8_t> AParametres, uint32_t AAutorisations) = 0;
    virtual void TraiterException(int32_t ANumero, std::unique_ptr<Exception> AException) = 0;
    // ANumero 0: every pending number.
    virtual void Interrompre(int32_t ANumero, bool AInterrompu, const std::string& AMessage) = 0;
    virtual bool AucuneReponseEnAttente() = 0;
};

class TGestionnaireReponsesServicesInvocables
    : public TImplemente<TObjetInterfacable, IGestionnaireReponsesServicesInvocables> {
public:
    TGestionnaireReponsesServicesInvocables() : TImplemente(true) {}

    int32_t AjouterAbonne(IAbonneReponseServiceInvocable* AAbonne) override;
    void OublierNumerosRecents() override { FNumerosRecents.clear(); }
    void InterrompreNumerosRecents(const std::string& AMessage) override;
    void TraiterReponse(int32_t ANumero, int32_t AIndiceMethode, IContexteSerialisation* AContexte,
                        std::span<const uint8_t> AParametres, uint32_t AAutorisations) override;
    void TraiterException(int32_t ANumero, std::unique_ptr<Exception> AException) override;
    void Interrompre(int32_t ANumero, bool AInterrompu, const std::string& AMessage) override;
    bool AucuneReponseEnAttente() override { return FAbonnes.empty(); }
    const std::vector<int32_t>& NumerosRecents() const noexcept { return FNumerosRecents; }

    // For tests: the next number issued follows this one.
    void SetDernierNumero(int32_t ANumero) noexcept { FDernierNumero = ANumero; }

protected:
    ~TGestionnaireReponsesServicesInvocables() override = default;

private:
    TRef<IAbonneReponseServiceInvocable> Retirer(int32_t ANumero);

    std::map<int32_t, TRef<IAbonneReponseServiceInvocable>> FAbonnes;
    int32_t FDernierNumero = 0;
    std::vector<int32_t> FNumerosRecents;
};

class TTraceurAsync;

// Lines go to a daily file of the folder, written by a thread of their own.
class TJournalInvocationsServices : public TImplemente<TObjetInterfacable, IJournalInvocationsServices> {
public:
    // At most ANbFichiersMax daily files are kept.
    explicit TJournalInvocationsServices(const std::string& ADossier, int32_t ANbFichiersMax = 30);

    void TracerInvocation(const std::string& AInterface, const std::string& AMethode) override;
    void TracerException(const std::exception& AException, const TGuid& AGuidService, int32_t AIndiceMethode,
                         uint32_t AAutorisations) override;
    void TracerInformation(const std::string& AInformation) override;

    // The lines as they are written (without the time stamp the writer adds).
    static std::string LigneInvocation(const std::string& AInterface, const std::string& AMethode);
    static std::string LigneException(const std::exception& AException, const TGuid& AGuidService,
                                      int32_t AIndiceMethode, uint32_t AAutorisations);

protected:
    ~TJournalInvocationsServices() override;

private:
    TTraceurAsync* FTraceur;
};

} // namespace qv
