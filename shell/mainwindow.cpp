#include "shell/mainwindow.h"

#include <QAction>
#include <QMdiArea>
#include <QMenuBar>

#include "data/globals.h"
#include "data/gui/qtext.h"
#include "shell/aboutbox.h"
#include "shell/startup.h"

namespace tovk {

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    LoadSettings();
    setWindowTitle(ToQString(AppTitle()));
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea);
    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    actAbout = help->addAction(QStringLiteral("关于"));
    actAbout->setObjectName(QStringLiteral("actAbout"));
    connect(actAbout, &QAction::triggered, this, [] { ShowAboutBox(); });
    resize(1024, 700);
}

}  // namespace tovk
