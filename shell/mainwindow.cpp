#include "shell/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QDesktopServices>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <string>

#include "data/base/atomic_file.h"
#include "data/base/ini_file.h"
#include "data/base/number.h"
#include "data/archive.h"
#include "data/base/guid_util.h"
#include "data/database.h"
#include "data/gui/filedialogs.h"
#include "data/gui/prjattrdialog.h"
#include "data/routines.h"
#include "data/globals.h"
#include "data/gui/guard.h"
#include "data/gui/qtext.h"
#include "data/user_interaction.h"
#include "exchange_client/library_binding.h"
#include "exchange_interfaces/library_exports.h"
#include "checking/ui/check_window.h"
#include "checking/ui/set_evaluate.h"
#include "reports/data/report_base.h"
#include "reports/data/run_report.h"
#include "reports/disc/burn_dialog.h"
#include "reports/print/print_dialog.h"
#include "shell/aboutbox.h"
#include "shell/document/childform.h"
#include "shell/document/grid_view.h"
#include "shell/document/project_life.h"
#include "shell/settings/column_settings.h"
#include "shell/settings/menu_settings.h"
#include "shell/settings/tab_settings.h"
#include "shell/startup.h"
#include "shell/weblinks.h"

namespace tovk {

namespace {

using K = MainItem::Kind;
using P = MainItem::Place;

constexpr MainItem kMainItems[] = {
    {P::Menu, K::Submenu, "SpTFile", "", "文件", "", false, false},
    {P::Menu, K::Action, "TbxNew", "SpTFile", "新建", "Ctrl+N", true, false},
    {P::Menu, K::Action, "TbxOpen", "SpTFile", "打开", "Ctrl+O", true, false},
    {P::Menu, K::Action, "TbxSave", "SpTFile", "保存", "Ctrl+S", true, false},
    {P::Menu, K::Action, "TbxSaveF", "SpTFile", "保存标书", "", true, true},
    {P::Menu, K::Action, "TbxClose", "SpTFile", "关闭", "", true, false},
    {P::Menu, K::Separator, "", "SpTFile", "", "", false, false},
    {P::Menu, K::Action, "TBXBS", "SpTFile", "生成标书", "", false, false},
    {P::Menu, K::Action, "TbxExport", "SpTFile", "导出标书", "", false, false},
    {P::Menu, K::Action, "TbxImport", "SpTFile", "导入标书", "", false, false},
    {P::Menu, K::Separator, "", "SpTFile", "", "", false, false},
    {P::Menu, K::Action, "TbxMeunSet", "SpTFile", "菜单设置", "", false, false},
    {P::Menu, K::Action, "TbxFrmSet", "SpTFile", "插页设置", "", false, false},
    {P::Menu, K::Action, "TbxRowSet", "SpTFile", "列设置", "", false, false},
    {P::Menu, K::Action, "TbxStyle", "SpTFile", "风格设置", "", false, true},
    {P::Menu, K::Action, "TbxLock", "SpTFile", "修改单元锁定内容", "", false, true},
    {P::Menu, K::Separator, "", "SpTFile", "", "", false, false},
    {P::Menu, K::Action, "TbxExit", "SpTFile", "退出", "Ctrl+Q", true, false},
    {P::Menu, K::Submenu, "SpTBurn", "", "刻录", "", false, false},
    {P::Menu, K::Action, "TbxWrite", "SpTBurn", "刻录", "", true, false},
    {P::Menu, K::Submenu, "SpTReport", "", "报表", "", false, false},
    {P::Menu, K::Submenu, "SpTBXSubmenuItem1", "SpTReport", "招标报表", "", false, false},
    {P::Menu, K::Submenu, "SpTBXSubmenuItem2", "SpTReport", "投标报表", "", false, false},
    {P::Menu, K::Submenu, "SpTWindow", "", "窗口", "", false, false},
    {P::Menu, K::Action, "Tbxcascade", "SpTWindow", "层叠窗口", "", false, false},
    {P::Menu, K::Action, "TbxHorizontal", "SpTWindow", "水平排列", "", false, false},
    {P::Menu, K::Action, "TbxVertical", "SpTWindow", "垂直排列", "", false, false},
    {P::Menu, K::Submenu, "SpTHelp", "", "帮助", "", false, false},
    {P::Menu, K::Action, "TbxHelp", "SpTHelp", "帮助", "F1", false, false},
    {P::Menu, K::Action, "TbxHomePage", "SpTHelp", "公司主页", "Ctrl+H", false, false},
    {P::Menu, K::Action, "TbxUpdate", "SpTHelp", "检查更新", "", false, false},
    {P::Menu, K::Separator, "", "SpTHelp", "", "", false, false},
    {P::Menu, K::Action, "bx6", "SpTHelp", "关于", "Ctrl+A", false, false},
    {P::Toolbar, K::Action, "TspNew", "", "新建", "", true, false},
    {P::Toolbar, K::Action, "TspOpen", "", "打开", "", true, false},
    {P::Toolbar, K::Action, "TspSave", "", "保存", "", true, false},
    {P::Toolbar, K::Action, "TspColse", "", "关闭", "", true, false},
    {P::Toolbar, K::Separator, "TBSeparatorItem1", "", "", "", false, false},
    {P::Toolbar, K::Action, "TspImport", "", "导入组价文件", "", true, false},
    {P::Toolbar, K::Action, "TspExport", "", "导出招标清单", "", true, false},
    {P::Toolbar, K::Action, "TspSetPS", "", "设置评审", "", true, false},
    {P::Toolbar, K::Separator, "TBSeparatorItem2", "", "", "", false, false},
    {P::Toolbar, K::Action, "TspCalCheck", "", "计算性检查", "", true, false},
    {P::Toolbar, K::Action, "TspCheck", "", "规范性检查", "", true, false},
    {P::Toolbar, K::Action, "TspReport", "", "报表打印", "", true, false},
    {P::Toolbar, K::Separator, "TBSeparatorItem3", "", "", "", false, false},
    {P::Toolbar, K::Action, "TspKL", "", "刻录", "", true, false},
    {P::Toolbar, K::Action, "TspDH", "", "项目导航栏", "", false, false},
    {P::Toolbar, K::Separator, "TBSeparatorItem4", "", "", "", false, false},
    {P::Toolbar, K::Action, "TspExit", "", "退出", "", true, false},
};

// The items the check's lock (mode 3) disables.
constexpr const char* kLockedWhileChecking[] = {"TspSave", "TspImport", "TspCalCheck", "TspCheck", "TbxExport",
                                                "TbxSave"};

// Menu-state sections of MenuSet.ini.
constexpr std::string_view kTenderInitial = "Zb_initialize";
constexpr std::string_view kTenderOpen = "Zb_New";
constexpr std::string_view kBidInitial = "Tb_initialize";
constexpr std::string_view kBidOpen = "tb_new";

void MakeAllVisibleAndEnabled(const QList<QAction*>& actions) {
    for (QAction* a : actions) {
        a->setVisible(true);
        a->setEnabled(true);
        if (QMenu* m = a->menu()) MakeAllVisibleAndEnabled(m->actions());
    }
}

// Arranges the document windows side by side: as rows across the whole width
// (horizontal) or as columns over the whole height (vertical).
void TileSubWindows(QMdiArea* area, bool horizontal) {
    const QList<QMdiSubWindow*> windows = area->subWindowList();
    if (windows.isEmpty()) return;
    const QRect r = area->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        w->showNormal();
        if (horizontal)
            w->setGeometry(0, r.height() * i / n, r.width(), r.height() * (i + 1) / n - r.height() * i / n);
        else
            w->setGeometry(r.width() * i / n, 0, r.width() * (i + 1) / n - r.width() * i / n, r.height());
    }
}

// Whether path names a file inside folder (after resolving "..", links and the
// like as far as they exist).
bool IsInsideFolder(const std::filesystem::path& path, const std::string& folder) {
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    std::filesystem::path dir(folder);
    if (!dir.has_filename()) dir = dir.parent_path();  // "folder/"
    dir = std::filesystem::weakly_canonical(dir, ec);
    if (ec) return false;
    const std::filesystem::path inner = file.lexically_relative(dir);
    return !inner.empty() && inner != "." && *inner.begin() != "..";
}

// The MDI frame of the project window: its close runs the window's close query and,
// when that agrees, the end of the project.
class TChildSubWindow : public QMdiSubWindow {
public:
    explicit TChildSubWindow(TfrmChild* child) : child_(child) {
        setAttribute(Qt::WA_DeleteOnClose);
        setWidget(child);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        bool agreed = false;
        RunGuarded([&] { agreed = ProjectCloseQuery(*child_); });
        if (!agreed) {
            event->ignore();
            return;
        }
        RunGuarded([&] { ProjectClosed(*child_); });
        QMdiSubWindow::closeEvent(event);
    }

private:
    TfrmChild* child_;
};

}  // namespace

