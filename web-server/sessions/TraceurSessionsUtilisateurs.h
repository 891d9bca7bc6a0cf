#pragma once
// The daily text journal "SessionsUtilisateurs" of the life of the user sessions, for diagnosing
// session problems at a site. Written only while active (the manager activates it with the common
// option); tracing never breaks the operation it describes. Secrets (reconnection tokens) are not
// written.
#include "CommunProduits/base/Journaux.h"
#include "web-server/sessions/SessionUtilisateur.h"

#include <string>

namespace qv {

struct ITraceurSessionsUtilisateurs : virtual IInterface {
    QV_INTERFACE("{FA6F8C2F-5FC8-449F-8308-87563947DF04}");
    virtual void TracerCreationSession(ISessionUtilisateur* ASession) = 0;
    virtual void TracerSessionLocale(const TypeIdSession& AIdSession) = 0;
    virtual void TracerRemplissage(ISessionUtilisateur* ASession, TQui* AQui, int32_t AReste) = 0;
    virtual void TracerReprise(ISessionUtilisateur* ASession, TQui* AQui, int32_t AReste) = 0;
    virtual void TracerEnregistrement(const TypeIdSession& AIdSession, int32_t AOuvertes, int32_t AGelees) = 0;
    virtual void TracerPurge(int32_t AOuvertes, int32_t AGelees) = 0;
    virtual void TracerInvalidation(const TypeIdSession& AIdSession) = 0;
    virtual void TracerRevalidation(ISessionUtilisateur* ASession, bool AJetonChange) = 0;
    virtual void TracerDegel(const TypeIdSession& AIdSession, int32_t AOuvertes, int32_t AGelees) = 0;
    virtual void TracerGel(const TypeIdSession& AIdSession, int32_t AOuvertes, int32_t AGelees) = 0;
    virtual void TracerDesenregistrement(const TypeIdSession& AIdSession, int32_t AOuvertes, int32_t AGelees) = 0;
    virtual void TracerSuppression(const TypeIdSession& AIdSession) = 0;
    virtual void TracerChangementSessionCourante(ISessionUtilisateur* APrecedente, ISessionUtilisateur* ANouvelle,
                                                 int32_t ANiveau) = 0;
    virtual void TracerSessionInvalide(const TypeIdSession& AIdSession) = 0;
};

// "null", the braced IdSession of a valid session, "Session invalide" otherwise.
std::string TexteSessionTrace(ISessionUtilisateur* ASession);

class TTraceurSessionsUtilisateurs
    : public TImplemente<TJournalHttpPeriodiqueSimple, ITraceurSessionsUtilisateurs> {
public:
    // ADossierDonnees: the application's data folder; files go to Journaux/SessionsUtilisateurs.
    explicit TTraceurSessionsUtilisateurs(const std::string& ADossierDonnees);

    void TracerCreationSession(ISessionUtilisateur* ASession) override;
    void TracerSessionLocale(const TypeIdSession& AIdSession) override;
    void TracerRemplissage(ISessionUtilisateur* ASession, TQui* AQui, int32_t AReste) override;
    void TracerReprise(ISessionUtilisateur* ASession, TQui* AQui, int32_t AReste) override;
    void TracerEnregistrement(const TypeIdSession& AIdSession, int32_t AOuvertes, int32_t AGelees) override;
    void TracerPurge(int32_t AOuvertes, int32_t AGelees) override;
    void TracerInvalidation(const TypeIdSession& AIdSession) override;
    void TracerRevalidation(ISessionUtilisateur* ASession, bool AJetonChange) override;
    void TracerDegel(const TypeIdSession& AIdSession, int32_t AOuvertes, int32_t AGelees) override;
    void TracerGel(const TypeIdSession& AIdSession, int32_t AOuvertes, int32_t AGelees) override;
    void TracerDesenregistrement(const TypeIdSession& AIdSession, int32_t AOuvertes, int32_t AGelees) override;
    void TracerSuppression(const TypeIdSession& AIdSession) override;
    void TracerChangementSessionCourante(ISessionUtilisateur*, ISessionUtilisateur*, int32_t) override {}
    void TracerSessionInvalide(const TypeIdSession& AIdSession) override;

protected:
    ~TTraceurSessionsUtilisateurs() override = default;

private:
    void Ligne(const std::string& ATexte);
    bool Actif() { return GetNiveau() != 0; }
};

} // namespace qv
