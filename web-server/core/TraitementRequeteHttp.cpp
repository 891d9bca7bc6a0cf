#include "web-server/core/TraitementRequeteHttp.h"

#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/EncodageUrl.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/TexteHttp.h"

namespace qv {

namespace {

int32_t ComparerUrls(std::string_view A, std::string_view B) {
    return ComparerChainesLocale(A, B, TCompareOptions{coIgnoreCase});
}

TypeBlocsIp BlocsTous() {
    return {CreerBlocIp(TexteEnAdresseIp("0.0.0.0"), 0), CreerBlocIp(TexteEnAdresseIp("::"), 0)};
}

} // namespace

TypeGenreRequeteHttp GenreRequeteHttp(uint32_t AVerbe) noexcept {
    switch (AVerbe) {
    case plateforme::HttpVerbeHEAD:
        return GRH_Head;
    case plateforme::HttpVerbePOST:
        return GRH_Post;
    case plateforme::HttpVerbePUT:
        return GRH_Put;
    case plateforme::HttpVerbeDELETE:
        return GRH_Delete;
    default:
        return GRH_Get;
    }
}

// ---- Treatments ----

TTraitementRequeteHttp::TTraitementRequeteHttp(TRef<IImpersonnalisationUtilisateur> AImpersonnalisation)
    : FBlocsIpAutorises(BlocsTous()), FImpersonnalisation(std::move(AImpersonnalisation)) {}

void TTraitementRequeteHttp::SetBlocsIpAutorises(const TypeBlocsIp& ABlocs) {
    TypeBlocsIp r;
    for (const TypeBlocIp& b : ABlocs)
        r = FusionnerBlocsIp(r, {b});
    FBlocsIpAutorises = std::move(r);
}

bool TTraitementRequeteHttp::VerifierRequete(TEchangeConnexionHttp& AEchange) {
    if (!FFiltrageIp || AEchange.AdresseAutorisee(FBlocsIpAutorises))
        return true;
    AEchange.RepondreNonTrouve();
    return false;
}

void TTraitementRequeteHttp::Traiter(TEchangeConnexionHttp& AEchange, IImpersonnalisationUtilisateur* AImpersonnalisation) {
    if (!VerifierRequete(AEchange))
        return;
    IImpersonnalisationUtilisateur* i = FImpersonnalisation ? FImpersonnalisation.Get() : AImpersonnalisation;
    void* jeton = i ? i->DebuterImpersonnalisation(AEchange) : nullptr;
    try {
        TraiterRequete(AEchange);
    } catch (...) {
        if (jeton)
            i->TerminerImpersonnalisation(jeton);
        throw;
    }
    if (jeton)
        i->TerminerImpersonnalisation(jeton);
}

void TTraitementRequeteHttpAvecReponsePrechargee::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    AEchange.SetTexteReponse(Reponse);
}

// ---- Routing entries ----

std::string TLienUrlTraitementRequeteHttp::TransformerUrl(std::string_view aUrl) {
    std::string r = http::MinusculesAscii(http::RemplacerTout(aUrl, "\\", "/"));
    if (r.empty() || r.front() != '/')
        r.insert(r.begin(), '/');
    return r;
}

bool TAiguilleurHttp::TListeLiensUrlTraitementRequeteHttp::Indice(std::string_view aUrl, size_t& aIndice) const {
    const std::string cle = TLienUrlTraitementRequeteHttp::TransformerUrl(aUrl);
    size_t bas = 0, haut = FEntrees.size();
    while (bas < haut) {
        const size_t milieu = bas + (haut - bas) / 2;
        const int32_t c = ComparerUrls(FEntrees[milieu]->Url(), cle);
        if (c == 0) {
            aIndice = milieu;
            return true;
        }
        if (c < 0)
            bas = milieu + 1;
        else
            haut = milieu;
    }
    aIndice = bas;
    return false;
}

bool TAiguilleurHttp::TListeLiensUrlTraitementRequeteHttp::Ajouter(std::unique_ptr<TLienUrlTraitementRequeteHttp> aLien) {
    size_t i;
    if (Indice(aLien->Url(), i))
        return false;
    FEntrees.insert(FEntrees.begin() + static_cast<std::ptrdiff_t>(i), std::move(aLien));
    return true;
}

