#include "web-server/project/ParseurCodeJavascript.h"

#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Flux.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

namespace qv {

namespace {

constexpr std::array<std::string_view, 15> COperateurs2 = {"+=", "-=", "*=", "/=", "%=", "++", "--", "==",
                                                           "!=", "<=", ">=", "||", "&&", "<<", ">>"};
constexpr std::array<std::string_view, 3> COperateurs3 = {"!==", "===", ">>>"};

enum class TypeClasse : uint8_t { Lettre, Chiffre, Blanc, Etoile, Guillemet, Autre };

// The accented lower-case letters that identifiers may hold; each one is two bytes of UTF-8.
bool EstLettreAccentuee(char32_t c) {
    return c == 0xE0 || c == 0xE2 || c == 0xE4 || (c >= 0xE6 && c <= 0xEC) || c == 0xEE || c == 0xEF ||
           c == 0xF2 || c == 0xF4 || c == 0xF6 || c == 0xF9 || c == 0xFB || c == 0xFC || c == 0x153;
}

// Bytes taken by the letter at APos, 0 when none is there.
size_t LongueurLettre(std::string_view L, size_t APos) {
    const unsigned char c = static_cast<unsigned char>(L[APos]);
    if (c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return 1;
    if ((c == 0xC3 || c == 0xC5) && APos + 1 < L.size()) {
        const char32_t cp = (static_cast<char32_t>(c & 0x1F) << 6) |
                            (static_cast<unsigned char>(L[APos + 1]) & 0x3F);
        if ((static_cast<unsigned char>(L[APos + 1]) & 0xC0) == 0x80 && EstLettreAccentuee(cp))
            return 2;
    }
    return 0;
}

TypeClasse ClasseCaractere(std::string_view L, size_t APos) {
    if (LongueurLettre(L, APos) > 0)
        return TypeClasse::Lettre;
    const char c = L[APos];
    if (c >= '0' && c <= '9')
        return TypeClasse::Chiffre;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
        return TypeClasse::Blanc;
    if (c == '*')
        return TypeClasse::Etoile;
    if (c == '"' || c == '\'' || c == '`')
        return TypeClasse::Guillemet;
    return TypeClasse::Autre;
}

bool EstGuillemet(char c) { return c == '"' || c == '\'' || c == '`'; }

template <size_t N> bool DansTable(const std::array<std::string_view, N>& ATable, std::string_view ATexte) {
    for (auto t : ATable)
        if (t == ATexte)
            return true;
    return false;
}

} // namespace

void TContexteParseurJs::Copier(TContexteParseurJs& ADestination) const {
    ADestination.FNomFichier = FNomFichier;
    ADestination.FToken = FToken;
    ADestination.FChaineCherchee = FChaineCherchee;
    ADestination.FGenreToken = FGenreToken;
    ADestination.FLigne = FLigne;
    ADestination.FColonne = FColonne;
    ADestination.FInterpolationsTS.clear();
    ADestination.FInterpolationsTS.insert(ADestination.FInterpolationsTS.end(), FInterpolationsTS.begin(),
                                          FInterpolationsTS.end());
}

// ---- Buffer ----

void TSmartBufferJs::Changed() {
    FModifie = true;
    FParseur->FLastLigne = -1;
    FParseur->FBufferCount = static_cast<int32_t>(FLignes.size());
}

void TSmartBufferJs::Clear() {
    FLignes.clear();
    Changed();
}

void TSmartBufferJs::SetTexte(const std::string& ATexte) {
    FLignes.clear();
    size_t debut = 0;
    for (size_t i = 0; i < ATexte.size(); ++i) {
        if (ATexte[i] != '\r' && ATexte[i] != '\n')
            continue;
        FLignes.emplace_back(ATexte, debut, i - debut);
        if (ATexte[i] == '\r' && i + 1 < ATexte.size() && ATexte[i + 1] == '\n')
            ++i;
        debut = i + 1;
    }
    if (debut < ATexte.size())
        FLignes.emplace_back(ATexte, debut, std::string::npos);
    Changed();
}

void TSmartBufferJs::LoadFromStream(TFlux& AFlux) {
    std::string octets;
    char bloc[65536];
    for (size_t n; (n = AFlux.Lire(bloc, sizeof bloc)) > 0;)
        octets.append(bloc, n);
    std::string_view v(octets);
    if (v.starts_with("\xEF\xBB\xBF")) {
        FEncodageOrigine = TypeEncodage::Utf8;
        SetTexte(std::string(v.substr(3)));
    } else if (v.starts_with("\xFF\xFE")) {
        FEncodageOrigine = TypeEncodage::Utf16LE;
        SetTexte(TEncodage::Unicode().Decoder({reinterpret_cast<const uint8_t*>(v.data()) + 2, v.size() - 2}));
    } else if (v.starts_with("\xFE\xFF")) {
        FEncodageOrigine = TypeEncodage::Utf16BE;
        SetTexte(TEncodage::BigEndianUnicode().Decoder({reinterpret_cast<const uint8_t*>(v.data()) + 2, v.size() - 2}));
    } else {
        FEncodageOrigine = TypeEncodage::Defaut;
        SetTexte(octets);
    }
}

void TSmartBufferJs::LoadFromFile(const std::string& ANomFichier) {
    std::ifstream f(ANomFichier, std::ios::binary);
    if (!f)
        throw EInOutError("Impossible d'ouvrir le fichier " + ANomFichier);
    std::string octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    TFluxMemoire m(std::vector<uint8_t>(octets.begin(), octets.end()));
    LoadFromStream(m);
}

// ---- Tokenizer ----

TParseurCodeJs::TParseurCodeJs(bool AllouerContexte) {
    if (AllouerContexte)
        FContexte = std::make_unique<TContexteParseurJs>();
}

TParseurCodeJs::~TParseurCodeJs() = default;

const std::string& TParseurCodeJs::NomFichier() const { return FContexte->FNomFichier; }

void TParseurCodeJs::PreparerBuffer() {
    // A tokenizer made without a context of its own still needs somewhere to read into.
    if (!FContexte)
        FContexte = std::make_unique<TContexteParseurJs>();
    if (!FBuffer)
        FBuffer = std::make_unique<TSmartBufferJs>(this);
    else
        FBuffer->Clear();
}

void TParseurCodeJs::Rembobiner() {
    FContexte->FLigne = 0;
    FContexte->FColonne = 1;
    FContexte->FInterpolationsTS.clear();
}

void TParseurCodeJs::SetChaine(const std::string& AChaine, const std::string& ANomFichier) {
    PreparerBuffer();
    FContexte->FNomFichier = ANomFichier.empty() ? "ENCHAINE" : ANomFichier;
    FBuffer->SetTexte(AChaine);
    Rembobiner();
}

void TParseurCodeJs::SetFichier(const std::string& ANomFichier, TFlux* AFlux) {
    PreparerBuffer();
    FContexte->FNomFichier = ANomFichier;
    if (AFlux)
        FBuffer->LoadFromStream(*AFlux);
    else
        FBuffer->LoadFromFile(ANomFichier);
    Rembobiner();
}

bool TParseurCodeJs::AllerAuDebut() {
    if (!FBuffer)
        return false;
    Rembobiner();
    Avancer();
    return true;
}

bool TParseurCodeJs::ChargerLigne(int32_t ALigne) {
    if (ALigne < 0 || ALigne >= FBufferCount)
        return false;
    FBufferLigne = FBuffer->Ligne(static_cast<size_t>(ALigne));
    FLastLigne = ALigne;
    FLengthBufferLigne = static_cast<int32_t>(FBufferLigne.size());
    return true;
}

bool TParseurCodeJs::Avancer() {
    using G = TypeGenreTokenJs;
    if (!FBuffer)
        return false;
    TContexteParseurJs& ctx = *FContexte;
    const G genrePrecedent = ctx.FGenreToken;
    const std::string tokenPrecedent = ctx.FToken;
    ctx.FGenreToken = G::FIN;
    ctx.FToken.clear();
    FPreToken.clear();
    FNbPreLignes = 0;

    enum class Etat : uint8_t { Code, Chaine, Commentaire, Regex };
    Etat etat = Etat::Code;
    char delimiteur = 0;
    bool continuation = false;
    // Regular expressions: whether the previous character was an escaped backslash, and whether
    // a character class is open.
    bool echappePrecedent = false;
    bool dansClasse = false;
    char dernier = 0;
    std::string& token = ctx.FToken;
    auto& pile = ctx.FInterpolationsTS;

    if (ctx.FLigne != FLastLigne && !ChargerLigne(ctx.FLigne))
        return false;
    if (!pile.empty() && pile.back() < 0) {
        pile.pop_back();
        etat = Etat::Chaine;
        delimiteur = '`';
    }

    while (ctx.FGenreToken == G::FIN) {
        bool finDeLigneVide = false;
        while (ctx.FColonne > FLengthBufferLigne) {
            if (etat == Etat::Regex)
                throw EExceptionParsing("Retour chariot dans Regex : " + token + " : " + ctx.FNomFichier);
            if (etat == Etat::Chaine && delimiteur != '`' && !continuation)
                throw EExceptionParsing("Retour chariot dans une chaine : " + token + " : " + ctx.FNomFichier);
            if (etat == Etat::Code && (FNbPreLignes > 0 || !FPreToken.empty())) {
                finDeLigneVide = true;
                break;
            }
            if (ctx.FLigne + 1 >= FBufferCount) {
                if (!pile.empty())
                    throw EExceptionParsing(std::to_string(pile.size()) +
                                            " interpolation(s) template string non fermée(s) " + ctx.FNomFichier);
                // A comment or template string still open is dropped with the end of the text.
                token.clear();
                return false;
            }
            ++ctx.FLigne;
            ChargerLigne(ctx.FLigne);
            ctx.FColonne = 1;
            continuation = false;
            if (etat == Etat::Code)
                ++FNbPreLignes;
            else
                token += "\r\n";
        }
        if (finDeLigneVide) {
            ctx.FGenreToken = G::VIDE;
            break;
        }

        const std::string_view L(FBufferLigne);
        const size_t len = L.size();
        const size_t i = static_cast<size_t>(ctx.FColonne - 1);
        const char C = L[i];
        const char N = i + 1 < len ? L[i + 1] : '\n';
        const char N2 = i + 2 < len ? L[i + 2] : '\n';
        const char P = i > 0 ? L[i - 1] : dernier;
        dernier = C;
        int32_t avance = 1;

        switch (etat) {
        case Etat::Commentaire:
            if (C == '*' && token.size() >= 2 && N == '/') {
                token += "*/";
                avance = 2;
                ctx.FGenreToken = G::COMMENTAIRE;
            } else {
                token += C;
            }
            break;

        case Etat::Regex: {
            const bool echappe = C == '\\' && P == '\\' && !echappePrecedent;
            if (!dansClasse) {
                const bool crochetEchappe = P == '\\' && (i < 2 || L[i - 2] != '\\');
                if (C == '[' && !crochetEchappe)
                    dansClasse = true;
            }
            if (dansClasse && N == ']' && (C != '\\' || echappe))
                dansClasse = false;
            token += C;
            if (!dansClasse && N == '/' && (C != '\\' || echappe)) {
                token += '/';
                size_t j = i + 2;
                for (int k = 0; k < 3 && j < len && (L[j] == 'i' || L[j] == 'g' || L[j] == 'm'); ++k, ++j)
                    token += L[j];
                avance = static_cast<int32_t>(j - i);
                ctx.FGenreToken = G::EXPREG;
            }
            echappePrecedent = echappe;
            break;
        }

        case Etat::Chaine:
            if (delimiteur == '`' && C == '$' && N == '{') {
                ctx.FGenreToken = G::TEMPLATESTRING;
                pile.push_back(0);
                avance = 0;
                break;
            }
            token += C;
            if (C == '\\') {
                if (i + 1 < len && (EstGuillemet(N) || N == '\\')) {
                    token += N;
                    avance = 2;
                } else if (i + 1 == len) {
                    continuation = true;
                }
            } else if (C == delimiteur) {
                ctx.FGenreToken = delimiteur == '`' ? G::TEMPLATESTRING : G::CHAINE;
                etat = Etat::Code;
            }
            break;

        case Etat::Code: {
            const TypeClasse classe = ClasseCaractere(L, i);
            const bool js = Langage == TypeLangageOffuscation::TLO_Javascript;
            if (classe == TypeClasse::Blanc) {
                FPreToken += C;
            } else if (classe == TypeClasse::Guillemet) {
                token = C;
                delimiteur = C;
                if (C == '`' && N == '$' && N2 == '{') {
                    ctx.FGenreToken = G::TEMPLATESTRING;
                    pile.push_back(0);
                } else {
                    etat = Etat::Chaine;
                }
            } else if (C == '/' && N == '/' && js) {
                token.assign(L.substr(i));
                avance = static_cast<int32_t>(len - i);
                ctx.FGenreToken = G::COMMENTAIRE;
            } else if (C == '/' && N == '*') {
                token = "/";
                etat = Etat::Commentaire;
            } else if (C == '/' && N != '*' && N != '/' && N != '=' && js &&
                       (genrePrecedent == G::FIN ||
                        (genrePrecedent == G::SYMBOLE &&
                         (tokenPrecedent == "=" || tokenPrecedent == ":" || tokenPrecedent == "(")) ||
                        (genrePrecedent == G::IDENT && tokenPrecedent == "return"))) {
                // Style sheets have no regular expressions: there a slash is only a slash, so that
                // an unquoted url() path stays whole.
                token = "/";
                etat = Etat::Regex;
                dansClasse = false;
                echappePrecedent = false;
            } else if (classe == TypeClasse::Lettre) {
                size_t j = i + LongueurLettre(L, i);
                while (j < len) {
                    const size_t n = LongueurLettre(L, j);
                    if (n > 0)
                        j += n;
                    else if (L[j] >= '0' && L[j] <= '9')
                        ++j;
                    else
                        break;
                }
                token.assign(L.substr(i, j - i));
                avance = static_cast<int32_t>(j - i);
                ctx.FGenreToken = G::IDENT;
            } else if (classe == TypeClasse::Chiffre) {
                bool hexa = false;
                size_t j = i;
                if (C == '0' && N == 'x') {
                    hexa = true;
                    j += 2;
                }
                auto permis = [&](char c) {
                    return (c >= '0' && c <= '9') || c == '.' ||
                           (hexa && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')));
                };
                auto prendre = [&] {
                    while (j < len && permis(L[j])) {
                        if (L[j] == '.' && j + 1 < len && L[j + 1] == '.')
                            break;
                        ++j;
                    }
                };
                prendre();
                if (j < len && (L[j] == 'e' || L[j] == 'E')) {
                    // In a style sheet "2em" is a number and a unit.
                    const bool exposant =
                        js || !(j + 1 >= len || L[j + 1] == 'm' || L[j + 1] == 'M');
                    if (exposant) {
                        ++j;
                        if (j < len && std::strchr("0123456789+-", L[j]) && L[j] != '\0')
                            ++j;
                        prendre();
                    }
                }
                token.assign(L.substr(i, j - i));
                avance = static_cast<int32_t>(j - i);
                ctx.FGenreToken = G::NOMBRE;
            } else if (i + 2 < len && DansTable(COperateurs3, L.substr(i, 3))) {
                token.assign(L.substr(i, 3));
                avance = 3;
                ctx.FGenreToken = G::OPERATEURMUL;
            } else if (i + 1 < len && DansTable(COperateurs2, L.substr(i, 2))) {
                token.assign(L.substr(i, 2));
                avance = 2;
                ctx.FGenreToken = G::OPERATEURMUL;
            } else if (C == '=' && N == '>') {
                token = "=>";
                avance = 2;
                ctx.FGenreToken = G::SYMBOLE;
            } else if (C == '.' && N == '.' && N2 == '.') {
                token = "...";
                avance = 3;
                ctx.FGenreToken = G::SYMBOLE;
            } else {
                token = C;
                ctx.FGenreToken = G::SYMBOLE;
                if (C == '}' && !pile.empty())
                    --pile.back();
                if (!pile.empty() && C == '{' && P != '$')
                    ++pile.back();
            }
            break;
        }
        }
        ctx.FColonne += avance;
    }
    return ctx.FGenreToken != G::FIN;
}

} // namespace qv
