// The shipped GridColumns.ini, as the build staged it into both program folders:
// every grid's section binds each of its table's field keys once, keeps exactly one
// lock and one identity column, and orders its columns 0 to n - 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/base/atomic_file.h"
#include "data/base/ini_file.h"
#include "data/fielddefs.h"
#include "shell/document/grid_defs.h"

using namespace tovk;

namespace {

const std::filesystem::path kTender = TOVK_DIST_DIR;
const std::filesystem::path kBidding = TOVK_DIST_BIDDING_DIR;

// The field keys a grid's columns may bind: every key the field table gives the
// grid's table.
std::set<std::string> BindableKeys(const GridDef& grid) {
    std::set<std::string> keys;
    for (int k = 0; k < kRecordKindCount; ++k) {
        const RecordKindDef& kind = KindDef(static_cast<RecordKind>(k));
        if (!TableListHas(kind.tables, grid.table)) continue;
        for (const FieldDef& f : kind.fields)
            if (const char* key = f.KeyIn(grid.table)) keys.insert(key);
    }
    return keys;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

TEST(ShippedGridColumns, BothProgramFoldersHoldTheSameFile) {
    std::string tender, bidding;
    ASSERT_TRUE(ReadWholeFile(kTender / "GridColumns.ini", tender));
    ASSERT_TRUE(ReadWholeFile(kBidding / "GridColumns.ini", bidding));
    EXPECT_EQ(tender, bidding);
}

TEST(ShippedGridColumns, EveryGridBindsEachKeyOnceWithOneLockAndOneIdentity) {
    IniFile ini(kTender / "GridColumns.ini");
    ASSERT_TRUE(ini.Loaded());
    for (const GridDef& grid : kGridDefs) {
        SCOPED_TRACE(grid.name);
        ASSERT_TRUE(ini.SectionExists(grid.name));
        const std::set<std::string> bindable = BindableKeys(grid);
        ASSERT_FALSE(bindable.empty());
        // The grid's key list adds the identity and lock keys that bind nothing.
        const std::string uidKey = std::string(grid.name) == "DataViewlxxm" ? "UID" : "GUID";
        std::map<std::string, int> bound;
        std::vector<int> orders;
        int locks = 0, uids = 0;
        for (const GridColumnDef& c : grid.columns) {
            const std::string n = c.name;
            const std::string key = ini.ReadString(grid.name, n + "_FlagSave", "");
            EXPECT_TRUE(key.empty() || bindable.count(key) || key == uidKey || key == "FlagLock")
                << n << " carries the key " << key;
            if (bindable.count(key)) ++bound[key];
            orders.push_back(ini.ReadInteger(grid.name, n + "_Order", -1));
            const std::string caption = Lower(ini.ReadString(grid.name, n + "_Caption", c.caption));
            locks += caption == "flaglock";
            uids += caption == "uid";
        }
        for (const std::string& key : bindable) EXPECT_EQ(bound[key], 1) << "key " << key;
        EXPECT_EQ(locks, 1);
        EXPECT_EQ(uids, 1);
        std::sort(orders.begin(), orders.end());
        for (size_t i = 0; i < orders.size(); ++i) EXPECT_EQ(orders[i], static_cast<int>(i));
    }
}

}  // namespace
