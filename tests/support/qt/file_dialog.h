#pragma once
// Acting on a shown file dialog (Qt's own, as the program shows it) from a test: what
// its list shows in the current folder, and picking an entry as the user clicks it.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QFileDialog>
#include <QListView>
#include <QTest>

#include <set>
#include <string>

namespace tovk::testing {

// The names the dialog's list shows (folders and files), UTF-8.
inline std::set<std::string> ListedFiles(QFileDialog& dialog) {
    std::set<std::string> names;
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!view) return names;
    const QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < model->rowCount(root); ++r) names.insert(model->index(r, 0, root).data().toString().toStdString());
    return names;
}

// Waits until the dialog lists exactly these names (the file model reads the folder
// on its own thread).
inline void ExpectListed(QFileDialog& dialog, const std::set<std::string>& expected) {
    QTRY_VERIFY_WITH_TIMEOUT(ListedFiles(dialog) == expected, 5000);
    EXPECT_EQ(ListedFiles(dialog), expected);
}

// Clicks the entry of the list named name, as the user picks a file.
inline void PickFile(QFileDialog& dialog, const std::string& name) {
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
        const QModelIndex index = model->index(r, 0, view->rootIndex());
        if (index.data().toString().toStdString() != name) continue;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        return;
    }
    ADD_FAILURE() << name << " is not listed";
}

}  // namespace tovk::testing
