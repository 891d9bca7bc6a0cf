#pragma once
// The file (local or on a network share) or the stream through which a stored base is read and
// written: a binary formatter in UTF-8 over it, offered as IFormatter by the object that opened it.
//
//   auto f = TFichierReseau::CreerSurFichier(nom, GOF_LectureEcriture, true, false, false);
//   f->Formateur().EcrireInteger(42);
//   TRef<IFormatter> i = Supports<IFormatter>(f->CommeInterface());   // the same formatter
//
// Share modes are advisory on Linux (open-file-description locks, see platform/fichiers): they keep
// two programs of this family from writing one file, not other programs.
#include "CommunProduits/base/EnumerationsSysteme.h"
#include "CommunProduits/base/FormateurBinaire.h"

#include <memory>
#include <string>

namespace qv {

// A file that could not be created, renamed aside or opened for replacement.
QV_DECLARER_EXCEPTION(EFCreateError, Exception);
inline constexpr const char* SImpossibleCreerFichier = "Impossible de créer le fichier %s";

class TFichierReseau : public TObjetInterfacable {
public:
    // Attempts of an opening asked to retry, and the pause between two of them.
    static constexpr int NombreTentativesOuverture = 10;
    static constexpr int PauseTentativesMs = 100;

    // Works on AFlux, freed with this object when APossedeFlux.
    static std::unique_ptr<TFichierReseau> CreerSurFlux(TFlux* AFlux, bool APossedeFlux);
    // Opens ANomFichier in AMode (any value outside the enumeration opens as GOF_Aucun):
    // - missing: EFCreateError without ACreerSiAbsent, else its folders and an empty file are created;
    // - present with ARemplacer: the file is put aside under a temporary name and an empty one takes
    //   its place; the former one is deleted once the new one is open, or gets its name back when the
    //   opening fails. A file held by another opener whose share mode refuses AMode's access is not
    //   replaced (EFCreateError) and keeps its content;
    // - AReessayer: a failed opening is tried again, NombreTentativesOuverture times in all.
    static std::unique_ptr<TFichierReseau> CreerSurFichier(const std::string& ANomFichier,
                                                           TypeModeOuvertureFichier AMode,
                                                           bool ACreerSiAbsent, bool ARemplacer,
                                                           bool AReessayer);
    // Opens as CreerSurFichier, then copies the whole of ASource's stream from its start (its position
    // is kept) to this file's position.
    static std::unique_ptr<TFichierReseau> CreerCopie(IFormatter& ASource, const std::string& ANomFichier,
                                                      TypeModeOuvertureFichier AMode, bool ACreerSiAbsent,
                                                      bool ARemplacer, bool AReessayer);

    ~TFichierReseau() override;

    // The stream is a file whose times the system still gives: the file is still reachable. Never raises.
    bool EstAccessible() noexcept;
    // The formatter, which answers for this object: its references count on it.
    IFormatter& Formateur() noexcept { return *FFormateur; }

    // IFormatter and IBinaryFormatter are the formatter's.
    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;

private:
    TFichierReseau() : TObjetInterfacable(false) {}
    void Construire(TFlux* AFlux, bool APossedeFlux);
    void OuvrirFichier(const std::string& ANomFichier, TypeModeOuvertureFichier AMode, bool ACreerSiAbsent,
                       bool ARemplacer, bool AReessayer);

    std::unique_ptr<TBinaryFormatter> FFormateur;
};

} // namespace qv
