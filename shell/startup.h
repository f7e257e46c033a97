#pragma once
// Start-up of the program: the start-up settings that the splash reads, the
// application title, the about-box lines and the file version. Plain C++.
#include <array>
#include <string>
#include <string_view>

#include "data/globals.h"
#include "data/base/ini_file.h"

namespace tovk {

// The start-up procedure: the program folder appDir, the work folder and its Temp
// folder (created when missing), then the start-up archive "setinfo" of the program
// folder, when there is one, unpacked into the work folder with password. When a
// folder cannot be created or the archive cannot be unpacked, the start ends: the
// message says what failed and on which path, is reported (ReportStartFailure) and
// given in *message; the result is false.
bool StartProgramFolder(const std::string& appDir, std::string_view password, std::string* message = nullptr);

// Why the start ends: one line "tovk: <text>" on stderr, then the text in a message
// box (caption "提示"), so that a person who started the program sees it.
void ReportStartFailure(const std::string& text);

// The application title: the program's name until the start-up settings or
// Version.ini give another.
const std::string& AppTitle();
void SetAppTitle(std::string title);
inline constexpr std::string_view kDefaultAppTitle = "tovk";

// [setting] of "setinfo.ini": makside (default "2") equal to "1" as text is the
// tendering side ("01" is not); Other_1 the title; Other_3 the about-box lines.
TsetInfo ReadSetInfo(const IniFile& setinfo);

// The title from "Version.ini" [SoftVersion]: ZBTitle (tendering side) or TBTitle,
// then "-" AreaName "." AreaNo "-" VersionNo, only when those three are all given;
// otherwise (or without the file) the current title stays.
std::string FormAppTitle(std::string current, bool tenderSide, const IniFile& version);

// The splash window's show step: reads g_WorkPath "start.jpg" into memory and
// "setinfo.ini" into g_SetInfo (a non-empty Title becomes the application title),
// deletes both files whatever happened, then forms the title from g_AppPath
// "Version.ini". Returns the picture's bytes (empty without one).
std::string TakeStartFiles();

// The three about-box lines of Other3: exactly three "$"-separated parts, each
// trimmed; any other number of parts gives three empty lines.
std::array<std::string, 3> SplitOther3(std::string_view other3);

// The program's version, "a.b.c.d" (full) or "a.b"; "0.0.0.0" when the build
// carries none.
std::string GetFileVersionText(bool full);

}  // namespace tovk
