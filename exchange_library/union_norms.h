#pragma once
// The lookups the four bill parts share, built on first use and kept for the import:
// the norm entries by DEID (the last entry of a DEID wins) and the summary resources
// by code (the first resource of a code wins), each resource's values read once.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "exchange_library/yqxml.h"

namespace tovk::import {

struct NormLookups {
    struct Resource {
        XmlElement node;
        bool read = false;
        std::string ordCode, name, spe, unit, type;
        double price = 0, limitedPrice = 0;
    };
    std::unordered_map<int32_t, XmlElement> entries;
    std::unordered_map<std::string_view, Resource> resources;

    // The first summary resource with this code, nullptr when there is none.
    const Resource* FindResource(std::string_view code);
};

}  // namespace tovk::import
