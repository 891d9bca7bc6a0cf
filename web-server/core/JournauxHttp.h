#pragma once
// The life of every exchange reported as events (headers received, body received, response
// prepared) to a list of HTTP journals, which decide one by one whether they record an event. A
// failing journal never disturbs the exchange nor the other journals.
//
// Journals see no credentials: the header texts they are given mask Cookie, Set-Cookie and the
// authorisations, and a request body is copied into its event only when the publication asks
// for it (AvecCorpsRequetes), since bodies carry passwords and personal data.
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TEchangeConnexionHttp;
class TEchangeServeurHttp;

enum TypeGenreEvenementHttp : uint8_t {
    GEH_Activation,
    GEH_ErreurActivation,
    GEH_Desativation,
    GEH_LigneEnteteLue,
    GEH_EnteteRequete,
    GEH_DonneesRequete,
    GEH_Reponse,
};

class TEvenementHttp {
public:
    explicit TEvenementHttp(TypeGenreEvenementHttp aGenre) : FGenre(aGenre) {}
    virtual ~TEvenementHttp() = default;
    TypeGenreEvenementHttp Genre() const noexcept { return FGenre; }

private:
    TypeGenreEvenementHttp FGenre;
};

class TEvenementConnexion : public TEvenementHttp {
public:
    TEvenementConnexion(TypeGenreEvenementHttp aGenre, TEchangeConnexionHttp& AConnexion)
        : TEvenementHttp(aGenre), FConnexion(&AConnexion) {}
    TEchangeConnexionHttp& Connexion() const noexcept { return *FConnexion; }

private:
    TEchangeConnexionHttp* FConnexion;
};

class TReceptionEnteteRequeteHttp : public TEvenementConnexion {
public:
    explicit TReceptionEnteteRequeteHttp(TEchangeConnexionHttp& AConnexion)
        : TEvenementConnexion(GEH_EnteteRequete, AConnexion) {}
};

class TReceptionDonneesRequeteHttp : public TEvenementConnexion {
public:
    // The body is copied only with ACopierCorps; otherwise the event carries its length alone.
    TReceptionDonneesRequeteHttp(TEchangeConnexionHttp& AConnexion, bool ACopierCorps = false);
    const std::vector<uint8_t>& PostedDataBuffer() const noexcept { return FPostedDataBuffer; }
    size_t TailleCorps() const noexcept { return FTailleCorps; }

private:
    std::vector<uint8_t> FPostedDataBuffer;
    size_t FTailleCorps;
};

class TEnvoiReponseHttp : public TEvenementConnexion {
public:
    // AEntete: a header text ("Name: value" lines), kept with its credentials masked.
    TEnvoiReponseHttp(TEchangeConnexionHttp& AConnexion, std::string_view aEntete);
    const std::string& Entete() const noexcept { return FEntete; }

private:
    std::string FEntete;
};

// The value of the header lines that carry credentials (Cookie, Set-Cookie, Authorization,
// Proxy-Authorization, whatever their case) replaced by SValeurEnteteMasquee.
std::string MasquerSecretsEntetes(std::string_view AEntetes);

struct IJournalHttp : virtual ICustomJournal {
    QV_INTERFACE("{64A374E5-E620-4B6B-B958-8AFAE98E29A1}");
    virtual bool AccepteEvenement(const TEvenementHttp& aEvenement) = 0;
    virtual void EnregistrerEvenement(const TEvenementHttp& aEvenement) = 0;
};

class TGestionnaireJournauxHttp {
public:
    ~TGestionnaireJournauxHttp() { Vider(); }
    void AjouterJournal(TRef<IJournalHttp> aJournal) { FJournaux.push_back(std::move(aJournal)); }
    void Vider() { FJournaux.clear(); }
    size_t Count() const noexcept { return FJournaux.size(); }
    // Each enabled journal (level not 0) that accepts the event records it; an exception of one
    // journal is swallowed and the next one served. The event is freed in every case.
    void EnregistrerPuisLibererEvenement(TEvenementHttp* aEvenement);
    // Whether the connection server copies request bodies into their events; off by default.
    bool AvecCorpsRequetes = false;

private:
    std::vector<TRef<IJournalHttp>> FJournaux;
};

struct ITraceTriggerDocument : virtual IInterface {
    QV_INTERFACE("{67A2F73F-E47F-4E1F-B4E0-AB40E2823CE1}");
    virtual void TracerDeclenchement(const std::string& AEtape, TEchangeServeurHttp& AEchange) = 0;
};

} // namespace qv
