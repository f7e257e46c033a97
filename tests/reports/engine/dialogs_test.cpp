// The preview window and the template editor driven as a user does, and the XLSX and
// RTF exports read back.
#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QScrollBar>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>

#include <cmath>
#include <utility>

#include "data/base/guid_util.h"
#include "data/base/zip_reader.h"
#include "data/gui/fonts.h"
#include "reports/engine/exports.h"
#include "reports/engine/report_dialogs.h"
#include "reports/engine/report_template.h"
#include "tests/reports/engine/pdf_support.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/qt/preview_work.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using namespace tovk::testing;

namespace {

QPushButton* ButtonNamed(QWidget& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// One page of the paper's orientation with a title alone.
QByteArray OnePageTemplate(const char* orientation) {
    return QByteArray("<report version=\"1\"><page paper=\"A4\" orientation=\"") + orientation +
           "\"/><band kind=\"title\" height=\"10\"><text rect=\"0 0 120 10\">建筑工程分类分项工程量清单</text>"
           "</band></report>";
}

// The heights of the view's contents at which a page fitted to the view's width needs
// the vertical scroll bar at the view's whole width but not at the width that the bar
// leaves. A fit that follows the bar would bring it and take it away there for ever.
std::pair<int, int> ScrollBarBand(const QGraphicsView& view) {
    const QRectF scene = view.sceneRect();
    const int wide = view.contentsRect().width();
    const int narrow = wide - view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view);
    return {static_cast<int>(scene.height() * narrow / scene.width()),
            static_cast<int>(std::ceil(scene.height() * wide / scene.width()))};
}

// Makes the window taller a pixel at a time, so that its preview's view passes through
// the band and a few pixels either side, and lists the sizes at which the preview went
// on working once the resize had been laid out. Ends with the view's height in the
// middle of the band.
QStringList BusySizes(QWidget& window, PreviewWork& work) {
    QGraphicsView& view = *work.View();
    const auto [low, high] = ScrollBarBand(view);
    auto height = [&] { return view.contentsRect().height(); };
    int h = window.height() - (height() - (low - 8));
    auto resizeTo = [&](int to) {
        h = to;
        window.resize(window.width(), h);
        QTest::qWait(15);
    };
    resizeTo(h);
    while (height() > low - 8 && h > 200) resizeTo(h - 4);
    QStringList busy;
    bool inBand = false;
    while (height() <= high + 8 && h < 2000) {
        const bool ranAway = !work.Runaway().isEmpty();
        resizeTo(h + 1);
        inBand = inBand || (height() > low && height() < high);
        work.Reset();
        QTest::qWait(15);
        if (work.Total() > 0) busy << QString("%1x%2: %3").arg(window.width()).arg(h).arg(work.Text());
        if (!ranAway && !work.Runaway().isEmpty()) busy << QString("%1x%2: %3").arg(window.width()).arg(h).arg(work.Runaway());
    }
    EXPECT_TRUE(inBand) << "the view's height never came between " << low << " and " << high;
    while (height() > (low + high) / 2 && h > 200) resizeTo(h - 1);
    return busy;
}

class ReportWindows : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        InstallFontSubstitutions();
        MemDataSet& ds = report_.DataSet();
        ds.AddField("名称", DataFieldType::String, 100);
        ds.AddField("编码", DataFieldType::String, 100);
        ds.AddField("单价", DataFieldType::Float);
        ds.Open();
        for (int i = 0; i < 70; ++i) {
            ds.Append();
            ds.SetText("名称", "材料" + std::to_string(i + 1));
            ds.SetText("编码", "00" + std::to_string(i + 1));
            ds.SetFloat(2, 10.5 * (i + 1));
            ds.Post();
        }
        tpl_ = ReportTemplate::Parse(kTemplate);
        prepared_ = LayoutReport(tpl_, report_);
    }
    static constexpr const char* kTemplate = R"(<report version="1"><page paper="A4"/>
      <band kind="columnHeader" height="8"><text rect="0 0 60 8" frame="ltrb">名称</text>
        <text rect="60 0 30 8" frame="ltrb">编码</text><text rect="90 0 40 8" frame="ltrb">单价</text></band>
      <band kind="master" dataset="Dataset" height="8"><text rect="0 0 60 8" frame="ltrb">[Dataset.名称]</text>
        <text rect="60 0 30 8" frame="ltrb">[Dataset.编码]</text>
        <text rect="90 0 40 8" frame="ltrb" align="right" decimals="2">[Dataset.单价]</text></band>
      <band kind="pageFooter" height="8"><text rect="0 0 130 8">第[Page]页 共[TotalPages]页</text></band>
    </report>)";

    TReportBase report_;
    ReportTemplate tpl_;
    PreparedReport prepared_;
    FakeInteraction ui_;
};

