#pragma once
// Dates in workbooks: a date is a number (days since the workbook's epoch, the time
// as the fraction) that a date or time number format shows. Both readers show such
// a cell as "2024-01-15", "10:30:00" or "2024-01-15 10:30:00", whatever the format's
// own order and separators, so an import sees one form for one date; a duration
// under an elapsed-time format ([h]:mm:ss) keeps its whole days in the hours
// ("36:00:00").
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tovk::workbook_detail {

enum class DateKind { None, Date, Time, DateTime, Elapsed };

// What a number format code shows, read token by token in its first section (the
// one for positive numbers): quoted text, characters escaped by \ or !, the
// characters after _ and *, and bracketed colours, locales, conditions and
// [DBNum1] are passed over. A number token (General, its Chinese name G/通用格式,
// the digit placeholders 0 # ?) or the text placeholder @ makes a number format;
// otherwise the date tokens (y, d, e, aaa; m as the month) and time tokens (h, s,
// AM/PM, A/P; m beside them as the minute) decide, and [h], [m] or [s] make it an
// elapsed time.
DateKind FormatCodeDateKind(std::string_view code);

// The number formats of one workbook: the built-in ids (14-22, 45-47 with 46 the
// elapsed [h]:mm:ss, and the Chinese date and time ids 27-36, 50-58) and the
// workbook's own codes, which may also redefine a built-in id.
class NumberFormats {
public:
    void Add(uint32_t id, std::string_view code) { own_[id] = FormatCodeDateKind(code); }
    DateKind Kind(uint32_t id) const;

private:
    std::map<uint32_t, DateKind> own_;
};

// The text of a serial date in the 1900 system (serial 1 is 1900-01-01, serial 60
// Excel's 1900-02-29) or the 1904 system (serial 0 is 1904-01-01), rounded to the
// second; an elapsed time as its whole hours, minutes and seconds ("36:00:00").
// Empty when the serial is negative, not finite or past 9999-12-31.
std::string SerialDateText(double serial, bool date1904, DateKind kind);

}  // namespace tovk::workbook_detail
