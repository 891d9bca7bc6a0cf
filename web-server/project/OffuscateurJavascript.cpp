#include "web-server/project/OffuscateurJavascript.h"

#include "CommunProduits/base/Traces.h"

#include <iterator>
#include <string_view>

namespace qv {

namespace {

using G = TypeGenreTokenJs;
using It = TSections::iterator;

bool EstOuvertureZone(const TSection& S) {
    return S.GenreToken == G::COMMENTAIRE && (S.Token == "/*[IF DEBUG]*/" || S.Token == "/*[DEFINE]*/");
}
bool EstFermetureZone(const TSection& S) {
    return S.GenreToken == G::COMMENTAIRE && (S.Token == "/*[ENDIF DEBUG]*/" || S.Token == "/*[END]*/");
}

void ConstruireSections(TParseurCodeJs& AParseur, TSections& ASections, bool ASupprimerZones) {
    AParseur.AllerAuDebut();
    bool dansZone = false;
    while (AParseur.GenreToken() != G::FIN) {
        TSection s{AParseur.Token(), AParseur.PreToken(), AParseur.GenreToken(), AParseur.NbPreLignes() > 0,
                   {AParseur.LigneCourante(), AParseur.ColonneCourante()}};
        if (ASupprimerZones && !dansZone && EstOuvertureZone(s))
            dansZone = true;
        else if (dansZone && EstFermetureZone(s))
            dansZone = false;
        else if (!dansZone)
            ASections.push_back(std::move(s));
        if (!AParseur.Avancer())
            break;
    }
}

void CommenterZonesDebug(TSections& ASections) {
    It ouverture = ASections.end();
    for (It s = ASections.begin(); s != ASections.end(); ++s) {
        if (EstOuvertureZone(*s)) {
            ouverture = s;
        } else if (EstFermetureZone(*s) && ouverture != ASections.end()) {
            if (ouverture->PositionInitiale.Ligne == s->PositionInitiale.Ligne) {
                ouverture->Token += "/*";
                std::prev(s)->Token += "*/";
            } else {
                ouverture->Token += "//";
                for (It m = std::next(ouverture); m != s; ++m)
                    if (m->NouvelleLigne)
                        m->Token.insert(0, "//");
            }
            ouverture = ASections.end();
        }
    }
}

void RetirerCommentaires(TSections& ASections) {
    for (It s = ASections.begin(); s != ASections.end();) {
        if (s->GenreToken != G::COMMENTAIRE) {
            ++s;
            continue;
        }
        It suivant = std::next(s);
        // "a /*x*/ b" keeps a separation between a and b.
        if (!s->PreToken.empty() && s != ASections.begin() && suivant != ASections.end() && !suivant->NouvelleLigne)
            suivant->PreToken.insert(0, s->PreToken);
        s = ASections.erase(s);
    }
}

bool PrecedentPermetAppel(const TSections& ASections, It S) {
    if (S == ASections.begin())
        return true;
    const std::string& p = std::prev(S)->Token;
    return p != "function" && p != ".";
}

// Tokens of the sections from S on are ATokens; false when the list ends first.
bool Suivis(const TSections& ASections, It S, std::initializer_list<std::string_view> ATokens) {
    for (auto t : ATokens) {
        if (S == ASections.end() || S->Token != t)
            return false;
        ++S;
    }
    return true;
}

It ChercherParentheseFermante(TSections& ASections, It S) {
    int profondeur = 1;
    for (; S != ASections.end(); ++S) {
        if (S->GenreToken != G::SYMBOLE)
            continue;
        if (S->Token == ")" && --profondeur == 0)
            return S;
        if (S->Token == "(")
            ++profondeur;
    }
    return ASections.end();
}

bool EstSymboleDans(const TSection& S, std::string_view AEnsemble) {
    return S.GenreToken == G::SYMBOLE && S.Token.size() == 1 && AEnsemble.find(S.Token[0]) != std::string_view::npos;
}

bool EstCommeOperateur(const TSection& S) {
    return S.GenreToken == G::OPERATEURMUL ||
           (S.GenreToken == G::SYMBOLE && !S.Token.empty() &&
            std::string_view("=<>*/-+&^%").find(S.Token) != std::string_view::npos);
}

void AppliquerSeparation(TSections& ASections, It S, int AMode) {
    S->PreToken = (AMode & 1) ? "" : " ";
    if ((AMode & 2) && !(S != ASections.begin() && std::prev(S)->GenreToken == G::COMMENTAIRE))
        S->NouvelleLigne = false;
}

void RemplacerTout(std::string& ATexte, std::string_view ADe, std::string_view AVers) {
    for (size_t p = 0; (p = ATexte.find(ADe, p)) != std::string::npos; p += AVers.size())
        ATexte.replace(p, ADe.size(), AVers);
}

// AProfondeur: parentheses open before S, so that a loop head "for(;;)" keeps both semicolons.
void ReduireSeparation(TSections& ASections, It S, int AProfondeur) {
    if (S != ASections.begin() && AProfondeur == 0) {
        It P = std::prev(S);
        if (S->Token == ";" && P->Token == ";")
            ASections.erase(P);
        else if (P->Token == ";" && P != ASections.begin() && std::prev(P)->Token == "{")
            ASections.erase(P);
    }
    const bool aP = S != ASections.begin();
    const TSection* P = aP ? &*std::prev(S) : nullptr;
    const std::string& t = S->Token;
    const bool nl = S->NouvelleLigne;
    const bool preSimple = S->PreToken.empty() || S->PreToken == " ";
    auto pTok = [&](std::initializer_list<std::string_view> A) {
        for (auto x : A)
            if (P->Token == x)
                return true;
        return false;
    };
    auto sTok = [&](std::initializer_list<std::string_view> A) {
        for (auto x : A)
            if (t == x)
                return true;
        return false;
    };
    int mode = -1;
    if (!aP)
        mode = 3;
    else if (S->GenreToken == G::COMMENTAIRE || S->GenreToken == G::EXPREG)
        mode = 1;
    else if (S->GenreToken == G::CHAINE || S->GenreToken == G::TEMPLATESTRING || S->GenreToken == G::VIDE ||
             // "a + ++b" must not become "a+++b": between two operators the space stays.
             (S->GenreToken == G::OPERATEURMUL && !(EstCommeOperateur(*P) && !S->PreToken.empty())))
        mode = 3;
    else if (sTok({"(", ")", "{", "}"}))
        mode = 3;
    else if (pTok({"{", ",", ";", "("}))
        mode = 3;
    else if (t == "[")
        mode = 1;
    else if (P->Token == "else")
        mode = 2;
    else if (nl && P->Token == "}")
        mode = 2;
    else if (nl && P->GenreToken == G::SYMBOLE && pTok({":", "?", ".", "="}))
        mode = 3;
    else if (nl && S->GenreToken == G::SYMBOLE && sTok({":", "?", ".", "="}))
        mode = 3;
    else if (EstCommeOperateur(*P) && EstCommeOperateur(*S)) {
        if (!preSimple)
            mode = 0;
    } else if (P->GenreToken == G::OPERATEURMUL)
        mode = 1;
    else if (EstSymboleDans(*P, "!=<>*/-+&?:^%"))
        mode = 1;
    else if (EstSymboleDans(*S, "!=<>*/-+&?:^%"))
        mode = 3;
    else if (nl)
        mode = 1;
    else if (!preSimple)
        mode = 0;
    if (mode >= 0)
        AppliquerSeparation(ASections, S, mode);

    if (S->GenreToken == G::TEMPLATESTRING)
        RemplacerTout(S->Token, "\r\n", "\\n");
    else if (S->GenreToken == G::CHAINE)
        RemplacerTout(S->Token, "\\\r\n", "");
}

void RetirerCaracteresInutiles(TSections& ASections) {
    ASections.remove_if([](const TSection& S) { return S.GenreToken == G::VIDE; });
    int profondeur = 0;
    for (It s = ASections.begin(); s != ASections.end(); ++s) {
        ReduireSeparation(ASections, s, profondeur);
        if (s->GenreToken == G::SYMBOLE) {
            if (s->Token == "(")
                ++profondeur;
            else if (s->Token == ")" && profondeur > 0)
                --profondeur;
        }
    }
}

void CouperLignesLongues(TSections& ASections, int32_t AMax) {
    int64_t longueur = 0;
    It candidat = ASections.end();
    for (It s = ASections.begin(); s != ASections.end(); ++s) {
        const int64_t n = static_cast<int64_t>(s->PreToken.size() + s->Token.size());
        if (s->NouvelleLigne)
            longueur = 0;
        else if (s != ASections.begin() && std::prev(s)->GenreToken == G::SYMBOLE && std::prev(s)->Token == ";")
            candidat = s;
        if (longueur + n > AMax && candidat != ASections.end()) {
            candidat->NouvelleLigne = true;
            longueur = 0;
            candidat = ASections.end();
        }
        longueur += n;
    }
}

std::string AssemblerTexte(const TSections& ASections) {
    size_t taille = 0;
    for (const auto& s : ASections)
        taille += (s.NouvelleLigne ? 2 : 0) + s.PreToken.size() + s.Token.size();
    std::string r;
    r.reserve(taille);
    for (const auto& s : ASections) {
        if (s.NouvelleLigne)
            r += "\r\n";
        r += s.PreToken;
        r += s.Token;
    }
    return r;
}

} // namespace

void TOffuscateurJavascript::RetirerAppels(TSections& ASections, const std::string& ANom, bool ARequire) {
    for (It a = ASections.begin(); a != ASections.end();) {
        const bool appel = a->GenreToken == G::IDENT && PrecedentPermetAppel(ASections, a) &&
                           (ARequire ? Suivis(ASections, a, {"require", ".", "ressource", "("})
                                     : Suivis(ASections, a, {"assert", "("}));
        if (!appel) {
            ++a;
            continue;
        }
        const It parenthese = std::next(a, ARequire ? 3 : 1);
        const It r = ChercherParentheseFermante(ASections, std::next(parenthese));
        if (r == ASections.end()) {
            TTraceSimple::Tracer(FTrace,
                                 "Erreur assert : " + ANom + " ligne " + std::to_string(a->PositionInitiale.Ligne) +
                                     " colonne " + std::to_string(a->PositionInitiale.Colonne),
                                 1);
            a = std::next(parenthese);
            continue;
        }
        const It f = std::next(r);
        if (a != ASections.begin()) {
            // The call leaves an empty statement behind.
            if (f != ASections.end() && f->GenreToken == G::SYMBOLE && f->Token == ";")
                f->NouvelleLigne = a->NouvelleLigne;
            else
                ASections.insert(f, TSection{";", " ", G::SYMBOLE, a->NouvelleLigne, {}});
        } else if (f != ASections.end()) {
            f->NouvelleLigne = a->NouvelleLigne;
        }
        ASections.erase(a, std::next(r));
        if (f == ASections.end())
            break;
        a = std::next(f);
    }
}

std::string TOffuscateurJavascript::OffuscerChaine(const std::string& AChaine, const std::string& ANomFichier,
                                                   TypeOptionsOffuscation AOptions, int32_t ANbMaxCaracteresLigne) {
    TParseurCodeJs parseur(true);
    parseur.Langage = FLangage;
    parseur.SetChaine(AChaine, ANomFichier);
    TSections sections;
    ConstruireSections(parseur, sections, AOptions & TOO_SupprimerZoneDEBUG);
    TraiterSections(sections, ANomFichier);
    const bool js = FLangage == TypeLangageOffuscation::TLO_Javascript;
    if (AOptions & TOO_CommenterZoneDEBUG)
        CommenterZonesDebug(sections);
    if (AOptions & TOO_SupprimerCommentaires)
        RetirerCommentaires(sections);
    if ((AOptions & TOO_SupprimerAssert) && js)
        RetirerAppels(sections, ANomFichier, false);
    if ((AOptions & TOO_SupprimerRequireRessource) && js)
        RetirerAppels(sections, ANomFichier, true);
    if ((AOptions & TOO_SupprimerCaracteresInutile) && js)
        RetirerCaracteresInutiles(sections);
    if (ANbMaxCaracteresLigne > 0)
        CouperLignesLongues(sections, ANbMaxCaracteresLigne);
    std::string r = AssemblerTexte(sections);
    TTraceSimple::Tracer(FTrace,
                         "Offuscation " + ANomFichier + " " + std::to_string(AChaine.size()) + "->" +
                             std::to_string(r.size()),
                         1);
    return r;
}

} // namespace qv
