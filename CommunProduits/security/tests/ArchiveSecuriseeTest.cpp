#include "CommunProduits/security/ArchiveSecurisee.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/security/tests/GestionCertificatEssai.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace qv;
using essai::TGestionCertificatEssai;

namespace {

class TTemporairesEssai final : public TImplemente<TObjetInterfacable, IFournisseurFichierTemporaireApplicatif> {
public:
    std::filesystem::path Dossier;
    std::vector<std::string> Donnes;
    explicit TTemporairesEssai(std::filesystem::path ADossier) : Dossier(std::move(ADossier)) {
        std::filesystem::create_directories(Dossier);
    }
    std::string NouveauNomFichier(const std::string& AExtension) override {
        Donnes.push_back((Dossier / ("t" + std::to_string(Donnes.size()) + AExtension)).string());
        std::ofstream(Donnes.back()).flush();
        return Donnes.back();
    }
    std::string FichierEnCache(const std::string&) override { return {}; }
    std::string NouveauDossier() override { return {}; }
    void AjouterFichierEnCache(const std::string&, const std::string&, int32_t) override {}
};

std::vector<uint8_t> Contenu(size_t ATaille) {
    std::vector<uint8_t> r(ATaille);
    uint32_t x = 777;
    for (auto& o : r) {
        x = x * 1664525 + 1013904223;
        o = static_cast<uint8_t>(x >> 24);
    }
    return r;
}

std::string EcrireFichier(const std::filesystem::path& AChemin, std::span<const uint8_t> AOctets) {
    std::ofstream(AChemin, std::ios::binary).write(reinterpret_cast<const char*>(AOctets.data()),
                                                   static_cast<std::streamsize>(AOctets.size()));
    return AChemin.string();
}

std::vector<uint8_t> ChiffrerEnMemoire(TChiffrementArchive& AArchive, const std::string& AClair, const std::string& ACarte) {
    TFluxMemoire sortie;
    AArchive.ChiffrerDansStream(AClair, ACarte, sortie, SCC_CertificatConfigure);
    return sortie.Copier();
}

std::string MessageLecture(TGestionCertificatEssai& AGestion, std::span<const uint8_t> AArchive) {
    TDechiffrementArchive lecteur(&AGestion);
    TFluxMemoire entree(AArchive), sortie;
    try {
        lecteur.Dechiffrer(entree, sortie);
    } catch (const Exception& e) {
        return std::string(e.NomClasse()) + ": " + e.what();
    }
    return "pas d'exception";
}

// The fields of an archive read by hand.
struct TArchiveLue {
    uint32_t Champs[4];
    std::string Carte, Empreinte, Sha256;
    std::vector<uint8_t> CleChiffree;
    std::vector<std::vector<uint8_t>> Blocs;
    uint32_t Fin = 0;
    explicit TArchiveLue(std::span<const uint8_t> o) {
        size_t p = 0;
        auto u32 = [&] {
            const uint32_t v = o[p] | o[p + 1] << 8 | o[p + 2] << 16 | static_cast<uint32_t>(o[p + 3]) << 24;
            p += 4;
            return v;
        };
        auto octets = [&] {
            const uint32_t n = u32();
            std::vector<uint8_t> r(o.begin() + p, o.begin() + p + n);
            p += n;
            return r;
        };
        for (auto& c : Champs)
            c = u32();
        auto texte = [&] {
            auto v = octets();
            return std::string(v.begin(), v.end());
        };
        Carte = texte();
        Empreinte = texte();
        CleChiffree = octets();
        Sha256 = texte();
        while (p + 8 <= o.size() && o[p] == 4 && o[p + 4] == 'B') {
            EXPECT_EQ(texte(), "BLOC");
            Blocs.push_back(octets());
        }
        Fin = u32();
        EXPECT_EQ(p, o.size());
    }
};

} // namespace