std::unique_ptr<TLienUrlTraitementRequeteHttp> TAiguilleurHttp::TListeLiensUrlTraitementRequeteHttp::Extraire(size_t aIndice) {
    auto lien = std::move(FEntrees[aIndice]);
    FEntrees.erase(FEntrees.begin() + static_cast<std::ptrdiff_t>(aIndice));
    return lien;
}

bool TAiguilleurHttp::TListeFiltresTraitementRequeteHttp::Indice(TEchangeConnexionHttp& AEchangeConnexion,
                                                                 const std::string& AUriChemin, size_t& aIndice) const {
    for (size_t i = 0; i < FEntrees.size(); ++i)
        if (FEntrees[i]->EstConcernePar(AEchangeConnexion, AUriChemin)) {
            aIndice = i;
            return true;
        }
    return false;
}

// ---- Router ----

void TAiguilleurHttp::AjouterAiguillage(std::unique_ptr<TAiguillageTraitementRequeteHttp> aAiguillage) {
    const TypeGenreRequeteHttp genre = aAiguillage->GenreRequete();
    if (auto* lien = dynamic_cast<TLienUrlTraitementRequeteHttp*>(aAiguillage.get())) {
        aAiguillage.release();
        FLiens[genre].Ajouter(std::unique_ptr<TLienUrlTraitementRequeteHttp>(lien));
    } else if (auto* filtre = dynamic_cast<TFiltreTraitementRequeteHttp*>(aAiguillage.get())) {
        aAiguillage.release();
        FFiltres[genre].Ajouter(std::unique_ptr<TFiltreTraitementRequeteHttp>(filtre));
    }
}

void TAiguilleurHttp::AjouterLien(TypeGenreRequeteHttp aGenreRequete, std::string_view aUrl,
                                  TRef<ITraitementRequeteHttp> aTraitement) {
    AjouterAiguillage(std::make_unique<TLienUrlTraitementRequeteHttp>(aGenreRequete, aUrl, std::move(aTraitement)));
}

void TAiguilleurHttp::AjouterFiltre(std::unique_ptr<TFiltreTraitementRequeteHttp> aFiltre,
                                    TRef<ITraitementRequeteHttp> aTraitement) {
    aFiltre->SetTraitementRequeteHttp(std::move(aTraitement));
    AjouterAiguillage(std::move(aFiltre));
}

void TAiguilleurHttp::SetTraitementParDefaut(TypeGenreRequeteHttp aGenreRequete, TRef<ITraitementRequeteHttp> aTraitement) {
    FParDefaut[aGenreRequete] = std::move(aTraitement);
}

std::string TAiguilleurHttp::GetUrlTraitement(const ITraitementRequeteHttp* aTraitement) const {
    for (const auto& liens : FLiens) {
        size_t i;
        if (liens.IndiceTraitement(aTraitement, i))
            return liens[i].Url();
    }
    return {};
}

bool TAiguilleurHttp::ChangerUrlTraitement(const ITraitementRequeteHttp* aTraitement,
                                           TypeGenreRequeteHttp aGenreRequete, std::string_view aUrl) {
    TListeLiensUrlTraitementRequeteHttp& liens = FLiens[aGenreRequete];
    size_t i, j;
    if (!liens.IndiceTraitement(aTraitement, i) || liens.Indice(aUrl, j))
        return false;
    auto lien = liens.Extraire(i);
    lien->ChangerUrl(aUrl);
    liens.Ajouter(std::move(lien));
    return true;
}

void TAiguilleurHttp::Vider() {
    for (auto& l : FLiens)
        l.Vider();
    for (auto& f : FFiltres)
        f.Vider();
    for (auto& d : FParDefaut)
        d = nullptr;
}

bool TAiguilleurHttp::TrouverTraitement(TEchangeConnexionHttp& AEchange, TRef<ITraitementRequeteHttp>& ATraitement) const {
    const TypeGenreRequeteHttp k = GenreRequeteHttp(AEchange.GetVerbe());
    const std::string p = AEchange.GetCheminRelatif();
    if (p.find("/appelfonction/") == std::string::npos) {
        size_t i;
        if (FLiens[k].Indice(DecoderTexteUrl(p), i)) {
            ATraitement = FLiens[k][i].TraitementRequeteHttp();
            return true;
        }
    }
    size_t i;
    if (FFiltres[k].Indice(AEchange, p, i)) {
        ATraitement = FFiltres[k][i].TraitementRequeteHttp();
        return true;
    }
    ATraitement = FParDefaut[k];
    return ATraitement != nullptr;
}

} // namespace qv
