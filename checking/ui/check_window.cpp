/*
 * Shows a window that runs the project checks, lists the check items with their state and the
 * findings by module, grades the result and takes the user to a finding's row. ShowCheckWindow
 * builds the window or reuses it, and BuildItemList fills the item tree, the filter and
 * itemOfRow_, which share one numbering. btnClick empties the manager's result list, runs the
 * check, then rebuilds the finding tree and grades or reports the failure. The filter rebuilds the
 * finding tree from the same list. checked_, Kind and that list decide whether 修正 is enabled;
 * g_Busy blocks closing during a check.
 */
#include "checking/ui/check_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMargins>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "checking/finding_values.h"
#include "checking/revise.h"
#include "checking/rule_folder.h"
#include "checking/ui/check_tree_model.h"
#include "data/base/number.h"
#include "data/child_closing.h"
#include "data/globals.h"
#include "data/gui/guard.h"
#include "data/gui/qtext.h"
#include "data/services.h"
#include "data/user_interaction.h"

namespace tovk {

// A QPointer turns null by itself when the window is destroyed, so ShowCheckWindow can tell a
// closed window from an open one.
QPointer<TfrmCheckResult> g_CheckWindow;

namespace {

namespace fs = std::filesystem;

// These three texts are also the state of an item row: ItemStyle and IndexCheckListDblClick
// compare the 结果 cell with them, so a cell must be filled from these constants.
const QString kPending = QStringLiteral("待检");
const QString kNoFault = QStringLiteral("未发现错误(异常)");
const QString kFaults = QStringLiteral("点击查看错误(异常)");
const QString kProject = QStringLiteral("工程项目");
const char kReportFile[] = "符合性检查报表.dat";
// Least time between two repaints of the progress, in milliseconds.
constexpr qint64 kRefreshMs = 30;

const QColor kGrey(0x80, 0x80, 0x80);
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kLight(0xE8, 0xFF, 0xFF);  // the light background 0xFFFFE8 (BGR)

struct GradeLook {
    const char* word;
    QColor colour;
    const char* left;
    const char* right;
};
// Indexed by the grade that GradeProject computes, from 0 (no faulty item) to 3 (the worst).
// Grades 0 and 1 share their word and right picture and differ in colour and left picture.
const GradeLook kGrades[4] = {
    {"优", Qt::black, "chk_11.png", "chk_32.png"},
    {"优", kGreen, "chk_22.png", "chk_32.png"},
    {"良", Qt::blue, "chk_21.png", "chk_31.png"},
    {"差", Qt::red, "chk_23.png", "chk_33.png"},
};

// The finding tree's table nodes: (caption, module code), a group when the code is
// empty; depth 1 under the root, 2 under a group.
struct ModuleNode {
    const char* caption;
    const char* code;
    int depth;
};
// The order counts: BuildFindingTree hangs a depth 2 entry under the last group before it, so JZBF
// goes under 分部分项 and ZYCL under 人材机. Findings of a module without an entry here get no row in the
// tree.
const ModuleNode kModules[] = {
    {"基本信息", "JBXX", 1},        {"费率设置", "FLSZ", 1},
    {"工程汇总", "GCHZ", 1},        {"其他项目", "QTXM", 1},
    {"零星工作项目", "LXGZ", 1},    {"分部分项", "", 1},
    {"建筑工程", "JZBF", 2},        {"机电设备及安装工程", "JDBF", 2},
    {"金属结构及安装工程", "JSBF", 2}, {"措施项目", "LSBF", 2},
    {"人材机", "", 1},              {"主要材料", "ZYCL", 2},
    {"人材机汇总", "RCJHZ", 2},     {"甲供材料", "JGCL", 2},
    {"甲供机械", "JGJX", 2},        {"混凝土砂浆配合比", "HNTSJPHB", 2},
    {"施工机械台班", "SGJXTB", 2},
};

// The check types that have at least one finding in the result list.
std::unordered_set<std::string> FaultyCheckTypes() {
    // A set, so ten findings of one check type mark that type once.
    std::unordered_set<std::string> faulty;
    if (g_CheckManager)
        for (const TResultLine& line : g_CheckManager->GetResults())
            if (line.Result) faulty.insert(line.Result->CheckType);
    return faulty;
}

std::vector<QString> Texts(int columns) { return std::vector<QString>(static_cast<size_t>(columns)); }

// Removes, children first, every grouping row ("0") left without children.
void PruneEmptyGroups(CheckTreeRow& row) {
    auto& kids = row.children;
    // Going down first lets a group whose modules have all been removed go in the same pass. With
    // no findings at all even the project row goes and the tree is empty.
    for (auto& k : kids) PruneEmptyGroups(*k);
    std::erase_if(kids, [](const std::unique_ptr<CheckTreeRow>& k) {
        return k->children.empty() && k->View(TfrmCheckResult::shuju) == QLatin1String("0");
    });
    // Removal shifts the later siblings, and the model builds its parent indexes from this number.
    for (size_t i = 0; i < kids.size(); ++i) kids[i]->index = static_cast<int>(i);
}

// The window's image list: 0 no findings, 1 findings, 2 pending, 3 a group.
std::vector<QIcon> MakeIcons() {
    std::vector<QIcon> icons;
    const QColor fills[4] = {QColor(0, 160, 70), QColor(220, 40, 40), QColor(150, 150, 150), QColor(230, 180, 60)};
    for (int i = 0; i < 4; ++i) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(fills[i].darker(140));
        p.setBrush(fills[i]);
        if (i == 3)
            p.drawRoundedRect(QRectF(1.5, 3.5, 13, 10), 2, 2);
        else
            p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        // The painter has to let go of the pixmap before the icon takes its copy.
        p.end();
        icons.emplace_back(pm);
    }
    return icons;
}

}  // namespace

// ---------------------------------------------------------------- construction

