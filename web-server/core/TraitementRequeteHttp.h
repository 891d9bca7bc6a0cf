#pragma once
// Request treatments and the router that chooses one per request: for each request kind a sorted
// table of exact links, an ordered list of filters (objects that decide by code whether they
// handle a request) and a default treatment. Filled before the server is activated, read on the
// main thread while requests are served, without locks.
//
//   TRef<TAiguilleurHttp> a = Creer<TAiguilleurHttp>();
//   a->AjouterLien(GRH_Get, "/robots.txt", robots);
//   a->AjouterFiltre(std::make_unique<TFiltreAppelFonction>(GRH_Post), session);
//   a->SetTraitementParDefaut(GRH_Get, fichiers);
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/security/AdresseIp.h"
#include "web-server/core/ErreursRequeteHttp.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TEchangeConnexionHttp;

struct IImpersonnalisationUtilisateur : virtual IInterface {
    QV_INTERFACE("{2397A58F-D93A-4FB4-BAD9-C161F3942C88}");
    // Not null when the thread now runs under another identity.
    virtual void* DebuterImpersonnalisation(TEchangeConnexionHttp& AEchange) = 0;
    virtual void TerminerImpersonnalisation(void*& AJeton) = 0;
};

struct ITraitementRequeteHttp : virtual IInterface {
    QV_INTERFACE("{E5BD34D6-1C8F-4CA0-B3C5-019E60553579}");
    // Header step of a POST or PUT: false refuses the body before it is read.
    virtual bool VerifierPost(TEchangeConnexionHttp& AEchange) = 0;
    virtual void Traiter(TEchangeConnexionHttp& AEchange, IImpersonnalisationUtilisateur* AImpersonnalisation) = 0;
    virtual int64_t GetTailleMaxUpload() = 0;
    virtual void SetTailleMaxUpload(int64_t ATaille) = 0;
    virtual void SetBlocsIpAutorises(const TypeBlocsIp& ABlocs) = 0;
    virtual void SetFiltrageIp(bool AActif) = 0;
};

// The kind of a request: every verb other than HEAD, POST, PUT and DELETE counts as GET.
TypeGenreRequeteHttp GenreRequeteHttp(uint32_t AVerbe) noexcept;

inline constexpr int64_t CTailleMaxUploadParDefaut = 10485760;

class TTraitementRequeteHttp : public TImplemente<TObjetInterfacable, ITraitementRequeteHttp> {
public:
    explicit TTraitementRequeteHttp(TRef<IImpersonnalisationUtilisateur> AImpersonnalisation = {});

    bool VerifierPost(TEchangeConnexionHttp&) override { return true; }
    // Answers 404 for a client outside the allowed blocks; otherwise runs TraiterRequete under
    // the treatment's impersonation, or the server's, ended even when it raises.
    void Traiter(TEchangeConnexionHttp& AEchange, IImpersonnalisationUtilisateur* AImpersonnalisation) override;
    int64_t GetTailleMaxUpload() override { return FTailleMaxUpload; }
    void SetTailleMaxUpload(int64_t ATaille) override { FTailleMaxUpload = ATaille; }
    // Kept sorted and without overlaps, as the address search needs them.
    void SetBlocsIpAutorises(const TypeBlocsIp& ABlocs) override;
    void SetFiltrageIp(bool AActif) override { FFiltrageIp = AActif; }
    const TypeBlocsIp& BlocsIpAutorises() const noexcept { return FBlocsIpAutorises; }

protected:
    // True when filtering is off or the client is allowed; otherwise answers 404.
    virtual bool VerifierRequete(TEchangeConnexionHttp& AEchange);
    virtual void TraiterRequete(TEchangeConnexionHttp& AEchange) = 0;

private:
    TypeBlocsIp FBlocsIpAutorises;
    int64_t FTailleMaxUpload = CTailleMaxUploadParDefaut;
    TRef<IImpersonnalisationUtilisateur> FImpersonnalisation;
    bool FFiltrageIp = true;
};

// A document computed once (the WSDL of a SOAP service): its text answers every request.
class TTraitementRequeteHttpAvecReponsePrechargee : public TTraitementRequeteHttp {
public:
    using TTraitementRequeteHttp::TTraitementRequeteHttp;

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;
    std::string Reponse;
};

// One routing entry.
class TAiguillageTraitementRequeteHttp {
public:
    TAiguillageTraitementRequeteHttp(TypeGenreRequeteHttp aGenreRequete, TRef<ITraitementRequeteHttp> aTraitement)
        : FGenreRequete(aGenreRequete), FTraitementRequeteHttp(std::move(aTraitement)) {}
    virtual ~TAiguillageTraitementRequeteHttp() = default;
    TypeGenreRequeteHttp GenreRequete() const noexcept { return FGenreRequete; }
    const TRef<ITraitementRequeteHttp>& TraitementRequeteHttp() const noexcept { return FTraitementRequeteHttp; }
    void SetTraitementRequeteHttp(TRef<ITraitementRequeteHttp> aTraitement) {
        FTraitementRequeteHttp = std::move(aTraitement);
    }

private:
    TypeGenreRequeteHttp FGenreRequete;
    TRef<ITraitementRequeteHttp> FTraitementRequeteHttp;
};

