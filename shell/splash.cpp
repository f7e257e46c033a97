/*
 * Shows the start picture in a frameless window, centred on the primary screen; without a usable
 * picture the window stays empty at 480 by 300.
 */
#include "shell/splash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

#include "shell/startup.h"

namespace tovk {

Tfm_start::Tfm_start(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    resize(480, 300);
}

void Tfm_start::showEvent(QShowEvent* event) {
    // FormShow must run once only: TakeStartFiles deletes the files it reads, so a later show
    // would find none.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QWidget::showEvent(event);
}

void Tfm_start::FormShow() {
    std::string bytes = TakeStartFiles();
    QPixmap picture;
    if (!bytes.empty() &&
        picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()), "JPG")) {
        Image1->setPixmap(picture);
        Image1->resize(picture.size());
        resize(picture.size());
    }
    // Centred last, because the picture may have changed the window size.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

}  // namespace tovk