TfrmCheckResult::TfrmCheckResult(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), icons_(MakeIcons()) {
    setObjectName("frmCheckResult");
    setWindowTitle(QStringLiteral("检查"));
    // Closing therefore destroys the window, and the destructor takes its closing handler off the
    // list.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kDefaultSize);

    auto* top = new QWidget(this);
    top->setObjectName("pnlTop");
    top->setAutoFillBackground(true);
    QPalette pal = top->palette();
    pal.setColor(QPalette::Window, Qt::white);
    top->setPalette(pal);
    imgBanner = new QLabel(QStringLiteral("工程检查"), top);
    QFont banner = imgBanner->font();
    banner.setPointSize(16);
    banner.setBold(true);
    imgBanner->setFont(banner);
    imgLeft = new QLabel(top);
    imgLeft->setObjectName("imgLeft");
    imgLeft->setFixedSize(64, 64);
    imgRight = new QLabel(top);
    imgRight->setObjectName("imgRight");
    imgRight->setFixedSize(128, 64);
    lblResult = new QLabel(top);
    lblResult->setObjectName("lblResult");
    lblCheckTips = new QLabel(top);
    lblCheckTips->setObjectName("lblCheckTips");
    btn = new QPushButton(QStringLiteral("检查"), top);
    btn->setObjectName("btn");
    Pgsbar = new QProgressBar(top);
    Pgsbar->setObjectName("Pgsbar");
    Pgsbar->setTextVisible(false);
    Pgsbar->setStyleSheet("QProgressBar::chunk { background: #2e9b3c; }");
    auto* texts = new QVBoxLayout;
    texts->addWidget(imgBanner);
    texts->addWidget(lblResult);
    texts->addWidget(lblCheckTips);
    texts->addWidget(Pgsbar);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->addWidget(imgLeft);
    topLayout->addLayout(texts, 1);
    topLayout->addWidget(btn);
    topLayout->addWidget(imgRight);

    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    tsItems = new QWidget;
    tsDetail = new QWidget;
    Pages->addTab(tsItems, QStringLiteral("检查类目"));
    Pages->addTab(tsDetail, QStringLiteral("详细"));

    items_ = new CheckTreeModel({QStringLiteral("类型"), QString(), QStringLiteral("表达式"), QStringLiteral("名称"),
                                 QStringLiteral("描述"), QStringLiteral("修正"), QStringLiteral("结果")},
                                this);
    // The model asks back for every role but the text, so colours follow the row's state without
    // being stored in it.
    items_->SetStyle([this](const CheckTreeRow& r, int c, int role) { return ItemStyle(r, c, role); });
    IndexCheckList = new QTreeView(tsItems);
    IndexCheckList->setObjectName("IndexCheckList");
    IndexCheckList->setModel(items_);
    IndexCheckList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree's indentation goes with the first shown column.
    IndexCheckList->setTreePosition(TL_index);
    IndexCheckList->setColumnHidden(TL_CheckType, true);
    IndexCheckList->setColumnHidden(TL_Expression, true);
    IndexCheckList->setColumnWidth(TL_index, 110);
    IndexCheckList->setColumnWidth(TL_Name, 200);
    IndexCheckList->setColumnWidth(TL_Description, 380);
    IndexCheckList->setColumnWidth(TL_MustRepear, 60);
    (new QVBoxLayout(tsItems))->addWidget(IndexCheckList);

    cbb = new QComboBox(tsDetail);
    cbb->setObjectName("cbb");
    cbb->setEditable(false);
    cbb->setMinimumWidth(260);
    lblHint = new QLabel(QStringLiteral("双击能自动定位到错误(异常)位置"), tsDetail);
    lblHint->setStyleSheet("color: purple;");
    btnExport = new QPushButton(QStringLiteral("导出到Excel"), tsDetail);
    btnExport->setVisible(false);
    findings_ = new CheckTreeModel({QString(), QStringLiteral("项目名称"), QStringLiteral("类型"), QStringLiteral("行号"),
                                    QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("填报值"),
                                    QStringLiteral("计算值"), QStringLiteral("是否修正"), QStringLiteral("检查项"),
                                    QStringLiteral("模块")},
                                   this);
    findings_->SetStyle([this](const CheckTreeRow& r, int c, int role) { return FindingStyle(r, c, role); });
    CheckList = new QTreeView(tsDetail);
    CheckList->setObjectName("CheckList");
    CheckList->setModel(findings_);
    CheckList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Spares the view from measuring each row, which counts with many thousand findings.
    CheckList->setUniformRowHeights(true);
    CheckList->setTreePosition(XMMC);
    // Hidden columns still carry data: shuju tells a finding ("1") from a grouping row ("0"), and
    // module tells CheckListDblClick where to navigate.
    for (int c : {TableId, CheckName, MustRepear, shuju, module}) CheckList->setColumnHidden(c, true);
    CheckList->setColumnWidth(XMMC, 220);
    CheckList->setColumnWidth(Name, 220);
    btn1 = new QPushButton(QStringLiteral("预览"), tsDetail);
    btn1->setObjectName("btn1");
    BtnUpDate = new QPushButton(QStringLiteral("修正"), tsDetail);
    BtnUpDate->setObjectName("BtnUpDate");
    BtnCancel = new QPushButton(QStringLiteral("关闭"), tsDetail);
    BtnCancel->setObjectName("BtnCancel");
    auto* filter = new QHBoxLayout;
    filter->addWidget(cbb);
    filter->addWidget(lblHint);
    filter->addStretch(1);
    filter->addWidget(btnExport);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn1);
    buttons->addWidget(BtnUpDate);
    buttons->addWidget(BtnCancel);
    auto* detail = new QVBoxLayout(tsDetail);
    detail->addLayout(filter);
    detail->addWidget(CheckList, 1);
    detail->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addWidget(Pages, 1);

    // The action holds the enabled state of 修正; the button just triggers it and copies its state
    // through enabledChanged.
    Action1 = new QAction(QStringLiteral("修正"), this);
    Action1->setObjectName("Action1");
    Action1->setEnabled(false);
    // enabledChanged is not connected yet, so the button has to be disabled separately here.
    BtnUpDate->setEnabled(false);
    connect(BtnUpDate, &QPushButton::clicked, Action1, &QAction::trigger);
    // The actions that reach the checks, the model or the report run inside the guard.
    ConnectGuarded(Action1, &QAction::triggered, this, "Action1Execute", [this] { Action1Execute(); });
    // A change of state also shows the button, which ShowCheckWindow hides. It thus first appears
    // when a check has enabled the action.
    connect(Action1, &QAction::enabledChanged, this, [this](bool enabled) {
        BtnUpDate->setEnabled(enabled);
        BtnUpDate->setVisible(true);
    });
    ConnectGuarded(btn, &QPushButton::clicked, this, "btnClick", [this] { btnClick(); });
    ConnectGuarded(btn1, &QPushButton::clicked, this, "btn1Click", [this] { btn1Click(); });
    connect(BtnCancel, &QPushButton::clicked, this, &TfrmCheckResult::BtnCancelClick);
    ConnectGuarded(cbb, &QComboBox::currentIndexChanged, this, "cbbPropertiesEditValueChanged",
                   [this] { cbbPropertiesEditValueChanged(); });
    connect(IndexCheckList, &QTreeView::doubleClicked, this, &TfrmCheckResult::IndexCheckListDblClick);
    ConnectGuarded(CheckList, &QTreeView::doubleClicked, this, "CheckListDblClick",
                   [this](const QModelIndex& index) { CheckListDblClick(index); });
    // Without a report service there is nothing to preview.
    btn1->setEnabled(static_cast<bool>(Services().runCheckReport));

    closingHandler_ = AddChildClosingHandler([this](IChildD* closing) {
        // The document window goes: so does this window, before its database does.
        if (closing && closing == Child) delete this;
    });
}

