#pragma once
// Test helpers: a hand-written builder of data file bytes, made from the file layout
// alone (no production code), and byte-level file helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace filetest {

using Bytes = std::vector<uint8_t>;

inline void PutLE(Bytes& b, size_t at, uint64_t v, int width) {
    if (b.size() < at + static_cast<size_t>(width)) b.resize(at + static_cast<size_t>(width));
    for (int i = 0; i < width; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutI32(Bytes& b, size_t at, int32_t v) { PutLE(b, at, static_cast<uint32_t>(v), 4); }
inline void PutI64(Bytes& b, size_t at, int64_t v) { PutLE(b, at, static_cast<uint64_t>(v), 8); }
inline int32_t GetI32(const Bytes& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<size_t>(i));
    return static_cast<int32_t>(v);
}
inline int64_t GetI64(const Bytes& b, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<size_t>(i));
    return static_cast<int64_t>(v);
}

inline void Append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }
inline Bytes Zeros(size_t n) { return Bytes(n, 0); }

// Header: 05 "RXYQB", ten zero bytes, major 1, minor 0, counter, N.
inline Bytes Header(int32_t counter, int32_t n) {
    Bytes b = {5, 'R', 'X', 'Y', 'Q', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    PutI32(b, 20, counter);
    PutI32(b, 24, n);
    return b;
}

// Directory entry or sub-entry: name (length byte + 25), padding, version, offset,
// size, reserved.
inline Bytes Entry(std::string_view name, int32_t version, int64_t offset, int64_t size) {
    Bytes b(64, 0);
    b[0] = static_cast<uint8_t>(name.size());
    std::memcpy(b.data() + 1, name.data(), name.size());
    PutI32(b, 28, version);
    PutI64(b, 32, offset);
    PutI64(b, 40, size);
    return b;
}

// Deterministic non-zero filler for a record of n bytes.
inline Bytes Pattern(size_t n, uint32_t seed) {
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& c : b) {
        x = x * 1103515245u + 12345u;
        c = static_cast<uint8_t>((x >> 16) | 1);
    }
    return b;
}

// A scratch folder for one test, with paths of files in it and its listing.
class TempDir : public tovk::testing::TempDir {
public:
    std::string File(const std::string& name) const { return (path() / name).string(); }
    // The folder's files, sorted, but for the hidden spare that a data file write
    // keeps of the file it replaced (".~<name>.spare").
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path())) {
            const std::string name = e.path().filename().string();
            if (!(name.starts_with(".~") && name.ends_with(".spare"))) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

inline void WriteBytes(const std::string& path, const Bytes& b) {
    tovk::testing::WriteBytes(path, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

inline Bytes ReadBytes(const std::string& path) {
    std::string s = tovk::testing::ReadBytes(path);
    return Bytes(s.begin(), s.end());
}

// Equal byte strings; otherwise says where they first differ.
inline ::testing::AssertionResult SameBytes(const Bytes& a, const Bytes& b) {
    if (a == b) return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    auto at = [i](const Bytes& x) { return i < x.size() ? std::to_string(x[i]) : std::string("end"); };
    return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size() << ", first difference at "
                                         << i << " (" << at(a) << " vs " << at(b) << ")";
}


}  // namespace filetest
