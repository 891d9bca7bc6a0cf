#include "CommunProduits/base/AidesDiagnostic.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/ParametresFormat.h"

#include "platform/processus/EtatProcessus.h"

#include <unicode/utf8.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace qv {

// ---- Debugger evaluation store ----

namespace {

struct TTampon {
    std::map<int32_t, std::string> Textes;
    int32_t Suivant = 1;
};

struct TEtatTampon {
    std::mutex Verrou;
    std::unique_ptr<TTampon> Tampon;
    bool Detruit = false;
};

TEtatTampon& EtatTampon() {
    static TEtatTampon e;
    return e;
}

// The store under the lock; created at the first use, refused once finalised.
TTampon& Tampon(TEtatTampon& AEtat) {
    if (AEtat.Detruit)
        throw Exception(STamponEvaluationsDetruit);
    if (!AEtat.Tampon) {
        AEtat.Tampon = std::make_unique<TTampon>();
        TClasseFinalisable::EnregistrerClasseFinalisable(&TTamponEvaluationsDebogueur::Finaliser,
                                                         cfFinalisationTardive);
    }
    return *AEtat.Tampon;
}

// The store exists from start-up on, so that a debugger finds it before any text is added.
const bool GTamponCree = [] {
    TTamponEvaluationsDebogueur::GetEvaluation(0);
    return true;
}();

std::string EnLitteral(std::string_view ATexte) {
    std::string r = "'";
    for (char c : ATexte) {
        r.push_back(c);
        if (c == '\'')
            r.push_back('\'');
    }
    r.push_back('\'');
    return r;
}

} // namespace

int32_t TTamponEvaluationsDebogueur::AjouterEvaluation(const std::string& AEvaluation) {
    auto& e = EtatTampon();
    std::lock_guard verrou(e.Verrou);
    TTampon& t = Tampon(e);
    if (AEvaluation.empty())
        return 0;
    const int32_t n = t.Suivant++;
    t.Textes.emplace(n, AEvaluation);
    return n;
}

std::string TTamponEvaluationsDebogueur::GetEvaluation(int32_t AIndice) {
    auto& e = EtatTampon();
    std::lock_guard verrou(e.Verrou);
    TTampon& t = Tampon(e);
    if (AIndice == 0)
        return {};
    const auto it = t.Textes.find(AIndice);
    if (it == t.Textes.end())
        throw EListError(Formater(SEvaluationInconnue, {AIndice}));
    return it->second;
}

int32_t TTamponEvaluationsDebogueur::TailleEvaluation(int32_t AIndice) {
    return LongueurUtf16(EnLitteral(GetEvaluation(AIndice)));
}

void TTamponEvaluationsDebogueur::Finaliser() {
    auto& e = EtatTampon();
    std::lock_guard verrou(e.Verrou);
    e.Tampon.reset();
    e.Detruit = true;
}

// ---- Rights ----

bool EstAdministrateur() {
    return plateforme::EstSuperUtilisateur();
}

// ---- Enumerations and sets ----

namespace {

std::string NomOrdinal(const TInfoType* AInfo, int64_t AOrdinal) {
    const std::string_view nom = AInfo ? AInfo->Identifiant(AOrdinal) : std::string_view();
    return nom.empty() ? std::to_string(AOrdinal) : std::string(nom);
}

} // namespace

std::string ValeurEnumereeEnTexte(const void* AValeur, const TInfoType* AInfoType) {
    if (!AInfoType)
        return {};
    switch (AInfoType->Genre) {
    case TypeGenreType::Enumeration:
        return NomOrdinal(AInfoType, LireOrdinal(AValeur, AInfoType->Ordinal));
    case TypeGenreType::Ensemble: {
        const TDispositionEnsemble d =
            DispositionEnsemble(static_cast<int>(AInfoType->Min), static_cast<int>(AInfoType->Max));
        const auto* octets = static_cast<const uint8_t*>(AValeur);
        std::string r = "[";
        bool premier = true;
        for (size_t j = 0; j < d.NombreOctets; ++j)
            for (int k = 0; k < 8; ++k)
                if ((octets[j] >> k) & 1) {
                    if (!premier)
                        r += ", ";
                    premier = false;
                    r += NomOrdinal(AInfoType->Element, d.Base + static_cast<int64_t>(8 * j) + k);
                }
        return r + "]";
    }
    default:
        return "Unknown type";
    }
}

// ---- Date masks ----

void MasquesDatesLocales(std::string_view AFormatDateCourte, char32_t ASeparateur,
                         std::string& AFormatAffichage, std::string& AMasqueSaisie, std::string& ATexteVide) {
    auto position = [&](char ALettre) {
        for (size_t i = 0; i < AFormatDateCourte.size(); ++i) {
            char c = AFormatDateCourte[i];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            if (c == ALettre)
                return i + 1;
        }
        return size_t{0};
    };
    const size_t d = position('D'), m = position('M'), y = position('Y');
    char tampon[U8_MAX_LENGTH];
    int32_t n = 0;
    UBool erreur = false;
    U8_APPEND(tampon, n, U8_MAX_LENGTH, static_cast<UChar32>(ASeparateur), erreur);
    const std::string s = erreur ? std::string("/") : std::string(tampon, static_cast<size_t>(n));
    if (y < m && m < d) {
        AMasqueSaisie = Formater("!0000\\%s90\\%s90;1;0", {s, s});
        AFormatAffichage = "yyyy/mm/dd";
        ATexteVide = Formater("0000%s00%s00", {s, s});
    } else {
        AMasqueSaisie = Formater("!90\\%s90\\%s0000;1;0", {s, s});
        ATexteVide = Formater("00%s00%s0000", {s, s});
        AFormatAffichage = d < m && m < y ? "dd/mm/yyyy" : "mm/dd/yyyy";
    }
}

void MasquesDatesLocales(std::string& AFormatAffichage, std::string& AMasqueSaisie, std::string& ATexteVide) {
    MasquesDatesLocales(ParametresFormat().FormatDateCourte, TUtilitaireDate::SeparateurDate(),
                        AFormatAffichage, AMasqueSaisie, ATexteVide);
}

} // namespace qv
