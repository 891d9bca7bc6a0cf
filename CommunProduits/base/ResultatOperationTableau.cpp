#include "CommunProduits/base/ResultatOperationTableau.h"

#include "CommunProduits/base/OptionsDynamiques.h"

namespace qv {

namespace {

constexpr const char* SPasDeTable =
    "Le résultat d'une opération sur un tableau n'est attaché à aucune table.";
constexpr const char* STableSansStockage = "La table %s n'a pas de forme stockée.";
constexpr const char* SPasUneTableStockee =
    "L'objet \"%s\" du contexte de sérialisation n'est pas une table stockée.";
constexpr const char* SElementIntrouvable = "Élément introuvable";

bool EstLeMeme(IInterface* A, IInterface* B) noexcept {
    return dynamic_cast<const void*>(A) == dynamic_cast<const void*>(B);
}

// The result a raised exception carries; empty when it carries none.
TRef<IResultat> ResultatPorte(const std::exception& AException) {
    if (const auto* e = dynamic_cast<const IExceptionAvecResultat*>(&AException))
        return const_cast<IExceptionAvecResultat*>(e)->GetResultat();
    return {};
}

TRef<IResultat> ResultatPorte(std::exception_ptr AObjet) {
    if (!AObjet)
        return {};
    try {
        std::rethrow_exception(AObjet);
    } catch (IExceptionAvecResultat& e) {
        return e.GetResultat();
    } catch (...) {
        return {};
    }
}

// What an exception that left an element stands for: the result it carries, or an error of its
// message. An exception that carries no result is a failure all the same, never a success.
TRef<IResultat> ResultatDeLException(const std::exception& AException) {
    if (TRef<IResultat> r = ResultatPorte(AException))
        return r;
    return Creer<TErreur>(std::string(AException.what()));
}

std::string NomStockage(TXiVue* AXi) {
    if (!AXi)
        throw Exception(SPasDeTable);
    TRef<IPersistanceXi> p;
    if (auto xi = Supports<IXiClientServeur>(AXi->CommeInterface()))
        p = xi->GetPersistanceXi();
    if (!p)
        throw Exception(Formater(STableSansStockage, {AXi->NomClasse()}));
    return p->GetNomStockage();
}

TIdentsXi& XiAvecIdentifiants(TXiVue* AXi) {
    if (!AXi)
        throw Exception(SPasDeTable);
    auto* xi = dynamic_cast<TIdentsXi*>(AXi);
    if (!xi)
        throw Exception(Formater(STableSansStockage, {AXi->NomClasse()}));
    return *xi;
}

// The table registered under the storage name read from the stream.
TXiVue& LireXi(IFormatter& AFormateur) {
    const std::string nom = AFormateur.LireString();
    auto contexte = Supports<IContexteSerialisation>(AFormateur.GetContexte());
    if (!contexte)
        throw Exception(SElementIntrouvable);
    auto* zez = dynamic_cast<TZezXiVue*>(contexte->GetObjet(nom));
    TXiVue* xi = zez ? zez->GetXiVue() : nullptr;
    if (!xi || !dynamic_cast<TIdentsXi*>(xi))
        throw Exception(Formater(SPasUneTableStockee, {nom}));
    return *xi;
}

void EcrireNumeros(IFormatter& AFormateur, TIdentsXi& AXi, const TypeListe<uint32_t>& ANumeros,
                   bool ATolerer) {
    AFormateur.EcrireInteger(ANumeros.Count());
    for (uint32_t n : ANumeros)
        AFormateur.EcrireCardinal(ATolerer ? AXi.GetIdent(n) : AXi.IdentParNumero(n));
}

void LireNumeros(IFormatter& AFormateur, TIdentsXi& AXi, TypeListe<uint32_t>& ANumeros) {
    ANumeros.Vider();
    const int32_t n = AFormateur.LireInteger();
    // Nothing is sized by the count: a damaged count runs into the end of the stream.
    for (int32_t i = 0; i < n; ++i)
        ANumeros.Ajouter(AXi.NumeroParIdent(AFormateur.LireCardinal()));
}

} // namespace

// ---- Tables ----

EExceptionArticleInexistant::EExceptionArticleInexistant(const TXiVue* AXi, uint32_t ANumero)
    : Exception(AXi && OptionsLibrairies.debug ? std::string(AXi->NomClasse()) + " " + SArticleInexistant
                                               : std::string(SArticleInexistant)),
      FXi(AXi), FNumero(ANumero) {}

namespace {
const char* NomClasseDe(const TIdentsXi* AXi) {
    auto* o = dynamic_cast<const TObjetInterfacable*>(AXi);
    return o ? o->NomClasse() : "TIdentsXi";
}
} // namespace

uint32_t TIdentsXi::IdentParNumero(uint32_t ANumero) {
    if (ANumero == 0)
        return 0;
    const uint32_t ident = GetIdent(ANumero);
    if (ident == 0)
        throw EExceptionArticleInexistant(
            Formater("Aucun article de numéro %u dans la table %s.", {ANumero, NomClasseDe(this)}));
    return ident;
}

uint32_t TIdentsXi::NumeroParIdent(uint32_t AIdent) {
    if (AIdent == 0)
        return 0;
    uint32_t numero = 0;
    if (!ChercherNumeroParIdent(AIdent, numero))
        throw EExceptionArticleInexistant(
            Formater("Aucun article d'identifiant %u dans la table %s.", {AIdent, NomClasseDe(this)}));
    return numero;
}

// ---- TResultatOperationTableau ----

bool TResultatOperationTableau::AjouterException(const std::exception& AException, uint32_t ANumero,
                                                 bool AContinuerSiErreur) {
    AjouterResultatNumero(ResultatDeLException(AException), ANumero, AContinuerSiErreur);
    return true;
}

bool TResultatOperationTableau::AjouterExceptionAvecResultat(std::exception_ptr AObjet, uint32_t ANumero,
                                                             bool AContinuerSiErreur) {
    TRef<IResultat> r = ResultatPorte(AObjet);
    if (!r)
        return false;
    AjouterResultatNumero(r, ANumero, AContinuerSiErreur);
    return true;
}

bool TResultatOperationTableau::AjouterResultatNumero(const TRef<IResultat>& AResultat, uint32_t ANumero,
                                                      bool AContinuerSiErreur) {
    if (!AResultat) {
        ++FNombreSucces;
        return true;
    }
    if (!EstLeMeme(AResultat.Get(), static_cast<IResultat*>(this)))
        AjouterResultat(AResultat);
    const bool erreur = AResultat->EstErreur();
    const bool annulation = AResultat->EstAnnulation();
    if (!erreur && !annulation) {
        ++FNombreSucces;
        return true;
    }
    if (annulation)
        FNumerosAnnules.Ajouter(ANumero);
    if (erreur) {
        FNumerosEnErreur.Ajouter(ANumero);
        if (!AContinuerSiErreur)
            AResultat->CreerException()->Lever();
    }
    return false;
}

TRef<IResultat> TResultatOperationTableau::GetResultat(TypeOptionOperationTableau AOption) {
    // Numbers listed without a child result are failures too: never answered as a full success.
    if (AOption == OOT_ContinuerSiErreurRetourSucces || NombreResultats() > 0 ||
        FNumerosEnErreur.Count() > 0 || FNumerosAnnules.Count() > 0)
        return TRef<IResultat>(static_cast<IResultat*>(this));
    return {};
}

void TResultatOperationTableau::AjouterSucces(std::span<const uint32_t> ANumeros) {
    FNombreSucces += static_cast<int32_t>(ANumeros.size());
}

bool TResultatOperationTableau::EstAnnulation() {
    if (FNombreSucces != 0 || FNumerosAnnules.Count() == 0)
        return false;
    for (uint32_t n : FNumerosEnErreur)
        if (!FNumerosAnnules.Contient(n))
            return false;
    return true;
}

void TResultatOperationTableau::SerialiserTout(IFormatter& AFormateur,
                                               TypeClasseFormatSerialisation AFormat) {
    TResultat::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireString(NomStockage(FXi));
    TIdentsXi& xi = XiAvecIdentifiants(FXi);
    AFormateur.EcrireInteger(FNombreSucces);
    EcrireNumeros(AFormateur, xi, FNumerosEnErreur, FTolererArticlesInexistants);
    EcrireNumeros(AFormateur, xi, FNumerosAnnules, FTolererArticlesInexistants);
}

void TResultatOperationTableau::DeserialiserTout(IFormatter& AFormateur,
                                                 TypeClasseFormatSerialisation AFormat) {
    TResultat::DeserialiserTout(AFormateur, AFormat);
    FXi = &LireXi(AFormateur);
    TIdentsXi& xi = XiAvecIdentifiants(FXi);
    FNombreSucces = AFormateur.LireInteger();
    LireNumeros(AFormateur, xi, FNumerosEnErreur);
    LireNumeros(AFormateur, xi, FNumerosAnnules);
}

// ---- TResultatOperationTableauAvecIndices ----

TResultatOperationTableauAvecIndices::TResultatOperationTableauAvecIndices(int32_t ANombre, TXiVue* AXi)
    : TImplemente(true), FXi(AXi) {
    if (ANombre < 0)
        throw ERangeError(SErreurVerificationEtendue);
    FNumeros.assign(static_cast<size_t>(ANombre), 0);
    FEtats.assign(static_cast<size_t>(ANombre), NonDefini);
}

bool TResultatOperationTableauAvecIndices::AjouterException(const std::exception& AException,
                                                            int32_t APosition, bool AContinuerSiErreur) {
    AjouterResultatIndice(ResultatDeLException(AException), APosition, 0, AContinuerSiErreur);
    return true;
}

bool TResultatOperationTableauAvecIndices::AjouterExceptionAvecResultat(std::exception_ptr AObjet,
                                                                        int32_t APosition,
                                                                        bool AContinuerSiErreur) {
    TRef<IResultat> r = ResultatPorte(AObjet);
    if (!r)
        return false;
    AjouterResultatIndice(r, APosition, 0, AContinuerSiErreur);
    return true;
}

bool TResultatOperationTableauAvecIndices::AjouterResultatIndice(const TRef<IResultat>& AResultat,
                                                                 int32_t APosition, uint32_t ANumeroCree,
                                                                 bool AContinuerSiErreur) {
    if (!AResultat) {
        SetSucces(APosition, ANumeroCree);
        return true;
    }
    if (!EstLeMeme(AResultat.Get(), static_cast<IResultat*>(this)))
        AjouterResultat(AResultat);
    const bool erreur = AResultat->EstErreur();
    const bool annulation = AResultat->EstAnnulation();
    if (!erreur && !annulation) {
        SetSucces(APosition, ANumeroCree);
        return true;
    }
    if (annulation)
        SetEtat(APosition, Annulation);
    if (erreur) {
        // Written after the cancellation: an error that is also a cancellation is a failure.
        SetEtat(APosition, Echec);
        if (!AContinuerSiErreur)
            AResultat->CreerException()->Lever();
    }
    return false;
}

TRef<IResultat> TResultatOperationTableauAvecIndices::GetResultat(TypeOptionOperationTableau AOption) {
    bool echecs = false;
    for (TypeEtatOperation e : FEtats)
        echecs = echecs || e == Echec || e == Annulation;
    if (AOption == OOT_ContinuerSiErreurRetourSucces || NombreResultats() > 0 || echecs)
        return TRef<IResultat>(static_cast<IResultat*>(this));
    return {};
}

void TResultatOperationTableauAvecIndices::SetEtat(int32_t APosition, TypeEtatOperation AEtat) {
    if (APosition >= 0 && APosition < Nombre())
        FEtats[static_cast<size_t>(APosition)] = AEtat;
}

void TResultatOperationTableauAvecIndices::SetSucces(int32_t APosition, uint32_t ANumero) {
    if (APosition < 0 || APosition >= Nombre())
        return;
    FNumeros[static_cast<size_t>(APosition)] = ANumero;
    FEtats[static_cast<size_t>(APosition)] = Succes;
}

bool TResultatOperationTableauAvecIndices::GetNumeroCree(int32_t APosition, uint32_t& ANumero) {
    if (APosition < 0 || APosition >= Nombre() || FEtats[static_cast<size_t>(APosition)] != Succes)
        return false;
    ANumero = FNumeros[static_cast<size_t>(APosition)];
    return true;
}

bool TResultatOperationTableauAvecIndices::ArticleDesigne(uint32_t ANumero) {
    return FXi ? FXi->ArticleExiste(ANumero) : ANumero != 0;
}

int32_t TResultatOperationTableauAvecIndices::GetNombreSucces() {
    int32_t n = 0;
    for (size_t i = 0; i < FEtats.size(); ++i)
        n += FEtats[i] == Succes && ArticleDesigne(FNumeros[i]);
    return n;
}

std::vector<uint32_t> TResultatOperationTableauAvecIndices::PositionsSansArticle(TypeEtatOperation AEtat) {
    std::vector<uint32_t> r;
    for (size_t i = 0; i < FEtats.size(); ++i)
        if (FEtats[i] == AEtat && !ArticleDesigne(FNumeros[i]))
            r.push_back(static_cast<uint32_t>(i));
    return r;
}

int32_t TResultatOperationTableauAvecIndices::GetNombreErreurs() {
    int32_t n = 0;
    for (TypeEtatOperation e : FEtats)
        n += e == Echec;
    return n;
}

bool TResultatOperationTableauAvecIndices::EstErreur() {
    for (uint32_t n : FNumeros)
        if (n == 0)
            return true;
    return false;
}

bool TResultatOperationTableauAvecIndices::EstAnnulation() {
    if (GetNombreSucces() != 0)
        return false;
    for (TypeEtatOperation e : FEtats)
        if (e != Annulation)
            return false;
    return true;
}

void TResultatOperationTableauAvecIndices::SerialiserTout(IFormatter& AFormateur,
                                                          TypeClasseFormatSerialisation AFormat) {
    TResultat::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireString(NomStockage(FXi));
    TIdentsXi& xi = XiAvecIdentifiants(FXi);
    AFormateur.EcrireInteger(Nombre());
    for (size_t i = 0; i < FEtats.size(); ++i) {
        AFormateur.EcrireCardinal(xi.GetIdent(FNumeros[i]));
        AFormateur.EcrireInteger(FEtats[i]);
    }
}

void TResultatOperationTableauAvecIndices::DeserialiserTout(IFormatter& AFormateur,
                                                            TypeClasseFormatSerialisation AFormat) {
    TResultat::DeserialiserTout(AFormateur, AFormat);
    FXi = &LireXi(AFormateur);
    TIdentsXi& xi = XiAvecIdentifiants(FXi);
    FNumeros.clear();
    FEtats.clear();
    const int32_t n = AFormateur.LireInteger();
    // Grown position by position: a damaged count runs into the end of the stream before it can
    // size anything.
    for (int32_t i = 0; i < n; ++i) {
        FNumeros.push_back(xi.NumeroParIdent(AFormateur.LireCardinal()));
        FEtats.push_back(static_cast<TypeEtatOperation>(AFormateur.LireInteger() & 0xFF));
    }
}

// ---- Factories ----

namespace {
template <class C> TRef<IEditionResultatOperationTableau> CreerCollecteur(bool ATolerer) {
    TRef<IEditionResultatOperationTableau> r = Creer<C>();
    r->SetTolererArticlesInexistants(ATolerer);
    return r;
}
} // namespace

TRef<IEditionResultatOperationTableau>
CreerResultatSuppressionTableauPartielle(bool ATolererArticlesInexistants) {
    return CreerCollecteur<TResultatBaseSuppressionTableauPartielle>(ATolererArticlesInexistants);
}
TRef<IEditionResultatOperationTableau>
CreerResultatModificationTableauPartielle(bool ATolererArticlesInexistants) {
    return CreerCollecteur<TResultatBaseModificationTableauPartielle>(ATolererArticlesInexistants);
}
TRef<IEditionResultatOperationTableau>
CreerResultatCreationTableauPartielle(bool ATolererArticlesInexistants) {
    return CreerCollecteur<TResultatBaseCreationTableauPartielle>(ATolererArticlesInexistants);
}
TRef<ICreationResultatOperationTableau> CreerResultatOperationTableauAvecIndices(int32_t ANombre,
                                                                                 TXiVue* AXi) {
    return Creer<TResultatOperationTableauAvecIndices>(ANombre, AXi);
}

// ---- Start-up declarations ----

void DeclarerClassesResultatOperationTableau_Base() {
    TResultatOperationTableau::DeclarerMetaInfoClasse();
    TResultatOperationTableauAvecIndices::DeclarerMetaInfoClasse();
    TResultatBaseSuppressionTableauPartielle::DeclarerMetaInfoClasse();
    TResultatBaseModificationTableauPartielle::DeclarerMetaInfoClasse();
    TResultatBaseCreationTableauPartielle::DeclarerMetaInfoClasse();
    TResultatBaseAJoutModifIndispoRencontreTableauPartielle::DeclarerMetaInfoClasse();
    TResultatBaseCreationConseilsTableauPartielle::DeclarerMetaInfoClasse();
    TResultatBaseCreationTableauPartielleAPartirEleve::DeclarerMetaInfoClasse();
    TResultatBaseAjouterAuParticipantConseilTableauPartielle::DeclarerMetaInfoClasse();
    TResultatBaseEnleverAuParticipantConseilTableauPartielle::DeclarerMetaInfoClasse();
}

} // namespace qv
