#pragma once
// The stored side of a base's parameter blocks and of its notification channel.
//
// TZezParametresBase is the stored form of one in-memory block: the block asks it whether it may
// change and reports each change through it (IPersistanceParametresBase); the block's own classes
// write and read its data in the PARAM section with the framing given here (its name, then its
// values with check values between them):
//
//   stocke->EcrireNomParametres(f);  stocke->EcrireCanari(f);  bloc->EcrireValeurs(f); ...
//   stocke->VerifierNomParametres(f); stocke->VerifierCanari(f); bloc->LireValeurs(f); ...
//
// TZezDonneeParametresBase ("PARAMBASE") holds every stored block of a base by name;
// TZezDonneeNotification ("NOTIFICATIONS") is the element that notification commands name. Neither
// has a data block of its own. Used by the thread that owns the base.
#include "CommunProduits/data/DictionnaireConvertisseurs.h"
#include "CommunProduits/data/ParametresBase.h"
#include "CommunProduits/data/ZezXi.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace qv {

class TZezBase;
class TBaseXi;

inline constexpr uint32_t CCanariParametresBase = 0xffefcdab;
inline constexpr const char* CNomZezDonneeParametresBase = "PARAMBASE";
inline constexpr const char* CNomZezDonneeNotification = "NOTIFICATIONS";
inline constexpr const char* SNomParametresIncorrect = "Nom de paramètres de base incorrect (décalage ?)";
inline constexpr const char* SCanariParametresNonVerifie = "Canary non vérifié (décalage ?)";

// What a stored base does with the reported changes of its parameter blocks (the transactional
// base implements it: a command in the programs that record changes, nothing otherwise).
struct IGestionZezModifParametreBase : virtual IInterface {
    QV_INTERFACE("{F3CFB414-BA89-4C0E-84D2-4A1BF1FAA7A9}");
    virtual void SignalerModificationParametre(const std::string& ANomParametres, uint32_t ANumero,
                                               std::span<const TRef<ICustomParametre>> AValeurs,
                                               bool AForcer) = 0;

protected:
    ~IGestionZezModifParametreBase() override = default;
};

class TZezParametresBase : public TImplemente<TObjetInterfacable, IPersistanceParametresBase> {
public:
    // Takes the base's current converters. Unless the base is detached, AParametres gets this object
    // as its persistence and the base (when it offers IBaseTrans) as its transaction access.
    TZezParametresBase(TZezBase* AZezBase, std::string ANomParametres, TParametresBase* AParametres);

    const std::string& NomParametres() const noexcept { return FNomParametres; }
    TZezBase* ZezBase() const noexcept { return FZezBase; }
    TParametresBase* Parametres() const noexcept { return FParametres.Get(); }
    TDictionnaireConvertisseurs* Convertisseurs() const noexcept { return FConvertisseurs; }
    // Undoes the block's links (as the destruction does); its owner calls it when it lets the
    // stored block go, since the block holds a reference to it meanwhile.
    void Detacher();

    // Reads a name: EExceptionLectureFichier SNomParametresIncorrect unless it is NomParametres
    // (case ignored).
    virtual void VerifierNomParametres(IFormatter& AFormateur);
    virtual void EcrireNomParametres(IFormatter& AFormateur);
    static void EcrireCanari(IFormatter& AFormateur);
    // EExceptionLectureFichier SCanariParametresNonVerifie unless the value read is the check value.
    static void VerifierCanari(IFormatter& AFormateur);

    // ---- IPersistanceParametresBase ----
    // To the base's IGestionZezModifParametreBase (EInvalidCast when it has none); nothing without
    // a base.
    void SignalerModification(uint32_t ANumero, std::span<const TRef<ICustomParametre>> AValeurs,
                              bool AForcer) override;
    // True without a base; else exactly when the base's modifications are not controlled, and then,
    // outside a reading, the base's work session is opened.
    bool AutoriserModification() override;
    uint32_t GetNumeroBase() override;
    std::string GetNomFichierBase() override;
    bool EstBaseChargee() override;

protected:
    ~TZezParametresBase() override;

private:
    bool Lie() const noexcept;

