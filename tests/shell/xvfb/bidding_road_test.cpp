// The bidding side's road through the real windows under Xvfb, on a machine without a
// burner: the tender document is made (New, Generate), the bidding side opens it at
// start with its password, the bidder's name is typed, the bid generated, burned into
// the disc image of Setting.ini and its reports printed to one PDF after the bid-disc
// check read the image. Qt must not warn on the way (no message of
// QAbstractItemView, QWidget::, QObject:: or QPainter::).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "checking/ui/check_window.h"
#include "data/base/atomic_file.h"
#include "data/base/gbk.h"
#include "data/globals.h"
#include "data/gui/inputdialog.h"
#include "data/gui/prjattrdialog.h"
#include "data/services.h"
#include "reports/data/run_report.h"
#include "reports/disc/burn_dialog.h"
#include "reports/disc/burner/libburn_disc_burner.h"
#include "reports/print/print_dialog.h"
#include "shell/document/childform.h"
#include "shell/document/grid_model.h"
#include "shell/document/grid_view.h"
#include "shell/mainwindow.h"
#include "tests/shell/xvfb/new_project_fill.h"
#include "tests/shell/xvfb/x_program.h"
#include "tests/support/qt/file_dialog.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/qt/qt_messages.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
namespace fs = std::filesystem;

namespace {

// Acts on each modal window as it appears: the next step of the plan when the window
// is of the step's class; a message box without a step is acknowledged (Yes or OK) and
// its text kept; the progress window is left to its owner. Anything else is a failure.
class ModalScript {
public:
    struct Step {
        const QMetaObject* kind;
        std::function<void(QWidget&)> act;
    };
    ModalScript() { Tick(); }
    ~ModalScript() { *alive_ = false; }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    template <class W>
    void Then(std::function<void(W&)> act) {
        steps_.push_back({&W::staticMetaObject, [act](QWidget& w) { act(*qobject_cast<W*>(&w)); }});
    }
    const QStringList& Boxes() const { return boxes_; }
    bool Done() const { return steps_.empty(); }

private:
    void Tick() {
        // The next look is queued before a step runs, so that a step that opens a
        // nested modal window is followed into it.
        QTimer::singleShot(50, [this, alive = alive_] {
            if (*alive) Tick();
        });
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w->property("scripted").toBool() || w->inherits("tovk::TfrmProgress")) return;
        w->setProperty("scripted", true);
        if (!steps_.empty() && steps_.front().kind->cast(w)) {
            const Step step = steps_.front();
            steps_.pop_front();
            step.act(*w);
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            boxes_ << box->text();
            for (auto b : {QMessageBox::Yes, QMessageBox::Ok})
                if (box->button(b)) {
                    box->button(b)->click();
                    return;
                }
        }
        ADD_FAILURE() << "unexpected window " << w->metaObject()->className() << " "
                      << w->windowTitle().toStdString();
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    }

    std::deque<Step> steps_;
    QStringList boxes_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Types text into the 内容 cell of the basic-information row named name, as a user
// does: F2, the text, Return.
void TypeBasicContent(TfrmChild& child, const std::string& name, const QString& text) {
    GridView& grid = *child.Grid("DataViewjbxx");
    GridStore& store = grid.Store();
    const int nameColumn = store.FindColumnByName("CxTLCName");
    const int contentColumn = store.FindColumnByName("CxTLCContent");
    for (TreeNode r = store.FirstRow(); r; r = store.NextRow(r)) {
        if (store.CellText(r, nameColumn) != name) continue;
        grid.setFocus();
        grid.setCurrentIndex(grid.Model().IndexOf(r, grid.Model().ViewColumn(contentColumn)));
        QTest::keyClick(&grid, Qt::Key_F2);
        auto* editor = grid.findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(50);
        EXPECT_EQ(store.CellText(r, contentColumn), text.toStdString());
        return;
    }
    ADD_FAILURE() << "no basic-information row " << name;
}

void AnswerNo(QMessageBox& box) {
    ASSERT_NE(box.button(QMessageBox::No), nullptr) << box.text().toStdString();
    box.button(QMessageBox::No)->click();
}

}  // namespace

