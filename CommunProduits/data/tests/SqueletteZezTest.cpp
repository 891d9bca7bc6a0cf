#include "CommunProduits/data/SqueletteZez.h"

#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/Offuscation.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/data/DefinitionsBlocs.h"
#include "CommunProduits/data/FichierReseau.h"
#include "CommunProduits/data/tests/FichierZezBaseEssai.h"
#include "CommunProduits/data/tests/FluxEssai.h"
#include "CommunProduits/data/tests/GardeOptionsEssai.h"
#include "CommunProduits/security/Hachage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace qv;
using namespace essai_zez;
using namespace essai_fichier_zez;

namespace {

// Sets the library option for one test and puts it back.
struct TOptionCache {
    essai_options::TGardeOptions Garde;
    explicit TOptionCache(bool AValeur) {
        OptionsLibrairies.GestionTransfertFlux.OptimisationCacheActivee = AValeur;
    }
};

std::string Message(const std::function<void()>& AAction) {
    try {
        AAction();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<aucune exception>";
}

Octets Plage(const Octets& AOctets, int64_t ADebut, int64_t ATaille) {
    return Octets(AOctets.begin() + ADebut, AOctets.begin() + ADebut + ATaille);
}

std::string Texte(const Octets& AOctets) {
    return std::string(AOctets.begin(), AOctets.end());
}

// ---- A real base file ----

class SqueletteZez : public ::testing::Test {
protected:
    void SetUp() override { SetExecuteurCommandesZez(&ExecuterCommandeEssai); }
    void TearDown() override { SetExecuteurCommandesZez(nullptr); }

    // AGroupes groups (about 15 bytes each once stored) and three members.
    static void Remplir(TEnsembleFichier& E, int AGroupes) {
        uint32_t premier = 0;
        for (int i = 1; i <= AGroupes; ++i) {
            const uint32_t g = E.CreerGroupe("Groupe " + std::to_string(10000 + i));
            if (!premier)
                premier = g;
        }
        E.CreerMembre("Ana", "s1", premier);
        E.CreerMembre("Bob", "s2", 0);
        E.CreerMembre("Cyd", "s3", premier);
    }

    // Writes the base to ANom; with ADefinitions the tables report their articles to it.
    static void Ecrire(TEnsembleFichier& E, const std::string& ANom,
                       TGestionDefinitionBlocsZezXi* ADefinitions) {
        E.Base->AffecterFormateurTables(ADefinitions);
        E.Fichier().SetNomFichier(ANom, true);
        ASSERT_FALSE(E.Fichier().Creer(GOF_LectureEcriture));
        ASSERT_FALSE(E.Fichier().Ecrire(nullptr, 0, 0, false, false, false, nullptr, false));
        E.Fichier().Fermer();
        E.Base->AffecterFormateurTables(nullptr);
    }

    // The skeleton of a file's bytes, through the product's format.
    struct TSqueletteDe {
        std::unique_ptr<TFichierReseau> Reseau;
        std::unique_ptr<TZezFormatter> Formateur;
        std::unique_ptr<TSqueletteZezFichier> Squelette;

        TSqueletteDe(const Octets& AOctets, IDecoupeurDonneesBrutes* ADecoupeur) {
            Reseau = TFichierReseau::CreerSurFlux(new TFluxMemoire(AOctets), true);
            Formateur = TSupFormatterQxvMonoFichier::InfoClasse().CreerSurFormateur(Reseau->Formateur(),
                                                                                    SourceCles());
            Squelette = Mono().CreerSquelette(ADecoupeur);
        }
        IZezFormatterMonoFichier& Mono() { return static_cast<TZezDatabaseFormatter&>(*Formateur); }
        IFormatter& Cache() { return Reseau->Formateur(); }
    };

    TDossierEssai Dossier;
};

TEST_F(SqueletteZez, ElementsDUnFichierReelEnBlocsFixes) {
    TOptionCache option(false);
    TEnsembleFichier e;
    Remplir(e, 2500);
    const std::string nom = Dossier.Nom("base.zz");
    Ecrire(e, nom, nullptr);
    Octets fichier = LireOctets(nom);
    const size_t finTables = fichier.size();
    const Octets cmd1 = BlocCommande("un"), cmd2 = BlocCommande("deux");
    fichier.insert(fichier.end(), cmd1.begin(), cmd1.end());
    fichier.insert(fichier.end(), cmd2.begin(), cmd2.end());

    TRef<TDecoupeurDonneesBrutesStandard> d = Creer<TDecoupeurDonneesBrutesStandard>(nullptr, 4096);
    TSqueletteDe s(fichier, d.Get());
    const TSqueletteZezFichier& q = *s.Squelette;
    EXPECT_EQ(s.Cache().GetFlux().GetPosition(), 0) << "the position is kept";

    EXPECT_EQ(q.EnteteZezFichier.Signature, 2120);
    EXPECT_EQ(q.EnteteZezFichier.SousVersionFichier, 6);
    EXPECT_TRUE(q.GestionEnteteZezBase);
    EXPECT_EQ(q.ProduitEcrivain, pvKalendra);
    EXPECT_EQ(q.TypeLogicielEcrivain, GAI_ServeurHttp);
    EXPECT_EQ(q.VersionBase, (TypeVersion{2024, 1, 0, 0}));
    EXPECT_EQ(q.EnteteZezBase.NombreZezDonnees, 2);
    EXPECT_EQ(q.EnteteZezBase.GetIdentifiant(), e.Base->GetIdentifiantBase());
    EXPECT_TRUE(q.GestionSecretChiffrement);
    EXPECT_EQ(q.TailleEmpreinte, 32);

    ASSERT_EQ(q.GetNombreElements(), 4);
    EXPECT_EQ(q.GetNombreElements({GES_ZezDonnee}), 2);
    EXPECT_EQ(q.GetNombreElements({GES_ParametresBase, GES_Commandes}), 2);
    const std::vector<std::pair<std::string, TypeGenreElementSquelette>> attendus = {
        {"PARAMETRES", GES_ParametresBase},
        {"GROUPES", GES_ZezDonnee},
        {"MEMBRES", GES_ZezDonnee},
        {"COMMANDES", GES_Commandes}};
    // The elements follow one another to the end of the file, each from before its marker.
    const std::vector<std::string> marqueurs = {"PARAM", "DATA", "DATA", "CMD"};
    int64_t position = q.GetElement(0).Debut();
    for (int32_t i = 0; i < 4; ++i) {
        const TElementSquelette& el = q.GetElement(i);
        EXPECT_EQ(el.Nom(), attendus[i].first);
        EXPECT_EQ(el.Genre(), attendus[i].second);
        EXPECT_EQ(el.Debut(), position) << el.Nom();
        const std::string& m = marqueurs[i];
        EXPECT_EQ(Texte(Plage(fichier, el.Debut() + 4, static_cast<int64_t>(m.size()))), m) << el.Nom();
        position += el.Taille();
    }
    EXPECT_EQ(position, static_cast<int64_t>(fichier.size()));
    EXPECT_EQ(q.GetElement(3).Debut(), static_cast<int64_t>(finTables))
        << "the commands start after the tables";
    EXPECT_EQ(q.GetElement(3).Taille(), static_cast<int64_t>(cmd1.size() + cmd2.size()));
    EXPECT_TRUE(q.GetElement(3).InfosDonneesBrute().empty());

    // Fixed blocks of the splitter's size, the last one the remainder, each with its SHA-256.
    for (int32_t i = 0; i < 3; ++i) {
        const TElementSquelette& el = q.GetElement(i);
        const auto& blocs = el.InfosDonneesBrute();
        ASSERT_EQ(blocs.size(), static_cast<size_t>((el.Taille() + 4095) / 4096)) << el.Nom();
        int64_t debut = el.Debut();
        for (size_t k = 0; k < blocs.size(); ++k) {
            EXPECT_EQ(blocs[k].Ordre, static_cast<int32_t>(k));
            EXPECT_EQ(blocs[k].Debut, debut);
            EXPECT_EQ(blocs[k].Taille, std::min<int64_t>(4096, el.Debut() + el.Taille() - debut));
            EXPECT_EQ(blocs[k].IdentDebut, 0u);
            EXPECT_EQ(blocs[k].IdentFin, 0u);
            EXPECT_EQ(blocs[k].Empreinte, HacherSHA256(Plage(fichier, blocs[k].Debut, blocs[k].Taille)));
            debut += blocs[k].Taille;
        }
    }
    EXPECT_GT(q.GetElement(1).InfosDonneesBrute().size(), 5u);

    // The commands are never part of the message; the tables and parameters are, in file order.
    const Octets message = TUtilitairesSqueletteZezFichier::SerialiserEmpreintes(q);
    TBinaryFormatter lu(TEncodage::UTF8(), new TFluxMemoire(message), true);
    EXPECT_EQ(lu.LireLongWord(), 2u);
    EXPECT_EQ(lu.LireLongInt(), 32);
    ASSERT_EQ(lu.LireLongInt(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lu.LireString(), attendus[i].first);
        EXPECT_EQ(lu.LireLongInt(), attendus[i].second);
        const auto& blocs = q.GetElement(i).InfosDonneesBrute();
        ASSERT_EQ(lu.LireLongInt(), static_cast<int32_t>(blocs.size()));
        for (const auto& b : blocs) {
            Octets h(32);
            lu.LireBuffer(h.data(), 32);
            EXPECT_EQ(h, b.Empreinte);
            EXPECT_FALSE(lu.LireBoolean());
        }
    }
    EXPECT_EQ(lu.GetFlux().OctetsRestants(), 0);
}

TEST_F(SqueletteZez, FichierIlliblePropageLErreurEtGardeLaPosition) {
    TEnsembleFichier e;
    Remplir(e, 3);
    const std::string nom = Dossier.Nom("base.zz");
    Ecrire(e, nom, nullptr);
    Octets fichier = LireOctets(nom);
    fichier.resize(fichier.size() - 5); // the last table's content ends early
    auto reseau = TFichierReseau::CreerSurFlux(new TFluxMemoire(fichier), true);
    auto f = TSupFormatterQxvMonoFichier::InfoClasse().CreerSurFormateur(reseau->Formateur(), SourceCles());
    reseau->Formateur().GetFlux().SetPosition(17);
    TRef<TDecoupeurDonneesBrutesStandard> d = Creer<TDecoupeurDonneesBrutesStandard>(nullptr, 4096);
    EXPECT_THROW(static_cast<TZezDatabaseFormatter&>(*f).CreerSquelette(d.Get()), EExceptionLectureStream);
    EXPECT_EQ(reseau->Formateur().GetFlux().GetPosition(), 17);
}

// With the option on and block definitions recorded while the file was written, each table is cut
// along its blocks of articles: block 0 is the table's header part, block k starts at the k-th
// definition's first article and carries its Idents.
TEST_F(SqueletteZez, DecoupageSelonLesDefinitionsDeBlocs) {
    TEnsembleFichier e;
    Remplir(e, 2500); // 1024 groups per block: three blocks of articles
    const std::string nom = Dossier.Nom("base.zz");
    TRef<TGestionDefinitionBlocsZezXi> defs = Creer<TGestionDefinitionBlocsZezXi>();
    Ecrire(e, nom, defs.Get());
    const Octets fichier = LireOctets(nom);

    // The cache saves the definitions and reads them back.
    TBinaryFormatter sauvegarde;
    defs->EcrireDefinitions(sauvegarde);
    sauvegarde.GetFlux().SetPosition(0);
    TRef<TGestionDefinitionBlocsZezXi> relues = Creer<TGestionDefinitionBlocsZezXi>();
    relues->LireDefinitions(sauvegarde);
    const std::vector<TypeBlocArticles> groupes = relues->BlocsDeTable("GROUPES");
    ASSERT_EQ(groupes.size(), 3u);

    TRef<TDecoupeurDonneesBrutesStandard> d =
        Creer<TDecoupeurDonneesBrutesStandard>(TRef<IGestionDefinitionsBlocsZezXi>(relues.Get()), 4096);
    {
        TOptionCache option(true);
        TSqueletteDe s(fichier, d.Get());
        const TElementSquelette& g = s.Squelette->GetElementDeNom("GROUPES", 1);
        EXPECT_EQ(g.ModeDecoupage(), MD_Statique) << "the definitions give no article offsets";
        const auto& blocs = g.InfosDonneesBrute();
        ASSERT_EQ(blocs.size(), 4u);
        EXPECT_EQ(blocs[0].Ordre, 0);
        EXPECT_EQ(blocs[0].Debut, g.Debut());
        EXPECT_EQ(blocs[0].Taille, groupes[0].Debut - g.Debut());
        EXPECT_EQ(blocs[0].IdentFin, 0u);
        for (size_t k = 1; k <= 3; ++k) {
            EXPECT_EQ(blocs[k].Ordre, static_cast<int32_t>(k));
            EXPECT_EQ(blocs[k].Debut, groupes[k - 1].Debut);
            EXPECT_EQ(blocs[k].IdentDebut, groupes[k - 1].IdentDebut);
            EXPECT_EQ(blocs[k].IdentFin, groupes[k - 1].IdentFin);
            EXPECT_EQ(Texte(Plage(fichier, blocs[k].Debut, 4)), "ArTi") << "an article's marker";
            EXPECT_EQ(blocs[k].Empreinte, HacherSHA256(Plage(fichier, blocs[k].Debut, blocs[k].Taille)));
        }
        EXPECT_EQ(blocs[1].Taille, blocs[2].Debut - blocs[1].Debut);
        EXPECT_EQ(blocs[3].Debut + blocs[3].Taille, g.Debut() + g.Taille());
        EXPECT_EQ(blocs[1].IdentDebut, 1u);
        EXPECT_EQ(blocs[3].IdentFin, 2500u);
        // Three members: one block of articles, after the header part.
        EXPECT_EQ(s.Squelette->GetElementDeNom("MEMBRES", 2).InfosDonneesBrute().size(), 2u);
        // The parameters are cut into fixed blocks whatever the option.
        const TElementSquelette& p = s.Squelette->GetElementDeNom("PARAMETRES", 0);
        EXPECT_EQ(p.InfosDonneesBrute().size(), static_cast<size_t>((p.Taille() + 4095) / 4096));

        // Aligned blocks travel with their Idents in the message.
        const Octets message = TUtilitairesSqueletteZezFichier::SerialiserEmpreintes(*s.Squelette);
        TBinaryFormatter lu(TEncodage::UTF8(), new TFluxMemoire(message), true);
        lu.GetFlux().SetPosition(12);
        while (lu.LireString() != "GROUPES") {
            lu.LireLongInt();
            for (int32_t n = lu.LireLongInt(); n > 0; --n) {
                lu.GetFlux().SetPosition(lu.GetFlux().GetPosition() + 32);
                if (lu.LireBoolean())
                    lu.GetFlux().SetPosition(lu.GetFlux().GetPosition() + 8);
            }
        }
        EXPECT_EQ(lu.LireLongInt(), GES_ZezDonnee);
        ASSERT_EQ(lu.LireLongInt(), 4);
        lu.GetFlux().SetPosition(lu.GetFlux().GetPosition() + 32);
        EXPECT_FALSE(lu.LireBoolean());
        lu.GetFlux().SetPosition(lu.GetFlux().GetPosition() + 32);
        EXPECT_TRUE(lu.LireBoolean());
        EXPECT_EQ(lu.LireLongWord(), 1u);
        EXPECT_EQ(lu.LireLongWord(), 1024u);
    }
    {
        TOptionCache option(false);
        TSqueletteDe s(fichier, d.Get());
        const TElementSquelette& g = s.Squelette->GetElementDeNom("GROUPES", 1);
        EXPECT_EQ(g.InfosDonneesBrute().size(), static_cast<size_t>((g.Taille() + 4095) / 4096));
        EXPECT_EQ(g.InfosDonneesBrute()[1].IdentDebut, 0u);
    }
    {
        // Definitions of another file do not fit this one: fixed blocks rather than a wrong cutting.
        TOptionCache option(true);
        TRef<TGestionDefinitionBlocsZezXi> autres = Creer<TGestionDefinitionBlocsZezXi>();
        TBinaryFormatter f;
        f.EcrireLongWord(CMarqueurDefinitionsBlocs);
        f.EcrireString("GROUPES");
        f.EcrireLongInt(1);
        f.EcrireLongWord(1);
        f.EcrireLongWord(9);
        f.EcrireInt64(static_cast<int64_t>(fichier.size()) + 100);
        f.GetFlux().SetPosition(0);
        autres->LireDefinitions(f);
        TRef<TDecoupeurDonneesBrutesStandard> d2 =
            Creer<TDecoupeurDonneesBrutesStandard>(TRef<IGestionDefinitionsBlocsZezXi>(autres.Get()), 4096);
        TSqueletteDe s(fichier, d2.Get());
        const TElementSquelette& g = s.Squelette->GetElementDeNom("GROUPES", 1);
        EXPECT_EQ(g.InfosDonneesBrute().size(), static_cast<size_t>((g.Taille() + 4095) / 4096));
    }
}

// What the data server sends for ANouveau to a client whose cached file AClient describes: blocks
// compared by rank, the differing ones replaced, the extra ones inserted at the end.
Octets FluxMinimal(const Octets& ANouveau, const TSqueletteZezFichier& ANouveauSq,
                   const TSqueletteZezFichier& AClient, std::map<std::string, std::string>& AStatuts) {
    TBinaryFormatter f;
    auto morceau = [&](int64_t ADebut, int64_t ATaille) {
        f.EcrireLongWord(static_cast<uint32_t>(ATaille));
        f.EcrireBuffer(ANouveau.data() + ADebut, static_cast<size_t>(ATaille));
    };
    morceau(0, ANouveauSq.GetElement(0).Debut());
    f.EcrireLongWord(static_cast<uint32_t>(ANouveauSq.GetNombreElements()));
    for (int32_t p = 0; p < ANouveauSq.GetNombreElements(); ++p) {
        const TElementSquelette& e = ANouveauSq.GetElement(p);
        f.EcrireString(e.Nom());
        const TElementSquelette* client = nullptr;
        for (int32_t c = 0; c < AClient.GetNombreElements(); ++c)
            if (AClient.GetElement(c).Nom() == e.Nom())
                client = &AClient.GetElement(c);
        if (!client || e.Genre() == GES_Commandes) {
            AStatuts[e.Nom()] = "serveur";
            f.EcrireLongInt(SFES_CompletServeur);
            morceau(e.Debut(), e.Taille());
            continue;
        }
        const auto& nouveaux = e.InfosDonneesBrute();
        const auto& anciens = client->InfosDonneesBrute();
        auto identique = [&](size_t b) {
            return b < anciens.size() && anciens[b].Empreinte == nouveaux[b].Empreinte &&
                   anciens[b].Taille == nouveaux[b].Taille;
        };
        std::vector<std::pair<int32_t, size_t>> entrees;
        for (size_t b = 0; b < nouveaux.size(); ++b)
            if (!identique(b))
                entrees.push_back(
                    {b < anciens.size() ? static_cast<int32_t>(b) : -1 - static_cast<int32_t>(anciens.size()),
                     b});
        if (entrees.empty() && nouveaux.size() == anciens.size()) {
            AStatuts[e.Nom()] = "client";
            f.EcrireLongInt(SFES_CompletClient);
            continue;
        }
        std::string statut = "partiel";
        f.EcrireLongInt(SFES_PartielClient);
        f.EcrireLongWord(static_cast<uint32_t>(nouveaux.size()));
        f.EcrireLongWord(static_cast<uint32_t>(entrees.size()));
        for (const auto& [pos, b] : entrees) {
            statut += pos >= 0 ? " R" + std::to_string(pos) : " I";
            f.EcrireLongInt(pos);
            morceau(nouveaux[b].Debut, nouveaux[b].Taille);
        }
        AStatuts[e.Nom()] = statut;
    }
    f.EcrireLongWord(static_cast<uint32_t>(ANouveau.size()));
    f.EcrireBoolean(true);
    const Octets md5 = HacherMD5(ANouveau);
    f.EcrireBuffer(md5.data(), md5.size());
    return static_cast<TFluxMemoire&>(f.GetFlux()).Copier();
}

// The cached file is written, the base changes (one group renamed, groups added, one member
// changed) and is written again: the new file rebuilt from the minimal stream and the cached file
// is the new file, byte for byte, in both cutting modes.
TEST_F(SqueletteZez, FluxCompletReconstitueDepuisLeCache) {
    TEnsembleFichier e;
    Remplir(e, 2500);
    const std::string ancien = Dossier.Nom("cache.zz"), nouveau = Dossier.Nom("nouveau.zz");
    TRef<TGestionDefinitionBlocsZezXi> defsAncien = Creer<TGestionDefinitionBlocsZezXi>();
    Ecrire(e, ancien, defsAncien.Get());
    Octets cache = LireOctets(ancien);
    const Octets cmd = BlocCommande("en attente");
    cache.insert(cache.end(), cmd.begin(), cmd.end());

    const std::vector<uint32_t> groupes = e.BaseXi->Groupes->NumerosDansOrdreIdent();
    TGroupe g{e.BaseXi->Groupes->GetIdent(groupes[1800]), "Groupe 9XXXX"};
    e.BaseXi->Groupes->Modifier(groupes[1800], &g);
    for (int i = 0; i < 700; ++i)
        e.CreerGroupe("Nouveau " + std::to_string(10000 + i));
    const std::vector<uint32_t> membres = e.BaseXi->Membres->NumerosDansOrdreIdent();
    TMembre m;
    e.BaseXi->Membres->LireArticle(membres[1], &m);
    m.Nom = "Bea";
    e.BaseXi->Membres->Modifier(membres[1], &m);
    TRef<TGestionDefinitionBlocsZezXi> defsNouveau = Creer<TGestionDefinitionBlocsZezXi>();
    Ecrire(e, nouveau, defsNouveau.Get());
    const Octets fichier = LireOctets(nouveau);
    ASSERT_NE(fichier, cache);

    struct Mode {
        bool Option;
        std::string Groupes;
        size_t TailleMaxMinimal; // the minimal stream's size at most
    } modes[] = {
        // 4096-byte blocks: the header part (the count), the renamed group's block and the last
        // one are replaced, the added groups' blocks inserted.
        {false, "partiel R0 R", fichier.size() / 2},
        // Blocks of articles: the header part, the block of the renamed group (Idents 1025 to
        // 2048) and the third block (2049 to 2500, now to 3072) are replaced, the fourth inserted.
        {true, "partiel R0 R2 R3 I", fichier.size()},
    };
    for (const Mode& mode : modes) {
        TOptionCache option(mode.Option);
        TRef<TDecoupeurDonneesBrutesStandard> dClient = Creer<TDecoupeurDonneesBrutesStandard>(
            TRef<IGestionDefinitionsBlocsZezXi>(defsAncien.Get()), 4096);
        TRef<TDecoupeurDonneesBrutesStandard> dServeur = Creer<TDecoupeurDonneesBrutesStandard>(
            TRef<IGestionDefinitionsBlocsZezXi>(defsNouveau.Get()), 4096);
        TSqueletteDe client(cache, dClient.Get());
        TSqueletteDe serveur(fichier, dServeur.Get());
        std::map<std::string, std::string> statuts;
        const Octets minimal = FluxMinimal(fichier, *serveur.Squelette, *client.Squelette, statuts);
        EXPECT_LT(minimal.size(), mode.TailleMaxMinimal) << mode.Option;
        EXPECT_EQ(statuts["PARAMETRES"], "client");
        EXPECT_EQ(statuts["GROUPES"].rfind(mode.Groupes, 0), 0u) << statuts["GROUPES"];
        EXPECT_NE(statuts["GROUPES"].find(" I"), std::string::npos) << statuts["GROUPES"];
        EXPECT_EQ(statuts["MEMBRES"].rfind("partiel R", 0), 0u) << statuts["MEMBRES"];
        EXPECT_EQ(statuts.count("COMMANDES"), 0u) << "the new file has no command";

        const Octets reconstitue = TUtilitairesSqueletteZezFichier::ReconstituerFluxComplet(
            minimal, client.Cache(), *client.Squelette);
        EXPECT_TRUE(reconstitue == fichier) << mode.Option;

        // The rebuilt bytes are a readable base with the new content.
        const std::string copie = Dossier.Nom("reconstitue.zz");
        EcrireOctets(copie, reconstitue);
        TEnsembleFichier relue;
        relue.Fichier().SetNomFichier(copie, true);
        ASSERT_FALSE(relue.Fichier().Ouvrir(GOF_LectureSeule, false));
        EXPECT_FALSE(relue.Fichier().Lire(1, {}, nullptr));
        EXPECT_EQ(relue.Contenu(), e.Contenu());
    }
}

TEST_F(SqueletteZez, EcritureDepuisLeSqueletteAvecOuSansTables) {
    TEnsembleFichier e;
    Remplir(e, 40);
    const std::string nom = Dossier.Nom("base.zz");
    Ecrire(e, nom, nullptr);
    const Octets fichier = LireOctets(nom);
    TSqueletteDe s(fichier, nullptr);
    const TSqueletteZezFichier& q = *s.Squelette;

    auto copier = [&](const std::vector<std::string>& AExclus, TypeGenresElementSquelette AGenres) {
        TFluxMemoire cible;
        TBinaryFormatter f(TEncodage::UTF8(), &cible);
        s.Cache().GetFlux().SetPosition(5);
        s.Mono().EcrireDepuisSquelette(q, f, AExclus, AGenres);
        EXPECT_EQ(s.Cache().GetFlux().GetPosition(), 5) << "the source position is kept";
        return Octets(cible.Octets().begin(), cible.Octets().end());
    };
    auto relire = [&](const std::string& ANom, const Octets& AOctets) {
        EcrireOctets(ANom, AOctets);
        auto relue = std::make_unique<TEnsembleFichier>();
        relue->Fichier().SetNomFichier(ANom, true);
        EXPECT_FALSE(relue->Fichier().Ouvrir(GOF_LectureSeule, false));
        EXPECT_FALSE(relue->Fichier().Lire(1, {}, nullptr));
        return relue;
    };

    // Everything: the file again (the fixture's key source gives the same key block each time).
    const Octets tout = copier({}, {});
    EXPECT_EQ(tout, fichier);
    EXPECT_EQ(relire(Dossier.Nom("tout.zz"), tout)->Contenu(), e.Contenu());

    // The members' table left out: the header counts one table less and the groups stay.
    const Octets sansMembres = copier({"MEMBRES"}, {});
    const auto relue = relire(Dossier.Nom("sans.zz"), sansMembres);
    EXPECT_EQ(relue->BaseXi->Groupes->NombreArticles(), 40u);
    EXPECT_EQ(relue->BaseXi->Membres->NombreArticles(), 0u);

    // Only the tables: their blocks as they stand in the file, one after the other.
    Octets attendu;
    for (int32_t i = 0; i < q.GetNombreElements(); ++i)
        if (q.GetElement(i).Genre() == GES_ZezDonnee) {
            const Octets b = Plage(fichier, q.GetElement(i).Debut(), q.GetElement(i).Taille());
            attendu.insert(attendu.end(), b.begin(), b.end());
        }
    EXPECT_EQ(copier({}, {GES_ZezDonnee}), attendu);
}

// ---- Fixed cutting ----

TEST(SqueletteZezDecoupage, BlocsFixesDeLaTailleDuDecoupeur) {
    TOptionCache option(true);
    struct Cas {
        size_t Taille;
        std::vector<int64_t> Blocs;
    } cas[] = {
        {70000, {32768, 32768, 4464}},
        {65536, {32768, 32768}},
        {1, {1}},
        {0, {}},
    };
    TRef<TDecoupeurDonneesBrutesStandard> d = Creer<TDecoupeurDonneesBrutesStandard>(nullptr, 32768);
    for (const Cas& c : cas) {
        Octets octets(c.Taille);
        for (size_t i = 0; i < octets.size(); ++i)
            octets[i] = static_cast<uint8_t>(i * 7);
        const auto blocs = d->Decouper(GES_ZezDonnee, "T", 1000, octets);
        ASSERT_EQ(blocs.size(), c.Blocs.size()) << c.Taille;
        int64_t debut = 1000;
        for (size_t k = 0; k < blocs.size(); ++k) {
            EXPECT_EQ(blocs[k].Ordre, static_cast<int32_t>(k));
            EXPECT_EQ(blocs[k].Debut, debut);
            EXPECT_EQ(blocs[k].Taille, c.Blocs[k]);
            EXPECT_EQ(blocs[k].Empreinte, HacherSHA256(Plage(octets, debut - 1000, c.Blocs[k])));
            debut += c.Blocs[k];
        }
    }
    EXPECT_EQ(d->ModeDecoupage(GES_ZezDonnee, "T"), MD_Statique);
    EXPECT_EQ(Message([] { Creer<TDecoupeurDonneesBrutesStandard>(nullptr, 0); }),
              "Taille de bloc non valide (0)");
}

// ---- The fingerprint message, byte for byte ----

// Gives fixed blocks: one not aligned, one aligned on the articles 7 to 300.
class TDecoupeurFixe : public TImplemente<TObjetInterfacable, IDecoupeurDonneesBrutes> {
public:
    int32_t Taille = 32;
    TypeModeDecoupage ModeDecoupage(TypeGenreElementSquelette, const std::string&) override {
        return MD_Statique;
    }
    int32_t TailleEmpreinte() override { return Taille; }
    std::vector<TypeInfosDonneesBrute> Decouper(TypeGenreElementSquelette AGenre, const std::string&,
                                                int64_t ADebut, std::span<const uint8_t>) override {
        std::vector<TypeInfosDonneesBrute> r;
        r.push_back({0, ADebut, 1, 0, 0, Octets(32, 0xA0)});
        if (AGenre == GES_ZezDonnee)
            r.push_back({1, ADebut + 1, 1, 7, 300, Octets(32, 0xB1)});
        return r;
    }
    void MemoriserInfos(TypeGenreElementSquelette, const std::string&,
                        const std::vector<TypeInfosDonneesBrute>&) override {}
    std::vector<TypeInfosDonneesBrute>
    DecouperSelonClient(TypeGenreElementSquelette, const std::string&, IFormatter&,
                        std::span<const TypeEmpreinte>, const std::vector<TypeInfosDonneesBrute>&) override {
        return {};
    }
};

TEST(SqueletteZezMessage, OctetsDuMessageDEmpreintes) {
    TRef<TDecoupeurFixe> d = Creer<TDecoupeurFixe>();
    TSqueletteZezFichier s;
    TConstructeurSquelette c(s, TRef<IDecoupeurDonneesBrutes>(d.Get()));
    TBinaryFormatter f(TEncodage::UTF8(), new TFluxMemoire(Octets(64, 0)), true);
    f.GetFlux().SetPosition(2);
    c.GererParametresBase(f, 0, 2, 2);
    EXPECT_EQ(f.GetFlux().GetPosition(), 4) << "the content is skipped";
    c.PositionSignature = 4;
    f.GetFlux().SetPosition(6);
    c.GererZezDonnee(f, "É", 6, 2, 3);
    c.PositionSignature = 11;
    c.GererCommande(f, 12, 1, 2);
    c.PositionSignature = 15;
    c.GererCommande(f, 16, 1, 3);
    ASSERT_EQ(s.GetNombreElements(), 3);
    EXPECT_EQ(s.GetElement(1).Debut(), 4);
    EXPECT_EQ(s.GetElement(1).Taille(), 7);
    EXPECT_EQ(s.GetElement(2).Debut(), 11);
    EXPECT_EQ(s.GetElement(2).Taille(), 4 + 5) << "each command adds its span";

    std::vector<uint8_t> attendu = {
        0x02, 0x00, 0x00, 0x00, // version
        0x20, 0x00, 0x00, 0x00, // fingerprint length
        0x02, 0x00, 0x00, 0x00, // elements: not the commands
        0x0A, 0x00, 0x00, 0x00, 'P', 'A',  'R',  'A',  'M',
        'E',  'T',  'R',  'E',  'S', 0x02, 0x00, 0x00, 0x00, // GES_ParametresBase
        0x01, 0x00, 0x00, 0x00,                              // one block
    };
    attendu.insert(attendu.end(), 32, 0xA0);
    attendu.push_back(0x00); // not aligned: no Idents
    const std::vector<uint8_t> table = {
        0x02, 0x00, 0x00, 0x00, 0xC3, 0x89, // "É" in UTF-8
        0x03, 0x00, 0x00, 0x00,             // GES_ZezDonnee
        0x02, 0x00, 0x00, 0x00,
    };
    attendu.insert(attendu.end(), table.begin(), table.end());
    attendu.insert(attendu.end(), 32, 0xA0);
    attendu.push_back(0x00);
    attendu.insert(attendu.end(), 32, 0xB1);
    const std::vector<uint8_t> idents = {0x01, 0x07, 0x00, 0x00, 0x00, 0x2C, 0x01, 0x00, 0x00};
    attendu.insert(attendu.end(), idents.begin(), idents.end());
    EXPECT_EQ(TUtilitairesSqueletteZezFichier::SerialiserEmpreintes(s), attendu);

    // A fingerprint of another length than the skeleton's is the hashing layer's error.
    s.TailleEmpreinte = 16;
    EXPECT_EQ(Message([&] { TUtilitairesSqueletteZezFichier::SerialiserEmpreintes(s); }),
              SValeurHachageTailleInattendue);
}

// ---- Rebuilding from a minimal stream ----

// A cached file "hhhh" + X "AAAABBBBCCCC" + Y "DDDD", cut into blocks of 4.
class SqueletteZezReconstitution : public ::testing::Test {
protected:
    SqueletteZezReconstitution()
        : Fichier(Octets{'h', 'h', 'h', 'h', 'A', 'A', 'A', 'A', 'B', 'B',
                         'B', 'B', 'C', 'C', 'C', 'C', 'D', 'D', 'D', 'D'}),
          Cache(TEncodage::UTF8(), new TFluxMemoire(Fichier), true) {
        TOptionCache option(false);
        TRef<TDecoupeurDonneesBrutesStandard> d = Creer<TDecoupeurDonneesBrutesStandard>(nullptr, 4);
        TConstructeurSquelette c(Squelette, TRef<IDecoupeurDonneesBrutes>(d.Get()));
        c.PositionSignature = 4;
        Cache.GetFlux().SetPosition(4);
        c.GererZezDonnee(Cache, "X", 4, 0, 12);
        c.PositionSignature = 16;
        c.GererZezDonnee(Cache, "Y", 16, 0, 4);
    }

    // Builds a minimal stream: the headers "nn", then what AElements writes, then the length and,
    // when asked, the MD5 of AAttendu.
    static Octets Minimal(uint32_t ANombre, const std::function<void(TBinaryFormatter&)>& AElements,
                          const std::string& AAttendu, bool AAvecMD5 = true, int64_t AEcartTaille = 0) {
        TBinaryFormatter f;
        Morceau(f, "nn");
        f.EcrireLongWord(ANombre);
        AElements(f);
        f.EcrireLongWord(static_cast<uint32_t>(static_cast<int64_t>(AAttendu.size()) + AEcartTaille));
        f.EcrireBoolean(AAvecMD5);
        if (AAvecMD5) {
            const Octets md5 = HacherMD5(Octets(AAttendu.begin(), AAttendu.end()));
            f.EcrireBuffer(md5.data(), md5.size());
        }
        return static_cast<TFluxMemoire&>(f.GetFlux()).Copier();
    }
    static void Morceau(TBinaryFormatter& F, const std::string& ATexte) {
        F.EcrireLongWord(static_cast<uint32_t>(ATexte.size()));
        F.EcrireBuffer(ATexte.data(), ATexte.size());
    }
    static void Element(TBinaryFormatter& F, const std::string& ANom,
                        TypeStatutFluxElementSquelette AStatut) {
        F.EcrireString(ANom);
        F.EcrireLongInt(AStatut);
    }
    // A partial element: T, then the entries (P, chunk).
    static void Partiel(TBinaryFormatter& F, const std::string& ANom, uint32_t ATotal,
                        const std::vector<std::pair<int32_t, std::string>>& AEntrees) {
        Element(F, ANom, SFES_PartielClient);
        F.EcrireLongWord(ATotal);
        F.EcrireLongWord(static_cast<uint32_t>(AEntrees.size()));
        for (const auto& [p, morceau] : AEntrees) {
            F.EcrireLongInt(p);
            Morceau(F, morceau);
        }
    }

    std::string Reconstituer(const Octets& AMinimal) {
        return Texte(TUtilitairesSqueletteZezFichier::ReconstituerFluxComplet(AMinimal, Cache, Squelette));
    }

    Octets Fichier;
    TBinaryFormatter Cache;
    TSqueletteZezFichier Squelette;
};

TEST_F(SqueletteZezReconstitution, StatutsEtEntrees) {
    using F = TBinaryFormatter;
    struct Cas {
        const char* Nom;
        uint32_t Nombre;
        std::function<void(F&)> Elements;
        std::string Attendu;
    } cas[] = {
        {"tout du client", 2,
         [](F& f) {
             Element(f, "X", SFES_CompletClient);
             Element(f, "Y", SFES_CompletClient);
         },
         "nnAAAABBBBCCCCDDDD"},
        {"un bloc remplacé", 2,
         [](F& f) {
             Partiel(f, "X", 3, {{1, "bb"}});
             Element(f, "Y", SFES_CompletClient);
         },
         "nnAAAAbbCCCCDDDD"},
        {"insertions seulement: tous les blocs du client gardés", 1,
         [](F& f) {
             Partiel(f, "X", 5, {{-1, "x1"}, {-3, "x2"}});
         },
         "nnx1AAAABBBBx2CCCC"},
        {"T au-delà des entrées: les blocs restants dans l'ordre", 1, [](F& f) { Partiel(f, "X", 3, {}); },
         "nnAAAABBBBCCCC"},
        {"élément raccourci", 1,
         [](F& f) {
             Partiel(f, "X", 2, {{0, "a"}});
         },
         "nnaBBBB"},
        {"remplacement puis insertion en fin", 1,
         [](F& f) {
             Partiel(f, "X", 4, {{2, "c"}, {-4, "e"}});
         },
         "nnAAAABBBBce"},
        {"filtré, puis complet du serveur", 2,
         [](F& f) {
             Element(f, "X", SFES_FiltrerServeur);
             Element(f, "Z", SFES_CompletServeur);
             Morceau(f, "zz");
         },
         "nnzz"},
        {"trouvé ailleurs qu'à sa position", 2,
         [](F& f) {
             Element(f, "Y", SFES_CompletClient);
             Element(f, "X", SFES_CompletClient);
         },
         "nnDDDDAAAABBBBCCCC"},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(Reconstituer(Minimal(c.Nombre, c.Elements, c.Attendu)), c.Attendu) << c.Nom;
        EXPECT_EQ(Reconstituer(Minimal(c.Nombre, c.Elements, c.Attendu, false)), c.Attendu) << c.Nom;
    }
    EXPECT_EQ(Cache.GetFlux().GetPosition(), 20) << "the cached file's position is kept";
}

TEST_F(SqueletteZezReconstitution, FluxRefuses) {
    using F = TBinaryFormatter;
    auto complet = [](F& f) { Element(f, "X", SFES_CompletClient); };
    const std::string integrite = SIntegriteFluxReconstitue;
    Octets md5Faux = Minimal(1, complet, "nnAAAABBBBCCCC");
    md5Faux.back() ^= 1;
    Octets tronque = Minimal(1, complet, "nnAAAABBBBCCCC");
    tronque.resize(tronque.size() - 3);
    struct Cas {
        const char* Nom;
        Octets Minimal;
        std::string Message;
    } cas[] = {
        {"longueur différente", Minimal(1, complet, "nnAAAABBBBCCCC", true, 1), integrite},
        {"longueur différente sans empreinte", Minimal(1, complet, "nnAAAABBBBCCCC", false, -1), integrite},
        {"empreinte différente", md5Faux, integrite},
        {"élément inconnu",
         Minimal(
             1, [](F& f) { Element(f, "Q", SFES_CompletClient); }, ""),
         "Element de squelette introuvable Q"},
        {"position au-delà des éléments",
         Minimal(
             3,
             [](F& f) {
                 Element(f, "X", SFES_FiltrerServeur);
                 Element(f, "X", SFES_FiltrerServeur);
                 Element(f, "X", SFES_CompletClient);
             },
             ""),
         "Indice de liste hors limites (2)"},
        {"statut inconnu",
         Minimal(
             1, [](F& f) { Element(f, "X", static_cast<TypeStatutFluxElementSquelette>(4)); }, ""),
         SErreurLectureFlux},
        {"bloc remplacé au-delà",
         Minimal(
             1,
             [](F& f) {
                 Partiel(f, "X", 3, {{5, "b"}});
             },
             ""),
         "Indice de liste hors limites (3)"},
        {"insertion au-delà",
         Minimal(
             1,
             [](F& f) {
                 Partiel(f, "X", 3, {{-2000000000, "b"}});
             },
             ""),
         "Indice de liste hors limites (3)"},
        {"T au-delà des blocs",
         Minimal(
             1, [](F& f) { Partiel(f, "X", 4000000000u, {}); }, ""),
         "Indice de liste hors limites (3)"},
        {"flux tronqué", tronque, SErreurLectureFlux},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(Message([&] { Reconstituer(c.Minimal); }), c.Message) << c.Nom;

    // A chunk that announces more bytes than the stream holds.
    TBinaryFormatter f;
    f.EcrireLongWord(0xFFFFFFF0u);
    f.EcrireBuffer("nn", 2);
    EXPECT_EQ(Message([&] { Reconstituer(static_cast<TFluxMemoire&>(f.GetFlux()).Copier()); }),
              SErreurLectureFlux);
}

// Counts the bytes read from it.
class TFluxCompteur : public essai_flux::TFluxSurMemoire {
public:
    using TFluxSurMemoire::TFluxSurMemoire;
    size_t Lus = 0;
    size_t Lire(void* ABuffer, size_t ACompte) override {
        const size_t n = TFluxSurMemoire::Lire(ABuffer, ACompte);
        Lus += n;
        return n;
    }
};

TEST_F(SqueletteZezReconstitution, SortieJamaisAuDelaDeLaLongueurAnnoncee) {
    // The largest client element at every position of the skeleton, for an announced length of one
    // copy: what a bogus stream can make grow with the number of tables.
    constexpr uint32_t repetitions = 2;
    const Octets minimal = Minimal(
        repetitions,
        [](TBinaryFormatter& f) {
            for (uint32_t i = 0; i < repetitions; ++i)
                Element(f, "X", SFES_CompletClient);
        },
        "nnAAAABBBBCCCC");
    auto* flux = new TFluxCompteur(Fichier);
    TBinaryFormatter cache(TEncodage::UTF8(), flux, true);
    EXPECT_EQ(
        Message([&] { TUtilitairesSqueletteZezFichier::ReconstituerFluxComplet(minimal, cache, Squelette); }),
        SIntegriteFluxReconstitue);
    EXPECT_LE(flux->Lus, 14u) << "nothing is copied beyond the announced length";
}

TEST_F(SqueletteZezReconstitution, ElementDeNom) {
    EXPECT_EQ(&Squelette.GetElementDeNom("X", 0), &Squelette.GetElement(0));
    EXPECT_EQ(&Squelette.GetElementDeNom("X", 1), &Squelette.GetElement(0));
    EXPECT_EQ(Message([&] { Squelette.GetElementDeNom("x", 0); }), "Element de squelette introuvable x");
    EXPECT_THROW(Squelette.GetElementDeNom("X", 2), EListError);
    EXPECT_THROW(Squelette.GetElement(-1), EListError);
}

} // namespace

// ---- Cutting along the other side's fingerprints ----

namespace {

// Block definitions that also give article offsets: the articles 10, 20, 30, 40, 50 of table "T",
// 5 bytes each from position 100, two per block.
class TDefinitionsAvecOffsets : public TImplemente<TObjetInterfacable, IGestionDefinitionsBlocsZezXi> {
public:
    bool AvecOffsets = true;
    void SetActif(bool) override {}
    void NoterArticle(TZezXi*, int64_t, int64_t, uint32_t, int32_t, uint32_t) override {}
    void LireDefinitions(IFormatter&) override {}
    void EcrireDefinitions(IFormatter&) override {}
    std::vector<TypeBlocArticles> BlocsDeTable(const std::string& ANom) override {
        if (ANom != "T")
            return {};
        return {{100, 10, 20}, {110, 30, 50}};
    }
    bool OffsetsDeTable(const std::string& ANom, TypeOffsetsDArticle& AOffsets) override {
        if (ANom != "T" || !AvecOffsets)
            return false;
        AOffsets.NomZezDonnees = ANom;
        AOffsets.NombreArticlesParBloc = 2;
        AOffsets.PositionPremierArticle = 100;
        AOffsets.OffsetApresDernier = 25;
        AOffsets.Offsets = {{10, 0}, {20, 5}, {30, 10}, {40, 15}, {50, 20}};
        return true;
    }
};

} // namespace

TEST(SqueletteZezSelonClient, BlocsAlignesSurLesEmpreintesDuClient) {
    TOptionCache option(true);
    Octets fichier(125);
    for (size_t i = 0; i < fichier.size(); ++i)
        fichier[i] = static_cast<uint8_t>(i * 13 + 1);
    TBinaryFormatter f(TEncodage::UTF8(), new TFluxMemoire(fichier), true);
    TRef<TDefinitionsAvecOffsets> defs = Creer<TDefinitionsAvecOffsets>();
    TRef<TDecoupeurDonneesBrutesStandard> d =
        Creer<TDecoupeurDonneesBrutesStandard>(TRef<IGestionDefinitionsBlocsZezXi>(defs.Get()), 4096);
    EXPECT_EQ(d->ModeDecoupage(GES_ZezDonnee, "T"), MD_FonctionInfosClient);
    EXPECT_EQ(d->ModeDecoupage(GES_ParametresBase, "T"), MD_Statique);
    EXPECT_EQ(d->ModeDecoupage(GES_ZezDonnee, "U"), MD_Statique);

    TElementSquelette e("T", GES_ZezDonnee, 90, 35, &f.GetFlux(), TRef<IDecoupeurDonneesBrutes>(d.Get()));
    ASSERT_EQ(e.ModeDecoupage(), MD_FonctionInfosClient);
    ASSERT_EQ(e.InfosDonneesBrute().size(), 3u);
    EXPECT_EQ(d->Cache().NombreArticles(), 3u) << "the static blocks are remembered";

    const Octets h(32, 0xEE);
    struct Bloc {
        int32_t Ordre;
        int64_t Debut, Taille;
        uint32_t IdentDebut, IdentFin;
        bool AvecEmpreinte;
    };
    struct Cas {
        const char* Nom;
        std::vector<TypeEmpreinte> Client;
        std::vector<Bloc> Attendu;
    } cas[] = {
        // Article 30 is missing on the other side, before its block 2 (40 to 50).
        {"article à insérer",
         {{h, 0, 0}, {h, 10, 20}, {h, 40, 50}},
         {{0, 90, 10, 0, 0, true},
          {1, 100, 10, 10, 20, true},
          {-3, 110, 5, 30, 30, false},
          {2, 115, 10, 40, 50, true}}},
        // The articles after the other side's last block come last, to be appended.
        {"articles en fin",
         {{h, 0, 0}, {h, 10, 20}},
         {{0, 90, 10, 0, 0, true}, {1, 100, 10, 10, 20, true}, {-3, 110, 15, 30, 50, false}}},
        // A block whose first Ident differs gets no fingerprint: it is known to differ.
        {"premier Ident différent",
         {{h, 5, 20}},
         {{0, 100, 10, 10, 20, false}, {-2, 110, 15, 30, 50, false}}},
    };
    for (const Cas& c : cas) {
        const auto blocs = e.GetInfosDonneesBrute(f, c.Client);
        ASSERT_EQ(blocs.size(), c.Attendu.size()) << c.Nom;
        for (size_t k = 0; k < blocs.size(); ++k) {
            const Bloc& a = c.Attendu[k];
            EXPECT_EQ(blocs[k].Ordre, a.Ordre) << c.Nom << " " << k;
            EXPECT_EQ(blocs[k].Debut, a.Debut) << c.Nom << " " << k;
            EXPECT_EQ(blocs[k].Taille, a.Taille) << c.Nom << " " << k;
            EXPECT_EQ(blocs[k].IdentDebut, a.IdentDebut) << c.Nom << " " << k;
            EXPECT_EQ(blocs[k].IdentFin, a.IdentFin) << c.Nom << " " << k;
            if (a.AvecEmpreinte)
                EXPECT_EQ(blocs[k].Empreinte, HacherSHA256(Plage(fichier, a.Debut, a.Taille)))
                    << c.Nom << " " << k;
            else
                EXPECT_TRUE(blocs[k].Empreinte.empty()) << c.Nom << " " << k;
        }
    }
    EXPECT_EQ(d->Cache().NombreArticles(), 4u) << "the range 40 to 50 was added once";
    EXPECT_EQ(f.GetFlux().GetPosition(), 0);

    // Without offsets the cutting fails and the element keeps its static blocks.
    defs->AvecOffsets = false;
    EXPECT_EQ(Message([&] { d->DecouperSelonClient(GES_ZezDonnee, "T", f, {}, {}); }),
              SOffsetsDArticleIntrouvable);
    const auto statiques = e.GetInfosDonneesBrute(f, cas[0].Client);
    ASSERT_EQ(statiques.size(), 3u);
    EXPECT_EQ(statiques[2].Debut, 110);
    EXPECT_EQ(statiques[2].IdentFin, 50u);
}
