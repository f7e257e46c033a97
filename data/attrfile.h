#pragma once
// The project attribute file "ATemp.arr" of the Temp folder: the attributes of the
// open project that travel inside the project file. The main window reads it when a
// project file is opened, the batch printing compares the bid labels of the disc and
// the open project through it, and the disc burner reads the bid's label and name.
//
// Texts keep their stored bytes: they are decoded losslessly, so bytes that are not
// whole GBK characters are written back unchanged.
//
// Layout (integers little-endian): two zero bytes, then seven texts, each an Int32
// byte count and that many GBK bytes (no terminator): Password, LockPassword,
// ProjectName, FileLabel, MachineIdentity, FormalFlag, ProjectGuid. Older files end
// after the sixth text. The owner unit and the software code are not stored (the
// code is the first part of the machine identity).
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "data/globals.h"

namespace tovk {

// The file cannot be read or is damaged (a count past the end, a negative count, a
// file too short for the texts asked for). The message is for the user.
class AttrFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The texts of the file, UTF-8. hasProjectGuid tells a file of seven texts from an
// older one of six.
struct ProjectAttrTexts {
    std::string Password;
    std::string LockPassword;
    std::string ProjectName;
    std::string FileLabel;
    std::string MachineIdentity;
    std::string FormalFlag;
    std::string ProjectGuid;
    bool hasProjectGuid = false;
};

// The file's bytes for the attributes (texts as stored: GBK, byte for byte).
std::string EncodeProjectAttrFile(const TPrjAttri& attributes);

// Reads the texts from the file's bytes. At least minTexts (1..6) texts must be
// there in full; the texts after them are read while the file goes on, and a text
// that starts but does not end within the file is damage. Every count is checked
// against the bytes left before anything is taken, so a damaged file never makes a
// read past its end or an allocation of the stated length. fileName names the file
// in the message.
ProjectAttrTexts DecodeProjectAttrFile(std::string_view bytes, const std::string& fileName, size_t minTexts = 6);

// Writes the file through a temporary name and a rename: the old file stays whole
// when the write fails. Throws AttrFileError.
void WriteProjectAttrFile(const std::string& path, const TPrjAttri& attributes);

// Reads and decodes the file. Throws AttrFileError (missing, unreadable or damaged).
ProjectAttrTexts ReadProjectAttrFile(const std::string& path, size_t minTexts = 6);

// The file label of a formally generated document: the fourth text when the sixth
// (the formal flag) is "True", else empty. Throws AttrFileError when the file is
// missing, unreadable or shorter than its first six texts.
std::string ReadBidLabel(const std::string& path);

}  // namespace tovk
