// The new-project dialog, the password prompt and the file-dialog path check.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "data/gui/inputdialog.h"
#include "data/gui/prjattrdialog.h"
#include "data/gui/progresswindow.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/qt/qt_app.h"

using namespace tovk;

namespace {

// Every test constructs widgets, and Qt needs the application object to exist before the first
// one, so SetUp obtains it ahead of each test body.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override { tovk::testing::TestApp(); }
};

// Sets all six fields on each call, so a second Fill leaves nothing from the first. Tests pass the
// values by position: name, unit, password and its repeat, lock password and its repeat.
void Fill(TfrmPrjAttr& d, const PrjAttrInput& in) {
    d.edtName->setText(QString::fromStdString(in.name));
    d.edtUnit->setText(QString::fromStdString(in.unit));
    d.edtPassword->setText(QString::fromStdString(in.password));
    d.edtRePass->setText(QString::fromStdString(in.rePass));
    d.edtLockPass->setText(QString::fromStdString(in.lockPass));
    d.edtRepLockPass->setText(QString::fromStdString(in.repLockPass));
}

// Focus checks depend on an active window, since QApplication::focusWidget() reports focus only
// there. The wait runs the event loop until activation or a timeout; false means timeout, so
// callers assert on it.
bool ShownAndActive(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

}  // namespace

TEST_F(Dialogs, PrjAttrFormAndKeys) {
    TfrmPrjAttr d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("新建工程属性"));
    for (QLineEdit* e : {d.edtPassword, d.edtRePass, d.edtLockPass, d.edtRepLockPass}) {
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        EXPECT_EQ(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e), '*');
    }
    EXPECT_NE(d.edtName->echoMode(), QLineEdit::Password);
    // A dialog's default button would be clicked by Enter in any field; with both flags off, Enter
    // is free to move the focus instead.
    for (QPushButton* b : {d.btnOk, d.btnCancel}) {
        EXPECT_FALSE(b->isDefault());
        EXPECT_FALSE(b->autoDefault());
    }

    ASSERT_TRUE(ShownAndActive(d));
    d.edtName->setFocus();
    QTest::keyClick(d.edtName, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.edtUnit);
    // The keypad's Enter is a different key code from Return, so each is tried once along the
    // chain name, unit, password.
    QTest::keyClick(d.edtUnit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), d.edtPassword);
    EXPECT_TRUE(d.isVisible());  // Enter never accepts

    // Return on this button moves on to btnCancel without pressing it, unlike btnOk in the
    // password prompt below.
    d.btnOk->setFocus();
    QTest::keyClick(d.btnOk, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.btnCancel);
    EXPECT_TRUE(d.isVisible());

    QTest::keyClick(d.btnCancel, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

// Each member widget carries its member's name, so tests and layouts find it by name.
TEST_F(Dialogs, MembersFoundByTheirNames) {
    TfrmPrjAttr prj;
    TfrmInput input;
    TfrmProgress progress(nullptr);
    // The lookup goes through each window separately because names such as btnOk occur in more
    // than one. findChild gives null for an unknown name, which then differs from the member.
    const struct {
        QObject* window;
        QObject* member;
        const char* name;
    } cases[] = {
        {&prj, prj.lblNote, "lblNote"},         {&prj, prj.edtName, "edtName"},
        {&prj, prj.edtUnit, "edtUnit"},         {&prj, prj.edtPassword, "edtPassword"},
        {&prj, prj.edtRePass, "edtRePass"},     {&prj, prj.edtLockPass, "edtLockPass"},
        {&prj, prj.edtRepLockPass, "edtRepLockPass"},
        {&prj, prj.btnOk, "btnOk"},             {&prj, prj.btnCancel, "btnCancel"},
        {&input, input.edtPsw, "edtPsw"},       {&input, input.btnOk, "btnOk"},
        {&input, input.btnCancel, "btnCancel"}, {&progress, progress.lblTitle, "lblTitle"},
        {&progress, progress.lblWait, "lblWait"}, {&progress, progress.pb, "pb"},
        {&progress, progress.tmr, "tmr"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.window->findChild<QObject*>(c.name), c.member) << c.name;
}

TEST_F(Dialogs, PrjAttrCheckFailsStayWithFocus) {
    tovk::testing::FakeInteraction ui;
    TfrmPrjAttr d;
    ASSERT_TRUE(ShownAndActive(d));
    // The two passwords differ only by a trailing space, which must count as a mismatch.
    Fill(d, {"工程", "单位", "pw", "pw ", "l", "l"});
    d.btnOkClick();
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "工程密码两次输入不一致！");
    EXPECT_EQ(ui.Messages()[0].caption, "提示");
    EXPECT_EQ(QApplication::focusWidget(), d.edtPassword);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.Values().Password.empty());  // nothing written before every check passed

    // The passwords now agree, so the check gets as far as the empty fields. Name and unit are
    // both empty, and the name is the one reported.
    Fill(d, {"", "", "pw", "pw", "l", "l"});
    d.btnOkClick();
    EXPECT_EQ(ui.Messages().back().text, "请填写【工程名称】信息！");
    EXPECT_EQ(QApplication::focusWidget(), d.edtName);
}

TEST_F(Dialogs, PrjAttrStoresPasswordsAsTyped) {
    tovk::testing::FakeInteraction ui;
    TfrmPrjAttr d;
    d.show();
    // Name and unit lose their outer spaces and tab, while both passwords keep theirs: " p*w "
    // stays five characters long.
    Fill(d, {"  工程-1 ", "\t单位", " p*w ", " p*w ", "lk ", "lk "});
    d.btnOkClick();
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Values().ProjectName, "工程-1");
    EXPECT_EQ(d.Values().OwnerUnit, "单位");
    EXPECT_EQ(d.Values().Password, " p*w ");
    EXPECT_EQ(d.Values().LockPassword, "lk ");
}

TEST_F(Dialogs, PasswordPromptReturnsTextAsTyped) {
    bool checked = false;
    // ReadPassword blocks while its dialog is open, so the steps are queued first and run inside
    // the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TfrmInput*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("提示"));
        EXPECT_FALSE(d->findChildren<QLabel*>().isEmpty());
        EXPECT_EQ(d->findChildren<QLabel*>().front()->text(), QStringLiteral("请输入密码："));
        EXPECT_EQ(d->edtPsw->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, d->edtPsw), '*');
        d->edtPsw->setText(QStringLiteral("  密码 "));
        d->edtPsw->setFocus();
        QTest::keyClick(d->edtPsw, Qt::Key_Return);  // moves on to 确定
        EXPECT_EQ(QApplication::focusWidget(), d->btnOk);
        // Set before the key press that closes the dialog. A failed ASSERT leaves only the lambda,
        // so this flag tells the outer test that the steps got this far.
        checked = true;
        QTest::keyClick(d->btnOk, Qt::Key_Return);  // presses it
    });
    std::string pw;
    ASSERT_TRUE(ReadPassword(pw));
    EXPECT_TRUE(checked);
    EXPECT_EQ(pw, "  密码 ");

    // Text is typed before Escape to show that a cancelled prompt discards it.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TfrmInput*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->edtPsw->setText("x");
        QTest::keyClick(d->edtPsw, Qt::Key_Escape);
    });
    // A marker value: on cancel the caller's string must be left as it was, not cleared.
    pw = "unchanged";
    EXPECT_FALSE(ReadPassword(pw));
    EXPECT_EQ(pw, "unchanged");
}

