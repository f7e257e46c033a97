/*
 * Shows the modal about box with program title, version, year, company lines and web address.
 * CurrentAboutBoxData gathers these values from the settings, Config.ini and the clock, and the
 * dialog's constructor lays them out without reading any global itself. ShowAboutBox joins the
 * two, centres the box and waits until it is closed. A click on the address label opens its text
 * as a web address.
 */
#include "shell/aboutbox.h"

#include <QDate>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <filesystem>
#include <utility>

#include "data/globals.h"
#include "data/gui/qtext.h"
#include "data/base/ini_file.h"
#include "data/base/number.h"
#include "shell/startup.h"
#include "shell/weblinks.h"

namespace tovk {

// The release must be of the left button and inside the label, so dragging off the label before
// letting go cancels the click. The label's text is itself the address, so it must hold nothing
// else.
void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) OpenWebAddress(text());
    QLabel::mouseReleaseEvent(event);
}

namespace {

// The picture on the left: the program's own mark, drawn rather than shipped.
QPixmap LogoPicture() {
    QPixmap pm(120, 160);
    pm.fill(QColor(0x1f, 0x5f, 0x99));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8e, 0xc5, 0xf0));
    // The numbers are radii: 50, 38 and 26 wide at heights 118, 124 and 130, each 8 high, so the
    // later, narrower ellipses overlap the earlier ones.
    for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(60, 118 + i * 6), 50 - i * 12, 8);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(28);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 30, 120, 60), Qt::AlignCenter, QStringLiteral("TOVK"));
    return pm;
}

}  // namespace

TfrmAboutBox::TfrmAboutBox(const AboutBoxData& data, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("关于"));
    auto* top = new QHBoxLayout(this);
    imgLogo = new QLabel(this);
    imgLogo->setPixmap(LogoPicture());
    imgLogo->setAlignment(Qt::AlignTop);
    top->addWidget(imgLogo);

    auto* right = new QVBoxLayout;
    top->addLayout(right);
    lblSysName = new QLabel(data.title, this);
    QFont heading = lblSysName->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.5);
    heading.setBold(true);
    lblSysName->setFont(heading);
    lblSysName->setWordWrap(true);
    // A wrapping label needs a set width before its height can follow from the text; the notice
    // below uses the same 360.
    lblSysName->setFixedWidth(360);
    right->addWidget(lblSysName);

    lb_ver = new QLabel(QStringLiteral("版本： ") + data.version, this);
    right->addWidget(lb_ver);

    auto* copyright = new QHBoxLayout;
    lblCopyright = new QLabel(QStringLiteral("版权所有 ©"), this);
    lbEnd = new QLabel(ToQString(FormatInt(data.year)), this);
    copyright->addWidget(lblCopyright);
    copyright->addWidget(lbEnd);
    copyright->addStretch();
    right->addLayout(copyright);

    const std::array<std::string, 3> lines = SplitOther3(ToUtf8(data.other3));
    lblCompanyName = new QLabel(ToQString(lines[0]), this);
    lblLH = new QLabel(ToQString(lines[1]), this);
    lblHZ = new QLabel(ToQString(lines[2]), this);
    for (QLabel* l : {lblCompanyName, lblLH, lblHZ}) right->addWidget(l);

    auto* web = new QHBoxLayout;
    Label5 = new QLabel(QStringLiteral("公司网址："), this);
    lblHomePage = new LinkLabel(data.homePage, this);
    QPalette pal = lblHomePage->palette();
    // WindowText is the palette role in which QLabel draws plain text.
    pal.setColor(QPalette::WindowText, Qt::blue);
    lblHomePage->setPalette(pal);
    lblHomePage->setCursor(Qt::PointingHandCursor);
    web->addWidget(Label5);
    web->addWidget(lblHomePage);
    web->addStretch();
    right->addLayout(web);
    // Hidden widgets take no room in the layout, so the row leaves no empty caption. Both are
    // hidden explicitly and therefore stay so when the dialog is shown.
    if (data.homePage.isEmpty()) {
        Label5->hide();
        lblHomePage->hide();
    }

    lblNotice = new QLabel(QStringLiteral(
        "警告：本计算机程序受著作权法和国际条约保护。未经授权擅自复制或传播本程序的全部或部分，"
        "将受到民事和刑事处罚，并将在法律许可的最大限度内受到追诉。"),
                           this);
    lblNotice->setWordWrap(true);
    lblNotice->setFixedWidth(360);
    right->addWidget(lblNotice);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(btnOk);
    right->addLayout(buttons);
    // Ties the dialog to the size its layout asks for; the user cannot resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);

    const std::pair<QWidget*, const char*> named[] = {
        {imgLogo, "imgLogo"},           {lblSysName, "lblSysName"}, {lb_ver, "lb_ver"},
        {lblCopyright, "lblCopyright"}, {lbEnd, "lbEnd"},           {lblCompanyName, "lblCompanyName"},
        {lblLH, "lblLH"},               {lblHZ, "lblHZ"},           {Label5, "Label5"},
        {lblHomePage, "lblHomePage"},   {lblNotice, "lblNotice"},   {btnOk, "btnOk"}};
    for (const auto& [widget, name] : named) widget->setObjectName(QString::fromLatin1(name));
}

AboutBoxData CurrentAboutBoxData() {
    AboutBoxData d;
    d.title = ToQString(AppTitle());
    d.other3 = ToQString(g_SetInfo.Other3);
    d.version = ToQString(GetFileVersionText(true));
    // The last argument is the default address; an empty address makes the constructor hide the
    // web row.
    d.homePage = ToQString(IniFile(std::filesystem::path(g_AppPath) / "Config.ini").ReadString("Web", "HomePage", ""));
    d.year = QDate::currentDate().year();
    return d;
}

void ShowAboutBox() {
    TfrmAboutBox box(CurrentAboutBoxData(), FindMainWindow());
    // The size must be settled before the move, which uses half the width and height. On a free
    // area of 1920 x 1040 at the origin, a 520 x 300 box goes to (699, 369). Without a primary
    // screen the box is not moved.
    box.adjustSize();
    if (QScreen* s = QGuiApplication::primaryScreen())
        box.move(s->availableGeometry().center() - QPoint(box.width() / 2, box.height() / 2));
    box.exec();
}

}  // namespace tovk
