#include "CommunProduits/security/AdresseIp.h"

#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"

#include <algorithm>
#include <array>
#include <bit>

namespace qv {

namespace {

// Masks of a partial byte holding 1 to 7 prefix bits.
constexpr std::array<uint8_t, 7> CMasques = {128, 192, 224, 240, 248, 252, 254};

bool EstLongueurAdresse(size_t ATaille) noexcept {
    return ATaille == 4 || ATaille == 16;
}

int ValeurHexa(char c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Splits on ":"; the empty text gives no group.
std::vector<std::string_view> Groupes(std::string_view ATexte) {
    std::vector<std::string_view> r;
    if (ATexte.empty())
        return r;
    size_t debut = 0;
    for (;;) {
        const size_t p = ATexte.find(':', debut);
        r.push_back(ATexte.substr(debut, p == std::string_view::npos ? std::string_view::npos : p - debut));
        if (p == std::string_view::npos)
            return r;
        debut = p + 1;
    }
}

bool LireIpv4(std::string_view ATexte, TypeAdresseIp& AAdresse) {
    TypeAdresseIp r;
    size_t debut = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t p = i < 3 ? ATexte.find('.', debut) : ATexte.size();
        if (p == std::string_view::npos || p == debut)
            return false;
        unsigned valeur = 0;
        for (size_t k = debut; k < p; ++k) {
            const char c = ATexte[k];
            if (c < '0' || c > '9')
                return false;
            valeur = valeur * 10 + static_cast<unsigned>(c - '0');
            if (valeur > 255)
                return false;
        }
        r.push_back(static_cast<uint8_t>(valeur));
        debut = p + 1;
    }
    AAdresse = std::move(r);
    return true;
}

bool LireIpv6(std::string_view ATexte, TypeAdresseIp& AAdresse) {
    std::vector<std::string_view> groupes;
    const size_t double_ = ATexte.find("::");
    if (double_ != std::string_view::npos) {
        const std::vector<std::string_view> avant = Groupes(ATexte.substr(0, double_));
        const std::vector<std::string_view> apres = Groupes(ATexte.substr(double_ + 2));
        if (avant.size() > 6 || apres.size() > 6 - avant.size())
            return false;
        groupes = avant;
        groupes.insert(groupes.end(), 8 - avant.size() - apres.size(), std::string_view("0"));
        groupes.insert(groupes.end(), apres.begin(), apres.end());
    } else {
        groupes = Groupes(ATexte);
        if (groupes.size() != 8)
            return false;
    }
    TypeAdresseIp r;
    r.reserve(16);
    for (std::string_view g : groupes) {
        if (g.empty() || g.size() > 4)
            return false;
        unsigned valeur = 0;
        for (char c : g) {
            const int v = ValeurHexa(c);
            if (v < 0)
                return false;
            valeur = valeur * 16 + static_cast<unsigned>(v);
        }
        r.push_back(static_cast<uint8_t>(valeur >> 8));
        r.push_back(static_cast<uint8_t>(valeur & 0xFF));
    }
    AAdresse = std::move(r);
    return true;
}

// Unsigned big-endian comparison of two addresses of one length, lengths first.
int ComparerAdresses(const TypeAdresseIp& A, const TypeAdresseIp& B) noexcept {
    if (A.size() != B.size())
        return A.size() < B.size() ? -1 : 1;
    for (size_t i = 0; i < A.size(); ++i)
        if (A[i] != B[i])
            return A[i] < B[i] ? -1 : 1;
    return 0;
}

// 0 when the address is inside the block, negative below it, positive above it.
int ComparerAdresseBloc(const TypeAdresseIp& AAdresse, const TypeBlocIp& ABloc) noexcept {
    const TypeAdresseIp& debut = ABloc.Plage.Debut;
    if (AAdresse.size() != debut.size())
        return static_cast<int>(AAdresse.size()) - static_cast<int>(debut.size());
    int32_t bits = ABloc.NombreBits;
    size_t i = 0;
    for (; bits >= 8 && i < AAdresse.size(); ++i, bits -= 8)
        if (AAdresse[i] != debut[i])
            return static_cast<int>(AAdresse[i]) - static_cast<int>(debut[i]);
    if (i < AAdresse.size()) {
        const uint8_t masque = bits > 0 ? CMasques[static_cast<size_t>(bits - 1)] : 0;
        return static_cast<int>(AAdresse[i] & masque) - static_cast<int>(debut[i]);
    }
    return 0;
}

// The next address; false past the last one.
bool Incrementer(TypeAdresseIp& AAdresse) noexcept {
    for (size_t i = AAdresse.size(); i-- > 0;)
        if (++AAdresse[i] != 0)
            return true;
    return false;
}

// B starts inside A's end or right after it.
bool Contigu(const TypeAdresseIp& AFin, const TypeAdresseIp& BDebut) {
    if (ComparerAdresses(BDebut, AFin) <= 0)
        return true;
    TypeAdresseIp suivante = AFin;
    return Incrementer(suivante) && suivante == BDebut;
}

bool BitMis(const TypeAdresseIp& AAdresse, size_t ABit) noexcept {
    return (AAdresse[ABit / 8] >> (7 - ABit % 8)) & 1;
}

TypeBlocsIp CreerListe(std::initializer_list<std::pair<const char*, int32_t>> ABlocs) {
    TypeBlocsIp r;
    for (const auto& [texte, bits] : ABlocs)
        r.push_back(CreerBlocIp(TexteEnAdresseIp(texte), bits));
    return r;
}

} // namespace

std::string AdresseIpEnTexte(const TypeAdresseIp& AAdresse, int32_t AFormeIpv6) {
    if (AAdresse.empty())
        return {};
    if (AAdresse.size() == 4)
        return std::to_string(AAdresse[0]) + "." + std::to_string(AAdresse[1]) + "." +
               std::to_string(AAdresse[2]) + "." + std::to_string(AAdresse[3]);
    if (AAdresse.size() != 16)
        throw Exception(SAdresseIpInvalide);
    static constexpr char CHexa[] = "0123456789abcdef";
    std::array<std::string, 8> groupes;
    for (size_t g = 0; g < 8; ++g) {
        const uint8_t hi = AAdresse[2 * g], lo = AAdresse[2 * g + 1];
        std::string s = {CHexa[hi >> 4], CHexa[hi & 15], CHexa[lo >> 4], CHexa[lo & 15]};
        if (AFormeIpv6 != fiComplete) {
            const size_t p = std::min(s.find_first_not_of('0'), size_t{3});
            s.erase(0, p);
        }
        groupes[g] = std::move(s);
    }
    auto joindre = [&](size_t ADebut, size_t AFin) {
        std::string r;
        for (size_t g = ADebut; g < AFin; ++g) {
            if (g > ADebut)
                r += ':';
            r += groupes[g];
        }
        return r;
    };
    if (AFormeIpv6 == fiCompressee) {
        size_t meilleurDebut = 0, meilleureLongueur = 0;
        for (size_t g = 0; g < 8;) {
            if (groupes[g] != "0") {
                ++g;
                continue;
            }
            size_t fin = g;
            while (fin < 8 && groupes[fin] == "0")
                ++fin;
            if (fin - g > meilleureLongueur) {
                meilleurDebut = g;
                meilleureLongueur = fin - g;
            }
            g = fin;
        }
        if (meilleureLongueur >= 2)
            return joindre(0, meilleurDebut) + "::" + joindre(meilleurDebut + meilleureLongueur, 8);
    }
    return joindre(0, 8);
}

bool TryTexteEnAdresseIp(std::string_view ATexte, TypeAdresseIp& AAdresse) {
    AAdresse.clear();
    if (ATexte.empty())
        return true;
    return LireIpv4(ATexte, AAdresse) || LireIpv6(ATexte, AAdresse);
}

TypeAdresseIp TexteEnAdresseIp(std::string_view ATexte) {
    TypeAdresseIp r;
    if (!TryTexteEnAdresseIp(ATexte, r))
        throw EConvertError(Formater(STexteAdresseIpInvalide, {ATexte}));
    return r;
}

const TypeBlocsIp& BlocsIpPrives() {
    static const TypeBlocsIp blocs =
        CreerListe({{"10.0.0.0", 8}, {"172.16.0.0", 12}, {"192.168.0.0", 16}, {"fc00::", 7}});
    return blocs;
}

const TypeBlocsIp& BlocsIpBouclage() {
    static const TypeBlocsIp blocs = CreerListe({{"127.0.0.0", 8}, {"::1", 128}});
    return blocs;
}

bool EstAdresseIpPrivee(const TypeAdresseIp& AAdresse) {
    const TypeBlocsIp& b = BlocsIpPrives();
    return AdresseDansBlocs(b, static_cast<int64_t>(b.size()) - 1, AAdresse);
}

bool EstAdresseIpBouclage(const TypeAdresseIp& AAdresse) {
    const TypeBlocsIp& b = BlocsIpBouclage();
    return AdresseDansBlocs(b, static_cast<int64_t>(b.size()) - 1, AAdresse);
}

TypeBlocIp CreerBlocIp(const TypeAdresseIp& AAdresse, int32_t ANombreBits) {
    const int32_t maximum = static_cast<int32_t>(8 * AAdresse.size());
    if (ANombreBits < 0 || ANombreBits > maximum)
        throw Exception(Formater(SSuffixeHorsBornes, {ANombreBits, maximum}));
    TypeBlocIp r;
    r.NombreBits = ANombreBits;
    r.Plage.Debut.resize(AAdresse.size());
    r.Plage.Fin.resize(AAdresse.size());
    int32_t restants = ANombreBits;
    for (size_t i = 0; i < AAdresse.size(); ++i, restants -= 8) {
        if (restants >= 8) {
            r.Plage.Debut[i] = r.Plage.Fin[i] = AAdresse[i];
        } else if (restants <= 0) {
            r.Plage.Debut[i] = 0;
            r.Plage.Fin[i] = 255;
        } else {
            const uint8_t masque = CMasques[static_cast<size_t>(restants - 1)];
            r.Plage.Debut[i] = AAdresse[i] & masque;
            r.Plage.Fin[i] = AAdresse[i] | static_cast<uint8_t>(~masque);
        }
    }
    return r;
}

bool AdresseDansBlocs(const TypeBlocsIp& ABlocs, int64_t ADernier, const TypeAdresseIp& AAdresse) {
    int64_t bas = 0;
    int64_t haut = std::min<int64_t>(ADernier, static_cast<int64_t>(ABlocs.size()) - 1);
    while (bas <= haut) {
        const int64_t milieu = bas + (haut - bas) / 2;
        const int c = ComparerAdresseBloc(AAdresse, ABlocs[static_cast<size_t>(milieu)]);
        if (c == 0)
            return true;
        if (c < 0)
            haut = milieu - 1;
        else
            bas = milieu + 1;
    }
    return false;
}

TypeBlocsIp PlageEnBlocsIp(const TypePlageIp& APlage) {
    const TypeAdresseIp& fin = APlage.Fin;
    if (APlage.Debut.size() != fin.size() || !EstLongueurAdresse(fin.size()))
        throw Exception(SAdresseIpInvalide);
    const size_t taille = fin.size();
    const int32_t bitsTotal = static_cast<int32_t>(8 * taille);
    TypeBlocsIp r;
    TypeAdresseIp courant = APlage.Debut;
    for (;;) {
        size_t i = 0;
        while (i < taille && courant[i] == fin[i])
            ++i;
        if (i == taille) {
            r.push_back(CreerBlocIp(courant, bitsTotal));
            return r;
        }
        if (fin[i] < courant[i])
            throw Exception(SPlageIpVide);
        const size_t communs =
            8 * i + static_cast<size_t>(std::countl_zero(static_cast<uint8_t>(courant[i] ^ fin[i])));
        // The lowest set bit of the start, when one lies past the shared bits.
        size_t plusBas = 0;
        bool trouve = false;
        for (size_t b = static_cast<size_t>(bitsTotal); b-- > communs + 1;)
            if (BitMis(courant, b)) {
                plusBas = b;
                trouve = true;
                break;
            }
        TypeBlocIp bloc;
        if (trouve) {
            bloc = CreerBlocIp(courant, static_cast<int32_t>(plusBas + 1));
        } else {
            bloc = CreerBlocIp(courant, static_cast<int32_t>(communs));
            if (bloc.Plage.Fin != fin)
                bloc = CreerBlocIp(courant, static_cast<int32_t>(communs + 1));
        }
        r.push_back(bloc);
        if (bloc.Plage.Fin == fin)
            return r;
        courant = bloc.Plage.Fin;
        Incrementer(courant);
    }
}

TypeBlocsIp FusionnerBlocsIp(const TypeBlocsIp& A, const TypeBlocsIp& B) {
    struct TEntree {
        TypeBlocIp Bloc;
        int Source; // 0: A, 1: B, -1: written again by a merge
    };
    std::vector<TEntree> liste;
    liste.reserve(A.size() + B.size());
    size_t ia = 0, ib = 0;
    while (ia < A.size() || ib < B.size()) {
        const bool prendreB = ia == A.size() ||
                              (ib < B.size() && ComparerAdresses(B[ib].Plage.Debut, A[ia].Plage.Debut) <= 0);
        if (prendreB)
            liste.push_back({B[ib++], 1});
        else
            liste.push_back({A[ia++], 0});
    }
    for (size_t i = 0; i + 1 < liste.size();) {
        if (liste[i].Source == liste[i + 1].Source) {
            ++i;
            continue;
        }
        TypePlageIp plage = liste[i].Bloc.Plage;
        const size_t taille = plage.Debut.size();
        size_t fin = i + 1;
        while (fin < liste.size()) {
            const TypePlageIp& p = liste[fin].Bloc.Plage;
            if (p.Debut.size() != taille || !Contigu(plage.Fin, p.Debut))
                break;
            if (ComparerAdresses(p.Fin, plage.Fin) > 0)
                plage.Fin = p.Fin;
            ++fin;
        }
        size_t debut = i;
        while (debut > 0) {
            const TypePlageIp& p = liste[debut - 1].Bloc.Plage;
            if (p.Debut.size() != taille || !Contigu(p.Fin, plage.Debut))
                break;
            if (ComparerAdresses(p.Debut, plage.Debut) < 0)
                plage.Debut = p.Debut;
            if (ComparerAdresses(p.Fin, plage.Fin) > 0)
                plage.Fin = p.Fin;
            --debut;
        }
        if (fin - debut > 1) {
            const TypeBlocsIp blocs = PlageEnBlocsIp(plage);
            liste.erase(liste.begin() + static_cast<ptrdiff_t>(debut), liste.begin() + static_cast<ptrdiff_t>(fin));
            std::vector<TEntree> nouvelles;
            for (const TypeBlocIp& b : blocs)
                nouvelles.push_back({b, -1});
            liste.insert(liste.begin() + static_cast<ptrdiff_t>(debut), nouvelles.begin(), nouvelles.end());
            i = debut + nouvelles.size();
        } else {
            ++i;
        }
    }
    TypeBlocsIp r;
    r.reserve(liste.size());
    for (TEntree& e : liste)
        r.push_back(std::move(e.Bloc));
    return r;
}

std::string BlocIpEnTexte(const TypeBlocIp& ABloc, int32_t AFormeIpv6) {
    return AdresseIpEnTexte(ABloc.Plage.Debut, AFormeIpv6) + "/" + std::to_string(ABloc.NombreBits);
}

bool TryTexteEnBlocIp(std::string_view ATexte, TypeBlocIp& ABloc) {
    const size_t barre = ATexte.find('/');
    if (barre == std::string_view::npos)
        return false;
    const std::string_view suffixe = ATexte.substr(barre + 1);
    if (suffixe.empty())
        return false;
    int32_t bits = 0;
    for (char c : suffixe) {
        if (c < '0' || c > '9')
            return false;
        bits = bits * 10 + (c - '0');
        if (bits > 128)
            return false;
    }
    TypeAdresseIp adresse;
    if (!TryTexteEnAdresseIp(ATexte.substr(0, barre), adresse))
        return false;
    if (bits > static_cast<int32_t>(8 * adresse.size()))
        return false;
    ABloc = CreerBlocIp(adresse, bits);
    return true;
}

TypeBlocsIp CopierBlocsIp(const TypeBlocsIp& ABlocs) {
    return ABlocs;
}

} // namespace qv
