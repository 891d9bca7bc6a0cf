#include "CommunProduits/data/ParametresBase.h"

#include "CommunProduits/base/OptionsDynamiques.h"

#include <utility>

namespace qv {

// ---- TParametresBase ----

bool TParametresBase::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (AIID == IFSElements::IID) {
        *AObj = static_cast<IFSElements*>(static_cast<IFSRollbackTransaction*>(this));
        _AddRef();
        return true;
    }
    return TImplemente::ObtenirInterface(AIID, AObj);
}

std::string TParametresBase::NomInfoRollback() const {
    return std::string(CPrefixeInfoRollbackParametres) + NomClasse();
}

void TParametresBase::SauvegarderPourRollback() {
    if (!FBaseTrans)
        return;
    const std::string nom = NomInfoRollback();
    TRef<ITransactionBase> t(FBaseTrans->GetTransactionCourante());
    while (t && !t->GetInfosTransactionSupplementaire(nom)) {
        auto info = std::make_unique<TInfosRollbackParametresBase>(nom, this);
        // Written before it joins the transaction: a save that failed half-way must not be
        // read back by a rollback.
        info->SerialiserParametres();
        TListeInfosTransactionSupplementaires infos;
        infos.push_back(std::move(info));
        t->AjouterInfosTransactionSupplementaires(std::move(infos));
        t = t->GetTransactionParente();
    }
}

bool TParametresBase::AutoriserModification() {
    return !FPersistance || FPersistance->AutoriserModification();
}

void TParametresBase::SignalerModification(uint32_t ANumero, std::span<const TRef<ICustomParametre>> AValeurs,
                                           bool AForcer) {
    if (FPersistance)
        FPersistance->SignalerModification(ANumero, AValeurs, AForcer);
}

TRef<IFournisseurChiffreurs> TParametresBase::GetFournisseurChiffreurs() const {
    return Supports<IFournisseurChiffreurs>(FChiffreurBase);
}

TRef<IChiffreur> TParametresBase::GetChiffreur(bool ASensible) const {
    if (!FChiffreurBase)
        return {};
    return FChiffreurBase->GetChiffreur(1, ASensible ? 1 : 0);
}

namespace {

IFournisseurChiffreurs& Fournisseur(const TRef<IFournisseurChiffreurs>& AFournisseur) {
    if (!AFournisseur)
        throw Exception(SChiffreurNonAssigne);
    return *AFournisseur;
}

} // namespace

TypeChaineChiffree TParametresBase::EnChaineChiffree(std::string_view AClair) const {
    if (AClair.empty())
        return {};
    return TypeChaineChiffree::Create(AClair, Fournisseur(GetFournisseurChiffreurs()));
}

std::string TParametresBase::EnChaineEnClair(const TypeChaineChiffree& AValeur) const {
    if (AValeur.EstVide())
        return {};
    return AValeur.EnClair(Fournisseur(GetFournisseurChiffreurs()));
}

TypeChaineChiffree TParametresBase::LireChaineChiffree(std::span<const uint8_t> AOctets) const {
    const TypeZezChaineChiffree stockee{TTableauPartage<uint8_t>(AOctets)};
    if (FChiffreurBase)
        return stockee.EnChaineChiffree(*FChiffreurBase);
    // Without cipher no key can have changed; the check of the option cannot decrypt.
    if (OptionsLibrairies.netbase.VerifierDechiffrementALaLecture && !AOctets.empty())
        throw Exception(SChiffreurNonAssigne);
    return TypeChaineChiffree::CreateValChiffree(AOctets);
}

// ---- TInfosRollbackParametresBase ----

TInfosRollbackParametresBase::TInfosRollbackParametresBase(std::string ANom, TParametresBase* AParametres)
    : TInfosTransactionSupplementaire(std::move(ANom)), FParametres(AParametres),
      FFormateur(std::make_unique<TBinaryFormatter>(TEncodage::UTF8())) {}

void TInfosRollbackParametresBase::SerialiserParametres() {
    TFSRollbackTransaction::Classe()->Serialiser(FParametres->CommeInterface(), *FFormateur);
}

void TInfosRollbackParametresBase::Rollback(TypeCasSimuRollback AEtaitSimulation) {
    (void)AEtaitSimulation;
    FFormateur->GetFlux().SetPosition(0);
    TFSRollbackTransaction::Classe()->Deserialiser(FParametres->CommeInterface(), *FFormateur);
}

} // namespace qv
