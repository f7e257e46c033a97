#include "data/gui/filedialogs.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QSortFilterProxyModel>

#include "data/gui/qtext.h"

namespace tovk {

namespace {

// Lists the folders and the files of the type chosen in the dialog.
class FileTypeProxy final : public QSortFilterProxyModel {
public:
    FileTypeProxy(std::vector<FileType> types, QObject* parent)
        : QSortFilterProxyModel(parent), types_(std::move(types)) {}

    void ChooseType(int index) {
        if (index == current_) return;
        current_ = index;
        invalidateFilter();
    }
    // The file model keeps its own order (folders first); the proxy follows it.
    void sort(int column, Qt::SortOrder order) override {
        if (sourceModel()) sourceModel()->sort(column, order);
    }
    // The file model writes its dates in the system's locale, which is English on
    // many machines; the dialog shows them in the program's Chinese form.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() == kDateColumn) {
            const QDateTime modified = files->lastModified(mapToSource(index));
            if (modified.isValid()) return QLocale().toString(modified, QStringLiteral("yyyy/MM/dd HH:mm"));
        }
        return QSortFilterProxyModel::data(index, role);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (current_ < 0 || current_ >= static_cast<int>(types_.size())) return true;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files) return true;
        const QModelIndex index = files->index(row, 0, parent);
        return files->isDir(index) || TypeListsFile(types_[static_cast<size_t>(current_)], files->fileName(index));
    }

private:
    static constexpr int kDateColumn = 3;  // the file model's "Date Modified"
    std::vector<FileType> types_;
    int current_ = 0;
};

}  // namespace

QStringList NameFilters(const std::vector<FileType>& types) {
    QStringList filters;
    for (const FileType& type : types) filters << ToQString(type.label) + QStringLiteral(" (*)");
    return filters;
}

bool TypeListsFile(const FileType& type, const QString& fileName) {
    if (type.extensions.empty()) return true;
    for (const std::string& extension : type.extensions) {
        const QString suffix = QLatin1Char('.') + ToQString(extension);
        if (fileName.size() > suffix.size() && fileName.endsWith(suffix, Qt::CaseInsensitive)) return true;
    }
    return false;
}

std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialogRequest& request, QWidget* parent) {
    auto dialog = std::make_unique<QFileDialog>(parent, ToQString(request.caption), ToQString(request.folder));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    const bool save = request.kind == FileDialogKind::Save;
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog->setDefaultSuffix(ToQString(request.defaultExtension));

    auto* proxy = new FileTypeProxy(request.types, dialog.get());
    dialog->setProxyModel(proxy);
    const QStringList filters = NameFilters(request.types);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        dialog->selectNameFilter(filters.front());
    }
    // The dialog names the chosen type by its filter or, with the details hidden, by
    // the label it shows.
    QStringList labels;
    for (const FileType& type : request.types) labels << ToQString(type.label).simplified();
    QObject::connect(dialog.get(), &QFileDialog::filterSelected, proxy, [proxy, filters, labels](const QString& f) {
        const int index = filters.indexOf(f);
        proxy->ChooseType(index >= 0 ? index : labels.indexOf(f.simplified()));
    });
    if (!request.fileName.empty()) dialog->selectFile(ToQString(request.fileName));
    return dialog;
}

std::string RunFileDialog(const FileDialogRequest& request, QWidget* parent) {
    std::unique_ptr<QFileDialog> dialog = MakeFileDialog(request, parent);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (dialog->exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog->selectedFiles();
    return chosen.isEmpty() ? std::string() : ToUtf8(chosen.front());
}

}  // namespace tovk
