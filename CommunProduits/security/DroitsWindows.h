#pragma once
// Access rights given as an SDDL text, turned into what this platform enforces: the mode of the
// files and sockets made with them, and the test of a peer's credentials (SO_PEERCRED) against
// them. Only the discretionary list counts ("D:"; owner, group and audit parts are read and left
// aside). Trustees: WD (everyone), AU, BU, IU (every local user), OW, CO (the process's own user);
// BA, SY, LS, NS (administrators, system) are root, always allowed. Other SIDs match nobody here.
// Rights: GA, GR, GW, GX, FA, FR, FW, FX, or a hexadecimal mask; denials of everyone or of the local
// users take those rights back from others. The owner always keeps read and write. Also the system
// description of diagnostics and user agents.
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline constexpr const char* SDescripteurSecuriteImpossible =
    "Le descripteur de sécurité n'a pas pu être créé [0x%0:.8x] : %1:s";

struct TAttributsSecurite {
    uint32_t Mode = 0600;       // permission bits
    bool Heritable = false;
};

struct IDroitsWindows : virtual IInterface {
    QV_INTERFACE("{9BAC2093-84CC-42D6-861C-0E9B8FE9867B}");
    virtual const TAttributsSecurite* GetAttributsSecurite() = 0;
    // The SDDL text the rights were made from.
    virtual const std::string& GetDescripteurSecurite() = 0;
    virtual uint32_t GetTailleDescripteurSecurite() = 0;
    // Root and the process's own user always; others as the list allows (read or write asked).
    virtual bool AccesAutorise(uint32_t AUid, bool AEcriture) = 0;
};

class TDroitsWindows : public TImplemente<TObjetInterfacable, IDroitsWindows> {
public:
    // SDescripteurSecuriteImpossible for a text that is not a well-formed SDDL text.
    TDroitsWindows(std::string_view ASddl, bool AHeritable);
    const TAttributsSecurite* GetAttributsSecurite() override { return &FAttributs; }
    const std::string& GetDescripteurSecurite() override { return FSddl; }
    uint32_t GetTailleDescripteurSecurite() override { return static_cast<uint32_t>(FSddl.size()); }
    bool AccesAutorise(uint32_t AUid, bool AEcriture) override;

protected:
    ~TDroitsWindows() override = default;

private:
    std::string FSddl;
    TAttributsSecurite FAttributs;
};

TRef<IDroitsWindows> CreerDroitsWindows(std::string_view ASddl, bool AHeritable);

// Empty: no key protection hangs on a domain controller on this platform.
std::string MessageControleurDomaineLectureSeule();

struct TypeInfoOS {
    std::string Version;                // "<kernel> <release>"
    std::string ServicePack;            // the kernel's version text
    std::string ProductType;            // the system's name
    std::string ProcesseurArchitecture; // "PROCESSOR_ARCHITECTURE_AMD64"... or the machine name
    std::string InformationsComplementaires;
    void Remplir();
    std::string EnChaine() const;
};
// Filled once for the process.
const TypeInfoOS& InfoOS();
std::string InfoOSEnChaine();

} // namespace qv
