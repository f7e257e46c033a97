#pragma once
// The library's files in the host folder (the folder of the running executable,
// not of the library): the log "TOVKLog.txt" and, beside it, "TOVKDLL.ini" and
// "IOTemp.mdb".
//
// The log records the errors that the library's work steps catch. Each line is
// "yyyy-mm-dd HH:MM:SS: message" in GBK, ending in CRLF; lines are appended and the
// file is never truncated. A line that cannot be written raises, and that error
// replaces the one being logged.
#include <string>
#include <string_view>

namespace tovk {

// dirname of /proc/self/exe with a trailing '/'.
std::string HostFolder();
// folder + name, with one '/' between them.
std::string HostFile(std::string_view folder, std::string_view name);

struct LogTime {
    int year, month, day, hour, minute, second;
};
LogTime LocalNow();

// One log line (GBK bytes, CRLF included) for a UTF-8 message.
std::string FormatLogLine(const LogTime& t, std::string_view message);

class TLibraryLog {
public:
    using Clock = LogTime (*)();
    explicit TLibraryLog(std::string folder, Clock clock = &LocalNow);

    const std::string& Path() const { return path_; }
    // Appends one line; throws std::runtime_error when the file cannot be opened or
    // written.
    void WriteLog(std::string_view message) const;

private:
    std::string path_;
    Clock clock_;
};

}  // namespace tovk
