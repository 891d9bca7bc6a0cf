#pragma once
// A stored base seen as a file, as its formatters see it: a name, an extension and the network file
// through which it is read and written. The base file object implements it and adds its own
// operations (opening, reading, writing, commands) to the same interface.
#include "CommunProduits/base/EnumerationsSysteme.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Resultat.h"
#include "CommunProduits/data/CommandeSerialisee.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace qv {

class TFichierReseau;
class TCustomZezDonnee;
class TZezBase;
struct IFormatter;
struct IProgression;

// Receives the class names of the tables as a reading meets them.
using TRecepteurTraceZez = std::function<void(const std::string&)>;

struct IFichierZezBase : virtual IInterface {
    QV_INTERFACE("{2383A4CD-9EA5-4F6E-8BBD-B02975A063AF}");
    // With its dot (".zz"); empty for none.
    virtual std::string GetExtension() = 0;
    // The full file name.
    virtual std::string GetNomFichier() = 0;
    // The open network file; null when the file is closed. The base file owns it.
    virtual TFichierReseau* GetFichierReseau() = 0;

    // What the stored base asks of its file object. The base file object gives them; the defaults
    // do nothing, so that the formatters' stand-ins need not.
    virtual void SetNomFichier(const std::string& ANomFichier) { (void)ANomFichier; }
    virtual void SetExtension(const std::string& AExtension) { (void)AExtension; }
    // The customisation's save observer.
    virtual void SetObservateur(IInterface* AObservateur) { (void)AObservateur; }
    // Registers a stored element of the base.
    virtual void AjouterZezDonnee(TCustomZezDonnee* AZezDonnee) { (void)AZezDonnee; }
    // Commands were appended since the last flush.
    virtual bool CommandesEnAttente() { return false; }
    virtual void ViderTampons() {}

    // The rest of the base file's operations; the defaults answer as a closed, empty file.
    // With APrendreExtension the name's own extension, when it has one, becomes the extension.
    virtual TRef<IResultat> SetNomFichier(const std::string& ANomFichier, bool APrendreExtension) {
        (void)APrendreExtension;
        SetNomFichier(ANomFichier);
        return {};
    }
    virtual bool EstOuvert() { return false; }
    virtual bool Existe() { return false; }
    virtual bool Supprimer() { return true; }
    virtual void SetFichierReseau(TFichierReseau* AFichierReseau) { (void)AFichierReseau; }
    virtual TZezBase* GetZezBase() { return nullptr; }
    virtual TRef<IResultat> ViderFichier(const std::string& ANomFichier) {
        (void)ANomFichier;
        return {};
    }
    virtual TRef<IResultat> CopierVers(const std::string& ANomFichier, bool ADepuisDisque) {
        (void)ANomFichier, (void)ADepuisDisque;
        return {};
    }
    virtual void EcrireDans(IFormatter& ACible, bool ADimensionne) { (void)ACible, (void)ADimensionne; }
    virtual TRef<IResultat> Creer(TypeModeOuvertureFichier AMode) {
        (void)AMode;
        return {};
    }
    virtual TRef<IResultat> Ouvrir(TypeModeOuvertureFichier AMode, bool AReessayer) {
        (void)AMode, (void)AReessayer;
        return {};
    }
    virtual void Fermer() {}
    virtual int32_t Taille() { return 0; }
    virtual int32_t ValeurFormatEcriture() { return 0; }
    virtual void Rouvrir(bool AAutorise) { (void)AAutorise; }
    virtual TRef<IResultat> EcrireCommandes(std::span<const TypeCommandeSerialisee> ACommandes) {
        (void)ACommandes;
        return {};
    }
    virtual TRef<IResultat> Lire(uint8_t AModeRenouvellement, const TRecepteurTraceZez& ATrace,
                                 IProgression* AProgression) {
        (void)AModeRenouvellement, (void)ATrace, (void)AProgression;
        return {};
    }
    // ACible null: the base file itself is rewritten.
    virtual TRef<IResultat> Ecrire(IFormatter* ACible, uint8_t AModeCle, double ADate, bool ACibleBinaire,
                                   bool ANotifierAvant, bool ANotifierApres, IProgression* AProgression,
                                   bool AReessayer) {
        (void)ACible, (void)AModeCle, (void)ADate, (void)ACibleBinaire, (void)ANotifierAvant,
            (void)ANotifierApres, (void)AProgression, (void)AReessayer;
        return {};
    }
    // Exchanges the places of two registered tables; gives the table named ANom1.
    virtual TCustomZezDonnee* EchangerZezDonnees(const std::string& ANom1, const std::string& ANom2) {
        (void)ANom1, (void)ANom2;
        return nullptr;
    }
    virtual TRef<IInterface> GetObservateur() { return {}; }
    // After a reading of a copy of the own file (the file opened and locked for the base): the
    // incomplete last command block that the reading met goes from the own file, when it is open
    // for writing, so that the next commands follow the last complete one.
    virtual void CouperCommandeIncomplete() {}
};

// What the save observer of a base file receives: the whole content of the file, and the bytes of
// the commands appended to it with the file's stream.
struct IObservateurSauvegardeZezBase : virtual IInterface {
    QV_INTERFACE("{6B0E2A61-4C3F-4F0B-9D8E-2F61A7C4B5D3}");
    virtual void RecevoirImage(std::span<const uint8_t> AImage) = 0;
    virtual void RecevoirCommandes(std::span<const uint8_t> ACommandes, IFormatter& AFichier) = 0;

protected:
    ~IObservateurSauvegardeZezBase() override = default;
};

// Through which the owner of a base reports a failed lock of a base file (the server application
// implements it and gives its operations).
struct IGestionResultatVerrouillageFichier : virtual IInterface {
    QV_INTERFACE("{07A57DA9-114D-4937-9740-AE1461CDF69C}");
    // An opening of AFichier in AMode failed; ASuivant is the mode tried next (GOF_Aucun after the
    // last).
    virtual void SurEchecOuverture(IFichierZezBase& AFichier, TypeModeOuvertureFichier AMode,
                                   TypeModeOuvertureFichier ASuivant) {
        (void)AFichier, (void)AMode, (void)ASuivant;
    }
    virtual void SurSuccesOuverture(IFichierZezBase& AFichier, TypeModeOuvertureFichier AMode) {
        (void)AFichier, (void)AMode;
    }
};

} // namespace qv