std::span<const MainItem> MainItems() { return kMainItems; }

GridColumnsInfo DescribeGridColumns(const GridView& grid) {
    const GridStore& store = grid.Store();
    GridColumnsInfo info;
    info.grid = std::string(store.Name());
    for (int p = 0; p < store.ColumnCount(); ++p) {
        const GridColumn& c = store.Column(p);
        const int view = grid.Model().ViewColumn(p);
        const int width = grid.isColumnHidden(view) ? c.width : grid.columnWidth(view);
        info.columns.push_back({c.name, c.caption, width});
    }
    info.defaultRowHeight = grid.DefaultRowHeight();
    return info;
}

void TMdiArea::SetBackPicture(const QPixmap& picture) {
    backPicture_ = picture;
    viewport()->update();
}

void TMdiArea::paintEvent(QPaintEvent* event) {
    QMdiArea::paintEvent(event);
    if (backPicture_.isNull()) return;
    QPainter painter(viewport());
    const QSize area = viewport()->size();
    painter.drawPixmap((area.width() - backPicture_.width()) / 2, (area.height() - backPicture_.height()) / 2,
                       backPicture_);
}

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    LoadSettings();
    setWindowTitle(ToQString(AppTitle()));
    mdiArea = new TMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea);
    menuBar()->setObjectName(QStringLiteral("stbMenu"));
    stbTopMenu = addToolBar(QStringLiteral("stbTopMenu"));
    stbTopMenu->setObjectName(QStringLiteral("stbTopMenu"));
    stbTopMenu->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    stbTopMenu->setIconSize(QSize(32, 32));
    stbTopMenu->setMovable(false);
    BuildItems();
    actAbout = Item("bx6");

    // Four panels; the program writes panel 2 (the project file) and panel 3 (the side).
    statusBar()->setObjectName(QStringLiteral("SBState"));
    const int widths[4] = {250, 150, 750, 150};
    for (int i = 0; i < 4; ++i) {
        SBState[i] = new QLabel(statusBar());
        SBState[i]->setObjectName(QStringLiteral("SBStatePanel%1").arg(i));
        SBState[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(SBState[i], i == 2 ? 1 : 0);
    }
    SBState[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    ApplyMenuState(0, g_SetInfo.TenderSide ? 0 : 1);
    const std::filesystem::path back = std::filesystem::path(g_AppPath) / "工程资源" / "backpic.bmp";
    if (std::filesystem::exists(back)) mdiArea->SetBackPicture(QPixmap(ToQString(back.string())));
    if (QAction* import = Item("TspImport"))
        import->setText(g_SetInfo.TenderSide ? QStringLiteral("导入招标清单") : QStringLiteral("导入组价文件"));
    if (!g_SetInfo.TenderSide) NewestTenderFile = FindNewestTenderFile();
    ConnectCommands();
    onReport = [this](const std::string& name, bool tenderReport) {
        TfrmChild* child = ActiveChild();
        if (!child) return;
        child->SaveAll(nullptr);
        TPrintReport report = TPrintReport::Create(child, child->Data());
        if (tenderReport)
            report.RunTenderReport(name, 0, -1);
        else
            report.RunBidReport(name, 0, -1);
    };
    resize(1024, 700);
}

void TfrmMain::BuildItems() {
    for (const MainItem& item : kMainItems) {
        const QString name = QString::fromUtf8(item.name);
        QAction* action = nullptr;
        if (item.place == P::Toolbar) {
            action = item.kind == K::Separator ? stbTopMenu->addSeparator() : stbTopMenu->addAction(QString());
        } else {
            QMenu* parentMenu = *item.parent ? Submenu(item.parent) : nullptr;
            if (item.kind == K::Submenu) {
                QMenu* menu = parentMenu ? parentMenu->addMenu(QString()) : menuBar()->addMenu(QString());
                menu->setObjectName(name);
                action = menu->menuAction();
            } else if (item.kind == K::Separator) {
                action = parentMenu->addSeparator();
            } else {
                action = parentMenu->addAction(QString());
            }
        }
        action->setObjectName(name);
        action->setText(QString::fromUtf8(item.caption));
        // A toolbar command shows its picture of the program folder above its caption.
        if (item.place == P::Toolbar && item.kind == K::Action) {
            const QString picture = ToQString(g_AppPath + "工程资源/" + item.name + ".png");
            if (QFileInfo::exists(picture)) action->setIcon(QIcon(picture));
        }
        if (*item.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
        if (item.hidden) action->setVisible(false);
    }
}

QAction* TfrmMain::Item(std::string_view name) const {
    const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (QAction* a : findChildren<QAction*>(n)) return a;
    if (QMenu* m = Submenu(name)) return m->menuAction();
    return nullptr;
}

QMenu* TfrmMain::Submenu(std::string_view name) const {
    return findChild<QMenu*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

void TfrmMain::ApplyItemState(QAction* action, const IniFile& ini, std::string_view section) {
    const std::string name = action->objectName().toStdString();
    if (name.empty()) return;
    if (auto caption = ini.Find("_Caption", name + "Caption")) action->setText(ToQString(*caption));
    action->setVisible(ini.ReadBool(section, name + "Visible", false));
    action->setEnabled(ini.ReadBool(section, name + "Enabled", false));
}

void TfrmMain::ApplyToMenu(QMenu* menu, const IniFile& ini, std::string_view section) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        ApplyItemState(a, ini, section);
        if (QMenu* sub = a->menu()) ApplyToMenu(sub, ini, section);
    }
}

void TfrmMain::ApplyMenuState(int wParam, int lParam) {
    if (lParam == 3) {
        for (const char* name : kLockedWhileChecking)
            if (QAction* a = Item(name)) a->setEnabled(false);
        return;
    }
    std::string_view section;
    bool rebuild = false;
    const bool initial = wParam == 0 || wParam == 2;
    if (lParam == 0 && initial) {
        section = kTenderInitial;
    } else if (lParam == 0 && wParam == 1) {
        section = kTenderOpen;
        rebuild = true;
    } else if (lParam == 1 && initial) {
        section = kBidInitial;
    } else if (lParam == 1 && wParam == 1) {
        section = kBidOpen;
        rebuild = true;
    } else if (lParam == 2) {
        rebuild = true;
    }
    RebuildReportMenus(rebuild);
    if (section.empty()) {
        MakeAllVisibleAndEnabled(menuBar()->actions());
        MakeAllVisibleAndEnabled(stbTopMenu->actions());
        return;
    }
    const IniFile ini(std::filesystem::path(g_AppPath) / "MenuSet.ini");
    for (QAction* top : menuBar()->actions()) {
        if (top->isSeparator()) continue;
        ApplyItemState(top, ini, section);
        if (QMenu* m = top->menu()) ApplyToMenu(m, ini, section);
    }
    for (QAction* a : stbTopMenu->actions()) ApplyItemState(a, ini, section);
}

void TfrmMain::RebuildReportMenus(bool projectOpen) {
    if (!projectOpen || mdiArea->subWindowList().isEmpty()) return;
    if (g_SetInfo.TenderSide) BuildReportMenu(Submenu("SpTBXSubmenuItem1"), true);
    BuildReportMenu(Submenu("SpTBXSubmenuItem2"), false);
}

void TfrmMain::BuildReportMenu(QMenu* submenu, bool tenderReports) {
    submenu->clear();
    const std::string folder = g_AppPath + std::string(tenderReports ? kTenderReportFolder : kBidReportFolder);
    for (const std::string& name : ListReportTemplates(folder)) {
        QAction* a = submenu->addAction(ToQString(name));
        connect(a, &QAction::triggered, this, [this, name, tenderReports] {
            RunGuarded([&] {
                if (onReport) onReport(name, tenderReports);
            });
        });
    }
}

void TfrmMain::SetStatusFile(const QString& path) {
    SBState[3]->setText(QStringLiteral("当前状态：") +
                        (g_SetInfo.TenderSide ? QStringLiteral("【招标】") : QStringLiteral("【投标】")));
    SBState[2]->setText(path);
}

void TfrmMain::ConnectCommands() {
    auto on = [this](const char* name, std::function<void()> command) {
        QAction* a = Item(name);
        bool blocked = false;
        for (const MainItem& item : kMainItems)
            if (std::string_view(item.name) == name) blocked = item.busyBlocked;
        connect(a, &QAction::triggered, this, [command = std::move(command), blocked] {
            if (blocked && g_Busy) return;
            RunGuarded(command);
        });
    };
    on("TbxNew", [this] { TbxNewClick(); });
    on("TspNew", [this] { TbxNewClick(); });
    on("TbxSave", [this] { TbxSaveClick(); });
    on("TbxSaveF", [this] { TbxSaveClick(); });
    on("TspSave", [this] { TbxSaveClick(); });
    on("TbxOpen", [this] { TbxOpenClick(); });
    on("TspOpen", [this] { TbxOpenClick(); });
    on("TbxClose", [this] { TbxCloseClick(); });
    on("TbxImport", [this] { TbxImportClick(); });
    on("TbxExport", [this] { TbxExportClick(); });
    on("TBXBS", [this] { TBXBSClick(); });
    on("TspCalCheck", [this] { RunCheckCommand(0); });
    on("TspCheck", [this] { RunCheckCommand(1); });
    on("TspSetPS", [this] { TspSetPSClick(); });
    on("TspImport", [this] { TspImportClick(); });
    on("TspExport", [this] { TspExportClick(); });
    on("TspDH", [this] { TspDHClick(); });
    on("TspReport", [this] { TspReportClick(); });
    on("TbxWrite", [this] { TbxWriteClick(); });
    on("TspKL", [this] { TbxWriteClick(); });
    on("TbxMeunSet", [this] { TbxMeunSetClick(); });
    on("TbxFrmSet", [this] { TbxFrmSetClick(); });
    on("TbxRowSet", [this] { TbxRowSetClick(); });
    on("TspColse", [this] { TbxCloseClick(); });
    on("TbxExit", [this] { close(); });
    on("TspExit", [this] { close(); });
    on("Tbxcascade", [this] { mdiArea->cascadeSubWindows(); });
    on("TbxHorizontal", [this] { TileSubWindows(mdiArea, true); });
    on("TbxVertical", [this] { TileSubWindows(mdiArea, false); });
    on("TbxHelp", [] {
        // The help file opens with the system's handler for it; none ships today.
        QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(g_AppPath + "help.chm")));
    });
    on("bx6", [] { ShowAboutBox(); });
    on("TbxHomePage", [] {
        const IniFile config(std::filesystem::path(g_AppPath) / "Config.ini");
        OpenWebAddress(ToQString(config.ReadString("Web", "HomePage", "")));
    });
    on("TbxUpdate", [] {
        const IniFile config(std::filesystem::path(g_AppPath) / "Config.ini");
        OpenWebAddress(ToQString(config.ReadString("Web", "Download", "")));
    });
}