    std::string FNomParametres;
    TZezBase* FZezBase;
    TRef<TParametresBase> FParametres; // a reference, so that Detacher always reaches a live block
    TDictionnaireConvertisseurs* FConvertisseurs;
    bool FDetache = false;
};

// The stored blocks of a base by exact name; letting the dictionary go lets them go.
class TDictionnaireZezParametresBase {
public:
    TDictionnaireZezParametresBase() = default;
    ~TDictionnaireZezParametresBase();
    TDictionnaireZezParametresBase(const TDictionnaireZezParametresBase&) = delete;
    TDictionnaireZezParametresBase& operator=(const TDictionnaireZezParametresBase&) = delete;

    // EListError SDoublonsNonAutorises for a name already there.
    void Ajouter(TZezParametresBase* AParametres);
    TZezParametresBase* Chercher(const std::string& ANom) const;
    // Undoes the links of every block (the blocks stay in the dictionary).
    void DetacherTout();
    size_t Nombre() const noexcept { return FParametres.size(); }

private:
    std::map<std::string, TRef<TZezParametresBase>> FParametres;
};

// The stored element "PARAMBASE".
class TZezDonneeParametresBase : public TCustomZezDonnee {
    QV_CLASSE_SERIALISABLE(TZezDonneeParametresBase, TCustomZezDonnee)
public:
    explicit TZezDonneeParametresBase(TZezBase* AZezBase)
        : TCustomZezDonnee(AZezBase, CNomZezDonneeParametresBase) {}

    // The base lets the element go: the in-memory blocks lose their links to the stored ones.
    void Detacher() override;
    // Nothing for null.
    void AjouterParametres(TZezParametresBase* AParametres);
    TDictionnaireZezParametresBase& Dictionnaire() noexcept { return FDictionnaire; }
    // The change numbered ANumero, received for the block named ANomParametres (exact name), applied
    // to its in-memory block; a block the base does not have is ignored.
    void AppliquerModificationParametre(const std::string& ANomParametres, uint32_t ANumero,
                                        const TDictionnaireParametres& AValeurs);
    // "MP" (CommandesModification.cpp).
    TRef<IResultat> ExecuterCommande(TCommandeModification* ACommande) override;

    // No data block of its own.
    TRef<IResultat> LireEntete(IFormatter&) override { return {}; }
    TRef<IResultat> LireDonnees(IFormatter&, TypeClasseFormatSerialisation) override { return {}; }
    TRef<IResultat> EcrireEntete(IFormatter&) override { return {}; }
    TRef<IResultat> EcrireDonnees(IFormatter&, TypeClasseFormatSerialisation) override { return {}; }

protected:
    ~TZezDonneeParametresBase() override = default;

private:
    TDictionnaireZezParametresBase FDictionnaire;
};

// The stored element "NOTIFICATIONS": notification commands name it and are executed with the
// in-memory base's current peer.
class TZezDonneeNotification : public TCustomZezDonnee {
    QV_CLASSE_SERIALISABLE(TZezDonneeNotification, TCustomZezDonnee)
public:
    TZezDonneeNotification(TZezBase* AZezBase, TBaseXi* ABaseXi)
        : TCustomZezDonnee(AZezBase, CNomZezDonneeNotification), FBaseXi(ABaseXi) {}

    TBaseXi* BaseXi() const noexcept { return FBaseXi; }
    // "NO", with the in-memory base's current peer (CommandesModification.cpp).
    TRef<IResultat> ExecuterCommande(TCommandeModification* ACommande) override;

    TRef<IResultat> LireEntete(IFormatter&) override { return {}; }
    TRef<IResultat> LireDonnees(IFormatter&, TypeClasseFormatSerialisation) override { return {}; }
    TRef<IResultat> EcrireEntete(IFormatter&) override { return {}; }
    TRef<IResultat> EcrireDonnees(IFormatter&, TypeClasseFormatSerialisation) override { return {}; }

protected:
    ~TZezDonneeNotification() override = default;

private:
    TBaseXi* FBaseXi; // the in-memory base outlives its stored elements
};

} // namespace qv
