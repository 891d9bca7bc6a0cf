#include "web-server/sessions/SessionUtilisateur.h"

#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/AleatoireCodes.h"
#include "web-server/core/InterfacesServeurHttp.h"
#include "web-server/sessions/RemplisseurSessionUtilisateur.h"
#include "web-server/sessions/TraceurSessionsUtilisateurs.h"

namespace qv {

namespace {

ITraceurSessionsUtilisateurs* GTraceur = nullptr; // counted by hand: set and cleared by the manager
int64_t (*GHorloge)() = LireHorlogeSystemeMillisecondes;
int64_t (*GCompteur)() = [] { return LireCompteurMillisecondes(); };

} // namespace

void LeverDroitsInsuffisants() { throw EExceptionDroitsInsuffisants(SDroitsInsuffisants); }

void DeclarerClasses_WebServerSessions() {
    DeclarerClasses_WebServerCore();
    EExceptionDroitsInsuffisants::DeclarerMetaInfoClasse();
}

std::string TQui::Texte(int32_t) const { return std::to_string(FGenre) + ":" + std::to_string(FIdent); }

std::vector<TRef<IInterface>> TDictExtensionsParcourable::Values() const {
    std::vector<TRef<IInterface>> valeurs;
    valeurs.reserve(FExtensions.size());
    for (const auto& [guid, extension] : FExtensions)
        valeurs.push_back(extension);
    return valeurs;
}

TGuid GuidAleatoire() { return TQVFactoryGUID::Creer(); }

std::string TexteGenreSession(uint8_t AGenre) {
    switch (AGenre) {
    case gsApplicative:
        return "Applicative";
    case gsClientExecutable:
        return "ClientExecutable";
    case gsClientHttp:
        return "ClientHttp";
    case gsApi:
        return "ApiRest";
    default:
        return "???";
    }
}

void TSessionUtilisateur::DefinirTraceur(ITraceurSessionsUtilisateurs* ATraceur) {
    if (ATraceur)
        ATraceur->_AddRef();
    if (GTraceur)
        GTraceur->_Release();
    GTraceur = ATraceur;
}

ITraceurSessionsUtilisateurs* TSessionUtilisateur::Traceur() { return GTraceur; }

void TSessionUtilisateur::DefinirHorloges(int64_t (*AHorloge)(), int64_t (*ACompteur)()) {
    GHorloge = AHorloge ? AHorloge : LireHorlogeSystemeMillisecondes;
    GCompteur = ACompteur ? ACompteur : [] { return LireCompteurMillisecondes(); };
}

TSessionUtilisateur::TSessionUtilisateur(TypeGenreSession AGenre, const TypeContexteRestaurationSession& AContexte,
                                         const TGuid& AJetonReconnexion, std::vector<TRef<IInterface>> AObjetsAssocies,
                                         const TGuid& AIdInterlocuteur, std::unique_ptr<TQui> AQui,
                                         const TypeInfosConnexionSession& AInfos,
                                         std::vector<TRef<IRemplisseurSessionUtilisateur>> ARemplisseurs,
                                         int32_t AValeurAdditionnelle)
    : FGenre(AGenre), FIdSession(AContexte.IdSession), FObjetsAssocies(std::move(AObjetsAssocies)),
      FIdInterlocuteur(AIdInterlocuteur), FValeurAdditionnelle(AValeurAdditionnelle),
      FJetonReconnexion(AJetonReconnexion.EstNul() ? GuidAleatoire() : AJetonReconnexion), FQui(std::move(AQui)),
      FInfosConnexion(AInfos), FRemplisseurs(std::move(ARemplisseurs)) {
    FDateDerniereActivite = GHorloge();
    if (GTraceur)
        GTraceur->TracerCreationSession(this);
    FRemplisseursEnAttente = Remplir(FRemplisseurs, false);
}

TRef<ISessionUtilisateur> CreerSessionUtilisateur(TypeGenreSession AGenre, const TypeContexteRestaurationSession& AContexte,
                                                  const TGuid& AJetonReconnexion,
                                                  std::vector<TRef<IInterface>> AObjetsAssocies,
                                                  const TGuid& AIdInterlocuteur, std::unique_ptr<TQui> AQui,
                                                  const TypeInfosConnexionSession& AInfos,
                                                  std::vector<TRef<IRemplisseurSessionUtilisateur>> ARemplisseurs,
                                                  int32_t AValeurAdditionnelle) {
    return Creer<TSessionUtilisateur>(AGenre, AContexte, AJetonReconnexion, std::move(AObjetsAssocies),
                                      AIdInterlocuteur, std::move(AQui), AInfos, std::move(ARemplisseurs),
                                      AValeurAdditionnelle);
}

TSessionUtilisateur::~TSessionUtilisateur() {
    if (GTraceur)
        GTraceur->TracerSuppression(FIdSession);
    FAbonnesChargementBase.clear();
    FExtensions.Vider();
    FExtensionsTemporaires.Vider();
    FQui.reset();
    FRemplisseursEnAttente.clear();
    FRemplisseurs.clear();
}

std::vector<TRef<IRemplisseurSessionUtilisateur>>
TSessionUtilisateur::Remplir(const std::vector<TRef<IRemplisseurSessionUtilisateur>>& ARemplisseurs,
                             bool AAccepteDeja) {
    std::vector<TRef<IRemplisseurSessionUtilisateur>> enAttente;
    for (const auto& r : ARemplisseurs) {
        if (!AAccepteDeja && !r->Accepte(this))
            continue;
        if (r->PeutRemplir(this))
            r->Remplir(this);
        else
            enAttente.push_back(r);
    }
    if (GTraceur && !AAccepteDeja)
        GTraceur->TracerRemplissage(this, FQui.get(), static_cast<int32_t>(enAttente.size()));
    return enAttente;
}

void TSessionUtilisateur::VerifierValide() {
    if (FEtat != CEtatInvalide)
        return;
    if (GTraceur)
        GTraceur->TracerSessionInvalide(FIdSession);
    throw EExceptionSessionInvalide("Session invalide");
}

void TSessionUtilisateur::ReinitialiserCaches() {
    if (FQui)
        FQui->ReinitialiserCaches();
    for (TDictExtensionsParcourable* d : {&FExtensions, &FExtensionsTemporaires})
        for (const auto& e : d->Values())
            if (auto r = Supports<IExtensionReinitialisable>(e))
                r->Reinitialiser();
}

void TSessionUtilisateur::Invalider() {
    ReinitialiserCaches();
    FEtat = CEtatInvalide;
    FTicInvalidation = GCompteur();
    if (GTraceur)
        GTraceur->TracerInvalidation(FIdSession);
}

void TSessionUtilisateur::Revalider(const TGuid& AJeton, const TGuid& AIdInterlocuteur,
                                    const TypeInfosConnexionSession& AInfos) {
    const bool change = !(AJeton == FJetonReconnexion);
    FIdInterlocuteur = AIdInterlocuteur;
    FEtat = CEtatValide;
    FInfosConnexion = AInfos;
    FJetonReconnexion = AJeton;
    FTicInvalidation = 0;
    if (FQui)
        FQui->ReinitialiserCaches();
    FExtensions.Vider();
    FExtensionsTemporaires.Vider();
    if (GTraceur)
        GTraceur->TracerRevalidation(this, change);
    FRemplisseursEnAttente = Remplir(FRemplisseurs, false);
}

void TSessionUtilisateur::ReprendreRemplissage() {
    if (!FRemplisseursEnAttente.empty()) {
        auto attente = std::move(FRemplisseursEnAttente);
        FRemplisseursEnAttente.clear();
        try {
            FRemplisseursEnAttente = Remplir(attente, true);
        } catch (...) {
            // A filler that raised stays pending, as do those not asked yet.
            FRemplisseursEnAttente = std::move(attente);
            throw;
        }
        if (GTraceur)
            GTraceur->TracerReprise(this, FQui.get(), static_cast<int32_t>(FRemplisseursEnAttente.size()));
    }
    for (const auto& a : std::vector<TRef<IDroitAbonneChargementBase>>(FAbonnesChargementBase))
        a->SurChargementBase();
}

TypeGenreSession TSessionUtilisateur::GetGenre() {
    VerifierValide();
    return FGenre;
}

TGuid TSessionUtilisateur::GetIdInterlocuteur() {
    VerifierValide();
    return FIdInterlocuteur;
}

void TSessionUtilisateur::SetIdInterlocuteur(const TGuid& A) {
    VerifierValide();
    FIdInterlocuteur = A;
}

double TSessionUtilisateur::GetDateDerniereActivite() {
    VerifierValide();
    return HorlogeVersDateHeure(FDateDerniereActivite, false);
}

int32_t TSessionUtilisateur::GetValeurAdditionnelle() {
    VerifierValide();
    return FValeurAdditionnelle;
}

TQui* TSessionUtilisateur::GetQui() {
    VerifierValide();
    return FQui.get();
}

void TSessionUtilisateur::AjouterExtension(const TGuid& AGuid, IInterface* AExtension) {
    VerifierValide();
    FExtensions.AjouterExtension(AGuid, AExtension);
    if (auto a = Supports<IDroitAbonneChargementBase>(AExtension))
        FAbonnesChargementBase.push_back(a);
}

void TSessionUtilisateur::AjouterExtensionTemporaire(const TGuid& AGuid, IInterface* AExtension) {
    VerifierValide();
    FExtensionsTemporaires.AjouterExtension(AGuid, AExtension);
}

void TSessionUtilisateur::RetirerExtensionTemporaire(const TGuid& AGuid) {
    VerifierValide();
    FExtensionsTemporaires.SupprimerExtension(AGuid);
}

TDictExtensionsParcourable& TSessionUtilisateur::GetExtensions() {
    VerifierValide();
    return FExtensions;
}

TDictExtensionsParcourable& TSessionUtilisateur::GetExtensionsTemporaires() {
    VerifierValide();
    return FExtensionsTemporaires;
}

void TSessionUtilisateur::ViderExtensionsTemporaires() {
    if (!FExtensionsTemporaires.EstVide())
        FExtensionsTemporaires.Vider();
}

namespace {
template <class I> TRef<IInterface> InformationsDe(const TDictionnaireExtensions& AExtensions) {
    // GetNonType hands out the I interface itself; cast through I to reach IInterface.
    TRef<I> i = TRef<I>::Attacher(static_cast<I*>(AExtensions.GetNonType(I::IID, false)));
    return TRef<IInterface>(static_cast<IInterface*>(i.Get()));
}
} // namespace

bool TSessionUtilisateur::GetInformationsSession(TGuid& AGuid, TRef<IInterface>& AInformations) {
    switch (FGenre) {
    case gsApplicative:
        AGuid = IInformationsSessionApplicative::IID;
        AInformations = InformationsDe<IInformationsSessionApplicative>(FExtensions);
        break;
    case gsClientExecutable:
        AGuid = IInformationsSessionClientExecutable::IID;
        AInformations = InformationsDe<IInformationsSessionClientExecutable>(FExtensions);
        break;
    case gsClientHttp:
        AGuid = IInformationsSessionClientHttp::IID;
        AInformations = InformationsDe<IInformationsSessionClientHttp>(FExtensions);
        break;
    case gsApi:
        AGuid = IInformationsSessionApi::IID;
        AInformations = InformationsDe<IInformationsSessionApi>(FExtensions);
        break;
    }
    return static_cast<bool>(AInformations);
}

TypeInfosConnexionSession TSessionUtilisateur::GetInfosConnexion() {
    VerifierValide();
    return FInfosConnexion;
}

std::vector<TRef<IInterface>> TSessionUtilisateur::GetObjetsAssocies() {
    VerifierValide();
    return FObjetsAssocies;
}

TRef<ISessionUtilisateur> TSessionUtilisateur::DepilerSession() {
    if (FSessionsEmpilees.empty())
        return {};
    TRef<ISessionUtilisateur> s = std::move(FSessionsEmpilees.back());
    FSessionsEmpilees.pop_back();
    return s;
}

int64_t TSessionUtilisateur::MarquerActivite() {
    VerifierValide();
    FDateDerniereActivite = GHorloge();
    return FDateDerniereActivite;
}

bool TSessionUtilisateur::ConnaitExtension(const TGuid& AGuid) {
    VerifierValide();
    return FExtensionsTemporaires.Connait(AGuid) || FExtensions.Connait(AGuid);
}

bool TSessionUtilisateur::TryGetExtension(const TGuid& AGuid, void** AExtension) {
    VerifierValide();
    *AExtension = nullptr;
    return FExtensionsTemporaires.TryGetNonType(AGuid, AExtension) || FExtensions.TryGetNonType(AGuid, AExtension);
}

} // namespace qv