// The handler captured this window, so it must be gone before the window's memory is.
TfrmCheckResult::~TfrmCheckResult() { RemoveChildClosingHandler(closingHandler_); }

void TfrmCheckResult::SetDocument(IChildD* child, TYQDataBase* data) {
    // The child is replaced even by null, while a null data keeps the database set before.
    Child = child;
    if (data) Data = data;
}

// ---------------------------------------------------------------- trees

void TfrmCheckResult::BuildItemList() {
    // Fills the item tree, the filter and itemOfRow_ from CheckRW and drops the state of an
    // earlier check. itemOfRow_ holds pointers obtained from CheckRW, so this must run again
    // whenever CheckRW is replaced.
    FaultCount = 0;
    grade_ = 0;
    itemOfRow_.clear();
    findings_->Reset(nullptr);
    {
        // Clearing and filling the filter would otherwise emit currentIndexChanged and rebuild the
        // finding tree from half-filled lists.
        const QSignalBlocker block(cbb);
        cbb->setEnabled(false);
        cbb->clear();
        // The blank first entry means no filter: its invalid data makes BuildFindingTree show all
        // check types, and GradeProject skips it.
        cbb->addItem(QString(), QVariant());
    }
    auto root = std::make_unique<CheckTreeRow>();
    auto texts = Texts(kItemColumns);
    texts[TL_index] = kProject;
    CheckTreeRow* project = root->Add(std::move(texts));
    if (CheckRW) {
        for (int i = 0; i < CheckRW->Count(); ++i) {
            const TCheckConfigItem* item = CheckRW->Items(i);
            // A null item is skipped for the tree, itemOfRow_ and the filter alike, which keeps
            // their positions in step.
            if (!item) continue;
            auto t = Texts(kItemColumns);
            t[TL_CheckType] = ToQString(item->CheckType);
            t[TL_Description] = ToQString(item->Description);
            t[TL_Expression] = ToQString(item->Expression);
            t[TL_Name] = ToQString(item->Name);
            t[TL_MustRepear] = item->MustRepear ? QStringLiteral("修正") : QStringLiteral("不修正");
            t[TL_JG] = kPending;
            project->Add(std::move(t));
            // Child number i of the project row belongs to itemOfRow_[i]; MarkItems relies on
            // this. The filter stores the same number as its data, because its own positions are
            // one higher after the blank entry.
            itemOfRow_.push_back(item);
            const QSignalBlocker block(cbb);
            cbb->addItem(ToQString(item->Name), QVariant::fromValue(static_cast<int>(itemOfRow_.size() - 1)));
        }
    }
    items_->Reset(std::move(root));
    // A model reset collapses the view, so the rows are expanded after each one.
    IndexCheckList->expandAll();
    BuildFindingTree();
}

