#include "web-server/project/FichiersExternesConfiguration.h"

#include "CommunProduits/base/Chemins.h"

namespace qv {

std::string TConfigurationFichierExterne::TInfosGenreFichierExterne::RepertoireRacine() const {
    return TPath::Make(RepertoireRacinePrincipal, SousRepertoireGenre, true);
}

std::vector<std::string> TConfigurationFichierExterne::TInfosGenreFichierExterne::RepertoireRacineAlternatifs() const {
    std::vector<std::string> r;
    r.reserve(RepertoiresRacinePrincipauxAlternatifs.size());
    for (const std::string& racine : RepertoiresRacinePrincipauxAlternatifs)
        r.push_back(TPath::Make(racine, SousRepertoireGenre, true));
    return r;
}

TConfigurationFichierExterne::TConfigurationFichierExterne(TRef<IFournisseurInformationsBase> AFournisseur)
    : FFournisseurInformationsBase(std::move(AFournisseur)) {}

void TConfigurationFichierExterne::AjouterInfosGenre(std::unique_ptr<TInfosGenreFichierExterne> AInfosGenre) {
    if (!AInfosGenre)
        return;
    const uint32_t genre = AInfosGenre->Genre;
    FInfosGenres[genre] = std::move(AInfosGenre);
}

TConfigurationFichierExterne::TInfosGenreFichierExterne* TConfigurationFichierExterne::GetInfosGenre(uint32_t AGenre) const {
    auto it = FInfosGenres.find(AGenre);
    return it == FInfosGenres.end() ? nullptr : it->second.get();
}

std::vector<uint32_t> TConfigurationFichierExterne::GetGenresAvecOptions(TypeOptionsGenreFichierExterne AOptions) {
    std::vector<uint32_t> r;
    for (const auto& [genre, infos] : FInfosGenres)
        if ((infos->Options & AOptions) == AOptions)
            r.push_back(genre);
    return r;
}

bool TConfigurationFichierExterne::EstGenreASynchroniser(uint32_t AGenre) {
    const TInfosGenreFichierExterne* infos = GetInfosGenre(AGenre);
    return infos && AvecOption(infos->Options, OGFEX_ASynchroniser);
}

bool TConfigurationFichierExterne::EstGenreAChiffrer(uint32_t AGenre) {
    const TInfosGenreFichierExterne* infos = GetInfosGenre(AGenre);
    return infos && AvecOption(infos->Options, OGFEX_AChiffrer);
}

bool TConfigurationFichierExterne::EstGenreACompresser(uint32_t AGenre) {
    const TInfosGenreFichierExterne* infos = GetInfosGenre(AGenre);
    return infos && AvecOption(infos->Options, OGFEX_ACompresser);
}

std::string TConfigurationFichierExterne::GetRepertoireRacine(uint32_t AGenre) {
    const TInfosGenreFichierExterne* infos = GetInfosGenre(AGenre);
    return infos ? infos->RepertoireRacine() : std::string();
}

std::vector<std::string> TConfigurationFichierExterne::GetRepertoiresRacineAlternatifs(uint32_t AGenre,
                                                                                      bool AAvecSousRepertoire) {
    const TInfosGenreFichierExterne* infos = GetInfosGenre(AGenre);
    if (!infos)
        return {};
    return AAvecSousRepertoire ? infos->RepertoireRacineAlternatifs() : infos->RepertoiresRacinePrincipauxAlternatifs;
}

void TConfigurationFichierExterne::GetRepertoiresRacine(uint32_t AGenre, std::string& APrincipal,
                                                        std::vector<std::string>& AAlternatifs) {
    APrincipal.clear();
    AAlternatifs.clear();
    if (const TInfosGenreFichierExterne* infos = GetInfosGenre(AGenre)) {
        APrincipal = infos->RepertoireRacine();
        AAlternatifs = infos->RepertoireRacineAlternatifs();
    }
}

std::string TConfigurationFichierExterne::GetSousRepertoireGenre(uint32_t AGenre) {
    const TInfosGenreFichierExterne* infos = GetInfosGenre(AGenre);
    return infos ? infos->SousRepertoireGenre : std::string();
}

std::string TConfigurationFichierExterne::GetRepertoireRacinePrincipal(uint32_t AGenre) {
    const TInfosGenreFichierExterne* infos = GetInfosGenre(AGenre);
    return infos ? infos->RepertoireRacinePrincipal : std::string();
}

} // namespace qv
