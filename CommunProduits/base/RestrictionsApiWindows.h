#pragma once
// Process-wide record of platform facilities that are missing or must be avoided, computed once
// when the application object is created. The fields name the facilities as the rest of the code
// tests them. On this platform every facility comes from our own layers under platform/, no
// emulation layer is ever detected, and so no restriction is set: the record keeps its fields for
// the callers that test them, all False and an empty user-agent complement, with Definies True.
#include <string>

namespace qv {

struct TypeRestrictionsApiWindows {
    bool Definies = false;
    bool UrlEscapeAnsi = false;
    bool SansPreferencesLinguistiquesSysteme = false;
    bool SansPreferencesLinguistiquesUtilisateur = false;
    bool SansPreferencesLinguistiquesProcessus = false;
    bool UtiliserVersionsTLSDuSysteme = false;
    bool WinhttpSansSupportTls1_3 = false;
    std::string InformationsComplementairesUserAgent;
    bool SansThemeZoneNCFenetres = false;
    bool SansSupportITaskBarList234 = false;
    bool SansSupportHttpApi = false;
    bool SansSupportSni = false;
    bool SansSupportDragImageList = false;
    bool ServicesSansConsole = false;
    bool TactilePartiel = false;
    bool BitmapScalerNonSupporte = false;
    bool SpellCheckerFactoryNonRecense = false;
    bool SpellCheckerFactoryErreurCOM = false;
    bool SansSupportPseudoHandlesBCrypt = false;
    bool SansBCryptHash = false;
    bool SansSupportChaCha20 = false;
    bool SansSupportCngOuverturePfx = false;
    bool SansSupportPropEtenduesOuverturePfx = false;
    bool SansSupportCertificatEcc = false;
    bool SansSupportCertificatClientHttp = false;
    bool PeutCorrigerVersionWindows = false;
    bool SansGDIPlus = false;
    bool WpPDFInhiberFiltrageEncadre = false;
    bool OuvertureFichierAvecWineBrowser = false;
    bool SansMasterkeyDPAPI = false;
};

// Computes the record the first time (any thread); later calls do nothing.
void CalculerRestrictionsApiWindows();
// The record; Definies stays False until it has been computed.
const TypeRestrictionsApiWindows& RestrictionsApiWindows();

} // namespace qv
