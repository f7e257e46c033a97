// Draws each window of the program into PNG files: for looking at them
// (scripts/screenshots runs it under Xvfb, beside a running tovk; screen.png is the
// whole screen as it was when the tool started), and for the pictures of the
// program's help, which the build stages with the help page.
//
//   tovk_screenshots <output folder>
//   tovk_screenshots --help <help page> <help folder>
//       draws the windows offscreen and puts the page and every picture it
//       references (<img src="...">) into the help folder; fails when the page
//       references a picture that is not drawn.
#include <QApplication>
#include <QMessageBox>
#include <QAbstractItemView>
#include <QMenu>
#include <QPrinter>
#include <QPrintDialog>
#include <QDate>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <thread>

#include "checking/check_intf.h"
#include "checking/ui/check_window.h"
#include "checking/ui/set_evaluate.h"
#include "data/gui/filedialogs.h"
#include "data/gui/fonts.h"
#include "data/gui/inputdialog.h"
#include "data/gui/prjattrdialog.h"
#include "data/gui/qtuserinteraction.h"
#include "data/gui/translations.h"
#include "data/gui/program_icon.h"
#include "data/base/atomic_file.h"
#include "data/base/gbk.h"
#include "data/base/ini_file.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/grid_template.h"
#include "data/gui/rtf.h"
#include "reports/data/report_classes.h"
#include "reports/disc/burn_dialog.h"
#include "reports/disc/burner/fake_disc_burner.h"
#include "reports/disc/burner/libburn_disc_burner.h"
#include "reports/engine/report_dialogs.h"
#include "reports/engine/report_template.h"
#include "reports/engine/watermark.h"
#include "reports/print/print_dialog.h"
#include "shell/aboutbox.h"
#include "shell/document/child_pages.h"
#include "shell/excel/import_dialog.h"
#include "shell/excel/workbook/workbook.h"
#include "data/datalist.h"
#include <QTreeWidget>
#include <QCheckBox>
#include "shell/document/childform.h"
#include "shell/document/grid_view.h"
#include "shell/mainwindow.h"
#include "shell/settings/column_settings.h"
#include "shell/settings/menu_settings.h"
#include "shell/settings/tab_settings.h"
#include "shell/splash.h"
#include "shell/startup.h"

using namespace tovk;
namespace fs = std::filesystem;

