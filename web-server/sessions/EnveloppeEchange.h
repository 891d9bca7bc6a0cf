#pragma once
// The envelope of the session routes: the request as the web client posts it ({"session", "no",
// "id", "dataSec", "dataNonSec", "echecReseau"}) and the encryption of its texts, AES-128-CBC
// under MD5-derived keys, in upper-case hexadecimal, raw-deflated where the mode asks.
//
// Everything here reads text from browsers: nothing raises on bad input. A text that does not
// decrypt, for whatever reason (hexadecimal, padding, inflate, size, UTF-8), gives the same
// "no data" answer.
#include "web-server/core/ErreursRequeteHttp.h"
#include "web-server/sessions/SessionServicesHttp.h"

#include "platform/json/Json.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

// Upper-case hexadecimal of the AES encryption of the text's UTF-8 bytes, raw-deflated first when
// asked. An empty key is the MD5 of nothing; an empty IV is 16 zero bytes.
std::string ChiffrerTexteEchange(std::string_view ATexte, std::string_view ACle, std::string_view AVecteur,
                                 bool ACompression);
// The reverse; with decompression the inflated bytes are themselves the hexadecimal of the UTF-8
// text, as the web client writes them. False, AClair empty, for anything that does not give
// valid UTF-8 within ATailleMax bytes.
bool DechiffrerTexteEchange(std::string_view AChiffre, std::string_view ACle, std::string_view AVecteur,
                            bool ADecompression, size_t ATailleMax, std::string& AClair);

// A JSON object of text from outside, nesting bounded; null for anything else.
std::unique_ptr<plateforme::TObjetJson> LireObjetJsonEchange(std::string_view ATexte, size_t AProfondeurMax);
// DechiffrerTexteEchange then LireObjetJsonEchange, the text checked for UTF-8 once (by the
// reader); null for anything either refuses.
std::unique_ptr<plateforme::TObjetJson> DechiffrerObjetJsonEchange(std::string_view AChiffre, std::string_view ACle,
                                                                   std::string_view AVecteur, bool ADecompression,
                                                                   size_t ATailleMax, size_t AProfondeurMax);

// Small typed readers of members; absent or of another type: the neutral value.
const plateforme::TObjetJson* ObjetMembre(const plateforme::TObjetJson& AObjet, std::string_view ANom);
std::string TexteMembre(const plateforme::TObjetJson& AObjet, std::string_view ANom);
bool BooleenMembre(const plateforme::TObjetJson& AObjet, std::string_view ANom, bool* APresent = nullptr);
// A whole number in the range, else false.
bool EntierMembre(const plateforme::TObjetJson& AObjet, std::string_view ANom, int64_t& AValeur);

// The parsed request envelope; owns its JSON.
class TParametresAppelFonction {
public:
    explicit TParametresAppelFonction(std::unique_ptr<plateforme::TObjetJson> ARacine);
    // Null when the body is not a JSON object.
    static std::unique_ptr<TParametresAppelFonction> Lire(std::string_view ACorps, size_t AProfondeurMax);

    uint32_t NumeroSession = 0;
    std::string NumeroOrdreChiffre;
    std::string NomFonction;

    const plateforme::TObjetJson& JSONRacineParametres() const noexcept { return *FRacine; }
    // The request's data: "dataSec" itself in plain mode, else what was decrypted; null when none.
    const plateforme::TObjetJson* JSONDonnees() const noexcept;
    // Once set (even to null) the data are only what was decrypted: an object "dataSec" sent in
    // clear to an encrypting session is not taken.
    void SetJSONDonnees(std::unique_ptr<plateforme::TObjetJson> ADonnees) {
        FDonnees = std::move(ADonnees);
        FDonneesDechiffrees = true;
    }
    // "dataSec" as text (the encrypted form); empty when it is not a text.
    std::string DonneesChiffrees() const { return TexteMembre(*FRacine, "dataSec"); }
    const plateforme::TObjetJson* JSONFichiers() const noexcept { return ObjetMembre(*FRacine, "dataNonSec"); }
    bool EchecReseau() const { return BooleenMembre(*FRacine, "echecReseau"); }

    TypeHttpErreurRequete CodeErreur = HttpErreurRequete_Aucune;
    bool SessionExpiree = false;
    TypeEvenementAccesSurSite EvenementAcces = E_A_Aucun;
    bool CAS = false;
    std::string IdentifiantCAS;

private:
    std::unique_ptr<plateforme::TObjetJson> FRacine;
    std::unique_ptr<plateforme::TObjetJson> FDonnees;
    bool FDonneesDechiffrees = false;
};

} // namespace qv
