#pragma once
// How each user arranged the columns of a list: available, editable and visible columns, their
// ranks and widths, the sort levels, the grouping levels and the totals line. One property tree
// per list, saved per user as a tag-length-value stream by the customisations framework.
//
// Keys: "DPIMemorise", "Cumul", "NombreNiveaux", "NiveauCourant", and for each column a node
// "Colonne_<id>" with "Disponible", "Editable", "Visible", "Rang", "TailleEnMM", "TailleEnPX",
// "Tri" and "SensTri".
#include "CommunProduits/base/Proprietes.h"
#include "users/PersonnalisationsUtilisateur.h"

#include <string>
#include <vector>

namespace qv {

struct IPersistanceColonnes : virtual IInterface {
    QV_INTERFACE("{2F6B91C4-8E07-4D3A-B5A2-61C0E9D47A38}");
    virtual bool EstVide() = 0;
    virtual void SetDPIMemorise(int32_t ADPI) = 0;
    virtual bool ColonneExiste(const std::string& AId) = 0;
    // The stored width rescaled to ADPI; False and 0 without a width, without a recorded
    // resolution, or for a resolution that is not positive.
    virtual bool GetTailleEnPX(const std::string& AId, int32_t& ATaille, int32_t ADPI) = 0;
    virtual bool GetTailleEnMM(const std::string& AId, int32_t& ATaille) = 0;
    virtual bool GetDisponible(const std::string& AId, bool& AValeur) = 0;
    virtual bool GetEditable(const std::string& AId, bool& AValeur) = 0;
    virtual bool GetRang(const std::string& AId, int32_t& ARang) = 0;
    // AValeur is left as it is when absent.
    virtual bool GetVisible(const std::string& AId, bool& AValeur) = 0;
    // ATaille x ADPICourant / ADPIMemorise, truncated toward zero.
    virtual int32_t ConvertirTaille(double ATaille, int32_t ADPICourant, int32_t ADPIMemorise) = 0;
    // A direction of 0 reads as none given.
    virtual bool GetTri(const std::string& AId, int32_t& ANiveau, bool& AAvecSens, int32_t& ASens) = 0;
    virtual bool GetCumul(int32_t& ACumul) = 0;
    virtual bool GetNiveaux(int32_t& ANombre, int32_t& ACourant) = 0;
    virtual void SetRang(const std::string& AId, int32_t ARang) = 0;
    virtual void SetTailleEnPX(const std::string& AId, int32_t ATaille) = 0;
    virtual void SetTailleEnMM(const std::string& AId, int32_t ATaille) = 0;
    virtual void SetVisible(const std::string& AId, bool AValeur) = 0;
    virtual void SetDisponible(const std::string& AId, bool AValeur) = 0;
    virtual void SetEditable(const std::string& AId, bool AValeur) = 0;
    virtual void SetCumul(int32_t ACumul) = 0;
    virtual void SetNiveaux(int32_t ANombre, int32_t ACourant) = 0;
    // One sort level belongs to one column: another column holding ANiveau loses it.
    virtual void SetTri(const std::string& AId, bool ATrie, int32_t ANiveau, bool AAvecSens, int32_t ASens) = 0;
    // By rank (at least 1; 1 without one), then by identifier.
    virtual std::vector<std::string> ListeColonnesParRang() = 0;
    virtual std::string GetColonneDeNiveauTri(int32_t ANiveau) = 0;
    virtual bool GetSensTriDeNiveau(int32_t ANiveau, bool& ASens) = 0;
    // As GetVisible, but False when absent.
    virtual bool LireVisible(const std::string& AId, bool& AValeur) = 0;
    virtual void SupprimerColonnes(const std::vector<std::string>& AIds) = 0;
    virtual void SupprimerTailles(const std::string& AId) = 0;
    virtual std::vector<std::string> ListeColonnesVisibles() = 0;
};

class TImplPersistanceColonnes final : public TImplemente<TObjetInterfacable, IPersistanceColonnes> {
public:
    bool EstVide() override { return FProprietes.NbProprietes() == 0; }
    void SetDPIMemorise(int32_t ADPI) override { FProprietes.Affecter("DPIMemorise", ADPI); }
    bool ColonneExiste(const std::string& AId) override { return FProprietes.ProprieteExiste(Noeud(AId)); }
    bool GetTailleEnPX(const std::string& AId, int32_t& ATaille, int32_t ADPI) override;
    bool GetTailleEnMM(const std::string& AId, int32_t& ATaille) override;
    bool GetDisponible(const std::string& AId, bool& AValeur) override;
    bool GetEditable(const std::string& AId, bool& AValeur) override;
    bool GetRang(const std::string& AId, int32_t& ARang) override;
    bool GetVisible(const std::string& AId, bool& AValeur) override;
    int32_t ConvertirTaille(double ATaille, int32_t ADPICourant, int32_t ADPIMemorise) override;
    bool GetTri(const std::string& AId, int32_t& ANiveau, bool& AAvecSens, int32_t& ASens) override;
    bool GetCumul(int32_t& ACumul) override;
    bool GetNiveaux(int32_t& ANombre, int32_t& ACourant) override;
    void SetRang(const std::string& AId, int32_t ARang) override { FProprietes.Affecter(Cle(AId, "Rang"), ARang); }
    void SetTailleEnPX(const std::string& AId, int32_t ATaille) override {
        FProprietes.Affecter(Cle(AId, "TailleEnPX"), ATaille);
    }
    void SetTailleEnMM(const std::string& AId, int32_t ATaille) override {
        FProprietes.Affecter(Cle(AId, "TailleEnMM"), ATaille);
    }
    void SetVisible(const std::string& AId, bool AValeur) override { FProprietes.Affecter(Cle(AId, "Visible"), AValeur); }
    void SetDisponible(const std::string& AId, bool AValeur) override {
        FProprietes.Affecter(Cle(AId, "Disponible"), AValeur);
    }
    void SetEditable(const std::string& AId, bool AValeur) override {
        FProprietes.Affecter(Cle(AId, "Editable"), AValeur);
    }
    void SetCumul(int32_t ACumul) override { FProprietes.Affecter("Cumul", ACumul); }
    void SetNiveaux(int32_t ANombre, int32_t ACourant) override;
    void SetTri(const std::string& AId, bool ATrie, int32_t ANiveau, bool AAvecSens, int32_t ASens) override;
    std::vector<std::string> ListeColonnesParRang() override;
    std::string GetColonneDeNiveauTri(int32_t ANiveau) override;
    bool GetSensTriDeNiveau(int32_t ANiveau, bool& ASens) override;
    bool LireVisible(const std::string& AId, bool& AValeur) override;
    void SupprimerColonnes(const std::vector<std::string>& AIds) override;
    void SupprimerTailles(const std::string& AId) override;
    std::vector<std::string> ListeColonnesVisibles() override;

