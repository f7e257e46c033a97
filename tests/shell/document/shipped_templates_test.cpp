// The shipped templates of a new project, read as staged: each loads into its grid
// as the window defines it, with valid unique identities, locks 0 to 3, the rows
// the checks and calculators look for, and fee ids the fee catalogue knows.
#include <gtest/gtest.h>

#include <QTextDocument>
#include <fstream>
#include <map>
#include <set>

#include "data/base/guid_util.h"
#include "data/base/ini_file.h"
#include "data/base/number.h"
#include "data/grid_store.h"
#include "data/grid_template.h"
#include "data/gui/rtf.h"
#include "shell/document/grid_defs.h"
#include "tests/support/qt/qt_app.h"

using namespace tovk;

namespace {

// Both tests only read below this folder: the fee catalogue lies directly in it, the templates in
// 模板数据.
const std::filesystem::path kDist = TOVK_DIST_DIR;

// One template with the columns to check in it. The column names are spelled differently from grid
// to grid (FlagLock, Flaglock, flaglock), so each entry carries its own. An empty variables list
// requires no code, as for DataViewflsz.
struct Shipped {
    const char* grid;
    const char* file;
    const char* variableColumn;
    const char* uidColumn;
    const char* lockColumn;
    std::vector<std::string> variables;  // reference codes that must be there
};

// A missing column fails the test by name and yields an empty text, so CellText is not called with
// a negative index. The check is an EXPECT because gtest's ASSERT macros need a function returning
// void; the caller's loop goes on.
std::string CellAt(const GridStore& g, TreeNode row, const char* column) {
    const int c = g.FindColumnByName(column);
    EXPECT_GE(c, 0) << column;
    return c < 0 ? std::string() : g.CellText(row, c);
}

}  // namespace

TEST(ShippedTemplates, EachLoadsIntoItsGrid) {
    const std::vector<Shipped> shipped = {
        {"DataViewjbxx", "基本信息.JBXX", "CxTLCYyh", "CxTLCUID", "CxTLCFlagLock",
         {"JBXX_GCSX_GCMC", "JBXX_TB_TBR", "YSST_GCHZ_HJ"}},
        {"DataViewflsz", "费率设置.FL", "CxTLCFLSZ_yyh", "CxTLCFLSZ_UID", "CxTLCFLSZ_flaglock", {}},
        {"DataViewgchz", "工程汇总.GCHZ", "CxTLCGchz_yyh", "CxTLCGchz_UID", "CxTLCGchz_Flaglock",
         {"YSST_JZBF_HJ", "YSST_JDBF_HJ", "YSST_JSBF_HJ", "YSST_LSBF_HJ", "YSST_QTXM_HJ", "YSST_GCHZ_HJ"}},
        {"DataViewqtxm", "其他项目.QTXM", "CxTLCQtxm_yyh", "CxTLCQtxm_UID", "CxTLCQtxm_FlagLock",
         {"YSST_QTXM_AQSGF", "YSST_QTXM_BXF", "YSST_QTXM_YLJ", "YSST_QTXM_HH"}},
        {"DataViewlxxm", "零星工作项目.LXXM", "CxTLCLxxm_yyh", "CxTLCLxxm_UID", "CxTLCLxxm_FlagLock",
         {"YSST_LXGZ_RG", "YSST_LXGZ_CL", "YSST_LXGZ_JX", "YSST_LXGZ_HJ"}},
    };
    const IniFile catalogue(kDist / "费率设置.ini");
    ASSERT_TRUE(catalogue.Loaded());
    for (const Shipped& s : shipped) {
        const GridDef* def = FindGridDef(s.grid);
        ASSERT_TRUE(def) << s.grid;
        GridStore grid(def->name);
        for (const GridColumnDef& c : def->columns) grid.AddColumn(GridColumn{.name = c.name, .caption = c.caption});
        std::string error;
        ASSERT_TRUE(ReadGridTemplateFile(kDist / "模板数据" / s.file, grid, &error)) << s.file << ": " << error;
        // Without this an empty DataViewflsz template would pass: the row loop would not run, and
        // its entry requires no codes.
        ASSERT_GT(grid.RowCount(), 0) << s.file;

        // New for each template, so identities are compared within one file and not across files.
        std::set<std::string> uids, variables;
        for (TreeNode r = grid.FirstRow(); r; r = grid.NextRow(r)) {
            const std::string uid = CellAt(grid, r, s.uidColumn);
            Guid g;
            // 38 characters are the braced GUID form: 32 hex digits, 4 hyphens and 2 braces.
            EXPECT_TRUE(uid.size() == 38 && TryStringToGuid(uid, g)) << s.file << ": " << uid;
            EXPECT_TRUE(uids.insert(uid).second) << s.file << ": " << uid << " twice";
            const std::string lock = CellAt(grid, r, s.lockColumn);
            // Compared as text, so an empty cell or "01" fails as well.
            EXPECT_TRUE(lock == "0" || lock == "1" || lock == "2" || lock == "3") << s.file << ": lock " << lock;
            variables.insert(CellAt(grid, r, s.variableColumn));
            // The string_view makes this a comparison of characters; two const char* would compare
            // their addresses.
            if (std::string_view(s.grid) == "DataViewflsz") {
                // The fee id is stored as an Int32: a text id would be saved as "not set".
                const std::string id = CellAt(grid, r, "CxTLCFLSZ_FLID");
                // The -1 stands for a text that does not parse, so it fails the same test as 0 or
                // a negative id.
                EXPECT_GT(ParseInt32(id).value_or(-1), 0) << id;
                for (const char* section : {"管理费", "规费", "利润"})
                    EXPECT_TRUE(catalogue.ValueExists(section, id)) << section << " " << id;
            }
        }
        // Asked after the last row, since a code may stand anywhere in the template.
        for (const std::string& v : s.variables) EXPECT_TRUE(variables.count(v)) << s.file << " lacks " << v;
    }
}