void TfrmCheckResult::BuildFindingTree() {
    // With an item chosen in the filter, only the findings of its check type.
    const std::string* only = nullptr;
    // Rebuilds the whole finding tree from the manager's result list. The node of every module is
    // made first, each finding is hung under its module, and the nodes left empty are pruned.
    const QVariant chosen = cbb->currentData();
    if (chosen.isValid()) {
        const int i = chosen.toInt();
        // Points at the check type inside the configuration item; nothing is copied, so it is good
        // for this call alone.
        if (i >= 0 && i < static_cast<int>(itemOfRow_.size())) only = &itemOfRow_[static_cast<size_t>(i)]->CheckType;
    }

    auto top = std::make_unique<CheckTreeRow>();
    auto t = Texts(kFindingColumns);
    t[XMMC] = kProject;
    t[shuju] = QStringLiteral("0");
    CheckTreeRow* root = top->Add(std::move(t));
    std::unordered_map<std::string, CheckTreeRow*> byCode;
    // Starts at the project row, so an entry of depth 2 placed before any group would still have a
    // parent.
    CheckTreeRow* group = root;
    for (const ModuleNode& m : kModules) {
        auto texts = Texts(kFindingColumns);
        texts[XMMC] = QString::fromUtf8(m.caption);
        texts[shuju] = QStringLiteral("0");
        texts[module] = QString::fromUtf8(m.code);
        // A group has no code and is not entered in byCode, so findings are attached to module
        // nodes alone.
        if (!*m.code) {
            group = root->Add(std::move(texts));
            continue;
        }
        CheckTreeRow* node = (m.depth == 1 ? root : group)->Add(std::move(texts));
        byCode.emplace(m.code, node);
    }

    if (g_CheckManager) {
        for (const TResultLine& line : g_CheckManager->GetResults()) {
            const TCheckResult* r = line.Result.get();
            if (!r) continue;
            if (only && r->CheckType != *only) continue;
            const auto node = byCode.find(line.Module);
            if (node == byCode.end()) continue;
            auto f = Texts(kFindingColumns);
            f[shuju] = QStringLiteral("1");
            f[CheckName] = ToQString(r->CheckType);
            f[TableId] = ToQString(r->UID);
            // CheckListDblClick reads this text back as the row to go to, so it must stay a plain
            // number.
            f[RowId] = QString::number(r->RowNo);
            f[Code] = ToQString(r->Code);
            f[Name] = ToQString(r->Name);
            // Values as the grids show their field, with the digits that keep them
            // apart and their sign.
            const FindingValueTexts values = ShowFindingValues(r->CheckType, r->ReportedValue, r->ComputedValue);
            f[Value] = ToQString(values.reported);
            f[CalValue] = ToQString(values.computed);
            f[MustRepear] = r->MustRepear ? QStringLiteral("True") : QStringLiteral("False");
            f[module] = QString::fromUtf8(line.Module);
            node->second->Add(std::move(f));
        }
    }
    // Pruning changes rows without telling the model, so it has to come before the tree is handed
    // over.
    PruneEmptyGroups(*top);
    findings_->Reset(std::move(top));
    CheckList->expandAll();
}

void TfrmCheckResult::GradeProject() {
    // Grades by the share of check items without findings, not by the number of findings: an item
    // with one finding weighs as much as an item with a hundred. Needs the filter and itemOfRow_
    // as BuildItemList left them.
    const std::unordered_set<std::string> faulty = FaultyCheckTypes();
    const int n = static_cast<int>(itemOfRow_.size());
    FaultCount = 0;
    for (int i = 0; i < cbb->count(); ++i) {
        const QVariant ref = cbb->itemData(i);
        if (cbb->itemText(i).isEmpty() || !ref.isValid()) continue;
        const int item = ref.toInt();
        if (item >= 0 && item < n && faulty.contains(itemOfRow_[static_cast<size_t>(item)]->CheckType)) ++FaultCount;
    }
    int grade = 0;
    // A faulty item implies that n is above 0, so the division below is defined; with no items the
    // grade stays 0.
    if (FaultCount > 0) {
        const double x = static_cast<double>(n - FaultCount) * 100.0 / static_cast<double>(n);
        // The limits themselves belong to the worse grade. With 20 items, 3 faulty ones give 85
        // and grade 1, 4 give exactly 80 and grade 2, and 8 give exactly 60 and grade 3.
        grade = x > 80 ? 1 : x > 60 ? 2 : 3;
    }
    grade_ = grade;
    const GradeLook& look = kGrades[grade];
    ShowResultLines(QStringLiteral("你的工程检查状况为:") + QString::fromUtf8(look.word), look.colour,
                    QStringLiteral("检查完毕。总检查 %1 项，其中 %2 项有问题。").arg(n).arg(FaultCount), kGreen);
    // The last refresh may have left the bar short of its end.
    Pgsbar->setValue(Pgsbar->maximum());
    LoadGradePictures(grade);
    MarkItems(faulty, kNoFault);
}

void TfrmCheckResult::ShowUngraded(bool aborted) {
    // A grade of -1 stands for no grade, apart from 0, which is the best one. aborted tells a run
    // that threw from one that returned without running.
    grade_ = -1;
    FaultCount = 0;
    ShowResultLines(aborted ? QStringLiteral("检查中途出错，没有评定等级") : QStringLiteral("检查没有运行，没有评定等级"),
                    kRed,
                    aborted ? QStringLiteral("检查没有完成，只列出了出错前发现的问题。请排除错误后重新检查。")
                            : QStringLiteral("检查没有运行。请排除提示的问题后重新检查。"),
                    kRed);
    imgLeft->clear();
    imgRight->clear();
    // No bar of a run that did not take place, and no busy bar (a maximum of 0) of
    // one that stopped.
    if (!aborted || Pgsbar->maximum() <= 0) {
        Pgsbar->setRange(0, 100);
        Pgsbar->setValue(0);
    }
    // Items with findings from before the stop are still marked as faulty. The others go back to
    // pending, since an unfinished run does not show that they have no faults.
    MarkItems(FaultyCheckTypes(), kPending);
}

void TfrmCheckResult::ShowResultLines(const QString& result, const QColor& resultColour, const QString& tips,
                                      const QColor& tipsColour) {
    const auto show = [](QLabel* label, const QString& text, const QColor& colour) {
        label->setText(text);
        // The label's palette is copied and given back changed, so its other colours stay.
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    };
    show(lblResult, result, resultColour);
    show(lblCheckTips, tips, tipsColour);
}

void TfrmCheckResult::MarkItems(const std::unordered_set<std::string>& faulty, const QString& otherwise) {
    // Before BuildItemList has run there is no project row to mark.
    if (items_->Root().children.empty()) return;
    CheckTreeRow* project = items_->Root().children.front().get();
    // Bounded by both lists, so a row without its item, or an item without its row, is left out.
    // SetText redraws the whole row, which also takes the pending grey off its other columns.
    for (size_t i = 0; i < project->children.size() && i < itemOfRow_.size(); ++i)
        items_->SetText(project->children[i].get(), TL_JG,
                        faulty.contains(itemOfRow_[i]->CheckType) ? kFaults : otherwise);
}