// 12 MiB in 5 MiB blocks: three records, each block encrypted on its own from the same IV.
TEST(ArchiveSecurisee, BlocsEtChampsLusALaMain) {
    TRef<TGestionCertificatEssai> gestion = Creer<TGestionCertificatEssai>();
    essai::TDossierEssai dossier;
    const std::vector<uint8_t> clair = Contenu(12 << 20);
    const std::string fichier = EcrireFichier(dossier.Chemin / "journal.zip", clair);
    TChiffrementArchive archive(gestion, nullptr, CTailleBlocArchiveJournaux, peAdministration, false);
    const std::vector<uint8_t> chiffre = ChiffrerEnMemoire(archive, fichier, "Carte d'identité é");

    const TArchiveLue lue(chiffre);
    EXPECT_EQ(std::string(chiffre.begin(), chiffre.begin() + 4), "SFAS");
    EXPECT_EQ(lue.Champs[1], 1u);
    EXPECT_EQ(lue.Champs[2], 1u);
    EXPECT_EQ(lue.Champs[3], static_cast<uint32_t>(peAdministration));
    EXPECT_EQ(lue.Carte, "Carte d'identité é");
    EXPECT_EQ(lue.Empreinte, OctetsVersHexa(gestion->Empreinte));
    EXPECT_EQ(lue.Sha256, OctetsVersHexa(HacherSHA256(clair)));
    EXPECT_EQ(lue.Fin, 0x53414746u);
    ASSERT_EQ(lue.Blocs.size(), 3u);
    EXPECT_EQ(lue.Blocs[0].size(), (5u << 20) + 16);
    EXPECT_EQ(lue.Blocs[1].size(), (5u << 20) + 16);
    EXPECT_EQ(lue.Blocs[2].size(), (2u << 20) + 16);

    std::vector<uint8_t> cle(lue.CleChiffree.rbegin(), lue.CleChiffree.rend()); // the older interface's order
    const std::vector<uint8_t> bloc = gestion->Oaep->Dechiffrer(cle);
    ASSERT_EQ(bloc.size(), 48u);
    const std::span<const uint8_t> b(bloc);
    std::vector<uint8_t> recompose;
    for (const auto& blocChiffre : lue.Blocs) {
        const std::vector<uint8_t> c = essai::AesOpenSsl(false, b.first(16), b.subspan(16, 16), blocChiffre);
        recompose.insert(recompose.end(), c.begin(), c.end());
    }
    EXPECT_TRUE(recompose == clair);

    TDechiffrementArchive lecteur(gestion);
    TFluxMemoire entree(chiffre), sortie;
    const TypeEnteteArchive entete = lecteur.Dechiffrer(entree, sortie);
    EXPECT_EQ(entete.CarteIdentite, "Carte d'identité é");
    EXPECT_EQ(entete.ProduitEcrivain, peAdministration);
    EXPECT_TRUE(sortie.Copier() == clair);
}

TEST(ArchiveSecurisee, ArchiveVideEtCleCommuneAUnObjet) {
    TRef<TGestionCertificatEssai> gestion = Creer<TGestionCertificatEssai>();
    essai::TDossierEssai dossier;
    TChiffrementArchive archive(gestion, nullptr, 16, peServeur, false);
    const std::vector<uint8_t> vide = ChiffrerEnMemoire(archive, EcrireFichier(dossier.Chemin / "vide", {}), "");
    const TArchiveLue lueVide(vide);
    EXPECT_TRUE(lueVide.Blocs.empty());
    EXPECT_EQ(lueVide.Carte, "");
    EXPECT_EQ(lueVide.Fin, 0x53414746u);
    // A size that is a multiple of the block size: two full blocks, each with a padding block.
    const std::vector<uint8_t> clair = Contenu(32);
    const std::vector<uint8_t> deux = ChiffrerEnMemoire(archive, EcrireFichier(dossier.Chemin / "deux", clair), "x");
    const TArchiveLue lueDeux(deux);
    ASSERT_EQ(lueDeux.Blocs.size(), 2u);
    EXPECT_EQ(lueDeux.Blocs[0].size(), 32u);
    EXPECT_EQ(lueVide.CleChiffree, lueDeux.CleChiffree);
    EXPECT_EQ(lueVide.Empreinte, lueDeux.Empreinte);

    for (const auto& [archiveChiffree, attendu] : {std::pair{vide, std::vector<uint8_t>{}}, std::pair{deux, clair}}) {
        TDechiffrementArchive lecteur(gestion);
        TFluxMemoire entree(archiveChiffree), sortie;
        lecteur.Dechiffrer(entree, sortie);
        EXPECT_EQ(sortie.Copier(), attendu);
    }
}

