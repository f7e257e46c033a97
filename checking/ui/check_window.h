#pragma once
// TfrmCheckResult: the check window. It runs the calculation check (kind 0) or the
// conformity check (kind 1) of the open project, lists the configured check items
// with their outcome and a grade for the project, groups the findings by table,
// jumps from a finding to its row in the document window, previews the check report
// and, after a calculation check, starts the revise step. There is at most one
// window (g_CheckWindow); it stays on top of the main window and is not modal. It
// closes itself when its document window announces its closing.
#include <QPointer>
#include <QWidget>
#include <QElapsedTimer>
#include <QIcon>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "checking/check_config.h"
#include "checking/check_intf.h"
#include "data/progressstate.h"

class QAbstractItemView;
class QAction;
class QColor;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeView;

namespace tovk {

class CheckTreeModel;
struct CheckTreeRow;
class TYQDataBase;

// Opens the check window of kind for the document window (child, its database).
// Reuses the window of the same kind with its trees and grade; makes a new one for
// the other kind. A missing rule folder or configuration file is reported and
// nothing opens.
void ShowCheckWindow(IChildD* child, TYQDataBase* data, int32_t kind);

// Leaves the focused row of grid readable beside window (on top of the others) within
// area (null: the window's screen): the window goes below the row, else above it, else
// beside the grid; else the row is scrolled to the grid's top (bottom) with the window
// at the screen's bottom (top); else the window is made shorter and put below the row
// at the grid's top or above it at the grid's bottom. A window wider than the area is
// made narrower first. Nothing changes while the row is in sight and not covered.
void KeepRowClear(QWidget& window, QAbstractItemView& grid, QRect area = {});

// Gives a new window size (its own) where area (null: the window's screen's available
// area) holds it with its frame, else the largest size area holds (never below the
// window's least size), and centres its frame in area. The frame of a window not
// yet shown is estimated from the program's shown windows.
void PlaceNewWindow(QWidget& window, QSize size, QRect area = {});

class TfrmCheckResult;
extern QPointer<TfrmCheckResult> g_CheckWindow;

class TfrmCheckResult : public QWidget {
    Q_OBJECT
public:
    // Columns of the item tree, in display order.
    enum ItemColumn { TL_CheckType, TL_index, TL_Expression, TL_Name, TL_Description, TL_MustRepear, TL_JG,
                      kItemColumns };
    // Columns of the finding tree, in display order.
    enum FindingColumn { TableId, XMMC, CheckName, RowId, Code, Name, Value, CalValue, MustRepear, shuju, module,
                         kFindingColumns };

    // The window's own size, which a new window takes where the screen holds it.
    static constexpr QSize kDefaultSize{943, 616};

    explicit TfrmCheckResult(QWidget* parent = nullptr);
    ~TfrmCheckResult() override;

    // ---- parts, by component name ----
    QLabel* imgBanner;
    QLabel* imgLeft;
    QLabel* imgRight;
    QLabel* lblResult;
    QLabel* lblCheckTips;
    QPushButton* btn;
    QProgressBar* Pgsbar;
    QTabWidget* Pages;
    QWidget* tsItems;   // "检查类目"
    QWidget* tsDetail;  // "详细"
    QTreeView* IndexCheckList;
    QTreeView* CheckList;
    QComboBox* cbb;
    QLabel* lblHint;
    QPushButton* btn1;       // 预览 (the services' check report; disabled without one)
    QPushButton* BtnUpDate;  // 修正
    QPushButton* BtnCancel;  // 关闭
    QPushButton* btnExport;  // kept hidden
    QAction* Action1;

    CheckTreeModel& Items() const { return *items_; }
    CheckTreeModel& Findings() const { return *findings_; }

    int32_t Kind = -1;
    int32_t FaultCount = 0;
    TYQDataBase* Data = nullptr;
    IChildD* Child = nullptr;
    std::unique_ptr<TCheckRW> CheckRW;
    // 0 to 3 as last graded (0 before the first run); -1 after a check that did not
    // run or did not run to its end, which is not graded.
    int Grade() const { return grade_; }
    // Whether the last check of the window ran to its end (the 修正 needs one).
    bool Checked() const { return checked_; }

    // Lists the items of CheckRW (all "待检"), empties the findings, grade 0.
    void BuildItemList();
    // Rebuilds the finding tree from the result list and the filter.
    void BuildFindingTree();
    // Grades the project from the result list and marks every item's result.
    void GradeProject();
    // After a check that did not run (aborted false) or stopped at an error (aborted
    // true): no grade and no grade pictures, a red text saying so; the items keep
    // "待检" but for those with findings of this run (btnClick empties the result
    // list before it starts one).
    void ShowUngraded(bool aborted);
    // Shows the pictures of grade (0 to 3).
    void LoadGradePictures(int grade);
    // Follows the document window given to ShowCheckWindow.
    void SetDocument(IChildD* child, TYQDataBase* data);

    // The run's progress handler: counts every call, refreshes the shared progress
    // window, Pgsbar and lblResult at most every 30 ms and once more by Flush.
    // StartProgress shows the shared progress window with title and starts counting.
    TCheckProgressEvent ProgressHandler();
    void StartProgress(const char* title);
    void FlushProgress();

public slots:
    void btnClick();
    void cbbPropertiesEditValueChanged();
    void IndexCheckListDblClick(const QModelIndex& index);
    void CheckListDblClick(const QModelIndex& index);
    void btn1Click();
    void Action1Update();
    void Action1Execute();
    void BtnCancelClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Progress {
        QElapsedTimer sinceRefresh;
        bool started = false;
        int steps = 0;  // calls since the last refresh
        int pos = 0, max = 0;
        std::string text;
        std::string shown;  // the shared window's title as last set
        ProgressState shared;  // the shared window's bar as the steps leave it
    };
    void OnProgress(int pos, int max, const std::string& text);
    void RefreshProgress();
    // lblResult and lblCheckTips, each with its text in its colour.
    void ShowResultLines(const QString& result, const QColor& resultColour, const QString& tips,
                         const QColor& tipsColour);
    // Every item's result: "点击查看错误(异常)" where its check type is faulty, else
    // otherwise.
    void MarkItems(const std::unordered_set<std::string>& faulty, const QString& otherwise);
    QVariant ItemStyle(const CheckTreeRow& row, int column, int role) const;
    QVariant FindingStyle(const CheckTreeRow& row, int column, int role) const;

    CheckTreeModel* items_;
    CheckTreeModel* findings_;
    std::vector<const TCheckConfigItem*> itemOfRow_;  // per item row, in order
    std::vector<QIcon> icons_;
    Progress progress_;
    int grade_ = 0;
    bool checked_ = false;
    int32_t closingHandler_ = 0;
};

}  // namespace tovk
