#pragma once
// The report windows: the preview of prepared pages (print, exports, zoom, page
// navigation), the template editor, and QtReportUi, which the program installs as the
// engine's ReportUi.
#include <QDialog>
#include <functional>

#include "reports/engine/report_engine.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QTimer;

namespace tovk {

class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    ReportPreviewDialog(const PreparedReport& report, std::function<bool()> print, QWidget* parent = nullptr);
    ~ReportPreviewDialog() override;

    int CurrentPage() const;
    int PageCount() const;
    double Zoom() const;
    QPrintPreviewWidget* PreviewWidget() const { return preview_; }

    // Exports to a file; false with a message ("导出失败：...") when it cannot be written.
    bool ExportXlsxTo(const QString& path);
    bool ExportRtfTo(const QString& path);

public slots:
    void PrintReport();
    void ExportXlsx();
    void ExportRtf();
    void GoToPage(int page);

private:
    void UpdatePageLabel();

    const PreparedReport& report_;
    std::function<bool()> print_;
    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* preview_;
    QLabel* pageLabel_;
};

// The template editor. The text is checked when the editor opens and again once
// typing pauses for kTemplateCheckPauseMs (a large template takes a while to check),
// and again before it is saved; "保存" is enabled while the text last checked reads.
inline constexpr int kTemplateCheckPauseMs = 500;

class TemplateEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TemplateEditorDialog(const DesignRequest& request, QWidget* parent = nullptr);
    ~TemplateEditorDialog() override;

    QPlainTextEdit* Editor() const { return editor_; }
    QListWidget* Names() const { return names_; }
    QPushButton* SaveButton() const { return save_; }
    QPushButton* RefreshButton() const { return refresh_; }
    QLabel* Status() const { return status_; }
    int PreviewPages() const;

public slots:
    void RefreshPreview();
    bool Save();

private:
    // Checks the text now; true when it reads.
    bool CheckText();
    void InsertName();

    const DesignRequest& request_;
    QTimer* checkTimer_;
    QPlainTextEdit* editor_;
    QListWidget* names_;
    QPushButton* refresh_;
    QPushButton* save_;
    QLabel* status_;
    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* preview_;
    PreparedReport pages_;
};

// The program's report windows: modal preview and editor, the system print dialog.
class QtReportUi final : public ReportUi {
public:
    void Preview(const PreparedReport& report, const std::function<bool()>& print) override;
    void Design(const DesignRequest& request) override;
    bool AskPrinter(QPrinter& printer) override;
};

// Paints prepared pages into a preview widget's printer.
void PaintPreview(QPrinter* printer, const PreparedReport& report);

}  // namespace tovk
