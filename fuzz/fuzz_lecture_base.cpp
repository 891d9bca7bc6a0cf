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
#include <vector>

using namespace qv;

namespace {

using essai_fichier_zez::Octets;

// The base's one parameter block, "GRILLE": a number and a text. Change 1 sets the number.
class TBlocFuzz : public TParametresBase {
public:
    int32_t Nombre = 0;
    std::string Texte;
    const char* NomClasse() const noexcept override { return "TBlocFuzz"; }
    void EcrireValeurs(IFormatter& F) override {
        F.EcrireInteger(Nombre);
        F.EcrireString(Texte);
    }
    void LireValeurs(IFormatter& F) override {
        Nombre = F.LireInteger();
        Texte = F.LireString();
    }
    void AppliquerModification(uint32_t ANumero, const TDictionnaireParametres& AValeurs) override {
        if (ANumero == 1)
            AValeurs.TryGetInteger("ANombre", Nombre);
    }
};

// Groups and members, plus the stored parameter blocks and the notification channel, so that every
// kind of command has its element.
class TZezBaseFuzz : public essai_zez::TZezBaseEssai {
public:
    using TZezBaseEssai::TZezBaseEssai;
    TRef<TBlocFuzz> Bloc = Creer<TBlocFuzz>();
    TZezParametresBase* Grille = nullptr;

    void DeclarerParametresBase() override {
        TZezBaseEssai::DeclarerParametresBase();
        TRef<TZezDonneeParametresBase> parametres = CreerZezDonnee<TZezDonneeParametresBase>(this);
        TRef<TZezParametresBase> grille = Creer<TZezParametresBase>(this, "GRILLE", Bloc.Get());
        parametres->AjouterParametres(grille.Get());
        Grille = grille.Get();
        DeclarerZezDonnee(parametres.Get());
        DeclarerZezDonnee(CreerZezDonnee<TZezDonneeNotification>(this, GetBaseXi()).Get());
    }
};

// The block written in the header's parameters: its name, the check value, its values.
class TFichierFuzz : public TFichierZezBase {
public:
    using TFichierZezBase::TFichierZezBase;
    TRef<IResultat> EcrireParametres(IFormatter& F) override {
        Base().Grille->EcrireNomParametres(F);
        TZezParametresBase::EcrireCanari(F);
        Base().Bloc->EcrireValeurs(F);
        return {};
    }
    TRef<IResultat> LireParametres(IFormatter& F) override {
        Base().Grille->VerifierNomParametres(F);
        TZezParametresBase::VerifierCanari(F);
        Base().Bloc->LireValeurs(F);
        return {};
    }

private:
    TZezBaseFuzz& Base() { return dynamic_cast<TZezBaseFuzz&>(*GetZezBase()); }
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
    void SetObjet(std::string_view ANom, TObjetInterfacable* AObjet) override { FAutres->SetObjet(ANom, AObjet); }
    TRef<IInterface> GetInterfaceParNom(std::string_view ANom) override { return FAutres->GetInterfaceParNom(ANom); }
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

// A fresh in-memory base and the stored base over it, its keys from the fixed key source.
struct TEnsembleFuzz {
    std::unique_ptr<essai_zez::TBaseXiZez> BaseXi;
    TRef<TPersonnalisationFuzz> Personnalisation = Creer<TPersonnalisationFuzz>();
    TRef<TZezBaseFuzz> Base;

    explicit TEnsembleFuzz(bool AMembresChiffres) {
        static const bool declare = (DeclarerClasses_CommunProduitsBase(), DeclarerClasses_CommunProduitsData(),
                                     DeclarerClassesFormatBase_Data(), true);
        (void)declare;
        Personnalisation->Fabrique = [](TZezBase* B) {
            return TRef<IFichierZezBase>(Creer<TFichierFuzz>(B, ".zz").Get());
        };
        BaseXi = CreerBaseXi<essai_zez::TBaseXiZez>(1);
        BaseXi->GetChiffreurBase()->SetGestionSecret(
            TGestionSecretChiffrementSymetrique::Creer(essai_fichier_zez::SourceCles(), 0).Get());
        Base = Creer<TZezBaseFuzz>(1, BaseXi.get(), 0, Personnalisation, essai_fichier_zez::Application());
        Personnalisation->Contexte->Base = Base.Get();
        Base->MembresChiffres = AMembresChiffres;
        Base->SetVersion({2024, 1, 0, 0}, true);
    }
    ~TEnsembleFuzz() {
        Personnalisation->Contexte->Base = nullptr;
        Base->Detruire();
        Base = nullptr;
        BaseXi.reset();
    }
    TEnsembleFuzz(const TEnsembleFuzz&) = delete;
    TEnsembleFuzz& operator=(const TEnsembleFuzz&) = delete;

    // Every article read back, secrets deciphered and references followed.
    size_t Parcourir() {
        size_t n = 0;
        for (uint32_t g : BaseXi->Groupes->NumerosDansOrdreIdent()) {
            essai_zez::TGroupe groupe;
            BaseXi->Groupes->LireArticle(g, &groupe);
            n += groupe.Nom.size();
        }
        for (uint32_t m : BaseXi->Membres->NumerosDansOrdreIdent()) {
            essai_zez::TMembre membre;
            BaseXi->Membres->LireArticle(m, &membre);
            n += BaseXi->EnChaineEnClair(membre.Secret).size();
            if (membre.Groupe)
                n += BaseXi->Groupes->GetIdent(membre.Groupe);
        }
        return n + static_cast<size_t>(Base->Bloc->Nombre) + Base->Bloc->Texte.size();
    }
    // The base as a stream, as the server would send it.
    Octets Ecrire() {
        auto cible = TFichierReseau::CreerSurFlux(new TFluxMemoire(), true);
        if (TRef<IResultat> r = Base->Fichier()->Ecrire(&cible->Formateur(), 0, 0, false, false, false, nullptr,
                                                        false);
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    const std::span<const uint8_t> octets(AData, ATaille);
    LireBase(octets, false, 0);
    LireBase(octets, true, CLectureFluxRecu);
    return 0;
}
