// The layering check of the source tree, run by CTest:
//   tovk_layering_check <source root> <table>
// Prints every include the table does not allow, as file:line: message, and fails
// when there is one.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "tests/layering/layering.h"

int main(int argc, char** argv) {
    using namespace tovk::layering;
    if (argc != 3) {
        std::cerr << "usage: tovk_layering_check <source root> <layers.txt>\n";
        return 2;
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::cerr << "cannot read " << argv[2] << "\n";
        return 2;
    }
    std::vector<std::string> errors;
    const LayerTable table = LayerTable::Parse(in, errors);
    for (const std::string& e : errors) std::cerr << e << "\n";
    if (!errors.empty()) return 1;
    const std::vector<Violation> found = CheckTree(argv[1], table);
    for (const Violation& v : found) std::cout << Format(v) << "\n";
    if (!found.empty()) {
        std::cout << found.size() << " include(s) break the layering (tests/layering/layers.txt)\n";
        return 1;
    }
    return 0;
}
