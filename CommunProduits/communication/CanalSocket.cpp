#include "CommunProduits/communication/CanalSocket.h"

#include "CommunProduits/base/ServicesApplication.h"

#include <climits>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv {

TCanalSocket::TCanalSocket(int AFd, TInterlocuteur& AInterlocuteur)
    : TImplemente(true), FFd(AFd), FInterlocuteur(&AInterlocuteur) {}

TCanalSocket::~TCanalSocket() {
    Fermer();
}

void TCanalSocket::Fermer() {
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
}

void TCanalSocket::TraiterMessage(IIntermediaire*, const TGuid& AIdSource, const TGuid& AIdCible, int32_t AIdEchange,
                                  uint32_t AAutorisations, std::span<const uint8_t> ADonnees) {
    if (AAutorisations & aiRebond) {
        FInterlocuteur->TraiterMessage(this, AIdCible, AIdSource, AIdEchange, AAutorisations & ~aiRebond, ADonnees);
        return;
    }
    if (FFd < 0)
        throw Exception(SCanalFerme);
    std::vector<uint8_t> trame(44 + ADonnees.size());
    AIdSource.VersOctets(trame.data());
    AIdCible.VersOctets(trame.data() + 16);
    int32_t longueur = static_cast<int32_t>(ADonnees.size());
    std::memcpy(trame.data() + 32, &AIdEchange, 4);
    std::memcpy(trame.data() + 36, &AAutorisations, 4);
    std::memcpy(trame.data() + 40, &longueur, 4);
    if (!ADonnees.empty())
        std::memcpy(trame.data() + 44, ADonnees.data(), ADonnees.size());
    size_t ecrit = 0;
    while (ecrit < trame.size()) {
        ssize_t n = ::send(FFd, trame.data() + ecrit, trame.size() - ecrit, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Fermer();
            throw Exception(SCanalFerme);
        }
        ecrit += static_cast<size_t>(n);
    }
}

void TCanalSocket::FermerSurErreur() {
    Fermer();
    IGestionnaireReponsesServicesInvocables& reponses = FInterlocuteur->GetGestionnaireReponses();
    if (!reponses.AucuneReponseEnAttente())
        reponses.Interrompre(0, true, SCanalFerme);
}

bool TCanalSocket::LireExactement(void* ABuffer, size_t ATaille) {
    auto* p = static_cast<uint8_t*>(ABuffer);
    while (ATaille > 0) {
        ssize_t n = ::recv(FFd, p, ATaille, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        ATaille -= static_cast<size_t>(n);
    }
    return true;
}

bool TCanalSocket::Pomper(int32_t AAttenteMs) {
    while (FFd >= 0) {
        pollfd pfd{FFd, POLLIN, 0};
        int r = ::poll(&pfd, 1, AAttenteMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            return true;
        uint8_t entete[44];
        if (r < 0 || !LireExactement(entete, sizeof entete)) {
            FermerSurErreur();
            return false;
        }
        int32_t echange, longueur;
        uint32_t autorisations;
        std::memcpy(&echange, entete + 32, 4);
        std::memcpy(&autorisations, entete + 36, 4);
        std::memcpy(&longueur, entete + 40, 4);
        // A length read from the other process: checked before anything is allocated.
        if (longueur < 0 || longueur > TailleMaximaleDonnees) {
            FermerSurErreur();
            return false;
        }
        std::vector<uint8_t> donnees(static_cast<size_t>(longueur));
        if (!LireExactement(donnees.data(), donnees.size())) {
            FermerSurErreur();
            return false;
        }
        TRef<TCanalSocket> garde(this);
        try {
            FInterlocuteur->TraiterMessage(this, TGuid::DepuisOctets(entete), TGuid::DepuisOctets(entete + 16), echange,
                                           autorisations, donnees);
        } catch (const Exception&) {
            // A message the peer refuses (malformed, no route back) is dropped; the channel goes on.
        }
        AAttenteMs = 0; // the frames already there, then back to the caller
    }
    return false;
}

void TAttenteCanalSocket::EvaluerAttente(bool& AAttendre, bool& AVerifier) {
    const bool fait = TServicesApplication::Invoquer(dsiIdle);
    AVerifier = fait;
    AAttendre = fait;
}

bool TAttenteCanalSocket::BloquerSurEvenement(int64_t ADelai) {
    const int32_t attente = ADelai < 0 || ADelai > INT_MAX ? -1 : static_cast<int32_t>(ADelai);
    const bool ouvert = FCanal->EstOuvert();
    if (ouvert)
        FCanal->Pomper(attente);
    else
        TAttenteBloquante::BloquerSurEvenement(ADelai);
    return ouvert;
}

} // namespace qv