namespace {

bool Save(QWidget* w, const fs::path& out, const char* name) {
    w->show();
    QCoreApplication::processEvents();
    const fs::path file = out / name;
    bool ok = w->grab().save(QString::fromStdString(file.string()), "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.c_str());
    return ok;
}

// The project window over a small project, with the shipped grid layout and the
// row buttons of the basic-information and building-works pages: the basic
// information on the tendering side, the building works (with the norm sub-grids)
// on the bidding side.
bool SaveProjectWindow(const fs::path& out) {
    std::string layout;
    if (!ReadWholeFile(fs::path(TOVK_DIST_DIR) / "GridColumns.ini", layout)) return false;
    WriteFileAtomic(fs::path(g_AppPath) / "GridColumns.ini", layout);
    WriteFileAtomic(fs::path(g_AppPath) / "Config.ini",
                    "[ZbAdd]\r\nCxTSjbxx=1\r\n[ZbDel]\r\nCxTSjbxx=1\r\n[TbAdd]\r\nCxTSfbfxjzgc=1\r\n"
                    "[TbInsert]\r\nCxTSfbfxjzgc=1\r\n[TbDel]\r\nCxTSfbfxjzgc=1\r\n");
    const std::string file = g_TempPath + "ATemp.dat";
    {
        TYQDataBase db(file);
        const char* basic[][3] = {{"工程名称", "某水库除险加固工程", "JBXX_GCSX_GCMC"},
                                  {"建设单位", "某市水务局", ""},
                                  {"投标人名称", "某水利建设有限公司", ""},
                                  {"投标总价", "12345678.9", "YSST_GCHZ_HJ"}};
        for (const auto& b : basic) {
            TJBXXRecord* r = db.JBXX().Rec(db.JBXX().Add());
            r->OrdCode.set(std::to_string(db.JBXX().Count()));
            r->Name.set(b[0]);
            r->Content.set(b[1]);
            r->Variable.set(b[2]);
            r->FlagLock = 6;
        }
        const char* bills[][4] = {{"1", "", "建筑工程", "1"},        {"1.1", "", "土方开挖工程", "3"},
                                  {"1.1.1", "500101002001", "土方开挖", "8"}, {"1.1.2", "500101004001", "土方回填", "8"},
                                  {"1.2", "", "混凝土工程", "3"},      {"1.2.1", "500109001001", "C25 混凝土", "8"}};
        int n = 0;
        for (const auto& b : bills) {
            const int i = db.JZGC().Add();
            TFBFXRecord* r = db.JZGC().Rec(i);
            r->OrdCode.set(b[0]);
            r->Code.set(b[1]);
            r->Name.set(b[2]);
            r->Type.set(b[3]);
            r->FlagLock = 6;
            if (std::string(b[3]) != "8") continue;
            ++n;
            r->Unit.set("m3");
            r->Quantity = 1250.5 * n;
            r->Rate = 23.75 + n;
            r->Total = r->Quantity * r->Rate;
            r->Labor = 1234.5 * n;
            auto* item = db.JZGC().Items(i);
            for (int k = 0; k < 3; ++k) {
                TDEHLRecord* h = item->DEHL().Rec(item->DEHL().Add());
                h->Code.set("R" + std::to_string(k + 1));
                h->Name.set(k == 0 ? "人工" : k == 1 ? "柴油" : "水泥");
                h->Unit.set(k == 0 ? "工时" : "kg");
                h->Quantity = 1.5 * (k + 1);
                h->Price = 8.25 * (k + 1);
            }
            TDEQFRecord* f = item->DEQF().Rec(item->DEQF().Add());
            f->Name.set("管理费");
            f->Rate = 7;
        }
        const char* materials[][3] = {{"C001", "水泥", "t"}, {"C002", "钢筋", "t"}, {"C003", "柴油", "kg"}};
        n = 0;
        for (const auto& m : materials) {
            TRCJUnitRecord* r = db.ZYCL().Rec(db.ZYCL().Add());
            r->OrdCode.set(std::to_string(++n));
            r->Code.set(m[0]);
            r->Name.set(m[1]);
            r->Unit.set(m[2]);
            r->Quantity = 120.5 * n;
            r->Price = 450.0 + n;
            r->IsZBCL = n != 2;
            r->IsPSCLORSB = n == 3;
            r->FlagLock = 6;
        }
        db.SaveAll();
    }
    bool ok = true;
    g_PrjAttri.ProjectName = "示例引水工程";
    for (bool tender : {true, false}) {
        g_SetInfo.TenderSide = tender;
        TfrmChild child;
        child.InitData(file);
        child.resize(1200, 720);
        child.ApplyLayout();
        child.LoadAll();
        if (tender) {
            child.Navigate("JBXX", 1);
            ok &= Save(&child, out, "child_basic.png");
            child.Navigate("ZYCL", 2);
            // Scrolled to the end, where the check-box columns are.
            child.show();
            QCoreApplication::processEvents();
            QScrollBar* bar = child.Grid("DataViewRcjzycl")->horizontalScrollBar();
            bar->setValue(bar->maximum());
            ok &= Save(&child, out, "child_materials.png");
            // The fee page with the shipped catalogue and fee template, and the tender
            // notes with the shipped initial text.
            std::string catalogue, notes;
            if (ReadWholeFile(fs::path(TOVK_DIST_DIR) / "费率设置.ini", catalogue) &&
                WriteFileAtomic(g_AppPath + "费率设置.ini", catalogue) &&
                ReadGridTemplateFile(fs::path(TOVK_DIST_DIR) / "模板数据" / "费率设置.FL", *child.Store("DataViewflsz"))) {
                LoadFeeCatalogue(child, g_AppPath + "费率设置.ini", false);
                child.findChild<QComboBox*>("cbbgcxz")->setCurrentIndex(0);
                child.findChild<QComboBox*>("cbbgcdq")->setCurrentIndex(0);
                child.Navigate("FLSZ", 1);
                ok &= Save(&child, out, "child_fees.png");
            } else {
                ok = false;
            }
            if (ReadWholeFile(fs::path(TOVK_DIST_DIR) / "模板数据" / "招标说明.rtf", notes)) {
                auto* editor = child.findChild<QTextEdit*>("redtZMain");
                ReadRtf(notes, *editor->document());
                child.CxPCMain()->setCurrentWidget(child.findChild<QWidget*>("CxTSzbsm"));
                SelectNavigationNode(child);
                QTextCursor c = editor->textCursor();
                c.setPosition(1);
                editor->setTextCursor(c);
                ok &= Save(&child, out, "child_notes.png");
            } else {
                ok = false;
            }
        } else {
            child.Navigate("JZBF", 3);
            ok &= Save(&child, out, "child_bills.png");
        }
    }
    return ok;
}

// The three layout-settings dialogs over the project window's pages and its
// building-works grid (the layout files written by SaveProjectWindow) and over the
// main window's menus with the shipped menu states.
bool SaveSettingsDialogs(const fs::path& out, const TfrmMain& main) {
    bool ok = true;
    g_SetInfo.TenderSide = true;
    TfrmChild child;
    child.ApplyLayout();
    {
        TfrmSetTabSheet tabs;
        tabs.Fill(*child.CxPCMain(), IniFile(g_AppPath + "Config.ini"));
        ok &= Save(&tabs, out, "settings_tabs.png");
    }
    {
        TfrmSetColumns columns;
        std::string error;
        ok &= columns.Fill(DescribeGridColumns(*child.Grid("DataViewJZGC")), IniFile(g_AppPath + "GridColumns.ini"),
                           &error);
        columns.DataViewClinet->setCurrentItem(columns.DataViewClinet->topLevelItem(3));
        ok &= Save(&columns, out, "settings_columns.png");
    }
    {
        TfrmMenu menu;
        menu.Fill(main.menuBar(), main.stbTopMenu);
        ok &= Save(&menu, out, "settings_menu.png");
    }
    return ok;
}

// The Excel import dialog with a small bill workbook opened and three fields mapped,
// and with a workbook written by another program.
bool SaveImportDialog(const fs::path& out) {
    const fs::path book = out / "import_sample.xlsx";
    {
        XlsxWriter w(book, "清单", false);
        const char* rows[][5] = {{"项目编码", "类别", "项目名称", "单位", "数量"},
                                 {"500101", "2", "土方开挖工程", "", ""},
                                 {"500101001001", "8", "一般土方开挖", "m3", "12500"},
                                 {"500101002001", "8", "坑槽土方开挖", "m3", "860.5"}};
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t c = 0; c < 5; ++c) w.Text(r, c, rows[r][c]);
        if (!w.Finish()) return false;
    }
    TFBFXDataList table;
    TImportData d(table, true, {});
    d.OpenWorkbookFile(QString::fromStdString(book.string()));
    const char* mapped[] = {"A", "B", "C"};
    for (int f = 0; f < 3; ++f) d.CxColumn->topLevelItem(f)->setText(1, mapped[f]);
    d.chkfb->setChecked(true);
    d.chkqd->setChecked(true);
    bool ok = Save(&d, out, "import_excel.png");
    fs::remove(book);
    // A workbook of another program, as .xls: dates, Booleans, an error, a text that
    // GBK cannot hold.
    TImportData other(table, true, {});
    other.OpenWorkbookFile(
        QString::fromStdString((fs::path(TOVK_SOURCE_DIR) / "tests/shell/excel/workbook/fixtures/sheetjs.xls").string()));
    ok &= Save(&other, out, "import_excel_xls.png");
    // Number formats of another program: numbers under General with text around it,
    // elapsed times in whole hours.
    TImportData formats(table, true, {});
    formats.OpenWorkbookFile(
        QString::fromStdString((fs::path(TOVK_SOURCE_DIR) / "tests/shell/excel/workbook/fixtures/formats.xls").string()));
    ok &= Save(&formats, out, "import_excel_formats.png");
    return ok;
}

// The check window after a calculation check with findings in three tables, both
// pages; and the evaluation-items dialog over a small project.
bool SaveCheckWindows(const fs::path& out) {
    std::error_code ec;
    fs::copy(fs::path(TOVK_DIST_DIR) / "Rule", fs::path(g_AppPath) / "Rule",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    fs::copy(fs::path(TOVK_DIST_DIR) / "工程资源", fs::path(g_AppPath) / "工程资源",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    g_SetInfo.TenderSide = true;
    InitCheckManagers();
    bool ok = true;
    {
        TfrmChild child;
        child.InitData((fs::path(g_AppPath) / "check" / "ATemp.dat").string());
        TYQDataBase& db = *child.Data();
        const char* kinds[] = {"部", "清", "08", "定", "9"};
        for (int i = 0; i < 5; ++i) {
            TFBFXRecord& r = *db.JZGC().Rec(db.JZGC().Add());
            r.Type.set(kinds[i]);
            r.Code.set("50010100" + std::to_string(i + 1));
            r.Name.set(i % 2 ? "土方开挖" : "混凝土浇筑");
            r.Attr.set("C25，二级配");
            r.Quantity = 120.5 * (i + 1);
            r.Mainflag = i == 1;
        }
        for (const char* name : {"钢筋", "水泥", "柴油"}) {
            TRCJUnitRecord& r = *db.ZYCL().Rec(db.ZYCL().Add());
            r.Code.set("M" + std::string(name == std::string("钢筋") ? "1" : "2"));
            r.Name.set(name);
            r.Spe.set("Φ12");
            r.Quantity = 35;
            r.Price = 4200;
        }
        ShowCheckWindow(&child, &db, 0);
        if (TfrmCheckResult* w = g_CheckWindow) {
            g_CheckManager->AddResult("JZBF", new TCheckResult("{00000000-0000-0000-0000-000000000001}", "QDJAFHJ", 2,
                                                               "500101002", "土方开挖", "1200", "1250.5", true));
            g_CheckManager->AddResult("LSBF", new TCheckResult("{00000000-0000-0000-0000-000000000002}", "QDJAFHJ", 5,
                                                               "500201001", "施工导流", "30", "32", true));
            g_CheckManager->AddResult("ZYCL", new TCheckResult("{00000000-0000-0000-0000-000000000003}", "QDSBFHJ", 1,
                                                               "M1", "钢筋", "4200", "4150", false));
            w->BuildFindingTree();
            w->GradeProject();
            w->cbb->setEnabled(true);
            w->btn->setText(QStringLiteral("重新检查"));
            w->Action1Update();
            ok &= Save(w, out, "check_items.png");
            w->Pages->setCurrentWidget(w->tsDetail);
            ok &= Save(w, out, "check_findings.png");
            // The filter's drop-down open over the page.
            w->cbb->showPopup();
            QCoreApplication::processEvents();
            ok &= Save(w->cbb->view()->window(), out, "check_filter.png");
            w->cbb->hidePopup();
            {
                // The message after 修正, over the window (gone before the window is).
                QMessageBox revised(QMessageBox::Information, QStringLiteral("提示"),
                                    QStringLiteral("修正完成，请重新检查!"), QMessageBox::Ok, w);
                revised.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
                ok &= Save(&revised, out, "check_revised.png");
            }
            delete w;
        } else {
            ok = false;
        }
        TfrmSetEvaluate evaluate(&db, &child);
        ok &= Save(&evaluate, out, "set_evaluate.png");
        evaluate.Pages->setCurrentIndex(TfrmSetEvaluate::Cxzycl);
        ok &= Save(&evaluate, out, "set_evaluate_materials.png");
    }
    FreeCheckManagers();
    return ok;
}

// Draws every window into out; with grabScreen, first the whole screen.
bool DrawWindows(const fs::path& out, bool grabScreen);

// The help page and its pictures into folder: the windows drawn into a scratch
// folder beside it, the referenced ones copied.
int StageHelp(const fs::path& page, const fs::path& folder) {
    std::string html;
    if (!ReadWholeFile(page, html)) {
        std::fprintf(stderr, "tovk_screenshots: cannot read %s\n", page.c_str());
        return 1;
    }
    const fs::path drawn = folder.parent_path() / (folder.filename().string() + ".drawn");
    std::error_code ec;
    fs::remove_all(drawn, ec);
    fs::create_directories(drawn);
    fs::create_directories(folder);
    // The tool's own output lines stay out of the build's log.
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    const bool ok = DrawWindows(drawn, false);
    if (!ok) std::fprintf(stderr, "tovk_screenshots: a window could not be drawn\n");
    int missing = 0;
    const std::regex image(R"re(<img\s[^>]*src="([^"]+)")re");
    for (auto m = std::sregex_iterator(html.begin(), html.end(), image); m != std::sregex_iterator(); ++m) {
        const std::string name = (*m)[1];
        std::string png;
        if (name.find('/') != std::string::npos || !ReadWholeFile(drawn / name, png) ||
            !WriteFileAtomic(folder / name, png)) {
            std::fprintf(stderr, "tovk_screenshots: the help page shows %s, which is not drawn\n", name.c_str());
            ++missing;
        }
    }
    fs::remove_all(drawn, ec);
    if (!ok || missing > 0 || !WriteFileAtomic(folder / page.filename(), html)) return 1;
    return 0;
}

// The open and save dialogs over a folder that holds one file of each kind the
// program exchanges: each picture shows the files its type lists and its label.
bool SaveFileDialogs(const fs::path& out) {
    const std::string folder = g_AppPath + "招标文件/";
    fs::create_directories(fs::path(folder) / "子目录");
    for (const char* name : {"清单.招标清单", "报价.组价文件", "表格.xlsx", "旧表.xls", "某水库工程.SL"})
        WriteFileAtomic(fs::path(folder) / name, "x");
    struct Shot {
        const char* file;
        FileDialogRequest request;
    } shots[] = {
        {"dialog_exchange_tender.png",
         {.caption = "打开", .folder = folder, .types = {{"招标文件(*.招标清单)", {"招标清单"}}}}},
        {"dialog_exchange_bid.png",
         {.caption = "打开", .folder = folder, .types = {{"投标文件(*.组价文件)", {"组价文件"}}}}},
        {"dialog_excel_open.png",
         {.caption = "打开Excel", .folder = folder, .types = {{"Excel(*.xls)", {"xls"}}, {"Excel(*.xlsx)", {"xlsx"}}}}},
        {"dialog_excel_save.png",
         {.kind = FileDialogKind::Save, .caption = "保存Excel", .folder = folder,
          .types = {{"Excel(*.xlsx)", {"xlsx"}}}, .defaultExtension = "xlsx"}},
        {"dialog_generate.png",
         {.kind = FileDialogKind::Save, .caption = "生成标书", .folder = folder,
          .fileName = "[招标文件]某水库工程.SL", .types = {{"水利文件（*.SL）", {"SL"}}}, .defaultExtension = "SL"}},
    };
    bool ok = true;
    for (const Shot& shot : shots) {
        const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(shot.request, nullptr);
        dialog->show();
        // The file model reads the folder on its own thread: wait for its entries.
        const auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 3000 && (!view || view->model()->rowCount(view->rootIndex()) < 2))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();
        ok &= Save(dialog.get(), out, shot.file);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const bool help = argc == 4 && std::string_view(argv[1]) == "--help";
    if (argc != 2 && !help) {
        std::fprintf(stderr,
                     "usage: tovk_screenshots <output folder>\n"
                     "       tovk_screenshots --help <help page> <help folder>\n");
        return 2;
    }
    // The help's pictures are drawn at build time, without a display.
    if (help) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    InstallQtTranslations();
    if (help) return StageHelp(argv[2], argv[3]);
    const fs::path out = argv[1];
    fs::create_directories(out);
    return DrawWindows(out, true) ? 0 : 1;
}

namespace {

bool DrawWindows(const fs::path& out, bool grabScreen) {
    bool ok = true;
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && grabScreen) {
        const fs::path file = out / "screen.png";
        ok &= screen->grabWindow(0).save(QString::fromStdString(file.string()), "PNG");
        std::printf("wrote %s\n", file.c_str());
    }

    // The splash reads its picture from the work folder of a scratch program folder.
    const fs::path scratch = out / "program";
    InitApplicationPaths(scratch.string());
    std::string jpg;
    if (ReadWholeFile(fs::path(TOVK_SOURCE_DIR) / "resources/start.jpg", jpg))
        WriteFileAtomic(fs::path(g_WorkPath) / "start.jpg", jpg);
    WriteFileAtomic(fs::path(g_WorkPath) / "setinfo.ini",
                    "[setting]\r\nmakside=1\r\nOther_3=a$b$c\r\n");
    {
        Tfm_start splash;
        ok &= Save(&splash, out, "splash.png");
    }
    SetAppTitle("水利工程量清单招标工具-通用版.1-1.0");
    // The main window with the shipped menu states and pictures: no project, then a
    // project open.
    std::error_code copyError;
    fs::copy(fs::path(TOVK_DIST_DIR) / "工程资源", fs::path(g_AppPath) / "工程资源",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, copyError);
    std::string menuSet;
    if (ReadWholeFile(fs::path(TOVK_SOURCE_DIR) / "resources/MenuSet.ini", menuSet))
        WriteFileAtomic(fs::path(g_AppPath) / "MenuSet.ini", Utf8ToGbk(menuSet));
    InstallProgramIcon();
    TfrmMain main;
    ok &= Save(&main, out, "main.png");
    main.mdiArea->addSubWindow(new QWidget)->showMaximized();
    main.ApplyMenuState(ProjectState::Open, MenuMode::Tendering);
    main.SetStatusFile(QString::fromStdString(g_AppPath + "招标文件/某水库除险加固工程.SL"));
    ok &= Save(&main, out, "main_open.png");
    // A path longer than its panel: drawn elided, beside the side's panel.
    main.SetStatusFile(QString::fromStdString(g_AppPath + "投标文件/{6F9619FF-8B86-D011-B42D-00C04FC964FF}某水利建设有限公司某水库除险加固工程施工标.SL"));
    ok &= Save(&main, out, "main_long_path.png");

    // Qt's own dialogs and menus in Chinese: a file dialog of Qt's own, the print
    // dialog and a text editor's context menu.
    {
        QFileDialog files(nullptr, QStringLiteral("打开"), QString::fromStdString(g_AppPath),
                          QStringLiteral("水利文件（*.SL）(*.SL)"));
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.resize(760, 480);
        ok &= Save(&files, out, "file_dialog.png");
        QPrinter printer;
        QPrintDialog print(&printer);
        ok &= Save(&print, out, "print_dialog.png");
        QTextEdit editor;
        editor.setPlainText(QStringLiteral("招标说明"));
        editor.selectAll();
        std::unique_ptr<QMenu> menu(editor.createStandardContextMenu());
        ok &= Save(menu.get(), out, "editor_menu.png");
    }

    QtUserInteraction ui;
    SetUserInteraction(&ui);
    ShowProgress("正在保存工程数据", 100);
    StepProgress(40);
    ok &= Save(ui.ProgressWindow(), out, "progress.png");
    CloseProgress();

    TfrmAboutBox about({QString::fromStdString(AppTitle()), QStringLiteral("水利工程招投标清单工具项目组$清单编制与数据交换$符合性检查与标书生成"),
                        QString::fromStdString(GetFileVersionText(true)), QStringLiteral("https://tovk.example.org/"),
                        QDate::currentDate().year()});
    ok &= Save(&about, out, "about.png");
    TfrmPrjAttr prj;
    prj.edtName->setText(QStringLiteral("某水库除险加固工程"));
    prj.edtPassword->setText(QStringLiteral("secret"));
    ok &= Save(&prj, out, "prjattr.png");
    TfrmInput input;
    input.edtPsw->setText(QStringLiteral("abc"));
    ok &= Save(&input, out, "input.png");
    ok &= SaveProjectWindow(out);
    ok &= SaveCheckWindows(out);
    ok &= SaveImportDialog(out);
    ok &= SaveSettingsDialogs(out, main);

    // The report preview and the template editor on a shipped template over a small
    // project.
    {
        auto db = TYQDataBase::Create((scratch / "report" / "ATemp.dat").string());
        for (const char* name : {"钢筋", "水泥", "柴油"}) {
            TRCJUnitRecord& r = *db->JGCL().Rec(db->JGCL().Add());
            r.Name.set(name);
            r.Unit.set("t");
            r.SupplyPrice = 4200;
            r.YSPrice = 4350;
        }
        TJBXXRecord& info = *db->JBXX().Rec(db->JBXX().Add());
        info.Name.set("工程名称");
        info.Content.set("某水库除险加固工程");
        const fs::path file = fs::path(TOVK_SOURCE_DIR) / "resources/投标报表/表3-22 招标人供应材料价格汇总表.xrp";
        std::string text;
        ReadWholeFile(file, text);
        TJGCLANDJGJX report;
        report.SetTemplate(file.string(), db.get());
        ReportTemplate tpl = ReportTemplate::Parse(QByteArray::fromStdString(text));
        MakeWatermark(report, tpl);
        report.FillData();
        const PreparedReport pages = LayoutReport(tpl, report);
        ReportPreviewDialog preview(pages, [] { return false; });
        ok &= Save(&preview, out, "report_preview.png");
        DesignRequest request;
        request.path = QString::fromStdString(file.string());
        request.text = QByteArray::fromStdString(text);
        request.names = {"Dataset.材料名称", "Dataset.供应单价", "@YSST_GCHZ_HJ"};
        request.preview = [&](const QByteArray&) { return pages; };
        request.save = [](const QByteArray&, QString*) { return false; };
        TemplateEditorDialog editor(request);
        editor.RefreshPreview();
        ok &= Save(&editor, out, "report_editor.png");
    }
    // The burn dialog after its checks and a burn refused for want of a document, on
    // the scripted burner with two drives.
    {
        FakeDiscBurner burner;
        burner.drives = {FakeDrive{"HL-DT-ST DVDRAM GH24NSD1 /dev/sr0"}, FakeDrive{"ASUS DRW-24D5MT /dev/sr1"}};
        burner.Initialize();
        TfrmCD burn(nullptr, nullptr, burner);
        burn.show();
        QCoreApplication::processEvents();
        burn.btnKLClick();
        ok &= Save(&burn, out, "burn_dialog.png");
    }
    // The burn dialog on the program's burner with the image target of Setting.ini, on
    // a machine without drives.
    {
        WriteFileAtomic(g_AppPath + "Setting.ini", Utf8ToGbk("[Set]\r\nDiscImageFile=光盘映像/投标.iso\r\n"));
        const std::unique_ptr<IDiscBurner> burner = MakeProgramDiscBurner(g_AppPath);
        burner->Initialize();
        TfrmCD burn(nullptr, nullptr, *burner);
        burn.show();
        for (int i = 0; i < 50 && burn.cbb->count() == 0; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ok &= Save(&burn, out, "burn_dialog_image.png");
        std::error_code ec;
        fs::remove(fs::path(g_AppPath) / "Setting.ini", ec);
    }
    // The batch-print dialog over the shipped report folders: the tendering side with
    // a few reports unticked, then the bidding side with its bid list alone.
    {
        for (const char* folder : {"招标报表", "投标报表"}) {
            std::error_code ec;
            fs::copy(fs::path(TOVK_SOURCE_DIR) / "resources" / folder, fs::path(g_AppPath) / folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        }
        FakeDiscBurner burner;
        const bool side = g_SetInfo.TenderSide;
        g_SetInfo.TenderSide = true;
        {
            TPrintReportDialog print(nullptr, nullptr, &burner);
            print.show();
            QCoreApplication::processEvents();
            for (int i : {1, 4, 5})
                if (i < print.CheckListBox1->count()) print.CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
            if (print.CheckListBox1->count() > 2) print.CheckListBox1->item(2)->setSelected(true);
            ok &= Save(&print, out, "batch_print_tender.png");
        }
        g_SetInfo.TenderSide = false;
        {
            TPrintReportDialog print(nullptr, nullptr, &burner);
            ok &= Save(&print, out, "batch_print_bid.png");
        }
        g_SetInfo.TenderSide = side;
    }
    ok &= SaveFileDialogs(out);
    SetUserInteraction(nullptr);
    fs::remove_all(scratch);
    return ok;
}

}  // namespace
