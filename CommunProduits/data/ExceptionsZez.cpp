#include "CommunProduits/data/ExceptionsZez.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/OptionsDynamiques.h"

namespace qv {

TRef<IResultat> ErreurZez(std::string AMessage) {
    return TRef<IResultat>(Creer<TErreur>(std::move(AMessage)).Get());
}

namespace {

bool RepondreArret(IArretCommunicationNecessaire* AInterface, const TGuid& AIID, void** AObj) {
    if (AIID != IArretCommunicationNecessaire::IID)
        return false;
    *AObj = AInterface;
    AInterface->_AddRef();
    return true;
}

// A text put into a format string stands for itself.
std::string ProtegerPourcents(const std::string& ATexte) {
    std::string r;
    r.reserve(ATexte.size());
    for (char c : ATexte) {
        r += c;
        if (c == '%')
            r += '%';
    }
    return r;
}

} // namespace

bool EExceptionArretServeurNecessaire::ObtenirInterface(const TGuid& AIID, void** AObj) {
    return RepondreArret(this, AIID, AObj) || EExceptionZez::ObtenirInterface(AIID, AObj);
}

bool EExceptionArretClientNecessaire::ObtenirInterface(const TGuid& AIID, void** AObj) {
    return RepondreArret(this, AIID, AObj) || EExceptionZez::ObtenirInterface(AIID, AObj);
}

// ---- EExceptionAbandonLecture ----

EExceptionAbandonLecture::EExceptionAbandonLecture(TypeCauseAbandonLecture ACause, TRef<IResultat> AResultat)
    : EExceptionZez(std::move(AResultat)), FCause(ACause) {
    EExceptionAbandonLecture::DeterminerMessageEtTitreSelonCause();
}

void EExceptionAbandonLecture::DeterminerMessageEtTitreSelonCause() {
    if (FCause == ResterSilencieux)
        return;
    if (FCause == CausePreRenseignee && !Message().empty())
        return;
    AffecterMessageEtTitre(SLectureFichierDonneesImpossible, STitreLectureBaseImpossible);
}

void EExceptionAbandonLecture::AffecterMessageEtTitre(std::string AMessage, std::string ATitre) {
    SetMessage(std::move(AMessage));
    FTitre = std::move(ATitre);
}

void EExceptionAbandonLecture::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    EExceptionZez::SerialiserTout(AFormateur, AFormat);
    AFormateur.GetMethodesParametrees().Ecrire(FCause);
    AFormateur.EcrireString(FTitre);
}

void EExceptionAbandonLecture::DeserialiserTout(IFormatter& AFormateur,
                                                TypeClasseFormatSerialisation AFormat) {
    // The same reading as the result-carrying exception's, but the message sent is kept: it is the
    // cause's, which the result does not give.
    EExceptionSerialisable::DeserialiserTout(AFormateur, AFormat);
    std::string message = Message();
    if (TRef<TResultat> r = LireObjet<TResultat>(AFormateur, AFormat))
        AjouterResultatParent(TRef<IResultat>(static_cast<IResultat*>(r.Get())));
    SetMessage(std::move(message));
    AFormateur.GetMethodesParametrees().Lire(FCause);
    FTitre = AFormateur.LireString();
}

// ---- EExceptionAbandonLectureVersionUlterieure ----

EExceptionAbandonLectureVersionUlterieure::EExceptionAbandonLectureVersionUlterieure(
    TRef<IResultat> AResultat)
    : EExceptionAbandonLecture(VersionUlterieure, std::move(AResultat)) {}

EExceptionAbandonLectureVersionUlterieure::EExceptionAbandonLectureVersionUlterieure(
    IInformationApplication& AInformationApplication, const TypeVersion& AVersionLue, std::string AURLSiteWeb,
    bool AEnConsult, bool ACommandeMAJ, TRef<IResultat> AResultat)
    : EExceptionAbandonLecture(VersionUlterieure, std::move(AResultat)), FURLSiteWeb(std::move(AURLSiteWeb)),
      FCommandeMAJ(ACommandeMAJ), FEnConsult(AEnConsult),
      FNomProduit(AInformationApplication.GetNomProduit()),
      FVersionLue(AInformationApplication.FormaterNomVersion(AVersionLue, 2, 0)) {
    EExceptionAbandonLectureVersionUlterieure::DeterminerMessageEtTitreSelonCause();
}

