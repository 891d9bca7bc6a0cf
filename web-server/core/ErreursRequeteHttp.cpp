#include "web-server/core/ErreursRequeteHttp.h"

namespace qv {

const std::array<const char*, 6> CNomsTypeHttpAcces = {
    "HttpAcces_Espace",           "HttpAcces_ConnexionEspace",     "HttpAcces_ConnexionDirect",
    "HttpAcces_ConnexionJetonEspace", "HttpAcces_ConnexionJetonDirect", "HttpAcces_ConnexionCookie",
};

const std::array<const char*, 24> CNomsTypeHttpErreurRequete = {
    "HttpErreurRequete_Aucune",
    "HttpErreurRequete_Publication",
    "HttpErreurRequete_ModeExclusif",
    "HttpErreurRequete_AccesRefuse",
    "HttpErreurRequete_AccesProxy",
    "HttpErreurRequete_BlackList",
    "HttpErreurRequete_Identification",
    "HttpErreurRequete_Authentification",
    "HttpErreurRequete_PageExpiree_1",
    "HttpErreurRequete_PageExpiree_2",
    "HttpErreurRequete_PageExpiree_3",
    "HttpErreurRequete_PageExpiree_4",
    "HttpErreurRequete_PageExpiree_5",
    "HttpErreurRequete_PageExpiree_6",
    "HttpErreurRequete_PageExpiree_7",
    "HttpErreurRequete_PageExpiree_8",
    "HttpErreurRequete_PageExpiree_9",
    "HttpErreurRequete_PageExpiree_10",
    "HttpErreurRequete_CryptageDovidizode",
    "HttpErreurRequete_PieceJointeRefuse",
    "HttpErreurRequete_ChiffrementRessourceIncorrect",
    "HttpErreurRequete_Exception",
    "HttpErreurRequete_EspacePublication",
    "HttpErreurRequete_MaxAuth",
};

const std::array<const char*, 4> CNomsTypeEtatUpload = {"TEU_Inconnu", "TEU_Reussi", "TEU_Erreur", "TEU_EnCours"};

const std::array<const char*, 28> CNomsTypeHttpVariable = {
    "TypeHttpCategorie",
    "TypeHttpCardinal",
    "TypeHttpBoolean",
    "TypeHttpString",
    "TypeHttpColor",
    "TypeHttpAlignment_Inutilise",
    "TypeHttpFontStyles_Inutilise",
    "TypeHttpDateTime",
    "TypeHttpDomaine",
    "TypeHttpTraduction",
    "TypeHttpNote",
    "TypeHttpEnsembleCardinal",
    "_TypeHttpLongNote_Inutilise",
    "TypeHttpDouble",
    "TypeHttpArrondi",
    "TypeHttpEnsemble",
    "TypeHttpIP",
    "TypeHttpUrl",
    "TypeHttpSetOf_MrFiche",
    "_TypeHttpDoubleNote_Inutilise",
    "TypeHttpInteger",
    "TypeHttpHtml",
    "_TypeHttpJSON_Inutilise",
    "TypeHttpChaineBrute",
    "TypeHttpElement",
    "TypeHttpFichierBase64",
    "TypeHttpEnsembleNombre",
    "TypeHttpHtmlSafe",
};

const std::array<const char*, 11> CNomsTypeHttpSaisieBEEAsync = {
    "hsba_VerifierAdresse",         "hsba_VerifierAdresseCreation",    "hsba_ListeCompteEtVerifierAdresse",
    "hsba_CreerCompte",             "hsba_VerifierCleRecuperation",    "hsba_RecupererQuestionsSecretes",
    "hsba_VerifierReponseSecrete",  "hsba_PartagerAdresse",            "hsba_ValiderComptes",
    "hsba_EnvoyerCodeValidation",   "hsba_VerifierCodeValidation",
};

const std::array<const char*, 4> CNomsTypeHttpSaisieBEEEmailsEnvoyes = {
    "sbee_ListeEMailsEnvoyes", "sbee_DetailEMailEnvoye", "sbee_SortieAffichage", "sbee_AvecAnneeAnterieure"};

std::string ErreurRequeteEnChaine(TypeHttpErreurRequete AErreur) {
    if (AErreur == HttpErreurRequete_Aucune || AErreur >= CNomsTypeHttpErreurRequete.size())
        return {};
    return CNomsTypeHttpErreurRequete[AErreur];
}

std::optional<TypeHttpSaisieBEEAsync> SaisieBEEAsyncDepuisNom(std::string_view ANom) noexcept {
    for (size_t i = 0; i < CNomsTypeHttpSaisieBEEAsync.size(); ++i)
        if (ANom == CNomsTypeHttpSaisieBEEAsync[i])
            return static_cast<TypeHttpSaisieBEEAsync>(i);
    return std::nullopt;
}

} // namespace qv
