/*
 * Copies recomputed values from a checked copy of the project into the open one, finding by
 * finding, and fingerprints a project's contents. Revise maps a finding's module to a table, lets
 * one RowFinder per side locate the row, and hands both rows to CopyRow, which works on raw record
 * bytes by kind. Findings that lead to no table, key or row are passed over without a message.
 * Rows must stay in place during a run, since the finders remember indexes.
 */
#include "checking/revise.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "data/database.h"
#include "data/base/guid_util.h"

namespace tovk {

namespace {

// Tables whose findings are revised, by the module code of the finding.
const char* TableOfModule(const std::string& module) {
    static const std::pair<const char*, const char*> kModules[] = {
        {"JZBF", "JZGC"}, {"JDBF", "JDGC"}, {"JSBF", "JSGC"}, {"LSBF", "CSXM"},
        {"GCHZ", "GCHZ"}, {"QTXM", "QTXM"}, {"LXGZ", "LXXM"},
    };
    for (const auto& [m, table] : kModules)
        if (module == m) return table;
    return nullptr;
}

// Relies on a record beginning with its key. The view points into the row's own bytes, so it holds
// only while they stay where they are.
std::string_view KeyBytes(const TDataItem& item) {
    return {reinterpret_cast<const char*>(item.Data()), sizeof(Guid)};
}

// Finds rows by position and key in one table; the key map is made on first need.
class RowFinder {
public:
    explicit RowFinder(TDataList& table) : table_(table) {}

    // The row at rowNo - 1 when it has the key, else the row with the key; -1 if none.
    int32_t Find(int32_t rowNo, const Guid& uid) {
        const int32_t index = rowNo - 1;
        if (index >= 0 && index < table_.Count() && SameGuid(*reinterpret_cast<const Guid*>(table_.Item(index)->Data()), uid))
            return index;
        if (!mapped_) {
            // With duplicate keys emplace keeps the first row. The map is not refreshed, which
            // suffices because CopyRow leaves keys alone.
            for (int32_t i = 0; i < table_.Count(); ++i) byKey_.emplace(KeyBytes(*table_.Item(i)), i);
            mapped_ = true;
        }
        const auto found = byKey_.find(std::string_view(reinterpret_cast<const char*>(&uid), sizeof(Guid)));
        return found == byKey_.end() ? -1 : found->second;
    }

private:
    TDataList& table_;
    bool mapped_ = false;
    std::unordered_map<std::string_view, int32_t> byKey_;
};

void CopyBytes(uint8_t* target, const uint8_t* source, size_t from, size_t to) {
    std::memcpy(target + from, source + from, to - from);
}

// Copies the values a check may have recomputed from one row to the other.
void CopyRow(TDataItem& target, const TDataItem& source) {
    uint8_t* t = target.Data();
    const uint8_t* s = source.Data();
    if (target.Kind() == RecordKind::FBFX) {
        using R = TFBFXRecord;
        CopyBytes(t, s, offsetof(R, Fomulas), offsetof(R, Fomulas) + sizeof(R::Fomulas));
        // One copy spans every field from Ratio through RatePrivilege, so their order in the
        // record matters: a field placed between them is copied too.
        CopyBytes(t, s, offsetof(R, Ratio), offsetof(R, RatePrivilege) + sizeof(double));
        CopyBytes(t, s, offsetof(R, LaborReserve), offsetof(R, LaborReserve) + sizeof(double));
    } else if (target.Kind() == RecordKind::OOUnit) {
        using R = TOOUnitRecord;
        CopyBytes(t, s, offsetof(R, Total), offsetof(R, Total) + sizeof(double));
        CopyBytes(t, s, offsetof(R, Quantity), offsetof(R, Quantity) + sizeof(R::Quantity));
        CopyBytes(t, s, offsetof(R, Price), offsetof(R, Price) + sizeof(double));
    }
}

void HashList(const TDataList& list, uint64_t& h) {
    const auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001B3ULL; };
    // The count goes in before the rows, so that a row moved from the end of one list to the start
    // of the next changes the result.
    mix(static_cast<uint64_t>(list.Count()));
    for (const auto& item : list.ItemList()) {
        const std::string_view bytes(reinterpret_cast<const char*>(item->Data()), static_cast<size_t>(item->RecordSize()));
        mix(std::hash<std::string_view>{}(bytes));
        if (list.Kind() == RecordKind::FBFX) {
            const auto& bill = static_cast<const TFBFXDataItem&>(*item);
            HashList(bill.DEQF(), h);
            HashList(bill.DEHL(), h);
        }
    }
}

}  // namespace

// Depends on table and row order. std::hash promises equal results only within one program run, so
// compare values from the same run.
uint64_t ProjectFingerprint(TYQDataBase& db) {
    uint64_t h = 0xCBF29CE484222325ULL;
    for (int t = 0; t < TYQDataBase::kTableCount; ++t) HashList(db.TableAt(t), h);
    return h;
}

void Trevise::Revise(TYQDataBase* target, TYQDataBase* source, const TCheckProgressEvent& onProgress) {
    TResultList& results = g_CheckManager->GetResults();
    const int n = static_cast<int>(results.size());
    CallProgress(onProgress, 0, n, "检查初始化...");
    if (!target || !source) return;
    std::unordered_map<std::string, std::pair<RowFinder, RowFinder>> finders;
    for (int i = 0; i < n; ++i) {
        const TCheckResult* result = results[static_cast<size_t>(i)].Result.get();
        if (!result) continue;
        CallProgress(onProgress, i, n, "正在修正" + result->CheckType);
        const char* code = TableOfModule(results[static_cast<size_t>(i)].Module);
        Guid uid;
        if (!code || !TryStringToGuid(result->UID, uid)) continue;
        TDataList* t = target->Table(code);
        TDataList* s = source->Table(code);
        // CopyRow tests only the target's kind, so unequal kinds must be stopped here or it would
        // read the source by the wrong layout.
        if (!t || !s || t->Kind() != s->Kind()) continue;
        // One pair of finders per table lasts the whole run, so a key map is built at most once
        // per side.
        auto& [targetRows, sourceRows] = finders.try_emplace(code, RowFinder(*t), RowFinder(*s)).first->second;
        const int32_t ti = targetRows.Find(result->RowNo, uid);
        const int32_t si = sourceRows.Find(result->RowNo, uid);
        if (ti < 0 || si < 0) continue;
        CopyRow(*t->Item(ti), *s->Item(si));
    }
}

}  // namespace tovk
