#pragma once
// Modification commands: one change of a stored base in serialised form. The data server pushes
// them to keep this copy of the base in step, a base file may end with them (CMD blocks), and the
// programs that record their changes make them. Each command names the stored element it applies to
// and is applied by handing it to that element.
//
// On the wire (binary formatter, little-endian), after the alias written by the base-file format:
//   common  string name of the target element
//   "MA"    Int32 genre | UInt32 L | L bytes: UInt32 Ident + stored record as the table writes it
//   "SB"    Int32 N | N x UInt32 Ident
//   "MP"    string block name | Int32 change number | Int32 N | N x (string name, parameter object)
//   "NO"    16-byte service GUID | Int32 method | Int32 n + n bytes call | Int32 n + n bytes annexed
//           | Int32 rights | Int32 N + N x 16-byte proxy-list GUIDs | Int32 request number
//
// DeclarerClassesCommandesModification registers the four classes with their aliases before any
// stream is read, and makes the base file replay its stored commands through Executer.
#include "CommunProduits/base/DictionnaireParametres.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/Resultat.h"
#include "CommunProduits/base/Serialisable.h"
#include "CommunProduits/data/CommandeSerialisee.h"
#include "CommunProduits/data/FormatBase.h"
#include "CommunProduits/data/Interlocuteur.h"
#include "CommunProduits/data/ZezXi.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* SElementIntrouvable = "Élément introuvable";
inline constexpr const char* SElementPasTableStockee = "L'élément %s n'est pas une table stockée";
inline constexpr const char* SLongueurCommandeInvalide =
    "Longueur invalide dans une commande de modification";

// Answered by notification commands, so that a command stream can recognise them.
struct ICommandeNotification : virtual IInterface {
    QV_INTERFACE("{CE4B2A32-5860-4353-BA07-A85862CD9B63}");
};

// The link of a class entry to its alias entry.
class TDelegueAvecAliasCommande : public TImplemente<TObjetInterfacable, IAvecAliasCommande> {
public:
    explicit TDelegueAvecAliasCommande(TRef<IMetaInfo> AAlias) : FAlias(std::move(AAlias)) {}
    TRef<IMetaInfo> GetMetaInfoAlias() override { return FAlias; }

protected:
    ~TDelegueAvecAliasCommande() override = default;

private:
    TRef<IMetaInfo> FAlias;
};

// The link of an alias entry back to its class entry, looked up by name at each call (the class
// entry is not held, so that the two entries do not hold each other).
class TDelegueAliasCommande : public TImplemente<TObjetInterfacable, IAliasCommande> {
public:
    explicit TDelegueAliasCommande(std::string ANomClasse) : FNomClasse(std::move(ANomClasse)) {}
    TRef<IMetaInfo> GetMetaInfoCommande() override;

protected:
    ~TDelegueAliasCommande() override = default;

private:
    std::string FNomClasse;
};

// Registers the alias links of a command class (class entry AClasse, alias entry AAlias). Nothing
// when the class entry already has them.
void DeclarerAliasCommande(const TRef<IMetaInfoClasse>& AClasse, const TRef<IMetaInfo>& AAlias);

class TCommandeModificationArticle;

class TCommandeModification : public TImplemente<TObjetSerialisable, IFSFichierCommandes> {
    QV_CLASSE_SERIALISABLE(TCommandeModification, TObjetSerialisable)
public:
    explicit TCommandeModification(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}
    TCommandeModification(TCustomZezDonnee* AZezDonnee, TypeActionsCommandeSerialisee AActions)
        : TImplemente(true), FZezDonnee(AZezDonnee), FActions(AActions) {}

    TCustomZezDonnee* ZezDonnee() const noexcept { return FZezDonnee; }
    // Empty for a command read from a stream; never written.
    TypeActionsCommandeSerialisee Actions() const noexcept { return FActions; }

    // Registers the class entry of C with its alias (C::GetMetaInfoAlias).
    template <class C> static TRef<IMetaInfoClasse> DeclarerAvecAlias() {
        TRef<IMetaInfoClasse> classe = C::DeclarerMetaInfoClasse();
        DeclarerAliasCommande(classe, C::GetMetaInfoAlias());
        return classe;
    }

    void Serialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    // EReadError SElementIntrouvable when the formatter's context does not hold a stored element of
    // the name read.
    void Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override {
        Serialiser(AFormateur, AFormat);
    }
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override {
        Deserialiser(AFormateur, AFormat);
    }