TfrmChild* TfrmMain::ActiveChild() const {
    for (QMdiSubWindow* sub : mdiArea->subWindowList())
        if (auto* child = qobject_cast<TfrmChild*>(sub->widget())) return child;
    return nullptr;
}

void TfrmMain::AddChild(std::unique_ptr<TfrmChild> child) {
    auto* sub = new TChildSubWindow(child.release());
    mdiArea->addSubWindow(sub);
    sub->showMaximized();
}

void TfrmMain::TbxNewClick() {
    if (!g_SetInfo.TenderSide) return;
    if (ActiveChild()) {
        ShowInfo("只能对一个工程进行操作！", "提示");
        return;
    }
    ProcessPendingEvents();
    g_PrjAttri = TPrjAttri{};
    if (!ShowPrjAttrDialog(g_PrjAttri)) return;
    auto child = NewOrOpenProject(this, "");
    if (!child) return;
    AddChild(std::move(child));
    ApplyMenuState(1, 0);
    SetStatusFile(ToQString(SideFolder() + g_PrjAttri.ProjectName + ".SL"));
}

void TfrmMain::TbxSaveClick() {
    struct WaitCursor {
        WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    } wait;
    QElapsedTimer timer;
    timer.start();
    TfrmChild* child = ActiveChild();
    if (!child) return;
    const std::string name = CleanFileName(g_PrjAttri.ProjectName);
    if (name.empty()) {
        ShowInfo(kBadProjectNameText, "提示");
        return;
    }
    const std::string archive = g_WorkPath + "ATemp.vip";
    if (!SaveProject(*child) || !std::filesystem::exists(archive)) return;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(SideFolder()), ec);
    if (!CopyFileAtomic(archive, SideFolder() + name + ".SL")) {
        ShowInfo("工程保存失败！", "提示");
        return;
    }
    std::filesystem::remove(std::filesystem::path(archive), ec);
    ShowInfo("工程保存成功！耗时:" + FormatNumber(static_cast<double>(timer.elapsed()) / 1000.0), "提示");
}