void TfrmCheckResult::LoadGradePictures(int grade) {
    const GradeLook& look = kGrades[std::clamp(grade, 0, 3)];
    const fs::path folder = fs::path(g_AppPath) / "工程资源";
    std::error_code ec;
    // The error_code overloads report a missing or unreadable folder as false instead of throwing.
    // The labels then keep what they show, whereas a single missing file in an existing folder
    // leaves its label empty.
    if (!fs::is_directory(folder, ec)) return;
    const auto load = [&](QLabel* label, const char* file) {
        label->clear();
        const fs::path path = folder / file;
        if (fs::is_regular_file(path, ec)) label->setPixmap(QPixmap(QString::fromStdString(path.string())));
    };
    load(imgLeft, look.left);
    load(imgRight, look.right);
}

// ---------------------------------------------------------------- drawing

QVariant TfrmCheckResult::ItemStyle(const CheckTreeRow& row, int column, int role) const {
    // The project row is recognised by its place: its parent is the invisible root, which has no
    // parent itself.
    if (!row.parent || !row.parent->parent) {
        // The project row.
        if (role == Qt::DecorationRole && column == TL_index) return icons_[3];
        return {};
    }
    // The state is read from the 结果 text, so changing that cell through SetText is enough to
    // change colours, underline and icon.
    const QStringView result = row.View(TL_JG);
    const bool pending = result == kPending;
    switch (role) {
    case Qt::ForegroundRole:
        // A pending item is grey in every column; the other states colour the 结果 column alone.
        if (pending) return kGrey;
        if (column == TL_JG) return result == kNoFault ? kGreen : result == kFaults ? kRed : QVariant();
        return {};
    case Qt::FontRole:
        if (column == TL_JG && result == kFaults) {
            QFont f = IndexCheckList->font();
            // Underlined like a link, since a double click on this cell opens the findings.
            f.setUnderline(true);
            return f;
        }
        return {};
    case Qt::DecorationRole:
        if (column != TL_index) return {};
        if (pending) return icons_[2];
        if (result == kNoFault) return icons_[0];
        if (result == kFaults) return icons_[1];
        return icons_[3];
    default:
        return {};
    }
}

QVariant TfrmCheckResult::FindingStyle(const CheckTreeRow& row, int column, int role) const {
    // Findings get red text on the normal background, grouping rows the normal text on the light
    // one.
    const bool finding = row.View(shuju) == QLatin1String("1");
    switch (role) {
    case Qt::ForegroundRole:
        return finding ? QVariant(kRed) : QVariant();
    case Qt::BackgroundRole:
        return finding ? QVariant() : QVariant(kLight);
    case Qt::DecorationRole:
        return column == XMMC && !row.children.empty() ? QVariant(icons_[3]) : QVariant();
    default:
        return {};
    }
}

// ---------------------------------------------------------------- progress

TCheckProgressEvent TfrmCheckResult::ProgressHandler() {
    // The callback holds a plain pointer to this window and must not be called after the window is
    // gone.
    return [this](int pos, int max, const std::string& text) { OnProgress(pos, max, text); };
}

void TfrmCheckResult::StartProgress(const char* title) {
    ShowProgress(title, 100);
    // Forgets the step count and titles of the previous run before the first call of the new one
    // arrives. The 100 given to the shared state must equal the maximum passed to ShowProgress,
    // since the two are stepped together.
    progress_ = Progress{};
    progress_.shared.SetMaximum(100);
    // The timer must be running before OnProgress asks for its elapsed time.
    progress_.sinceRefresh.start();
    progress_.started = true;
}

void TfrmCheckResult::OnProgress(int pos, int max, const std::string& text) {
    // Each call counts as one step of the shared progress window. Calls that come faster than the
    // refresh interval are merely counted, and the newest position, maximum and text win, so a run
    // with very many calls is not slowed by painting.
    ++progress_.steps;
    progress_.pos = pos;
    progress_.max = max;
    if (progress_.text != text) progress_.text = text;
    if (progress_.sinceRefresh.elapsed() >= kRefreshMs) RefreshProgress();
}

void TfrmCheckResult::RefreshProgress() {
    progress_.sinceRefresh.restart();
    // Nothing was reported since the last refresh. A flush after a run without any report
    // therefore leaves the bar and the label as they were.
    if (progress_.steps == 0) return;
    if (progress_.text != progress_.shown) {  // each new title repaints the window
        SetProgressText(progress_.text);
        progress_.shown = progress_.text;
    }
    // k single steps, each wrapping to 0 at the maximum, end where one step up to
    // the maximum (which wraps) and then the remainder of the whole rounds end; one
    // step of k would stop at the maximum instead.
    int k = progress_.steps;
    progress_.steps = 0;
    ProgressState& bar = progress_.shared;
    const int max = bar.Maximum();
    // With a maximum of 100, the bar at 90 and 25 steps waiting, room is 10: the first step
    // reaches 100 and wraps to 0, and the remaining 15 leave the bar at 15. With 225 steps
    // waiting, 215 remain after the wrap, and the remainder by 100 is again 15.
    if (max > 0 && k >= max - bar.Position()) {
        const int room = max - bar.Position();
        StepProgress(room);
        bar.Step(room);
        k = (k - room) % max;
    }
    // After an exact wrap k is 0 and no second step is needed. Without a positive maximum there is
    // no wrapping, and the whole count is passed on.
    if (k > 0 || max <= 0) {
        StepProgress(k);
        // The shared state has to take the same steps as the progress window, or the next wrap is
        // computed from a wrong position.
        bar.Step(k);
    }
    // The window's own bar shows the run's real position, unlike the shared one, which goes round.
    // The maximum is set first because QProgressBar ignores a value outside its range.
    Pgsbar->setMaximum(progress_.max);
    Pgsbar->setValue(progress_.pos);
    const QString text = ToQString(progress_.text);
    if (lblResult->text() != text) lblResult->setText(text);
}

