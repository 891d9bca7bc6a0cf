#include "CommunProduits/data/CommandesModification.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/FichierZezBase.h"
#include "CommunProduits/data/ZezParametresBase.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

namespace qv {

// ---- Alias links ----

TRef<IMetaInfo> TDelegueAliasCommande::GetMetaInfoCommande() {
    return TSingletonMetaInfo::GetMetaInfoParNom(FNomClasse);
}

void DeclarerAliasCommande(const TRef<IMetaInfoClasse>& AClasse, const TRef<IMetaInfo>& AAlias) {
    if (!AClasse || !AAlias || Supports<IAvecAliasCommande>(AClasse.Get()))
        return;
    TVerrouMetaInfo verrou;
    TRef<TDelegueAvecAliasCommande> avec = Creer<TDelegueAvecAliasCommande>(AAlias);
    AClasse->AjouterExtension(IAvecAliasCommande::IID, avec.Get());
    TRef<TDelegueAliasCommande> alias = Creer<TDelegueAliasCommande>(AClasse->GetNom());
    AAlias->AjouterExtension(IAliasCommande::IID, alias.Get());
}

// ---- TCommandeModification ----

void TCommandeModification::VerifierLongueurLue(IFormatter& AFormateur, int64_t ANombre,
                                                int64_t AOctetsParElement) {
    TFlux& flux = AFormateur.GetFlux();
    const int64_t reste = flux.GetTaille() - flux.GetPosition();
    if (ANombre < 0 || ANombre * AOctetsParElement > reste)
        throw EReadError(SLongueurCommandeInvalide);
}

void TCommandeModification::Serialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    AFormateur.EcrireString(FZezDonnee ? FZezDonnee->Nom() : std::string());
}

namespace {

// The element found last by a command read on this thread: a stream names the same few elements
// over and over. Kept only for a context whose names are versioned; the version moves when any such
// context changes a name or ends, so an unchanged version and the same context address mean the
// same live context.
struct TDernierElementLu {
    IInterface* Contexte = nullptr;
    uint64_t Version = 0;
    std::string Nom;
    TCustomZezDonnee* Donnee = nullptr;
};

thread_local TDernierElementLu GDernierElementLu;
thread_local std::string GNomLu;

} // namespace

void TCommandeModification::Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation) {
    std::string& nom = GNomLu;
    // Borrowed: the formatter keeps its context for the whole reading.
    IInterface* const brut = AFormateur.ContexteEmprunte();
    TDernierElementLu& dernier = GDernierElementLu;
    const bool dernierValable = dernier.Donnee && dernier.Contexte == brut &&
                                dernier.Version == TContexteSerialisation::VersionNoms();
    std::span<const uint8_t> octets;
    if (dernierValable && AFormateur.GetEncoding().EstUtf8() && AFormateur.LireBytesEnPlace(octets)) {
        // Compared where it lies (the name found last was well-formed); another name is decoded as
        // LireString would.
        if (std::ranges::equal(octets, std::span<const uint8_t>(
                                           reinterpret_cast<const uint8_t*>(dernier.Nom.data()), dernier.Nom.size()))) {
            FZezDonnee = dernier.Donnee;
            return;
        }
        nom = AFormateur.GetEncoding().Decoder(octets);
    } else {
        AFormateur.LireStringDans(nom);
        if (dernierValable && dernier.Nom == nom) {
            FZezDonnee = dernier.Donnee;
            return;
        }
    }
    // Taken before the look-up: a change made meanwhile leaves the entry stale, never wrong.
    const uint64_t version = TContexteSerialisation::VersionNoms();
    TObjetInterfacable* objet = nullptr;
    TRef<IContexteSerialisation> contexte = Supports<IContexteSerialisation>(brut);
    if (!contexte || !contexte->TryGetObjet(nom, objet) || !objet)
        throw EReadError(SElementIntrouvable);
    auto* donnee = dynamic_cast<TCustomZezDonnee*>(objet);
    if (!donnee)
        throw EReadError(SElementIntrouvable);
    FZezDonnee = donnee;
    const auto* versionne = dynamic_cast<const TContexteSerialisation*>(contexte.Get());
    if (versionne && versionne->VersionneAvecParents()) {
        dernier.Contexte = brut;
        dernier.Version = version;
        dernier.Nom = nom;
        dernier.Donnee = donnee;
    } else {
        dernier.Donnee = nullptr;
    }
}