bool TfrmMain::OpenUnpacked(const std::string& archive, int lParam, bool* windowMade) {
    if (windowMade) *windowMade = false;
    g_PrjAttri = TPrjAttri{};
    DeleteFolderTree(g_TempPath);
    if (!UnpackProject(archive, g_TempPath, "")) {
        ShowInfo("打开工程失败！", "提示");
        return false;
    }
    const std::string attr = g_TempPath + "ATemp.arr";
    if (!std::filesystem::exists(attr) || !ReadProjectAttributes(attr)) return false;
    auto child = NewOrOpenProject(this, g_TempPath + "ATemp.dat");
    if (child) {
        AddChild(std::move(child));
        ApplyMenuState(1, lParam);
        if (windowMade) *windowMade = true;
    }
    return true;
}

void TfrmMain::TbxOpenClick() {
    if (ActiveChild()) {
        ShowInfo("只能对一个工程进行操作！", "提示");
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(SideFolder()), ec);
    const QString chosen = GetOpenFileName(this, QStringLiteral("打开"), ToQString(SideFolder()),
                                           QStringLiteral("*.SL (*.SL)"));
    if (!chosen.isEmpty()) {
        // The work folder gets a copy of the file, which is opened from there. A file
        // chosen inside the work folder would go with the folder's old contents, so
        // it is first copied out of it.
        namespace fs = std::filesystem;
        const fs::path source = ToUtf8(chosen);
        fs::path rescued;
        bool ok = true;
        if (IsInsideFolder(source, g_WorkPath)) {
            rescued = fs::temp_directory_path(ec) / ("tovk-open-" + std::to_string(::getpid()) + ".SL");
            ok = !ec && CopyFileAtomic(source, rescued);
        }
        if (ok) {
            DeleteFolderTree(g_WorkPath);
            fs::create_directories(fs::path(g_WorkPath), ec);
        }
        const std::string copy = g_WorkPath + source.filename().string();
        ok = ok && CopyFileAtomic(rescued.empty() ? source : rescued, copy);
        if (!rescued.empty()) fs::remove(rescued, ec);
        if (!ok)
            ShowInfo("打开工程失败！", "提示");
        else
            OpenUnpacked(copy, g_SetInfo.TenderSide ? 0 : 1);
    }
    SetStatusFile(chosen);
}

