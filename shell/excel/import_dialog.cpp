/*
 * The import dialog: it opens a workbook, shows one sheet as sample data and lets the user assign
 * sheet columns to the import fields by clicking in the sample. OpenWorkbookFile keeps the reader
 * in book_ and fills the sheet list, ShowSheet moves a sheet's data into the model, and
 * SampleClicked writes column captions into the mapping list. Confirm gathers all of it into
 * ImportSettings and passes it with the model's sheet to ImportRows, so the rows imported come
 * from the same data the sample shows.
 */
#include "shell/excel/import_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/datalist.h"
#include "data/globals.h"
#include "data/gui/guard.h"
#include "data/gui/qtext.h"
#include "data/user_interaction.h"
#include "shell/excel/excel_import.h"

namespace tovk {

namespace {

// Must equal the size of SampleColumnCaptions(), since headerData indexes that array by column;
// ShowSheet also passes it to the reader.
constexpr uint32_t kSampleColumns = 34;

}  // namespace

// The data is swapped between the two reset calls, so that attached views drop their old indexes
// and ask again for the row count and cells.
void SampleModel::SetSheet(SheetData sheet) {
    beginResetModel();
    sheet_ = std::move(sheet);
    endResetModel();
}

// A table has no child rows, hence 0 under any valid parent.
int SampleModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(sheet_.rows);
}

int SampleModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kSampleColumns) + 1;
}

// Column 0 is the row number, so sheet columns are shifted by one: model column 3 reads sheet
// column 2, counted from 0.
QVariant SampleModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    if (index.column() == 0) return index.row() + 1;
    return ToQString(sheet_.At(static_cast<uint32_t>(index.row()), static_cast<uint32_t>(index.column() - 1)));
}

QVariant SampleModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // The rows' numbers, which the view shows in its row header so that they stay
    // beside their rows whichever columns are scrolled into sight.
    if (orientation == Qt::Vertical) return section + 1;
    // The number column has no caption. The sheet columns follow from section 1: section 1 gives
    // "A", section 26 "Z" and section 27 "A1".
    if (section == 0) return QString();
    return ToQString(SampleColumnCaptions()[static_cast<size_t>(section - 1)]);
}

