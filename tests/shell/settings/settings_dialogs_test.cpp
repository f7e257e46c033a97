// The three layout-settings dialogs against ini files in a temporary program folder
// (offscreen): what they show of a file, what confirming writes, the row moves of the
// column dialog, its refusal of indexes outside the lists, and that a cancelled or
// failed write leaves the file as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/base/gbk.h"
#include "data/base/ini_file.h"
#include "data/datacontrol.h"
#include "data/globals.h"
#include "shell/settings/column_settings.h"
#include "shell/settings/menu_settings.h"
#include "shell/settings/settings_grid.h"
#include "shell/settings/tab_settings.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/qt/when_shown.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::FakeInteraction;
using tovk::testing::TempDir;
using tovk::testing::WhenShown;
namespace fs = std::filesystem;

namespace {

// The column of the tree whose header reads text; -1 when none.
int HeaderColumn(const QTreeWidget& tree, const QString& text) {
    for (int c = 0; c < tree.columnCount(); ++c)
        if (tree.headerItem()->text(c) == text) return c;
    return -1;
}

// Types text into the cell through the grid's own editor, as a user does.
void TypeInto(QTreeWidget& tree, QTreeWidgetItem* item, int column, const QString& text) {
    tree.setCurrentItem(item, column);
    tree.editItem(item, column);
    auto* editor = tree.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    editor->insert(text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the editor goes
}

// Chooses entry of the cell's choice list through the grid's own editor.
QStringList ChooseIn(QTreeWidget& tree, QTreeWidgetItem* item, int column, const QString& entry) {
    tree.setCurrentItem(item, column);
    tree.editItem(item, column);
    auto* box = tree.viewport()->findChild<QComboBox*>();
    if (!box) {
        ADD_FAILURE() << "no choice list";
        return {};
    }
    QStringList entries;
    for (int i = 0; i < box->count(); ++i) entries << box->itemText(i);
    box->setCurrentIndex(box->findText(entry));
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the editor goes
    return entries;
}

class SettingsDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        tovk::testing::TestApp();
        g_AppPath = dir_.path().string() + "/";
    }
    void Write(const char* file, const std::string& utf8) { tovk::testing::WriteBytes(dir_ / file, Utf8ToGbk(utf8)); }
    std::string Bytes(const char* file) const { return tovk::testing::ReadBytes(dir_ / file); }
    IniFile Read(const char* file) const { return IniFile(dir_ / file); }

    tovk::testing::GlobalsGuard globals_;
    TempDir dir_;
};

GridColumnsInfo BasicInformation() {
    return {"DataViewjbxx", {{"CxTLCXh", "序号", 50}, {"CxTLCName", "名称", 120}, {"CxTLCContent", "内容\n", 200}}, 22};
}

// ---- column settings ----