bool TfrmMain::OpenProjectFile(const std::string& path) {
    if (path.empty()) return false;
    if (!OpenUnpacked(path, 1)) return false;
    SetStatusFile(ToQString(path));
    return true;
}

void TfrmMain::RunCheckCommand(int kind) {
    TfrmChild* child = ActiveChild();
    if (!child) {
        ShowInfo("请首先打开工程项目，才能进行检查!", "提示");
        return;
    }
    struct ProgressScope {
        ProgressScope() { ShowProgress("初始化相应配置...", 100); }
        ~ProgressScope() { CloseProgress(); }
    } progress;
    StepProgress(1);
    StepProgress(1);
    ShowCheckWindow(child, child->Data(), kind);
}

void TfrmMain::TspSetPSClick() {
    TfrmChild* child = ActiveChild();
    if (!child) {
        ShowInfo("请首先打开工程项目，才能进行详细评审设置", "提示");
        return;
    }
    child->SaveAll(nullptr);
    ShowSetEvaluate(child->Data(), child);
}

void TfrmMain::TspImportClick() {
    TfrmChild* child = ActiveChild();
    if (!child) return;
    const bool tender = g_SetInfo.TenderSide;
    QString chosen = GetOpenFileName(this, QStringLiteral("打开"), QString(),
                                     tender ? QStringLiteral("招标文件 (*.招标清单)")
                                            : QStringLiteral("投标文件 (*.组价文件)"));
    if (chosen.isEmpty()) return;
    std::string file = ToUtf8(chosen);
    // A name typed without an extension takes the side's default one.
    if (std::filesystem::path(file).extension().empty()) file += tender ? ".招标文件" : ".投标文件";
    if (!std::filesystem::exists(std::filesystem::path(file))) {
        ShowInfo("文件不存在,不能导入!", "提示");
        return;
    }
    if (!std::filesystem::exists(std::filesystem::path(g_AppPath + std::string(kLibraryFileName)))) return;
    ProcessPendingEvents();
    child->SaveAll(nullptr);
    if (TImportXML::Import(*child->Data(), file)) {
        child->LoadAll();
        ShowInfo("导入成功!", "提示");
    } else {
        ShowInfo("导入失败!", "提示");
    }
}

