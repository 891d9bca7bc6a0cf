#pragma once
// Tests that switch library options put them back as they found them.
#include "CommunProduits/base/OptionsDynamiques.h"

namespace essai_options {

class TGardeOptions {
public:
    TGardeOptions() : FOptions(qv::OptionsLibrairies) {}
    ~TGardeOptions() { qv::OptionsLibrairies = FOptions; }
    TGardeOptions(const TGardeOptions&) = delete;
    TGardeOptions& operator=(const TGardeOptions&) = delete;

private:
    qv::TypeOptionsLibrairies FOptions;
};

} // namespace essai_options
