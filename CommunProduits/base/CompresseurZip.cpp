#include "CommunProduits/base/CompresseurZip.h"

#include "CommunProduits/base/Fichiers.h"

#include <sys/stat.h>

#include <ctime>

namespace qv {

void TypeInformationsArchiveStream::SetBaseDirectory(const std::string& ABaseDirectory) {
    BaseDirectory = ABaseDirectory;
    AvecBaseDirectory = true;
}

void TypeInformationsArchiveStream::SetDerniereModificationForFileStream(const TFluxFichier& AFlux) {
    AvecDerniereModification = true;
    DerniereModification = -1;
    struct stat s {};
    struct tm t {};
    if (::fstat(AFlux.Descripteur(), &s) != 0 || !::localtime_r(&s.st_mtime, &t))
        return;
    // Years count from 1980 in seven bits.
    if (t.tm_year < 80 || t.tm_year > 80 + 127)
        return;
    const uint32_t date = static_cast<uint32_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    const uint32_t heure = static_cast<uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    DerniereModification = static_cast<int32_t>((date << 16) | heure);
}

} // namespace qv
