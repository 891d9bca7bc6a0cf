#include "web-server/sessions/TraductionsModifiees.h"

#include "CommunProduits/base/Chaines.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <string>

namespace qv {

namespace {

std::u32string VersUtf32(std::string_view ATexte) {
    const icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(ATexte.data(), static_cast<int32_t>(ATexte.size())));
    std::u32string r(static_cast<size_t>(u.countChar32()), U'\0');
    UErrorCode erreur = U_ZERO_ERROR;
    u.toUTF32(reinterpret_cast<UChar32*>(r.data()), static_cast<int32_t>(r.size()), erreur);
    return r;
}

std::string VersUtf8(std::u32string_view ATexte) {
    std::string r;
    icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(ATexte.data()), static_cast<int32_t>(ATexte.size()))
        .toUTF8String(r);
    return r;
}

icu::UnicodeString Unicode(std::string_view ATexte) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(ATexte.data(), static_cast<int32_t>(ATexte.size())));
}

std::string Utf8(const icu::UnicodeString& ATexte) {
    std::string r;
    ATexte.toUTF8String(r);
    return r;
}

std::string Majuscules(std::string_view ATexte) {
    icu::UnicodeString u = Unicode(ATexte);
    return Utf8(u.toUpper(icu::Locale::getDefault()));
}

std::string Minuscules(std::string_view ATexte) {
    icu::UnicodeString u = Unicode(ATexte);
    return Utf8(u.toLower(icu::Locale::getDefault()));
}

// Simple case folding, one code point for one: positions in the folded text are the text's.
std::u32string Replie(std::u32string ATexte) {
    for (char32_t& c : ATexte)
        c = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
    return ATexte;
}

bool EstSeparateur(char32_t C) {
    return std::u32string_view(U" !\"'(),./:;<>?").find(C) != std::u32string_view::npos;
}

bool EgalSansCasse(std::string_view A, std::string_view B) {
    return Replie(VersUtf32(A)) == Replie(VersUtf32(B));
}

} // namespace

std::string AppliquerCasse(std::string_view AOccurrence, std::string_view AValeur) {
    if (AOccurrence == "TD")
        return std::string(AValeur);
    if (Majuscules(AOccurrence) == AOccurrence)
        return Majuscules(AValeur);
    if (Minuscules(AOccurrence) != AOccurrence) {
        const std::u32string valeur = VersUtf32(AValeur);
        size_t capitales = 1;
        if (!valeur.empty() && valeur[0] == U'[')
            capitales = 2;
        else if (valeur.size() > 1 && valeur[1] == U'[')
            capitales = 3;
        capitales = std::min(capitales, valeur.size());
        return Majuscules(VersUtf8(std::u32string_view(valeur).substr(0, capitales))) +
               Minuscules(VersUtf8(std::u32string_view(valeur).substr(capitales)));
    }
    return Minuscules(AValeur);
}

void ModifierTraductionDansTexte(std::string_view ASource, std::string_view ARemplacement, bool ACrochetsSeuls,
                                 std::string& ATexte) {
    const std::u32string source = Replie(VersUtf32(ASource));
    if (source.empty())
        return;
    const std::u32string texte = VersUtf32(ATexte);
    const std::u32string replie = Replie(texte);
    size_t position = replie.find(source);
    if (position == std::u32string::npos)
        return;

    std::string forme;
    if (EgalSansCasse(ATexte, Rogner(ASource)))
        forme = std::string(ARemplacement);
    else if (ACrochetsSeuls)
        forme = "[" + std::string(ARemplacement) + "]";
    else
        forme = std::string(ASource) + " [" + std::string(ARemplacement) + "]";

    std::string resultat;
    bool remplace = false;
    size_t copie = 0; // first code point not yet copied
    for (; position != std::u32string::npos; position = replie.find(source, position)) {
        const size_t fin = position + source.size();
        const bool motEntier = (position == 0 || EstSeparateur(texte[position - 1])) &&
                               (fin == texte.size() || EstSeparateur(texte[fin]));
        if (motEntier) {
            const std::u32string_view vue(texte);
            resultat += VersUtf8(vue.substr(copie, position - copie));
            resultat += AppliquerCasse(VersUtf8(vue.substr(position, source.size())), forme);
            copie = fin;
            remplace = true;
        }
        position = fin;
    }
    if (!remplace)
        return; // the text stays byte for byte
    resultat += VersUtf8(std::u32string_view(texte).substr(copie));
    ATexte = std::move(resultat);
}

void NettoyerMarqueursTraduction(std::string& ATexte) {
    static constexpr std::string_view cMarqueur = "$R§";
    for (size_t p = ATexte.find(cMarqueur); p != std::string::npos; p = ATexte.find(cMarqueur, p))
        ATexte.erase(p, cMarqueur.size());
}

} // namespace qv
