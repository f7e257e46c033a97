// The file dialogs as the program shows them: Qt's own dialog in a folder that holds
// one file of each kind the program opens or writes; each type lists its files (also
// types whose extensions are not ASCII, which Qt's name filters cannot parse), shows
// its label once, and what the user picks is what ChooseFile returns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QScrollBar>
#include <QDateTime>
#include <QFileInfo>
#include <QListView>
#include <QRegularExpression>
#include <QFileDialog>
#include <QLineEdit>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/gui/filedialogs.h"
#include "data/gui/qtext.h"
#include "data/gui/qtuserinteraction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/file_dialog.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/qt/when_shown.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::ExpectListed;
using tovk::testing::TempDir;
using tovk::testing::WhenShown;

namespace {

std::vector<std::string> ShownTypes(QFileDialog& dialog) {
    std::vector<std::string> shown;
    if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < combo->count(); ++i) shown.push_back(ToUtf8(combo->itemText(i)));
    return shown;
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        tovk::testing::TestApp();
        g_AppPath = dir.path().string() + "/";
        folder = g_AppPath + "招标文件/";
        std::filesystem::create_directories(std::filesystem::path(folder) / "子目录");
        for (const char* name : {"清单.招标清单", "报价.组价文件", "表格.xlsx", "旧表.xls", "工程.SL", "小写.sl",
                                 "说明.txt"})
            tovk::testing::WriteBytes(std::filesystem::path(folder) / name, "x");
    }

    tovk::testing::GlobalsGuard globals;
    TempDir dir;
    std::string folder;
};

}  // namespace

// Each type of the program's dialogs lists the folders and its own files, in any
// letter case, and shows its label once.
TEST_F(FileDialogs, EachTypeListsItsFiles) {
    struct Case {
        FileType type;
        std::set<std::string> files;
    } cases[] = {
        {{"招标文件(*.招标清单)", {"招标清单"}}, {"清单.招标清单"}},
        {{"投标文件(*.组价文件)", {"组价文件"}}, {"报价.组价文件"}},
        {{"Excel(*.xlsx;*.xls)", {"xlsx", "xls"}}, {"表格.xlsx", "旧表.xls"}},
        {{"Excel(*.xls)", {"xls"}}, {"旧表.xls"}},
        {{"水利文件（*.SL）", {"SL"}}, {"工程.SL", "小写.sl"}},
        {{"(*.SL)", {"SL"}}, {"工程.SL", "小写.sl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.label);
        for (FileDialogKind kind : {FileDialogKind::Open, FileDialogKind::Save}) {
            const auto dialog = MakeFileDialog({.kind = kind, .folder = folder, .types = {c.type}}, nullptr);
            dialog->show();
            std::set<std::string> expected = c.files;
            expected.insert("子目录");
            ExpectListed(*dialog, expected);
            EXPECT_EQ(ShownTypes(*dialog), std::vector<std::string>{c.type.label});
            EXPECT_EQ(std::filesystem::path(ToUtf8(dialog->directory().absolutePath())),
                      std::filesystem::path(folder).parent_path());
        }
    }
}

// Choosing another type lists that type's files.
TEST_F(FileDialogs, ChoosingAnotherTypeListsItsFiles) {
    const auto dialog =
        MakeFileDialog({.folder = folder, .types = {{"Excel(*.xls)", {"xls"}}, {"Excel(*.xlsx)", {"xlsx"}}}}, nullptr);
    dialog->show();
    ExpectListed(*dialog, {"子目录", "旧表.xls"});
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(1);  // as the user's choice in the list
    emit combo->activated(1);
    emit combo->textActivated(combo->itemText(1));
    ExpectListed(*dialog, {"子目录", "表格.xlsx"});
}

// The list's dates are written in the program's form, with no month names of the
// system's language (the file model alone writes "17 Dec" on an English system).
TEST_F(FileDialogs, DatesShowInTheProgramsForm) {
    const auto dialog = MakeFileDialog({.folder = folder, .types = {{"Excel(*.xls)", {"xls"}}}}, nullptr);
    dialog->show();
    ExpectListed(*dialog, {"子目录", "旧表.xls"});
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel* model = view->model();
    bool seen = false;
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
        if (model->index(r, 0, view->rootIndex()).data().toString() != QStringLiteral("旧表.xls")) continue;
        const QString date = model->index(r, 3, view->rootIndex()).data().toString();
        const QDateTime written = QFileInfo(QString::fromStdString(folder + "旧表.xls")).lastModified();
        EXPECT_EQ(date.toStdString(), written.toString(QStringLiteral("yyyy/MM/dd HH:mm")).toStdString());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}$")).match(date).hasMatch())
            << date.toStdString();
        seen = true;
    }
    EXPECT_TRUE(seen);
}

