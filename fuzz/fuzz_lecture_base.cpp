// Arbitrary bytes read as a whole base stream into a small stored base, as a client reads the base
// the data server sends: the header and its key block, the parameter block, every DATA block's
// articles converted into the tables (Idents made numbers, enciphered strings, references), then
// the CMD blocks executed. Each input is read twice, into a fresh base each time: members stored
// in clear and read as a stream of its own, members stored enciphered and read as a received
// stream. A base that was read is walked and written back. Malformed input must end in a
// qv::Exception or a failed result: any crash, sanitizer report, hang, other exception or
// allocation beyond what the input can hold is a finding.
#include "CommunProduits/data/LectureBase.h"
#include "CommunProduits/data/ZezParametresBase.h"

#include "CommunProduits/data/tests/FichierZezBaseEssai.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace qv;

namespace {

using essai_fichier_zez::Octets;

// Groups and members, plus the stored parameter block "GRILLE" and the notification channel, so that
// every kind of command has its element.
class TZezBaseFuzz : public essai_zez::TZezBaseParametres {
public:
    using TZezBaseParametres::TZezBaseParametres;

    void DeclarerParametresBase() override {
        TZezBaseParametres::DeclarerParametresBase();
        DeclarerZezDonnee(CreerZezDonnee<TZezDonneeNotification>(this, GetBaseXi()).Get());
    }
};

// Commands name their element: the base's current elements answer by name. Looked up at each call,
// since a stream of another version declares the elements again.
class TContexteFuzz : public TImplemente<TObjetInterfacable, IContexteSerialisation> {
public:
    TContexteFuzz() : TImplemente(true) {}
    TZezBase* Base = nullptr;

    TObjetInterfacable* GetObjet(std::string_view ANom) override {
        TObjetInterfacable* o = nullptr;
        return TryGetObjet(ANom, o) ? o : FAutres->GetObjet(ANom);
    }
    void SetObjet(std::string_view ANom, TObjetInterfacable* AObjet) override {
        FAutres->SetObjet(ANom, AObjet);
    }
    TRef<IInterface> GetInterfaceParNom(std::string_view ANom) override {
        return FAutres->GetInterfaceParNom(ANom);
    }
    void SetInterfaceParNom(std::string_view ANom, IInterface* AInterface) override {
        FAutres->SetInterfaceParNom(ANom, AInterface);
    }
    bool TryGetObjet(std::string_view ANom, TObjetInterfacable*& AObjet) override {
        if (Base)
            if (TCustomZezDonnee* d = Base->GetZezDonnee(std::string(ANom))) {
                AObjet = d;
                return true;
            }
        return FAutres->TryGetObjet(ANom, AObjet);
    }
    bool TryGetInterfaceParNom(std::string_view ANom, TRef<IInterface>& AInterface) override {
        return FAutres->TryGetInterfaceParNom(ANom, AInterface);
    }

protected:
    ~TContexteFuzz() override = default;

private:
    TRef<TContexteSerialisation> FAutres = Creer<TContexteSerialisation>();
};

class TPersonnalisationFuzz : public essai_fichier_zez::TPersonnalisationFichier {
public:
    TRef<TContexteFuzz> Contexte = Creer<TContexteFuzz>();
    TRef<IContexteSerialisation> GetContexteSerialisation() override {
        return TRef<IContexteSerialisation>(Contexte.Get());
    }
};

// A fresh in-memory base and the stored base over it, its keys from the fixed key source. The block
// is written in the header's parameters with one check value, between its name and its values.
struct TEnsembleFuzz : essai_fichier_zez::TEnsembleFichierDe<TZezBaseFuzz, TPersonnalisationFuzz> {
    explicit TEnsembleFuzz(bool AMembresChiffres)
        : TEnsembleFichierDe(essai_fichier_zez::FabriqueParametres(1), {}, 0, AMembresChiffres) {
        Personnalisation->Contexte->Base = Base.Get();
    }
    ~TEnsembleFuzz() { Personnalisation->Contexte->Base = nullptr; }

    // Every article read back, secrets deciphered and references followed.
    size_t Parcourir() {
        size_t n = 0;
        for (const std::string& l : essai_zez::Contenu(*BaseXi))
            n += l.size();
        return n + static_cast<size_t>(Base->Bloc->Nombre) + Base->Bloc->Texte.size();
    }
    // The base as a stream, as the server would send it.
    Octets Ecrire() {
        auto cible = TFichierReseau::CreerSurFlux(new TFluxMemoire(), true);
        if (TRef<IResultat> r =
                Fichier().Ecrire(&cible->Formateur(), 0, 0, false, false, false, nullptr, false);
            r && r->EstErreur())
            throw Exception(r->GetMessage());
        return static_cast<TFluxMemoire&>(cible->Formateur().GetFlux()).Copier();
    }
};

// Reads AOctets into a fresh base; true when the base was read (then walked and written back).
bool LireBase(std::span<const uint8_t> AOctets, bool AMembresChiffres, uint8_t ADrapeaux) {
    TEnsembleFuzz e(AMembresChiffres);
    TFluxMemoire flux(Octets(AOctets.begin(), AOctets.end()));
    TBinaryFormatter formateur(TEncodage::UTF8(), &flux, false);
    TLectureZezBase lecture(*e.Base);
    try {
        TRef<IResultat> r = lecture.LireBaseDepuisStream(formateur, nullptr, nullptr, ADrapeaux);
        if (r && r->EstErreur())
            return false;
        volatile size_t parcouru = e.Parcourir();
        (void)parcouru;
        (void)e.Ecrire();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

// Each input needs its fresh bases, and the reading touches tens of thousands of coverage features:
// libFuzzer's entropic schedule, which keeps the frequency of every rare feature up to date on each
// run, then took two thirds of the time (about 25 inputs a second). The plain schedule reaches more
// coverage in the same time; an -entropic flag on the command line still decides.
extern "C" int LLVMFuzzerInitialize(int* AArgc, char*** AArgv) {
    static std::vector<char*> arguments;
    static char sansEntropie[] = "-entropic=0";
    for (int i = 0; i < *AArgc; ++i)
        if (std::string_view((*AArgv)[i]).starts_with("-entropic="))
            return 0;
    arguments.assign(*AArgv, *AArgv + *AArgc);
    arguments.insert(arguments.begin() + 1, sansEntropie);
    arguments.push_back(nullptr);
    *AArgc += 1;
    *AArgv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    const std::span<const uint8_t> octets(AData, ATaille);
    LireBase(octets, false, 0);
    LireBase(octets, true, CLectureFluxRecu);
    return 0;
}
