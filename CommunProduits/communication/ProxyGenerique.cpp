#include "CommunProduits/communication/ProxyGenerique.h"

namespace qv {

namespace {

bool EnPlace(const TInfoParametreServiceInvocable& AParametre) {
    TypeModesParametre m = AParametre.GetModes();
    return m == TypeModesParametre{mpEntrant, mpSortant};
}

} // namespace

std::vector<uint8_t> TConteneursAppel::EcrireEntrees(IContexteSerialisation* AContexte,
                                                     TypeClasseFormatSerialisation AFormat) const {
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    f.SetContexte(AContexte);
    for (int32_t k = 0; k < FMethode.GetNombreParametres(); ++k) {
        const auto& p = FMethode.GetParametre(k);
        if (p.GetModes().Contient(mpEntrant))
            p.Serialiser((*this)[k], f, AFormat, false);
    }
    return flux.Extraire();
}

void TConteneursAppel::LireSorties(std::span<const uint8_t> AOctets, IContexteSerialisation* AContexte,
                                   TypeClasseFormatSerialisation AFormat) const {
    TFluxMemoire flux(AOctets);
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    f.SetContexte(AContexte);
    for (int32_t k = FMethode.GetNombreParametres(); k-- > 0;) {
        const auto& p = FMethode.GetParametre(k);
        if (p.GetModes().Contient(mpSortant))
            p.Deserialiser((*this)[k], f, AFormat, EnPlace(p));
    }
}

void TConteneursAppel::LireEntrees(std::span<const uint8_t> AOctets, IContexteSerialisation* AContexte,
                                   TypeClasseFormatSerialisation AFormat) const {
    TFluxMemoire flux(AOctets);
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    f.SetContexte(AContexte);
    for (int32_t k = 0; k < FMethode.GetNombreParametres(); ++k) {
        const auto& p = FMethode.GetParametre(k);
        if (p.GetModes().Contient(mpEntrant))
            p.Deserialiser((*this)[k], f, AFormat, false);
    }
}

std::vector<uint8_t> TConteneursAppel::EcrireSorties(IContexteSerialisation* AContexte,
                                                     TypeClasseFormatSerialisation AFormat) const {
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    f.SetContexte(AContexte);
    for (int32_t k = FMethode.GetNombreParametres(); k-- > 0;) {
        const auto& p = FMethode.GetParametre(k);
        if (p.GetModes().Contient(mpSortant))
            p.Serialiser((*this)[k], f, AFormat, EnPlace(p));
    }
    return flux.Extraire();
}

std::vector<uint8_t> InvoquerServiceGenerique(IInfoServiceInvocable& ADescription, IInterface* ACible,
                                              int32_t AIndiceMethode, IContexteSerialisation* AContexte,
                                              std::span<const uint8_t> AParametres, uint32_t AAutorisations,
                                              IJournalInvocationsServices* AJournal,
                                              TypeClasseFormatSerialisation AFormat) {
    // A number from the message: the three slots of IInterface are not served.
    if (AIndiceMethode < 3 || AIndiceMethode >= ADescription.GetNombreMethodes())
        throw Exception(SOptionsSecuriteInattendues);
    TInfoMethodeServiceInvocable& m = ADescription.GetMethode(AIndiceMethode);
    if (AJournal)
        AJournal->TracerInvocation(ADescription.GetNomService(), m.GetNom());
    const uint32_t attendues =
        static_cast<uint32_t>(ADescription.GetAutorisationsSpeciales() | m.GetAutorisationsSpeciales());
    if ((AAutorisations ^ attendues) & ~AutorisationsNonComparees)
        throw Exception(SOptionsSecuriteInattendues);
    if (!m.GetRejeu())
        throw Exception(SMethodeNonRejouable);
    TConteneursAppel conteneurs(m);
    conteneurs.LireEntrees(AParametres, AContexte, AFormat);
    m.GetRejeu()(ACible, conteneurs.Donnees());
    return conteneurs.EcrireSorties(AContexte, AFormat);
}

} // namespace qv