void TfrmMain::TspExportClick() {
    TfrmChild* child = ActiveChild();
    if (!child) return;
    const bool tender = g_SetInfo.TenderSide;
    const char* extension = tender ? ".投标文件" : ".招标文件";
    QString proposed;
    if (!tender) {
        // The bidding side proposes the project name as the file name.
        const std::string name = CleanFileName(g_PrjAttri.ProjectName);
        if (name.empty()) {
            ShowInfo(kBadProjectNameText, "提示");
            return;
        }
        proposed = ToQString(name + extension);
    }
    const QString chosen = GetSaveFileName(this, QStringLiteral("保存"), proposed,
                                           tender ? QStringLiteral("投标文件 (*.投标文件)")
                                                  : QStringLiteral("招标文件 (*.招标文件)"),
                                           nullptr, false);
    if (chosen.isEmpty()) return;
    std::string file = ToUtf8(chosen);
    if (std::filesystem::path(file).extension().empty()) file += extension;
    if (std::filesystem::exists(std::filesystem::path(file))) {
        if (AskOkCancel("文件已存在，是否覆盖 [" + file + "] 文件？", "提示") != MessageResult::Ok) return;
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(file), ec);
    }
    ProcessPendingEvents();
    child->SaveAll(nullptr);
    // Success is reported only once the library has written the file.
    if (TExportXML::Export(*child->Data(), file))
        ShowInfo("导出成功！", "提示");
    else
        ShowInfo("导出失败!", "提示");
}

