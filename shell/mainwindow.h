#pragma once
// TfrmMain: the MDI main window. Its creation loads the switches of Config.ini and
// Setting.ini; it carries the application title and the Help menu's "关于".
#include <QMainWindow>

class QMdiArea;
class QAction;

namespace tovk {

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);

    QMdiArea* mdiArea;
    QAction* actAbout;
};

}  // namespace tovk
