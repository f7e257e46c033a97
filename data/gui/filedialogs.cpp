#include "data/gui/filedialogs.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <algorithm>
#include <iterator>

#include "data/gui/qtext.h"

namespace tovk {

namespace {

// The kinds of file the program reads and writes, by extension (letter case ignored),
// with the names the dialogs' type column gives them.
struct ProgramFileKindDef {
    const char* extension;
    const char* label;
};
constexpr ProgramFileKindDef kProgramFileKinds[] = {
    {"SL", "水利文件"},         {"招标清单", "招标清单"},     {"组价文件", "组价文件"},
    {"招标文件", "招标文件"},   {"投标文件", "投标文件"},     {"JBXX", "基本信息模板"},
    {"FL", "费率设置模板"},     {"GCHZ", "工程汇总模板"},     {"QTXM", "其他项目模板"},
    {"LXXM", "零星工作模板"},   {"FDJ", "风单价模板"},         {"xlsx", "Excel 工作簿"},
    {"xls", "Excel 97-2003 工作簿"}, {"rtf", "RTF 文档"},
};

// A file's size as the dialogs show it: bytes below 1 KB, else KB, MB, … (of 1024)
// with one decimal.
QString SizeText(qint64 bytes) {
    if (bytes < 1024) return QStringLiteral("%1 字节").arg(bytes);
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024;
    size_t unit = 0;
    for (; value >= 1024 && unit + 1 < std::size(kUnits); ++unit) value /= 1024;
    return QLocale().toString(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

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
    // The file model writes its sizes and dates in the system's locale, which is
    // English on many machines; the dialog shows them in the program's Chinese form.
    // The type column names the program's own files by their kind, which the
    // system's file types do not know.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() == kDateColumn) {
            const QDateTime modified = files->lastModified(mapToSource(index));
            if (modified.isValid()) return QLocale().toString(modified, QStringLiteral("yyyy/MM/dd HH:mm"));
        }
        if (files && role == Qt::DisplayRole && index.column() == kSizeColumn) {
            const QModelIndex source = mapToSource(index);
            if (!files->isDir(source)) return SizeText(files->size(source));
        }
        if (files && role == Qt::DisplayRole && index.column() == kTypeColumn) {
            const QModelIndex source = mapToSource(index);
            if (!files->isDir(source)) {
                const QString kind = ProgramFileKind(files->fileName(source.siblingAtColumn(0)));
                if (!kind.isEmpty()) return kind;
            }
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
    static constexpr int kSizeColumn = 1;  // the file model's "Size"
    static constexpr int kTypeColumn = 2;  // the file model's "Type"
    static constexpr int kDateColumn = 3;  // the file model's "Date Modified"
    std::vector<FileType> types_;
    int current_ = 0;
};

// The dialog's default size, on screens large enough for it.
constexpr int kDialogWidth = 900;
constexpr int kDialogHeight = 560;

}  // namespace

QString ProgramFileKind(const QString& fileName) {
    for (const ProgramFileKindDef& kind : kProgramFileKinds) {
        const QString suffix = QLatin1Char('.') + QString::fromUtf8(kind.extension);
        if (fileName.size() > suffix.size() && fileName.endsWith(suffix, Qt::CaseInsensitive))
            return QString::fromUtf8(kind.label);
    }
    return {};
}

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

    // The details of every file, each column as wide as what it shows, so that no
    // name, size, kind or date is cut. No column is stretched: a stretched last
    // column takes only the room the others leave, which can be less than its dates
    // need. A list too wide for the dialog scrolls sideways.
    dialog->setViewMode(QFileDialog::Detail);
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
    }
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    dialog->resize(std::min(kDialogWidth, area.width() * 9 / 10), std::min(kDialogHeight, area.height() * 9 / 10));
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