void EExceptionAbandonLectureVersionUlterieure::DeterminerMessageEtTitreSelonCause() {
    std::string titre =
        Formater(FEnConsult ? STitreMettreAJourConsultation : STitreMettreAJour, {FNomProduit});
    std::string message = std::string(SInstallerDerniereVersion) + " " + ProtegerPourcents(FVersionLue);
    if (FCommandeMAJ)
        message = Formater(message + " (%s > %s)", {SAssistance, SMiseAJourMenu});
    else
        message = Formater(message + " (<a href=\"%0:s\">%0:s</a>)", {FURLSiteWeb});
    AffecterMessageEtTitre(std::move(message), std::move(titre));
}

void EExceptionAbandonLectureVersionUlterieure::SerialiserTout(IFormatter& AFormateur,
                                                               TypeClasseFormatSerialisation AFormat) {
    EExceptionAbandonLecture::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireString(FURLSiteWeb);
    AFormateur.EcrireBoolean(FCommandeMAJ);
    AFormateur.EcrireBoolean(FEnConsult);
    AFormateur.EcrireString(FNomProduit);
    AFormateur.EcrireString(FVersionLue);
}

void EExceptionAbandonLectureVersionUlterieure::DeserialiserTout(IFormatter& AFormateur,
                                                                 TypeClasseFormatSerialisation AFormat) {
    EExceptionAbandonLecture::DeserialiserTout(AFormateur, AFormat);
    FURLSiteWeb = AFormateur.LireString();
    FCommandeMAJ = AFormateur.LireBoolean();
    FEnConsult = AFormateur.LireBoolean();
    FNomProduit = AFormateur.LireString();
    FVersionLue = AFormateur.LireString();
}

// ---- Results ----

void TResultatBaseOperationTable::SetZezXi(IPersistanceXi* AZezXi) {
    FZezXi = AZezXi;
    FNomZezXi = AZezXi ? AZezXi->GetNomStockage() : std::string();
}

void TResultatBaseInfosIndex::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TResultatBaseOperationTable::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireString(FInfosRefus);
}

void TResultatBaseInfosIndex::DeserialiserTout(IFormatter& AFormateur,
                                               TypeClasseFormatSerialisation AFormat) {
    TResultatBaseOperationTable::DeserialiserTout(AFormateur, AFormat);
    FInfosRefus = AFormateur.LireString();
}

std::string TResultatBaseInfosIndex::MessageAvecDetail(const char* AMessage) const {
    std::string r = AMessage;
    if (!FInfosRefus.empty() && OptionsLibrairies.debug)
        r += Formater(": %s (%s)", {FInfosRefus, GetZezXi() ? NomZezXi() : std::string("???")});
    return r;
}

void DeclarerClassesExceptionsZez_Data() {
    EExceptionArretServeurNecessaire::DeclarerMetaInfoClasse();
    EExceptionArretClientNecessaire::DeclarerMetaInfoClasse();
    EExceptionZez::DeclarerMetaInfoClasse();
    EExceptionAbandonUtilisateur::DeclarerMetaInfoClasse();
    EExceptionLectureStream::DeclarerMetaInfoClasse();
    EExceptionLectureFichier::DeclarerMetaInfoClasse();
    EExceptionFormatFichierInconnu::DeclarerMetaInfoClasse();
    EExceptionFichierManquant::DeclarerMetaInfoClasse();
    EExceptionAbandonLecture::DeclarerMetaInfoClasse();
    EExceptionAbandonLectureVersionUlterieure::DeclarerMetaInfoClasse();
    EExceptionAbandonEcriture::DeclarerMetaInfoClasse();
    EExceptionEcritureFichier::DeclarerMetaInfoClasse();
    EExceptionEcritureFichierPhysique::DeclarerMetaInfoClasse();
    EExceptionEcritureDisqueNonPret::DeclarerMetaInfoClasse();
    EExceptionVerrouillageFichier::DeclarerMetaInfoClasse();
    EExceptionControlePostLecture::DeclarerMetaInfoClasse();
    EExceptionControlePreEcriture::DeclarerMetaInfoClasse();
    EExceptionAbandonPourRecuperationBackup::DeclarerMetaInfoClasse();

    TResultatBaseArticleInexistant::DeclarerMetaInfoClasse();
    TResultatBaseSuppressionImpossible::DeclarerMetaInfoClasse();
    TResultatBaseCreationImpossible::DeclarerMetaInfoClasse();
    TResultatBaseModificationImpossible::DeclarerMetaInfoClasse();
    TResultatBaseArticleParDefaut::DeclarerMetaInfoClasse();
}

} // namespace qv