TEST(Road, TheBiddingSidesRoadBurnsAndPrintsWithoutAQtWarning) {
    tovk::testing::TestApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    tovk::testing::XProgram program;
    ASSERT_TRUE(program.Ready());
    const tovk::testing::TempDir& dir = program.Dir();
    fs::create_directories(dir / "光盘映像");
    ASSERT_TRUE(WriteFileAtomic(dir / "Setting.ini", Utf8ToGbk("[Set]\r\nDiscImageFile=光盘映像/投标.iso\r\n")));
    const fs::path image = dir / "光盘映像" / "投标.iso";
    ProgramServices services = program.Services();
    services.makeDiscBurner = [] { return MakeProgramDiscBurner(g_AppPath); };
    ServicesScope servicesScope(std::move(services));
    tovk::testing::QtMessageRecorder messages;

    // The tender document: New, the owner typed into the basic information, Generate
    // under the proposed name, Close.
    {
        g_SetInfo.TenderSide = true;
        ModalScript script;
        TfrmMain tender;
        tender.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tender));
        script.Then<TfrmPrjAttr>(tovk::testing::FillNewProject);
        tender.TbxNewClick();
        ASSERT_NE(tender.ActiveChild(), nullptr);
        // The unit typed at New is the basic information's 建设单位 already.
        script.Then<QFileDialog>([](QFileDialog& d) { static_cast<QDialog&>(d).accept(); });
        tender.TBXBSClick();
        script.Then<QMessageBox>(AnswerNo);
        tender.TbxCloseClick();
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(script.Boxes().contains(QStringLiteral("生成标书成功！"))) << script.Boxes().join('|').toStdString();
    }
    ASSERT_TRUE(fs::exists(dir / "招标文件" / "[招标文件]引水工程.SL"));

    // The bidding side opens the newest tender document at start, with its password.
    g_SetInfo.TenderSide = false;
    ModalScript script;
    script.Then<TfrmInput>([](TfrmInput& input) {
        input.edtPsw->setText("pw1");
        input.btnOk->click();
    });
    TfrmMain main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QTRY_VERIFY_WITH_TIMEOUT(main.ActiveChild() != nullptr, 10000);
    TypeBasicContent(*main.ActiveChild(), "投标人名称", QStringLiteral("某水利建设有限公司"));

    // Generate the bid under the name it proposes.
    fs::path bid;
    script.Then<QFileDialog>([&](QFileDialog& d) {
        bid = d.selectedFiles().value(0).toStdString();
        static_cast<QDialog&>(d).accept();
    });
    main.TBXBSClick();
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(script.Boxes().contains(QStringLiteral("生成标书成功！"))) << script.Boxes().join('|').toStdString();
    ASSERT_TRUE(fs::exists(bid)) << bid;

    // Burned into the image once the hand-in checks have run: the image is chosen in
    // the drive list, the bid picked in the file dialog.
    QStringList drives;
    QString log;
    bool burned = false;
    auto burnStep = std::make_shared<std::function<void(TfrmCD*, bool)>>();
    *burnStep = [&, weak = std::weak_ptr(burnStep)](TfrmCD* burn, bool started) {
        auto again = [burn, weak, started] {
            QTimer::singleShot(100, [burn, weak, started] {
                if (auto step = weak.lock()) (*step)(burn, started);
            });
        };
        if (!started) {
            if (!burn->mmoDetali->toPlainText().contains(QStringLiteral("计算性检查"))) return again();
            for (int i = 0; i < burn->cbb->count(); ++i) drives << burn->cbb->itemText(i);
            burn->cbb->setCurrentIndex(burn->cbb->findText(QStringLiteral("光盘映像文件")));
            burn->cbbChange();
            script.Then<QFileDialog>([&](QFileDialog& d) {
                d.setDirectory(QString::fromStdString(bid.parent_path().string()));
                QTRY_VERIFY_WITH_TIMEOUT(tovk::testing::ListedFiles(d).count(bid.filename().string()) == 1, 5000);
                tovk::testing::PickFile(d, bid.filename().string());
                static_cast<QDialog&>(d).accept();
            });
            burn->btnAdd->click();
            burn->btnKL->click();
            QTimer::singleShot(100, [burn, weak] {
                if (auto step = weak.lock()) (*step)(burn, true);
            });
            return;
        }
        if (burn->Burning()) return again();
        log = burn->mmoDetali->toPlainText();
        burned = true;
        burn->btnCan->click();
    };
    script.Then<TfrmCD>([&](TfrmCD& burn) { QTimer::singleShot(100, [&burn, burnStep] { (*burnStep)(&burn, false); }); });
    main.TbxWriteClick();
    ASSERT_TRUE(burned) << log.toStdString();
    EXPECT_TRUE(drives.contains(QStringLiteral("光盘映像文件"))) << drives.join('|').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("刻录完成....."))) << log.toStdString();
    ASSERT_TRUE(fs::exists(image));
    EXPECT_GT(fs::file_size(image), fs::file_size(bid));

    // Every bid report printed into one PDF through the print dialog, after the
    // bid-disc check read the image.
    const fs::path pdf = dir / "投标报表.pdf";
    int listed = 0;
    script.Then<TPrintReportDialog>([&](TPrintReportDialog& print) {
        listed = print.CheckListBox2->count();
        script.Then<QPrintDialog>([&](QPrintDialog& d) {
            auto* file = d.findChild<QLineEdit*>("filename");
            ASSERT_NE(file, nullptr);
            file->setText(QString::fromStdString(pdf.string()));
            d.accept();
        });
        print.btnPrint->click();
        print.btnCancel->click();
    });
    const qsizetype boxesBefore = script.Boxes().size();
    main.TspReportClick();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(script.Boxes().size(), boxesBefore) << script.Boxes().join('|').toStdString();
    EXPECT_GT(listed, 10);
    ASSERT_TRUE(fs::exists(pdf));
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(pdf.string())});
    ASSERT_TRUE(info.waitForFinished(60000));
    const auto pages = QRegularExpression(R"(Pages:\s+(\d+))").match(QString::fromUtf8(info.readAllStandardOutput()));
    ASSERT_TRUE(pages.hasMatch());
    EXPECT_GE(pages.captured(1).toInt(), listed);

    script.Then<QMessageBox>(AnswerNo);
    main.TbxCloseClick();
    EXPECT_EQ(main.ActiveChild(), nullptr);

    for (const char* warning : {"QAbstractItemView", "QWidget::", "QObject::", "QPainter::"})
        EXPECT_TRUE(messages.Containing(QString::fromLatin1(warning)).isEmpty())
            << messages.Containing(QString::fromLatin1(warning)).join('\n').toStdString();
}
