#include "web-server/sessions/SessionServicesHttp.h"

#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/Exceptions.h"

#include "CommunProduits/base/ObjetJSON.h"

#include <chrono>
#include <ctime>
#include <typeinfo>

namespace qv {


THorlogeSessionsHttp THorlogeSessionsHttp::Systeme() {
    return {[] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                    .count();
            },
            [] { return LireCompteurMillisecondes(); }};
}

std::string NomClasseErreur(const std::exception& AErreur) {
    if (const auto* e = dynamic_cast<const Exception*>(&AErreur))
        return e->NomClasse();
    return typeid(AErreur).name();
}

void JournaliserExceptionSession(ICustomJournal* AJournal, const char* AMessage, const std::exception& AErreur,
                                 uint32_t ASession, const std::string& ARequete) {
    if (!AJournal)
        return;
    auto o = std::make_unique<TJSONObject>();
    o->AjouterChaine("message", AMessage);
    if (ASession)
        o->AjouterEntier("session", ASession);
    if (!ARequete.empty())
        o->AjouterChaine("requete", ARequete);
    o->AjouterChaine("classException", NomClasseErreur(AErreur)).AjouterChaine("messageException", AErreur.what());
    AJournal->TracerJSON(std::move(o));
}

std::string FormaterInstantLocal(int64_t AInstant, const char* AFormat) {
    const time_t secondes = static_cast<time_t>(AInstant / 1000);
    struct tm t {};
    localtime_r(&secondes, &t);
    char tampon[64];
    const size_t n = std::strftime(tampon, sizeof tampon, AFormat, &t);
    return std::string(tampon, n);
}

} // namespace qv
