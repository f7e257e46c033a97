/*
 * Turns a workbook's numeric cells into date and time texts. One pass over the letters of a format
 * code reduces it to a DateKind; NumberFormats keeps that result for each format id the workbook
 * defines and answers other ids from a fixed table. SerialDateText takes the kind and the serial
 * number, rounds to whole seconds, splits off the day and maps it to a calendar date through a day
 * count from 1970. An empty text means that there is no date to show.
 */
#include "shell/excel/workbook/number_format.h"

#include <charconv>
#include <cmath>

namespace tovk::workbook_detail {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Days from 1970-01-01 to a civil date, and back (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, which puts the leap day at the year's end; January and
    // February belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the March-based year, from 0: 1 April has month index 1, and (153 + 2) / 5 + 1 - 1
    // gives 31, the length of March.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The leap days are taken out before dividing by 365, so that a leap day stays in its own
    // year: for doe 1460, (1460 - 1) / 365 is 3, where 1460 / 365 would give 4.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

}  // namespace

DateKind FormatCodeDateKind(std::string_view code) {
    bool date = false, time = false, elapsed = false;
    char lastLetter = 0;  // the last date or time letter seen
    const size_t n = code.size();
    auto startsWith = [&](size_t at, std::string_view token) {
        return n - at >= token.size() && SameNoCase(code.substr(at, token.size()), token);
    };
    for (size_t i = 0; i < n; ++i) {
        const char c = Lower(code[i]);
        if (c == ';') break;  // the sections for negative numbers, zero and text
        if (c == '"') {
            const size_t end = code.find('"', i + 1);
            if (end == std::string_view::npos) break;
            i = end;
            continue;
        }
        // An escaped character, and the character that _ pads with or * repeats, are
        // shown as they are (a multi-byte character's other bytes match no token).
        if (c == '\\' || c == '!' || c == '_' || c == '*') {
            ++i;
            continue;
        }
        if (c == '[') {
            const size_t end = code.find(']', i + 1);
            if (end == std::string_view::npos) break;
            // [h], [mm], [ss]: an elapsed time; colours, locales ([$-804]), conditions
            // and [DBNum1] show nothing of the value's kind.
            const std::string_view inside = code.substr(i + 1, end - i - 1);
            const char first = inside.empty() ? 0 : Lower(inside[0]);
            bool same = first == 'h' || first == 'm' || first == 's';
            for (const char k : inside) same = same && Lower(k) == first;
            if (same) elapsed = time = true, lastLetter = first;
            i = end;
            continue;
        }
        // Tested before the single letters, since the e of General would otherwise count as a date
        // token.
        if (startsWith(i, "general") || startsWith(i, "G/通用格式"))
            return DateKind::None;  // the general number form (G/通用格式 in Chinese Excel)
        if (c == '0' || c == '#' || c == '?' || c == '@') return DateKind::None;
        if (c == '.' && lastLetter == 's') {
            // Fractions of a second: "ss.000".
            while (i + 1 < n && code[i + 1] == '0') ++i;
            continue;
        }
        // Tested before the a and m cases, or the m of AM/PM would be read as a month or minute.
        if (startsWith(i, "am/pm") || startsWith(i, "a/p")) {
            time = true;
            i += startsWith(i, "am/pm") ? 4 : 2;
            continue;
        }
        if (c == 'a') {
            // aaa and aaaa: the day of the week in Chinese and Japanese formats.
            size_t j = i;
            while (j < n && Lower(code[j]) == 'a') ++j;
            if (j - i >= 3) date = true, lastLetter = 'd';
            i = j - 1;
        } else if (c == 'y' || c == 'd' || c == 'e') {
            date = true;
            lastLetter = c;
        } else if (c == 'h' || c == 's') {
            time = true;
            lastLetter = c;
        } else if (c == 'm') {
            // The minute after an hour or before a second, else the month.
            size_t j = i;
            while (j < n && Lower(code[j]) == 'm') ++j;
            char next = 0;
            for (size_t k = j; k < n && !next; ++k) {
                const char l = Lower(code[k]);
                if (l == ';') break;
                if (l == 'y' || l == 'd' || l == 'e' || l == 'h' || l == 's' || l == 'm') next = l;
            }
            // In yyyy-mm-dd hh:mm the first mm follows y and has d after it, so it is the month;
            // the second follows h and is the minute. In mm:ss only the s after it decides.
            if (lastLetter == 'h' || next == 's') time = true;
            else date = true;
            lastLetter = 'm';
            i = j - 1;
        }
    }
    if (date && time) return DateKind::DateTime;
    if (date) return DateKind::Date;
    if (elapsed) return DateKind::Elapsed;
    if (time) return DateKind::Time;
    return DateKind::None;
}

DateKind NumberFormats::Kind(uint32_t id) const {
    // The workbook's own code wins even when it makes a plain number format, so a None found here
    // must not fall through to the built-in ids.
    if (auto it = own_.find(id); it != own_.end()) return it->second;
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 ||
        id == 58)
        return DateKind::Date;
    if (id == 46) return DateKind::Elapsed;  // [h]:mm:ss
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || id == 45 || id == 47 || id == 55 || id == 56)
        return DateKind::Time;
    if (id == 22) return DateKind::DateTime;
    return DateKind::None;
}

