// Maintenance mode: the password check against the salt and hash of Config.ini, and
// the Alt+Up shortcut of the project window with its effects.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "data/base/gbk.h"
#include "data/base/ini_file.h"
#include "data/globals.h"
#include "data/gui/inputdialog.h"
#include "shell/document/childform.h"
#include "shell/document/grid_model.h"
#include "shell/document/grid_view.h"
#include "shell/document/maintenance.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::TempDir;

namespace {

constexpr const char* kPassword = "abcd1234!";

std::string MaintenanceSection(const char* password) {
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    return "[Maintenance]\r\nPasswordSalt=" + salt.toHex().toStdString() +
           "\r\nPasswordHash=" + MaintenancePasswordHash(password, salt).toHex().toStdString() + "\r\n";
}

struct FakeMain : IMainWindow {
    std::vector<std::pair<int, int>> states;
    void ApplyMenuState(ProjectState state, MenuMode mode) override {
        states.emplace_back(static_cast<int>(state), static_cast<int>(mode));
    }
};

}  // namespace

// The typed text counts without blanks at its ends; letter case counts; a missing or
// damaged section lets no password in.
TEST(MaintenancePassword, CheckedThroughTheHash) {
    const IniFile config = IniFile::FromBytes(MaintenanceSection(kPassword));
    const struct {
        const char* typed;
        bool accepted;
    } cases[] = {{"abcd1234!", true},  {" abcd1234! \t", true}, {"ABCD1234!", false},
                 {"abcd1234", false},  {"", false},             {"abcd 1234!", false}};
    for (const auto& c : cases) EXPECT_EQ(CheckMaintenancePassword(c.typed, config), c.accepted) << c.typed;

    EXPECT_FALSE(CheckMaintenancePassword(kPassword, IniFile::FromBytes("[Other]\r\nMustFix=0\r\n")));
    EXPECT_FALSE(CheckMaintenancePassword(
        kPassword, IniFile::FromBytes("[Maintenance]\r\nPasswordSalt=0011\r\nPasswordHash=zz\r\n")));

    for (const char* ok : {"abcd1234!", "zzzz0000!"}) EXPECT_TRUE(IsMaintenancePasswordForm(ok)) << ok;
    for (const char* bad : {"Abcd1234!", "abcd1234", "abc1234!!", "abcd12345!", "abcd123a!"})
        EXPECT_FALSE(IsMaintenancePasswordForm(bad)) << bad;
}

// The shipped Config.ini holds the build's password as salt and hash, not as text.
TEST(MaintenancePassword, ShippedConfigHoldsTheBuildPassword) {
    for (const char* dist : {TOVK_DIST_DIR, TOVK_DIST_BIDDING_DIR}) {
        const IniFile config(std::filesystem::path(dist) / "Config.ini");
        ASSERT_TRUE(config.Loaded()) << dist;
        EXPECT_TRUE(CheckMaintenancePassword(TOVK_MAINTENANCE_PASSWORD, config)) << dist;
        EXPECT_EQ(config.Bytes().find(TOVK_MAINTENANCE_PASSWORD), std::string::npos) << dist;
    }
}

namespace {

class MaintenanceHotKey : public ::testing::Test {
protected:
    void SetUp() override {
        tovk::testing::TestApp();
        g_AppPath = dir.path().string() + "/";
        g_SetInfo.TenderSide = true;  // the fee choices are enabled on this side
        g_MaintenanceMode = false;
        std::filesystem::copy_file(std::filesystem::path(TOVK_DIST_DIR) / "GridColumns.ini", dir / "GridColumns.ini");
        tovk::testing::WriteBytes(dir / "Config.ini", MaintenanceSection(kPassword));
    }
    // Presses Alt+Up on widget and answers the password prompt with typed (null:
    // cancels it). False when no prompt came.
    static bool PressWithAnswer(QWidget* widget, const char* typed) {
        bool prompted = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TfrmInput*>(QApplication::activeModalWidget());
            if (!dlg) return;
            prompted = true;
            if (!typed) {
                dlg->reject();
                return;
            }
            dlg->edtPsw->setText(QString::fromUtf8(typed));
            dlg->accept();
        });
        // The shortcut fires only while the program is active: the closed prompt
        // hands the activation back to the window.
        QApplication::setActiveWindow(widget->window());
        widget->setFocus();
        EXPECT_TRUE(widget->hasFocus());
        QTest::keyClick(widget, Qt::Key_Up, Qt::AltModifier);
        return prompted;
    }
    static bool ColumnHidden(TfrmChild& w, const char* grid, const char* column) {
        GridView& v = *w.Grid(grid);
        return v.isColumnHidden(v.Model().ViewColumn(v.Store().FindColumnByName(column)));
    }

    tovk::testing::GlobalsGuard globals;
    TempDir dir;
};

}  // namespace

// Alt+Up reaches the window from a grid, a text editor and a combo box; the right
// password switches the mode on (every menu item, every column) and off again (the
// side's project state and layout); a wrong one or Cancel changes nothing.
TEST_F(MaintenanceHotKey, SwitchesFromEveryKindOfFocus) {
    TfrmChild w;
    FakeMain main;
    w.MainWindow = &main;
    w.ApplyLayout();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_TRUE(ColumnHidden(w, "DataViewjbxx", "CxTLCUID"));

    QWidget* focusTargets[] = {w.Grid("DataViewjbxx"), w.findChild<QTextEdit*>(), w.findChild<QComboBox*>()};
    for (QWidget* target : focusTargets) {
        ASSERT_NE(target, nullptr);
        SCOPED_TRACE(target->metaObject()->className());
        // Show the target's page so that it can take the focus.
        for (QWidget* p = target; p; p = p->parentWidget())
            if (auto* pages = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
                pages->setCurrentWidget(p);
        main.states.clear();

        ASSERT_TRUE(PressWithAnswer(target, "abcd1234"));
        ASSERT_TRUE(PressWithAnswer(target, nullptr));
        EXPECT_FALSE(g_MaintenanceMode);
        EXPECT_TRUE(main.states.empty());

        ASSERT_TRUE(PressWithAnswer(target, " abcd1234! "));
        EXPECT_TRUE(g_MaintenanceMode);
        EXPECT_FALSE(ColumnHidden(w, "DataViewjbxx", "CxTLCUID"));
        ASSERT_TRUE(PressWithAnswer(target, kPassword));
        EXPECT_FALSE(g_MaintenanceMode);
        EXPECT_TRUE(ColumnHidden(w, "DataViewjbxx", "CxTLCUID"));
        EXPECT_EQ(main.states, (std::vector<std::pair<int, int>>{{0, 2}, {1, 0}}));
    }

    // The mode outlives the window: the next one starts in it.
    ASSERT_TRUE(PressWithAnswer(w.Grid("DataViewjbxx"), kPassword));
    w.close();
    TfrmChild next;
    next.ApplyLayout();
    EXPECT_TRUE(g_MaintenanceMode);
    EXPECT_FALSE(ColumnHidden(next, "DataViewjbxx", "CxTLCUID"));
}