// Confirmed without changes, the dialog writes what the window assumed: the order
// 0..n-1, the shown widths, vertical alignment 2 where no key says otherwise, the
// Booleans read as integers ("True" reads as the default), and a caption's line
// break as a blank that reads back trimmed. Other sections stay.
TEST_F(SettingsDialogs, ColumnDialogConfirmedUnchangedWritesTheAssumedLayout) {
    Write("GridColumns.ini",
          "[dataviewjbxx]\r\nCxTLCName_ZBVisibled=1\r\nCxTLCName_Alignment=1\r\ncxtlcxh_flagsave=序号\r\n"
          "CxTLCContent_TBLock=True\r\nCxTLCContent_Type=2\r\n[Other]\r\nx=1\r\n");
    const GridColumnsInfo grid = BasicInformation();
    WhenShown<TfrmSetColumns>([](TfrmSetColumns& d) {
        EXPECT_EQ(d.DataViewClinet->topLevelItem(2)->text(TfrmSetColumns::kAlignVert), "居中");
        EXPECT_EQ(d.DataViewClinet->topLevelItem(2)->text(TfrmSetColumns::kType), "2-浮点型");
        d.btnOk->click();
    });
    EXPECT_TRUE(ShowColumnSettings(&grid));

    const IniFile ini = Read("GridColumns.ini");
    const struct {
        const char* column;
        int order, width, alignment, type;
        const char* caption;
        const char* fieldKey;
        bool zbVisible;
    } expected[] = {
        {"CxTLCXh", 0, 50, 0, 0, "序号", "序号", false},
        {"CxTLCName", 1, 120, 1, 0, "名称", "", true},
        {"CxTLCContent", 2, 200, 0, 2, "内容", "", false},
    };
    const std::string s = "DataViewjbxx";
    for (const auto& e : expected) {
        SCOPED_TRACE(e.column);
        const std::string k = e.column;
        EXPECT_EQ(ini.ReadInteger(s, k + "_Order", -9), e.order);
        EXPECT_EQ(ini.ReadInteger(s, k + "_Width", -9), e.width);
        EXPECT_EQ(ini.ReadInteger(s, k + "_Alignment", -9), e.alignment);
        EXPECT_EQ(ini.ReadInteger(s, k + "_Alignment_Vert", -9), 2);
        EXPECT_EQ(ini.ReadInteger(s, k + "_Type", -9), e.type);
        EXPECT_EQ(ini.ReadString(s, k + "_Caption", "?"), e.caption);
        EXPECT_EQ(ini.ReadString(s, k + "_FlagSave", "?"), e.fieldKey);
        EXPECT_EQ(ini.Find(s, k + "_ZBVisibled"), e.zbVisible ? "1" : "0");
        for (const char* flag : {"_ZBLock", "_TBVisibled", "_TBLock"}) EXPECT_EQ(ini.Find(s, k + flag), "0") << flag;
    }
    EXPECT_EQ(ini.ReadInteger(s, "DefaultRows", -9), 0);
    EXPECT_EQ(ini.ReadInteger(s, "DetailDefaultRows", -9), 0);
    EXPECT_EQ(ini.ReadInteger(s, "DefaultRowHeight", -9), 22);
    EXPECT_EQ(ini.ReadString("Other", "x", ""), "1");
    // The section was written where it stood, not added a second time.
    EXPECT_EQ(Bytes("GridColumns.ini").find("[DataViewjbxx]"), std::string::npos);
}

