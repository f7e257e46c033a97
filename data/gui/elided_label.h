#pragma once
// A one-line label for a long text such as a file path: when the text does not fit,
// it shows the text elided in the middle ("/home/…/工程.SL") and the whole text as
// its tooltip. It asks for no more room than its minimum width, so beside other
// panels (a status bar) it never pushes them aside or runs over them.
#include <QLabel>

namespace tovk {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The whole text (what the label shows may be shorter).
    void SetFullText(const QString& text);
    const QString& FullText() const { return full_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();
    QString full_;
};

}  // namespace tovk
