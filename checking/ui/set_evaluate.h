#pragma once
// TfrmSetEvaluate: the evaluation-items dialog. It lists the bill items of the four
// bill parts that can be main bill items and every main material, each with a check
// box; 确定 writes every box back through the document window (IChildD), which sets
// the marks in its grids. The dialog never writes the database itself.
#include <QDialog>

class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTreeView;

namespace tovk {

class IChildD;
class TYQDataBase;

// Shows the dialog for the open project modally; true when it was closed with 确定.
bool ShowSetEvaluate(TYQDataBase* data, IChildD* child);

class TfrmSetEvaluate : public QDialog {
    Q_OBJECT
public:
    // The five grids in page order: 建筑工程, 机电设备及安装工程, 金属结构设备及安装工程,
    // 措施项目, 主要材料.
    enum GridIndex { Cxjzgc, Cxjdgc, Cxjsgc, Cxcsxm, Cxzycl, kGridCount };

    TfrmSetEvaluate(TYQDataBase* data, IChildD* child, QWidget* parent = nullptr);

    QTabWidget* Pages;
    QTreeView* Grids[kGridCount];
    QStandardItemModel* Models[kGridCount];
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // Column of the check box and of the hidden key in grid g.
    static int FlagColumn(int g);
    static int UidColumn(int g);

public slots:
    void btnOkClick();

private:
    void FillBills(int g);
    void FillMaterials();

    TYQDataBase* data_;
    IChildD* child_;
};

}  // namespace tovk