// Shows the steps and text that the refresh interval still held back. It has to run before
// CloseProgress, while there is a progress window to step.
void TfrmCheckResult::FlushProgress() { RefreshProgress(); }

// ---------------------------------------------------------------- handlers

void TfrmCheckResult::btnClick() {
    // Set for the whole run so that closeEvent refuses to close; closing would destroy the window
    // while this method still uses it.
    g_Busy = true;
    btn->setEnabled(false);
    Pages->setCurrentWidget(tsItems);
    // Both trees, the filter, the preview and 修正 lie on these pages, so none of them can be used
    // during the run.
    Pages->setEnabled(false);
    StartProgress("检查开始...");
    // The run starts with no findings: one that fails or returns before its rules
    // run (the data file not saved or copied, the rules missing) leaves the manager's
    // list as it was, and the earlier run's findings must not pass for its own in the
    // tree, the report or the 修正.
    if (g_CheckManager) g_CheckManager->GetResults().clear();
    // A failed run is reported through the guard once the window is usable again.
    std::exception_ptr failure;
    // Three outcomes are told apart: Check returned true, it returned false or there is no manager
    // (not run), or it threw (failure is set).
    bool ran = false;
    // Cleared before the run, so an earlier finished check cannot keep 修正 allowed if this one
    // fails.
    checked_ = false;
    try {
        if (g_CheckManager) ran = g_CheckManager->Check(Kind, Data, Child, ProgressHandler());
    } catch (...) {
        // Kept instead of handled here, so that the buttons, the pages and g_Busy are restored
        // before the error is reported.
        failure = std::current_exception();
    }
    FlushProgress();
    CloseProgress();
    Pages->setEnabled(true);
    btn->setEnabled(true);
    btn->setText(QStringLiteral("重新检查"));
    // Only a check that ran to its end is graded; one that could not run, or stopped
    // at an error, says so and unlocks no 修正. The window stays usable (and the
    // program no longer busy) whatever the findings' display raises.
    checked_ = ran && !failure;
    RunGuarded("BuildFindingTree", [&] {
        BuildFindingTree();
        if (checked_)
            GradeProject();
        else
            ShowUngraded(failure != nullptr);
    });
    // BuildItemList left the filter disabled; it opens with the first run, even a failed one,
    // whose findings so far can be filtered too.
    cbb->setEnabled(true);
    g_Busy = false;
    // Has to follow the setting of checked_, which it reads.
    Action1Update();
    if (failure) RunGuarded("btnClick", [&] { std::rethrow_exception(failure); });
}

void TfrmCheckResult::cbbPropertiesEditValueChanged() { BuildFindingTree(); }

void TfrmCheckResult::IndexCheckListDblClick(const QModelIndex& index) {
    const CheckTreeRow* row = items_->RowOf(index);
    // Reacts to a double click on the 结果 cell of an item with findings and to nothing else.
    if (!row || index.column() != TL_JG || row->View(TL_JG) != kFaults) return;
    Pages->setCurrentWidget(tsDetail);
    // Matches by the item's name, so of two items with the same name the first is chosen.
    const int entry = cbb->findText(row->Text(TL_Name), Qt::MatchExactly);
    // A changed entry rebuilds the finding tree through currentIndexChanged; an unchanged one is
    // already shown filtered.
    if (entry >= 0) cbb->setCurrentIndex(entry);
}

void TfrmCheckResult::CheckListDblClick(const QModelIndex& index) {
    const CheckTreeRow* row = findings_->RowOf(index);
    // Grouping rows have no place to go to, and without a document there is nothing to navigate.
    if (!row || row->View(shuju) != QLatin1String("1") || !Child) return;
    // A text that is not a number becomes row 0.
    const int32_t rowNo = ParseInt32(ToUtf8(row->Text(RowId))).value_or(0);
    Child->Navigate(ToUtf8(row->Text(module)), rowNo);
    // The document window's grid that now has the row focused: the main window's
    // focus widget.
    if (QWidget* main = FindMainWindow())
        if (auto* grid = qobject_cast<QAbstractItemView*>(main->focusWidget())) KeepRowClear(*this, *grid);
}

