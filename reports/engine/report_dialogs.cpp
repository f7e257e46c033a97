#include "reports/engine/report_dialogs.h"

#include <QFileInfo>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "data/globals.h"
#include "data/gui/guard.h"
#include "data/gui/qtext.h"
#include "data/user_interaction.h"
#include "reports/engine/exports.h"
#include "reports/engine/report_template.h"

namespace tovk {

namespace {

constexpr double kZoomStep = 1.25;

std::unique_ptr<QPrinter> PreviewPrinter(const PageSetup& page) {
    // The preview draws into a PDF-format printer: it needs no installed printer.
    auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    ConfigureReportPrinter(*printer, page);
    return printer;
}

// A preview fitted to its view's width. The widget fits the page again each time its
// view's viewport changes size. With the vertical scroll bar shown only when needed, a
// page whose fitted height lies between the viewport's height with and without that
// bar never settles: the fit to the wider viewport brings the bar, the fit to the
// narrower one takes it away, and so on, a relayout and a repaint each time, for as
// long as the window is open. The bar is kept on, so the width the page is fitted to
// no longer depends on the fit.
QPrintPreviewWidget* FittedPreview(QPrinter* printer, QWidget* parent) {
    auto* preview = new QPrintPreviewWidget(printer, parent);
    if (auto* view = preview->findChild<QGraphicsView*>()) view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    return preview;
}

QPushButton* Button(const QString& text, QWidget* parent, QLayout* layout) {
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

}  // namespace

void PaintPreview(QPrinter* printer, const PreparedReport& report) {
    QPainter painter(printer);
    const double dotsPerMm = printer->resolution() / 25.4;
    for (size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0) printer->newPage();
        DrawPage(painter, report.pages[i], dotsPerMm);
    }
}

// ---- preview ----

ReportPreviewDialog::ReportPreviewDialog(const PreparedReport& report, std::function<bool()> print, QWidget* parent)
    : QDialog(parent), report_(report), print_(std::move(print)), printer_(PreviewPrinter(report.page)) {
    setWindowTitle(QStringLiteral("报表预览"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    QPushButton* printButton = Button(QStringLiteral("打印(&P)"), this, bar);
    QPushButton* xlsx = Button(QStringLiteral("导出Excel"), this, bar);
    QPushButton* rtf = Button(QStringLiteral("导出RTF"), this, bar);
    bar->addSpacing(12);
    QPushButton* zoomIn = Button(QStringLiteral("放大"), this, bar);
    QPushButton* zoomOut = Button(QStringLiteral("缩小"), this, bar);
    bar->addSpacing(12);
    QPushButton* first = Button(QStringLiteral("首页"), this, bar);
    QPushButton* previous = Button(QStringLiteral("上一页"), this, bar);
    pageLabel_ = new QLabel(this);
    bar->addWidget(pageLabel_);
    QPushButton* next = Button(QStringLiteral("下一页"), this, bar);
    QPushButton* last = Button(QStringLiteral("末页"), this, bar);
    bar->addStretch();
    QPushButton* close = Button(QStringLiteral("关闭"), this, bar);

    // The page opens as wide as the window, a landscape page too; 放大 and 缩小 go on
    // from there.
    preview_ = FittedPreview(printer_.get(), this);
    layout->addWidget(preview_, 1);
    ConnectGuarded(preview_, &QPrintPreviewWidget::paintRequested, this, "PaintPreview",
                   [this](QPrinter* printer) { PaintPreview(printer, report_); });
    connect(preview_, &QPrintPreviewWidget::previewChanged, this, &ReportPreviewDialog::UpdatePageLabel);

    // Printing and the exports run the report's work: inside the guard.
    ConnectGuarded(printButton, &QPushButton::clicked, this, "PrintReport", [this] { PrintReport(); });
    ConnectGuarded(xlsx, &QPushButton::clicked, this, "ExportXlsx", [this] { ExportXlsx(); });
    ConnectGuarded(rtf, &QPushButton::clicked, this, "ExportRtf", [this] { ExportRtf(); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { preview_->zoomIn(kZoomStep); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { preview_->zoomOut(kZoomStep); });
    connect(first, &QPushButton::clicked, this, [this] { GoToPage(1); });
    connect(previous, &QPushButton::clicked, this, [this] { GoToPage(CurrentPage() - 1); });
    connect(next, &QPushButton::clicked, this, [this] { GoToPage(CurrentPage() + 1); });
    connect(last, &QPushButton::clicked, this, [this] { GoToPage(PageCount()); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 760);
    preview_->updatePreview();
    UpdatePageLabel();
}

ReportPreviewDialog::~ReportPreviewDialog() = default;

int ReportPreviewDialog::CurrentPage() const { return preview_->currentPage(); }
int ReportPreviewDialog::PageCount() const { return preview_->pageCount(); }
double ReportPreviewDialog::Zoom() const { return preview_->zoomFactor(); }

void ReportPreviewDialog::GoToPage(int page) {
    if (PageCount() == 0) return;
    preview_->setCurrentPage(std::clamp(page, 1, PageCount()));
    UpdatePageLabel();
}

void ReportPreviewDialog::UpdatePageLabel() {
    pageLabel_->setText(QStringLiteral("第%1页 共%2页").arg(CurrentPage()).arg(PageCount()));
}

void ReportPreviewDialog::PrintReport() {
    if (print_) print_();
}

bool ReportPreviewDialog::ExportXlsxTo(const QString& path) {
    std::string error;
    if (tovk::ExportXlsx(report_, path, &error)) return true;
    ShowInfo("导出失败：" + error);
    return false;
}

bool ReportPreviewDialog::ExportRtfTo(const QString& path) {
    std::string error;
    if (tovk::ExportRtf(report_, path, &error)) return true;
    ShowInfo("导出失败：" + error);
    return false;
}

namespace {

// The export dialogs of the preview, in the program folder.
std::string ChooseExportFile(std::string caption, FileType type, std::string extension) {
    FileDialogRequest dialog;
    dialog.kind = FileDialogKind::Save;
    dialog.caption = std::move(caption);
    dialog.folder = g_AppPath;
    dialog.types = {std::move(type)};
    dialog.defaultExtension = std::move(extension);
    dialog.confirmOverwrite = true;
    return ChooseFile(std::move(dialog));
}

}  // namespace

void ReportPreviewDialog::ExportXlsx() {
    const std::string path = ChooseExportFile("导出Excel", {"Excel 文件 (*.xlsx)", {"xlsx"}}, "xlsx");
    if (!path.empty()) ExportXlsxTo(ToQString(path));
}

void ReportPreviewDialog::ExportRtf() {
    const std::string path = ChooseExportFile("导出RTF", {"RTF 文件 (*.rtf)", {"rtf"}}, "rtf");
    if (!path.empty()) ExportRtfTo(ToQString(path));
}

// ---- template editor ----

TemplateEditorDialog::TemplateEditorDialog(const DesignRequest& request, QWidget* parent)
    : QDialog(parent), request_(request) {
    setWindowTitle(QStringLiteral("报表设计 - ") + request.path);
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(this);
    layout->addWidget(splitter, 1);

    editor_ = new QPlainTextEdit(splitter);
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setPlainText(QString::fromUtf8(request.text));

    auto* side = new QWidget(splitter);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(new QLabel(QStringLiteral("字段、变量和函数（双击插入）："), side));
    names_ = new QListWidget(side);
    names_->addItems(request.names);
    sideLayout->addWidget(names_, 1);
    printer_ = PreviewPrinter(PageSetup{});
    preview_ = FittedPreview(printer_.get(), side);
    sideLayout->addWidget(preview_, 2);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    status_ = new QLabel(this);
    status_->setWordWrap(true);
    layout->addWidget(status_);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    refresh_ = Button(QStringLiteral("刷新预览"), this, buttons);
    buttons->addStretch();
    save_ = Button(QStringLiteral("保存"), this, buttons);
    QPushButton* close = Button(QStringLiteral("关闭"), this, buttons);

    ConnectGuarded(preview_, &QPrintPreviewWidget::paintRequested, this, "PaintPreview",
                   [this](QPrinter* printer) { PaintPreview(printer, pages_); });
    // Each change restarts the pause; the check runs when it ends.
    checkTimer_ = new QTimer(this);
    checkTimer_->setSingleShot(true);
    checkTimer_->setInterval(kTemplateCheckPauseMs);
    connect(editor_, &QPlainTextEdit::textChanged, checkTimer_, qOverload<>(&QTimer::start));
    ConnectGuarded(checkTimer_, &QTimer::timeout, this, "CheckText", [this] { CheckText(); });
    connect(names_, &QListWidget::itemDoubleClicked, this, &TemplateEditorDialog::InsertName);
    ConnectGuarded(refresh_, &QPushButton::clicked, this, "RefreshPreview", [this] { RefreshPreview(); });
    ConnectGuarded(save_, &QPushButton::clicked, this, "Save", [this] { Save(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(1100, 760);
    CheckText();
}

TemplateEditorDialog::~TemplateEditorDialog() = default;

int TemplateEditorDialog::PreviewPages() const { return static_cast<int>(pages_.pages.size()); }

bool TemplateEditorDialog::CheckText() {
    // "保存" only for a text that parses; the status says where it does not.
    checkTimer_->stop();
    try {
        ReportTemplate::Parse(editor_->toPlainText().toUtf8());
        save_->setEnabled(true);
        status_->clear();
        return true;
    } catch (const TemplateError& e) {
        save_->setEnabled(false);
        status_->setText(QStringLiteral("报表模板[") + QFileInfo(request_.path).fileName() + QStringLiteral("]格式错误：") +
                         QString::fromStdString(e.what()));
        return false;
    }
}

void TemplateEditorDialog::InsertName() {
    QListWidgetItem* item = names_->currentItem();
    if (item == nullptr) return;
    const QString name = item->text().section(' ', 0, 0);
    editor_->insertPlainText(name.contains('(') ? name : "[" + name + "]");
    editor_->setFocus();
}

void TemplateEditorDialog::RefreshPreview() {
    try {
        pages_ = request_.preview(editor_->toPlainText().toUtf8());
        status_->clear();
    } catch (const std::exception& e) {
        // A template or an expression that fails: the preview keeps its pages.
        status_->setText(QStringLiteral("无法预览：") + QString::fromStdString(e.what()));
        return;
    }
    // The widget keeps its printer; its page follows the template's.
    ConfigureReportPrinter(*printer_, pages_.page);
    preview_->updatePreview();
}

bool TemplateEditorDialog::Save() {
    // Checked first: a change may still be waiting for its check.
    if (!CheckText()) return false;
    QString error;
    if (!request_.save(editor_->toPlainText().toUtf8(), &error)) {
        ShowInfo("报表模板保存失败：" + error.toStdString());
        return false;
    }
    status_->setText(QStringLiteral("已保存"));
    return true;
}

// ---- the program's UI ----

void QtReportUi::Preview(const PreparedReport& report, const std::function<bool()>& print) {
    ReportPreviewDialog dialog(report, print);
    dialog.exec();
}

void QtReportUi::Design(const DesignRequest& request) {
    TemplateEditorDialog dialog(request);
    dialog.exec();
}

bool QtReportUi::AskPrinter(QPrinter& printer) {
    QPrintDialog dialog(&printer);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace tovk
