#pragma once
// The reaction to the data server's answer when the web server logs in to it (or to a secondary
// server): the login managers raise TEvenementReponseLoginClient on the application's event
// manager, and every live TGestionReponseLogin receives it. The application creates one
// descendant per kind of server; they decide what the answer means.
#include "CommunProduits/base/GestionGlobaleEvenements.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/communication/StatutConnexion.h"

#include <cstdint>
#include <string>

namespace qv {

// The data server's outcome of a login; it crosses to the peer, so each value keeps its ordinal
// (7, 8, 9 and 12 are not used).
enum TypeResultatReponseLogin : uint8_t {
    RRL_LoginOk = 0,
    RRL_LoginInconnu = 1,
    RRL_MotDePasseIncorrect = 2,
    RRL_DroitsInsuffisants = 3,
    RRL_GroupeInconnu = 4,
    RRL_DemandeIncompatibleAvecGroupe = 5,
    RRL_LimiteAtteinte = 6,
    RRL_ConnexionRefusee = 10,
    RRL_GenreClientNonAutorise = 11,
    RRL_ErreurCas = 13,
    RRL_UtilisateurNonRapproche = 14,
    RRL_TokenAuthExpire = 15,
    RRL_ClientEnAvance = 16,
    RRL_AnnulationUtilisateur = 17,
    RRL_UtilisateurDesactive = 18
};

// The user's kind and identifier, the access asked for and granted, whether it was downgraded to
// consultation, the outcome and its message.
struct TEvenementReponseLoginClient {
    using Invocateur = TInvocateurMultiple<uint8_t, uint32_t, TypeStatutConnexion, TypeStatutConnexion, bool,
                                           TypeResultatReponseLogin, const std::string&>;
};

struct IGestionReponseLogin : virtual IInterface {
    QV_INTERFACE("{2522D93A-E12C-46FE-935D-43C748058A82}");
    virtual void SurReponseLogin(uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur,
                                 TypeStatutConnexion AStatutDemande, TypeStatutConnexion AStatutObtenu,
                                 bool ARetrogradeEnConsult, TypeResultatReponseLogin AResultat,
                                 const std::string& AMessage) = 0;
};

// Subscribed to TEvenementReponseLoginClient from the end of its construction to the start of its
// destruction.
class TGestionReponseLogin : public TImplemente<TObjetInterfacable, IGestionReponseLogin> {
public:
    // AEvenements: the application's event manager; ACompagnon: kept for the descendants.
    TGestionReponseLogin(TRef<IGestionGlobaleEvenements> AEvenements, TRef<IInterface> ACompagnon);

protected:
    ~TGestionReponseLogin() override;
    IInterface* Compagnon() const noexcept { return FCompagnon.Get(); }

private:
    static void Relayer(void* AObjet, uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur,
                        TypeStatutConnexion AStatutDemande, TypeStatutConnexion AStatutObtenu,
                        bool ARetrogradeEnConsult, TypeResultatReponseLogin AResultat, const std::string& AMessage);
    TEvenementReponseLoginClient::Invocateur::TCallback Abonnement();

    TRef<IGestionGlobaleEvenements> FEvenements;
    TRef<IInterface> FCompagnon;
};

} // namespace qv