std::string SerialDateText(double serial, bool date1904, DateKind kind) {
    if (kind == DateKind::None || !std::isfinite(serial) || serial < 0) return {};
    const double lastDay = date1904 ? 2957003.0 : 2958465.0;  // 9999-12-31
    // Checked before scaling, so that llround gets a value whose result fits 64 bits.
    if (serial >= lastDay + 1) return {};
    // Rounding the whole serial at once carries seconds into minutes, hours and the day.
    // 45306.4375 gives day 45306 and second 37800, shown as 2024-01-15 10:30:00.
    const auto seconds = static_cast<int64_t>(std::llround(serial * 86400.0));
    int64_t day = seconds / 86400;
    const int64_t second = seconds % 86400;
    // Rounding can carry past the last day: 2958465.999999 becomes day 2958466, which has no
    // four-digit year.
    if (static_cast<double>(day) > lastDay) return {};
    int64_t y = 0, m = 0, d = 0;
    if (date1904) {
        CivilFromDays(DaysFromCivil(1904, 1, 1) + day, y, m, d);
    } else if (day == 60) {
        y = 1900, m = 2, d = 29;  // the day the 1900 system counts that never was
    } else if (day == 0) {
        y = 1900, m = 1, d = 0;
    } else {
        // Serial 60 takes up a day of its own, so the base moves by one after it: 59 counts from
        // 12-31 to 1900-02-28, and 61 from 12-30 to 1900-03-01.
        CivilFromDays(DaysFromCivil(1899, 12, day < 60 ? 31 : 30) + day, y, m, d);
    }
    std::string text;
    auto digits = [&text](int64_t v, int width, char after) {
        char buffer[8];
        int k = width;
        while (k-- > 0) buffer[k] = static_cast<char>('0' + v % 10), v /= 10;
        text.append(buffer, static_cast<size_t>(width));
        if (after) text += after;
    };
    if (kind == DateKind::Elapsed) {
        // Whole hours, however many days they make.
        char hours[24];
        // 1.5 days are 129600 seconds, so 36 hours. Minutes and seconds can come from the last
        // day's part alone, because a day is a whole number of hours.
        const auto end = std::to_chars(hours, hours + sizeof hours, seconds / 3600).ptr;
        if (end - hours < 2) text += '0';
        text.append(hours, end);
        text += ':';
        digits(second / 60 % 60, 2, ':');
        digits(second % 60, 2, 0);
        return text;
    }
    if (kind != DateKind::Time) {
        digits(y, 4, '-');
        digits(m, 2, '-');
        digits(d, 2, kind == DateKind::DateTime ? ' ' : 0);
    }
    if (kind != DateKind::Date) {
        digits(second / 3600, 2, ':');
        digits(second / 60 % 60, 2, ':');
        digits(second % 60, 2, 0);
    }
    return text;
}

}  // namespace tovk::workbook_detail
