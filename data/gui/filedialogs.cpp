#include "data/gui/filedialogs.h"

#include <QFileDialog>

#include "data/gui/qtext.h"
#include "data/user_interaction.h"

namespace tovk {

size_t CharacterCount(std::string_view utf8) {
    size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

QString CheckChosenPath(FileDialogKind kind, const QString& chosen) {
    if (chosen.isEmpty()) return {};
    if (CharacterCount(ToUtf8(chosen)) > kMaxDialogPathChars) {
        ShowInfo(kind == FileDialogKind::Open ? "选择的文件路径过长，请将文件放置到较短目录"
                                              : "文件保存的路径过长，请选择较短目录保存",
                 "提示");
        return {};
    }
    return chosen;
}

namespace {
OpenFileAnswer& InstalledOpenFileAnswer() {
    static OpenFileAnswer answer;
    return answer;
}
}  // namespace

OpenFileAnswer SetOpenFileAnswer(OpenFileAnswer answer) {
    OpenFileAnswer old = std::move(InstalledOpenFileAnswer());
    InstalledOpenFileAnswer() = std::move(answer);
    return old;
}

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter) {
    if (const OpenFileAnswer& answer = InstalledOpenFileAnswer())
        return CheckChosenPath(FileDialogKind::Open, answer(caption, dir, filter));
    return CheckChosenPath(FileDialogKind::Open,
                           QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter));
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter, bool confirmOverwrite) {
    const QFileDialog::Options options = confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite;
    return CheckChosenPath(FileDialogKind::Save,
                           QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter, options));
}

}  // namespace tovk
