#include "CommunProduits/base/ErreursSysteme.h"

#include "platform/systeme/Systeme.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace qv;

TEST(ErreursSysteme, ExceptionAuFormatStandard) {
    errno = 5;
    Exception e = CreerExceptionErreurSysteme(SErreurInterneSysteme, "CreateEvent");
    EXPECT_EQ(e.Message(), "Erreur interne (CreateEvent, 0x00000005) : " + plateforme::TexteErreur(5));
    EXPECT_FALSE(plateforme::TexteErreur(5).empty());
    EXPECT_STREQ(e.NomClasse(), "Exception");
}

TEST(ErreursSysteme, FormatsEtCodes) {
    const std::string texte2 = plateforme::TexteErreur(2);
    // The code in eight upper-case digits, whatever the argument order of the format.
    EXPECT_EQ(CreerExceptionAvecMessage(SErreurInterneSysteme, 0x1Fu, "open").Message(),
              "Erreur interne (open, 0x0000001F) : " + plateforme::TexteErreur(0x1F));
    EXPECT_EQ(FormaterErreurSysteme("Échec de la création d'un événement de synchronisation (CreateEvent, "
                                    "0x%0:.8x) : %1:s",
                                    2, "ignoré"),
              "Échec de la création d'un événement de synchronisation (CreateEvent, 0x00000002) : " + texte2);
    errno = 2;
    EXPECT_EQ(MessageErreurSysteme("%2:s/%0:d/%1:s", "rename"), "rename/2/" + texte2);
    errno = 13;
    EXPECT_EQ(DerniereErreurSysteme(), 13u);
    EXPECT_EQ(ErreurSystemeSiEchec(false), 13u);
    EXPECT_EQ(ErreurSystemeSiEchec(true), 0u);
}
