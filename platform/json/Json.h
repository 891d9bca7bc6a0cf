#pragma once
// JSON documents: a small document model whose objects keep their members in order (a name may
// come twice) and whose numbers keep their text, a reader for UTF-8 text that comes from outside
// and a compact writer.
//
//   std::unique_ptr<TValeurJson> v;
//   TResultatJson r = LireJson(R"({"a":1,"b":[true,null]})", v);
//   if (r.Reussi && v->Type() == TypeValeurJson::Objet) {
//       auto& o = static_cast<TObjetJson&>(*v);
//       o.Ajouter("c", std::make_unique<TChaineJson>("é"));
//       std::string texte = TexteJson(o);          // {"a":1,"b":[true,null],"c":"é"}
//   }
//
// Reading refuses text that is not UTF-8, any content after the value, numbers beyond the range
// of a double and nesting deeper than a limit, so that text from outside never exhausts the stack.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::plateforme {

namespace detail {
class TConstructeurJson;
}

enum class TypeValeurJson : uint8_t { Nul, Booleen, Nombre, Chaine, Tableau, Objet };

class TValeurJson {
public:
    virtual ~TValeurJson() = default;
    TValeurJson(const TValeurJson&) = delete;
    TValeurJson& operator=(const TValeurJson&) = delete;

    TypeValeurJson Type() const noexcept { return FType; }
    // A deep copy.
    virtual std::unique_ptr<TValeurJson> Cloner() const = 0;

    // The values of a document read from text come from one block of memory owned by the document
    // and given back when its last value is freed; the others from the heap.
    static void* operator new(size_t ATaille);
    static void operator delete(void* AValeur) noexcept;

protected:
    explicit TValeurJson(TypeValeurJson AType) noexcept : FType(AType) {}

private:
    TypeValeurJson FType;
};

class TNulJson final : public TValeurJson {
public:
    TNulJson() noexcept : TValeurJson(TypeValeurJson::Nul) {}
    std::unique_ptr<TValeurJson> Cloner() const override { return std::make_unique<TNulJson>(); }
};

class TBooleenJson final : public TValeurJson {
public:
    explicit TBooleenJson(bool AValeur) noexcept : TValeurJson(TypeValeurJson::Booleen), FValeur(AValeur) {}
    bool Valeur() const noexcept { return FValeur; }
    std::unique_ptr<TValeurJson> Cloner() const override { return std::make_unique<TBooleenJson>(FValeur); }

private:
    bool FValeur;
};

// A number is kept as its JSON text, so that nothing is lost between reading and writing.
class TNombreJson final : public TValeurJson {
public:
    explicit TNombreJson(int64_t AValeur);
    // The shortest text that reads back the same double; std::invalid_argument for NaN and the
    // infinities, which JSON cannot carry.
    explicit TNombreJson(double AValeur);
    // std::invalid_argument when the text is not a JSON number.
    static std::unique_ptr<TNombreJson> DepuisTexte(std::string_view ATexte);

    const std::string& Texte() const noexcept { return FTexte; }
    std::unique_ptr<TValeurJson> Cloner() const override;

private:
    friend class detail::TConstructeurJson;
    struct TTexteVerifie {};
    TNombreJson(TTexteVerifie, std::string ATexte)
        : TValeurJson(TypeValeurJson::Nombre), FTexte(std::move(ATexte)) {}
    std::string FTexte;
};

class TChaineJson final : public TValeurJson {
public:
    explicit TChaineJson(std::string AValeur)
        : TValeurJson(TypeValeurJson::Chaine), FValeur(std::move(AValeur)) {}
    // UTF-8 as given; the writer replaces bytes that are not UTF-8.
    const std::string& Valeur() const noexcept { return FValeur; }
    std::unique_ptr<TValeurJson> Cloner() const override { return std::make_unique<TChaineJson>(FValeur); }

private:
    std::string FValeur;
};

class TTableauJson final : public TValeurJson {
public:
    TTableauJson() noexcept : TValeurJson(TypeValeurJson::Tableau) {}
    size_t Nombre() const noexcept { return FElements.size(); }
    // std::out_of_range past the end.
    const TValeurJson& Element(size_t AIndex) const { return *FElements.at(AIndex); }
    TValeurJson& Element(size_t AIndex) { return *FElements.at(AIndex); }
    // A null value is stored as a JSON null.
    TTableauJson& Ajouter(std::unique_ptr<TValeurJson> AValeur);
    std::unique_ptr<TValeurJson> Cloner() const override;

private:
    friend class detail::TConstructeurJson;
    std::vector<std::unique_ptr<TValeurJson>> FElements;
};

class TObjetJson final : public TValeurJson {
public:
    TObjetJson() noexcept : TValeurJson(TypeValeurJson::Objet) {}
    size_t Nombre() const noexcept { return FPaires.size(); }
    // std::out_of_range past the end.
    const std::string& Nom(size_t AIndex) const { return FPaires.at(AIndex).first; }
    const TValeurJson& Valeur(size_t AIndex) const { return *FPaires.at(AIndex).second; }
    TValeurJson& Valeur(size_t AIndex) { return *FPaires.at(AIndex).second; }
    // The value of the first member of that name (names compared exactly); null when none.
    const TValeurJson* Trouver(std::string_view ANom) const noexcept;
    // Appends the member, even when the name is already there. A null value is stored as a JSON null.
    TObjetJson& Ajouter(std::string ANom, std::unique_ptr<TValeurJson> AValeur);
    // Removes every member of that name; how many there were.
    size_t Retirer(std::string_view ANom);
    std::unique_ptr<TValeurJson> Cloner() const override;
    std::unique_ptr<TObjetJson> ClonerObjet() const;

private:
    friend class detail::TConstructeurJson;
    std::vector<std::pair<std::string, std::unique_ptr<TValeurJson>>> FPaires;
};

struct TResultatJson {
    bool Reussi = true;
    size_t Position = 0; // byte offset of the fault when not Reussi
    std::string Message;
};

// Arrays and objects nested deeper than this are refused by the reader.
inline constexpr size_t CProfondeurMaxJson = 512;

// Reads one JSON value from UTF-8 text (whitespace around it allowed, nothing else). AValeur is
// empty when the text is refused.
TResultatJson LireJson(std::string_view ATexte, std::unique_ptr<TValeurJson>& AValeur,
                       size_t AProfondeurMax = CProfondeurMaxJson);

// The compact text (no whitespace) appended to ASortie. Strings escape '"', '\', every control
// character (\b \t \n \f \r, the others \u00XX), DEL and U+0080..U+009F; other characters stay
// as they are and bytes that are not UTF-8 become U+FFFD.
void EcrireJson(const TValeurJson& AValeur, std::string& ASortie);
// The same compact text with the string literals (quotes included) written by AEcrireChaine, for
// the exchanges that want another escaping.
using TEcrivainChaineJson = void (*)(std::string_view ATexte, std::string& ASortie);
void EcrireJson(const TValeurJson& AValeur, std::string& ASortie, TEcrivainChaineJson AEcrireChaine);
std::string TexteJson(const TValeurJson& AValeur);

} // namespace qv::plateforme