// 向上 puts the focused row before the one above it, 向下 puts the row below before
// it; at the ends nothing moves. The written _Order follows the rows.
TEST_F(SettingsDialogs, ColumnDialogMovesRows) {
    const struct {
        int focused;
        const char* clicks;  // 'u' 向上, 'd' 向下
        std::vector<std::string> order;
    } cases[] = {
        {2, "uu", {"C", "A", "B", "D"}}, {0, "u", {"A", "B", "C", "D"}}, {3, "d", {"A", "B", "C", "D"}},
        {1, "dd", {"A", "C", "D", "B"}}, {1, "du", {"A", "B", "C", "D"}}, {3, "uuuu", {"D", "A", "B", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.focused) + c.clicks);
        fs::remove(dir_ / "GridColumns.ini");
        const GridColumnsInfo grid{"DataViewSSLGX", {{"A", "a", 10}, {"B", "b", 10}, {"C", "c", 10}, {"D", "d", 10}}, 20};
        WhenShown<TfrmSetColumns>([&c](TfrmSetColumns& d) {
            d.DataViewClinet->setCurrentItem(d.DataViewClinet->topLevelItem(c.focused));
            for (const char* k = c.clicks; *k; ++k)
                QTest::mouseClick(*k == 'u' ? d.btnBtnPrior : d.btnBtnNext, Qt::LeftButton);
            d.btnOk->click();
        });
        ASSERT_TRUE(ShowColumnSettings(&grid));
        const IniFile ini = Read("GridColumns.ini");
        for (size_t i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(ini.ReadInteger("DataViewSSLGX", c.order[i] + "_Order", -1), static_cast<int>(i)) << c.order[i];
    }
}

// The editors: 类型 and the alignments from their lists, 对应字段 from an empty entry
// and the grid's key list, the caption typed; OK writes the chosen positions.
TEST_F(SettingsDialogs, ColumnDialogEditsThroughItsChoiceLists) {
    const GridColumnsInfo grid = BasicInformation();
    QStringList offered;
    WhenShown<TfrmSetColumns>([&offered](TfrmSetColumns& d) {
        QTreeWidget& t = *d.DataViewClinet;
        QTreeWidgetItem* content = t.topLevelItem(2);
        offered = ChooseIn(t, content, TfrmSetColumns::kFieldKey, "内容");
        ChooseIn(t, content, TfrmSetColumns::kType, "3-自动增长");
        ChooseIn(t, content, TfrmSetColumns::kAlign, "居中");
        ChooseIn(t, content, TfrmSetColumns::kAlignVert, "上对齐");
        TypeInto(t, content, TfrmSetColumns::kCaption, "工程内容");
        d.btnOk->click();
    });
    ASSERT_TRUE(ShowColumnSettings(&grid));
    QStringList keys = {QString()};
    for (const char* k : FieldKeyList("DataViewjbxx")) keys << QString::fromUtf8(k);
    EXPECT_EQ(offered, keys);
    const IniFile ini = Read("GridColumns.ini");
    EXPECT_EQ(ini.ReadString("DataViewjbxx", "CxTLCContent_FlagSave", ""), "内容");
    EXPECT_EQ(ini.ReadInteger("DataViewjbxx", "CxTLCContent_Type", -9), 3);
    EXPECT_EQ(ini.ReadInteger("DataViewjbxx", "CxTLCContent_Alignment", -9), 2);
    EXPECT_EQ(ini.ReadInteger("DataViewjbxx", "CxTLCContent_Alignment_Vert", -9), 0);
    EXPECT_EQ(ini.ReadString("DataViewjbxx", "CxTLCContent_Caption", ""), "工程内容");
}

// A type or alignment index outside its list: the dialog does not open for the grid,
// the message names the key, and the file is unchanged. No grid: False at once.
TEST_F(SettingsDialogs, ColumnDialogRefusesIndexesOutsideTheLists) {
    FakeInteraction ui;
    const GridColumnsInfo grid = BasicInformation();
    for (const char* entry : {"CxTLCName_Type=4", "CxTLCName_Type=-1", "CxTLCName_Alignment=3",
                              "CxTLCName_Alignment_Vert=-1", "CxTLCName_Alignment_Vert=3"}) {
        SCOPED_TRACE(entry);
        ui.Clear();
        const std::string text = std::string("[DataViewjbxx]\r\n") + entry + "\r\n";
        Write("GridColumns.ini", text);
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "the dialog opened";
                d->reject();
            }
        });
        EXPECT_FALSE(ShowColumnSettings(&grid));
        QCoreApplication::processEvents();
        ASSERT_EQ(ui.Messages().size(), 1u);
        const std::string key = std::string(entry).substr(0, std::string(entry).find('='));
        EXPECT_NE(ui.Messages()[0].text.find(key), std::string::npos) << ui.Messages()[0].text;
        EXPECT_EQ(Bytes("GridColumns.ini"), Utf8ToGbk(text));
    }
    ui.Clear();
    EXPECT_FALSE(ShowColumnSettings(nullptr));
    EXPECT_TRUE(ui.Messages().empty());
}

// ---- tab settings ----

class TabSettings : public SettingsDialogs {
protected:
    // 基本信息 and 分类分项 with its two bill pages placed directly on it; a page
    // control deeper inside the page has no rows.
    void SetUp() override {
        SettingsDialogs::SetUp();
        auto page = [](const char* name) {
            auto* w = new QWidget;
            w->setObjectName(QString::fromLatin1(name));
            return w;
        };
        pages_ = std::make_unique<QTabWidget>();
        pages_->addTab(page("CxTSjbxx"), QStringLiteral("基本信息"));
        QWidget* bills = page("CxTSfbfx");
        auto* sub = new QTabWidget(bills);
        sub->addTab(page("CxTSfbfxjzgc"), QStringLiteral("建筑工程"));
        sub->addTab(page("CxTSfbfxjdgc"), QStringLiteral("机电设备及安装工程"));
        auto* deeper = new QTabWidget(new QWidget(bills));
        deeper->addTab(page("CxTSjzde"), QStringLiteral("定额含量"));
        pages_->addTab(bills, QStringLiteral("分类分项"));
    }
    static QTreeWidgetItem* Row(const TfrmSetTabSheet& d, const char* name) {
        for (QTreeWidgetItem* item : ItemsInTreeOrder(*d.DataViewTabSet))
            if (item->text(TfrmSetTabSheet::kName) == QLatin1String(name)) return item;
        return nullptr;
    }
    std::unique_ptr<QTabWidget> pages_;
};

