#pragma once
// The Excel import dialog ("导入Excel"): a workbook's sheet shown as sample data, the
// seven fields mapped to sample columns, the row window and the kinds to take.
#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "shell/excel/workbook/workbook.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QTreeWidget;

namespace tovk {

class TFBFXDataList;

// The sample grid's data: a row-number column, then the 34 sheet columns.
class SampleModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetSheet(SheetData sheet);
    const SheetData& Sheet() const { return sheet_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    SheetData sheet_;
};

class TImportData : public QDialog {
public:
    // reload refills the bill grid from table after a successful import.
    TImportData(TFBFXDataList& table, bool tenderSide, std::function<void()> reload, QWidget* parent = nullptr);
    ~TImportData() override;

    // Opens a workbook (what 打开 does after its file dialog): the sheet list and the
    // first sheet's sample. "无法读取Excel文件!" and the reader's reason (kinds not
    // read, damage, size) with the file's name when it cannot be read.
    void OpenWorkbookFile(const QString& file);

    QLineEdit* edtPath;
    QComboBox* cbbsheet;
    QLineEdit* edtStart;
    QLineEdit* edtEnd;
    QPushButton* btnOpen;
    QTreeWidget* CxColumn;
    QTableView* CxSheet;
    QCheckBox* chkfb;
    QCheckBox* chkqd;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    // Shows the sheet at index of the list as the sample, named in the caption above it.
    void ShowSheet(int index);
    void SetSampleCaption(const QString& sheet);
    void SampleClicked(const QModelIndex& index);
    void Confirm();

    TFBFXDataList& table_;
    bool tenderSide_;
    std::function<void()> reload_;
    SampleModel* model_;
    QGroupBox* sample_;
    std::unique_ptr<WorkbookReader> book_;
};

// Shows the dialog modally for one bill-part table.
void ImportGridFromExcel(TFBFXDataList& table, bool tenderSide, std::function<void()> reload, QWidget* parent);

}  // namespace tovk