// Moves the check window so that the grid's current row can be read. The places are tried from the
// least to the most intrusive: where it is, below or above the row, beside the grid, at the
// screen's edge with the row scrolled away from it, and last with the window made smaller. All
// rectangles are in global screen coordinates.
void KeepRowClear(QWidget& window, QAbstractItemView& grid, QRect area) {
    const QModelIndex current = grid.currentIndex();
    if (!current.isValid() || !grid.isVisible()) return;
    // The grid's page may have been switched to just now: let it take its size.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Brings the row into the viewport first; the rectangles below are measured from its place
    // there.
    grid.scrollTo(current);
    // A given area is used as it is; a null one means the screen's available part, without
    // taskbars and the like.
    if (area.isNull()) {
        QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
        area = screen ? screen->availableGeometry() : QRect();
    }
    QWidget* viewport = grid.viewport();
    const QRect shown(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    // A function rather than a value, because each scrollTo moves the row and it has to be
    // measured again. It covers the full width of the viewport, so the window may not hide any
    // column.
    const auto rowRect = [&] {
        const QRect cell = grid.visualRect(current);
        const QRect row(QPoint(0, cell.top()), QPoint(viewport->width() - 1, cell.bottom()));
        return QRect(viewport->mapToGlobal(row.topLeft()), row.size());
    };
    // The row must be clear of the window and also lie wholly inside the grid's viewport.
    const auto readable = [&](const QRect& frame, const QRect& row) {
        return !frame.intersects(row) && shown.contains(row);
    };
    QRect frame = window.frameGeometry();
    if (readable(frame, rowRect())) return;
    // The frame's share of the window's height and width (title bar, borders).
    const QSize border = frame.size() - window.geometry().size();
    // A window wider than the screen is made to fit it first.
    if (frame.width() > area.width()) {
        // resize takes the size without the frame, so the border is subtracted: an area 1280 wide
        // and borders of 16 give 1264, unless the window's least width is larger.
        window.resize(std::max(area.width() - border.width(), window.minimumSizeHint().width()), window.height());
        frame = window.frameGeometry();
    }
    // Keeps the window's horizontal place as far as the area allows. With an area from 0 to 1919
    // and a frame 1000 wide, a left edge of 1200 becomes 920. The inner max keeps the upper limit
    // from falling below the lower one, which std::clamp does not allow, when the frame is wider
    // than the area.
    const int left = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const auto place = [&](int x, int y) { window.move(x, y); };
    const auto fitsVertically = [&](int top, int height) {
        // QRect's bottom is the last pixel inside, so the first one outside is bottom + 1; the
        // right edges below are counted alike.
        return top >= area.top() && top + height <= area.bottom() + 1;
    };

    // Below or above the row, where it is now.
    QRect row = rowRect();
    // A row ending at 500 and a frame 400 high put the window at 501, and its end at 901 fits an
    // area whose last pixel is 1079.
    if (fitsVertically(row.bottom() + 1, frame.height())) return place(left, row.bottom() + 1);
    if (fitsVertically(row.top() - frame.height(), frame.height())) return place(left, row.top() - frame.height());
    // Beside the grid.
    const int top = std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    if (shown.right() + 1 + frame.width() <= area.right() + 1) return place(shown.right() + 1, top);
    if (shown.left() - frame.width() >= area.left()) return place(shown.left() - frame.width(), top);
    // The window at the screen's bottom with the row scrolled to the grid's top, or at
    // the screen's top with the row at the grid's bottom.
    if (frame.height() <= area.height()) {
        // A window higher than the area is left to the last resort, since neither edge could hold
        // it.
        for (auto [hint, y] : {std::pair{QAbstractItemView::PositionAtTop, area.bottom() + 1 - frame.height()},
                               std::pair{QAbstractItemView::PositionAtBottom, area.top()}}) {
            grid.scrollTo(current, hint);
            // Tests the frame where it would stand, before anything is moved. The row is measured
            // again because a grid cannot scroll past its ends, so the first or last rows may not
            // reach the wanted edge.
            if (readable(QRect(QPoint(left, y), frame.size()), rowRect())) return place(left, y);
        }
    }
    // No place holds the whole window: it is made as tall as the room below the row at
    // the grid's top, or above the row at the grid's bottom, whichever is larger (never
    // below its least height).
    grid.scrollTo(current, QAbstractItemView::PositionAtTop);
    const QRect atTop = rowRect();
    // Pixels free under the row: a row ending at 300 in an area whose last pixel is 1079 leaves
    // 779.
    const int below = area.bottom() - atTop.bottom();
    grid.scrollTo(current, QAbstractItemView::PositionAtBottom);
    const QRect atBottom = rowRect();
    const int above = atBottom.top() - area.top();
    // The hint is without the frame while below and above are outer heights, so the border is
    // added here and taken off again for resize.
    const int least = window.minimumSizeHint().height() + border.height();
    const int height = std::max({std::max(below, above), least, 1});
    window.resize(window.width(), height - border.height());
    if (below >= above) {
        // Measuring the room above left the row at the grid's bottom, so it has to be scrolled
        // back.
        grid.scrollTo(current, QAbstractItemView::PositionAtTop);
        // If the least height exceeds the room, the window is moved up to stay on the area and may
        // cover the row: with 200 pixels below the row and a height of 300, it starts 100 pixels
        // higher than the row's end would ask.
        place(left, std::min(atTop.bottom() + 1, area.bottom() + 1 - height));
    } else {
        place(left, std::max(atBottom.top() - height, area.top()));
    }
}

namespace {

QMargins FrameOf(const QWidget& window) {
    // The frame's width on each side is the distance between the outer and the inner rectangle: an
    // outer left of 100 and an inner left of 108 give 8.
    const QRect frame = window.frameGeometry(), inner = window.geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

// The frame the window manager draws around a window: a shown window's own. One not
// yet shown has none yet; it is estimated, as Qt's dialogs do, from the program's
// shown windows, each side as wide as the widest of theirs. Where they show no frame
// on a side (none is shown, or the main window is maximised, which drops its
// borders and may thin its title bar), each side is taken to be at least 5 pixels
// and the title bar at least 35: a window a little smaller than it could be, rather
// than one that reaches past the area.
QMargins FrameEstimate(const QWidget& window) {
    if (window.isVisible()) return FrameOf(window);
    const auto widest = [](const QMargins& a, const QMargins& b) {
        return QMargins(std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
                        std::max(a.bottom(), b.bottom()));
    };
    QMargins frame;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != &window && other->isVisible() && !other->isMinimized()) frame = widest(frame, FrameOf(*other));
    // One side without a frame is enough to apply the least values, each side keeping the larger
    // number. Margins of 0, 30, 0, 0 become 5, 35, 5, 5, while 8, 31, 8, 8 have no empty side and
    // stay as they are.
    if (frame.left() <= 0 || frame.top() <= 0 || frame.right() <= 0 || frame.bottom() <= 0)
        frame = widest(frame, QMargins(5, 35, 5, 5));
    return frame;
}

}  // namespace

// Sizes and centres a window before it is first shown, counting in the frame it will get. size is
// the wanted inner size; a null area means the available part of the window's screen.
void PlaceNewWindow(QWidget& window, QSize size, QRect area) {
    if (area.isNull()) {
        QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        area = screen->availableGeometry();
    }
    const QMargins frame = FrameEstimate(window);
    const QSize room = area.size().shrunkBy(frame);
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    // The order matters: the size is first cut to the room and then raised to the least size, so
    // the least size wins on a very small screen.
    window.resize(size.boundedTo(room).expandedTo(least));
    // Read back from the window after resizing, as the size may differ from the wanted one. An
    // outer width of 1000 in an area 1920 wide from 0 puts the left edge at 460.
    const QSize outer = window.size().grownBy(frame);
    // Centred; a window larger than the area keeps its top left corner in it.
    window.move(std::max(area.left(), area.left() + (area.width() - outer.width()) / 2),
                std::max(area.top(), area.top() + (area.height() - outer.height()) / 2));
}

void TfrmCheckResult::btn1Click() {
    // The report reads the result list itself; only a stale copy of the tree's file
    // from an earlier version is removed.
    std::error_code ec;
    const fs::path stale = fs::path(g_WorkPath) / kReportFile;
    // Removal sits in a destructor so that it also happens when the report throws. The error_code
    // overloads keep the destructor from throwing then, which would end the program.
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code e;
            if (fs::exists(path, e)) fs::remove(path, e);
        }
    } cleanup{stale};
    if (const auto& run = Services().runCheckReport; run && Child) run(Child, Data);
}