// What the dialog shows: the tree of pages, check boxes read case-blind with the
// window's defaults (pages visible, no buttons; "True" reads as the default).
// Confirmed unchanged it writes every row, the two delete-all sections and hand-
// written sections where they stand, and keeps the file's other sections.
TEST_F(TabSettings, ShowsThePagesAndWritesTheWindowsDefaults) {
    Write("Config.ini",
          "[Maintenance]\r\nPasswordHash=abc\r\n[zbadd]\r\nCxTSjbxx=1\r\n[ZbVisibel]\r\nCxTSfbfx=True\r\n"
          "[TbVisibel]\r\nCxTSjbxx=0\r\n[tbdelall]\r\nCxTSjbxx=1\r\n[ZbDel]\r\nCxTSfbfx=True\r\n");
    WhenShown<TfrmSetTabSheet>([](TfrmSetTabSheet& d) {
        QStringList names;
        for (QTreeWidgetItem* item : ItemsInTreeOrder(*d.DataViewTabSet)) names << item->text(TfrmSetTabSheet::kName);
        EXPECT_EQ(names, QStringList({"TcxPageControl", "CxTSjbxx", "CxTSfbfx", "CxTSfbfxjzgc", "CxTSfbfxjdgc"}));
        EXPECT_EQ(Row(d, "TcxPageControl")->text(TfrmSetTabSheet::kCaption), "工程项目");
        EXPECT_EQ(Row(d, "CxTSfbfxjzgc")->text(TfrmSetTabSheet::kCaption), "建筑工程");
        const QTreeWidget& t = *d.DataViewTabSet;
        auto ticked = [&](const char* row, const char* header) {
            return IsChecked(Row(d, row), HeaderColumn(t, QString::fromUtf8(header)));
        };
        EXPECT_TRUE(ticked("CxTSjbxx", "招标\n增加"));
        EXPECT_TRUE(ticked("CxTSjbxx", "投标\n删除全部"));
        EXPECT_FALSE(ticked("CxTSjbxx", "插页属性\n投标显示"));
        EXPECT_TRUE(ticked("CxTSfbfx", "插页属性\n招标显示"));
        EXPECT_FALSE(ticked("CxTSfbfx", "招标\n删除"));
        EXPECT_TRUE(ticked("CxTSfbfxjdgc", "插页属性\n投标显示"));
        EXPECT_FALSE(ticked("CxTSfbfxjdgc", "投标\n导出"));
        d.btnOk->click();
    });
    EXPECT_TRUE(ShowTabSheetSettings(*pages_));

    const IniFile ini = Read("Config.ini");
    EXPECT_EQ(ini.ReadString("TabCaption", "TcxPageControl", ""), "工程项目");
    EXPECT_EQ(ini.ReadString("TabCaption", "CxTSfbfxjdgc", ""), "机电设备及安装工程");
    EXPECT_EQ(ini.Find("ZbAdd", "CxTSjbxx"), "1");
    EXPECT_EQ(ini.Find("TbDelAll", "CxTSjbxx"), "1");
    EXPECT_EQ(ini.Find("TbVisibel", "CxTSjbxx"), "0");
    EXPECT_EQ(ini.Find("ZbVisibel", "CxTSfbfx"), "1");
    EXPECT_EQ(ini.Find("ZbDel", "CxTSfbfx"), "0");
    for (const TabSettingsSection& s : TabSettingsSections())
        EXPECT_EQ(ini.Find(s.section, "CxTSfbfxjzgc"), s.byDefault ? "1" : "0") << s.section;
    EXPECT_FALSE(ini.ValueExists("TabCaption", "CxTSjzde"));
    EXPECT_EQ(ini.ReadString("Maintenance", "PasswordHash", ""), "abc");
    const std::string bytes = GbkToUtf8(Bytes("Config.ini"));
    EXPECT_EQ(bytes.find("[ZbAdd]"), std::string::npos);
    EXPECT_EQ(bytes.find("[TbDelAll]"), std::string::npos);
    EXPECT_EQ(bytes.find("DelALL"), std::string::npos);
}

