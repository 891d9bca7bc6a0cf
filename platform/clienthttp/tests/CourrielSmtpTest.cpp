#include "platform/clienthttp/CourrielSmtp.h"

#include "PuitsSmtpEssai.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>

using namespace qv::plateforme;

namespace {

std::string DecoderBase64(const std::string& ATexte) {
    std::string propre;
    for (char c : ATexte)
        if (c != '\r' && c != '\n')
            propre += c;
    std::string r(propre.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                                  reinterpret_cast<const unsigned char*>(propre.data()), static_cast<int>(propre.size()));
    // The decoded length counts the padding's bytes.
    const size_t remplissage = static_cast<size_t>(std::count(propre.end() - std::min<size_t>(2, propre.size()), propre.end(), '='));
    r.resize(n > 0 ? static_cast<size_t>(n) - remplissage : 0);
    return r;
}

TEST(CourrielSmtp, MailDeliveredToTheServerWithItsSubjectAndBody) {
    essai_smtp::TPuitsSmtp puits;
    TParametresSmtp p;
    p.Port = puits.Port();
    p.Expediteur = "serveur@exemple.fr";
    std::string corps = "<p>Clé : <b>AB12</b></p>";
    for (int i = 0; i < 40; ++i)
        corps += "<p>ligne " + std::to_string(i) + "</p>\r\n.\r\n";
    std::string erreur;
    ASSERT_TRUE(EnvoyerCourrielSmtp(p, {"ana@exemple.fr", "Halvane - récupération", corps}, erreur)) << erreur;
    const auto recus = puits.Recus();
    ASSERT_EQ(recus.size(), 1u);
    EXPECT_EQ(recus[0].De, "<serveur@exemple.fr>");
    EXPECT_EQ(recus[0].Pour, std::vector<std::string>{"<ana@exemple.fr>"});
    const std::string& d = recus[0].Donnees;
    EXPECT_NE(d.find("Subject: =?UTF-8?B?SGFsdmFuZSAtIHLDqWN1cMOpcmF0aW9u?=\r\n"), std::string::npos) << d;
    EXPECT_NE(d.find("Content-Type: text/html; charset=UTF-8\r\n"), std::string::npos);
    EXPECT_EQ(DecoderBase64(d.substr(d.find("\r\n\r\n") + 4)), corps);
}

TEST(CourrielSmtp, AddressesThatCouldCarryACommandAreRefused) {
    essai_smtp::TPuitsSmtp puits;
    TParametresSmtp p;
    p.Port = puits.Port();
    p.Expediteur = "serveur@exemple.fr";
    for (const char* adresse : {"ana@exemple.fr\r\nRCPT TO:<x@y>", "ana@exemple.fr>", "sans-arobase", ""}) {
        std::string erreur;
        EXPECT_FALSE(EnvoyerCourrielSmtp(p, {adresse, "Objet", "corps"}, erreur)) << adresse;
        EXPECT_EQ(erreur, "Adresse e-mail invalide");
    }
    EXPECT_TRUE(puits.Recus().empty());
    // A recipient the server refuses is a failure, not a success.
    puits.RefuserDestinataires = true;
    std::string erreur;
    EXPECT_FALSE(EnvoyerCourrielSmtp(p, {"ana@exemple.fr", "Objet", "corps"}, erreur));
    EXPECT_FALSE(erreur.empty());
    EXPECT_TRUE(puits.Recus().empty());
}

} // namespace
