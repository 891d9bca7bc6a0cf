// Arbitrary bytes on the road of a session request: the first byte chooses the entry (the whole
// body of "/appelfonction/", "/appelpolling/" or "/appeldeconnexion/", the encrypted "dataSec" of
// a fresh session's first request, the same as clear text the client would encrypt, or the
// decryption alone, checked against the one-step decryption and reading), the rest is the input.
// The session map is made once; the sessions of one input are freed after it.
// Nothing may come out of the map, and what decrypts is valid UTF-8 within the bound.
#include "CommunProduits/base/EncodageTexte.h"
#include "web-server/sessions/tests/SessionsEssai.h"

#include <cstdlib>

using namespace qv;
using namespace qv::essai;

namespace {

struct TEtat {
    TParametresSessionsHttp Parametres;
    TDictionnaireExtensions Extensions;
    TAiguilleurRequetesAjax* Aiguilleur;
    std::unique_ptr<TGestionnaireEssai> Gestionnaire;
    TEtat() {
        Parametres.ChiffrementAESCompressionJSONEnHttps = true;
        Parametres.TailleMaxDonneesDecompressees = 1 << 16;
        Aiguilleur = CreerObjet<TAiguilleurRequetesAjax>();
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Lire", [](TParametresHttpRequeteCP& p) {
            if (p.JSONParametres())
                p.JSONReponse().Ajouter("recu", p.JSONParametres()->Cloner());
        }));
        Gestionnaire = std::make_unique<TGestionnaireEssai>(Parametres, Creer<TListeJournauxHttp>(nullptr, "Fuzz"), &Extensions);
        Gestionnaire->SetAiguilleur(Aiguilleur);
        Gestionnaire->Activer();
    }
};

TPtrEchangeConnexion Echange(TRequeteEssai& ARequete, const std::string& ACorps) {
    ARequete.Verbe = plateforme::HttpVerbePOST;
    ARequete.Https = true;
    ARequete.Chemin = "/appelfonction/3/1/x";
    ARequete.CorpsTexte(ACorps);
    return ARequete.Creer();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static TEtat etat;
    if (ATaille == 0)
        return 0;
    const std::string texte(reinterpret_cast<const char*>(AData) + 1, ATaille - 1);
    TRequeteEssai requete;
    TGestionnaireEssai& g = *etat.Gestionnaire;
    switch (AData[0] % 6) {
    case 0: {
        auto e = Echange(requete, texte);
        g.AppelFonction(*e);
        break;
    }
    case 1: {
        auto e = Echange(requete, texte);
        g.AppelPolling(*e);
        break;
    }
    case 2:
    case 3: {
        TClientEssai c;
        auto depart = Echange(requete, "");
        if (!g.CreerSession(*depart, 3))
            std::abort();
        c.Session = g.NumerosSessions().front();
        std::string corps = c.Corps("Lire", "{}", 1, true);
        const std::string donnees = AData[0] % 6 == 2 ? texte : c.ChiffrerDonnees(texte, "", "");
        TJSONObject o;
        o.AjouterEntier("session", c.Session)
            .AjouterChaine("no", ChiffrerTexteEchange("1", "", "", false))
            .AjouterChaine("id", "Lire")
            .AjouterChaine("dataSec", donnees);
        auto e = Echange(requete, o.ToJSON());
        g.AppelFonction(*e);
        break;
    }
    case 5: {
        auto depart = Echange(requete, "");
        if (!g.CreerSession(*depart, 3))
            std::abort();
        auto e = Echange(requete, texte);
        g.DeconnecterSessionDeJSON(*e);
        break;
    }
    default: {
        std::string clair;
        const bool lu =
            DechiffrerTexteEchange(texte, "", "", true, etat.Parametres.TailleMaxDonneesDecompressees, clair);
        if (lu && (clair.size() > etat.Parametres.TailleMaxDonneesDecompressees || !EstUtf8Valide(clair)))
            std::abort();
        // Decrypted and read in one step (UTF-8 checked by the reader alone): the same object as
        // the two steps, or none when they give none.
        auto objet = DechiffrerObjetJsonEchange(texte, "", "", true, etat.Parametres.TailleMaxDonneesDecompressees, 16);
        auto attendu = lu ? LireObjetJsonEchange(clair, 16) : nullptr;
        if (static_cast<bool>(objet) != static_cast<bool>(attendu) ||
            (objet && plateforme::TexteJson(*objet) != plateforme::TexteJson(*attendu)))
            std::abort();
        break;
    }
    }
    g.DetruireToutesSessions();
    return 0;
}
