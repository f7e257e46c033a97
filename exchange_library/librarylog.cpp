/*
 * Locates files beside the running executable and appends timestamped lines to the log. WriteLog
 * takes the time from the clock, FormatLogLine joins it with the message into one complete GBK
 * line, and AppendToFile gets that line in a single call.
 */
#include "exchange_library/librarylog.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "data/base/gbk.h"
#include "data/base/posix_file.h"

namespace tovk {
namespace {

// Writes only the last two digits of v, so a year takes two calls: 2024 / 100 gives "20", then
// 2024 gives "24".
void Put2(std::string& s, int v) {
    s.push_back(static_cast<char>('0' + v / 10 % 10));
    s.push_back(static_cast<char>('0' + v % 10));
}

}  // namespace

std::string HostFolder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // readlink cuts a long path without an error and adds no terminator, so a result that fills
    // the whole buffer counts as truncated and the current folder is used.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return "./";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string HostFile(std::string_view folder, std::string_view name) {
    std::string p(folder);
    if (p.empty()) p = "./";
    if (p.back() != '/') p.push_back('/');
    p.append(name);
    return p;
}

LogTime LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string FormatLogLine(const LogTime& t, std::string_view message) {
    std::string s;
    // The fixed parts take 23 bytes: 19 for the timestamp, 2 for the separator and 2 for the line
    // end.
    s.reserve(24 + message.size());
    Put2(s, t.year / 100);
    Put2(s, t.year);
    s.push_back('-');
    Put2(s, t.month);
    s.push_back('-');
    Put2(s, t.day);
    s.push_back(' ');
    Put2(s, t.hour);
    s.push_back(':');
    Put2(s, t.minute);
    s.push_back(':');
    Put2(s, t.second);
    s.append(": ");
    s.append(Utf8ToGbkLossless(message));
    s.append("\r\n");
    return s;
}

// A null clock becomes LocalNow, so WriteLog can call clock_ without a check.
TLibraryLog::TLibraryLog(std::string folder, Clock clock)
    : path_(HostFile(folder, "TOVKLog.txt")), clock_(clock ? clock : &LocalNow) {}

void TLibraryLog::WriteLog(std::string_view message) const {
    const std::string line = FormatLogLine(clock_(), message);
    // One append of the whole line: the bytes already in the file are never touched.
    if (int err = AppendToFile(path_, line, 0644); err != 0)
        throw std::runtime_error("Cannot write log file " + path_ + ": " + std::strerror(err));
}

}  // namespace tovk
