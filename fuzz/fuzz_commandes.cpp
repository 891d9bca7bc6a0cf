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

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static const bool declare = (DeclarerClasses_CommunProduitsData(), true);
    (void)declare;
    // A fresh base for each input, so that runs do not pile articles up.
    essai_zez::TEnsembleZez e;
    const uint32_t g = e.CreerGroupe("G");
    e.CreerMembre("M", "s", g);
    TRef<essai_zez::TBlocEssai> bloc = Creer<essai_zez::TBlocEssai>();
    TRef<TZezDonneeParametresBase> parametres = essai_zez::CreerElementGrille(nullptr, bloc.Get());
    TRef<TZezDonneeNotification> notifications =
        CreerZezDonnee<TZezDonneeNotification>(e.Base.Get(), e.BaseXi.get());
    TRef<TContexteSerialisation> contexte = Creer<TContexteSerialisation>();
    for (TCustomZezDonnee* d : std::initializer_list<TCustomZezDonnee*>{
             e.Base->ZezGroupes, e.Base->ZezMembres, parametres.Get(), notifications.Get()})
        contexte->SetObjet(d->Nom(), d);

    TFluxMemoire flux(std::span<const uint8_t>(AData, ATaille));
    TBinaryFormatter binaire(TEncodage::UTF8(), &flux);
    TZezDatabaseFormatter formateur(binaire, TSourceClesZez());
    formateur.SetContexte(contexte->CommeInterface());
    try {
        for (int i = 0; i < 64 && formateur.EstDebutCommande(); ++i) {
            TCommandeModification* commande = nullptr;
            formateur.LireCommande(commande);
            if (!commande)
                continue;
            TRef<TCommandeModification> tenue(commande);
            commande->_Release(); // the reference handed over, now held by tenue
            (void)commande->Executer();
        }
    } catch (const Exception&) {
    }
    parametres->Detacher();
    return 0;
}
