// Arbitrary bytes read as a command stream ("CMD" blocks holding "MA", "SB", "MP" and "NO" commands)
// and each command executed on a small base, as the data server's streams are. Malformed input
// must end in a qv::Exception: any crash, sanitizer report, hang, other exception or allocation
// beyond what the input can hold is a finding.
#include "CommunProduits/data/CommandesModification.h"
#include "CommunProduits/data/DeclarationsData.h"
#include "CommunProduits/data/ZezParametresBase.h"
#include "CommunProduits/data/tests/ZezEssai.h"

#include <cstddef>
#include <cstdint>

#include <memory>

using namespace qv;

namespace {

// The small base the commands run on, with its group, member, parameter block "GRILLE" and
// notification channel, each named in the reading context.
struct TBaseCommandes {
    essai_zez::TEnsembleZez Ensemble;
    TRef<essai_zez::TBlocEssai> Bloc = Creer<essai_zez::TBlocEssai>();
    TRef<TZezDonneeParametresBase> Parametres;
    TRef<TZezDonneeNotification> Notifications;
    TRef<TContexteSerialisation> Contexte = Creer<TContexteSerialisation>();

    TBaseCommandes() {
        const uint32_t g = Ensemble.CreerGroupe("G");
        Ensemble.CreerMembre("M", "s", g);
        Parametres = essai_zez::CreerElementGrille(nullptr, Bloc.Get());
        Notifications = CreerZezDonnee<TZezDonneeNotification>(Ensemble.Base.Get(), Ensemble.BaseXi.get());
        for (TCustomZezDonnee* d : std::initializer_list<TCustomZezDonnee*>{
                 Ensemble.Base->ZezGroupes, Ensemble.Base->ZezMembres, Parametres.Get(), Notifications.Get()})
            Contexte->SetObjet(d->Nom(), d);
    }
    ~TBaseCommandes() { Parametres->Detacher(); }
    TBaseCommandes(const TBaseCommandes&) = delete;
    TBaseCommandes& operator=(const TBaseCommandes&) = delete;
};

// Every input starts from the same fresh base. Building one costs far more than most inputs, which
// are refused while their first command is read: a base is built once, and again right after an
// input that got a command (reading a command leaves the base as it was; running one changes it).
std::unique_ptr<TBaseCommandes> GBase;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DeclarerClasses_CommunProduitsData();
    GBase = std::make_unique<TBaseCommandes>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    TFluxMemoire flux(std::span<const uint8_t>(AData, ATaille));
    TBinaryFormatter binaire(TEncodage::UTF8(), &flux);
    TZezDatabaseFormatter formateur(binaire, TSourceClesZez());
    formateur.SetContexte(GBase->Contexte->CommeInterface());
    bool touchee = false;
    try {
        for (int i = 0; i < 64 && formateur.EstDebutCommande(); ++i) {
            TCommandeModification* commande = nullptr;
            formateur.LireCommande(commande);
            if (!commande)
                continue;
            touchee = true;
            TRef<TCommandeModification> tenue(commande);
            commande->_Release(); // the reference handed over, now held by tenue
            (void)commande->Executer();
        }
    } catch (const Exception&) {
    }
    if (touchee) {
        GBase.reset();
        GBase = std::make_unique<TBaseCommandes>();
    }
    return 0;
}