void TfrmCheckResult::Action1Update() {
    // 修正 needs all four: the kind shown as 计算性检查, a check that ran to its end, a manager, and at
    // least one result. It has to be called again after any of these changes.
    Action1->setEnabled(Kind == 0 && checked_ && g_CheckManager && !g_CheckManager->GetResults().empty());
}

void TfrmCheckResult::Action1Execute() {
    // An enabled action means that Action1Update found a manager, which is why it is not tested
    // again below.
    if (!Action1->isEnabled()) return;
    StartProgress("修正开始...");
    // Four endings are told apart below: an error goes through the guard, a refusal shows its own
    // text, and otherwise ok chooses between the finished and the failed message.
    bool ok = false;
    std::exception_ptr failure;
    std::string refused;
    try {
        ok = g_CheckManager->Revise(Data, Child, ProgressHandler());
    } catch (const TReviseRefused& e) {
        refused = e.what();  // the project changed since the check: nothing written
    } catch (...) {
        failure = std::current_exception();
    }
    // Flushed and closed before any message, so the progress window does not stand beside it.
    FlushProgress();
    CloseProgress();
    if (failure)
        RunGuarded("Action1Execute", [&] { std::rethrow_exception(failure); });
    else if (!refused.empty())
        ShowInfo(refused, "提示");
    else
        ShowInfo(ok ? "修正完成，请重新检查!" : "修正出错!", "提示");
    Action1Update();
}

// Goes through closeEvent, so it has no effect while a check runs.
void TfrmCheckResult::BtnCancelClick() { close(); }

void TfrmCheckResult::closeEvent(QCloseEvent* event) {
    // btnClick is still on the stack while this is set, and an accepted close would delete the
    // window under it.
    if (g_Busy) {
        event->ignore();
        return;
    }
    event->accept();  // freed on close; g_CheckWindow lets go by itself
}

// ---------------------------------------------------------------- opening

void ShowCheckWindow(IChildD* child, TYQDataBase* data, int32_t kind) {
    // Closes the progress on each way out, the early return and an exception included.
    struct ProgressGuard {
        ~ProgressGuard() { CloseProgress(); }
    } guard;
    ShowProgress("初始化相应配置...", 100);
    StepProgress(1);
    ProcessPendingEvents();

    // Results and variables belong to the earlier check; with the list empty, Action1Update below
    // switches 修正 off in a reused window.
    if (g_CheckManager) g_CheckManager->GetResults().clear();
    if (g_CalculatorManager) g_CalculatorManager->GetVariables().clear();

    SelectRuleFolder(kind);
    // Without a configuration no window is opened, and one already open keeps its items.
    if (!FindCheckConfig()) return;

    // One window exists at a time. Another kind has other items, so its window is deleted and
    // built anew, while the same kind reuses the window with its items and place on the screen.
    if (!g_CheckWindow || g_CheckWindow->Kind != kind) {
        delete g_CheckWindow.data();
        auto* w = new TfrmCheckResult(FindMainWindow());
        g_CheckWindow = w;
        w->btn->setText(QStringLiteral("检查"));
        w->lblCheckTips->setText(QStringLiteral("还未做工程检查，请点击“检查”按钮"));
        w->lblResult->clear();
        // The configuration has to be loaded before BuildItemList, which reads the items from it.
        w->CheckRW = TCheckRW::LoadCheckConfig(g_CheckConfigFile);
        w->BuildItemList();
        // Grade 0 gives the pictures shown until a check has run.
        w->LoadGradePictures(0);
        PlaceNewWindow(*w, TfrmCheckResult::kDefaultSize);
    }
    TfrmCheckResult* w = g_CheckWindow;
    if (child) w->SetDocument(child, data);
    // Set before Action1Update, which allows 修正 for kind 0 alone.
    w->Kind = kind;
    w->setWindowTitle(kind == 1 ? QStringLiteral("规范性检查") : QStringLiteral("计算性检查"));
    // Kind 1 has no 修正, so the column saying whether an item is corrected has no use there.
    w->IndexCheckList->setColumnHidden(TfrmCheckResult::TL_MustRepear, kind == 1);
    w->Action1Update();
    // Has to follow Action1Update: if that switches the action off, the enabledChanged handler
    // shows the button again.
    w->BtnUpDate->setVisible(false);
    w->btnExport->setVisible(false);
    w->show();
    w->raise();
}

}  // namespace tovk
