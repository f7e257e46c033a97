#pragma once
// Rule classes of table-driven rule families: one factory per table entry, found by
// the entry's key. Each entry is a struct with a `key` member; the rule class takes
// the entry as the third argument of its constructor.
#include <iterator>
#include <string_view>
#include <utility>

#include "checking/check_base.h"

namespace tovk::rule_table {

template <class Rule, auto& Table, size_t I>
std::unique_ptr<TCheckBase> MakeFrom(const TCheckConfigItem* item, IChildD* child) {
    return std::make_unique<Rule>(item, child, Table[I]);
}

template <class Rule, auto& Table, size_t... I>
TCheckClass FindIn(std::string_view key, std::index_sequence<I...>) {
    TCheckClass found = nullptr;
    ((found = found ? found : (key == Table[I].key ? &MakeFrom<Rule, Table, I> : nullptr)), ...);
    return found;
}

// The factory of the entry of Table whose key is key; null when there is none.
template <class Rule, auto& Table>
TCheckClass Find(std::string_view key) {
    return FindIn<Rule, Table>(key, std::make_index_sequence<std::size(Table)>{});
}

}  // namespace tovk::rule_table
