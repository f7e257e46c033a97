#pragma once
// TfrmSetColumns, "网格列设置": the section of one grid in g_AppPath +
// "GridColumns.ini": per column its caption, visibility and lock per side, type,
// width, alignment both ways and field key, the column order, and the grid's default
// row counts and row height.
#include <QDialog>

#include <string>
#include <vector>

#include "data/base/ini_file.h"

class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace tovk {

// What the dialog needs of a grid.
struct GridColumnsInfo {
    struct Column {
        std::string name;     // component name: the key prefix in the grid's section
        std::string caption;  // the current caption
        int width = 0;        // the current width in pixels
    };
    std::string grid;              // component name of the grid: its section
    std::vector<Column> columns;   // in the grid's current order
    int defaultRowHeight = 0;      // the grid's current default row height
};

class TfrmSetColumns : public QDialog {
    Q_OBJECT
public:
    // Column positions of the grid.
    enum : int {
        kName, kCaption, kZbVisible, kZbLock, kTbVisible, kTbLock, kType, kWidth, kAlign, kAlignVert, kFieldKey,
        kColumnCount
    };

    explicit TfrmSetColumns(QWidget* parent = nullptr);
    // Empties the grid.
    void FormCreate();
    // Fills the grid and the number fields from the grid's section. False, with
    // *error saying which key, when a type or alignment index lies outside its list.
    bool Fill(const GridColumnsInfo& grid, const IniFile& ini, std::string* error);
    // Writes every row (its position as _Order) and the three numbers into the section.
    void WriteTo(IniFile& ini) const;

    // 向上: the focused row goes before the row above it. 向下: the row below the
    // focused row goes before it. Nothing at the ends.
    void btnBtnPriorClick();
    void btnBtnNextClick();

    QTreeWidget* DataViewClinet;
    QSpinBox* edtDefaultRows;
    QSpinBox* edtDetailDefaultRows;
    QSpinBox* edtRowHeight;
    QPushButton* btnBtnPrior;
    QPushButton* btnBtnNext;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void MoveBefore(int moved, int before);
    std::string section_;
};

// Edits the grid's section of GridColumns.ini. False at once without a grid, False
// with a message when the section holds a type or alignment index outside its list
// (nothing is shown or written), False on cancel. True when confirmed; the file is
// then written once, whole. A failed write throws SettingsWriteError and leaves the
// file as it was.
bool ShowColumnSettings(const GridColumnsInfo* grid, QWidget* parent = nullptr);

}  // namespace tovk