void TfrmMain::TspReportClick() {
    TfrmChild* child = ActiveChild();
    if (!child) return;
    child->SaveAll(nullptr);
    TPrintReportDialog dialog(child, child->Data());
    dialog.exec();
}

void TfrmMain::TbxWriteClick() {
    TfrmChild* child = ActiveChild();
    if (!child) return;
    const std::string attrFile = g_TempPath + "ATemp.arr";
    // Only a generated document is burned: on the tendering side its label is set,
    // on the bidding side it is the bid's GUID.
    const std::string label = ReadFormalFileLabel(attrFile);
    Guid guid;
    const bool generated = g_SetInfo.TenderSide ? !label.empty() : TryStringToGuid(label, guid);
    if (!generated) {
        ShowWarning("请检查是否已经生成标书！", "警告");
        return;
    }
    child->SaveAll(nullptr);
    ShowBurnDialog(child->Data(), child);
}

void TfrmMain::TspDHClick() {
    TfrmChild* child = ActiveChild();
    if (!child) return;
    if (auto* dock = child->findChild<QWidget*>(QStringLiteral("SpDock"))) dock->setVisible(dock->isHidden());
}

void TfrmMain::TbxMeunSetClick() { ShowMenuSettings(menuBar(), stbTopMenu); }

void TfrmMain::TbxFrmSetClick() {
    TfrmChild* child = ActiveChild();
    if (!child) return;
    if (!g_MaintenanceMode) {
        ShowInfo("不处于二次开发状态下，不能进行列设置！", "提示");
        return;
    }
    if (ShowTabSheetSettings(*child->CxPCMain())) child->ApplyLayout();
}

void TfrmMain::TbxRowSetClick() {
    TfrmChild* child = ActiveChild();
    if (!child) return;
    GridView* grid = child->CurrentGrid();
    const GridColumnsInfo info = grid ? DescribeGridColumns(*grid) : GridColumnsInfo{};
    if (ShowColumnSettings(grid ? &info : nullptr, this))
        child->ApplyGridColumns(*grid, true, g_SetInfo.TenderSide);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    QTimer::singleShot(0, this, [this] { RunGuarded([this] { FormShow(); }); });
}

void TfrmMain::FormShow() {
    if (!NewestTenderFile.empty() && std::filesystem::exists(NewestTenderFile) && !OpenProjectFile(NewestTenderFile)) {
        QCoreApplication::exit(0);
        return;
    }
    g_Busy = false;
    setWindowTitle(ToQString(AppTitle()));
}

void TfrmMain::TbxImportClick() {
    if (ActiveChild()) {
        ShowInfo("请关闭当前工程后，再导入标书", "提示");
        return;
    }
    const QString chosen = GetOpenFileName(this, QStringLiteral("导入标书"), ToQString(g_AppPath + "投标文件/"),
                                           QStringLiteral("(*.SL) (*.SL)"));
    if (!chosen.isEmpty()) OpenProjectFile(ToUtf8(chosen));
    SetStatusFile(chosen);
}