TEST(ShippedTemplates, RequiredBasicInformationAndTenderNotes) {
    const GridDef* def = FindGridDef("DataViewjbxx");
    ASSERT_TRUE(def);
    GridStore grid(def->name);
    for (const GridColumnDef& c : def->columns) grid.AddColumn(GridColumn{.name = c.name, .caption = c.caption});
    ASSERT_TRUE(ReadGridTemplateFile(kDist / "模板数据" / "基本信息.JBXX", grid));
    std::map<std::string, std::pair<std::string, std::string>> byVariable;  // name, required side
    // If a code occurs twice, the later row replaces the earlier one.
    for (TreeNode r = grid.FirstRow(); r; r = grid.NextRow(r))
        byVariable[CellAt(grid, r, "CxTLCYyh")] = {CellAt(grid, r, "CxTLCName"), CellAt(grid, r, "CxTLCBtx")};
    // A code the template lacks gives a pair of empty strings here, so the comparison fails
    // without a crash.
    EXPECT_EQ(byVariable["JBXX_GCSX_GCMC"], std::make_pair(std::string("工程名称"), std::string("招标")));
    EXPECT_EQ(byVariable["JBXX_TB_TBR"], std::make_pair(std::string("投标人名称"), std::string("投标")));

    // Every item of the catalogue's lists has its rate sections.
    const IniFile catalogue(kDist / "费率设置.ini");
    const std::string natures = catalogue.ReadString("FlszItems", "工程性质", "");
    ASSERT_FALSE(natures.empty());
    // An item counts when a comma closes it. "a,b," gives "a" (start 0, comma 1) and "b" (start 2,
    // comma 3), then the search from 4 finds nothing and the loop ends. The ASSERT above keeps an
    // empty list from passing with no round at all.
    for (size_t start = 0, comma; (comma = natures.find(',', start)) != std::string::npos; start = comma + 1) {
        const std::string n = natures.substr(start, comma - start);
        EXPECT_TRUE(catalogue.SectionExists(n + "(上)") && catalogue.SectionExists(n + "(下)")) << n;
    }

    // QTextDocument works with fonts and so needs the Qt application to exist first.
    tovk::testing::TestApp();
    QTextDocument notes;
    std::string rtf;
    {
        // Binary, so that the RTF bytes arrive without line-end translation.
        std::ifstream in(kDist / "模板数据" / "招标说明.rtf", std::ios::binary);
        rtf.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_TRUE(ReadRtf(rtf, notes));
    // toPlainText turns a paragraph end into \n, so the title must be a paragraph of its own.
    EXPECT_TRUE(notes.toPlainText().startsWith(QStringLiteral("招标说明\n")));
}