TRef<IResultat> TCommandeModification::Executer() {
    if (!FZezDonnee)
        return {};
    return FZezDonnee->ExecuterCommande(this);
}

TZezXi& TCommandeModificationArticle::Table() const {
    TZezXi* table = ZezDonnee() ? ZezDonnee()->CommeZezXi() : nullptr;
    if (!table)
        throw EReadError(
            Formater(SElementPasTableStockee, {ZezDonnee() ? ZezDonnee()->Nom() : std::string()}));
    return *table;
}

// ---- TArticleZezXiSerialise ----

TArticleZezXiSerialise::TArticleZezXiSerialise(TZezXi& AZezTable, uint32_t ANumero)
    : TImplemente(true), FZezTable(&AZezTable) {
    FEnregistrement = AZezTable.GestionnaireEnregistrements()->AllouerEnregistrement(AZezTable.Nom());
    if (ANumero != 0)
        AZezTable.CopierArticlePourCommande(ANumero, FIdent, FEnregistrement);
}

TArticleZezXiSerialise::~TArticleZezXiSerialise() {
    if (FEnregistrement)
        FZezTable->GestionnaireEnregistrements()->LibererEnregistrement(FEnregistrement);
}

void TArticleZezXiSerialise::Serialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    AFormateur.EcrireCardinal(FIdent);
    FZezTable->EcrireEnregistrement(AFormateur, AFormat, FEnregistrement);
}

void TArticleZezXiSerialise::Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    FIdent = AFormateur.LireCardinal();
    FZezTable->LireEnregistrement(AFormateur, AFormat, FEnregistrement);
}

// ---- "MA" ----

namespace {

// What decodes the article of an "MA" read from a stream, made once per thread rather than per
// command.
struct TDecodeurArticle {
    TFluxMemoire Flux;
    TBinaryFormatter Formateur{TEncodage::UTF8(), &Flux};
};

thread_local std::unique_ptr<TDecodeurArticle> GDecodeurArticle;

} // namespace

TCommandeModificationArticleElementaire::TCommandeModificationArticleElementaire(TZezXi& AZezXi,
                                                                                 int32_t AGenre,
                                                                                 uint32_t ANumero)
    : TCommandeModificationArticle(&AZezXi, {ACS_EcritureDansFichier, ACS_DiffusionClient}), FGenre(AGenre),
      FArticle(Creer<TArticleZezXiSerialise>(AZezXi, ANumero)) {}

TRef<IMetaInfo> TCommandeModificationArticleElementaire::GetMetaInfoAlias() {
    return TSingletonMetaInfo::GetMetaInfo(TGuid::Parse("{51FE3DCF-49BA-482C-843B-55AB0950D83A}"), "MA");
}

TArticleZezXiSerialise& TCommandeModificationArticleElementaire::Article() {
    if (!FArticle) {
        TRef<TArticleZezXiSerialise> article = Creer<TArticleZezXiSerialise>(Table(), 0u);
        if (FEncodageArticle) {
            TFluxMemoire flux(OctetsArticle());
            TBinaryFormatter formateur(*FEncodageArticle, &flux);
            formateur.SetContexte(FContexteArticle.Get());
            article->Deserialiser(formateur, FFormatArticle);
        }
        FArticle = article;
        FEncodageArticle = nullptr;
        FContexteArticle = nullptr;
        FOctetsLongs = {};
        FLongueurOctetsCourts = 0;
    }
    return *FArticle;
}

void* TCommandeModificationArticleElementaire::Enregistrement() {
    return Article().Enregistrement();
}

uint32_t TCommandeModificationArticleElementaire::Ident() {
    return Article().Ident();
}

