#pragma once
// The keys of bill rows. An exchange file carries no identity of its own: a priced
// file finds the project's bill rows again only by their Variable, so every bill row
// carries a key in Variable that is unique in its part and stays with the row through
// save, generate, export and import. Keys a row already has (the pricing programs
// give them) are kept; a row without one is given one when it is made in a grid or
// taken from a worksheet, and at the latest when its grid is saved, which every
// generate and export does first.
#include <cstdint>
#include <string>
#include <vector>

#include "data/datalist.h"
#include "exchange_interfaces/guid.h"

namespace tovk {

// The key a bill row without one is given: "QD" and the 32 upper-case hexadecimal
// digits of uid in its text order (34 ASCII bytes, within Variable's 100). Letters,
// digits only: a name any program takes in an attribute or as a variable.
std::string BillRowKey(const Guid& uid);

// Gives every row of the bill part whose Variable is empty (or blanks) a key: the one of its
// UID, or of a new GUID when another row of the part holds that one already. Returns
// the indexes of the rows given a key, in order.
std::vector<int32_t> GiveBillKeys(TFBFXDataList& part);

}  // namespace tovk
