#include "tests/layering/layering.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/temp_dir.h"

namespace tovk::layering {
namespace {

using tovk::testing::TempDir;

void WriteBytes(const std::filesystem::path& p, std::string_view bytes) {
    std::filesystem::create_directories(p.parent_path());
    tovk::testing::WriteBytes(p, bytes);
}

// A small table in the form of layers.txt: a Qt-free core, a Qt part above it, the
// test support, and a test folder with a row of its own.
constexpr const char* kTable = R"(
base            no-qt
core            no-qt  base      # the model
core/gui        qt     core
app             qt     core/gui
tests/support   no-qt  core
tests/support/qt qt    tests/support
tests/loose     no-qt  app tests/support
)";

LayerTable Table(const std::string& text, std::vector<std::string>& errors) {
    std::istringstream in(text);
    return LayerTable::Parse(in, errors);
}

struct Tree {
    TempDir dir;
    LayerTable table;
    Tree() {
        std::vector<std::string> errors;
        table = Table(kTable, errors);
        EXPECT_TRUE(errors.empty()) << errors.front();
        for (const char* header : {"base/b.h", "core/c.h", "core/gui/g.h", "app/a.h", "tests/support/s.h",
                                   "core/conf.h.in"})
            WriteBytes(dir / header, "#pragma once\n");
    }
    std::vector<std::string> Check(const std::string& file, const std::string& text) {
        WriteBytes(dir / file, text);
        std::vector<std::string> out;
        for (const Violation& v : CheckTree(dir.path(), table)) out.push_back(Format(v));
        return out;
    }
};

TEST(Layering, IncludesCheckedAgainstTheTable) {
    struct Case {
        const char* file;
        const char* text;
        const char* violation;  // "" when the include is allowed
    } cases[] = {
        // Down through the layers, and within a folder.
        {"core/gui/g.cpp", "#include \"core/gui/g.h\"\n#include \"core/c.h\"\n#  include  \"base/b.h\"\n", ""},
        {"app/main.cpp", "#include \"base/b.h\"\n#include <QWidget>\n#include <QtCore/QString>\n", ""},
        // Up, and into a sub-folder, which is a library of its own.
        {"base/x.cpp", "// base\n#include \"core/c.h\"\n", "base/x.cpp:2: base/ may not include core/ (\"core/c.h\")"},
        {"core/x.cpp", "#include \"core/gui/g.h\"\n", "core/x.cpp:1: core/ may not include core/gui/ (\"core/gui/g.h\")"},
        // Qt in a Qt-free folder, in either spelling; other system headers pass.
        {"core/x.cpp", "#include <vector>\n#include <QString>\n", "core/x.cpp:2: core/ is Qt-free but includes <QString>"},
        {"base/x.h", "#include <QtCore/QObject>\n", "base/x.h:1: base/ is Qt-free but includes <QtCore/QObject>"},
        // Includes not written from the source root.
        {"core/x.cpp", "#include \"c.h\"\n", "core/x.cpp:1: \"c.h\" is not a file of the source tree (includes are written from the source root)"},
        {"core/gui/x.cpp", "#include \"../c.h\"\n", "core/gui/x.cpp:1: \"../c.h\" is not written from the source root"},
        // A header the build configures from a template in the tree.
        {"core/x.cpp", "#include \"core/conf.h\"\n", ""},
        // Tests: what they test and the support, not what the support includes.
        {"tests/core/gui/t.cpp", "#include \"core/gui/g.h\"\n#include \"core/c.h\"\n#include \"tests/support/s.h\"\n", ""},
        {"tests/base/t.cpp", "#include \"tests/support/s.h\"\n#include \"core/c.h\"\n",
         "tests/base/t.cpp:2: tests/base/ may not include core/ (\"core/c.h\")"},
        {"tests/core/t.cpp", "#include <QString>\n", "tests/core/t.cpp:1: tests/core/ is Qt-free but includes <QString>"},
        // A test folder's own row replaces the implicit one.
        {"tests/loose/t.cpp", "#include \"app/a.h\"\n#include \"core/c.h\"\n", ""},
        // A folder without a row.
        {"extra/x.cpp", "#include \"base/b.h\"\n", "extra/x.cpp:0: folder extra/ has no row in the layering table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Tree tree;
        const std::vector<std::string> found = tree.Check(c.file, c.text);
        if (*c.violation)
            EXPECT_EQ(found, std::vector<std::string>{c.violation});
        else
            EXPECT_TRUE(found.empty()) << found.front();
    }
}

TEST(Layering, BuildFoldersAndHiddenFoldersSkipped) {
    Tree tree;
    WriteBytes(tree.dir / "build/core/x.cpp", "#include \"app/a.h\"\n");
    WriteBytes(tree.dir / "out/CMakeCache.txt", "");
    WriteBytes(tree.dir / "out/core/x.cpp", "#include \"app/a.h\"\n");
    WriteBytes(tree.dir / ".git/core/x.cpp", "#include \"app/a.h\"\n");
    EXPECT_TRUE(CheckTree(tree.dir.path(), tree.table).empty());
    // Only at the top is a folder named build* taken for a build folder.
    EXPECT_EQ(tree.Check("core/build/x.cpp", "#include \"base/b.h\"\n"),
              std::vector<std::string>{"core/build/x.cpp:0: folder core/build/ has no row in the layering table"});
}

TEST(Layering, FaultyTablesRefused) {
    const struct {
        const char* table;
        const char* error;
    } cases[] = {
        {"a no-qt b\n", "layers.txt: a/ lists b/, which has no row"},
        {"a no-qt b\nb no-qt a\n", "layers.txt: the rows of a/ form a cycle"},
        {"a\n", "layers.txt:1: expected <folder> qt|no-qt <folders it may include...>"},
        {"a no-qt\na/ qt\n", "layers.txt:2: second row for a/"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        Table(c.table, errors);
        EXPECT_NE(std::find(errors.begin(), errors.end(), c.error), errors.end()) << c.table;
    }
}

}  // namespace
}  // namespace tovk::layering
