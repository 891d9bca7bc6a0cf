#include "CommunProduits/base/Resultat.h"

namespace qv {

namespace {

constexpr const char* SResultatDansSesDetails = "Un résultat ne peut pas figurer parmi ses propres détails.";
constexpr const char* SInterfaceNonSupportee = "Interface non supportée";

// The object behind an interface, for identity comparisons.
const void* Identite(IInterface* AInterface) noexcept {
    return dynamic_cast<const void*>(AInterface);
}

// True when ACible is AResultat or one of its descendants.
bool FigureDans(IResultat* AResultat, const void* ACible) {
    if (Identite(AResultat) == ACible)
        return true;
    for (const auto& enfant : AResultat->GetResultats())
        if (enfant && FigureDans(enfant.Get(), ACible))
            return true;
    return false;
}

void AjouterTous(IResultat& AResultat, std::vector<TRef<IResultat>>& ATous) {
    for (auto& enfant : AResultat.GetResultats()) {
        ATous.push_back(enfant);
        AjouterTous(*enfant, ATous);
    }
}

} // namespace

// ---- TResultat ----

bool TResultat::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (AIID == IResultat::IID) {
        *AObj = static_cast<IResultat*>(this);
        _AddRef();
        return true;
    }
    return TObjetSerialisable::ObtenirInterface(AIID, AObj);
}

std::vector<TRef<IResultat>> TResultat::GetTousLesResultats() {
    std::vector<TRef<IResultat>> tous;
    tous.reserve(FResultats.size());
    AjouterTous(*this, tous);
    return tous;
}

std::unique_ptr<EResultat> TResultat::CreerException() {
    TRef<IResultat> moi(static_cast<IResultat*>(this));
    if (EstAnnulation())
        return std::make_unique<EResultatAnnulation>(moi);
    return std::make_unique<EResultat>(moi);
}

void TResultat::AjouterResultat(const TRef<IResultat>& AResultat) {
    if (!AResultat)
        return;
    if (FigureDans(AResultat.Get(), Identite(static_cast<IResultat*>(this))))
        throw EArgumentException(SResultatDansSesDetails);
    FResultats.push_back(AResultat);
}

void TResultat::AjouterDans(const TRef<IResultat>& AParent) {
    if (AParent)
        AParent->AjouterResultat(TRef<IResultat>(static_cast<IResultat*>(this)));
}

void TResultat::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    AFormateur.EcrireInteger(static_cast<int32_t>(FResultats.size()));
    for (const auto& r : FResultats)
        AFormateur.EcrireObjet(r.Get(), AFormat);
}

void TResultat::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    const int32_t n = AFormateur.LireInteger();
    // Nothing is sized by the count: a damaged count runs into the end of the stream. A child of
    // another class is refused before it is created.
    for (int32_t i = 0; i < n; ++i)
        if (TRef<TResultat> r = LireObjet<TResultat>(AFormateur, AFormat))
            AjouterResultat(TRef<IResultat>(static_cast<IResultat*>(r.Get())));
}

// ---- Errors ----

void TErreur_::AjouterDansErreur(TRef<IResultat>& AErreur, const std::string& AMessage) {
    if (!AErreur)
        AErreur = Creer<TErreur>(AMessage);
    AErreur->AjouterResultat(TRef<IResultat>(static_cast<IResultat*>(this)));
}

void TErreur::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TErreur_::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireString(FMessage);
}

void TErreur::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TErreur_::DeserialiserTout(AFormateur, AFormat);
    FMessage = AFormateur.LireString();
}

// ---- EResultat ----

EResultat::EResultat(TRef<IResultat> AResultat)
    : EExceptionSerialisable(std::string()), FResultat(std::move(AResultat)) {
    if (FResultat)
        SetMessage(FResultat->GetMessage());
}

bool EResultat::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (AIID == IExceptionAvecResultat::IID) {
        *AObj = static_cast<IExceptionAvecResultat*>(this);
        _AddRef();
        return true;
    }
    return EExceptionSerialisable::ObtenirInterface(AIID, AObj);
}

void EResultat::AjouterResultatParent(const TRef<IResultat>& AParent) {
    if (!AParent)
        return;
    AParent->AjouterResultat(FResultat);
    FResultat = AParent;
    SetMessage(FResultat->GetMessage());
}

void EResultat::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    EExceptionSerialisable::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireObjet(FResultat.Get(), AFormat);
}

void EResultat::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    EExceptionSerialisable::DeserialiserTout(AFormateur, AFormat);
    TRef<TResultat> r = LireObjet<TResultat>(AFormateur, AFormat);
    FResultat = TRef<IResultat>(static_cast<IResultat*>(r.Get()));
    if (FResultat)
        SetMessage(FResultat->GetMessage());
}