// Through the program's interaction: the file picked in the shown dialog is the
// result; a typed name without extension gets the default one; the save dialog
// proposes its file name; a cancelled dialog gives nothing.
TEST_F(FileDialogs, TheChosenFileIsTheResult) {
    QtUserInteraction qt;
    IUserInteraction* before = SetUserInteraction(&qt);

    WhenShown<QFileDialog>([](QFileDialog& d) {
        ExpectListed(d, {"子目录", "清单.招标清单"});
        tovk::testing::PickFile(d, "清单.招标清单");
        static_cast<QDialog&>(d).accept();
    });
    EXPECT_EQ(ChooseFile({.folder = folder, .types = {{"招标文件(*.招标清单)", {"招标清单"}}},
                          .defaultExtension = "招标文件"}),
              folder + "清单.招标清单");

    WhenShown<QFileDialog>([](QFileDialog& d) {
        EXPECT_EQ(ToUtf8(d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text()), "[招标文件]工程.SL");
        d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("新的"));
        static_cast<QDialog&>(d).accept();
    });
    EXPECT_EQ(ChooseFile({.kind = FileDialogKind::Save,
                          .caption = "生成标书",
                          .folder = folder,
                          .fileName = "[招标文件]工程.SL",
                          .types = {{"水利文件（*.SL）", {"SL"}}},
                          .defaultExtension = "SL"}),
              folder + "新的.SL");

    WhenShown<QFileDialog>([](QFileDialog& d) { d.reject(); });
    EXPECT_EQ(ChooseFile({.folder = folder, .types = {{"*.SL", {"SL"}}}}), "");
    SetUserInteraction(before);
}

// The program's own files are named by their kind in the type column, in any letter
// case; other files keep the system's type.
TEST(ProgramFileKinds, NamedByTheirLabel) {
    const struct {
        const char* file;
        const char* kind;
    } cases[] = {
        {"[招标文件]水库.SL", "水利文件"}, {"小写.sl", "水利文件"},     {"a.招标清单", "招标清单"},
        {"a.组价文件", "组价文件"},         {"a.招标文件", "招标文件"},   {"a.投标文件", "投标文件"},
        {"基本信息.JBXX", "基本信息模板"},  {"费率.FL", "费率设置模板"},  {"汇总.GCHZ", "工程汇总模板"},
        {"其他.QTXM", "其他项目模板"},      {"零星.LXXM", "零星工作模板"}, {"风.FDJ", "风单价模板"},
        {"表.xlsx", "Excel 工作簿"},        {"说明.rtf", "RTF 文档"},     {"说明.txt", ""},
        {".SL", ""},                        {"SL", ""},                    {"a.SLX", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramFileKind(QString::fromUtf8(c.file)).toStdString(), c.kind) << c.file;
}

// The list shows every file's details at the dialog's default size, in the
// application's font and in larger ones: each column as wide as what it shows (a long name, a size
// of some KB, the kind, the date), a list wider than the dialog scrolling sideways to
// its last column, the sizes in the program's words and the program's files named by
// their kind.
TEST_F(FileDialogs, DetailsFitAtTheDefaultSize) {
    const std::string longName = "[招标文件]某某省某某市某某水库除险加固工程第一标段.SL";
    tovk::testing::WriteBytes(std::filesystem::path(folder) / longName, std::string(11800, 'x'));
    const struct FontGuard {
        QFont font = QApplication::font();
        ~FontGuard() { QApplication::setFont(font); }
    } program;
    struct Case {
        double scale;   // of the program's font size
        bool tooWide;   // the long name alone needs more than the dialog's width
    };
    for (const Case c : {Case{1.0, false}, Case{1.5, false}, Case{2.5, true}}) {
        QFont font = program.font;
        font.setPointSizeF(program.font.pointSizeF() * c.scale);
        QApplication::setFont(font);
        SCOPED_TRACE(::testing::Message() << "font " << font.pointSizeF() << "pt");
        const auto dialog = MakeFileDialog({.folder = folder, .types = {{"所有文件", {}}}}, nullptr);
        dialog->show();
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->isVisible()) << "the details are shown";
        const QAbstractItemModel* model = view->model();
        QTRY_VERIFY_WITH_TIMEOUT(model->rowCount(view->rootIndex()) == 9, 5000);
        QTest::qWait(50);  // sizes and types arrive from the file model's own thread
        QCoreApplication::processEvents();

        bool sawLong = false;
        std::set<std::string> kinds;
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
            const std::string name = ToUtf8(model->index(r, 0, view->rootIndex()).data().toString());
            const std::string size = ToUtf8(model->index(r, 1, view->rootIndex()).data().toString());
            kinds.insert(ToUtf8(model->index(r, 2, view->rootIndex()).data().toString()));
            if (name == longName) {
                sawLong = true;
                EXPECT_EQ(size, "11.5 KB");
            } else if (name == "工程.SL") {
                EXPECT_EQ(size, "1 字节");
            }
        }
        EXPECT_TRUE(sawLong);
        for (const char* kind : {"水利文件", "招标清单", "组价文件"}) EXPECT_TRUE(kinds.count(kind)) << kind;
        EXPECT_FALSE(kinds.count("未知"));

        // What each column's cells and caption need, as the view and its header
        // measure them.
        const QAbstractItemView& measured = *view;
        const QHeaderView* header = view->header();
        ASSERT_EQ(header->count(), 4);
        for (int col = 0; col < header->count(); ++col) {
            EXPECT_FALSE(header->isSectionHidden(col)) << "column " << col;
            EXPECT_GE(header->sectionSize(col), measured.sizeHintForColumn(col)) << "column " << col;
            EXPECT_GE(header->sectionSize(col), header->sectionSizeHint(col)) << "column " << col;
        }
        // Scrolled to its end, the list shows its last column whole.
        const int viewWidth = view->viewport()->width();
        if (c.tooWide) {
            EXPECT_GT(header->length(), viewWidth);
        }
        EXPECT_GE(view->horizontalScrollBar()->maximum(), header->length() - viewWidth);
        dialog->close();
    }
}
