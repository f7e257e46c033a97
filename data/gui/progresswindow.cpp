/*
 * Draws a progress bar whose numbers live in state_. SetMaximum, Step and the timer's tick each
 * change state_ first and then call ShowState, which copies it to the bar.
 */
#include "data/gui/progresswindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace tovk {

TfrmProgress::TfrmProgress(QWidget* owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint) {
    setFixedSize(342, 93);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    setPalette(pal);

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(13, 10, 316, 18);
    lblTitle->setWordWrap(false);
    lblWait = new QLabel(QStringLiteral("请稍候...."), this);
    lblWait->setObjectName(QStringLiteral("lblWait"));
    lblWait->setGeometry(13, 32, 316, 18);
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setGeometry(14, 56, 313, 25);
    pb->setMinimum(0);
    // Minimum and maximum both 0 make a busy indicator, which lasts until the first ShowState
    // gives the bar a real range.
    pb->setMaximum(0);
    pb->setTextVisible(false);

    tmr = new QTimer(this);
    tmr->setObjectName(QStringLiteral("tmr"));
    tmr->setInterval(500);
    // The timer is only prepared here; whoever shows the window starts and stops it.
    connect(tmr, &QTimer::timeout, this, &TfrmProgress::tmrTimer);
}

void TfrmProgress::SetTitle(const QString& title) { lblTitle->setText(title); }

QString TfrmProgress::Title() const { return lblTitle->text(); }

void TfrmProgress::SetMaximum(int maximum) {
    state_.SetMaximum(maximum);
    ShowState();
}

void TfrmProgress::Step(int n) {
    state_.Step(n);
    ShowState();
}

void TfrmProgress::tmrTimer() {
    state_.Tick();
    ShowState();
}

void TfrmProgress::ShowState() {
    // A maximum of 0 would turn the bar into a busy indicator; keep it a bar.
    pb->setMaximum(state_.Maximum() > 0 ? state_.Maximum() : 1);
    // Must follow setMaximum, which resets the bar when its value lies above the new maximum. At
    // 80 of 100, a new maximum of 50 resets the bar, and this line then shows the clamped position
    // 50.
    pb->setValue(state_.Position());
}

}  // namespace tovk
