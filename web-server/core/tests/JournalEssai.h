#pragma once
// The journal double of the tests: it keeps what is traced and its level; the other operations of
// a journal do nothing. I is the journal interface it stands for.
#include "CommunProduits/base/Journaux.h"

#include <string>
#include <vector>

namespace qv::essai {

template <class I = ICustomJournal> class TJournalTraces : public TImplemente<TObjetInterfacable, I> {
public:
    std::vector<std::string> Traces;
    std::vector<std::string> LignesJSON;
    uint8_t Niveau = 1;

    void Tracer(std::string_view AChaine) override { Traces.emplace_back(AChaine); }
    void TracerJSON(std::unique_ptr<TJSONObject> AObjet) override { LignesJSON.push_back(AObjet->ToJSON()); }
    void TracerFormat(std::string_view, std::initializer_list<TArgFormat>) override {}
    void Indenter() override {}
    void Desindenter() override {}
    uint8_t GetNiveau() override { return Niveau; }
    void Activer(uint8_t ANiveau) override { Niveau = ANiveau; }
    void SetEntete(const std::string&) override {}
};

} // namespace qv::essai
