// Development tool: draws each window of the start-up and the small dialogs into PNG
// files, for looking at them (scripts/screenshots runs it under Xvfb, beside a
// running tovk). screen.png is the whole screen as it was when the tool started.
//
//   tovk_screenshots <output folder>
#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>

#include "data/gui/fonts.h"
#include "data/gui/inputdialog.h"
#include "data/gui/prjattrdialog.h"
#include "data/gui/qtuserinteraction.h"
#include "data/base/atomic_file.h"
#include "shell/aboutbox.h"
#include "shell/mainwindow.h"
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tovk_screenshots <output folder>\n");
        return 2;
    }
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    const fs::path out = argv[1];
    fs::create_directories(out);
    bool ok = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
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
    TfrmMain main;
    ok &= Save(&main, out, "main.png");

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
    SetUserInteraction(nullptr);
    fs::remove_all(scratch);
    return ok ? 0 : 1;
}
