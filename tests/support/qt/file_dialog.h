#pragma once
// Acting on a shown file dialog (Qt's own, as the program shows it) from a test: what
// its list shows in the current folder, and picking an entry as the user clicks it.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QFileDialog>
#include <QAbstractItemView>
#include <QListView>
#include <QTest>
#include <QTreeView>

#include <set>
#include <string>

namespace tovk::testing {

// The view of the dialog's files the user sees: the details or the list.
inline QAbstractItemView* FilesView(QFileDialog& dialog) {
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (details && dialog.viewMode() == QFileDialog::Detail) return details;
    return dialog.findChild<QListView*>(QStringLiteral("listView"));
}

// The names the dialog's list shows (folders and files), UTF-8.
inline std::set<std::string> ListedFiles(QFileDialog& dialog) {
    std::set<std::string> names;
    QAbstractItemView* view = FilesView(dialog);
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
    QAbstractItemView* view = FilesView(dialog);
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
