#include "CommunProduits/communication/SequenceurCommunication.h"

#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Format.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

// The signature is kept as a word and a byte, joined when asked for.
constexpr uint64_t cMotSignatureFlux = 0x014C414E41435600ull;
constexpr uint8_t cOctetSignatureFlux = 0x51;

uint64_t LireU64(const uint8_t* A) {
    uint64_t v = 0;
    for (int k = 7; k >= 0; --k)
        v = (v << 8) | A[k];
    return v;
}

void EcrireU64(uint8_t* A, uint64_t AValeur) {
    for (int k = 0; k < 8; ++k)
        A[k] = static_cast<uint8_t>(AValeur >> (8 * k));
}

} // namespace

uint64_t SignatureFlux() noexcept {
    return cMotSignatureFlux | cOctetSignatureFlux;
}

std::vector<uint8_t> EncapsulerMessage(std::span<const uint8_t> ADonnees) {
    std::vector<uint8_t> resultat(cTailleEnTeteFlux + ADonnees.size());
    EcrireU64(resultat.data(), SignatureFlux());
    EcrireU64(resultat.data() + 8, static_cast<uint64_t>(ADonnees.size()) * MultiplicateurTailleFlux);
    if (!ADonnees.empty())
        std::memcpy(resultat.data() + cTailleEnTeteFlux, ADonnees.data(), ADonnees.size());
    return resultat;
}

bool EstMessageSeul(std::span<const uint8_t> ADonnees, uint32_t ATailleMax) {
    if (ADonnees.size() <= cTailleEnTeteFlux || LireU64(ADonnees.data()) != SignatureFlux())
        return false;
    const uint64_t echelle = LireU64(ADonnees.data() + 8);
    const uint64_t longueur = echelle / MultiplicateurTailleFlux;
    return longueur <= 0x7FFFFFFFu && longueur * MultiplicateurTailleFlux == echelle && longueur <= ATailleMax &&
           cTailleEnTeteFlux + longueur == ADonnees.size();
}

void EncapsulerMessageEnPlace(std::vector<uint8_t>& ADonnees) {
    uint8_t entete[cTailleEnTeteFlux];
    EcrireU64(entete, SignatureFlux());
    EcrireU64(entete + 8, static_cast<uint64_t>(ADonnees.size()) * MultiplicateurTailleFlux);
    ADonnees.insert(ADonnees.begin(), entete, entete + cTailleEnTeteFlux);
}

TypeResultatExtraction ExtraireMessage(std::span<const uint8_t> ADonnees, size_t& APosition,
                                       std::vector<uint8_t>& AMessage, uint32_t& ATailleSuivante,
                                       uint32_t ATailleMax) {
    const size_t disponibles = ADonnees.size() - std::min(APosition, ADonnees.size());
    if (disponibles <= cTailleEnTeteFlux)
        return TypeResultatExtraction::Aucun;
    const uint8_t* entete = ADonnees.data() + APosition;
    if (LireU64(entete) != SignatureFlux())
        return TypeResultatExtraction::Corrompu;
    const uint64_t echelle = LireU64(entete + 8);
    const uint64_t longueur = echelle / MultiplicateurTailleFlux;
    if (longueur > 0x7FFFFFFFu || longueur * MultiplicateurTailleFlux != echelle || longueur > ATailleMax)
        return TypeResultatExtraction::Corrompu;
    const size_t total = cTailleEnTeteFlux + static_cast<size_t>(longueur);
    if (total > disponibles) {
        const uint64_t manquants = total - disponibles;
        const uint64_t arrondi = (manquants + cTailleLectureCanal - 1) / cTailleLectureCanal * cTailleLectureCanal;
        ATailleSuivante = static_cast<uint32_t>(std::min<uint64_t>(arrondi, cTailleLectureMaxCanal));
        return TypeResultatExtraction::Aucun;
    }
    AMessage.assign(entete + cTailleEnTeteFlux, entete + total);
    APosition += total;
    ATailleSuivante = cTailleLectureCanal;
    return TypeResultatExtraction::Message;
}

std::string TexteErreurCanal(const char* AFormat, uint32_t ACode) {
    return Formater(AFormat, {ACode, plateforme::TexteCodeCanal(ACode)});
}

// --- Attach points over the engine ---------------------------------------------------------------

uint32_t TPointDAttacheMoteurCanaux::FermerCanalPointDAttache(TCanalCommunication ACanal) {
    return ACanal == cCanalInvalide ? 0 : FMoteur.Fermer(ACanal);
}

uint32_t TPointDAttacheMoteurCanaux::LireCanal(TCanalCommunication ACanal, const plateforme::TPortTerminaison& APort,
                                               plateforme::TOverlapped* AOverlapped, uint8_t* ATampon,
                                               uint32_t ATaille) {
    return FMoteur.Lire(ACanal, APort, AOverlapped, ATampon, ATaille);
}

