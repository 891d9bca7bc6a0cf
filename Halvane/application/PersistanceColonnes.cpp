#include "Halvane/application/PersistanceColonnes.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/StockageTLV.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr std::string_view cPrefixe = "Colonne_";

bool CommencePar(const std::string& ANom, bool ASansCasse) {
    if (ANom.size() < cPrefixe.size())
        return false;
    const std::string_view debut(ANom.data(), cPrefixe.size());
    return ASansCasse ? EgalSansCasseAscii(debut, cPrefixe) : debut == cPrefixe;
}

} // namespace

bool TImplPersistanceColonnes::LireEntier(const std::string& ACle, int32_t& AValeur) const {
    if (!FProprietes.ProprieteExiste(ACle))
        return false;
    AValeur = FProprietes.Get(ACle, int32_t{0});
    return true;
}

bool TImplPersistanceColonnes::LireBooleen(const std::string& ACle, bool& AValeur) const {
    if (!FProprietes.ProprieteExiste(ACle))
        return false;
    AValeur = FProprietes.Get(ACle, false);
    return true;
}

std::vector<std::string> TImplPersistanceColonnes::Noms() const {
    std::vector<std::string> noms;
    for (int32_t i = 0; i < FProprietes.NbProprietes(); ++i) {
        std::string nom;
        TProprietes::TypeValeurProp valeur;
        FProprietes.GetPropNumero(i, nom, valeur);
        noms.push_back(std::move(nom));
    }
    return noms;
}

bool TImplPersistanceColonnes::GetTailleEnPX(const std::string& AId, int32_t& ATaille, int32_t ADPI) {
    int32_t taille = 0, dpi = 0;
    ATaille = 0;
    if (!LireEntier(Cle(AId, "TailleEnPX"), taille) || !LireEntier("DPIMemorise", dpi) || dpi <= 0 || ADPI <= 0)
        return false;
    ATaille = ConvertirTaille(taille, ADPI, dpi);
    return true;
}

bool TImplPersistanceColonnes::GetTailleEnMM(const std::string& AId, int32_t& ATaille) {
    ATaille = 0;
    return LireEntier(Cle(AId, "TailleEnMM"), ATaille);
}

bool TImplPersistanceColonnes::GetDisponible(const std::string& AId, bool& AValeur) {
    return LireBooleen(Cle(AId, "Disponible"), AValeur);
}

bool TImplPersistanceColonnes::GetEditable(const std::string& AId, bool& AValeur) {
    return LireBooleen(Cle(AId, "Editable"), AValeur);
}

bool TImplPersistanceColonnes::GetRang(const std::string& AId, int32_t& ARang) {
    return LireEntier(Cle(AId, "Rang"), ARang);
}

bool TImplPersistanceColonnes::GetVisible(const std::string& AId, bool& AValeur) {
    return LireBooleen(Cle(AId, "Visible"), AValeur);
}

bool TImplPersistanceColonnes::LireVisible(const std::string& AId, bool& AValeur) {
    AValeur = false;
    return GetVisible(AId, AValeur);
}

int32_t TImplPersistanceColonnes::ConvertirTaille(double ATaille, int32_t ADPICourant, int32_t ADPIMemorise) {
    if (ADPIMemorise == 0)
        return 0;
    return static_cast<int32_t>(std::trunc(ATaille * ADPICourant / ADPIMemorise));
}

bool TImplPersistanceColonnes::GetTri(const std::string& AId, int32_t& ANiveau, bool& AAvecSens, int32_t& ASens) {
    const int32_t niveau = FProprietes.Get(Cle(AId, "Tri"), int32_t{-1});
    if (niveau == -1)
        return false;
    ANiveau = niveau;
    const int32_t sens = FProprietes.Get(Cle(AId, "SensTri"), int32_t{0});
    AAvecSens = sens != 0;
    if (AAvecSens)
        ASens = sens;
    return true;
}

bool TImplPersistanceColonnes::GetCumul(int32_t& ACumul) {
    return LireEntier("Cumul", ACumul);
}

bool TImplPersistanceColonnes::GetNiveaux(int32_t& ANombre, int32_t& ACourant) {
    const bool existe = FProprietes.ProprieteExiste("NombreNiveaux") || FProprietes.ProprieteExiste("NiveauCourant");
    ANombre = FProprietes.Get("NombreNiveaux", int32_t{0});
    ACourant = FProprietes.Get("NiveauCourant", int32_t{0});
    return existe;
}

