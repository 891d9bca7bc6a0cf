#include "CommunProduits/data/ZezParametresBase.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/data/ZezBase.h"

namespace qv {

namespace {

[[noreturn]] void LeverLecture(const char* AMessage) {
    throw EExceptionLectureFichier(ErreurZez(AMessage));
}

} // namespace

// ---- TZezParametresBase ----

TZezParametresBase::TZezParametresBase(TZezBase* AZezBase, std::string ANomParametres,
                                       TParametresBase* AParametres)
    : FNomParametres(std::move(ANomParametres)), FZezBase(AZezBase), FParametres(AParametres),
      FConvertisseurs(AZezBase ? AZezBase->Convertisseurs() : nullptr) {
    if (Lie()) {
        FParametres->SetPersistanceParametresBase(this);
        FParametres->SetBaseTrans(Supports<IBaseTrans>(static_cast<IInfosZezBase*>(FZezBase)).Get());
    }
}

TZezParametresBase::~TZezParametresBase() {
    // Reached only once the block let this object go: its transaction access goes too, unless the
    // block has another stored form by now.
    if (!FDetache && Lie() && !FParametres->GetPersistanceParametresBase())
        FParametres->SetBaseTrans(nullptr);
}

bool TZezParametresBase::Lie() const noexcept {
    return FParametres && !(FZezBase && (FZezBase->Options() & COptionBaseDetachee));
}

void TZezParametresBase::Detacher() {
    if (FDetache)
        return;
    FDetache = true;
    if (!Lie())
        return;
    // The block's reference to this object may be the last but one: keep this alive meanwhile.
    TRef<TZezParametresBase> garde(this);
    TRef<TParametresBase> bloc = FParametres;
    if (bloc->GetPersistanceParametresBase() == static_cast<IPersistanceParametresBase*>(this))
        bloc->SetPersistanceParametresBase(nullptr);
    bloc->SetBaseTrans(nullptr);
}

void TZezParametresBase::VerifierNomParametres(IFormatter& AFormateur) {
    if (!EgalSansCasseAscii(AFormateur.LireString(), FNomParametres))
        LeverLecture(SNomParametresIncorrect);
}

void TZezParametresBase::EcrireNomParametres(IFormatter& AFormateur) {
    AFormateur.EcrireString(FNomParametres);
}

void TZezParametresBase::EcrireCanari(IFormatter& AFormateur) {
    AFormateur.EcrireCardinal(CCanariParametresBase);
}

void TZezParametresBase::VerifierCanari(IFormatter& AFormateur) {
    if (AFormateur.LireCardinal() != CCanariParametresBase)
        LeverLecture(SCanariParametresNonVerifie);
}

void TZezParametresBase::SignalerModification(uint32_t ANumero,
                                              std::span<const TRef<ICustomParametre>> AValeurs,
                                              bool AForcer) {
    if (!FZezBase)
        return;
    auto gestion = Supports<IGestionZezModifParametreBase>(static_cast<IInfosZezBase*>(FZezBase));
    if (!gestion)
        throw EInvalidCast(SInvalidCast);
    gestion->SignalerModificationParametre(FNomParametres, ANumero, AValeurs, AForcer);
}

bool TZezParametresBase::AutoriserModification() {
    if (!FZezBase)
        return true;
    const bool autorise = !FZezBase->GetModificationsControlees();
    if (autorise && !FZezBase->EtatPresent(CEtatLectureDonnees))
        if (ISessionDeTravail* session = FZezBase->SuiviModifications())
            session->Ouvrir();
    return autorise;
}

uint32_t TZezParametresBase::GetNumeroBase() {
    return FZezBase ? FZezBase->GetNumeroBase() : 0;
}

std::string TZezParametresBase::GetNomFichierBase() {
    return FZezBase ? FZezBase->NomFichier() : std::string();
}

bool TZezParametresBase::EstBaseChargee() {
    return FZezBase && FZezBase->EstChargee();
}

// ---- TDictionnaireZezParametresBase ----

TDictionnaireZezParametresBase::~TDictionnaireZezParametresBase() {
    DetacherTout();
}

void TDictionnaireZezParametresBase::DetacherTout() {
    for (auto& [nom, p] : FParametres)
        p->Detacher();
}

void TDictionnaireZezParametresBase::Ajouter(TZezParametresBase* AParametres) {
    if (!FParametres.emplace(AParametres->NomParametres(), AParametres).second)
        throw EListError(SDoublonsNonAutorises);
}

TZezParametresBase* TDictionnaireZezParametresBase::Chercher(const std::string& ANom) const {
    auto it = FParametres.find(ANom);
    return it == FParametres.end() ? nullptr : it->second.Get();
}

// ---- TZezDonneeParametresBase ----

void TZezDonneeParametresBase::Detacher() {
    FDictionnaire.DetacherTout();
}

void TZezDonneeParametresBase::AjouterParametres(TZezParametresBase* AParametres) {
    if (AParametres)
        FDictionnaire.Ajouter(AParametres);
}

void TZezDonneeParametresBase::AppliquerModificationParametre(const std::string& ANomParametres,
                                                              uint32_t ANumero,
                                                              const TDictionnaireParametres& AValeurs) {
    if (TZezParametresBase* p = FDictionnaire.Chercher(ANomParametres))
        if (TParametresBase* bloc = p->Parametres())
            bloc->AppliquerModification(ANumero, AValeurs);
}

} // namespace qv