uint32_t TPointDAttacheMoteurCanaux::EcrireCanal(TCanalCommunication ACanal, const plateforme::TPortTerminaison& APort,
                                                 plateforme::TOverlapped* AOverlapped, const uint8_t* ADonnees,
                                                 uint32_t ATaille) {
    return FMoteur.Ecrire(ACanal, APort, AOverlapped, ADonnees, ATaille);
}

uint32_t TPointDAttacheMoteurCanaux::AnnulerCanal(TCanalCommunication ACanal) {
    return FMoteur.Annuler(ACanal);
}

// --- Channel operations --------------------------------------------------------------------------

class TParamCommunication : public TParamOperationOverlapped {
public:
    explicit TParamCommunication(TSequenceurCommunication& ASequenceur, TCanalCommunication ACanal)
        : FSequenceur(ASequenceur), FCanal(ACanal) {}
    // A pending write keeps a channel open through a stop that is not forced.
    virtual bool EmpecheFermetureCanal() const = 0;
    TSequenceurCommunication& FSequenceur;
    TCanalCommunication FCanal;
};

class TParamOuvertureCanal : public TParamCommunication {
public:
    explicit TParamOuvertureCanal(TSequenceurCommunication& ASequenceur)
        : TParamCommunication(ASequenceur, cCanalInvalide), FTampon(cTailleLectureCanal) {}
    void OperationTerminee(uint32_t ACode, uint32_t) override { FSequenceur.OuvertureTerminee(FCanal, ACode); }
    bool EmpecheFermetureCanal() const override { return false; }
    std::vector<uint8_t> FTampon;
};

class TParamReadFile : public TParamCommunication {
public:
    // The read lands after the bytes kept from earlier reads, so nothing is copied twice.
    TParamReadFile(TSequenceurCommunication& ASequenceur, TCanalCommunication ACanal, std::vector<uint8_t> ADejaRecues,
                   uint32_t ATaille)
        : TParamCommunication(ASequenceur, ACanal), FDonnees(std::move(ADejaRecues)),
          FDejaRecues(FDonnees.size()), FTaille(ATaille) {
        FDonnees.resize(FDejaRecues + ATaille);
    }
    void OperationTerminee(uint32_t ACode, uint32_t ANbOctets) override {
        FSequenceur.LectureTerminee(FCanal, FDonnees, FDejaRecues, FTaille, ACode, ANbOctets);
    }
    bool EmpecheFermetureCanal() const override { return false; }
    uint8_t* Tampon() { return FDonnees.data() + FDejaRecues; }
    std::vector<uint8_t> FDonnees;
    size_t FDejaRecues;
    uint32_t FTaille;
};

class TParamWriteFile : public TParamCommunication {
public:
    TParamWriteFile(TSequenceurCommunication& ASequenceur, TCanalCommunication ACanal, std::vector<uint8_t> ADonnees,
                    int32_t AIdEchange)
        : TParamCommunication(ASequenceur, ACanal), FDonnees(std::move(ADonnees)), FIdEchange(AIdEchange) {}
    void OperationTerminee(uint32_t ACode, uint32_t) override {
        FSequenceur.EcritureTerminee(FCanal, FIdEchange, ACode);
    }
    bool EmpecheFermetureCanal() const override { return true; }
    std::vector<uint8_t> FDonnees;
    int32_t FIdEchange;
};

// --- Sequencer -----------------------------------------------------------------------------------

TSequenceurCommunication::TSequenceurCommunication(IPointDAttacheCanauxCommunication* APointDAttache,
                                                   IAbonneCommunication* AAbonne, bool AEncapsulerMessagesEnModeFlux)
    : FAbonne(AAbonne), FPointDAttache(APointDAttache),
      FEncapsulerMessages(AEncapsulerMessagesEnModeFlux && !APointDAttache->EstModeMessage()) {
    if (FPointDAttache->Verrouille())
        throw Exception(SCanauxDejaUtilises);
    FPointDAttache->SetVerrouille(true);
}

TSequenceurCommunication::~TSequenceurCommunication() {
    FPointDAttache->SetVerrouille(false);
}

void TSequenceurCommunication::SignalementInattendu(plateforme::TOverlapped*, uint32_t, uint32_t) {
    FAbonne->TraiterTrace(STraceSignalementInattendu);
}

bool TSequenceurCommunication::EstOuvert(TCanalCommunication ACanal) const {
    return std::find(FCanaux.begin(), FCanaux.end(), ACanal) != FCanaux.end();
}

void TSequenceurCommunication::Initialiser() {
    if (const uint32_t code = FPointDAttache->Initialiser(PortTerminaison())) {
        FAbonne->TraiterErreur(cCanalInvalide, TexteErreurCanal(SCommunicationImpossible, code), gecPonctuelle);
        return;
    }
    OuvrirCanalSuivant();
    OuvrirCanalSuivant();
    FAbonne->TraiterActivation();
}

