#pragma once
// GUID helpers: new random GUIDs, comparison and the 38-character text form.
//
// Text form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case, the first three
// groups printed from the little-endian integers Data1..Data3 (Windows order), so
// bytes 00 01 .. 0F read "{03020100-0504-0706-0809-0A0B0C0D0E0F}".
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "exchange_interfaces/guid.h"

namespace tovk {

// The platform's conversion error: text that is not of the expected form.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Int32 null marker, 0x80000000; as a Double field it is -2147483648.0.
inline constexpr int32_t NullInt = INT32_MIN;
inline constexpr double NullDouble = -2147483648.0;

// A new random (version 4) GUID.
Guid NewGuid();
// count new random GUIDs with one call for their random bytes (for callers that
// need many: the random source is a system call).
void NewGuids(Guid* out, size_t count);

// True when the 16 bytes are equal.
bool SameGuid(const Guid& a, const Guid& b);

std::string GuidToString(const Guid& g);

// Parses exactly the 38-character braced form, hex digits in either case.
bool TryStringToGuid(std::string_view text, Guid& out);
// As TryStringToGuid; anything else raises ConvertError.
Guid StringToGuid(std::string_view text);

}  // namespace tovk