TEST_F(ReportWindows, PreviewPagesZoomNavigationAndPrint) {
    ASSERT_GT(prepared_.pages.size(), 2u);
    int prints = 0;
    ReportPreviewDialog dialog(prepared_, [&] { return ++prints > 0; });
    dialog.show();
    QTest::qWait(10);
    EXPECT_EQ(dialog.PageCount(), static_cast<int>(prepared_.pages.size()));
    const double fitted = dialog.Zoom();
    auto* label = dialog.findChild<QLabel*>();
    QTest::mouseClick(ButtonNamed(dialog, "末页"), Qt::LeftButton);
    EXPECT_EQ(dialog.CurrentPage(), dialog.PageCount());
    QTest::mouseClick(ButtonNamed(dialog, "下一页"), Qt::LeftButton);
    EXPECT_EQ(dialog.CurrentPage(), dialog.PageCount());
    QTest::mouseClick(ButtonNamed(dialog, "首页"), Qt::LeftButton);
    QTest::mouseClick(ButtonNamed(dialog, "上一页"), Qt::LeftButton);
    EXPECT_EQ(dialog.CurrentPage(), 1);
    EXPECT_EQ(label->text(), QString("第1页 共%1页").arg(dialog.PageCount()));
    QTest::mouseClick(ButtonNamed(dialog, "放大"), Qt::LeftButton);
    EXPECT_GT(dialog.Zoom(), fitted);
    QTest::mouseClick(ButtonNamed(dialog, "打印(&P)"), Qt::LeftButton);
    EXPECT_EQ(prints, 1);
    QTest::mouseClick(ButtonNamed(dialog, "关闭"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());

    // The same pages printed: the PDF has as many.
    TempDir dir;
    struct NoUi : ReportUi {
        void Preview(const PreparedReport&, const std::function<bool()>&) override {}
        void Design(const DesignRequest&) override {}
        bool AskPrinter(QPrinter&) override { return true; }
    } noUi;
    const QString pdf = QString::fromStdString((dir / "p.pdf").string());
    ASSERT_TRUE(ReportEngine(noUi, PdfPrinters(pdf)).PrintPrepared(prepared_, false));
    EXPECT_EQ(PdfPages(pdf), dialog.PageCount());
}

// The preview opens with the page as wide as the window, a landscape page too: no
// part of it lies beyond the right edge.
TEST_F(ReportWindows, PreviewOpensFittedToTheWindowsWidth) {
    for (const char* orientation : {"portrait", "landscape"}) {
        SCOPED_TRACE(orientation);
        std::string xml = kTemplate;
        const std::string page = "<page paper=\"A4\"/>";
        xml.replace(xml.find(page), page.size(), std::string("<page paper=\"A4\" orientation=\"") + orientation + "\"/>");
        const PreparedReport prepared = LayoutReport(ReportTemplate::Parse(QByteArray::fromStdString(xml)), report_);
        ReportPreviewDialog dialog(prepared, {});
        dialog.show();
        QTest::qWait(10);
        QPrintPreviewWidget* preview = dialog.PreviewWidget();
        EXPECT_EQ(preview->zoomMode(), QPrintPreviewWidget::FitToWidth);
        auto* view = preview->findChild<QGraphicsView*>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << "the page is cut on the right";
        // The page takes the window's width, not a small part of it.
        const QRectF page0 = view->mapFromScene(view->scene()->itemsBoundingRect()).boundingRect();
        EXPECT_GT(page0.width(), view->viewport()->width() * 0.8);
    }
}

// A preview that nobody touches does nothing: no fit, no relayout, no repaint and no
// render, at every height of the window, also where the page fitted to the width needs
// the vertical scroll bar at the view's whole width and not at the width that the bar
// leaves (there the fit brought the bar and took it away again, over and over, for as
// long as the window was open), and after 放大. The pages were rendered when the
// window was made, and not again.
TEST_F(ReportWindows, AnUntouchedPreviewDoesNoWork) {
    // The bill forms are landscape pages: at the window's own size the view lies in the
    // band.
    for (const char* orientation : {"landscape", "portrait"}) {
        SCOPED_TRACE(orientation);
        const PreparedReport prepared = LayoutReport(ReportTemplate::Parse(OnePageTemplate(orientation)), report_);
        ASSERT_EQ(prepared.pages.size(), 1u);
        ReportPreviewDialog dialog(prepared, {});
        PreviewWork work(*dialog.PreviewWidget());
        ASSERT_NE(work.View(), nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(50);

        const QStringList busy = BusySizes(dialog, work);
        EXPECT_TRUE(busy.isEmpty()) << busy.join('\n').toStdString();
        // A whole second in the middle of the band.
        work.Reset();
        QTest::qWait(1000);
        EXPECT_EQ(work.Total(), 0) << work.Text().toStdString();

        QTest::mouseClick(ButtonNamed(dialog, "放大"), Qt::LeftButton);
        QTest::qWait(50);
        const QStringList zoomedBusy = BusySizes(dialog, work);
        EXPECT_TRUE(zoomedBusy.isEmpty()) << zoomedBusy.join('\n').toStdString();
        EXPECT_EQ(work.rendersInAll, 0);
        EXPECT_TRUE(work.Runaway().isEmpty()) << work.Runaway().toStdString();
    }
}

// The workbook: numbers as numbers with their decimals, codes as text, the header of
// every page, a page break per page.
TEST_F(ReportWindows, XlsxExport) {
    TempDir dir;
    ReportPreviewDialog dialog(prepared_, {});
    const auto path = dir / "报表.xlsx";
    ASSERT_TRUE(dialog.ExportXlsxTo(QString::fromStdString(path.string())));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
    ZipReader zip(kStandardZipSignatures);
    ASSERT_EQ(zip.Open(path), ZipReader::OpenResult::Ok);
    std::string sheet, strings;
    for (const ZipEntry& e : zip.Entries()) {
        if (e.name == "xl/worksheets/sheet1.xml") {
            ASSERT_TRUE(zip.Read(e, sheet));
        }
        if (e.name == "xl/sharedStrings.xml") {
            ASSERT_TRUE(zip.Read(e, strings));
        }
    }
    // 10.5 is a number cell (no t="s"), 001 a shared string.
    EXPECT_TRUE(QString::fromStdString(sheet).contains(QRegularExpression(R"(<c r="C\d+" s="\d+"><v>10.5</v></c>)")))
        << sheet.substr(0, 2000);
    EXPECT_NE(strings.find("<t>001</t>"), std::string::npos);
    EXPECT_NE(strings.find("<t>材料70</t>"), std::string::npos);
    const auto breaks = QString::fromStdString(sheet).count("<brk ");
    EXPECT_EQ(breaks, static_cast<int>(prepared_.pages.size()) - 1);
    EXPECT_EQ(QString::fromStdString(sheet).count(QRegularExpression(R"(<c r="A\d+" s="\d+" t="s"><v>0</v></c>)")),
              static_cast<int>(prepared_.pages.size()));  // "名称" heads every page

    // 导出Excel asks for the file: a name without extension becomes .xlsx.
    ui_.AnswerFile((dir / "经由对话框").string());
    dialog.ExportXlsx();
    EXPECT_TRUE(std::filesystem::exists(dir / "经由对话框.xlsx"));
    ASSERT_EQ(ui_.FileDialogs().size(), 1u);
    EXPECT_EQ(ui_.FileDialogs()[0].kind, FileDialogKind::Save);
    EXPECT_EQ(ui_.FileDialogs()[0].types.at(0).extensions, std::vector<std::string>{"xlsx"});

    // A folder that does not exist: the message, no file.
    EXPECT_FALSE(dialog.ExportXlsxTo(QString::fromStdString((dir / "无" / "x.xlsx").string())));
    ASSERT_EQ(ui_.Messages().size(), 1u);
    EXPECT_TRUE(ui_.Messages()[0].text.starts_with("导出失败："));
}

TEST_F(ReportWindows, RtfExport) {
    TempDir dir;
    ReportPreviewDialog dialog(prepared_, {});
    const auto path = dir / "报表.rtf";
    ASSERT_TRUE(dialog.ExportRtfTo(QString::fromStdString(path.string())));
    const std::string rtf = ReadBytes(path);
    EXPECT_TRUE(rtf.starts_with("{\\rtf1"));
    EXPECT_EQ(QString::fromStdString(rtf).count("\\page\n"), static_cast<int>(prepared_.pages.size()) - 1);
    // 材料70 as \u escapes, a frame at its place.
    EXPECT_NE(rtf.find("\\u26448?\\u26009?70\\par}"), std::string::npos);
    EXPECT_NE(rtf.find("\\pvpg\\phpg\\posx"), std::string::npos);
    EXPECT_EQ(rtf.back(), '\n');
}

TEST_F(ReportWindows, TemplateEditor) {
    TempDir dir;
    const auto file = dir / "t.xrp";
    DesignRequest request;
    request.path = QString::fromStdString(file.string());
    request.text = ReportTemplate::NewTemplateText();
    request.isNew = true;
    request.names = {"Dataset.名称", "@YSST_A", "RoundTo(value:Double;i:Integer)  按位保留浮点数小数位位数"};
    int previews = 0;
    request.preview = [&](const QByteArray& xml) {
        ++previews;
        ReportTemplate t = ReportTemplate::Parse(xml);
        return LayoutReport(t, report_);
    };
    std::vector<QByteArray> saved;
    request.save = [&](const QByteArray& xml, QString* error) {
        try {
            ReportTemplate::Parse(xml);
        } catch (const TemplateError& e) {
            *error = e.what();
            return false;
        }
        saved.push_back(xml);
        return true;
    };
    TemplateEditorDialog editor(request);
    editor.show();
    EXPECT_TRUE(editor.SaveButton()->isEnabled());

    // A broken text: once the check ran, "保存" off, the status names the line.
    editor.Editor()->setPlainText("<report version=\"1\">\n<band kind=\"x\"/>\n</report>");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.SaveButton()->isEnabled(); }));
    EXPECT_TRUE(editor.Status()->text().contains("第2行")) << editor.Status()->text().toStdString();

    // The report's template: the preview lays it out over the run's data; saving.
    editor.Editor()->setPlainText(kTemplate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.SaveButton()->isEnabled(); }));
    QTest::mouseClick(editor.RefreshButton(), Qt::LeftButton);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(editor.PreviewPages(), static_cast<int>(prepared_.pages.size()));
    QTest::mouseClick(editor.SaveButton(), Qt::LeftButton);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], QByteArray(kTemplate));

    // Double-clicking a field inserts it as an expression.
    editor.Editor()->setPlainText("");
    editor.Names()->setCurrentRow(0);
    emit editor.Names()->itemDoubleClicked(editor.Names()->item(0));
    EXPECT_EQ(editor.Editor()->toPlainText(), "[Dataset.名称]");

    // An expression failing while it is laid out: a status, no exception, pages kept.
    editor.Editor()->setPlainText("<report version=\"1\"><band kind=\"title\" height=\"5\">"
                                  "<text rect=\"0 0 10 5\">[RMB('abc')]</text></band></report>");
    QTest::mouseClick(editor.RefreshButton(), Qt::LeftButton);
    EXPECT_TRUE(editor.Status()->text().startsWith("无法预览")) << editor.Status()->text().toStdString();
    EXPECT_EQ(editor.PreviewPages(), static_cast<int>(prepared_.pages.size()));

    // A text that would exhaust the stack: refused with the template's name, the
    // editor keeps running and keeps its pages.
    editor.Editor()->setPlainText(QString("<report version=\"1\"><band kind=\"title\" height=\"5\">"
                                          "<text rect=\"0 0 10 5\">[%1]</text></band></report>")
                                      .arg(QString("1+").repeated(30000) + "1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.SaveButton()->isEnabled(); }));
    EXPECT_TRUE(editor.Status()->text().startsWith("报表模板[t.xrp]格式错误：第1行：表达式“1+1+"))
        << editor.Status()->text().toStdString();
    EXPECT_TRUE(editor.Status()->text().contains("运算超过256层"));
    QTest::mouseClick(editor.RefreshButton(), Qt::LeftButton);
    EXPECT_TRUE(editor.Status()->text().startsWith("无法预览")) << editor.Status()->text().toStdString();
    EXPECT_EQ(editor.PreviewPages(), static_cast<int>(prepared_.pages.size()));
    EXPECT_TRUE(editor.isVisible());

    // Typing does not check the text at every key: the state holds while keys come and
    // follows once typing pauses.
    editor.Editor()->setPlainText(kTemplate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.SaveButton()->isEnabled(); }));
    editor.Editor()->moveCursor(QTextCursor::Start);
    for (const char* key : {"<", "x", "y"}) {
        QTest::keyClicks(editor.Editor(), key);
        EXPECT_TRUE(editor.SaveButton()->isEnabled()) << key;
        EXPECT_TRUE(editor.Status()->text().isEmpty()) << key;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.SaveButton()->isEnabled(); }));
    EXPECT_TRUE(editor.Status()->text().contains("格式错误")) << editor.Status()->text().toStdString();
    // "保存" right after a key, before the pause ends, checks first and saves nothing
    // broken.
    editor.Editor()->setPlainText(kTemplate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.SaveButton()->isEnabled(); }));
    QTest::keyClicks(editor.Editor(), "<");
    QTest::mouseClick(editor.SaveButton(), Qt::LeftButton);
    EXPECT_EQ(saved.size(), 1u);
    EXPECT_FALSE(editor.SaveButton()->isEnabled());
    EXPECT_TRUE(editor.Status()->text().contains("格式错误")) << editor.Status()->text().toStdString();
}

