/*
 * Prepares the folders and start-up settings and keeps the application title. StartProgramFolder
 * has to run first, as it sets up the paths and unpacks the archive; TakeStartFiles then reads the
 * unpacked files, fills g_SetInfo and settles the title. The title lives in one static string
 * behind AppTitle and SetAppTitle.
 */
#include "shell/startup.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "data/archive.h"
#include "data/base/atomic_file.h"
#include "data/base/number.h"
#include "data/user_interaction.h"
#include "shell/version.h"

namespace tovk {

void ReportStartFailure(const std::string& text) {
    std::fputs(("tovk: " + text + "\n").c_str(), stderr);
    // Flushed before the message box, so the line is out however long the box stays open.
    std::fflush(stderr);
    ShowInfo(text, "提示");
}

bool StartProgramFolder(const std::string& appDir, std::string_view password, std::string* message) {
    auto fail = [message](const std::string& text) {
        if (message) *message = text;
        ReportStartFailure(text);
        return false;
    };
    if (!InitApplicationPaths(appDir)) return fail("无法建立工作目录[" + g_WorkPath + "]，程序无法启动");
    const std::string archive = g_AppPath + "setinfo";
    std::error_code ec;
    // The archive is optional: without it the start goes on with what the work folder holds.
    if (!std::filesystem::exists(archive, ec)) return true;
    std::string error;
    if (UnpackStartupArchive(archive, g_WorkPath, password, &error) != StartupArchiveStatus::Failed) return true;
    return fail("无法解开启动设置文件[" + archive + "]，程序无法启动" + (error.empty() ? std::string() : "：" + error));
}

namespace {
std::string& TitleStore() {
    // Built on first use, so the title is ready whenever it is first asked for.
    static std::string title(kDefaultAppTitle);
    return title;
}
}  // namespace

const std::string& AppTitle() { return TitleStore(); }
void SetAppTitle(std::string title) { TitleStore() = std::move(title); }

TsetInfo ReadSetInfo(const IniFile& setinfo) {
    TsetInfo info;
    info.TenderSide = setinfo.ReadString("setting", "makside", "2") == "1";
    info.Title = setinfo.ReadString("setting", "Other_1", "");
    info.Other3 = setinfo.ReadString("setting", "Other_3", "");
    return info;
}

std::string FormAppTitle(std::string current, bool tenderSide, const IniFile& version) {
    std::string t = version.ReadString("SoftVersion", tenderSide ? "ZBTitle" : "TBTitle", "");
    std::string area = version.ReadString("SoftVersion", "AreaName", "");
    std::string areaNo = version.ReadString("SoftVersion", "AreaNo", "");
    std::string ver = version.ReadString("SoftVersion", "VersionNo", "");
    // With ZBTitle "A", AreaName "B", AreaNo "1" and VersionNo "2.0" the tendering side gets
    // "A-B.1-2.0". An empty ZBTitle or TBTitle does not count as missing; the result then starts
    // with "-".
    if (area.empty() || areaNo.empty() || ver.empty()) return current;
    return t + "-" + area + "." + areaNo + "-" + ver;
}

std::string TakeStartFiles() {
    namespace fs = std::filesystem;
    const fs::path picture = fs::path(g_WorkPath) / "start.jpg";
    const fs::path settings = fs::path(g_WorkPath) / "setinfo.ini";

    std::string bytes;
    // A failed read must not leave partial bytes, since the caller takes an empty string as no
    // picture.
    if (!ReadWholeFile(picture, bytes)) bytes.clear();
    g_SetInfo = ReadSetInfo(IniFile(settings));
    if (!g_SetInfo.Title.empty()) SetAppTitle(g_SetInfo.Title);

    std::error_code ec;
    // Both files have been read by now. With ec a file that is missing or cannot be removed does
    // not throw.
    fs::remove(settings, ec);
    fs::remove(picture, ec);

    // Runs after the title from setinfo.ini is set, because that title is the one kept when
    // Version.ini is incomplete.
    SetAppTitle(FormAppTitle(AppTitle(), g_SetInfo.TenderSide, IniFile(fs::path(g_AppPath) / "Version.ini")));
    return bytes;
}

std::array<std::string, 3> SplitOther3(std::string_view other3) {
    std::array<std::string, 3> lines;
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t d = other3.find('$', start);
        // The last part has no "$" after it and runs to the end. "a$b$c" gives three parts, "a$b"
        // two, and an empty text one empty part, so the last two return empty lines.
        parts.push_back(other3.substr(start, d == std::string_view::npos ? std::string_view::npos : d - start));
        if (d == std::string_view::npos) break;
        start = d + 1;
    }
    if (parts.size() != 3) return lines;
    // Copies the parts, so the result does not depend on the memory behind other3.
    for (size_t i = 0; i < 3; ++i) lines[i] = std::string(TrimBlanks(parts[i]));
    return lines;
}

std::string GetFileVersionText(bool full) {
    const int v[4] = {TOVK_VERSION_MAJOR, TOVK_VERSION_MINOR, TOVK_VERSION_PATCH, TOVK_VERSION_TWEAK};
    std::string s = FormatInt(v[0]) + "." + FormatInt(v[1]);
    if (full) s += "." + FormatInt(v[2]) + "." + FormatInt(v[3]);
    return s;
}

}  // namespace tovk