// Each check-box column edits the section its caption names: toggling one box
// changes that section's key and no other.
TEST_F(TabSettings, EachCheckBoxColumnWritesTheSectionItsCaptionNames) {
    const struct {
        const char* header;
        const char* section;
    } columns[] = {
        {"插页属性\n招标显示", "ZbVisibel"}, {"插页属性\n投标显示", "TbVisibel"}, {"招标\n增加", "ZbAdd"},
        {"招标\n插入", "ZbInsert"},          {"招标\n删除", "ZbDel"},              {"招标\n删除全部", "ZbDelAll"},
        {"招标\n导入", "ZbImport"},          {"招标\n导出", "ZbExport"},           {"投标\n增加", "TbAdd"},
        {"投标\n插入", "TbInsert"},          {"投标\n删除", "TbDel"},              {"投标\n删除全部", "TbDelAll"},
        {"投标\n导入", "TbImport"},          {"投标\n导出", "TbExport"},
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(c.section);
        fs::remove(dir_ / "Config.ini");
        WhenShown<TfrmSetTabSheet>([&c](TfrmSetTabSheet& d) {
            QTreeWidgetItem* row = Row(d, "CxTSjbxx");
            const int column = HeaderColumn(*d.DataViewTabSet, QString::fromUtf8(c.header));
            ASSERT_GE(column, TfrmSetTabSheet::kFirstCheck);
            SetChecked(row, column, !IsChecked(row, column));
            d.btnOk->click();
        });
        ASSERT_TRUE(ShowTabSheetSettings(*pages_));
        const IniFile ini = Read("Config.ini");
        for (const auto& other : columns) {
            const bool visibility = std::string_view(other.section).ends_with("Visibel");
            const bool toggled = &other == &c;
            EXPECT_EQ(ini.ReadBool(other.section, "CxTSjbxx", !visibility), visibility != toggled) << other.section;
        }
    }
}

// ---- menu settings ----