void TCommandeModificationArticleElementaire::Serialiser(IFormatter& AFormateur,
                                                         TypeClasseFormatSerialisation AFormat) {
    TCommandeModificationArticle::Serialiser(AFormateur, AFormat);
    AFormateur.EcrireInteger(FGenre);
    TFluxMemoire flux;
    TBinaryFormatter formateur(AFormateur.GetEncoding(), &flux);
    formateur.SetContexte(AFormateur.GetContexte().Get());
    Article().Serialiser(formateur, AFormat);
    const std::span<const uint8_t> octets = flux.Octets();
    AFormateur.EcrireCardinal(static_cast<uint32_t>(octets.size()));
    AFormateur.EcrireBuffer(octets.data(), octets.size());
}

void TCommandeModificationArticleElementaire::Deserialiser(IFormatter& AFormateur,
                                                           TypeClasseFormatSerialisation AFormat) {
    TCommandeModificationArticle::Deserialiser(AFormateur, AFormat);
    FGenre = AFormateur.LireInteger();
    const uint32_t longueur = AFormateur.LireCardinal();
    VerifierLongueurLue(AFormateur, longueur, 1);
    FOctetsLongs.clear();
    FLongueurOctetsCourts = 0;
    if (longueur <= CTailleOctetsCourts) {
        AFormateur.LireBuffer(FOctetsCourts.data(), longueur);
        FLongueurOctetsCourts = longueur;
    } else {
        FOctetsLongs.resize(longueur);
        AFormateur.LireBuffer(FOctetsLongs.data(), FOctetsLongs.size());
    }
    FArticle = nullptr;
    FEncodageArticle = &AFormateur.GetEncoding();
    FContexteArticle = AFormateur.GetContexte();
    FFormatArticle = AFormat;
}

TRef<IResultat> TCommandeModificationArticleElementaire::Appliquer(TZezXi& AZezXi) {
    // A genre outside 0 and 1 changes nothing (it must not wrap onto a creation).
    const uint8_t genre =
        FGenre == CGenreCreation || FGenre == CGenreModification ? static_cast<uint8_t>(FGenre) : 2;
    if (FArticle || !FEncodageArticle) {
        TArticleZezXiSerialise& article = Article();
        return AZezXi.AppliquerCommandeArticle(article.Enregistrement(), genre, article.Ident());
    }
    // A command read from a stream is mostly applied once and dropped: its bytes are decoded into
    // the table's kept stored record rather than into an article of its own, and stay for a later
    // Article().
    TZezXi& table = Table();
    TEnregistrementStockeCommande stocke(table);
    // The thread's decoder is taken while in use: a decoding within this one makes its own.
    std::unique_ptr<TDecodeurArticle> decodeur =
        GDecodeurArticle ? std::move(GDecodeurArticle) : std::make_unique<TDecodeurArticle>();
    uint32_t ident = 0;
    {
        // The bytes are copied into the decoder's stream, whose storage stays from one command to
        // the next; the command keeps them for a later Article().
        const std::span<const uint8_t> octets = OctetsArticle();
        TFluxMemoire& flux = decodeur->Flux;
        // Written over the emptied stream: its storage is not zeroed first.
        flux.SetTaille(0);
        flux.SetPosition(0);
        flux.Ecrire(octets.data(), octets.size());
        flux.SetPosition(0);
        TBinaryFormatter& formateur = decodeur->Formateur;
        formateur.SetEncoding(*FEncodageArticle);
        // The command's context is lent to the decoder and handed back, uncounted.
        formateur.EchangerContexte(std::move(FContexteArticle));
        // Neither the context nor the bytes stay in the decoder past the command, whatever the
        // decoding gives.
        struct TVider {
            TBinaryFormatter& Formateur;
            TFluxMemoire& Flux;
            TRef<IInterface>& Contexte;
            ~TVider() {
                Contexte = Formateur.EchangerContexte({});
                Flux.SetTaille(0);
            }
        } vider{formateur, flux, FContexteArticle};
        ident = stocke.Lire(formateur, FFormatArticle);
    }
    // Kept for the next command only once it read a whole article: a failure drops it with
    // whatever state it was left in.
    GDecodeurArticle = std::move(decodeur);
    return AZezXi.AppliquerCommandeArticle(stocke.Get(), genre, ident);
}

// ---- "SB" ----

TCommandeSuppressionArticles::TCommandeSuppressionArticles(TZezXi& AZezXi, std::vector<uint32_t> ANumeros)
    : TCommandeModificationArticle(&AZezXi, {ACS_EcritureDansFichier, ACS_DiffusionClient}),
      FNumeros(std::move(ANumeros)) {}

