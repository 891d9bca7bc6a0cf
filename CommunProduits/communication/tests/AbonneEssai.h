#pragma once
// A channel subscriber that notes every event, for the channel tests: events come on the
// communication thread; the test thread waits for them with a deadline.
#include "CommunProduits/communication/SequenceurCommunication.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qv::essai {

inline std::vector<uint8_t> Octets(std::string_view ATexte) {
    return {ATexte.begin(), ATexte.end()};
}

struct TEvenementCanal {
    std::string Genre; // activation, desactivation, ouverture, fermeture, envoi, reception, erreur, trace
    TCanalCommunication Canal = cCanalInvalide;
    std::string Texte;
    std::vector<uint8_t> Donnees;
    int32_t IdEchange = 0;
    TypeGraviteErreurCommunication Gravite = gecPonctuelle;

    TEvenementCanal(std::string AGenre, TCanalCommunication ACanal = cCanalInvalide, std::string ATexte = {},
                    std::vector<uint8_t> ADonnees = {}, int32_t AIdEchange = 0,
                    TypeGraviteErreurCommunication AGravite = gecPonctuelle)
        : Genre(std::move(AGenre)), Canal(ACanal), Texte(std::move(ATexte)), Donnees(std::move(ADonnees)),
          IdEchange(AIdEchange), Gravite(AGravite) {}
};

class TAbonneEssai : public TImplemente<TObjetInterfacable, IAbonneCommunication> {
public:
    void TraiterActivation() override { Noter(TEvenementCanal("activation")); }
    void TraiterDesactivation() override { Noter(TEvenementCanal("desactivation")); }
    void TraiterOuvertureCanal(TCanalCommunication ACanal, const std::string& ANom) override {
        Noter(TEvenementCanal{"ouverture", ACanal, ANom});
    }
    void TraiterFermetureCanal(TCanalCommunication ACanal) override { Noter(TEvenementCanal{"fermeture", ACanal}); }
    void TraiterEnvoiDonnees(TCanalCommunication ACanal, int32_t AIdEchange) override {
        Noter(TEvenementCanal{"envoi", ACanal, {}, {}, AIdEchange});
    }
    void TraiterReceptionDonnees(TCanalCommunication ACanal, std::vector<uint8_t>& ADonnees) override {
        if (SurReception)
            SurReception(ACanal, ADonnees);
        if (PrendreDonnees) {
            Noter(TEvenementCanal{"reception", ACanal, {}, std::move(ADonnees)});
            ADonnees.clear();
        } else {
            Noter(TEvenementCanal{"reception", ACanal, {}, ADonnees});
        }
    }
    void TraiterErreur(TCanalCommunication ACanal, const std::string& AMessage,
                       TypeGraviteErreurCommunication AGravite) override {
        Noter(TEvenementCanal{"erreur", ACanal, AMessage, {}, 0, AGravite});
    }
    void TraiterTrace(const std::string& ATrace) override { Noter(TEvenementCanal{"trace", cCanalInvalide, ATrace}); }

    // Waits (30 s at most) until APredicat holds over the events; false when the time ran out.
    bool Attendre(const std::function<bool(const std::vector<TEvenementCanal>&)>& APredicat) {
        std::unique_lock v(FMutex);
        return FCondition.wait_for(v, std::chrono::seconds(30), [&] { return APredicat(FEvenements); });
    }
    bool AttendreGenre(const std::string& AGenre, size_t ANombre = 1) {
        return Attendre([&](const auto& E) { return Compter(E, AGenre) >= ANombre; });
    }
    static size_t Compter(const std::vector<TEvenementCanal>& E, const std::string& AGenre) {
        size_t n = 0;
        for (const auto& e : E)
            n += e.Genre == AGenre;
        return n;
    }
    std::vector<TEvenementCanal> Evenements() {
        std::lock_guard v(FMutex);
        return FEvenements;
    }
    std::vector<TEvenementCanal> DeGenre(const std::string& AGenre) {
        std::vector<TEvenementCanal> r;
        for (auto& e : Evenements())
            if (e.Genre == AGenre)
                r.push_back(e);
        return r;
    }

    std::function<void(TCanalCommunication, std::vector<uint8_t>&)> SurReception;
    // False: the bytes are noted and left to the next subscribers.
    bool PrendreDonnees = true;

private:
    void Noter(TEvenementCanal AEvenement) {
        {
            std::lock_guard v(FMutex);
            FEvenements.push_back(std::move(AEvenement));
        }
        FCondition.notify_all();
    }
    std::mutex FMutex;
    std::condition_variable FCondition;
    std::vector<TEvenementCanal> FEvenements;
};

} // namespace qv::essai
