#pragma once
// Counts the work a print preview does: renders of its pages (paintRequested), fits of
// the page to the view (previewChanged), resizes and repaints of the view's viewport.
// A preview that nobody touches does none of them. A preview that never settles (each
// step of its work posting the next) would keep the test's event loop from returning:
// after kRunaway steps since the last Reset the counter stops the preview fitting the
// page, which ends such a loop, and keeps what it had counted (Runaway), so that the
// test fails instead of hanging.
#include <QEvent>
#include <QGraphicsView>
#include <QObject>
#include <QPrintPreviewWidget>
#include <QString>

namespace tovk::testing {

class PreviewWork : public QObject {
public:
    static constexpr int kRunaway = 500;

    explicit PreviewWork(QPrintPreviewWidget& preview) : preview_(&preview), view_(preview.findChild<QGraphicsView*>()) {
        connect(&preview, &QPrintPreviewWidget::paintRequested, this, [this] {
            ++rendersInAll;
            Count(renders);
        });
        connect(&preview, &QPrintPreviewWidget::previewChanged, this, [this] { Count(fits); });
        if (view_ != nullptr) view_->viewport()->installEventFilter(this);
    }

    // The preview's view; nullptr when the widget is not built on one.
    QGraphicsView* View() const { return view_; }

    // The work after which the preview had to be stopped; empty when it never had to.
    const QString& Runaway() const { return runaway_; }

    // Everything counted since the last Reset.
    int Total() const { return renders + fits + resizes + paints; }
    void Reset() { renders = fits = resizes = paints = 0; }
    QString Text() const {
        return QStringLiteral("%1 renders, %2 fits, %3 resizes, %4 repaints").arg(renders).arg(fits).arg(resizes).arg(paints);
    }

    int renders = 0;
    int fits = 0;
    int resizes = 0;
    int paints = 0;
    // Renders since the counter was made; Reset leaves it.
    int rendersInAll = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) Count(paints);
        if (e->type() == QEvent::Resize) Count(resizes);
        return QObject::eventFilter(watched, e);
    }

private:
    void Count(int& counter) {
        ++counter;
        if (Total() < kRunaway || !runaway_.isEmpty()) return;
        runaway_ = QStringLiteral("never settled, stopped after ") + Text();
        preview_->setZoomMode(QPrintPreviewWidget::CustomZoom);
    }

    QPrintPreviewWidget* preview_;
    QGraphicsView* view_;
    QString runaway_;
};

}  // namespace tovk::testing