TRef<IMetaInfo> TCommandeSuppressionArticles::GetMetaInfoAlias() {
    return TSingletonMetaInfo::GetMetaInfo(TGuid::Parse("{69DECF60-36C0-41A3-B2EF-A677B394C15C}"), "SB");
}

void TCommandeSuppressionArticles::Serialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TXiClientServeur_* xi = Table().Xi();
    std::vector<uint32_t> idents;
    idents.reserve(FNumeros.size());
    for (uint32_t numero : FNumeros) {
        if (!xi)
            throw EExceptionArticleInexistant(nullptr, numero);
        idents.push_back(xi->IdentDeNumeroExistant(numero));
    }
    TCommandeModificationArticle::Serialiser(AFormateur, AFormat);
    AFormateur.EcrireInteger(static_cast<int32_t>(idents.size()));
    for (uint32_t ident : idents)
        AFormateur.EcrireCardinal(ident);
}

void TCommandeSuppressionArticles::Deserialiser(IFormatter& AFormateur,
                                                TypeClasseFormatSerialisation AFormat) {
    TCommandeModificationArticle::Deserialiser(AFormateur, AFormat);
    TXiClientServeur_* xi = Table().Xi();
    const int32_t nombre = AFormateur.LireInteger();
    VerifierLongueurLue(AFormateur, nombre, 4);
    FNumeros.clear();
    for (int32_t i = 0; i < nombre; ++i) {
        const uint32_t ident = AFormateur.LireCardinal();
        uint32_t numero = 0;
        if (xi && xi->ChercherNumeroParIdent(ident, numero) && numero != 0)
            FNumeros.push_back(numero);
    }
}

TRef<IResultat> TCommandeSuppressionArticles::Appliquer(TZezXi& AZezXi) {
    if (FNumeros.empty())
        return {};
    return AZezXi.AppliquerCommandeSuppression(FNumeros);
}

// ---- "MP" ----

TCommandeModificationParametreBase::TCommandeModificationParametreBase(
    TCustomZezDonnee& AParametres, std::string ANomParametres, int32_t ANumeroModification,
    TDictionnaireParametres AParametresAppel)
    : TCommandeModification(&AParametres, {ACS_EcritureDansFichier, ACS_DiffusionClient}),
      FNomParametres(std::move(ANomParametres)), FNumeroModification(ANumeroModification),
      FParametres(std::make_unique<TDictionnaireParametres>(std::move(AParametresAppel))) {}

TRef<IMetaInfo> TCommandeModificationParametreBase::GetMetaInfoAlias() {
    return TSingletonMetaInfo::GetMetaInfo(TGuid::Parse("{D3580BD0-AD6B-4EFC-9406-D80C72135C16}"), "MP");
}

void TCommandeModificationParametreBase::Serialiser(IFormatter& AFormateur,
                                                    TypeClasseFormatSerialisation AFormat) {
    TCommandeModification::Serialiser(AFormateur, AFormat);
    AFormateur.EcrireString(FNomParametres);
    AFormateur.EcrireInteger(FNumeroModification);
    if (FParametres)
        FParametres->Serialiser(AFormateur);
    else
        AFormateur.EcrireInteger(0);
}

void TCommandeModificationParametreBase::Deserialiser(IFormatter& AFormateur,
                                                      TypeClasseFormatSerialisation AFormat) {
    TCommandeModification::Deserialiser(AFormateur, AFormat);
    FNomParametres = AFormateur.LireString();
    FNumeroModification = AFormateur.LireInteger();
    if (!FParametres)
        FParametres = std::make_unique<TDictionnaireParametres>();
    FParametres->Deserialiser(AFormateur);
}

// ---- "NO" ----

TRef<IMetaInfo> TCommandeNotification::GetMetaInfoAlias() {
    return TSingletonMetaInfo::GetMetaInfo(TGuid::Parse("{5F6D5B7A-1ABB-449E-8317-69ADDCC5DD77}"), "NO");
}

