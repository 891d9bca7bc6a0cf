// Binary formatter: writing and reading one million mixed values, and an object tree, against the
// same bytes copied with memcpy (values) and a hand-written serialiser of plain structs (tree);
// when the build finds cereal, also against its binary archive on the same values and tree.
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/Serialisable.h"
#include "bench/BenchCommun.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef QV_AVEC_CEREAL
#include <cereal/archives/binary.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/string.hpp>

#include <sstream>
#endif

namespace {

using namespace qv;

constexpr size_t CNombreValeurs = 1'000'000;

// The mixed values: 32-bit integers, doubles, Booleans, bytes, 64-bit integers and short strings.
struct TValeurs {
    std::vector<int32_t> Entiers;
    std::vector<double> Reels;
    std::vector<std::string> Chaines;
    TValeurs() {
        uint64_t x = 0x9E3779B97F4A7C15ull;
        for (size_t i = 0; i < CNombreValeurs; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            Entiers.push_back(static_cast<int32_t>(x));
            Reels.push_back(static_cast<double>(x % 100000) / 7.0);
            if (i % 6 == 5)
                Chaines.push_back("nom" + std::to_string(x % 100000));
        }
    }
};
const TValeurs& Valeurs() {
    static const TValeurs v;
    return v;
}

void EcrireNous(IFormatter& f, const TValeurs& v) {
    size_t c = 0;
    for (size_t i = 0; i < CNombreValeurs; ++i) {
        switch (i % 6) {
        case 0:
            f.EcrireInteger(v.Entiers[i]);
            break;
        case 1:
            f.EcrireDouble(v.Reels[i]);
            break;
        case 2:
            f.EcrireBoolean(v.Entiers[i] & 1);
            break;
        case 3:
            f.EcrireByte(static_cast<uint8_t>(v.Entiers[i]));
            break;
        case 4:
            f.EcrireInt64(v.Entiers[i] * 1000003ll);
            break;
        default:
            f.EcrireString(v.Chaines[c++]);
            break;
        }
    }
}

// The same bytes with memcpy into a buffer sized beforehand.
template <class T> inline uint8_t* Copier(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
    return p + sizeof v;
}
size_t EcrirePair(uint8_t* debut, const TValeurs& v) {
    uint8_t* p = debut;
    size_t c = 0;
    for (size_t i = 0; i < CNombreValeurs; ++i) {
        switch (i % 6) {
        case 0:
            p = Copier(p, v.Entiers[i]);
            break;
        case 1:
            p = Copier(p, v.Reels[i]);
            break;
        case 2:
            p = Copier<uint8_t>(p, v.Entiers[i] & 1);
            break;
        case 3:
            p = Copier(p, static_cast<uint8_t>(v.Entiers[i]));
            break;
        case 4:
            p = Copier(p, v.Entiers[i] * 1000003ll);
            break;
        default: {
            const std::string& s = v.Chaines[c++];
            p = Copier(p, static_cast<int32_t>(s.size()));
            std::memcpy(p, s.data(), s.size());
            p += s.size();
            break;
        }
        }
    }
    return static_cast<size_t>(p - debut);
}

std::vector<uint8_t> OctetsDesValeurs() {
    TBinaryFormatter f;
    EcrireNous(f, Valeurs());
    return static_cast<TFluxMemoire&>(f.GetFlux()).Copier();
}

void EcritureValeursNous(benchmark::State& state) {
    const TValeurs& v = Valeurs();
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    for (auto _ : state) {
        flux.SetTaille(0);
        EcrireNous(f, v);
        benchmark::DoNotOptimize(flux.Octets().data());
    }
    state.SetItemsProcessed(state.iterations() * CNombreValeurs);
}

void EcritureValeursPair(benchmark::State& state) {
    const TValeurs& v = Valeurs();
    std::vector<uint8_t> tampon(OctetsDesValeurs().size());
    for (auto _ : state) {
        size_t n = EcrirePair(tampon.data(), v);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * CNombreValeurs);
}

void LectureValeursNous(benchmark::State& state) {
    TFluxMemoire flux(OctetsDesValeurs());
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    for (auto _ : state) {
        flux.SetPosition(0);
        int64_t total = 0;
        for (size_t i = 0; i < CNombreValeurs; ++i) {
            switch (i % 6) {
            case 0:
                total += f.LireInteger();
                break;
            case 1:
                total += static_cast<int64_t>(f.LireDouble());
                break;
            case 2:
                total += f.LireBoolean();
                break;
            case 3:
                total += f.LireByte();
                break;
            case 4:
                total += f.LireInt64();
                break;
            default:
                total += static_cast<int64_t>(f.LireString().size());
                break;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * CNombreValeurs);
}

void LectureValeursPair(benchmark::State& state) {
    const std::vector<uint8_t> octets = OctetsDesValeurs();
    for (auto _ : state) {
        const uint8_t* p = octets.data();
        int64_t total = 0;
        for (size_t i = 0; i < CNombreValeurs; ++i) {
            switch (i % 6) {
            case 0: {
                int32_t v;
                std::memcpy(&v, p, 4);
                p += 4;
                total += v;
                break;
            }
            case 1: {
                double v;
                std::memcpy(&v, p, 8);
                p += 8;
                total += static_cast<int64_t>(v);
                break;
            }
            case 2:
                total += *p++ != 0;
                break;
            case 3:
                total += *p++;
                break;
            case 4: {
                int64_t v;
                std::memcpy(&v, p, 8);
                p += 8;
                total += v;
                break;
            }
            default: {
                int32_t n;
                std::memcpy(&n, p, 4);
                p += 4;
                std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
                p += n;
                total += static_cast<int64_t>(s.size());
                break;
            }
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * CNombreValeurs);
}

// ---- Object tree ----

class TBenchNoeud : public TObjetSerialisable {
    QV_CLASSE_SERIALISABLE(TBenchNoeud, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
    int32_t Valeur = 0;
    double Poids = 0;
    std::string Nom;
    TRef<TBenchNoeud> Gauche, Droite;
    QV_CHAMPS_SERIALISES(TObjetSerialisable, Valeur, Poids, Nom, Gauche, Droite)
};

// The same tree as plain structs, written and read by hand in the same byte layout.
struct TNoeudSimple {
    int32_t Valeur = 0;
    double Poids = 0;
    std::string Nom;
    std::unique_ptr<TNoeudSimple> Gauche, Droite;
};

constexpr int CProfondeurArbre = 14; // 16383 nodes

TRef<TBenchNoeud> ArbreNous(int AProfondeur, int& ACompteur) {
    if (!AProfondeur)
        return {};
    auto n = Creer<TBenchNoeud>();
    n->Valeur = ACompteur++;
    n->Poids = n->Valeur / 3.0;
    n->Nom = "noeud" + std::to_string(n->Valeur);
    n->Gauche = ArbreNous(AProfondeur - 1, ACompteur);
    n->Droite = ArbreNous(AProfondeur - 1, ACompteur);
    return n;
}
std::unique_ptr<TNoeudSimple> ArbreSimple(int AProfondeur, int& ACompteur) {
    if (!AProfondeur)
        return {};
    auto n = std::make_unique<TNoeudSimple>();
    n->Valeur = ACompteur++;
    n->Poids = n->Valeur / 3.0;
    n->Nom = "noeud" + std::to_string(n->Valeur);
    n->Gauche = ArbreSimple(AProfondeur - 1, ACompteur);
    n->Droite = ArbreSimple(AProfondeur - 1, ACompteur);
    return n;
}

void EcrireSimple(std::vector<uint8_t>& o, const TNoeudSimple* n) {
    auto chaine = [&](std::string_view s) {
        int32_t l = static_cast<int32_t>(s.size());
        o.insert(o.end(), reinterpret_cast<const uint8_t*>(&l), reinterpret_cast<const uint8_t*>(&l) + 4);
        o.insert(o.end(), s.begin(), s.end());
    };
    if (!n) {
        chaine("NIL");
        return;
    }
    chaine("TBENCHNOEUD");
    o.insert(o.end(), reinterpret_cast<const uint8_t*>(&n->Valeur),
             reinterpret_cast<const uint8_t*>(&n->Valeur) + 4);
    o.insert(o.end(), reinterpret_cast<const uint8_t*>(&n->Poids),
             reinterpret_cast<const uint8_t*>(&n->Poids) + 8);
    chaine(n->Nom);
    EcrireSimple(o, n->Gauche.get());
    EcrireSimple(o, n->Droite.get());
}
std::unique_ptr<TNoeudSimple> LireSimple(const uint8_t*& p) {
    auto chaine = [&] {
        int32_t l;
        std::memcpy(&l, p, 4);
        std::string s(reinterpret_cast<const char*>(p + 4), static_cast<size_t>(l));
        p += 4 + l;
        return s;
    };
    if (chaine() == "NIL")
        return {};
    auto n = std::make_unique<TNoeudSimple>();
    std::memcpy(&n->Valeur, p, 4);
    std::memcpy(&n->Poids, p + 4, 8);
    p += 12;
    n->Nom = chaine();
    n->Gauche = LireSimple(p);
    n->Droite = LireSimple(p);
    return n;
}

void ArbreObjetsNous(benchmark::State& state) {
    TBenchNoeud::DeclarerMetaInfoClasse();
    int compteur = 0;
    auto racine = ArbreNous(CProfondeurArbre, compteur);
    for (auto _ : state) {
        TBinaryFormatter f;
        f.EcrireObjet(racine.Get(), TFSTout::Classe());
        f.GetFlux().SetPosition(0);
        auto lu = LireObjet<TBenchNoeud>(f, TFSTout::Classe());
        benchmark::DoNotOptimize(lu.Get());
    }
    state.SetItemsProcessed(state.iterations() * compteur);
}

void ArbreObjetsPair(benchmark::State& state) {
    int compteur = 0;
    auto racine = ArbreSimple(CProfondeurArbre, compteur);
    for (auto _ : state) {
        std::vector<uint8_t> o;
        EcrireSimple(o, racine.get());
        const uint8_t* p = o.data();
        auto lu = LireSimple(p);
        benchmark::DoNotOptimize(lu.get());
    }
    state.SetItemsProcessed(state.iterations() * compteur);
}

#ifdef QV_AVEC_CEREAL

// ---- cereal's binary archive, on the same values and the same tree ----

void EcrireCereal(cereal::BinaryOutputArchive& ar, const TValeurs& v) {
    size_t c = 0;
    for (size_t i = 0; i < CNombreValeurs; ++i) {
        switch (i % 6) {
        case 0:
            ar(v.Entiers[i]);
            break;
        case 1:
            ar(v.Reels[i]);
            break;
        case 2:
            ar(static_cast<bool>(v.Entiers[i] & 1));
            break;
        case 3:
            ar(static_cast<uint8_t>(v.Entiers[i]));
            break;
        case 4:
            ar(static_cast<int64_t>(v.Entiers[i] * 1000003ll));
            break;
        default:
            ar(v.Chaines[c++]);
            break;
        }
    }
}

std::string OctetsCereal() {
    std::ostringstream flux;
    {
        cereal::BinaryOutputArchive ar(flux);
        EcrireCereal(ar, Valeurs());
    }
    return std::move(flux).str();
}

void EcritureValeursCereal(benchmark::State& state) {
    const TValeurs& v = Valeurs();
    std::ostringstream flux;
    for (auto _ : state) {
        // Back to the start: the buffer keeps its room, as the formatter's stream does.
        flux.seekp(0);
        cereal::BinaryOutputArchive ar(flux);
        EcrireCereal(ar, v);
        benchmark::DoNotOptimize(flux.tellp());
    }
    state.SetItemsProcessed(state.iterations() * CNombreValeurs);
}

void LectureValeursCereal(benchmark::State& state) {
    std::istringstream flux(OctetsCereal());
    for (auto _ : state) {
        flux.clear();
        flux.seekg(0);
        cereal::BinaryInputArchive ar(flux);
        int64_t total = 0;
        std::string s;
        for (size_t i = 0; i < CNombreValeurs; ++i) {
            switch (i % 6) {
            case 0: {
                int32_t v;
                ar(v);
                total += v;
                break;
            }
            case 1: {
                double v;
                ar(v);
                total += static_cast<int64_t>(v);
                break;
            }
            case 2: {
                bool v;
                ar(v);
                total += v;
                break;
            }
            case 3: {
                uint8_t v;
                ar(v);
                total += v;
                break;
            }
            case 4: {
                int64_t v;
                ar(v);
                total += v;
                break;
            }
            default:
                ar(s);
                total += static_cast<int64_t>(s.size());
                break;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * CNombreValeurs);
}

struct TNoeudCereal {
    int32_t Valeur = 0;
    double Poids = 0;
    std::string Nom;
    std::unique_ptr<TNoeudCereal> Gauche, Droite;
    template <class Archive> void serialize(Archive& ar) { ar(Valeur, Poids, Nom, Gauche, Droite); }
};

std::unique_ptr<TNoeudCereal> ArbreCereal(int AProfondeur, int& ACompteur) {
    if (!AProfondeur)
        return {};
    auto n = std::make_unique<TNoeudCereal>();
    n->Valeur = ACompteur++;
    n->Poids = n->Valeur / 3.0;
    n->Nom = "noeud" + std::to_string(n->Valeur);
    n->Gauche = ArbreCereal(AProfondeur - 1, ACompteur);
    n->Droite = ArbreCereal(AProfondeur - 1, ACompteur);
    return n;
}

void ArbreObjetsCereal(benchmark::State& state) {
    int compteur = 0;
    auto racine = ArbreCereal(CProfondeurArbre, compteur);
    for (auto _ : state) {
        std::stringstream flux;
        {
            cereal::BinaryOutputArchive ar(flux);
            ar(racine);
        }
        std::unique_ptr<TNoeudCereal> lu;
        {
            cereal::BinaryInputArchive ar(flux);
            ar(lu);
        }
        benchmark::DoNotOptimize(lu.get());
    }
    state.SetItemsProcessed(state.iterations() * compteur);
}

#endif

} // namespace

BENCHMARK(EcritureValeursNous)->Name("EcritureValeurs/Nous")->Unit(benchmark::kMillisecond);
BENCHMARK(EcritureValeursPair)->Name("EcritureValeurs/Pair")->Unit(benchmark::kMillisecond);
BENCHMARK(LectureValeursNous)->Name("LectureValeurs/Nous")->Unit(benchmark::kMillisecond);
BENCHMARK(LectureValeursPair)->Name("LectureValeurs/Pair")->Unit(benchmark::kMillisecond);
BENCHMARK(ArbreObjetsNous)->Name("ArbreObjets/Nous")->Unit(benchmark::kMillisecond);
BENCHMARK(ArbreObjetsPair)->Name("ArbreObjets/Pair")->Unit(benchmark::kMillisecond);
#ifdef QV_AVEC_CEREAL
BENCHMARK(EcritureValeursNous)->Name("EcritureValeursCereal/Nous")->Unit(benchmark::kMillisecond);
BENCHMARK(EcritureValeursCereal)->Name("EcritureValeursCereal/Pair")->Unit(benchmark::kMillisecond);
BENCHMARK(LectureValeursNous)->Name("LectureValeursCereal/Nous")->Unit(benchmark::kMillisecond);
BENCHMARK(LectureValeursCereal)->Name("LectureValeursCereal/Pair")->Unit(benchmark::kMillisecond);
BENCHMARK(ArbreObjetsNous)->Name("ArbreObjetsCereal/Nous")->Unit(benchmark::kMillisecond);
BENCHMARK(ArbreObjetsCereal)->Name("ArbreObjetsCereal/Pair")->Unit(benchmark::kMillisecond);
#endif

QV_BENCH_MAIN();