TEST(ArchiveSecurisee, LectureDArchivesAbimees) {
    TRef<TGestionCertificatEssai> gestion = Creer<TGestionCertificatEssai>();
    essai::TDossierEssai dossier;
    TChiffrementArchive archive(gestion, nullptr, 1000, peServeur, false);
    const std::vector<uint8_t> bon =
        ChiffrerEnMemoire(archive, EcrireFichier(dossier.Chemin / "c", Contenu(2500)), "carte");
    ASSERT_EQ(MessageLecture(*gestion, bon), "pas d'exception");
    const std::string format = "EFormatException: L'en-tête ne correspond pas à un format de fichier connu";
    auto modifie = [&](size_t ADepuisFin, uint8_t AMasque) {
        std::vector<uint8_t> r = bon;
        r[r.size() - ADepuisFin] ^= AMasque;
        return r;
    };
    // One digit of the clear archive's SHA-256 changed.
    std::vector<uint8_t> sha = bon;
    const std::string hexa = TArchiveLue(bon).Sha256;
    const auto posSha = std::search(sha.begin(), sha.end(), hexa.begin(), hexa.end()) + 10;
    *posSha = *posSha == 'A' ? 'B' : 'A';
    const struct {
        std::vector<uint8_t> Archive;
        std::vector<std::string> Attendus;
    } cas[] = {
        {std::vector<uint8_t>(bon.begin(), bon.end() - 1), {format}},
        {std::vector<uint8_t>(bon.begin(), bon.end() - 30), {format}},
        {modifie(4, 1), {format}}, // the end marker
        {modifie(10, 0x20),
         {"EExceptionChiffrement: Échec de l'opération de chiffrement",
          "EExceptionChiffrement: Déchiffrement contenu erroné"}},
        {sha, {"EExceptionChiffrement: Déchiffrement contenu erroné"}},
        {std::vector<uint8_t>{'S', 'F', 'A', 'S', 2, 0, 0, 0}, {format}},
    };
    for (const auto& c : cas) {
        const std::string m = MessageLecture(*gestion, c.Archive);
        EXPECT_NE(std::find(c.Attendus.begin(), c.Attendus.end(), m), c.Attendus.end()) << m;
    }
}

TEST(ArchiveSecurisee, FichierParUnTemporaire) {
    TRef<TGestionCertificatEssai> gestion = Creer<TGestionCertificatEssai>();
    essai::TDossierEssai dossier;
    TRef<TTemporairesEssai> temporaires = Creer<TTemporairesEssai>(dossier.Chemin / "tmp");
    const std::vector<uint8_t> clair = Contenu(3000);
    const std::string source = EcrireFichier(dossier.Chemin / "journal", clair);
    const std::string destination = (dossier.Chemin / "journals").string();
    std::ofstream(destination) << "ancien contenu";
    TChiffrementArchive archive(gestion, temporaires, 1024, peServeur, false);
    archive.Chiffrer(source, "", destination, SCC_CertificatConfigure);
    ASSERT_EQ(temporaires->Donnes.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(temporaires->Donnes[0]));
    TFluxFichier entree(destination, TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture);
    TFluxMemoire sortie;
    TDechiffrementArchive(gestion).Dechiffrer(entree, sortie);
    EXPECT_EQ(sortie.Copier(), clair);

    // The copy fails (no such folder): the message names both paths, no temporary stays behind
    // in the clear archive's folder.
    TChiffrementArchive memeDossier(gestion, temporaires, 1024, peServeur, true);
    const std::string impossible = (dossier.Chemin / "absent" / "x").string();
    try {
        memeDossier.Chiffrer(source, "", impossible, SCC_CertificatConfigure);
        FAIL();
    } catch (const Exception& e) {
        const std::string m = e.what();
        EXPECT_EQ(m.rfind("Impossible de copier " + dossier.Chemin.string() + "/", 0), 0u) << m;
        EXPECT_NE(m.find(" vers " + impossible + " (Erreur interne (CopyFile, 0x00000002) : "), std::string::npos) << m;
    }
    size_t fichiers = 0;
    for (const auto& e : std::filesystem::directory_iterator(dossier.Chemin))
        fichiers += e.is_regular_file();
    EXPECT_EQ(fichiers, 2u); // journal and journals
}
