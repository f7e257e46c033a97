#pragma once
// The project window's content: the navigation side panel, the main pages with
// their sub-pages, panels and splitters, the 28 grids with their buttons, and what
// shapes them (the layout files, the side, maintenance mode). It implements the
// window's interface IChildD: binding the grids to the project's tables, loading and
// saving them, the notes and fee choices, the name look-ups, navigation to a
// finding's row and the evaluation marks.
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/datacontrol.h"
#include "data/grid_store.h"
#include "data/ichild.h"
#include "shell/document/child_layout.h"
#include "shell/document/grid_defs.h"
#include "shell/document/main_window_link.h"
#include "shell/document/maintenance.h"
#include "shell/document/notes_editor.h"

class QComboBox;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTextEdit;
class QTreeWidget;

namespace tovk {

class DeflateStream;
class DeflatedPieceCache;

class GridModel;
class GridView;
class IniFile;
class TYQDataBase;
class UidIndex;

// The window is the one implementer of IChildD; reference counting does not govern
// its life (it is freed when it closes).
class TfrmChild : public QWidget, public IChildD {
    Q_OBJECT
public:
    explicit TfrmChild(QWidget* parent = nullptr);
    ~TfrmChild() override;

    // ---- the window's parts, by component name ----
    GridView* Grid(std::string_view name) const;
    GridStore* Store(std::string_view name) const;
    // The grid's binding control; nullptr before InitData.
    TDataControl* Control(std::string_view gridName) const;
    QTabWidget* CxPCMain() const { return main_; }
    QTreeWidget* VirTree() const { return tree_; }
    // The side panel holding the navigation tree ("SpDock").
    QWidget* SpDock() const { return dock_; }
    // The editors of the pages "招标说明" ("redtZMain") and "填表须知" ("redtTMain").
    TNotesEditor* TenderNotesEditor() const { return tenderNotes_; }
    TNotesEditor* FillNotesEditor() const { return fillNotes_; }
    TYQDataBase* Data() const { return db_.get(); }
    // The grid that last had the input focus; none after a change of the main page.
    GridView* CurrentGrid() const { return currentGrid_; }

    // ---- layout ----
    // Shapes columns, tabs, lower bill panels, fee choices and buttons for the side
    // and maintenance mode, from g_AppPath + "GridColumns.ini" and "Config.ini".
    void ApplyLayout();
    // Applies the grid's section of GridColumns.ini: order, captions, field keys (the
    // grid's control is bound anew), alignment, type, width, and visibility and lock
    // (every column visible and editable when all). No file: nothing changes.
    void ApplyGridColumns(GridView& grid, bool all, bool tenderSide);
    void ApplyGridColumns(GridView& grid, bool all, bool tenderSide, const IniFile& gridColumns);
    // Tab captions and visibility of a page control and of the page controls placed
    // directly on its pages.
    void ApplyTabSettings(QTabWidget& pages, const IniFile& config, bool tenderSide);
    void ApplyButtonSettings(const IniFile& config, bool tenderSide, bool maintenanceMode);
    // Which grids and editors take edits, from the generated-document flag and the
    // mode: a generated document (FormalFlag set) is editable only in maintenance
    // mode, except its basic information; otherwise the other-items, sporadic-work
    // and cost-summary grids are editable only in maintenance mode and the rest keep
    // their state. The row-lock rule still decides cell by cell in an editable grid.
    void ApplyEditingState();

    // ---- maintenance mode ----
    // The main window whose menu states follow the mode; may stay null.
    IMainWindow* MainWindow = nullptr;
    // The Alt+Up shortcut, made with the window.
    TMaintenanceHotKey* HotKey() const { return hotKey_; }
    // The window is closing: Alt+Up no longer reaches it.
    void RemoveHotKey() {
        delete hotKey_;
        hotKey_ = nullptr;
    }
    // After the mode was switched: the editing state, the main window's menus (every
    // item while on, the side's project state when off), then the layout of the mode.
    void MaintenanceSwitched();

