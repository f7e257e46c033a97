#pragma once
// Rewrites one face of an OpenType font file (a single font or a collection) into a
// stand-alone font of its own name.
//
// The CJK fonts map several code points onto one glyph: the Kangxi radical U+2F2F and
// the ideograph 工 (U+5DE5) share a glyph, and so do the wave dash and the full-width
// tilde. A PDF writer that names each embedded glyph by the lowest code point mapped
// to it then names 工 as the radical, and text copied or searched in the PDF is wrong.
// The derived face keeps every glyph and every table, but a glyph that one of the
// program's own characters draws is reached from that character alone: the other code
// points mapped to it are dropped from the character map (text that holds them falls
// back to another font, where they are the only users of the glyph). The derived face
// has no glyph substitutions either, so that every glyph drawn is one the character
// map reaches (Noto's Latin "locl" forms of the digits are reached from none, and
// their text would be missing from the PDF).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovk {

struct DerivedFace {
    std::string font;                    // the complete font file
    std::vector<char32_t> droppedCodes;  // character-map entries left out, ascending
};

// How the faces of a file were searched, and why none was derived.
struct FaceSearch {
    std::string refusal;        // empty when a face was derived
    std::size_t namesRead = 0;  // name tables read to find the family
};

// `file` holds the font or collection; `family` names the face to take (its
// typographic family, name 16, or else name 1, compared exactly); `newFamily` (ASCII)
// becomes the derived face's family and, without blanks, plus "-" and the style, its
// PostScript name. `printable` tells the program's characters. No value when the file
// is no OpenType font, holds no such face or its tables are damaged; `search` (when
// given) then says why.
//
// The work is bounded by the file: a face listed again (a collection may list one
// offset any number of times) and a name table that faces share are read once, and
// the directories and name tables read together may not exceed the file, which they
// cannot in a sound collection, where they lie apart.
std::optional<DerivedFace> DeriveTextFace(std::string_view file, std::string_view family, std::string_view newFamily,
                                          const std::function<bool(char32_t)>& printable,
                                          FaceSearch* search = nullptr);

}  // namespace tovk
