#pragma once
// Associations: reference-counted objects mapping keys to values with the slot-and-index design
// of the mappings (Correspondances.h), plus ownership of value objects, several values per key
// when asked, a null value that stands for "no value" and cursor-based walks.
//
//   TRef<TAssociationCardinalObjet> a = Creer<TAssociationCardinalObjet>(true, true);
//   a->SetValue(12, CreerObjet<TLigne>(false));  // owned: freed when it leaves the association
//   a->SetValue(12, nullptr);                    // the null value removes the key
//   uint32_t cle;
//   for (bool b = a->PremiereCle(cle); b; b = a->CleSuivante(cle))
//       ...
//
// Not synchronised: each association is used under its owner's locking.
#include "CommunProduits/base/Correspondances.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

template <class K, class V, class OC, class OV>
class TAssociationBase : public TObjetInterfacable, public detail::TIndexAssocs<K, V, OC, OV> {
    using Base = detail::TIndexAssocs<K, V, OC, OV>;

protected:
    static constexpr int32_t CPas = 20;

public:
    using typename Base::TAssoc;

    // AClesUniques: at most one association per key. AProprietaire: the values that leave the
    // association are released (LibererValeur).
    TAssociationBase(V AValeurNulle, bool AClesUniques, bool AProprietaire, bool AAvecLookupInverse)
        : TObjetInterfacable(true), FValeurNulle(std::move(AValeurNulle)), FClesUniques(AClesUniques),
          FProprietaireValeurs(AProprietaire) {
        this->FAvecLookupInverse = AAvecLookupInverse;
    }

    // The null value removes the key's associations. Otherwise, with unique keys, the value of a
    // present key is replaced when it differs (the former value is not released); without, the
    // pair is added unless present.
    void SetValue(K ACle, V AValeur) {
        if (EgalValeurs(AValeur, FValeurNulle)) {
            SupprimerCle(ACle);
            return;
        }
        int32_t pos;
        if (FClesUniques) {
            if (this->ChercherCle(ACle, pos)) {
                if (!EgalValeurs(this->AssocParCle(pos).Valeur, AValeur))
                    this->ModifierValeur(pos, std::move(AValeur));
                return;
            }
        } else if (this->ChercherCleValeur(ACle, AValeur, pos)) {
            return;
        }
        this->AjouterAssoc(std::move(ACle), std::move(AValeur), pos, CPas);
    }
    // The key's (first) value, else the null value.
    V GetValue(const K& ACle) const {
        int32_t pos;
        return this->ChercherCle(ACle, pos, !FClesUniques) ? this->AssocParCle(pos).Valeur : FValeurNulle;
    }
    // Removes every association of the key; how many went.
    int32_t SupprimerCle(const K& ACle) {
        int32_t pos, n = 0;
        if (!this->ChercherCle(ACle, pos, true))
            return 0;
        do {
            Retirer(pos);
            ++n;
        } while (pos < this->FNbAssocsIndexees && OC::Comparer(this->AssocParCle(pos).Cle, ACle) == 0);
        return n;
    }
    // The associations, or the distinct keys when keys may repeat.
    int32_t Count() const {
        if (FClesUniques)
            return this->FNbAssocsIndexees;
        int32_t n = 0;
        for (int32_t i = 0; i < this->FNbAssocsIndexees; ++i)
            if (i == 0 || OC::Comparer(this->AssocParCle(i - 1).Cle, this->AssocParCle(i).Cle) != 0)
                ++n;
        return n;
    }