    // After a cell of the basic-information grid was edited: the project name follows
    // the row with 引用号 "JBXX_GCSX_GCMC" (projectRenamed, which the caption follows).
    void DataViewjbxxEdited(TreeNode row, int column);
    // The main page changed: no current grid, and the navigation tree highlights the
    // page's node.
    void CxPCMainPageChanging();

    // ---- the window's interface ----
    int32_t QueryInterface(const Guid& iid, void** out) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // The database into its file, each top-level grid put into its table right before
    // the table is written; errors pass out.
    void SaveAll(const TProgressCallback& progress) override;
    // The same, the data file deflated by stream as it is written (the project's
    // save, which packs it next).
    void SaveAll(const TProgressCallback& progress, DeflateStream* stream);
    // The data file's pieces as the project's last save packed them, for the next
    // save's stream (DeflateStream).
    DeflatedPieceCache& DataFilePieces() { return *dataFilePieces_; }
    // Opens or creates the database (empty: g_TempPath + "ATemp.dat"), loads it,
    // creates the 28 controls and binds them to their grids. Run once.
    void InitData(const std::string& dataFile) override;
    // Every top-level grid refilled from its table.
    void LoadAll() override;
    // The rich texts of "填表须知" and "招标说明": plain text or RTF (notes the reader
    // refused: no text, and their stored bytes as RTF).
    TChildNotes GetFillingNotes(bool asText) override;
    TChildNotes GetTenderNotes(bool asText) override;
    // The current texts of the fee page's choices.
    std::string GetTaxArea() override;
    std::string GetProjectCategory() override;
    std::string GetProjectNature() override;
    std::string GetBidderName() override;
    std::string GetProjectName() override;
    int32_t Navigate(const std::string& tableCode, int32_t row) override;
    void MarkMainItemJZGC(const std::string& uid, bool flag) override;
    void MarkMainItemJDGC(const std::string& uid, bool flag) override;
    void MarkMainItemJSGC(const std::string& uid, bool flag) override;
    void MarkMainItemCSXM(const std::string& uid, bool flag) override;
    void MarkEvaluatedMaterial(const std::string& uid, bool flag) override;

signals:
    // The project name changed through the basic-information grid.
    void projectRenamed(const QString& name);

private:
    struct GridParts {
        const GridDef* def = nullptr;
        std::unique_ptr<GridStore> store;
        GridModel* model = nullptr;
        GridView* view = nullptr;
        std::unique_ptr<TDataControl> control;
        std::unique_ptr<UidIndex> marks;  // uid -> target row, for the mark operations
    };

    void BuildGrids();
    void BuildPages();
    QWidget* GridPage(const char* page, const char* grid, const char* panel);
    QWidget* BillPage(const char* page, const char* grid, const char* panel);
    QWidget* ButtonPanel(const char* panel, const char* grid);
    void RowCommand(const char* grid, GridCommand command);
    // count rows as the grid's 增加 makes them (AddRows of its control) when the
    // window shows the button and it is enabled: the new rows; none otherwise (the
    // grid adds no rows now).
    std::vector<TreeNode> AddRowsAsShown(std::string_view grid, int count);
    void ShowLowerPanel(const char* panel, bool show);
    std::string ContentOfLastRowNamed(std::string_view part) const;
    TChildNotes Notes(const TNotesEditor* editor, bool asText) const;
    std::string ChoiceText(const char* combo) const;
    void Mark(const char* grid, const std::string& uid, bool flag);

    std::map<std::string, GridParts, std::less<>> grids_;
    std::unique_ptr<TYQDataBase> db_;
    std::unique_ptr<DeflatedPieceCache> dataFilePieces_;
    QWidget* dock_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QTabWidget* main_ = nullptr;
    TNotesEditor* tenderNotes_ = nullptr;
    TNotesEditor* fillNotes_ = nullptr;
    GridView* currentGrid_ = nullptr;
    TMaintenanceHotKey* hotKey_ = nullptr;
};

}  // namespace tovk
