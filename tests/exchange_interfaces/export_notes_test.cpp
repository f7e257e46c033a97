// The rows an export left out, as the library writes them into ExportL's message and
// the program reads them back.
#include <gtest/gtest.h>

#include "exchange_interfaces/export_notes.h"

using namespace tovk;

namespace {

std::vector<LeftOutRows> Sample() {
    return {{"JZBF", LeftOutReason::ItemBeforeTitle, 7, {"500101001001", "带\t制表符", "c"}},
            {"GCHZ", LeftOutReason::LevelNotOpen, 1, {"汇总"}}};
}

}  // namespace

TEST(ExportNotes, RoundTripWithinTheMessageSize) {
    const std::string full = EncodeLeftOut(Sample(), 1023);
    const std::vector<LeftOutRows> back = DecodeLeftOut(full);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].table, "JZBF");
    EXPECT_EQ(back[0].reason, LeftOutReason::ItemBeforeTitle);
    EXPECT_EQ(back[0].count, 7);
    EXPECT_EQ(back[0].codes, (std::vector<std::string>{"500101001001", "带 制表符", "c"}));  // no field breaks
    EXPECT_EQ(back[1].codes, std::vector<std::string>{"汇总"});
    EXPECT_TRUE(EncodeLeftOut({}, 1023).empty());
    EXPECT_TRUE(DecodeLeftOut("").empty());

    // A small message keeps every count it can and drops codes first.
    for (size_t size = 0; size <= full.size(); ++size) {
        SCOPED_TRACE(size);
        const std::string cut = EncodeLeftOut(Sample(), size);
        EXPECT_LE(cut.size(), size);
        const std::vector<LeftOutRows> rows = DecodeLeftOut(cut);
        for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].count, Sample()[i].count);
    }
    EXPECT_EQ(DecodeLeftOut(EncodeLeftOut(Sample(), 20)).size(), 2u);  // "JZBF\t1\t7\nGCHZ\t3\t1\n"

    // Lines that do not parse are skipped.
    EXPECT_EQ(DecodeLeftOut("JZBF\t9\t1\nJZBF\t1\tx\nJZBF\t1\n\nQTXM\t3\t2\tq\n").size(), 1u);
}
