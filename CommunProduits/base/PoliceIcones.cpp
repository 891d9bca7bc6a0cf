#include "CommunProduits/base/PoliceIcones.h"

#include <algorithm>

namespace qv {

namespace {

std::string CaractereUtf8(char16_t ACode) {
    std::string r;
    const uint32_t c = ACode;
    if (c < 0x80) {
        r += static_cast<char>(c);
    } else if (c < 0x800) {
        r += static_cast<char>(0xC0 | (c >> 6));
        r += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // A lone surrogate is written as its own three bytes, like any other code unit.
        r += static_cast<char>(0xE0 | (c >> 12));
        r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        r += static_cast<char>(0x80 | (c & 0x3F));
    }
    return r;
}

// Each group: its first code point and its names at consecutive code points.
struct TGroupeIcones {
    char16_t Debut;
    const char* Noms;
};

constexpr TGroupeIcones CGroupesIcones[] = {
    {0xE900, "observation_attention_parents,encouragement,cantine_accompagnement,plat,cantine_dessert,"
             "cantine_fromage,casier_trait,alerte_oraux,coller_liste,double_check_vide,"
             "dernieres_evals,communiquer,infos_sondages,ical,doc_telech,bulletin,contenu_cours,"
             "feuille_appel,notes_etoile,engagement,releve_notes,taf,vs,clic,contact_vs,editeur,"
             "utilisateur,num_0,num_1,num_2,num_3,mesure_conservatoire,num_4,num_5,num_6,num_7,"
             "appariteur,enseignant_prof,parents,eleve,entreprise,academie,absences,recap_cours,"
             "intervenants,cours_annule,punition,nouvel_evenement,diffuser_sondage,"
             "diffuser_information,casier,retard,competence_dispense,competence_absent,tel_fax,"
             "tel_personne_autorise,tel_urgence,lsu,etiquette,observation,Defaut_de_carnet,incident,"
             "recap_vs_programmation,punition_exclusion,calendar_empty,tres_satisfait,insatisfait,"
             "tres_insatisfait,chaine,sens_interdit,copier_liste,diagramme,competence_non_rendu,"
             "delete_clavier_mobile,num_8,pour_classe,double_check,pour_ecole,cantine_bio,"
             "cantine_assembler_place,nouvelles_evals,qr_code,nouveau_document,mode_conseil_classe,"
             "saisie_appreciation,reservation_salle,saisie_cahier_texte,saisie_note,faire_appel,"
             "saisie_evaluation,reservation_materiel,diffuser_info,num_9,fleche_num,total_colonne,"
             "total_ligne,ordre_chronologique,cumul_liste,pdf,alerte_demande,salle_porte,secretariat,"
             "stats,notdef,alerte_ppms,troisieme_sexe,administrateur_zk,administrateur_base,"
             "fleche_num_bas,cantine_entree,cantine_festif,calculatrice,fiche_cours_partage,"
             "papillon_notif,papillon_notif_cercle,appel_non_fait,piece_jointe,horva_permanence,"
             "connexion_horva,connexion_scolvia,connexion_http,appreciation_manquante,filigrane_ard,"
             "filigrane_bulletins,deja_present,lien_cliquable,alert_ppms_notif,logo_client_not,"
             "calendrier_aujourdhui,transferer_discussion,nouvelle_discussion,systeme_conversation,"
             "conversation_cours,conversation_alerte,conversation_contact_vie_sco,"
             "saisie_cahier_texte_V2,Masquer_cours_annule,sondage_bibliotheque,fermeture_widget,"
             "affichage_widget,Message_Alerte_Contenu_Inapproprie,discussion_terminee,"
             "sortir_reintegrer_conversation,brouillon_discussion,purger_messages,archiver_discussion,"
             "classer_discussion,discussion_cours,cloud_scolvia,eleve_detache,strategie_notif,"
             "strategie_code_pin,bulletin_officiel,devoir_rendre,devoir_deposer,retour_mobile,"
             "info_widget,disquette_pleine,qcm_associer,dupliquer_question,supprimer_question,"
             "nouvelle_question,nouveau_qcm,qcm,details_seance,email_participant,liste_etudiant,"
             "cent_pourcent,fleche_suivant,fleche_precedent,fleche_num_gauche,DS,pastille_evaluation,"
             "justifier,discussion_repondu,nouvelle_conversation,plus_fin,cours_virtuel,"
             "cours_virtuel_lien,check_fin,case_indetermine,case_on,radio_on,radio_off,"
             "info_sondage_publier,info_sondage_non_publier,case_inactive,text,qcm_Evl_Devoir_20,"
             "qcm_Evl_Devoir_10,retirer_bibliotheque,supprimer_pj,cloud_scolvia_trait,pinceau,"
             "ne_pas_deranger,plus_cercle,systeme_correcteur,charge_travail,btn_cours_non_places,"
             "anciens_etudiants_pour_bandeau_titre,afficher_modification_dispense_jour,calendar_large,"
             "post_it_rempli,groupes_accompagnement_personnalise,egal,fleche_bas,"
             "maintenance_informatique,exercice_numerique,fiche_T,work,graphe_evolution,graphe_ecart,"
             "chaine_double,suivant,precedent,fiche_eleve,fiche_T_triple,fiche_T_double,photo,"
             "absences_prevue,attente_publication,menu_burger,rond,filtre,accompagnant,"
             "afficher_cours_TD_plus_promo,afficher_cours_promo_plus_TD,graphe_araigne,"
             "sous_discussion,dispense,convocation,valorisation,signature,carnet_liaison,"
             "fleche_droite,ecole,desiderata,lien_entrepartie,pause,apprentissage_referentiel,"
             "apprentissage_suivi,apprentissage_synthese,contour_check,sujet,"
             "afficher_cours_plus_promo_liee,liste_appel_non_fait,afficher_cours_groupe_promo_plus_TD,"
             "afficher_cours_TD_plus_TD,cle,legende,tableau_de_bord,maquette,resultat_evaluation,"
             "recap_heure_decharge_motif,semaine_presence,afficher_occupation,debut_cours,"
             "volume_horaire,trombi_enseignant,puzzle,planning_multisemaines,planning_general,"
             "travail_donne_pour_cours,affichage_pluri_annuel,livret_competence,"
             "diagramme_frequentation,demi_journee,service,affichage_classe,externalise,reglages,"
             "percent,suivi,bilan_domaine,grille_domaine,jeux_coefficients,alternance,sigma,"
             "coordinateur_pole_activite,fiche_t_vide,modif_horva,trmd,plume,pipette,carre,"
             "orientation,co_enseignement,comment_vide,bouclier_rgpd,mairie,forum,dupliquer,"
             "gaev_mixte,etat_de_debut_cours_Horva,instagram,youtube,trcd,historique_service,"
             "allergene_moutarde,allergene_lupin,allergene_soja,allergene_celeri,allergene_mollusques,"
             "allergene_sesame,allergene_sulfites,allergene_poissons,allergene_gluten,allergene_lait,"
             "allergene_arachides,allergene_fruits_coques,allergene_oeufs,allergene_crustaces,"
             "direction,autre_service,chaine_verticale,sortie_pedagogique,etat_stage_termine,"
             "etat_stage_Interrompu,etat_stage_en_cours,etat_stage_prevu,etat_non_place_echec,"
             "etat_place,fichier_envelope,etat_stage_prolonge,cahier_texte_verrou,"
             "super_administrateur,diode,base_connaissance,file_pleine,doc_certifie,stop_harcelement,"
             "mission_pacte,qr_code_tournant,stop_sign,volontaire,balance,planning_multiressource,"
             "afficher_masquer,chaise_ergo"},
    {0xF000, "glass,music,search,envelope,heart,star,star_empty,user,film,th_large,th,th_list,ok,"
             "remove,zoom_in"},
    {0xF010, "zoom_out,off"},
    {0xF013, "cog,trash,home,file_alt,time"},
    {0xF019, "download_alt"},
    {0xF01C, "inbox"},
    {0xF01E, "repeat"},
    {0xF021, "refresh,list_alt,lock,flag,headphones,volume_off,volume_down,volume_up"},
    {0xF02D, "book,bookmark,print,camera,font,bold,italic,text_height,text_width,align_left,"
             "align_center,align_right,align_justify,list,indent_left,indent_right,facetime_video,"
             "picture"},
    {0xF040, "pencil,map_marker,adjust"},
    {0xF044, "edit,share,check"},
    {0xF053, "chevron_left,chevron_right"},
    {0xF059, "question_sign,info_sign"},
    {0xF060, "arrow_left,arrow_right,arrow_up,arrow_down"},
    {0xF065, "resize_full,resize_small,plus,minus,asterisk,exclamation_sign"},
    {0xF06E, "eye_open"},
    {0xF070, "eye_close,warning_sign"},
    {0xF073, "calendar,random,comment"},
    {0xF077, "chevron_up,chevron_down"},
    {0xF07B, "folder_close,folder_open,resize_vertical,resize_horizontal"},
    {0xF080, "bar_chart"},
    {0xF085, "cogs,comments"},
    {0xF089, "star_half"},
    {0xF08B, "signout"},
    {0xF08D, "pushpin,external_link"},
    {0xF090, "signin,trophy"},
    {0xF093, "upload_alt"},
    {0xF095, "phone,check_empty,bookmark_empty,phone_sign,twitter,facebook"},
    {0xF09C, "unlock,credit_card,rss"},
    {0xF0A0, "hdd,bullhorn,bell"},
    {0xF0AC, "globe,wrench"},
    {0xF0B1, "briefcase,fullscreen"},
    {0xF0C0, "group,link,cloud"},
    {0xF0C6, "paper_clip,save"},
    {0xF0C9, "reorder,ul,ol,strikethrough,underline,table"},
    {0xF0D0, "magic"},
    {0xF0E2, "undo,legal"},
    {0xF0E7, "bolt,sitemap,umbrella"},
    {0xF0EB, "light_bulb,exchange,cloud_download,cloud_upload"},
    {0xF0F0, "user_md,stethoscope,suitcase"},
    {0xF0F5, "food,file_text_alt,building"},
    {0xF0F9, "ambulance,medkit"},
    {0xF0FD, "h_sign,f0fe"},
    {0xF104, "angle_left,angle_right,angle_up,angle_down,desktop,laptop,tablet,mobile_phone,"
             "circle_blank,quote_left,quote_right"},
    {0xF112, "reply"},
    {0xF114, "folder_close_alt,folder_open_alt"},
    {0xF118, "smile"},
    {0xF123, "star_half_empty"},
    {0xF127, "unlink,question"},
    {0xF12A, "exclamation"},
    {0xF130, "microphone,microphone_off"},
    {0xF13E, "unlock_alt"},
    {0xF141, "ellipsis_horizontal,ellipsis_vertical"},
    {0xF144, "play_sign"},
    {0xF153, "eur,gbp,usd"},
    {0xF182, "female,male"},
    {0xF185, "sun,lune,archive,bug"},
    {0xF193, "handicap"},
    {0xF19D, "diplome"},
    {0xF1B9, "voiture"},
    {0xF1C0, "serveur,uniF1C1,fichier_word,fichier_excel,fichier_powerpoint,fichier_image,fichier_zip,"
             "fichier_audio,fichier_video,fichier_web"},
    {0xF1CD, "assistance"},
    {0xF1D9, "envoyer,retour_arriere"},
    {0xF1DD, "paragraphe,parametre"},
    {0xF1E3, "ballon_foot"},
    {0xF1F9, "copyright,arobase"},
    {0xF1FD, "anniversaire"},
    {0xF200, "diagramme_camembert,graphe_courbe"},
    {0xF204, "toggle_switch_off,toggle_switch_on,velo,bus"},
    {0xF221, "venus,mars"},
    {0xF236, "internat"},
    {0xF245, "curseur_souris,curseur_typo"},
    {0xF25D, "reserver,cc"},
    {0xF26C, "ecran"},
    {0xF287, "usb"},
    {0xF29A, "accessibilite_web"},
    {0xF2A0, "uniF2A0"},
    {0xF2A2, "uniF2A2"},
    {0xF2A4, "uniF2A4"},
    {0xF2A8, "uniF2A8"},
    {0xF2B5, "projet_accompagnement"},
    {0xF2BA, "uniF2BA"},
    {0xF2BC, "uniF2BC,uniF2BD,uniF2BE"},
    {0xF2C0, "uniF2C0"},
    {0xF2C3, "uniF2C3"},
    {0xF2D0, "uniF2D0"},
    {0xF2D2, "uniF2D2"},
    {0xF2D4, "uniF2D4"},
};

} // namespace

// ---- Records ----

TypeFullFrameSuperpositionInfoChar TypeFullFrameSuperpositionInfoChar::Empty() {
    TypeFullFrameSuperpositionInfoChar r;
    r.Ratio = TypeGlyvaneRatio::rNormal;
    r.Detoure = true;
    return r;
}

TypeFullFrameSuperpositionInfoChar
TypeFullFrameSuperpositionInfoChar::CreateFFBasic(TypeCodeChar ACodeChar, TypeGlyvaneRatio ARatio,
                                                  TypeGlyvaneColor AGlyvaneColor) {
    TypeFullFrameSuperpositionInfoChar r = Empty();
    r.FFFCodeChar = ACodeChar;
    r.Ratio = ARatio;
    r.GlyvaneColor = AGlyvaneColor;
    return r;
}

std::string TypeFullFrameSuperpositionInfoChar::FullFrameCharsString() const {
    return FFFGlyvString.empty() ? CaractereUtf8(FFFCodeChar) : FFFGlyvString;
}

void TypeFullFrameSuperpositionInfoChar::SetCouleurCorrespondante(TCouleur AColor) {
    GlyvaneColor =
        CouleurTexteContrastee(AColor) == clWhite ? TypeGlyvaneColor::fcWhite : TypeGlyvaneColor::fcBlack;
}

TypeInfoChar TypeInfoChar::CreateBasic(TypeCodeChar ACodeChar, TCouleur AColor, TypeGlyvaneState AState,
                                       TypeGlyvaneRatio ARatio) {
    TypeInfoChar r;
    r.FCodeChar = ACodeChar;
    r.FontColor = AColor;
    r.BkgColor = clNone;
    r.PictoState = AState;
    r.FRatio = ARatio;
    return r;
}

TypeInfoChar TypeInfoChar::CreateFull(TypeCodeChar ACodeChar, TypeGlyvaneSuperposition ASuperposition,
                                      TypeAlignementVertical ASupVAlign, TypeGlyvaneColor ASuperposColor,
                                      TypeGlyvaneState AState) {
    TypeInfoChar r = CreateBasic(ACodeChar, clNone, AState, TypeGlyvaneRatio::rNormal);
    r.InfoSuperposition.Superposition = ASuperposition;
    r.InfoSuperposition.SuperposClr = ASuperposColor;
    r.InfoSuperposition.SuperposVAlign = ASupVAlign;
    return r;
}

TypeInfoChar TypeInfoChar::CreateFullSupText(TypeCodeChar ACodeChar, const std::string& ASuperposText,
                                             TypeAlignementVertical ASupVAlign,
                                             TypeGlyvaneColor ASuperposColor, TypeGlyvaneState AState) {
    TypeInfoChar r = CreateBasic(ACodeChar, clNone, AState, TypeGlyvaneRatio::rNormal);
    r.InfoSuperposition.SuperposText = ASuperposText;
    r.InfoSuperposition.SuperposClr = ASuperposColor;
    r.InfoSuperposition.SuperposVAlign = ASupVAlign;
    return r;
}

TypeInfoChar TypeInfoChar::Empty() {
    return CreateBasic(0, clNone, TypeGlyvaneState::efsNormal, TypeGlyvaneRatio::rNormal);
}

std::string TypeInfoChar::CharsString() const {
    return FGlyvString.empty() ? CaractereUtf8(FCodeChar) : FGlyvString;
}

// ---- Icon names ----

const std::vector<TNomIconeGlyvane>& ListeNomsIconesGlyvane() {
    static const std::vector<TNomIconeGlyvane> liste = [] {
        std::vector<TNomIconeGlyvane> r;
        for (const TGroupeIcones& g : CGroupesIcones) {
            char16_t code = g.Debut;
            std::string_view noms = g.Noms;
            while (!noms.empty()) {
                const size_t virgule = noms.find(',');
                r.push_back({"C_icon_" + std::string(noms.substr(0, virgule)), code++});
                noms = virgule == std::string_view::npos ? std::string_view() : noms.substr(virgule + 1);
            }
        }
        return r;
    }();
    return liste;
}

TypeCodeChar CodeIconeGlyvane(std::string_view ANom) {
    const auto& l = ListeNomsIconesGlyvane();
    const auto it =
        std::find_if(l.begin(), l.end(), [ANom](const TNomIconeGlyvane& n) { return n.Nom == ANom; });
    return it == l.end() ? 0 : it->Code;
}

// ---- Notification sections ----

const std::array<TypeInfosSection, CNombreSections>& InfosSections() {
    // The display positions as numbers: they do not follow the enumeration's order.
    auto S = [](int APosition) { return static_cast<TypeSectionsIdentifiant>(APosition); };
    static const std::array<TypeInfosSection, CNombreSections> sections = {{
        {S(0), ChargerChaine(SSectionSecurite), 0xE92E, 0x00A7A3F6},
        {S(1), ChargerChaine(SSectionAdministration), 0xF114, 0x006DBBFB},
        {S(2), ChargerChaine(SSectionCommunication), 0xF1D9, 0x0064E253},
        {S(3), ChargerChaine(SSectionCommercial), 0xE95B, 0x00C8C8C8},
        {S(5), ChargerChaine(SSectionServicesPeriscolaires), 0xF1E3, 0x00E9E9E9},
        {S(4), ChargerChaine(SSectionMesInformations), 0xE931, 0x00F6CBA3},
        {S(8), ChargerChaine(SSectionMesInformations), 0xE931, 0x00800080},
        {S(6), ChargerChaine(SSectionForumsPedagogiques), 0xEA22, 0x00EBDBFF},
        {S(7), ChargerChaine(SSectionServicesEtablissement), 0xEA1F, 0x0088F7FF},
        {S(9), ChargerChaine(SSectionSignature), 0xE9E8, 0x003C4CE7},
        {S(10), ChargerChaine(SSectionEmploiDuTemps), 0xE9FE, 0x00FFFFE0},
    }};
    return sections;
}

} // namespace qv