    // Walk of the distinct keys in key order; False at the end.
    bool PremiereCle(K& ACle) {
        FCurseurCle = -1;
        if (this->FNbAssocsIndexees == 0)
            return false;
        FCurseurCle = 0;
        ACle = this->AssocParCle(0).Cle;
        return true;
    }
    bool CleSuivante(K& ACle) {
        if (!CurseurValide(FCurseurCle))
            return FinCurseur(FCurseurCle);
        const K& courante = this->AssocParCle(FCurseurCle).Cle;
        int32_t i = FCurseurCle + 1;
        while (i < this->FNbAssocsIndexees && OC::Comparer(this->AssocParCle(i).Cle, courante) == 0)
            ++i;
        if (i >= this->FNbAssocsIndexees)
            return FinCurseur(FCurseurCle);
        FCurseurCle = i;
        ACle = this->AssocParCle(i).Cle;
        return true;
    }
    // Walk of the distinct values in value order; False at once without the value order.
    bool PremiereValeur(V& AValeur) {
        FCurseurValeur = -1;
        if (!this->FAvecLookupInverse || this->FNbAssocsIndexees == 0)
            return false;
        FCurseurValeur = 0;
        AValeur = this->AssocParValeur(0).Valeur;
        return true;
    }
    bool ValeurSuivante(V& AValeur) {
        if (!this->FAvecLookupInverse || !CurseurValide(FCurseurValeur))
            return FinCurseur(FCurseurValeur);
        const V& courante = this->AssocParValeur(FCurseurValeur).Valeur;
        int32_t i = FCurseurValeur + 1;
        while (i < this->FNbAssocsIndexees && EgalValeurs(this->AssocParValeur(i).Valeur, courante))
            ++i;
        if (i >= this->FNbAssocsIndexees)
            return FinCurseur(FCurseurValeur);
        FCurseurValeur = i;
        AValeur = this->AssocParValeur(i).Valeur;
        return true;
    }
    // Walk of every association in key order.
    bool PremiereAssoc(K& ACle, V& AValeur) {
        FCurseurCle = -1;
        if (this->FNbAssocsIndexees == 0)
            return false;
        FCurseurCle = 0;
        LireAssoc(ACle, AValeur);
        return true;
    }
    bool AssocSuivante(K& ACle, V& AValeur) {
        if (!CurseurValide(FCurseurCle) || FCurseurCle + 1 >= this->FNbAssocsIndexees)
            return FinCurseur(FCurseurCle);
        ++FCurseurCle;
        LireAssoc(ACle, AValeur);
        return true;
    }

    // Releases the owned values (each distinct value once with the value order; without it, the
    // value of every slot in use, so one object must not then be held by two keys), then empties
    // everything.
    virtual void Vider() {
        std::vector<V> aLiberer;
        if (FProprietaireValeurs) {
            const TAssoc* a = this->FAssocs.Donnees();
            if (this->FAvecLookupInverse) {
                for (int32_t i = 0; i < this->FNbAssocsIndexees; ++i)
                    if (i == 0 ||
                        !EgalValeurs(this->AssocParValeur(i - 1).Valeur, this->AssocParValeur(i).Valeur))
                        aLiberer.push_back(this->AssocParValeur(i).Valeur);
            } else {
                for (int32_t s = 0; s < this->FNbAssocs; ++s)
                    if (!EgalValeurs(a[s].Valeur, FValeurNulle))
                        aLiberer.push_back(a[s].Valeur);
            }
        }
        // Emptied first: a value's release finds the association already empty.
        this->LibererTableaux();
        FCurseurCle = -1;
        FCurseurValeur = -1;
        for (V& v : aLiberer)
            LibererValeur(v);
    }

    const V& ValeurNulle() const noexcept { return FValeurNulle; }
    bool ClesUniques() const noexcept { return FClesUniques; }
    bool ProprietaireValeurs() const noexcept { return FProprietaireValeurs; }

protected:
    ~TAssociationBase() override { Vider(); }

    // Releases a value dropped by an owning association; nothing here.
    virtual void LibererValeur(V& AValeur) { (void)AValeur; }

    static bool EgalValeurs(const V& A, const V& B) { return OV::Comparer(A, B) == 0; }

    // Removes the association at APos of the key index, releasing its value when owned and no
    // other association holds it (known only with the value order).
    void Retirer(int32_t APos) {
        int32_t posValeur;
        V valeur = this->RetirerAssoc(APos, FValeurNulle, CPas, posValeur);
        if (!FProprietaireValeurs)
            return;
        if (this->FAvecLookupInverse) {
            const auto tenue = [&](int32_t i) {
                return i >= 0 && i < this->FNbAssocsIndexees &&
                       EgalValeurs(this->AssocParValeur(i).Valeur, valeur);
            };
            if (tenue(posValeur - 1) || tenue(posValeur))
                return;
        }
        LibererValeur(valeur);
    }

private:
    void LireAssoc(K& ACle, V& AValeur) const {
        const TAssoc& a = this->AssocParCle(FCurseurCle);
        ACle = a.Cle;
        AValeur = a.Valeur;
    }
    bool CurseurValide(int32_t ACurseur) const noexcept {
        return ACurseur >= 0 && ACurseur < this->FNbAssocsIndexees;
    }
    static bool FinCurseur(int32_t& ACurseur) noexcept {
        ACurseur = -1;
        return false;
    }

