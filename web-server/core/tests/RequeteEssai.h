#pragma once
// A request laid in a connection exchange as the HTTP service would lay it, for the tests of the
// layers that read it. The texts live in the builder, which must outlive the exchange's use.
#include "web-server/core/EchangeConnexionHttp.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv::essai {

struct TLiberateurEchange {
    void operator()(TEchangeConnexionHttp* e) const { e->Liberer(); }
};
using TPtrEchangeConnexion = std::unique_ptr<TEchangeConnexionHttp, TLiberateurEchange>;

class TRequeteEssai {
public:
    uint32_t Verbe = plateforme::HttpVerbeGET;
    std::string Chemin = "/";
    std::string Requete; // "?..." or empty
    std::string Hote = "127.0.0.1:8080";
    bool Https = false;
    std::string AdresseClient = "192.0.2.7";
    uint16_t PortClient = 50000;
    std::string AdresseLocale = "127.0.0.1";
    uint16_t PortLocal = 8080;
    std::map<uint32_t, std::string> Entetes;
    std::vector<std::pair<std::string, std::string>> EntetesInconnus;
    std::vector<uint8_t> Corps;

    TRequeteEssai& Entete(uint32_t AId, std::string AValeur) {
        Entetes[AId] = std::move(AValeur);
        return *this;
    }
    TRequeteEssai& Inconnu(std::string ANom, std::string AValeur) {
        EntetesInconnus.emplace_back(std::move(ANom), std::move(AValeur));
        return *this;
    }
    TRequeteEssai& CorpsTexte(const std::string& ATexte) {
        Corps.assign(ATexte.begin(), ATexte.end());
        return *this;
    }

    // A new exchange holding this request, its addresses read.
    TPtrEchangeConnexion Creer(std::string ARacine = {}, TRef<IGestionnaireErreurHttp> AGestionnaire = {}) {
        TPtrEchangeConnexion e(CreerObjet<TEchangeConnexionHttp>(std::move(ARacine), std::move(AGestionnaire)));
        Poser(*e);
        return e;
    }

    void Poser(TEchangeConnexionHttp& AEchange) {
        AEchange.DimensionnerTamponRequete(cTailleTamponRequeteHttp);
        auto* r = new (AEchange.TamponRequete()) plateforme::TRequeteHttp{};
        r->Verbe = Verbe;
        r->VersionMajeure = 1;
        r->VersionMineure = 1;
        r->Https = Https;
        r->UrlComplete = Garder((Https ? "https://" : "http://") + Hote + Chemin + Requete);
        r->Hote = Garder(Hote);
        r->Chemin = Garder(Chemin);
        r->Requete = Garder(Requete);
        for (const auto& [id, valeur] : Entetes)
            r->EntetesConnus[id] = Garder(valeur);
        FInconnus.clear();
        for (const auto& [nom, valeur] : EntetesInconnus)
            FInconnus.push_back({Garder(nom), Garder(valeur)});
        r->NbEntetesInconnus = static_cast<uint32_t>(FInconnus.size());
        r->EntetesInconnus = FInconnus.data();
        r->AdresseLocale = Adresse(AdresseLocale, PortLocal);
        r->AdresseDistante = Adresse(AdresseClient, PortClient);
        AEchange.CorpsRequete = Corps;
        AEchange.InitialiserAdresses();
    }

private:
    plateforme::TChaineHttp Garder(std::string ATexte) {
        FTextes.push_back(std::move(ATexte));
        return {static_cast<uint32_t>(FTextes.back().size()), FTextes.back().data()};
    }
    static plateforme::TAdresseHttp Adresse(const std::string& ATexte, uint16_t APort) {
        plateforme::TAdresseHttp a;
        TypeAdresseIp octets;
        if (!TryTexteEnAdresseIp(ATexte, octets))
            return a;
        a.Famille = octets.size() == 4 ? 4 : 6;
        a.Port = APort;
        std::copy(octets.begin(), octets.end(), a.Octets);
        return a;
    }
    std::deque<std::string> FTextes;
    std::vector<plateforme::TEnteteInconnuHttp> FInconnus;
};

} // namespace qv::essai