// Menu items depth-first without separators, then the toolbar's items that are not
// separators; "True" reads as False. OK writes the captions (a nameless item's key
// is " Caption"), the eight Booleans into the sections where they stand, and
// returns False.
TEST_F(SettingsDialogs, MenuDialogListsItemsAndWritesEveryRow) {
    Write("MenuSet.ini", "[ZB_NEW]\r\nTbxNewVisible=True\r\nTbxNewEnabled=1\r\n[tb_new]\r\nTspOpenVisible=1\r\n");
    QMenuBar bar;
    QToolBar tools;
    auto named = [](QAction* a, const char* name) {
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QMenu* file = bar.addMenu(QStringLiteral("文件"));
    named(file->menuAction(), "SpTFile");
    named(file->addAction(QStringLiteral("新建")), "TbxNew");
    file->addSeparator();
    QMenu* reports = file->addMenu(QStringLiteral("投标报表"));
    named(reports->menuAction(), "SpTBXSubmenuItem2");
    reports->addAction(QStringLiteral("投标01封面"));  // made at run time: no name
    named(tools.addAction(QStringLiteral("新建")), "TspNew");
    named(tools.addSeparator(), "TBSeparatorItem1");
    named(tools.addAction(QStringLiteral("打开")), "TspOpen");

    WhenShown<TfrmMenu>([](TfrmMenu& d) {
        QTreeWidget& t = *d.DataViewSetMenu;
        QStringList names;
        for (QTreeWidgetItem* item : ItemsInTreeOrder(t)) names << item->text(TfrmMenu::kName);
        EXPECT_EQ(names, QStringList({"SpTFile", "TbxNew", "SpTBXSubmenuItem2", "", "TspNew", "TspOpen"}));
        QTreeWidgetItem* tbxNew = t.topLevelItem(0)->child(0);
        EXPECT_FALSE(IsChecked(tbxNew, HeaderColumn(t, QStringLiteral("招标（新建）\n可见"))));
        EXPECT_TRUE(IsChecked(tbxNew, HeaderColumn(t, QStringLiteral("招标（新建）\n可用"))));
        TypeInto(t, tbxNew, TfrmMenu::kCaption, QStringLiteral("新建工程"));
        SetChecked(t.topLevelItem(1), HeaderColumn(t, QStringLiteral("投标（初始化）\n可用")), true);
        d.btnOk->click();
    });
    EXPECT_FALSE(ShowMenuSettings(&bar, &tools));

    const IniFile ini = Read("MenuSet.ini");
    EXPECT_EQ(ini.Find("_Caption", "TbxNewCaption"), "新建工程");
    EXPECT_EQ(ini.Find("_Caption", " Caption"), "投标01封面");
    EXPECT_EQ(ini.Find("_Caption", "SpTFileCaption"), "文件");
    EXPECT_EQ(ini.Find("Zb_New", "TbxNewVisible"), "0");
    EXPECT_EQ(ini.Find("Zb_New", "TbxNewEnabled"), "1");
    EXPECT_EQ(ini.Find("tb_new", "TspOpenVisible"), "1");
    EXPECT_EQ(ini.Find("Tb_initialize", "TspNewEnabled"), "1");
    EXPECT_EQ(ini.Find("Zb_initialize", "TspOpenEnabled"), "0");
    EXPECT_FALSE(ini.ValueExists("Zb_initialize", "TBSeparatorItem1Visible"));
    const std::string bytes = Bytes("MenuSet.ini");
    EXPECT_EQ(bytes.find("[Zb_New]"), std::string::npos);
    EXPECT_EQ(bytes.find("[tb_new]"), bytes.rfind("[tb_new]"));
}

// ---- all three: cancel and a failed write ----

struct DialogCase {
    const char* file;
    // Opens the dialog; confirm says whether it is confirmed or cancelled.
    std::function<void(bool confirm)> run;
};

class EveryDialog : public SettingsDialogs {
protected:
    void SetUp() override {
        SettingsDialogs::SetUp();
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("CxTSjbxx"));
        pages_ = std::make_unique<QTabWidget>();
        pages_->addTab(page, QStringLiteral("基本信息"));
        bar_ = std::make_unique<QMenuBar>();
        bar_->addAction(QStringLiteral("新建"))->setObjectName(QStringLiteral("TbxNew"));
    }
    template <class D>
    static void Answer(bool confirm) {
        WhenShown<D>([confirm](D& d) { (confirm ? d.btnOk : d.btnCancel)->click(); });
    }
    std::vector<DialogCase> Cases() {
        return {
            {"Config.ini",
             [this](bool confirm) {
                 Answer<TfrmSetTabSheet>(confirm);
                 EXPECT_EQ(ShowTabSheetSettings(*pages_), confirm);
             }},
            {"GridColumns.ini",
             [this](bool confirm) {
                 Answer<TfrmSetColumns>(confirm);
                 EXPECT_EQ(ShowColumnSettings(&grid_), confirm);
             }},
            {"MenuSet.ini",
             [this](bool confirm) {
                 Answer<TfrmMenu>(confirm);
                 EXPECT_FALSE(ShowMenuSettings(bar_.get(), nullptr));
             }},
        };
    }
    std::unique_ptr<QTabWidget> pages_;
    std::unique_ptr<QMenuBar> bar_;
    GridColumnsInfo grid_ = BasicInformation();
};

TEST_F(EveryDialog, CancelWritesNothing) {
    const std::string text = "[Keep]\r\nx=1\r\n";
    for (const DialogCase& c : Cases()) {
        SCOPED_TRACE(c.file);
        Write(c.file, text);
        c.run(false);
        EXPECT_EQ(Bytes(c.file), text);
    }
}

// The temporary file cannot be made (directories stand in its place; permissions
// would not stop root): the write fails as an error and the file stays as it was.
TEST_F(EveryDialog, FailedWriteLeavesTheFileAsItWas) {
    const std::string text = "[Keep]\r\nx=1\r\n";
    for (const DialogCase& c : Cases()) {
        SCOPED_TRACE(c.file);
        Write(c.file, text);
        ASSERT_TRUE(tovk::testing::BlockTemporaryFiles(dir_.path()));
        EXPECT_THROW(c.run(true), SettingsWriteError);
        EXPECT_EQ(Bytes(c.file), text);
    }
}

}  // namespace