// The template editor's preview too: 刷新预览 renders the pages once, and then the
// preview does no work while nobody touches it, at every height of the window.
TEST_F(ReportWindows, TheEditorsUntouchedPreviewDoesNoWork) {
    DesignRequest request;
    request.path = "t.xrp";
    request.text = OnePageTemplate("landscape");
    request.preview = [&](const QByteArray& xml) { return LayoutReport(ReportTemplate::Parse(xml), report_); };
    request.save = [](const QByteArray&, QString*) { return true; };
    TemplateEditorDialog editor(request);
    auto* preview = editor.findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    PreviewWork work(*preview);
    ASSERT_NE(work.View(), nullptr);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QTest::qWait(50);
    work.Reset();
    QTest::mouseClick(editor.RefreshButton(), Qt::LeftButton);
    QTest::qWait(50);
    ASSERT_EQ(editor.PreviewPages(), 1);
    EXPECT_EQ(work.renders, 1);

    const QStringList busy = BusySizes(editor, work);
    EXPECT_TRUE(busy.isEmpty()) << busy.join('\n').toStdString();
    work.Reset();
    QTest::qWait(1000);
    EXPECT_EQ(work.Total(), 0) << work.Text().toStdString();
    // Once when the window was shown (no pages yet), once for 刷新预览.
    EXPECT_EQ(work.rendersInAll, 2);
    EXPECT_TRUE(work.Runaway().isEmpty()) << work.Runaway().toStdString();
}

}  // namespace
