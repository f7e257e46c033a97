#pragma once
// TfrmProgress: the shared progress window. Frameless, 342 x 93, in the tooltip
// background colour: the title line (316 px, cut when longer), the fixed text
// "请稍候....", and the bar (313 x 25, minimum 0), which a timer also moves on
// every 500 ms. The bar shows ProgressState, never a value of its own.
#include <QWidget>

#include "data/progressstate.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace tovk {

class TfrmProgress : public QWidget {
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget* owner);

    void SetTitle(const QString& title);
    QString Title() const;
    // New maximum; the position is kept, clamped to it.
    void SetMaximum(int maximum);
    void Step(int n);
    const ProgressState& State() const { return state_; }

    QLabel* lblTitle;
    QLabel* lblWait;
    QProgressBar* pb;
    QTimer* tmr;

public slots:
    void tmrTimer();

private:
    void ShowState();
    ProgressState state_;
};

}  // namespace tovk
