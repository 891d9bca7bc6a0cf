#pragma once
// Test doubles of the peers' tests: a reply subscriber and a channel that note what they receive.
#include "CommunProduits/communication/Interlocuteurs.h"

#include <string>
#include <vector>

namespace essai {

// What a reply number receives, as text.
class TAbonneNote : public qv::TImplemente<qv::TObjetInterfacable, qv::IAbonneReponseServiceInvocable> {
public:
    TAbonneNote() : TImplemente(true) {}
    std::vector<std::string> Evenements;
    void SurReponse(int32_t AIndiceMethode, qv::IContexteSerialisation*, std::span<const uint8_t> AParametres,
                    uint32_t AAutorisations) override {
        Evenements.push_back("reponse " + std::to_string(AIndiceMethode) + " " + std::to_string(AParametres.size()) +
                             " " + std::to_string(AAutorisations));
    }
    void SurException(std::unique_ptr<qv::Exception> AException) override {
        Evenements.push_back("exception " + AException->Message());
    }
    void SurFin(bool AInterrompu, const std::string& AMessage) override {
        Evenements.push_back(std::string("fin ") + (AInterrompu ? "interrompue " : "") + AMessage);
    }
};

// A channel's side that keeps the messages handed to it; a bouncing reply goes straight back, as
// a channel sends it.
class TCanalNote : public qv::TImplemente<qv::TObjetInterfacable, qv::IIntermediaire> {
public:
    TCanalNote() : TImplemente(true) {}
    std::vector<qv::TMessageInvocation> Messages;
    void TraiterMessage(qv::IIntermediaire* AIntermediaire, const qv::TGuid& AIdSource, const qv::TGuid& AIdCible,
                        int32_t AIdEchange, uint32_t AAutorisations, std::span<const uint8_t> ADonnees) override {
        if ((AAutorisations & qv::aiRebond) && AIntermediaire) {
            AIntermediaire->TraiterMessage(this, AIdCible, AIdSource, AIdEchange, AAutorisations & ~qv::aiRebond,
                                           ADonnees);
            return;
        }
        Messages.push_back({AIdSource, AIdCible, AIdEchange, AAutorisations, {ADonnees.begin(), ADonnees.end()}});
    }
};

} // namespace essai