    // Hands the command to its element; nothing without one.
    TRef<IResultat> Executer();
    // The command as an article command, null for the others (a cast on every command).
    virtual TCommandeModificationArticle* CommeCommandeArticle() noexcept { return nullptr; }

protected:
    ~TCommandeModification() override = default;
    // A count or length read from the stream: EReadError unless 0 <= ANombre and ANombre *
    // AOctetsParElement bytes remain.
    static void VerifierLongueurLue(IFormatter& AFormateur, int64_t ANombre, int64_t AOctetsParElement);

private:
    TCustomZezDonnee* FZezDonnee = nullptr; // not owned
    TypeActionsCommandeSerialisee FActions;
};

class TCommandeModificationArticle : public TCommandeModification {
    QV_CLASSE_SERIALISABLE(TCommandeModificationArticle, TCommandeModification)
public:
    using TCommandeModification::TCommandeModification;
    virtual TRef<IResultat> Appliquer(TZezXi& AZezXi) = 0;
    TCommandeModificationArticle* CommeCommandeArticle() noexcept override { return this; }

protected:
    ~TCommandeModificationArticle() override = default;
    // The element as a stored table: EReadError SElementPasTableStockee otherwise.
    TZezXi& Table() const;
};

// One article of a stored table in stored form, with its Ident.
class TArticleZezXiSerialise : public TImplemente<TObjetSerialisable, IFSFichierCommandes> {
public:
    // ANumero 0: an empty record; otherwise the article's copy (Ident 0 when it is absent).
    TArticleZezXiSerialise(TZezXi& AZezTable, uint32_t ANumero);

    TZezXi& ZezTable() const noexcept { return *FZezTable; }
    void* Enregistrement() const noexcept { return FEnregistrement; }
    uint32_t Ident() const noexcept { return FIdent; }

    void Serialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override {
        Serialiser(AFormateur, AFormat);
    }
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override {
        Deserialiser(AFormateur, AFormat);
    }

protected:
    ~TArticleZezXiSerialise() override;

private:
    TRef<TZezXi> FZezTable; // kept alive while its record is
    void* FEnregistrement = nullptr;
    uint32_t FIdent = 0;
};

// "MA": creates (genre 0) or modifies (genre 1) one article; any other genre changes nothing.
class TCommandeModificationArticleElementaire : public TCommandeModificationArticle {
    QV_CLASSE_SERIALISABLE(TCommandeModificationArticleElementaire, TCommandeModificationArticle)
public:
    explicit TCommandeModificationArticleElementaire(bool ALiberationAutomatique = true) noexcept
        : TCommandeModificationArticle(ALiberationAutomatique) {}
    // Copies the article ANumero at once.
    TCommandeModificationArticleElementaire(TZezXi& AZezXi, int32_t AGenre, uint32_t ANumero);

    static TRef<IMetaInfo> GetMetaInfoAlias();

    int32_t Genre() const noexcept { return FGenre; }
    // The article, decoded from the bytes read on first use.
    void* Enregistrement();
    uint32_t Ident();

    void Serialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    TRef<IResultat> Appliquer(TZezXi& AZezXi) override;

protected:
    ~TCommandeModificationArticleElementaire() override = default;

private:
    TArticleZezXiSerialise& Article();

    int32_t FGenre = 0;
    TRef<TArticleZezXiSerialise> FArticle;
    // The article's bytes as read, with the reading formatter's encoding and context, until
    // decoded.
    std::span<const uint8_t> OctetsArticle() const noexcept {
        return FOctetsLongs.empty() ? std::span<const uint8_t>(FOctetsCourts.data(), FLongueurOctetsCourts)
                                    : std::span<const uint8_t>(FOctetsLongs);
    }
    // In the command itself when short enough: most articles then cost no allocation of their own.
    static constexpr size_t CTailleOctetsCourts = 256;
    std::array<uint8_t, CTailleOctetsCourts> FOctetsCourts;
    uint32_t FLongueurOctetsCourts = 0;
    std::vector<uint8_t> FOctetsLongs;
    const TEncodage* FEncodageArticle = nullptr;
    TRef<IInterface> FContexteArticle;
    TypeClasseFormatSerialisation FFormatArticle = nullptr;
};

// "SB": deletes a batch of articles.
class TCommandeSuppressionArticles : public TCommandeModificationArticle {
    QV_CLASSE_SERIALISABLE(TCommandeSuppressionArticles, TCommandeModificationArticle)
public:
    explicit TCommandeSuppressionArticles(bool ALiberationAutomatique = true) noexcept
        : TCommandeModificationArticle(ALiberationAutomatique) {}
    TCommandeSuppressionArticles(TZezXi& AZezXi, std::vector<uint32_t> ANumeros);

