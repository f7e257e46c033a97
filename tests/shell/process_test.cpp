// The real program, started as a process on a copy of its staged program folder:
// single instance, the start-up archive, and the side it fixes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <functional>

#include "data/base/gbk.h"
#include "data/base/zip_writer.h"
#include "shell/startup_password.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
namespace fs = std::filesystem;

namespace {

constexpr int kStartTimeoutMs = 30000;

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        // A copy, not a link: the program folder is where the executable really lies.
        app_ = tmp_ / "app";
        fs::create_directories(app_);
        for (const fs::directory_entry& e : fs::directory_iterator(TOVK_DIST_DIR)) {
            const std::string name = e.path().filename().string();
            if (name == "我的工程" || name == "Log.txt") continue;
            fs::copy(e.path(), app_ / name, fs::copy_options::recursive);
        }
        runtime_ = tmp_ / "run";
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
    }

    void TearDown() override {
        for (QProcess* p : procs_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
    }

    QProcess* Start() {
        auto* p = new QProcess;
        procs_.push_back(p);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.string()));
        env.insert("TOVK_REPORT_STARTUP", "1");
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(QString::fromStdString(tmp_.path().string()));
        p->start(QString::fromStdString((app_ / "tovk").string()), {});
        return p;
    }

    // Waits for the start-up line; empty when the program ended or timed out first.
    static std::string WaitStarted(QProcess* p) {
        QElapsedTimer t;
        t.start();
        std::string out;
        while (t.elapsed() < kStartTimeoutMs) {
            p->waitForReadyRead(200);
            out += p->readAllStandardOutput().toStdString();
            if (size_t nl = out.find('\n'); nl != std::string::npos) return out.substr(0, nl);
            if (p->state() == QProcess::NotRunning) return {};
        }
        return {};
    }

    void WriteSetinfo(ZipSignatures sig, const std::string& password, const std::string& iniUtf8) {
        const fs::path src = tmp_ / "setinfo.ini";
        tovk::testing::WriteBytes(src, Utf8ToGbk(iniUtf8));
        ZipWriter zip(app_ / "setinfo", sig, password);
        ASSERT_TRUE(zip.AddFile(src, "setinfo.ini")) << zip.Error();
        ASSERT_TRUE(zip.Finish()) << zip.Error();
    }

    tovk::testing::TempDir tmp_;
    fs::path app_, runtime_;
    std::vector<QProcess*> procs_;
};

}  // namespace

TEST_F(Program, SecondStartEndsAtOnceAndLeavesTheFirst) {
    QProcess* first = Start();
    std::string line = WaitStarted(first);
    ASSERT_EQ(line, "started side=tendering checks=ready title=水利工程量清单招标工具-通用版.1-1.0")
        << first->readAllStandardError().toStdString();

    // The start-up files are gone; the work folders exist.
    EXPECT_FALSE(fs::exists(app_ / "我的工程" / "setinfo.ini"));
    EXPECT_FALSE(fs::exists(app_ / "我的工程" / "start.jpg"));
    EXPECT_TRUE(fs::is_directory(app_ / "我的工程" / "Temp"));

    // The second ends by itself while the first still runs (no timing asserted: a
    // loaded machine or the sanitizer build may take seconds to start a process).
    QProcess* second = Start();
    ASSERT_TRUE(second->waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(second->readAllStandardOutput().isEmpty());
    EXPECT_TRUE(second->readAllStandardError().isEmpty());

    EXPECT_EQ(first->state(), QProcess::Running);
    first->kill();
    ASSERT_TRUE(first->waitForFinished(5000));

    // Once the first has gone, the lock is free again.
    QProcess* third = Start();
    EXPECT_FALSE(WaitStarted(third).empty());
}

TEST_F(Program, SideFromTheStartupArchive) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string line;
    } cases[] = {
        {"makside 2", [&] { WriteSetinfo(kProjectZipSignatures, kStartupArchivePassword, "[setting]\nmakside=2\nOther_1=投标\n"); },
         "started side=bidding checks=ready title=水利工程量清单投标工具-通用版.1-1.0"},
        {"no setinfo", [&] { fs::remove(app_ / "setinfo"); },
         "started side=bidding checks=ready title=水利工程量清单投标工具-通用版.1-1.0"},
        {"standard zip", [&] { WriteSetinfo(kStandardZipSignatures, kStartupArchivePassword, "[setting]\nmakside=1\n"); },
         "started side=bidding checks=ready title=水利工程量清单投标工具-通用版.1-1.0"},
        {"truncated", [&] {
             fs::copy_file(fs::path(TOVK_DIST_DIR) / "setinfo", app_ / "setinfo", fs::copy_options::overwrite_existing);
             fs::resize_file(app_ / "setinfo", fs::file_size(app_ / "setinfo") - 10);
         },
         "started side=bidding checks=ready title=水利工程量清单投标工具-通用版.1-1.0"},
        {"no Version.ini", [&] {
             fs::remove(app_ / "Version.ini");
             WriteSetinfo(kProjectZipSignatures, kStartupArchivePassword, "[setting]\nmakside=1\nOther_1=招标工具\n");
         },
         "started side=tendering checks=ready title=招标工具"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        QProcess* p = Start();
        EXPECT_EQ(WaitStarted(p), c.line) << p->readAllStandardError().toStdString();
        p->kill();
        p->waitForFinished(5000);
        fs::remove_all(app_ / "我的工程");
    }
}

TEST_F(Program, WrongArchivePasswordEndsTheStart) {
    // The message goes to stderr, then into a message box that holds the start until
    // it is closed; the main window never comes.
    WriteSetinfo(kProjectZipSignatures, "WrongPassword1", "[setting]\nmakside=1\n");
    QProcess* p = Start();
    const std::string message = "tovk: 无法解开启动设置文件[";
    std::string err;
    QElapsedTimer t;
    t.start();
    while (err.find('\n') == std::string::npos && p->state() != QProcess::NotRunning && t.elapsed() < kStartTimeoutMs) {
        p->waitForReadyRead(200);
        err += p->readAllStandardError().toStdString();
    }
    size_t at = err.find(message);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(message, at + 1), std::string::npos);
    EXPECT_EQ(err.find("WrongPassword1"), std::string::npos);
    EXPECT_EQ(err.find(kStartupArchivePassword), std::string::npos);
    EXPECT_FALSE(p->waitForFinished(1000)) << "ended without waiting for the message box";
    EXPECT_TRUE(p->readAllStandardOutput().isEmpty());  // never started
}
