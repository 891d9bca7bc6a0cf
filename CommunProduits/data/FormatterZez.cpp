#include "CommunProduits/data/FormatterZez.h"

#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/data/FichierReseau.h"

namespace qv {

namespace {

// The network file's stream, after it was told the encoding.
TFlux& FluxDuFichier(IFichierZezBase& AFichier, const TEncodage& AEncodage) {
    TFichierReseau* reseau = AFichier.GetFichierReseau();
    if (!reseau)
        throw Exception(SFichierZezBaseFerme);
    reseau->Formateur().SetEncoding(AEncodage);
    return reseau->Formateur().GetFlux();
}

} // namespace

// ---- TZezFormatter ----

const TInfoClasseZezFormatter& TZezFormatter::InfoClasse() noexcept {
    static const TInfoClasseZezFormatter info{{"TZezFormatter", nullptr, nullptr},
                                              &TZezFormatter::Encodage,
                                              &TZezFormatter::AccepteFichier,
                                              nullptr,
                                              nullptr,
                                              nullptr};
    return info;
}

TZezFormatter::TZezFormatter(const TEncodage& AEncodage, IFichierZezBase& AFichier, TSourceClesZez ASource)
    : TBinaryFormatter(AEncodage, &FluxDuFichier(AFichier, AEncodage), false), FFichierZezBase(&AFichier),
      FSourceCles(std::move(ASource)) {}

TZezFormatter::TZezFormatter(IFormatter& AAutre, TSourceClesZez ASource)
    : TBinaryFormatter(AAutre.GetEncoding(), &AAutre.GetFlux(), false), FSourceCles(std::move(ASource)) {}

bool TZezFormatter::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (AIID == IZezFormatter::IID) {
        *AObj = static_cast<IZezFormatter*>(this);
    } else if (AIID == IZezTranslateurNomZezDonnee::IID) {
        *AObj = static_cast<IZezTranslateurNomZezDonnee*>(this);
    } else {
        return TBinaryFormatter::ObtenirInterface(AIID, AObj);
    }
    _AddRef();
    return true;
}

TRef<IResultat> TZezFormatter::LireEntete(uint8_t) {
    return {};
}

TRef<IResultat> TZezFormatter::LireZezDonnee(TCustomZezDonnee*&) {
    return {};
}

TRef<IResultat> TZezFormatter::LireCommande(TCommandeModification*&) {
    return {};
}

TRef<IResultat> TZezFormatter::EcrireEntete(uint8_t, double) {
    return {};
}

TRef<IResultat> TZezFormatter::EcrireZezDonnee(TCustomZezDonnee*) {
    return {};
}

TRef<IResultat> TZezFormatter::EcrireCommande(TCommandeModification*) {
    return {};
}

std::string TZezFormatter::TraduireNomZezDonnee(const std::string& ANom, const TypeVersion&) {
    return ANom;
}

// ---- TListeZezFormatterClass ----

void TListeZezFormatterClass::Preparer() {
    if (FClassesDeclarees)
        return;
    FClassesDeclarees = true;
    DeclarerClasses();
}

TZezFormatterClass TListeZezFormatterClass::ClasseEcriture() {
    Preparer();
    return FClasseEcriture;
}

const std::vector<TZezFormatterClass>& TListeZezFormatterClass::ClassesLecture() {
    Preparer();
    return FClassesLecture;
}

TZezFormatterClass TListeZezFormatterClass::ChercherClasseLecture(IFichierZezBase& AFichier) {
    TFichierReseau* reseau = AFichier.GetFichierReseau();
    if (!reseau)
        return nullptr;
    return ChercherClasseLectureFormateur(reseau->Formateur(), AFichier.GetExtension());
}

TZezFormatterClass TListeZezFormatterClass::ChercherClasseLectureFormateur(IFormatter& AFormateur,
                                                                           const std::string& AExtension) {
    uint16_t mot = 0;
    TFlux& flux = AFormateur.GetFlux();
    if (flux.GetTaille() >= 2) {
        TRestaurerPositionFlux position(flux);
        flux.SetPosition(0);
        mot = AFormateur.LireWord();
    }
    for (TZezFormatterClass classe : ClassesLecture())
        if (classe && classe->AccepteFichier(mot, AExtension, AFormateur))
            return classe;
    return nullptr;
}

int32_t TListeZezFormatterClass::TesterVersionFichier(uint8_t AMode, const std::string& ANomFichier,
                                                      TZezFormatterClass& AClasse, TypeVersion& AVersion,
                                                      int32_t AOption, TGestionSecretLue& AGestionSecret) {
    AClasse = nullptr;
    AVersion = {};
    AGestionSecret = nullptr;
    if (!TPath::Exists(ANomFichier))
        return CVersionFichierAbsent;
    try {
        TFluxFichier fichier(ANomFichier, TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture,
                             TypePartageFichier::AucunRefus);
        TBinaryFormatter formateur(TEncodage::UTF8(), &fichier, false);
        return TesterVersionFormateur(AMode, formateur, ExtensionFichier(ANomFichier), AClasse, AVersion,
                                      AOption, AGestionSecret);
    } catch (const std::exception&) {
        return CVersionFichierIllisible;
    }
}

int32_t TListeZezFormatterClass::TesterVersionFormateur(uint8_t AMode, IFormatter& AFormateur,
                                                        const std::string& AExtension,
                                                        TZezFormatterClass& AClasse, TypeVersion& AVersion,
                                                        int32_t AOption, TGestionSecretLue& AGestionSecret) {
    AClasse = nullptr;
    AVersion = {};
    AGestionSecret = nullptr;
    AClasse = ChercherClasseLectureFormateur(AFormateur, AExtension);
    if (!AClasse || AClasse->EstAbstraite())
        return CVersionFormatInconnu;
    TRestaurerPositionFlux position(AFormateur.GetFlux());
    std::unique_ptr<TZezFormatter> lecteur = AClasse->CreerSurFormateur(AFormateur, FSourceCles);
    int32_t code = lecteur->LireVersionFichier(AMode, AVersion, AOption, AGestionSecret);
    if (code == CVersionFichierIdentifie && AVersion.VersionMajeure() == 0)
        code = CVersionFormatInconnu;
    return code;
}

} // namespace qv
