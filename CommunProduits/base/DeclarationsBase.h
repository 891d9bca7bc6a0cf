#pragma once
// Declares every serialisable class, result, exception and data type of this library to the
// meta-information registry, in a fixed order. Programs call it at start-up, before any stream is
// read; tests that need a fresh registry call it again (each declaration is idempotent).

namespace qv {

void DeclarerClasses_CommunProduitsBase();

} // namespace qv
