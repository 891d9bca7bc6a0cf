#include "web-server/core/PartieProtegeeHttp.h"

#include "CommunProduits/base/AdressesMail.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Durees.h"
#include "CommunProduits/base/FichiersTexte.h"
#include "CommunProduits/base/ValeursSimples.h"
#include "web-server/core/ErreursRequeteHttp.h"

#include <map>

namespace qv {

namespace {

constexpr std::string_view CRLF = "\r\n";

template <size_t N> TDescriptionEnumeration Enumeration(std::string ANom, const std::array<const char*, N>& ANoms) {
    return {std::move(ANom), std::vector<std::string>(ANoms.begin(), ANoms.end())};
}

std::map<std::string, TDescriptionEnumeration, std::less<>>& EnumerationsEnregistrees() {
    static std::map<std::string, TDescriptionEnumeration, std::less<>> enumerations;
    return enumerations;
}

// An enumeration of another layer; empty when that layer did not register it.
std::string EnumerationEnregistree(std::string_view ANom, std::string_view ACommentaire = {}) {
    const TDescriptionEnumeration* e = ChercherEnumerationPartieProtegee(ANom);
    return e ? GenererEnumerationTs(*e, ACommentaire) : std::string();
}

std::string DoublerBarresObliques(std::string_view ATexte) {
    std::string r;
    for (char c : ATexte) {
        r += c;
        if (c == '\\')
            r += '\\';
    }
    return r;
}

} // namespace

std::string GenererEnumerationTs(const TDescriptionEnumeration& AEnumeration, std::string_view ACommentaire,
                                 bool AValeursEnChaines) {
    std::string r;
    if (ACommentaire.empty())
        r += "/** @enum */";
    else
        r.append("/**").append(CRLF).append(" * ").append(ACommentaire).append(CRLF).append(" * @enum").append(CRLF).append(
            " */");
    r.append(CRLF).append("enum ").append(AEnumeration.Nom).append(" {");
    for (size_t i = 0; i < AEnumeration.Valeurs.size(); ++i) {
        const std::string& v = AEnumeration.Valeurs[i];
        r.append(CRLF).append("  ").append(v).append(" = ");
        r += AValeursEnChaines ? "'" + v + "'" : std::to_string(i);
        if (i + 1 < AEnumeration.Valeurs.size())
            r += ',';
    }
    r.append(CRLF).append("}").append(CRLF).append("export {").append(AEnumeration.Nom).append("};");
    return r;
}

void EnregistrerEnumerationPartieProtegee(TDescriptionEnumeration AEnumeration) {
    std::string nom = AEnumeration.Nom;
    EnumerationsEnregistrees()[nom] = std::move(AEnumeration);
}

const TDescriptionEnumeration* ChercherEnumerationPartieProtegee(std::string_view ANom) {
    auto& e = EnumerationsEnregistrees();
    const auto i = e.find(ANom);
    return i == e.end() ? nullptr : &i->second;
}

bool TGenerationPartieProtegeeHttp::FinitPar(const std::string& AChemin, std::string_view ANomFichier) {
    // Sources are named with either separator.
    if (AChemin.size() <= ANomFichier.size())
        return false;
    const char separateur = AChemin[AChemin.size() - ANomFichier.size() - 1];
    return (separateur == '\\' || separateur == '/') &&
           MinusculesAscii(std::string_view(AChemin).substr(AChemin.size() - ANomFichier.size())) ==
               MinusculesAscii(ANomFichier);
}

std::string TGenerationPartieProtegeeHttp::Generer(const std::string& AChemin) {
    if (FinitPar(AChemin, "TypeOptionGenerationMotDePasse.tsx"))
        return EnumerationEnregistree("TypeOptionGenerationMotDePasse", "Utilisé sur Scolvia, ZK et l'admin controleur ZK");
    if (FinitPar(AChemin, "TypeEtatUpload.tsx"))
        return GenererEnumerationTs(Enumeration("TypeEtatUpload", CNomsTypeEtatUpload));
    if (FinitPar(AChemin, "TypeHttpVariable.tsx"))
        return GenererEnumerationTs(Enumeration("TypeHttpVariable", CNomsTypeHttpVariable));
    if (FinitPar(AChemin, "TypeFormatDureeEnChaine.tsx"))
        return GenererEnumerationTs(
            {"TypeFormatDureeEnChaine", {"fdcHeuresMinutes", "fdcHeuresCentiemes", "fdcSequences", "fdcPersonnalise"}});
    if (FinitPar(AChemin, "UtilitaireEmail.tsx"))
        return "const cRregExEmail = '" + DoublerBarresObliques(CMotifAdresseMail) + "';";
    if (FinitPar(AChemin, "ObjetSaisieMotDePasseCP.tsx"))
        return "const C_TailleMaxMotDePasse = " + std::to_string(CTailleMaxMotDePasse) + ";\r\n" +
               "const C_TailleMinLogin = " + std::to_string(CTailleMinLogin) + ";\r\n" +
               "const C_TailleMaxLogin = " + std::to_string(CTailleMaxLogin) + ";";
    if (FinitPar(AChemin, "TypeThemeCouleur.tsx"))
        return GenererEnumerationTs(
            {"TypeThemeCouleur", {"Bordeaux", "Jaune", "Bleu", "Turquoise", "Vert", "Violet", "Corail"}});
    if (FinitPar(AChemin, "TypeHttpSaisieBEEAsync.tsx"))
        return GenererEnumerationTs(Enumeration("TypeHttpSaisieBEEAsync", CNomsTypeHttpSaisieBEEAsync)) + "\r\n" +
               GenererEnumerationTs(Enumeration("TypeHttpSaisieBEEEmailsEnvoyes", CNomsTypeHttpSaisieBEEEmailsEnvoyes));
    if (FinitPar(AChemin, "TypeStatutAdresseBBEE.tsx"))
        return EnumerationEnregistree("TypeStatutAdresseBBEE");
    if (FinitPar(AChemin, "TypeSexe.tsx"))
        return EnumerationEnregistree("TypeSexe");
    return {};
}

uint32_t TGenerationPartieProtegeeHttp::CRCPartieProtegee(std::string_view ABloc) {
    return TMethodesMathematique::Crc32(ABloc.data(), ABloc.size(), 0xFFFFFFFFu);
}

bool TGenerationPartieProtegeeHttp::Reecrire(std::string_view ATexte, std::string_view AContenu, bool AScss,
                                            std::string& AResultat) {
    const std::string_view debut = AScss ? CDebutPartieProtegeeScss : CDebutPartieProtegee;
    const std::string_view fin = AScss ? CFinPartieProtegeeScss : CFinPartieProtegee;

    std::string_view tete = ATexte, reste, ancien, queue;
    if (const size_t p = ATexte.find(debut); p != std::string_view::npos) {
        tete = ATexte.substr(0, p);
        reste = ATexte.substr(p + debut.size());
    }
    if (const size_t p = reste.find(fin); p != std::string_view::npos) {
        ancien = reste.substr(0, p);
        const std::string_view apres = reste.substr(p + fin.size());
        const size_t f = apres.find(CFermetureLignePartieProtegee);
        // A closing line cut short keeps what follows it rather than lose it.
        queue = f == std::string_view::npos ? apres : apres.substr(f + CFermetureLignePartieProtegee.size());
    } else {
        // An opening marker without its closing line: the new block goes in front of the text that
        // followed it, which is kept.
        queue = reste;
    }

    std::string nouveau = std::string(CRLF) + std::string(AContenu);
    if (nouveau.back() != '\n')
        nouveau += CRLF;
    if (ancien == nouveau)
        return false;

    AResultat.clear();
    AResultat.reserve(ATexte.size() + nouveau.size() + 256);
    AResultat.append(tete);
    if (reste.empty())
        AResultat.append(CRLF);
    AResultat.append(debut).append(nouveau).append(fin);
    AResultat.append("CRC=").append(std::to_string(CRCPartieProtegee(nouveau)));
    AResultat.append(CFermetureLignePartieProtegee).append(queue);
    return true;
}

void TGenerationPartieProtegeeHttp::MettreAJourFichier(const std::string& AChemin) {
    const std::string contenu = Generer(AChemin);
    if (contenu.empty())
        return;
    const bool scss = MinusculesAscii(AChemin).ends_with(".scss");
    TFichierTexte fichier(AChemin, TypeOuvertureFichier::Existant, TypeAccesFichier::LectureEcriture,
                          TypePartageFichier::Exclusif);
    std::string texte;
    LireTexteFlux(fichier, texte, TEncodage::UTF8());
    std::string resultat;
    if (!Reecrire(texte, contenu, scss, resultat))
        return;
    // The byte-order mark comes with the UTF-8 encoding.
    EcrireTexteFlux(fichier, resultat, TEncodage::UTF8());
}

} // namespace qv