namespace {

void EcrireOctetsBruts(IFormatter& AFormateur, const std::vector<uint8_t>& AOctets) {
    AFormateur.EcrireInteger(static_cast<int32_t>(AOctets.size()));
    if (!AOctets.empty())
        AFormateur.EcrireBuffer(AOctets.data(), AOctets.size());
}

} // namespace

void TCommandeNotification::Serialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TCommandeModification::Serialiser(AFormateur, AFormat);
    AFormateur.EcrireGUID(GuidService);
    AFormateur.EcrireInteger(IndiceMethode);
    EcrireOctetsBruts(AFormateur, ParametresAppel);
    EcrireOctetsBruts(AFormateur, DonneesAnnexes);
    AFormateur.EcrireInteger(static_cast<int32_t>(Autorisations));
    AFormateur.EcrireInteger(static_cast<int32_t>(DestinatairesProxies.size()));
    for (const TGuid& g : DestinatairesProxies)
        AFormateur.EcrireGUID(g);
    AFormateur.EcrireInteger(NumeroRequete);
}

void TCommandeNotification::Deserialiser(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TCommandeModification::Deserialiser(AFormateur, AFormat);
    auto lireOctets = [&AFormateur](std::vector<uint8_t>& AOctets) {
        const int32_t n = AFormateur.LireInteger();
        VerifierLongueurLue(AFormateur, n, 1);
        AOctets.assign(static_cast<size_t>(n), 0);
        if (n > 0)
            AFormateur.LireBuffer(AOctets.data(), AOctets.size());
    };
    GuidService = AFormateur.LireGUID();
    IndiceMethode = AFormateur.LireInteger();
    lireOctets(ParametresAppel);
    lireOctets(DonneesAnnexes);
    Autorisations = static_cast<uint32_t>(AFormateur.LireInteger());
    const int32_t n = AFormateur.LireInteger();
    VerifierLongueurLue(AFormateur, n, 16);
    DestinatairesProxies.clear();
    for (int32_t i = 0; i < n; ++i)
        DestinatairesProxies.push_back(AFormateur.LireGUID());
    NumeroRequete = AFormateur.LireInteger();
}

void TCommandeNotification::Appliquer(IInterface* AInterlocuteur) {
    TRef<IInterlocuteurNotificationsCommandes> p =
        Supports<IInterlocuteurNotificationsCommandes>(AInterlocuteur);
    if (!p)
        return;
    const TGuid liste = p->GetIdentifiantListeProxies();
    if (std::find(DestinatairesProxies.begin(), DestinatairesProxies.end(), liste) ==
        DestinatairesProxies.end())
        return;
    if (Autorisations & CAutorisationNotificationLocale) {
        try {
            (void)p->InvoquerService(GuidService, IndiceMethode, ParametresAppel, DonneesAnnexes,
                                     Autorisations);
        } catch (const EProxyNonRecense_GraveNePasIgnorer&) {
        }
    } else if (Autorisations & CAutorisationReponseRequete) {
        if (IndiceMethode == -1)
            p->TerminerRequete(NumeroRequete);
        else
            p->DelivrerReponse(NumeroRequete, IndiceMethode, ParametresAppel, Autorisations);
    }
}

// ---- The elements' side ----

TRef<IResultat> TZezXi::ExecuterCommande(TCommandeModification* ACommande) {
    if (TCommandeModificationArticle* article = ACommande ? ACommande->CommeCommandeArticle() : nullptr)
        return article->Appliquer(*this);
    return {};
}

TRef<IResultat> TZezDonneeParametresBase::ExecuterCommande(TCommandeModification* ACommande) {
    auto* mp = dynamic_cast<TCommandeModificationParametreBase*>(ACommande);
    if (!mp)
        throw EInvalidCast(SInvalidCast);
    if (mp->Parametres())
        AppliquerModificationParametre(mp->NomParametres(), static_cast<uint32_t>(mp->NumeroModification()),
                                       *mp->Parametres());
    return {};
}

TRef<IResultat> TZezDonneeNotification::ExecuterCommande(TCommandeModification* ACommande) {
    auto* no = dynamic_cast<TCommandeNotification*>(ACommande);
    if (!no)
        throw EInvalidCast(SInvalidCast);
    if (FBaseXi)
        no->Appliquer(FBaseXi->GetInterlocuteur());
    return {};
}

