#pragma once
// The keys of table-driven rule families: each entry of a table is one key with its
// rule class. Each entry is a struct with a `key` member; the rule class takes the
// entry as the third argument of its constructor.
#include <iterator>
#include <utility>
#include <vector>

#include "checking/check_base.h"

namespace tovk::rule_table {

template <class Rule, auto& Table, size_t I>
std::unique_ptr<TCheckBase> MakeFrom(const TCheckConfigItem* item, IChildD* child) {
    return std::make_unique<Rule>(item, child, Table[I]);
}

template <class Rule, auto& Table, size_t... I>
void AppendIn(RuleKeys& keys, std::index_sequence<I...>) {
    (keys.push_back({Table[I].key, &MakeFrom<Rule, Table, I>}), ...);
}

// Appends every entry of Table, in table order, with its rule class.
template <class Rule, auto& Table>
void Append(RuleKeys& keys) {
    AppendIn<Rule, Table>(keys, std::make_index_sequence<std::size(Table)>{});
}

}  // namespace tovk::rule_table
