// Qt's own texts in Chinese once the program's translations are installed: the
// non-native file dialog, the print dialog and the editors' context menus.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTextEdit>

#include <filesystem>

#include <algorithm>
#include <memory>

#include "data/gui/translations.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;

namespace {

// One character from U+4E00 to U+9FFF is enough, so mixed text such as "打印(P)" passes. Empty text,
// or text with nothing but Latin letters or full-width punctuation such as "（", gives false.
bool HasHan(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    return false;
}

// The application and the installed translations are set up once, before the first test of the
// suite, and shared by all its tests.
class Translations : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The application comes first because Qt keeps its installed translators on the
        // application object.
        tovk::testing::TestApp();
        catalogue = InstallQtTranslations();
    }
    static inline QString catalogue;
};

// Every visible label with a text and every visible button of the dialog shows
// Chinese.
void ExpectChinese(QWidget& dialog) {
    // Counts the texts checked, so that a dialog whose widgets are all hidden or blank can't pass:
    // two checked texts still fail, three are enough.
    int seen = 0;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        // isVisible() is true only once the dialog itself is shown, so callers must call show()
        // first.
        if (!label->isVisible() || label->text().trimmed().isEmpty()) continue;
        EXPECT_TRUE(HasHan(label->text())) << label->objectName().toStdString() << ": " << label->text().toStdString();
        ++seen;
    }
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        // Buttons with words; "..." opens a file dialog.
        const QString text = button->text();
        // Han characters count as letters for isLetter(), so a translated caption is still
        // checked, while "..." is skipped.
        if (!button->isVisible() || !std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
            continue;
        EXPECT_TRUE(HasHan(button->text())) << button->objectName().toStdString() << ": " << button->text().toStdString();
        ++seen;
    }
    EXPECT_GT(seen, 2);
}

}  // namespace

TEST_F(Translations, CatalogueOfQtBaseIsInstalled) {
    EXPECT_TRUE(catalogue.endsWith(QStringLiteral("qtbase_zh_CN.qm"))) << catalogue.toStdString();
}

TEST_F(Translations, FileDialogSpeaksChinese) {
    // Both modes are run because the accept button has a different caption for opening and for
    // saving.
    for (const auto mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
        tovk::testing::TempDir folder;
        std::filesystem::create_directory(folder / "招标文件");
        QFileDialog dialog(nullptr, QStringLiteral("打开"), QString::fromStdString(folder.path().string()),
                           QStringLiteral("水利文件（*.SL）(*.SL)"));
        // A native dialog would be drawn by the platform and not offer the child widgets looked up
        // below.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(mode);
        dialog.show();
        QCoreApplication::processEvents();
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
            auto* label = dialog.findChild<QLabel*>(name);
            // Stops the test here, before a null label is dereferenced on the next line.
            ASSERT_NE(label, nullptr) << name;
            EXPECT_TRUE(HasHan(label->text())) << name << ": " << label->text().toStdString();
        }
        auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_NE(box, nullptr);
        ASSERT_FALSE(box->buttons().isEmpty());
        for (QAbstractButton* b : box->buttons()) EXPECT_TRUE(HasHan(b->text())) << b->text().toStdString();
        // The list's type column: a folder.
        QTest::qWait(300);
        auto* list = dialog.findChild<QAbstractItemView*>("treeView");
        ASSERT_NE(list, nullptr);
        // The file system model gathers its entries in the background, so rows turn up only while
        // events are processed. If none has arrived by now, the flag stays false and the test
        // fails.
        bool folderShown = false;
        for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r) {
            // Columns count from 0: name, size, type. Rows are taken under the view's root index,
            // which is the folder on display.
            const QString type = list->model()->index(r, 2, list->rootIndex()).data().toString();
            if (type.isEmpty()) continue;
            EXPECT_TRUE(HasHan(type)) << type.toStdString();
            folderShown = true;
        }
        EXPECT_TRUE(folderShown);
        // The side bar's "Computer" entry.
        dialog.setSidebarUrls({QUrl(QStringLiteral("file:"))});
        auto* sidebar = dialog.findChild<QAbstractItemView*>("sidebar");
        ASSERT_NE(sidebar, nullptr);
        ASSERT_GT(sidebar->model()->rowCount(), 0);
        // setSidebarUrls() replaces the whole list, so row 0 is the entry set above.
        EXPECT_TRUE(HasHan(sidebar->model()->index(0, 0).data().toString()))
            << sidebar->model()->index(0, 0).data().toString().toStdString();
    }
}

TEST_F(Translations, PrintDialogSpeaksChinese) {
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.show();
    QCoreApplication::processEvents();
    // The title is checked separately, since ExpectChinese looks only at child labels and buttons.
    EXPECT_TRUE(HasHan(dialog.windowTitle())) << dialog.windowTitle().toStdString();
    ExpectChinese(dialog);
}

TEST_F(Translations, EditorContextMenusSpeakChinese) {
    QLineEdit line(QStringLiteral("某水库"));
    QTextEdit rich;
    QPlainTextEdit plain;
    // The caller owns each menu. The array is declared after the editors, so the menus are
    // destroyed first, while the editors they belong to still exist.
    const std::unique_ptr<QMenu> menus[] = {std::unique_ptr<QMenu>(line.createStandardContextMenu()),
                                            std::unique_ptr<QMenu>(rich.createStandardContextMenu()),
                                            std::unique_ptr<QMenu>(plain.createStandardContextMenu())};
    for (const auto& menu : menus) {
        int actions = 0;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            EXPECT_TRUE(HasHan(a->text())) << a->text().toStdString();
            ++actions;
        }
        // Keeps an empty or very short menu from passing unnoticed; disabled entries count as
        // well.
        EXPECT_GE(actions, 6);
    }
}
