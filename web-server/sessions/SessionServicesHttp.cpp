#include "web-server/sessions/SessionServicesHttp.h"

#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/Exceptions.h"

#include <chrono>
#include <typeinfo>

namespace qv {

TRef<ICustomJournal> TListeJournauxHttp::GetJournal(const std::string& ANom) {
    const auto i = FJournaux.find(ANom);
    return i == FJournaux.end() ? TRef<ICustomJournal>() : i->second;
}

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

} // namespace qv
