#pragma once
// Root of the program's exceptions. Handlers report the class name with the message
// ("Échec - [EClasse] message"), so every class carries its own name as a constant.
#include <exception>
#include <string>

namespace qv {

class Exception : public std::exception {
public:
    explicit Exception(std::string AMessage) : FMessage(std::move(AMessage)) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const noexcept { return FMessage; }
    void SetMessage(std::string AMessage) { FMessage = std::move(AMessage); }
    virtual const char* NomClasse() const noexcept { return "Exception"; }

private:
    std::string FMessage;
};

// Declares an exception class E derived from B that reports the name "E".
#define QV_DECLARER_EXCEPTION(E, B)                                                                          \
    class E : public B {                                                                                     \
    public:                                                                                                  \
        using B::B;                                                                                          \
        const char* NomClasse() const noexcept override { return #E; }                                       \
    }

QV_DECLARER_EXCEPTION(EAbort, Exception);
QV_DECLARER_EXCEPTION(EConvertError, Exception);
QV_DECLARER_EXCEPTION(EListError, Exception);
QV_DECLARER_EXCEPTION(ERangeError, Exception);
QV_DECLARER_EXCEPTION(EOSError, Exception);
QV_DECLARER_EXCEPTION(EInOutError, Exception);
QV_DECLARER_EXCEPTION(ENotSupportedException, Exception);
QV_DECLARER_EXCEPTION(EArgumentException, Exception);
QV_DECLARER_EXCEPTION(EInvalidCast, Exception);

// The class library's own texts for its common errors.
inline constexpr const char* SErreurVerificationEtendue = "Erreur de vérification d'étendue";
inline constexpr const char* SDoublonsNonAutorises = "Doublons non autorisés";
inline constexpr const char* SInvalidCast = "Transtypage de classe incorrect";

} // namespace qv
