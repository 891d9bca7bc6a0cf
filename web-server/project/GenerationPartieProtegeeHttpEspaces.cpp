#include "web-server/project/GenerationPartieProtegeeHttpEspaces.h"

#include "CommunProduits/base/Chaines.h"

#include <functional>
#include <optional>

namespace qv {

namespace {

constexpr std::string_view CRLF = "\r\n";

TDescriptionEnumeration Description(const TInfoType& AType, std::string_view ANomEnum) {
    TDescriptionEnumeration d;
    d.Nom = ANomEnum.empty() ? std::string(AType.Nom) : std::string(ANomEnum);
    for (size_t i = 0; i < AType.NombreIdentifiants; ++i)
        d.Valeurs.emplace_back(AType.Identifiants[i]);
    return d;
}

// The text of a file, built piece by piece; an enumeration that this server does not have (it
// belongs to a subsystem that did not register it) leaves the whole file alone rather than cut
// its block short.
class TTexte {
public:
    TTexte& operator<<(std::string_view ATexte) {
        FTexte += ATexte;
        return *this;
    }
    template <class T> TTexte& Enum() { return *this << GenererEnumTS<T>(); }
    // An enumeration of another layer, registered by its name.
    TTexte& Enum(std::string_view ANom) {
        if (const TDescriptionEnumeration* e = ChercherEnumerationPartieProtegee(ANom))
            FTexte.append(GenererEnumerationTs(*e)).append(CRLF);
        else
            FComplet = false;
        return *this;
    }
    std::string Resultat() const { return FComplet ? FTexte : std::string(); }

private:
    std::string FTexte;
    bool FComplet = true;
};

const char* const CConstantesJSON[] = {
    "enum ConstantesJSON {",
    "  Signature = 'Signature',",
    "  SignatureAttente = 'SignatureAttente',",
    "  SignatureAttenteParametres = 'ParametresAtt',",
    "  Donnees = 'data',",
    "  numeroSession = 'session',",
    "  numeroOrdre = 'no',",
    "  donneesSecurisee = 'dataSec',",
    "  donneesNonSecurisee = 'dataNonSec',",
    "  idRequete = 'id',",
    "  echecReseau = 'echecReseau',",
    "  fichiersBase64 = 'fichiers'",
    "}",
    "export {ConstantesJSON};",
    "",
    "// pour requete upload file",
    "enum ConstantesUploadFile {",
    "  numeroOrdre = 'u_no',",
    "  numeroSession = 'u_ns',",
    "  idRequete = 'u_idR',",
    "  idFichier = 'u_idF',",
    "  md5 = 'u_md5'",
    "}",
    "export {ConstantesUploadFile};",
    "",
    "// Identifants(noms) de requetes AJAX CP",
    "enum ConstantesIdRequetesAjaxCP {",
    "  fonctionParametres = 'FonctionParametres',",
    "  identification = 'Identification',",
    "  authentification = 'Authentification',",
    "  recupererInfosConnexion = 'RecupererInfosConnexion'",
    "}",
    "export {ConstantesIdRequetesAjaxCP};",
};

// Lines each ended by CR LF.
std::string Lignes(std::initializer_list<std::string_view> ALignes) {
    std::string r;
    for (std::string_view l : ALignes)
        r.append(l).append(CRLF);
    return r;
}

} // namespace

std::string GenererEnumTS(const TInfoType& AType, bool AAvecChaines, std::string_view ACommentaire,
                          std::string_view ANomEnum) {
    if (AType.Genre != TypeGenreType::Enumeration)
        return {};
    return GenererEnumerationTs(Description(AType, ANomEnum), ACommentaire, AAvecChaines) + std::string(CRLF);
}

std::string GenererMapScss(const TInfoType& AType, bool AAvecChaines, std::string_view ANomEnum) {
    const TDescriptionEnumeration d = Description(AType, ANomEnum);
    std::string r = "$" + d.Nom + ": (" + std::string(CRLF);
    for (size_t i = 0; i < d.Valeurs.size(); ++i)
        r.append("  ")
            .append(d.Valeurs[i])
            .append(": ")
            .append(AAvecChaines ? "\"" + d.Valeurs[i] + "\"" : std::to_string(i))
            .append(",")
            .append(CRLF);
    return r.append(");").append(CRLF);
}

std::string GenererConstantesClePubliqueRSA(const TypeClePubliqueRSAClient& ACle) {
    const std::string bits = std::to_string(ACle.Modulo.size() * 8);
    const std::string modulo = OctetsVersHexa(ACle.Modulo, true);
    const uint8_t e[4] = {static_cast<uint8_t>(ACle.Exposant >> 24), static_cast<uint8_t>(ACle.Exposant >> 16),
                          static_cast<uint8_t>(ACle.Exposant >> 8), static_cast<uint8_t>(ACle.Exposant)};
    std::string exposant = OctetsVersHexa(e, true);
    exposant.erase(0, std::min(exposant.find_first_not_of('0'), exposant.size()));
    if (exposant.size() < modulo.size())
        exposant.insert(0, modulo.size() - exposant.size(), '0');
    return "const c_rsaPub_modulo_" + bits + " = '" + modulo + "';" + std::string(CRLF) + "const c_rsaPub_exposant_" +
           bits + " = '" + exposant + "';";
}

std::string TGenerationPartieProtegeeHttpEspaces::Generer(const std::string& AChemin) {
    return TGenerationPartieProtegeeHttp::Generer(AChemin) + TexteEspaces(AChemin);
}

std::string TGenerationPartieProtegeeHttpEspaces::TexteEspaces(const std::string& AChemin) {
    using TRegle = std::pair<std::string_view, std::function<std::string()>>;
    const auto enumeration = [](std::string_view ANom) { return [ANom] { return TTexte().Enum(ANom).Resultat(); }; };
    const TRegle regles[] = {
        {"TypesRequeteJSON.tsx",
         [] {
             std::string r;
             for (const char* l : CConstantesJSON)
                 r.append(l).append(CRLF);
             return r;
         }},
        {"TypeGestionRenvoisImp.tsx", enumeration("TypeGestionRenvoisImp")},
        {"TypeOrigineCreationRoleSignataire.tsx", enumeration("TypeOrigineCreationRoleSignataire")},
        {"TypeHttpSaisieResultatQCM.tsx", enumeration("TypeHttpSaisieResultatQCM")},
        {"TypeQualificatifReponse.tsx", enumeration("TypeQualificatifReponse")},
        {"TypeEtatExecutionQCMPourRepondant.tsx", enumeration("TypeEtatExecutionQCMPourRepondant")},
        {"TypeEtatSignatureDocument.tsx", enumeration("TypeEtatSignatureDocument")},
        {"TypeEtatSignatureSignataire.tsx", enumeration("TypeEtatSignatureSignataire")},
        {"TypeGenreExerciceDeQuestionnaire.tsx", enumeration("TypeGenreExerciceDeQuestionnaire")},
        {"TypeGenreAssociationQuestionQCM.tsx", enumeration("TypeGenreElementAssociation")},
        {"TypeGenreICal.tsx", enumeration("TypeGenreICal")},
        {"TypeNumerotation.tsx", [] { return GenererEnumTS<TypeNumerotation>(); }},
        {"TypeModeCorrectionQCM.tsx", enumeration("TypeModeCorrectionQCM")},
        {"ObjetRequeteRechercheListeDonnees.tsx", enumeration("TypeRechercheListe")},
        {"TypeProfilUtilisateurCas.tsx", enumeration("TypeProfilUtilisateurCas")},
        {"TypeErreurCAS.tsx", enumeration("TypeErreurAuthentification")},
        {"Enumere_Acces.tsx", [] { return GenererEnumTS<TypeHttpAcces>(); }},
        {"TypeEtatEmailEnvoye.tsx", enumeration("TypeEtatEmailEnvoye")},
        {"TypeDemiJournee.tsx", [] { return GenererEnumTS<TypeDemiJournee>(); }},
        {"TypeSecurisationCompte.tsx",
         [] {
             TTexte t;
             t.Enum("TypeCommandeSecurisationCompteHttp") << CRLF;
             t.Enum<TypeActionIHMSecurisationCompte>() << CRLF;
             t.Enum<TypeModeGestionDoubleAuthentification>() << CRLF;
             t.Enum<TypeGenreSourceConnexion>() << CRLF;
             t << Lignes({"export const C_MaxPinRetry = 3;", "export const C_MinPinLength = 4;",
                          "export const C_PinFixeLength = 4;", "export const C_LibelleAppareilMaxLength = 30;"});
             return t.Resultat();
         }},
        {"BaliseTexte.tsx",
         [] { return "export const C_DebutBalise = '<<';" + std::string(CRLF) + "export const C_FinBalise = '>>';"; }},
        {"TypeCentraleNotifications.tsx",
         [] {
             TTexte t;
             for (std::string_view e : {"TypeNotification", "TypeActionBoutonNotif", "TypeModaliteAffichage"})
                 t.Enum(e) << CRLF;
             return t.Resultat();
         }},
        {"ObjetCentraleNotifications.scss", [] { return GenererMapScss<TypeSectionsIdentifiant>(true); }},
        // 50 MiB.
        {"InterfaceEditionListeQCM.js", [] { return std::string("const C_TailleMaxImportXmlQCM = 52428800;"); }},
        {"TypePeriodeJournee.tsx", enumeration("TypePeriodeJournee")},
        {"TypeVoteElec.tsx",
         [] {
             TTexte t;
             t.Enum("TypeGenrePourSSo") << CRLF;
             t.Enum("TypeEtatElectionP") << CRLF;
             t.Enum("TypeGenreRoleMembreBureauEP");
             return t.Resultat();
         }},
        {"UtilitaireTransformationFlux.tsx",
         [] {
             TTexte t;
             for (std::string_view e :
                  {"TypeEtapeTransformationFlux", "TypeResultatAnalyseTranformationFlux", "TypeAuditFichier"})
                 t.Enum(e) << CRLF;
             t << Lignes({"const C_IdentifiantFluxIdentite = 'TF_Identite';",
                          "const C_IdentifiantCompressionPdf = 'TF_CompressionPdf';",
                          "const C_IdentifiantConversionEnPdf = 'TF_ConversionEnPdf';",
                          "const C_IdentifiantConversionEnPdfCompresse = 'TF_ConversionEnPdfCompresse';"});
             return t.Resultat();
         }},
        {"ObjetCryptageRSA.tsx",
         [this] {
             if (!FCle2048.EstDefinie() || !FCle1024.EstDefinie())
                 return std::string();
             return GenererConstantesClePubliqueRSA(FCle2048) + std::string(CRLF) +
                    GenererConstantesClePubliqueRSA(FCle1024);
         }},
        {"TypeGenreMiniature.tsx", [] { return GenererEnumTS<TypeGenreMiniature>(); }},
        {"TypeClientRest.tsx", enumeration("TypeClientRest")},
    };
    for (const TRegle& r : regles)
        if (FinitPar(AChemin, r.first))
            return r.second();
    return {};
}

} // namespace qv
