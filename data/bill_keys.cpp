/*
 * Fills blank keys in separate passes: all keys in use are collected before the first new one is
 * made, so a new key is checked against rows before and after its own.
 */
#include "data/bill_keys.h"

#include <string_view>
#include <unordered_set>

#include "data/base/guid_util.h"
#include "data/base/number.h"

namespace tovk {

std::string BillRowKey(const Guid& uid) {
    std::string key = "QD";
    for (char c : GuidToString(uid))
        if (c != '{' && c != '}' && c != '-') key += c;
    return key;
}

std::vector<int32_t> GiveBillKeys(TFBFXDataList& part) {
    std::vector<int32_t> given;
    const int32_t n = part.Count();
    for (int32_t i = 0; i < n; ++i)
        if (TrimBlanks(part.Rec(i)->Variable.raw()).empty()) given.push_back(i);
    if (given.empty()) return given;
    std::unordered_set<std::string> keys;
    // Blank texts enter the set too, but cannot clash: a made key starts with QD.
    for (int32_t i = 0; i < n; ++i) keys.emplace(part.Rec(i)->Variable.raw());
    for (int32_t i : given) {
        TFBFXRecord* rec = part.Rec(i);
        std::string key = BillRowKey(rec->UID);
        while (!keys.insert(key).second) key = BillRowKey(NewGuid());
        rec->Variable.setRaw(key);
    }
    return given;
}

}  // namespace tovk
