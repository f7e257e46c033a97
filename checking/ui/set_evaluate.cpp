/*
 * Lists bill items and main materials with check boxes and hands the user's choice to the document
 * window. The constructor fills one model per grid from the project's lists, once, so later
 * changes to those lists do not reach an open dialog. A hidden column carries the record's UID as
 * text, and btnOkClick pairs it with the box to tell the document window which record to mark.
 * Closing without 确定 makes no such call.
 */
#include "checking/ui/set_evaluate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "checking/ui/evaluation_kind.h"
#include "data/base/guid_util.h"
#include "data/database.h"
#include "data/gui/guard.h"
#include "data/gui/qtext.h"
#include "data/ichild.h"
#include "data/tree_list.h"

namespace tovk {

namespace {

// FlagColumn and UidColumn count back from these totals, so the box and the UID must stay the last
// two columns: 5 and 6 of the 7 for bills, 7 and 8 of the 9 for materials. The heading lists and
// the appendRow calls have to keep the same order.
constexpr int kBillColumns = 7;      // 序号 编号 名称 项目特征 工程量 flag UID
constexpr int kMaterialColumns = 9;  // 序号 编号 名称 型号规格 数量 单价 限价 flag UID

// The returned item has no owner until appendRow hands it to a model.
QStandardItem* Cell(const QString& text) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

// Not being editable blocks only text entry; the user can still toggle the box because the item is
// checkable.
QStandardItem* Check(bool on) {
    auto* item = new QStandardItem;
    item->setEditable(false);
    item->setCheckable(true);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

// A number as the project window's grids show it (the null marker empty); empty
// also when it is 0.
QString Amount(double x) { return x == 0 ? QString() : ToQString(ShownCellText(x)); }

}  // namespace

int TfrmSetEvaluate::FlagColumn(int g) { return g == Cxzycl ? kMaterialColumns - 2 : kBillColumns - 2; }
int TfrmSetEvaluate::UidColumn(int g) { return g == Cxzycl ? kMaterialColumns - 1 : kBillColumns - 1; }

TfrmSetEvaluate::TfrmSetEvaluate(TYQDataBase* data, IChildD* child, QWidget* parent)
    : QDialog(parent), data_(data), child_(child) {
    setObjectName("frmSetEvaluate");
    setWindowTitle(QStringLiteral("设置评审项目"));
    resize(820, 520);
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    const char* const pages[kGridCount] = {"建筑工程", "机电设备及安装工程", "金属结构设备及安装工程", "措施项目",
                                           "主要材料"};
    const char* const names[kGridCount] = {"Cxjzgc", "Cxjdgc", "Cxjsgc", "Cxcsxm", "Cxzycl"};
    const QStringList bill = {QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("名称"),
                              QStringLiteral("项目特征"), QStringLiteral("工程量"),
                              QStringLiteral("是否设置为评审项目"), QStringLiteral("UID")};
    const QStringList material = {QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("名称"),
                                  QStringLiteral("型号规格"), QStringLiteral("数量"), QStringLiteral("单价"),
                                  QStringLiteral("限价"), QStringLiteral("是否设置为评审项目"),
                                  QStringLiteral("UID")};
    // The models belong to the dialog; the views start without a parent and get one through
    // addTab.
    for (int g = 0; g < kGridCount; ++g) {
        Models[g] = new QStandardItemModel(this);
        Models[g]->setHorizontalHeaderLabels(g == Cxzycl ? material : bill);
        Grids[g] = new QTreeView;
        Grids[g]->setObjectName(names[g]);
        Grids[g]->setRootIsDecorated(false);
        Grids[g]->setSortingEnabled(false);
        Grids[g]->setUniformRowHeights(true);
        Grids[g]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        Grids[g]->setStyleSheet("QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }");
        Pages->addTab(Grids[g], QString::fromUtf8(pages[g]));
    }
    // Without a database the grids show only their headings. The loop relies on the four bill
    // grids coming first in GridIndex.
    if (data_) {
        for (int g = Cxjzgc; g <= Cxcsxm; ++g) FillBills(g);
        FillMaterials();
    }
    // The model is set first because the header has no sections to hide or size before that. The
    // default size precedes the two single widths, since setting it also resizes the existing
    // sections.
    for (int g = 0; g < kGridCount; ++g) {
        Grids[g]->setModel(Models[g]);
        Grids[g]->header()->setDefaultSectionSize(90);
        Grids[g]->setColumnHidden(UidColumn(g), true);
        Grids[g]->setColumnWidth(0, 50);
        Grids[g]->setColumnWidth(2, 220);
    }

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName("btnCancel");
    ConnectGuarded(btnOk, &QPushButton::clicked, this, "btnOkClick", [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(bottom);
}

void TfrmSetEvaluate::FillBills(int g) {
    // Indexed by GridIndex, so the order must match Cxjzgc to Cxcsxm; Cxzycl (4) would read past
    // the end.
    TFBFXDataList* const lists[] = {&data_->JZGC(), &data_->JDGC(), &data_->JSGC(), &data_->CSXM()};
    const TFBFXDataList& list = *lists[g];
    QStandardItemModel& m = *Models[g];
    // Counts listed rows, not records: if only records 0, 3 and 4 qualify, they show 1, 2 and 3.
    int number = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TFBFXRecord& r = *list.Rec(i);
        if (!IsMainItemKind(r.Type.get())) continue;
        m.appendRow({Cell(QString::number(++number)), Cell(ToQString(r.Code.get())), Cell(ToQString(r.Name.get())),
                     Cell(ToQString(r.Attr.get())), Cell(Amount(r.Quantity)), Check(r.Mainflag != 0),
                     Cell(ToQString(GuidToString(r.UID)))});
    }
}

void TfrmSetEvaluate::FillMaterials() {
    const TRCJUnitDataList& list = data_->ZYCL();
    QStandardItemModel& m = *Models[Cxzycl];
    // Materials are not filtered, so the row number is simply the record's index plus one.
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TRCJUnitRecord& r = *list.Rec(i);
        m.appendRow({Cell(QString::number(i + 1)), Cell(ToQString(r.Code.get())), Cell(ToQString(r.Name.get())),
                     Cell(ToQString(r.Spe.get())), Cell(Amount(r.Quantity)), Cell(Amount(r.Price)),
                     Cell(Amount(r.LimitedPrice)), Check(r.EvaluationItem != 0),
                     Cell(ToQString(GuidToString(r.UID)))});
    }
}

// Sends the state of all listed rows, changed or not; a cleared box goes out as false, which is
// how a mark is taken back. Bill records that IsMainItemKind kept out have no row and get no call.
// Without a document window the dialog still closes as accepted, with nothing written.
void TfrmSetEvaluate::btnOkClick() {
    if (child_) {
        for (int g = 0; g < kGridCount; ++g) {
            const QStandardItemModel& m = *Models[g];
            for (int r = 0; r < m.rowCount(); ++r) {
                const bool flag = m.item(r, FlagColumn(g))->checkState() == Qt::Checked;
                const std::string uid = ToUtf8(m.item(r, UidColumn(g))->text());
                // The default case stands for Cxzycl; a grid added to GridIndex would land there
                // too unless it gets its own case.
                switch (g) {
                case Cxjzgc: child_->MarkMainItemJZGC(uid, flag); break;
                case Cxjdgc: child_->MarkMainItemJDGC(uid, flag); break;
                case Cxjsgc: child_->MarkMainItemJSGC(uid, flag); break;
                case Cxcsxm: child_->MarkMainItemCSXM(uid, flag); break;
                default: child_->MarkEvaluatedMaterial(uid, flag); break;
                }
            }
        }
    }
    accept();
}

bool ShowSetEvaluate(TYQDataBase* data, IChildD* child) {
    // exec blocks until the dialog closes; its views and models then go with this local object.
    TfrmSetEvaluate dialog(data, child, FindMainWindow());
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace tovk
