#pragma once
// Tfm_start: the splash, a frameless picture window. Showing it takes the start-up
// files from the work folder (TakeStartFiles): the picture, the side and the title.
#include <QWidget>

class QLabel;

namespace tovk {

class Tfm_start : public QWidget {
    Q_OBJECT
public:
    explicit Tfm_start(QWidget* parent = nullptr);
    QLabel* Image1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    bool shown_ = false;
};

}  // namespace tovk
