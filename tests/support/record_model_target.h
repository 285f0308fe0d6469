// A search target that fills a record list model as the record window fills
// its own from a search: the found lines, then the item columns' colour rules.
#pragma once

#include "records/record_list_model.h"
#include "shell/search_target.h"

#include <utility>
#include <vector>

class ModelTarget : public SearchTarget {
public:
    explicit ModelTarget(record_list::Model& m) : model(m) {}
    void begin_found(const QString&) override { model.begin_fill(); }
    void add_found(const QByteArrayView* cells, int count) override { model.add_line(cells, count); }
    void end_found(std::vector<std::pair<int, entry::ItemRule>> rules) override
    {
        model.end_fill();
        model.set_rules(std::move(rules));
    }
    record_list::Model& model;
};