    int32_t FCurseurCle = -1;
    int32_t FCurseurValeur = -1;
    V FValeurNulle;
    bool FClesUniques;
    bool FProprietaireValeurs;
};

// Object values: by address, the null value is nil, and an owning association releases an object
// as its owner would (LibererQuandInutilise: freed now unless interface references remain).
template <class K, class OC>
class TAssociationObjets : public TAssociationBase<K, TObjetInterfacable*, OC, TOrdreNaturel> {
    using Base = TAssociationBase<K, TObjetInterfacable*, OC, TOrdreNaturel>;

public:
    TAssociationObjets(bool AProprietaire, bool AAvecLookupInverse)
        : Base(nullptr, true, AProprietaire, AAvecLookupInverse) {}

protected:
    // The base's destruction would no longer reach this class's LibererValeur.
    ~TAssociationObjets() override { this->Vider(); }
    void LibererValeur(TObjetInterfacable*& AValeur) override {
        if (TObjetInterfacable* o = std::exchange(AValeur, nullptr))
            o->LibererQuandInutilise();
    }
};

using TAssociationCardinalObjet_BASE =
    TAssociationBase<uint32_t, TObjetInterfacable*, TOrdreNaturel, TOrdreNaturel>;
using TAssociationStringCardinal_BASE =
    TAssociationBase<std::string, uint32_t, TOrdreChaineOrdinale, TOrdreNaturel>;
using TAssociationStringObject_BASE =
    TAssociationBase<std::string, TObjetInterfacable*, TOrdreChaineOrdinale, TOrdreNaturel>;
using TAssociationCardinalDomaine_BASE =
    TAssociationBase<uint32_t, TypeDomaine, TOrdreNaturel, TOrdreDomaineChronologique>;

// Cardinal keys, object values.
class TAssociationCardinalObjet : public TAssociationObjets<uint32_t, TOrdreNaturel> {
public:
    using TAssociationObjets::TAssociationObjets;

protected:
    ~TAssociationCardinalObjet() override = default;
};

// String keys (ordinal order), Cardinal values; nothing owned.
class TAssociationStringCardinal : public TAssociationStringCardinal_BASE {
public:
    TAssociationStringCardinal(uint32_t AValeurNulle, bool AAvecLookupInverse)
        : TAssociationBase(AValeurNulle, true, false, AAvecLookupInverse) {}

protected:
    ~TAssociationStringCardinal() override = default;
};

// String keys (ordinal order), object values.
class TAssociationStringObject : public TAssociationObjets<std::string, TOrdreChaineOrdinale> {
public:
    using TAssociationObjets::TAssociationObjets;

protected:
    ~TAssociationStringObject() override = default;
};

// Cardinal keys, week-set values; the empty set is the null value. Removals may be queued and
// applied together.
class TAssociationCardinalDomaine : public TAssociationCardinalDomaine_BASE {
public:
    TAssociationCardinalDomaine() : TAssociationBase(TypeDomaine(), true, false, false) {}

    // The key's set becomes the union of its set (empty when absent) and ADomaine.
    void AjouterDomaine(uint32_t ACle, TypeDomaine ADomaine);
    // Takes ADomaine out of every set; the associations left empty are removed. Answers the
    // number of associations removed, queued removals included.
    int32_t EnleverDomaine(TypeDomaine ADomaine);
    // Queues the removal of the association (ACle, AValeur), or of every association of the key
    // for the empty set.
    void DiffererSuppression(uint32_t ACle, TypeDomaine AValeur);
    // Applies the queued removals in order and empties the queue; how many associations went.
    int32_t AppliquerSuppressions();
    // Every association in key order.
    std::vector<TypeCardinalDomaine> EnTableau() const;

    int32_t NbDifferes() const noexcept { return FNbDifferes; }
    void Vider() override;

protected:
    ~TAssociationCardinalDomaine() override = default;

private:
    std::vector<TAssoc> FDifferes;
    int32_t FNbDifferes = 0;
};

} // namespace qv
