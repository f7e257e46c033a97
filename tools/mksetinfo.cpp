// Build tool: makes the protected start-up archive "setinfo" of a program folder.
//
//   tovk_mksetinfo <setinfo> <password file> <setinfo.ini (UTF-8)> <start.jpg>
//
// The ini text is converted to GBK (a character GBK cannot hold fails the build);
// both files are stored under their bare names, with the program's archive
// signatures, encrypted with the start-up archive password read from the password
// file (never from the command line, so that it shows in no process list or log).
#include <cstdio>
#include <filesystem>
#include <string>

#include "data/base/atomic_file.h"
#include "data/base/gbk.h"
#include "data/base/number.h"
#include "data/base/zip_writer.h"

namespace fs = std::filesystem;
using namespace tovk;

namespace {

int Fail(const std::string& what) {
    std::fprintf(stderr, "tovk_mksetinfo: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return Fail("usage: tovk_mksetinfo <setinfo> <password file> <setinfo.ini> <start.jpg>");
    const fs::path out = argv[1];
    std::string password, ini;
    if (!ReadWholeFile(argv[2], password)) return Fail("cannot read the password file");
    password = std::string(TrimBlanks(password));
    if (password.empty()) return Fail("the start-up archive password is empty");
    if (!ReadWholeFile(argv[3], ini)) return Fail(std::string("cannot read ") + argv[3]);
    bool lossy = false;
    std::string gbk = Utf8ToGbk(ini, &lossy);
    if (lossy) return Fail(std::string(argv[3]) + " holds a character GBK cannot hold");

    // The GBK ini goes into the archive from a work folder beside the output.
    const fs::path work = fs::path(out.string() + ".work");
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    if (ec) return Fail("cannot create " + work.string());
    const fs::path iniGbk = work / "setinfo.ini";
    std::string error;
    int rc = 0;
    if (!WriteFileAtomic(iniGbk, gbk, &error)) {
        rc = Fail(error);
    } else {
        ZipWriter zip(out, kProjectZipSignatures, password);
        if (!zip.AddFile(iniGbk, "setinfo.ini") || !zip.AddFile(argv[4], "start.jpg") || !zip.Finish())
            rc = Fail(zip.Error());
    }
    fs::remove_all(work, ec);
    return rc;
}
