// What an export left out or cut, as the library writes it into ExportL's message and
// the program reads it back.
#include <gtest/gtest.h>

#include "exchange_interfaces/export_notes.h"

using namespace tovk;

namespace {

std::vector<ExportNote> Sample() {
    return {{"JZBF", ExportNoteKind::ItemBeforeTitle, 7, {"500101001001", "带\t制表符", "c"}},
            {"GCHZ", ExportNoteKind::LevelNotOpen, 1, {"汇总"}},
            {"ZYCL", ExportNoteKind::TextCut, 3, {"C01", "C02"}, "Name", 100}};
}

}  // namespace

TEST(ExportNotes, RoundTripWithinTheMessageSize) {
    const std::string full = EncodeExportNotes(Sample(), 1023);
    const std::vector<ExportNote> back = DecodeExportNotes(full);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].table, "JZBF");
    EXPECT_EQ(back[0].kind, ExportNoteKind::ItemBeforeTitle);
    EXPECT_EQ(back[0].count, 7);
    EXPECT_EQ(back[0].codes, (std::vector<std::string>{"500101001001", "带 制表符", "c"}));  // no field breaks
    EXPECT_EQ(back[1].codes, std::vector<std::string>{"汇总"});
    EXPECT_EQ(back[2].kind, ExportNoteKind::TextCut);
    EXPECT_EQ(back[2].field, "Name");
    EXPECT_EQ(back[2].width, 100);
    EXPECT_EQ(back[2].count, 3);
    EXPECT_EQ(back[2].codes, (std::vector<std::string>{"C01", "C02"}));
    EXPECT_TRUE(EncodeExportNotes({}, 1023).empty());
    EXPECT_TRUE(DecodeExportNotes("").empty());

    // A small message keeps every count it can (and a cut's field and width with it)
    // and drops codes first.
    for (size_t size = 0; size <= full.size(); ++size) {
        SCOPED_TRACE(size);
        const std::string cut = EncodeExportNotes(Sample(), size);
        EXPECT_LE(cut.size(), size);
        const std::vector<ExportNote> rows = DecodeExportNotes(cut);
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].count, Sample()[i].count);
            EXPECT_EQ(rows[i].field, Sample()[i].field);
            EXPECT_EQ(rows[i].width, Sample()[i].width);
        }
    }
    // "JZBF\t1\t7\nGCHZ\t3\t1\nZYCL\t4\t3\tName\t100\n"
    EXPECT_EQ(DecodeExportNotes(EncodeExportNotes(Sample(), 36)).size(), 3u);
    EXPECT_EQ(DecodeExportNotes(EncodeExportNotes(Sample(), 35)).size(), 2u);

    // Lines that do not parse are skipped (a cut needs its field and width).
    EXPECT_EQ(DecodeExportNotes("JZBF\t9\t1\nJZBF\t1\tx\nJZBF\t1\n\nQTXM\t3\t2\tq\nZYCL\t4\t1\tName\n"
                                "ZYCL\t4\t1\tName\t0\nZYCL\t4\t1\t\t9\n")
                  .size(),
              1u);
}
