// Arbitrary bytes as a message received by a peer from a channel: first byte the kind (request,
// reply, channel secret, channel closing, notification), second the exchange number, the rest the
// payload. Requests reach a published service (parameters read from the payload), notifications a
// multicast invoker's subscriber, secrets and closings the channel; everything malformed must end
// in a qv::Exception or be answered to the channel.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"

#include <cstddef>
#include <cstdint>

namespace {

struct TypeEtageFuzz {
    uint8_t Niveau;
    std::string Aile;
};
QV_INFO_TYPE_ENREGISTREMENT(TypeEtageFuzz, Niveau, Aile);

class TObjetFuzz : public qv::TObjetSerialisable {
    QV_CLASSE_SERIALISABLE(TObjetFuzz, qv::TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
    int32_t Valeur = 0;
    void SerialiserTout(qv::IFormatter& AFormateur, qv::TypeClasseFormatSerialisation) override {
        AFormateur.EcrireInteger(Valeur);
    }
    void DeserialiserTout(qv::IFormatter& AFormateur, qv::TypeClasseFormatSerialisation) override {
        Valeur = AFormateur.LireInteger();
    }
};

struct IServiceFuzz : virtual qv::IInterface {
    QV_INTERFACE("{0A1B2C3D-4E5F-4061-8273-8495A6B7C8D9}");
    virtual int32_t Calculer(int32_t A, const std::string& B, double C) = 0;
    virtual void Noter(const std::string& ATexte) = 0;
    // Records, vectors, open and fixed arrays, objects: converted from what the peer sent.
    virtual int32_t Composer(const TypeEtageFuzz& AEtage, std::vector<TypeEtageFuzz>& AEtages,
                             std::span<std::string> ATextes, std::array<int16_t, 2> AFixe, TObjetFuzz* AObjet) = 0;
};
QV_SERVICE_INVOCABLE(IServiceFuzz, QV_METHODE(Calculer, "A", "B", "C"), QV_METHODE(Noter, "ATexte"),
                     QV_METHODE(Composer, "AEtage", "AEtages", "ATextes", "AFixe", "AObjet"));

struct INotifFuzz : virtual qv::IInterface {
    QV_INTERFACE("{0A1B2C3D-4E5F-4061-8273-8495A6B7C8DA}");
    virtual void SurValeur(int32_t AValeur, const std::string& ATexte) = 0;
};
QV_SERVICE_INVOCABLE(INotifFuzz, QV_METHODE(SurValeur, "AValeur", "ATexte"));

class TProxyNotifFuzz : public qv::TProxyAppelant<INotifFuzz> {
public:
    using TProxyAppelant::TProxyAppelant;
    void SurValeur(int32_t AValeur, const std::string& ATexte) override {
        Appeler<&INotifFuzz::SurValeur>(AValeur, ATexte);
    }
};

class TServiceFuzz : public qv::TImplemente<qv::TServiceInvocable, IServiceFuzz, INotifFuzz> {
public:
    using TImplemente::TImplemente;
    void DeclarerProxies() override {
        AjouterProxy(qv::Creer<qv::TProxyGeneriqueServiceInvocable>(qv::CreerInfoServiceInvocableAuto<IServiceFuzz>(),
                                                                    0xFFFFFFFFu, false)
                         .Get());
    }
    int32_t Calculer(int32_t A, const std::string& B, double C) override {
        return A + static_cast<int32_t>(B.size()) + (C > 0 ? 1 : 0);
    }
    void Noter(const std::string& ATexte) override { Taille += ATexte.size(); }
    int32_t Composer(const TypeEtageFuzz& AEtage, std::vector<TypeEtageFuzz>& AEtages, std::span<std::string> ATextes,
                     std::array<int16_t, 2> AFixe, TObjetFuzz* AObjet) override {
        AEtages.push_back(AEtage);
        for (std::string& t : ATextes)
            t += AEtage.Aile;
        return AFixe[0] + AFixe[1] + (AObjet ? AObjet->Valeur : 0);
    }
    void SurValeur(int32_t AValeur, const std::string& ATexte) override { Taille += ATexte.size() + (AValeur & 1); }
    size_t Taille = 0;
};

class TCanalFuzz : public qv::TImplemente<qv::TObjetInterfacable, qv::IIntermediaireCommunication> {
public:
    TCanalFuzz() : TImplemente(true) {}
    void TraiterMessage(qv::IIntermediaire*, const qv::TGuid&, const qv::TGuid&, int32_t, uint32_t,
                        std::span<const uint8_t> ADonnees) override {
        Octets += ADonnees.size();
    }
    void DefinirSecretCanal(std::span<const uint8_t> ASecret) override { Octets += ASecret.size(); }
    void DemanderFermeture() override {}
    size_t Octets = 0;
};

const qv::TGuid IdDistant = qv::TGuid::Parse("{00000000-0000-0000-0000-0000000000D1}");

struct TMonde {
    qv::TRef<qv::TInterlocuteur> Interlocuteur;
    qv::TRef<TServiceFuzz> Service;
    qv::TRef<TCanalFuzz> Canal;
};

TMonde& Monde() {
    static TMonde m = [] {
        qv::DeclarerClasses_CommunProduitsBase();
        qv::DeclarerClassesProxies();
        qv::DeclarerClassesInterlocuteurs();
        qv::DeclarerProxyAppelant<INotifFuzz, TProxyNotifFuzz>();
        TObjetFuzz::DeclarerMetaInfoClasse();
        TMonde r;
        r.Interlocuteur = qv::Creer<qv::TInterlocuteur>(0x80u);
        r.Service = qv::Creer<TServiceFuzz>(&r.Interlocuteur->GetListeProxies());
        r.Canal = qv::Creer<TCanalFuzz>();
        r.Interlocuteur->AjouterRoute(IdDistant, r.Canal.Get());
        qv::TGestionnaireInvocateursMultiplesCS& cs = *r.Interlocuteur->GetGestionnaireInvocateursMultiples();
        cs.AjouterProxy(qv::Creer<qv::TProxyGeneriqueServiceInvocable>(qv::CreerInfoServiceInvocableAuto<INotifFuzz>(),
                                                                       0xFFFFFFFFu, true)
                            .Get(),
                        qv::apiProxyDelencheInvocateur);
        qv::GetInvocateurInterface<INotifFuzz>(cs)->Abonner(static_cast<INotifFuzz*>(r.Service.Get()));
        return r;
    }();
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    TMonde& m = Monde();
    if (ATaille < 2)
        return 0;
    static constexpr uint32_t genres[] = {0x4, 0x8, 0x200000, 0x400000, 0x14};
    const uint32_t autorisations = genres[AData[0] % 5];
    const int32_t echange = AData[1];
    std::span<const uint8_t> donnees(AData + 2, ATaille - 2);
    const bool versCanal = autorisations == 0x200000 || autorisations == 0x400000 || autorisations == 0x8;
    try {
        m.Interlocuteur->TraiterMessage(m.Canal.Get(), IdDistant,
                                        versCanal && (AData[0] & 0x80) ? IdDistant : m.Interlocuteur->GetIdentifiant(),
                                        echange, autorisations, donnees);
    } catch (const qv::Exception&) {
    }
    return 0;
}
