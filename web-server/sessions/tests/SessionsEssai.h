#pragma once
// What the tests of the session layer share: clocks the test moves, journals and a blacklist that
// remember, a session and a map of sessions of a test space, and a web client that writes and
// reads envelopes as the browser does.
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Compression.h"
#include "CommunProduits/security/CryptageInternet.h"
#include "CommunProduits/base/ObjetJSON.h"
#include "web-server/core/tests/RequeteEssai.h"
#include "web-server/sessions/DispatchRequetesAjax.h"
#include "web-server/sessions/EnveloppeEchange.h"
#include "web-server/sessions/SessionGestionnaireHttp.h"
#include "web-server/sessions/SessionHttp.h"
#include "web-server/sessions/SessionSecuriteHttp.h"

#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv::essai {

struct THorlogeEssai {
    int64_t Instant = 1800000000000; // 2027
    int64_t Compteur = 1000000;
    THorlogeSessionsHttp Horloge() {
        return {[this] { return Instant; }, [this] { return Compteur; }};
    }
    void Avancer(int64_t AMs) {
        Instant += AMs;
        Compteur += AMs;
    }
};

class TJournalEssai : public TImplemente<TObjetInterfacable, IAdministrationJournal> {
public:
    explicit TJournalEssai(std::string ANom = "Essai") : FNom(std::move(ANom)) {}
    std::string GetNom() override { return FNom; }
    std::string TypeMime() override { return "text/plain"; }
    std::vector<TypeInfosFichier> ListerFichiers() override { return {}; }
    std::string CheminFichier(std::string_view) override { return {}; }
    std::string NomFichierCourant() override { return {}; }
    void SupprimerFichier(std::string_view) override {}
    void SetTailleMaxMo(uint32_t) override {}
    bool GetOptionAdministration() override { return false; }
    void Tracer(std::string_view AChaine) override { Lignes.emplace_back(AChaine); }
    void TracerJSON(std::unique_ptr<TJSONObject> AObjet) override { Lignes.push_back(AObjet->ToJSON()); }
    void TracerFormat(std::string_view AFormat, std::initializer_list<TArgFormat>) override { Lignes.emplace_back(AFormat); }
    void Indenter() override {}
    void Desindenter() override {}
    uint8_t GetNiveau() override { return 1; }
    void Activer(uint8_t) override {}
    void SetEntete(const std::string&) override {}
    bool Contient(const std::string& ATexte) const {
        for (const auto& l : Lignes)
            if (l.find(ATexte) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> Lignes;

private:
    std::string FNom;
};

class TBlackListEssai : public TImplemente<TObjetInterfacable, IBlackListServeurHttp> {
public:
    int32_t DureeExpirationSession() override { return Duree; }
    bool QuarantaineIPSuspecteActive() override { return Quarantaine; }
    void SignalerEvenement(TEchangeConnexionHttp& AEchange, TypeEvenementAccesSurSite AEvenement) override {
        Evenements.push_back(AEvenement);
        Cles.push_back(AEchange.GetAdresseClientComplete());
        if (BloquerAuProchainEvenement)
            Bloque = true;
    }
    bool EstBloque(TEchangeConnexionHttp&) override { return Bloque; }
    std::string GetRapportXML() override { return {}; }
    bool GetFiltrageAdressesAutorisees() override { return false; }
    std::vector<std::string> GetAdressesAutorisees() override { return {}; }
    TRef<IAdministrationJournal> GetJournal() override { return {}; }
    int32_t Duree = 20;
    bool Quarantaine = false;
    bool Bloque = false;
    // The blacklist quarantines the client on the event it receives (a failed login).
    bool BloquerAuProchainEvenement = false;
    std::vector<TypeEvenementAccesSurSite> Evenements;
    std::vector<std::string> Cles;
};

// A request of the test space: its handler, by name.
class TRequeteEssai_ : public TImplemente<TObjetInterfacable, ICustomRequeteHttp> {
public:
    TRequeteEssai_(std::string ANom, std::function<void(TParametresHttpRequeteCP&)> AAction)
        : FNom(std::move(ANom)), FAction(std::move(AAction)) {}
    void Executer(TParametresHttpRequeteCP& AParametres) override { FAction(AParametres); }
    void TerminerExecution(TParametresHttpRequeteCP&) override { ++Terminees; }
    std::string GetNom() override { return FNom; }
    int Terminees = 0;

private:
    std::string FNom;
    std::function<void(TParametresHttpRequeteCP&)> FAction;
};

class TSessionEssai : public TSessionHttp {
public:
    using TSessionHttp::TSessionHttp;
    // Users: article n has Ident n + 1000 while n is in Articles.
    bool AvecTableUtilisateurs() override { return true; }
    uint32_t IdentDeUtilisateur(uint32_t ANumero) override { return ANumero ? ANumero + 1000 : 0; }
    uint32_t UtilisateurDeIdent(uint32_t AIdent) override {
        for (const auto& [article, ident] : Articles)
            if (ident == AIdent)
                return article;
        return 0;
    }
    std::map<uint32_t, uint32_t> Articles; // article -> Ident, after a reload
    // The space's serialiser, reduced to its cipher of article numbers.
    bool EchangerChiffreurSerialisation(TRef<IChiffreurNumeroArticle>& AChiffreur) override {
        std::swap(ChiffreurSerialisation, AChiffreur);
        return true;
    }
    void EntrerSessionUtilisateur(TBackupImpersonnalisationSessionHttp&) override { ++EntreesUtilisateur; }
    void SortirSessionUtilisateur(TBackupImpersonnalisationSessionHttp&) override { --EntreesUtilisateur; }
    TRef<IChiffreurNumeroArticle> ChiffreurSerialisation;
    int EntreesUtilisateur = 0;
    bool EstSignalementDu() override { return SignalementDu; }
    void RepondreNotificationsPolling(TParametresHttpRequeteCP& AParametres) override {
        AParametres.JSONSignatureReponse().Ajouter("notifications", std::make_unique<plateforme::TNombreJson>(int64_t{3}));
    }
    bool AccepteConnexionAuto() override { return AccepteAuto; }
    bool AccepteConnexionAppliMobile() override { return AccepteMobile; }
    std::string GetJetonConnexionAuto(bool) override { return "jeton-auto"; }
    TInfoTokenAuth DecoderJetonSAV(const std::string& ATexte) override {
        return ATexte == "sav-ok" ? TInfoTokenAuth{"SAV1", 1, 42} : TInfoTokenAuth{};
    }
    std::string GetNomEspace() const override { return "Essai"; }
    uint8_t GetGenreEspace() const override { return 3; }
    bool ChangementEtat(TAiguilleurRequetesAjax* AAiguilleur, TypeEtatModeExclusifHttp AEtat) override {
        return TSessionHttp::ChangementEtat(AAiguilleur, AEtat) && !RefuserChangement;
    }
    TypeEtatUpload UploadFichier(TEchangeConnexionHttp&, TypeInfosUploadFile& AInfos, plateforme::TObjetJson&) override {
        Recu.insert(Recu.end(), AInfos.Contenu.begin(), AInfos.Contenu.end());
        if (RefuserUpload)
            return TEU_Erreur;
        return AInfos.EndFlux + 1 >= AInfos.LengthFlux ? TEU_Reussi : TEU_EnCours;
    }
    int64_t DureeMaxRequete() const override { return DureeMax; }
    std::string StrDureeMaxRequete() const override { return std::to_string(DureeMax) + " ms"; }
    int64_t DureeMax = 0;
    std::vector<uint8_t> Recu;
    bool RefuserUpload = false;
    bool SignalementDu = true;
    bool RefuserChangement = false;
    bool AccepteAuto = true;
    bool AccepteMobile = true;
};

class TNotificateurModeExclusifEssai
    : public TImplemente<TObjetInterfacable, INotificateurEventsModeExclusifServeurEspaces> {
public:
    bool EstEnModeExclusif() override { return Exclusif; }
    bool EstBaseRechargee() override { return Recharge; }
    bool Exclusif = false;
    bool Recharge = false;
};

class TGestionnaireEssai : public TGestionnaireSessionsHttp {
public:
    using TGestionnaireSessionsHttp::TGestionnaireSessionsHttp;
    TRef<IDechiffreurCleSessionsHttp> Cle;
    int AiguilleursCrees = 0;

protected:
    TAiguilleurRequetesAjax* CreerAiguilleur(TBaseXi*) override {
        ++AiguilleursCrees;
        return CreerObjet<TAiguilleurRequetesAjax>();
    }
    TSessionHttp* CreerSessionHttp(TEchangeConnexionHttp& AEchange, uint32_t ANumero, uint8_t) override {
        auto* s = CreerObjet<TSessionEssai>(ANumero, uint8_t{1}, emeh_Normal, uint16_t{0}, ListeJournaux(),
                                            ExtensionsServeur(), Parametres());
        s->ObjetsParClasse().EnregistrerObjet(new TSecuriteSessionHttp(*s, AEchange, "", Cle), true);
        return s;
    }
};

// The browser's side of the envelopes of one session.
struct TClientEssai {
    uint32_t Session = 0;
    std::string Cle;     // empty until authenticated
    std::string Vecteur; // empty before the first answer
    int32_t Ordre = 0;
    int32_t OrdrePolling = -1;
    bool Compression = true;

    // Requests: the hexadecimal of the UTF-8 text, raw-deflated, then AES.
    std::string ChiffrerDonnees(const std::string& AJson, const std::string& ACle, const std::string& AVecteur) const {
        if (!Compression)
            return ChiffrerTexteEchange(AJson, ACle, AVecteur, false);
        const std::string hexa = OctetsVersHexa(std::span<const uint8_t>(
            reinterpret_cast<const uint8_t*>(AJson.data()), AJson.size()));
        return ChiffrerTexteEchange(hexa, ACle, AVecteur, true);
    }
    std::string Corps(const std::string& AId, const std::string& ADonnees, int32_t AOrdre, bool APremiere = false,
                      const std::string& AExtra = "") const {
        TJSONObject o;
        o.AjouterEntier("session", Session)
            .AjouterChaine("no", ChiffrerTexteEchange(std::to_string(AOrdre), Cle, Vecteur, false))
            .AjouterChaine("id", AId)
            .AjouterChaine("dataSec", ChiffrerDonnees(ADonnees, APremiere ? "" : Cle, APremiere ? "" : Vecteur));
        std::string t = o.ToJSON();
        if (!AExtra.empty())
            t.insert(t.size() - 1, "," + AExtra);
        return t;
    }
    // The answer's order number and root, read with the key given.
    bool LireReponse(const std::string& ATexte, const std::string& ACle, int32_t& AOrdre, std::string& ARacine) const {
        auto o = LireObjetJsonEchange(ATexte, 64);
        if (!o)
            return false;
        std::string no;
        if (!DechiffrerTexteEchange(TexteMembre(*o, "no"), ACle, Vecteur, false, 64, no))
            return false;
        int64_t n = 0;
        const auto [fin, err] = std::from_chars(no.data(), no.data() + no.size(), n);
        if (err != std::errc() || fin != no.data() + no.size())
            return false;
        AOrdre = static_cast<int32_t>(n);
        const std::string chiffre = TexteMembre(*o, "dataSec");
        ARacine.clear();
        if (chiffre.empty())
            return true;
        std::vector<uint8_t> octets;
        if (!TryHexaVersOctets(chiffre, octets))
            return false;
        // Answers are raw-deflated UTF-8: decrypt without the client's inner hexadecimal step.
        std::string clair = TCryptageInternet::TryFluxDecrypteString(chiffre, ACle, Vecteur, false);
        std::vector<uint8_t> brut(clair.begin(), clair.end());
        if (Compression)
            DecompresserOctets(brut, fcDeflateBrut);
        ARacine.assign(brut.begin(), brut.end());
        return true;
    }
};

// Gives a session alone its security object (its AES key among others), made from a bare exchange.
inline TSecuriteSessionHttp& AjouterSecuriteEssai(TSessionHttp& ASession) {
    TRequeteEssai r;
    TPtrEchangeConnexion e = r.Creer();
    auto* securite = new TSecuriteSessionHttp(ASession, *e, "", {});
    ASession.ObjetsParClasse().EnregistrerObjet(securite, true);
    return *securite;
}

} // namespace qv::essai