// An exact link; its URL is always in normalised form.
class TLienUrlTraitementRequeteHttp : public TAiguillageTraitementRequeteHttp {
public:
    TLienUrlTraitementRequeteHttp(TypeGenreRequeteHttp aGenreRequete, std::string_view aUrl,
                                  TRef<ITraitementRequeteHttp> aTraitement)
        : TAiguillageTraitementRequeteHttp(aGenreRequete, std::move(aTraitement)), FUrl(TransformerUrl(aUrl)) {}
    const std::string& Url() const noexcept { return FUrl; }
    void ChangerUrl(std::string_view aUrl) { FUrl = TransformerUrl(aUrl); }
    // "\" made "/", lower case, a "/" in front.
    static std::string TransformerUrl(std::string_view aUrl);

private:
    std::string FUrl;
};

// A filter decides by code; the web layers derive the filters of their URL families.
class TFiltreTraitementRequeteHttp : public TAiguillageTraitementRequeteHttp {
public:
    explicit TFiltreTraitementRequeteHttp(TypeGenreRequeteHttp aGenreRequete)
        : TAiguillageTraitementRequeteHttp(aGenreRequete, {}) {}
    // AUriChemin: the relative path as received, not decoded.
    virtual bool EstConcernePar(TEchangeConnexionHttp& AEchangeConnexion, const std::string& AUriChemin) = 0;
};

class TAiguilleurHttp : public TObjetInterfacable {
public:
    // Entries owned by the list, found again by their treatment (by identity).
    template <class T> class TListeAiguillageTraitementRequeteHttp {
    public:
        bool IndiceTraitement(const ITraitementRequeteHttp* aTraitement, size_t& aIndice) const {
            for (size_t i = 0; i < FEntrees.size(); ++i)
                if (FEntrees[i]->TraitementRequeteHttp().Get() == aTraitement) {
                    aIndice = i;
                    return true;
                }
            return false;
        }
        size_t Count() const noexcept { return FEntrees.size(); }
        T& operator[](size_t i) const { return *FEntrees[i]; }
        void Vider() { FEntrees.clear(); }

    protected:
        std::vector<std::unique_ptr<T>> FEntrees;
    };

    // Sorted by URL without regard to case, no two links of one URL.
    class TListeLiensUrlTraitementRequeteHttp : public TListeAiguillageTraitementRequeteHttp<TLienUrlTraitementRequeteHttp> {
    public:
        // On failure aIndice is where the URL belongs.
        bool Indice(std::string_view aUrl, size_t& aIndice) const;
        // A link whose URL is present already is discarded (false).
        bool Ajouter(std::unique_ptr<TLienUrlTraitementRequeteHttp> aLien);
        std::unique_ptr<TLienUrlTraitementRequeteHttp> Extraire(size_t aIndice);
    };

    // In the order of addition.
    class TListeFiltresTraitementRequeteHttp : public TListeAiguillageTraitementRequeteHttp<TFiltreTraitementRequeteHttp> {
    public:
        bool Indice(TEchangeConnexionHttp& AEchangeConnexion, const std::string& AUriChemin, size_t& aIndice) const;
        void Ajouter(std::unique_ptr<TFiltreTraitementRequeteHttp> aFiltre) { FEntrees.push_back(std::move(aFiltre)); }
    };

    TAiguilleurHttp() = default;
    ~TAiguilleurHttp() override { Vider(); }

    // The router owns what it holds.
    void AjouterAiguillage(std::unique_ptr<TAiguillageTraitementRequeteHttp> aAiguillage);
    void AjouterLien(TypeGenreRequeteHttp aGenreRequete, std::string_view aUrl, TRef<ITraitementRequeteHttp> aTraitement);
    void AjouterFiltre(std::unique_ptr<TFiltreTraitementRequeteHttp> aFiltre, TRef<ITraitementRequeteHttp> aTraitement);
    void SetTraitementParDefaut(TypeGenreRequeteHttp aGenreRequete, TRef<ITraitementRequeteHttp> aTraitement);
    // The URL of the first link of the treatment, kinds in order; empty when none.
    std::string GetUrlTraitement(const ITraitementRequeteHttp* aTraitement) const;
    // False, changing nothing, when the treatment has no link of that kind or the URL is taken.
    bool ChangerUrlTraitement(const ITraitementRequeteHttp* aTraitement, TypeGenreRequeteHttp aGenreRequete,
                              std::string_view aUrl);
    void Vider();
    // Exact links first (unless the path holds "/appelfonction/"), then filters in order, then the
    // default. True with no treatment for an entry that has none (answered 404 as no route).
    bool TrouverTraitement(TEchangeConnexionHttp& AEchange, TRef<ITraitementRequeteHttp>& ATraitement) const;

    const TListeLiensUrlTraitementRequeteHttp& Liens(TypeGenreRequeteHttp AGenre) const { return FLiens[AGenre]; }
    const TListeFiltresTraitementRequeteHttp& Filtres(TypeGenreRequeteHttp AGenre) const { return FFiltres[AGenre]; }

private:
    std::array<TListeLiensUrlTraitementRequeteHttp, CNombreGenresRequeteHttp> FLiens;
    std::array<TListeFiltresTraitementRequeteHttp, CNombreGenresRequeteHttp> FFiltres;
    std::array<TRef<ITraitementRequeteHttp>, CNombreGenresRequeteHttp> FParDefaut;
};

} // namespace qv