// The table is held by reference and must outlive the dialog. An empty reload is allowed; Confirm
// tests for it.
TImportData::TImportData(TFBFXDataList& table, bool tenderSide, std::function<void()> reload, QWidget* parent)
    : QDialog(parent), table_(table), tenderSide_(tenderSide), reload_(std::move(reload)) {
    setObjectName("ImportData");
    setWindowTitle(ToQString("导入Excel"));
    auto* outer = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    edtPath = new QLineEdit;
    edtPath->setObjectName("edtPath");
    edtPath->setReadOnly(true);
    cbbsheet = new QComboBox;
    cbbsheet->setObjectName("cbbsheet");
    // Keeps signs and letters out of both row boxes but lets them be empty or hold a number too
    // large for an integer; ImportRows refuses those.
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    edtStart = new QLineEdit("2");
    edtStart->setObjectName("edtStart");
    edtStart->setValidator(digits);
    edtEnd = new QLineEdit("0");
    edtEnd->setObjectName("edtEnd");
    edtEnd->setValidator(digits);
    btnOpen = new QPushButton(ToQString("打开"));
    btnOpen->setObjectName("btnOpen");
    top->addWidget(new QLabel(ToQString("文件路径：")));
    top->addWidget(edtPath, 2);
    top->addWidget(new QLabel(ToQString("工作表：")));
    top->addWidget(cbbsheet, 1);
    top->addWidget(new QLabel(ToQString("起始行：")));
    top->addWidget(edtStart);
    top->addWidget(new QLabel(ToQString("末尾行：")));
    top->addWidget(edtEnd);
    top->addWidget(btnOpen);
    outer->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* mapping = new QGroupBox(ToQString("字段对应设置"));
    CxColumn = new QTreeWidget;
    CxColumn->setObjectName("CxColumn");
    CxColumn->setRootIsDecorated(false);
    CxColumn->setHeaderLabels({ToQString("名称"), ToQString("对应列")});
    // The order of kImportFields matters: Confirm copies the rows by position into
    // ImportSettings::columns.
    for (const char* field : kImportFields) CxColumn->addTopLevelItem(new QTreeWidgetItem({ToQString(field), QString()}));
    // With the first field current from the start, a click in the sample has a row to fill at
    // once.
    CxColumn->setCurrentItem(CxColumn->topLevelItem(0));
    (new QVBoxLayout(mapping))->addWidget(CxColumn);
    middle->addWidget(mapping, 1);
    sample_ = new QGroupBox;
    sample_->setObjectName("grpSample");
    SetSampleCaption(QStringLiteral("Sheet"));
    auto* sample = sample_;
    CxSheet = new QTableView;
    CxSheet->setObjectName("CxSheet");
    model_ = new SampleModel(this);
    CxSheet->setModel(model_);
    // The row numbers are the row header, which does not scroll sideways and takes no
    // focus; the model's own number column stays out of sight.
    CxSheet->setColumnHidden(0, true);
    (new QVBoxLayout(sample))->addWidget(CxSheet);
    middle->addWidget(sample, 3);
    outer->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    auto* kinds = new QGroupBox(ToQString("参数设置"));
    auto* kl = new QHBoxLayout(kinds);
    chkfb = new QCheckBox(ToQString("分部"));
    chkfb->setObjectName("chkfb");
    chkqd = new QCheckBox(ToQString("清单"));
    chkqd->setObjectName("chkqd");
    kl->addWidget(chkfb);
    kl->addWidget(chkqd);
    bottom->addWidget(kinds);
    bottom->addStretch(1);
    btnOk = new QPushButton(ToQString("确定"));
    btnOk->setObjectName("btnOk");
    btnCancel = new QPushButton(ToQString("取消"));
    btnCancel->setObjectName("btnCancel");
    // Push buttons in a QDialog are auto-default, so otherwise Enter in a row box could press one
    // of them.
    for (QPushButton* b : {btnOk, btnCancel, btnOpen}) b->setAutoDefault(false);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    outer->addLayout(bottom);
    resize(1000, 600);

    ConnectGuarded(btnOpen, &QPushButton::clicked, this, "btnOpenClick", [this] {
        FileDialogRequest dialog;
        dialog.caption = "打开Excel";
        dialog.folder = g_AppPath;
        dialog.types = {{"Excel(*.xls)", {"xls"}}, {"Excel(*.xlsx)", {"xlsx"}}};
        const std::string file = ChooseFile(std::move(dialog));
        if (file.empty()) return;
        OpenWorkbookFile(ToQString(file));
    });
    ConnectGuarded(cbbsheet, &QComboBox::currentIndexChanged, this, "ShowSheet",
                   [this](int index) { ShowSheet(index); });
    connect(CxSheet, &QTableView::clicked, this, [this](const QModelIndex& index) { SampleClicked(index); });
    ConnectGuarded(btnOk, &QPushButton::clicked, this, "Confirm", [this] { Confirm(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TImportData::~TImportData() = default;

void TImportData::OpenWorkbookFile(const QString& file) {
    std::string error;
    // The new reader stays local until it has opened: after a failure the former workbook, path,
    // sheet list and sample all remain.
    auto book = OpenWorkbook(ToUtf8(file), &error);
    if (!book) {
        ShowInfo("无法读取Excel文件!\n" + error, "提示");
        return;
    }
    book_ = std::move(book);
    edtPath->setText(file);
    {
        // Clearing the list and adding its first item change the current index, which would call
        // ShowSheet while the list is still being filled. As the signals are blocked, the first
        // sheet is shown by the explicit call after this block.
        const QSignalBlocker quiet(cbbsheet);
        cbbsheet->clear();
        for (const std::string& name : book_->SheetNames()) cbbsheet->addItem(ToQString(name));
        cbbsheet->setCurrentIndex(0);
    }
    ShowSheet(0);
}

void TImportData::ShowSheet(int index) {
    // A combo box reports -1 when it has no current item, and that must not become a huge sheet
    // number in the cast below.
    if (!book_ || index < 0) return;
    SheetData sheet;
    std::string error;
    if (!book_->ReadSheet(static_cast<size_t>(index), kSampleColumns, sheet, &error)) {
        ShowInfo("无法读取Excel文件!\n" + error, "提示");
        return;
    }
    model_->SetSheet(std::move(sheet));
    SetSampleCaption(cbbsheet->itemText(index));
}

void TImportData::SetSampleCaption(const QString& sheet) {
    sample_->setTitle(QStringLiteral("工作表\"%1\"的示例数据").arg(sheet));
}

// Fills the mapping row that is current in CxColumn and leaves the selection there; another click
// replaces the caption.
void TImportData::SampleClicked(const QModelIndex& index) {
    QTreeWidgetItem* row = CxColumn->currentItem();
    if (!row || !index.isValid() || index.column() < 1) return;
    // The caption is the link to the import: a click in model column 3 stores "C", which
    // ImportRows finds at position 2 of the captions and uses as the sheet column.
    row->setText(1, model_->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString());
}

void TImportData::Confirm() {
    ImportSettings s;
    s.sheet = ToUtf8(cbbsheet->currentText());
    s.startRow = ToUtf8(edtStart->text());
    s.endRow = ToUtf8(edtEnd->text());
    // The limit of 7 is the size of ImportSettings::columns. A field not yet mapped gives an empty
    // text, which ImportRows refuses by the field's name.
    for (int k = 0; k < CxColumn->topLevelItemCount() && k < 7; ++k)
        s.columns[static_cast<size_t>(k)] = ToUtf8(CxColumn->topLevelItem(k)->text(1));
    s.sections = chkfb->isChecked();
    s.items = chkqd->isChecked();
    // On a refused setting ImportRows has already shown the message and left the table unchanged,
    // so the dialog stays open for correction.
    if (!ImportRows(s, model_->Sheet(), table_, tenderSide_)) return;
    if (reload_) reload_();
    accept();
}

void ImportGridFromExcel(TFBFXDataList& table, bool tenderSide, std::function<void()> reload, QWidget* parent) {
    TImportData dialog(table, tenderSide, std::move(reload), parent);
    // Blocks until the dialog closes, so the borrowed table need only live through this call. The
    // result is not needed, because Confirm has already run reload after a successful import.
    dialog.exec();
}

}  // namespace tovk