void TfrmMain::TbxExportClick() {
    TfrmChild* child = ActiveChild();
    if (!child) return;
    g_PrjAttri.FormalFlag.clear();
    if (!SaveProject(*child)) return;
    const std::string archive = g_WorkPath + "ATemp.vip";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(g_AppPath + "投标文件/"), ec);
    // The program asks its own question (No by default) before replacing a file.
    const QString chosen = GetSaveFileName(this, QStringLiteral("导出标书"), ToQString(g_AppPath + "投标文件/"),
                                           QStringLiteral("*.SL (*.SL)"), nullptr, false);
    if (chosen.isEmpty()) return;
    std::string target = ToUtf8(chosen);
    if (std::filesystem::path(target).extension().empty()) target += ".SL";
    if (std::filesystem::exists(target) &&
        AskYesNoDefaultNo("文件已存在，要覆盖吗？", "提示") != MessageResult::Yes)
        return;
    if (!std::filesystem::exists(archive) || !CopyFileAtomic(archive, target)) {
        ShowInfo("导出标书失败！", "提示");
        return;
    }
    std::filesystem::remove(std::filesystem::path(archive), ec);
    ShowInfo("导出标书成功！", "提示");
}

void TfrmMain::TBXBSClick() {
    TfrmChild* child = ActiveChild();
    if (!child) return;
    const std::string folder = SideFolder();
    std::string name = child->GetProjectName();
    if (g_MustFix && !RunPreChecks(*child)) return;
    if (name.empty()) name = g_PrjAttri.ProjectName;
    const std::string fileName = CleanFileName(name);
    if (fileName.empty()) {
        ShowInfo(kBadProjectNameText, "提示");
        return;
    }
    std::string label;
    std::string proposed;
    if (g_SetInfo.TenderSide) {
        label = "[招标文件]" + name;
        proposed = "[招标文件]" + fileName;
    } else {
        label = GuidToString(NewGuid());
        child->SaveAll(nullptr);
        std::string bidder;
        TJBXXDataList& jbxx = child->Data()->JBXX();
        for (int32_t i = 0; i < jbxx.Count(); ++i) {
            if (jbxx.Rec(i)->Variable.get() == "JBXX_TB_TBR") {
                bidder = jbxx.Rec(i)->Content.get();
                break;
            }
        }
        proposed = label + CleanFileName(bidder);
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder), ec);
    // The program asks its own question (No by default) before replacing a file.
    const QString chosen = GetSaveFileName(this, QStringLiteral("生成标书"), ToQString(folder + proposed + ".SL"),
                                           QStringLiteral("水利文件（*.SL） (*.SL)"), nullptr, false);
    if (chosen.isEmpty()) return;
    std::string target = ToUtf8(chosen);
    if (std::filesystem::path(target).extension().empty()) target += ".SL";
    if (std::filesystem::exists(target) && AskYesNoDefaultNo("文件已存在，要覆盖吗？", "提示") != MessageResult::Yes)
        return;

    g_PrjAttri.FileLabel = label;
    if (g_SetInfo.TenderSide) g_PrjAttri.ProjectGuid = GuidToString(NewGuid());
    g_PrjAttri.FormalFlag = "True";
    const std::string archive = g_WorkPath + "ATemp.vip";
    bool done = false;
    if (SaveProject(*child) && std::filesystem::exists(archive)) {
        done = CopyFileAtomic(archive, target);
        if (done) {
            std::filesystem::remove(std::filesystem::path(archive), ec);
            ShowInfo("生成标书成功！", "提示");
        } else {
            ShowInfo("生成标书失败！", "提示");
        }
    }
    if (!done) g_PrjAttri.FileLabel = g_SetInfo.TenderSide ? name + "[临时文件]" : "[非正式投标文件]" + name;
    SetStatusFile(ToQString(target));
    g_PrjAttri.FormalFlag.clear();
}

void TfrmMain::TbxCloseClick() {
    for (QMdiSubWindow* sub : mdiArea->subWindowList()) sub->close();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (g_Busy) {
        event->ignore();
        return;
    }
    const QList<QMdiSubWindow*> subs = mdiArea->subWindowList();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (!(*it)->close()) {
            event->ignore();
            return;
        }
    }
    DeleteFolderTree(g_WorkPath);
    QMainWindow::closeEvent(event);
}

}  // namespace tovk