// ---- The typed command operations of the base-file format ----

namespace {

// The object read as a command of exactly class C, else null. A stream is mostly made of these: the
// exact type spares them the walk through the hierarchy that a dynamic_cast makes.
template <class C> TCommandeModification* CommandeDeClasse(IInterface* AObjet) {
    if (typeid(*AObjet) != typeid(C))
        return nullptr;
    return static_cast<C*>(dynamic_cast<void*>(AObjet));
}

// The object read as one of the two frequent command classes, with the class's rank (the slot a
// formatter keeps it in), else null.
TCommandeModification* CommandeFrequente(IInterface* AObjet, size_t& ARang) {
    ARang = 0;
    if (TCommandeModification* c = CommandeDeClasse<TCommandeModificationArticleElementaire>(AObjet))
        return c;
    ARang = 1;
    return CommandeDeClasse<TCommandeSuppressionArticles>(AObjet);
}

} // namespace

void TFSFichierCommandes::Lire(IInterface* AInstance, IFormatter& AFormateur,
                               TypeClasseFormatSerialisation AFormat) const {
    size_t rang;
    TCommandeModification* commande = AInstance ? CommandeFrequente(AInstance, rang) : nullptr;
    // What its IFSFichierCommandes would be asked.
    if (commande)
        commande->Deserialiser(AFormateur, AFormat);
    else
        TFormatParInterface::Lire(AInstance, AFormateur, AFormat);
}

TRef<IResultat> TZezDatabaseFormatter::LireCommande(TCommandeModification*& ACommande) {
    ACommande = nullptr;
    TRef<IInterface> objet = LireObjetCommande(nullptr);
    if (!objet)
        return {};
    size_t gardee;
    TCommandeModification* commande = CommandeFrequente(objet.Get(), gardee);
    if (commande) {
        // The object read is kept for the next command of its class (the same one again when it
        // was reused).
        if (FReutiliserCommandes && FCommandesGardees[gardee].Commande != commande)
            FCommandesGardees[gardee] = {objet, commande};
    } else {
        commande = dynamic_cast<TCommandeModification*>(objet.Get());
    }
    if (!commande)
        LeverLecture(SElementIntrouvable);
    // The reference read is the caller's.
    objet.Detacher();
    ACommande = commande;
    return {};
}

void TZezDatabaseFormatter::ReutiliserCommandes(bool AActif) {
    FReutiliserCommandes = AActif;
    if (!AActif)
        FCommandesGardees = {};
}

TRef<IInterface> TZezDatabaseFormatter::ObjetALire(const TEntreeLue& AEntree) {
    if (!FReutiliserCommandes)
        return {};
    for (const TCommandeGardee& g : FCommandesGardees)
        // Only this formatter's reference left: the command before is done with.
        if (g.Commande && g.Commande->ClasseObjet() == AEntree.Classe && g.Commande->CompteurReferences() == 1)
            return g.Reference;
    return {};
}

TRef<IResultat> TZezDatabaseFormatter::EcrireCommande(TCommandeModification* ACommande) {
    EcrireObjetCommande(ACommande ? ACommande->CommeInterface() : nullptr);
    return {};
}

// ---- Start-up ----

namespace {

TRef<IResultat> ExecuterCommandeZez(IInterface* ACommande) {
    if (auto* commande = dynamic_cast<TCommandeModification*>(ACommande))
        return commande->Executer();
    return {};
}

} // namespace

void DeclarerClassesCommandesModification() {
    DeclarerClassesFormatBase_Data();
    TCommandeModification::DeclarerMetaInfoClasse();
    TCommandeModificationArticle::DeclarerMetaInfoClasse();
    TCommandeModification::DeclarerAvecAlias<TCommandeModificationArticleElementaire>();
    TCommandeModification::DeclarerAvecAlias<TCommandeSuppressionArticles>();
    TCommandeModification::DeclarerAvecAlias<TCommandeModificationParametreBase>();
    TCommandeModification::DeclarerAvecAlias<TCommandeNotification>();
    // An executor installed before (a test's) is kept.
    if (!GetExecuteurCommandesZez())
        SetExecuteurCommandesZez(&ExecuterCommandeZez);
}

} // namespace qv