void TImplPersistanceColonnes::SetNiveaux(int32_t ANombre, int32_t ACourant) {
    FProprietes.Affecter("NombreNiveaux", ANombre);
    FProprietes.Affecter("NiveauCourant", ACourant);
}

void TImplPersistanceColonnes::SetTri(const std::string& AId, bool ATrie, int32_t ANiveau, bool AAvecSens,
                                      int32_t ASens) {
    if (!ATrie) {
        FProprietes.Supprimer(Cle(AId, "Tri"), false);
        FProprietes.Supprimer(Cle(AId, "SensTri"), false);
        return;
    }
    FProprietes.Affecter(Cle(AId, "Tri"), ANiveau);
    if (AAvecSens)
        FProprietes.Affecter(Cle(AId, "SensTri"), ASens);
    const std::string noeud = Noeud(AId);
    for (const std::string& nom : Noms())
        if (CommencePar(nom, true) && !EgalSansCasseAscii(nom, noeud) &&
            FProprietes.Get(nom + ".Tri", int32_t{0}) == ANiveau) {
            FProprietes.Supprimer(nom + ".Tri", false);
            FProprietes.Supprimer(nom + ".SensTri", false);
            break;
        }
}

std::vector<std::string> TImplPersistanceColonnes::ListeColonnesParRang() {
    std::vector<std::pair<int32_t, std::string>> rangs;
    for (const std::string& nom : Noms())
        if (CommencePar(nom, false))
            rangs.emplace_back(std::max(FProprietes.Get(nom + ".Rang", int32_t{1}), int32_t{1}),
                               nom.substr(cPrefixe.size()));
    std::sort(rangs.begin(), rangs.end());
    std::vector<std::string> r;
    for (auto& [rang, id] : rangs)
        r.push_back(std::move(id));
    return r;
}

std::string TImplPersistanceColonnes::GetColonneDeNiveauTri(int32_t ANiveau) {
    for (const std::string& nom : Noms())
        if (FProprietes.ProprieteExiste(nom + ".Tri") && FProprietes.Get(nom + ".Tri", int32_t{0}) == ANiveau)
            return nom.substr(std::min(nom.size(), cPrefixe.size()));
    return {};
}

bool TImplPersistanceColonnes::GetSensTriDeNiveau(int32_t ANiveau, bool& ASens) {
    for (const std::string& nom : Noms())
        if (FProprietes.ProprieteExiste(nom + ".Tri") && FProprietes.Get(nom + ".Tri", int32_t{0}) == ANiveau) {
            ASens = FProprietes.Get(nom + ".SensTri", int32_t{1}) != 0;
            return true;
        }
    ASens = true;
    return false;
}

void TImplPersistanceColonnes::SupprimerColonnes(const std::vector<std::string>& AIds) {
    for (const std::string& id : AIds)
        FProprietes.Supprimer(Noeud(id), false);
}

void TImplPersistanceColonnes::SupprimerTailles(const std::string& AId) {
    FProprietes.Supprimer(Cle(AId, "TailleEnPX"), false);
    FProprietes.Supprimer(Cle(AId, "TailleEnMM"), false);
}

std::vector<std::string> TImplPersistanceColonnes::ListeColonnesVisibles() {
    std::vector<std::string> r;
    for (const std::string& nom : Noms()) {
        bool visible = false;
        if (LireBooleen(nom + ".Visible", visible) && visible)
            r.push_back(nom.substr(std::min(nom.size(), cPrefixe.size())));
    }
    return r;
}

TPUSerialisationColonnes::TPUSerialisationColonnes(std::string ANom)
    : TPersonnalisationUtilisateur(std::move(ANom)) {
    TRef<TImplPersistanceColonnes> impl = Creer<TImplPersistanceColonnes>();
    FImpl = impl.Get();
    FPersistance = impl;
}

void TPUSerialisationColonnes::Ecrire(TFlux& AFlux) {
    TSauvegardeurTLV::EcrireTLV(&FImpl->Proprietes(), AFlux);
}

void TPUSerialisationColonnes::Lire(TFlux& AFlux) {
    TSauvegardeurTLV::LireTLV(FImpl->Proprietes(), AFlux);
}

TRef<TPersonnalisationUtilisateur> TInstanciateurPUSerialisationColonnes::Creer(const std::string& ANom) {
    return qv::Creer<TPUSerialisationColonnes>(ANom);
}

} // namespace qv
