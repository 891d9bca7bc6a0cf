#pragma once
// Exceptions of the stored-base layer that the common code raises itself. They carry a result like
// every EResultat and cross to a peer as such.
//
//   throw EExceptionLectureFichier(Creer<TErreur>("Nom de paramètres inconnu"));
#include "CommunProduits/base/Resultat.h"

namespace qv {

// Root of the stored-base layer's exceptions.
class EExceptionZez : public EResultat {
    QV_CLASSE_EXCEPTION_FABRIQUEE(
        EExceptionZez, EResultat,
        +[]() -> ::qv::EExceptionSerialisable* { return new EExceptionZez(nullptr); })
    using EResultat::EResultat;
};

// A stored form that cannot be read back; the message is the result's.
class EExceptionLectureFichier : public EExceptionZez {
    QV_CLASSE_EXCEPTION_FABRIQUEE(
        EExceptionLectureFichier, EExceptionZez,
        +[]() -> ::qv::EExceptionSerialisable* { return new EExceptionLectureFichier(nullptr); })
    using EExceptionZez::EExceptionZez;
};

// Declares the classes of this file. Called by the application's start-up (and by tests) before any
// stream is read; safe to call again.
void DeclarerClassesExceptionLectureFichier_Base();

} // namespace qv
