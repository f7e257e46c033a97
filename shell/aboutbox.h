#pragma once
// TfrmAboutBox: title, version, the installation's three about-box lines, the
// current year and the home-page address.
#include <QDialog>
#include <QLabel>

class QPushButton;

namespace tovk {

// The home-page label: hand cursor, opens its address on a click.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

struct AboutBoxData {
    QString title;     // the application title
    QString other3;    // TsetInfo.Other3
    QString version;   // GetFileVersionText(true)
    QString homePage;  // Config.ini [Web] HomePage
    int year = 0;      // the current year
};

class TfrmAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAboutBox(const AboutBoxData& data, QWidget* parent = nullptr);

    QLabel* imgLogo;
    QLabel* lblSysName;
    QLabel* lb_ver;
    QLabel* lblCopyright;
    QLabel* lbEnd;
    QLabel* lblCompanyName;
    QLabel* lblLH;
    QLabel* lblHZ;
    QLabel* Label5;
    LinkLabel* lblHomePage;
    QLabel* lblNotice;
    QPushButton* btnOk;
};

// The data of the about box from the application title, g_SetInfo, the version and
// g_AppPath "Config.ini".
AboutBoxData CurrentAboutBoxData();

// Shows the about box modally, centred on the desktop.
void ShowAboutBox();

}  // namespace tovk