    TProprietes& Proprietes() noexcept { return FProprietes; }

private:
    static std::string Noeud(const std::string& AId) { return "Colonne_" + AId; }
    static std::string Cle(const std::string& AId, const char* AValeur) { return Noeud(AId) + "." + AValeur; }
    bool LireEntier(const std::string& ACle, int32_t& AValeur) const;
    bool LireBooleen(const std::string& ACle, bool& AValeur) const;
    // The top-level names, in the tree's (name) order.
    std::vector<std::string> Noms() const;

    TProprietes FProprietes;
};

// The customisation of one list.
class TPUSerialisationColonnes final : public TPersonnalisationUtilisateur {
public:
    explicit TPUSerialisationColonnes(std::string ANom);

    void Reinitialiser() override { FImpl->Proprietes().Vider(); }
    void Ecrire(TFlux& AFlux) override;
    void Lire(TFlux& AFlux) override;
    IPersistanceColonnes* Persistance() const noexcept { return FPersistance.Get(); }

private:
    TImplPersistanceColonnes* FImpl;
    TRef<IPersistanceColonnes> FPersistance;
};

class TInstanciateurPUSerialisationColonnes final : public TImplemente<TObjetInterfacable, IInstanciateurPU> {
public:
    TRef<TPersonnalisationUtilisateur> Creer(const std::string& ANom) override;
};

} // namespace qv