void TSequenceurCommunication::Finaliser() {
    struct TDesactivation {
        IAbonneCommunication& Abonne;
        ~TDesactivation() { Abonne.TraiterDesactivation(); }
    } desactivation{*FAbonne};
    for (size_t k = FCanaux.size(); k-- > 0;)
        if (k < FCanaux.size())
            FermerCanalSequenceur(FCanaux[k], true);
    if (const uint32_t code = FPointDAttache->Finaliser())
        FAbonne->TraiterErreur(cCanalInvalide, TexteErreurCanal(SFinCommunicationIncorrecte, code), gecPonctuelle);
}

void TSequenceurCommunication::OuvrirCanalSuivant() {
    auto* operation = new TParamOuvertureCanal(*this);
    AjouterParamOperation(operation);
    TCanalCommunication canal = cCanalInvalide;
    operation->CodeDebut = FPointDAttache->OuvrirCanal(PortTerminaison(), operation->PtrOverlapped(),
                                                       operation->FTampon, canal);
    if (canal != cCanalInvalide) {
        operation->FCanal = canal;
        FCanaux.push_back(canal);
    }
}

void TSequenceurCommunication::OuvertureTerminee(TCanalCommunication ACanal, uint32_t ACode) {
    if (ACode != 0) {
        SignalerErreurCanal(ACanal, TexteErreurCanal(SErreurConnexionCanal, ACode), gecPonctuelle, true);
        return;
    }
    if (ACanal == cCanalInvalide)
        return;
    OuvrirCanalSuivant();
    std::string description;
    if (FPointDAttache->DecrireCanal(ACanal, description)) {
        FAbonne->TraiterOuvertureCanal(ACanal, description);
        if (EstOuvert(ACanal))
            LancerLecture(ACanal, {}, cTailleLectureCanal);
    } else {
        FCanaux.erase(std::find(FCanaux.begin(), FCanaux.end(), ACanal));
        FPointDAttache->FermerCanalPointDAttache(ACanal);
    }
}

void TSequenceurCommunication::LancerLecture(TCanalCommunication ACanal, std::vector<uint8_t> ADejaRecues,
                                             uint32_t ATaille) {
    auto* operation = new TParamReadFile(*this, ACanal, std::move(ADejaRecues), ATaille);
    AjouterParamOperation(operation);
    operation->CodeDebut =
        FPointDAttache->LireCanal(ACanal, PortTerminaison(), operation->PtrOverlapped(), operation->Tampon(), ATaille);
}

void TSequenceurCommunication::LectureTerminee(TCanalCommunication ACanal, std::vector<uint8_t>& ADonnees,
                                               size_t ADejaRecues, uint32_t ATaille, uint32_t ACode,
                                               uint32_t ANbOctets) {
    if ((ACode == 0 && ANbOctets == 0) || ACode == plateforme::cCodeCanalTubeCasse ||
        ACode == plateforme::cCodeCanalTubeNonConnecte) {
        FermerCanalSequenceur(ACanal, true);
        return;
    }
    if (ACode != 0 && ACode != plateforme::cCodeCanalDonneesSuivent) {
        SignalerErreurCanal(ACanal, TexteErreurCanal(SErreurLectureCanal, ACode),
                            FPointDAttache->EstErreurGrave(ACode) ? gecFatale : gecPonctuelle, true);
        return;
    }
    if (ANbOctets > ATaille) {
        SignalerErreurCanal(ACanal, SNombreOctetsRecusIncorrect, gecFatale, true);
        return;
    }
    ADonnees.resize(ADejaRecues + ANbOctets);
    if (ACode == plateforme::cCodeCanalDonneesSuivent) {
        LancerLecture(ACanal, std::move(ADonnees), ATaille);
        return;
    }
    uint32_t tailleSuivante = cTailleLectureCanal;
    if (FEncapsulerMessages) {
        size_t position = 0;
        std::vector<uint8_t> message;
        for (;;) {
            // A large message that fills the buffer alone (read in several pieces) keeps it: its
            // header is taken off in place rather than its bytes copied out.
            if (position == 0 && ADonnees.size() >= cTailleEnTeteFlux + cTailleLectureCanal &&
                EstMessageSeul(ADonnees, FTailleMaxMessage)) {
                ADonnees.erase(ADonnees.begin(), ADonnees.begin() + cTailleEnTeteFlux);
                FAbonne->TraiterReceptionDonnees(ACanal, ADonnees);
                ADonnees.clear();
                tailleSuivante = cTailleLectureCanal;
                if (!EstOuvert(ACanal))
                    return;
                break;
            }
            const TypeResultatExtraction r =
                ExtraireMessage(ADonnees, position, message, tailleSuivante, FTailleMaxMessage);
            if (r == TypeResultatExtraction::Aucun)
                break;
            if (r == TypeResultatExtraction::Corrompu) {
                SignalerErreurCanal(ACanal, SEnTeteMessageIncorrect, gecIncompatibilite, true);
                return;
            }
            FAbonne->TraiterReceptionDonnees(ACanal, message);
            if (!EstOuvert(ACanal))
                return;
        }
        ADonnees.erase(ADonnees.begin(), ADonnees.begin() + static_cast<ptrdiff_t>(position));
    } else {
        FAbonne->TraiterReceptionDonnees(ACanal, ADonnees);
        ADonnees.clear();
    }
    if (EstOuvert(ACanal))
        LancerLecture(ACanal, std::move(ADonnees), tailleSuivante);
}

