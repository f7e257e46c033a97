#pragma once
// A one-line label for a long text such as a file path: when the text does not fit,
// it draws the text elided in the middle ("/home/…/工程.SL") and shows the whole text
// as its tooltip. It asks for no more room than its minimum width, so beside other
// panels (a status bar) it never pushes them aside or runs over them. text() stays
// the whole text.
#include <QLabel>

namespace tovk {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The whole text, shown elided as far as needed, and the same as the tooltip.
    void SetFullText(const QString& text);
    // The text as drawn at the label's present width.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tovk
