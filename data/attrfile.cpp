/*
 * Converts the project attributes between UTF-8 strings in memory and a run of length-prefixed GBK
 * texts on disk. Encoding and decoding work on byte strings alone; the write and read functions
 * add the file access around them and turn its failures into AttrFileError. The texts carry no
 * tags, so their position alone tells them apart, and the encoder's and decoder's lists must keep
 * the same order.
 */
#include "data/attrfile.h"

#include <cstdint>

#include "data/base/atomic_file.h"
#include "data/base/gbk.h"

namespace tovk {
namespace {

constexpr size_t kTextCount = 7;

// The count is taken after the conversion, since it measures GBK bytes, not UTF-8 ones. "True"
// becomes 04 00 00 00 and four bytes.
void AppendText(std::string& out, std::string_view utf8) {
    const std::string gbk = Utf8ToGbkLossless(utf8);
    const uint32_t n = static_cast<uint32_t>(gbk.size());
    const unsigned char count[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                    static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    out.append(reinterpret_cast<const char*>(count), 4);
    out += gbk;
}

std::string Damaged(const std::string& fileName, size_t text, const char* what) {
    return "工程属性文件[" + fileName + "]已损坏：第" + std::to_string(text + 1) + "项" + what;
}

}  // namespace

std::string EncodeProjectAttrFile(const TPrjAttri& a) {
    std::string out(2, '\0');
    for (const std::string* text : {&a.Password, &a.LockPassword, &a.ProjectName, &a.FileLabel,
                                    &a.MachineIdentity, &a.FormalFlag, &a.ProjectGuid})
        AppendText(out, *text);
    return out;
}

ProjectAttrTexts DecodeProjectAttrFile(std::string_view bytes, const std::string& fileName, size_t minTexts) {
    // A minimum of 7 also becomes 6, so a missing ProjectGuid is never an error.
    if (minTexts < 1 || minTexts > 6) minTexts = 6;
    if (bytes.size() < 2) throw AttrFileError("工程属性文件[" + fileName + "]已损坏：文件过短");
    ProjectAttrTexts result;
    std::string* texts[kTextCount] = {&result.Password,        &result.LockPassword, &result.ProjectName,
                                      &result.FileLabel,       &result.MachineIdentity,
                                      &result.FormalFlag,      &result.ProjectGuid};
    size_t pos = 2;
    for (size_t i = 0; i < kTextCount; ++i) {
        const size_t left = bytes.size() - pos;
        // Only an exact end stops the loop quietly; one to three stray bytes fail the next check,
        // even after minTexts texts.
        if (left == 0 && i >= minTexts) break;  // an older file, or one that asks for fewer texts
        if (left < 4) throw AttrFileError(Damaged(fileName, i, "的长度不完整"));
        uint32_t raw = 0;
        // Highest byte first: 2C 01 00 00 gives 0x12C, 300.
        for (int b = 3; b >= 0; --b) raw = (raw << 8) | static_cast<unsigned char>(bytes[pos + b]);
        const int32_t count = static_cast<int32_t>(raw);
        pos += 4;
        // Must precede the cast to size_t, which would turn a negative count into a huge one.
        if (count < 0) throw AttrFileError(Damaged(fileName, i, "的长度为负数"));
        if (static_cast<size_t>(count) > bytes.size() - pos)
            throw AttrFileError(Damaged(fileName, i, "的长度超出文件末尾"));
        *texts[i] = GbkToUtf8Lossless(bytes.substr(pos, static_cast<size_t>(count)));
        pos += static_cast<size_t>(count);
        // Set even when the seventh text is empty.
        if (i == kTextCount - 1) result.hasProjectGuid = true;
    }
    return result;
}

void WriteProjectAttrFile(const std::string& path, const TPrjAttri& attributes) {
    std::string error;
    if (!WriteFileAtomic(path, EncodeProjectAttrFile(attributes), &error))
        throw AttrFileError("无法写入工程属性文件[" + path + "]：" + error);
}

ProjectAttrTexts ReadProjectAttrFile(const std::string& path, size_t minTexts) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) throw AttrFileError("无法读取工程属性文件[" + path + "]");
    return DecodeProjectAttrFile(bytes, path, minTexts);
}

std::string ReadBidLabel(const std::string& path) {
    const ProjectAttrTexts texts = ReadProjectAttrFile(path, 6);
    // The match is exact: "true" gives an empty label.
    return texts.FormalFlag == "True" ? texts.FileLabel : std::string();
}

}  // namespace tovk