void TSequenceurCommunication::DemanderEnvoiDonnees(TCanalCommunication ACanal, std::vector<uint8_t> ADonnees,
                                                    int32_t AIdEchange) {
    if (!EstOuvert(ACanal)) {
        SignalerErreurCanal(ACanal, SCanalFermeInaccessible, gecPonctuelle, false);
        return;
    }
    if (FEncapsulerMessages)
        EncapsulerMessageEnPlace(ADonnees);
    auto* operation = new TParamWriteFile(*this, ACanal, std::move(ADonnees), AIdEchange);
    AjouterParamOperation(operation);
    operation->CodeDebut =
        FPointDAttache->EcrireCanal(ACanal, PortTerminaison(), operation->PtrOverlapped(), operation->FDonnees.data(),
                                    static_cast<uint32_t>(operation->FDonnees.size()));
}

void TSequenceurCommunication::EcritureTerminee(TCanalCommunication ACanal, int32_t AIdEchange, uint32_t ACode) {
    if (ACode != 0) {
        SignalerErreurCanal(ACanal, TexteErreurCanal(SErreurEcritureCanal, ACode),
                            FPointDAttache->EstErreurGrave(ACode) ? gecFatale : gecPonctuelle,
                            ACode != plateforme::cCodeCanalHandleInvalide);
        return;
    }
    if (AIdEchange != 0)
        FAbonne->TraiterEnvoiDonnees(ACanal, AIdEchange);
}

void TSequenceurCommunication::DemanderFermetureCanal(TCanalCommunication ACanal, const std::string& ARaison,
                                                      TypeGraviteErreurCommunication AGravite) {
    SignalerErreurCanal(ACanal, ARaison, AGravite, true);
}

void TSequenceurCommunication::DemanderArret(bool AForcerFermeture) {
    const std::vector<TCanalCommunication> canaux = FCanaux;
    for (size_t k = canaux.size(); k-- > 0;)
        FermerCanalSequenceur(canaux[k], AForcerFermeture);
}

void TSequenceurCommunication::SignalerErreurCanal(TCanalCommunication ACanal, const std::string& ARaison,
                                                   TypeGraviteErreurCommunication AGravite, bool AFermer) {
    if (!ARaison.empty())
        FAbonne->TraiterErreur(ACanal, ARaison, AGravite);
    if (AFermer && ACanal != cCanalInvalide)
        FermerCanalSequenceur(ACanal, true);
}

void TSequenceurCommunication::FermerCanalSequenceur(TCanalCommunication ACanal, bool AForcer) {
    std::vector<TParamCommunication*> operations;
    PourChaqueOperation([&](TParamOperationOverlapped& AOperation) {
        if (auto* p = dynamic_cast<TParamCommunication*>(&AOperation); p && p->FCanal == ACanal)
            operations.push_back(p);
    });
    if (!AForcer)
        for (TParamCommunication* p : operations)
            if (p->EmpecheFermetureCanal())
                return;
    auto it = std::find(FCanaux.begin(), FCanaux.end(), ACanal);
    if (it == FCanaux.end()) {
        FAbonne->TraiterErreur(ACanal, SCanalFermeInaccessible, gecPonctuelle);
        return;
    }
    FCanaux.erase(it);
    FAbonne->TraiterFermetureCanal(ACanal);
    if (const uint32_t code = FPointDAttache->AnnulerCanal(ACanal))
        FAbonne->TraiterErreur(ACanal, Formater(SErreurInterneSysteme, {code, plateforme::TexteCodeCanal(code), "CancelIo"}),
                               gecPonctuelle);
    for (TParamCommunication* p : operations)
        p->OperationAnnulee = true;
    if (const uint32_t code = FPointDAttache->FermerCanalPointDAttache(ACanal))
        FAbonne->TraiterErreur(ACanal, TexteErreurCanal(SErreurDeconnexionCanal, code), gecPonctuelle);
}

} // namespace qv