void EResultat::DeclarerInstanciateurs(const TInfoClasse& AClasse, IMetaInfo& AEntree) {
    const auto& c = static_cast<const TInfoClasseException&>(AClasse);
    if (!c.Creer)
        return;
    AEntree.AjouterExtension(IInstanciateur::IID, Creer<TInstanciateurEResultat>(c).Get());
}

TRef<IInterface> TInstanciateurEResultat::Instancier() {
    return EExceptionSerialisable::InstancierPourLecteur(static_cast<const TInfoClasseException&>(*Classe()));
}

// ---- Helpers ----

void AjouterAErreur(const TRef<IResultat>& ASource, TRef<IResultat>& AErreur, const std::string& AMessage) {
    if (!ASource)
        return;
    if (!AErreur)
        AErreur = Creer<TErreur>(AMessage);
    AErreur->AjouterResultat(ASource);
}

void AjouterAErreur(IInterface* ASource, TRef<IResultat>& AErreur, const std::string& AMessage) {
    if (!ASource)
        return;
    TRef<IResultat> source = Supports<IResultat>(ASource);
    if (!source)
        throw EConvertError(SInterfaceNonSupportee);
    AjouterAErreur(source, AErreur, AMessage);
}

void AjouterAErreur(const TRef<IResultat>& ASource, TRef<IResultat>& AErreur, std::string_view AFormat,
                    std::initializer_list<TArgFormat> AArgs) {
    if (!ASource)
        return;
    AjouterAErreur(ASource, AErreur, AErreur ? std::string() : Formater(AFormat, AArgs));
}

void AjouterAErreur(IInterface* ASource, TRef<IResultat>& AErreur, std::string_view AFormat,
                    std::initializer_list<TArgFormat> AArgs) {
    if (!ASource)
        return;
    AjouterAErreur(ASource, AErreur, AErreur ? std::string() : Formater(AFormat, AArgs));
}

std::string MessageCompletResultat(const TRef<IResultat>& AResultat, bool AAvecTitres,
                                   std::string_view ASeparateur) {
    if (!AResultat)
        return {};
    std::string r = AResultat->GetMessage();
    for (const auto& d : AResultat->GetTousLesResultats()) {
        r += ASeparateur;
        if (AAvecTitres)
            if (auto t = Supports<IResultatAvecTitre>(d)) {
                r += t->GetTitre();
                r += "\r\n";
            }
        r += d->GetMessage();
    }
    return r;
}

std::string ResultatEnTexte(const TRef<IResultat>& AResultat, bool AUneLigne) {
    if (!AResultat)
        return {};
    std::string r = AResultat->GetMessage();
    const auto descendants = AResultat->GetTousLesResultats();
    if (descendants.empty())
        return r;
    if (AUneLigne) {
        r += " (Détail : ";
        for (size_t i = 0; i < descendants.size(); ++i) {
            if (i)
                r += " - ";
            r += descendants[i]->GetMessage();
        }
        r += ")";
    } else {
        r += "\r\n\r\nDétail :\r\n";
        for (const auto& d : descendants) {
            r += "\r\n";
            r += d->GetMessage();
        }
    }
    return r;
}

// ---- Start-up declarations ----

void DeclarerClassesResultat_Base() {
    EResultat::DeclarerMetaInfoClasse();
    EResultatAnnulation::DeclarerMetaInfoClasse();
    TErreur::DeclarerMetaInfoClasse();
    TErreurAnnulation::DeclarerMetaInfoClasse();
    TResultatBaseAnnulationTraitementAvecErreur::DeclarerMetaInfoClasse();
    TResultatBaseAnnulationTraitementSansErreur::DeclarerMetaInfoClasse();
    TResultatBaseDroitsInsuffisants::DeclarerMetaInfoClasse();
    TResultatBaseSuppressionElementImpossible::DeclarerMetaInfoClasse();
    TResultatBaseModificationElementImpossible::DeclarerMetaInfoClasse();
    TResultatBaseModificationElementParDefautImpossible::DeclarerMetaInfoClasse();
    TResultatModeleDocumentOriginalInexistant::DeclarerMetaInfoClasse();
    TResultatBaseLoginDejaUtilise::DeclarerMetaInfoClasse();
    TResultatErreurFichierPhoto::DeclarerMetaInfoClasse();
    TResultatBaseClassePrevNonConcerne1ereChaire::DeclarerMetaInfoClasse();
    TResultatBaseMefNonConcerne1ereChaire::DeclarerMetaInfoClasse();
    TResultatErreurModeleDocument::DeclarerMetaInfoClasse();
}

} // namespace qv