    static TRef<IMetaInfo> GetMetaInfoAlias();

    // After reading: the numbers of the Idents that have an article, in stream order.
    const std::vector<uint32_t>& Numeros() const noexcept { return FNumeros; }

    // EExceptionArticleInexistant for a number without an article.
    void Serialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    TRef<IResultat> Appliquer(TZezXi& AZezXi) override;

protected:
    ~TCommandeSuppressionArticles() override = default;

private:
    std::vector<uint32_t> FNumeros;
};

// "MP": one numbered change of a block of base parameters, with its named arguments.
class TCommandeModificationParametreBase : public TCommandeModification {
    QV_CLASSE_SERIALISABLE(TCommandeModificationParametreBase, TCommandeModification)
public:
    explicit TCommandeModificationParametreBase(bool ALiberationAutomatique = true) noexcept
        : TCommandeModification(ALiberationAutomatique) {}
    TCommandeModificationParametreBase(TCustomZezDonnee& AParametres, std::string ANomParametres,
                                       int32_t ANumeroModification, TDictionnaireParametres AParametresAppel);

    static TRef<IMetaInfo> GetMetaInfoAlias();

    const std::string& NomParametres() const noexcept { return FNomParametres; }
    int32_t NumeroModification() const noexcept { return FNumeroModification; }
    // Null before a reading of a command made empty.
    const TDictionnaireParametres* Parametres() const noexcept { return FParametres.get(); }

    void Serialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    // A name read twice: EListError; an object that is no parameter: EIntfCastError.
    void Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
    ~TCommandeModificationParametreBase() override = default;

private:
    std::string FNomParametres;
    int32_t FNumeroModification = 0;
    std::unique_ptr<TDictionnaireParametres> FParametres;
};

// What a notification command needs of the peer it is applied with: the remote-invocation layer's
// peer implements it.
struct IInterlocuteurNotificationsCommandes : virtual IInterface {
    QV_INTERFACE("{0B5D0C3E-6F0A-4C59-9B83-2A41D6E3C7F1}");
    // The identifier of the peer's own proxy list.
    virtual TGuid GetIdentifiantListeProxies() = 0;
    // Invokes the notification on the local subscribers (multicast invoker manager, with the peer's
    // annexed-data manager and serialisation context); the bytes returned are dropped by the caller.
    virtual std::vector<uint8_t> InvoquerService(const TGuid& AGuidService, int32_t AIndiceMethode,
                                                 const std::vector<uint8_t>& AParametresAppel,
                                                 const std::vector<uint8_t>& ADonneesAnnexes,
                                                 uint32_t AAutorisations) = 0;
    // Ends request ANumeroRequete without data (0: every pending request).
    virtual void TerminerRequete(int32_t ANumeroRequete) = 0;
    // Delivers a reply to the subscriber that waits for request ANumeroRequete.
    virtual void DelivrerReponse(int32_t ANumeroRequete, int32_t AIndiceMethode,
                                 const std::vector<uint8_t>& AParametresAppel, uint32_t AAutorisations) = 0;

protected:
    ~IInterlocuteurNotificationsCommandes() override = default;
};

inline constexpr uint32_t CAutorisationNotificationLocale = 0x10;
inline constexpr uint32_t CAutorisationReponseRequete = 0x100000;

// "NO": a notification or a reply of the remote-invocation layer, for the proxy lists it names.
// Only received.
class TCommandeNotification : public TImplemente<TCommandeModification, ICommandeNotification> {
    QV_CLASSE_SERIALISABLE(TCommandeNotification, TCommandeModification)
public:
    explicit TCommandeNotification(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}

    static TRef<IMetaInfo> GetMetaInfoAlias();

    TGuid GuidService;
    int32_t IndiceMethode = 0;
    std::vector<uint8_t> ParametresAppel;
    std::vector<uint8_t> DonneesAnnexes;
    uint32_t Autorisations = 0;
    std::vector<TGuid> DestinatairesProxies;
    int32_t NumeroRequete = 0;

    void Serialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    // With the peer AInterlocuteur; nothing when it offers no IInterlocuteurNotificationsCommandes
    // or when its proxy list is not among the recipients.
    void Appliquer(IInterface* AInterlocuteur);

protected:
    ~TCommandeNotification() override = default;
};

// Registers the four command classes with their aliases ("MA", "SB", "MP", "NO", in this order)
// and, unless another executor is installed, the replay of stored commands by the base file. Safe
// to call again.
void DeclarerClassesCommandesModification();

} // namespace qv
