#include "CommunProduits/security/FormatSecuriseOutils.h"

#include "CommunProduits/security/Hachage.h"

#include <cstring>

namespace qv {

void TEcrivainChamps::PetitBoutiste(uint64_t AValeur, size_t ATaille) {
    for (size_t i = 0; i < ATaille; ++i)
        FSortie.push_back(static_cast<uint8_t>(AValeur >> (8 * i)));
}

void TEcrivainChamps::Octets(std::span<const uint8_t> AOctets) {
    Entier32(static_cast<uint32_t>(AOctets.size()));
    Brut(AOctets);
}

void TEcrivainChamps::Texte(std::string_view ATexte) {
    Octets({reinterpret_cast<const uint8_t*>(ATexte.data()), ATexte.size()});
}

std::span<const uint8_t> TLecteurChamps::Brut(size_t ATaille) {
    if (ATaille > FOctets.size() - FPosition)
        throw EFormatException(SEnteteFormatInconnu);
    const std::span<const uint8_t> r = FOctets.subspan(FPosition, ATaille);
    FPosition += ATaille;
    return r;
}

uint64_t TLecteurChamps::PetitBoutiste(size_t ATaille) {
    const std::span<const uint8_t> o = Brut(ATaille);
    uint64_t v = 0;
    for (size_t i = ATaille; i-- > 0;)
        v = (v << 8) | o[i];
    return v;
}

uint32_t TLecteurChamps::Entier32() { return static_cast<uint32_t>(PetitBoutiste(4)); }

uint64_t TLecteurChamps::Entier64() { return PetitBoutiste(8); }

bool TLecteurChamps::Booleen() { return Brut(1)[0] != 0; }

std::span<const uint8_t> TLecteurChamps::Octets() { return Brut(Entier32()); }

std::string TLecteurChamps::Texte() {
    const std::span<const uint8_t> o = Octets();
    return {reinterpret_cast<const char*>(o.data()), o.size()};
}

TypeCleContenu TypeCleContenu::Generer() {
    return {GenererOctetsAleatoires(16), GenererOctetsAleatoires(16)};
}

std::vector<uint8_t> TypeCleContenu::BlocCle() const {
    std::vector<uint8_t> bloc(Cle);
    bloc.insert(bloc.end(), Iv.begin(), Iv.end());
    const std::vector<uint8_t> md5 = HacherTamponMD5(bloc.data(), bloc.size());
    bloc.insert(bloc.end(), md5.begin(), md5.end());
    return bloc;
}

TRef<IChiffreur> ChiffreurDepuisBlocCle(std::span<const uint8_t> ABlocCle) {
    if (ABlocCle.size() < CTailleBlocCle)
        throw CreerExceptionEchecChiffrement();
    const std::vector<uint8_t> md5 = HacherTamponMD5(ABlocCle.data(), 32);
    if (!OctetsIdentiques(md5, ABlocCle.subspan(32, 16)))
        throw EExceptionChiffrement(SControleBlocRsaErrone);
    return CreerChiffreurAES(ABlocCle.subspan(0, 16), ABlocCle.subspan(16, 16));
}

} // namespace qv
