#pragma once
// The library's calls into the host's objects. Nothing is thrown across the
// interfaces, so each call checks the result the host returns and turns a failure
// into a std::runtime_error with the host's reason, which ends the action the way
// the library's own errors do.
#include <cstdint>

#include "exchange_interfaces/exchange.h"
#include "exchange_interfaces/refcounted.h"

namespace tovk {

using ProviderOp = int32_t (IDataProvider::*)(int32_t, IDataSet*);

// A new provider from push. Throws when push is null, when GetProvider fails (with
// its reason: a save error, for one) or gives no provider.
RefPtr<IDataProvider> ProviderOf(IDataPush* push);

// Lets the provider append the rows of one table to ds. Throws when the provider
// could not read its rows or ds refused a record; rows the provider could set only
// in part (kProviderRowFailed) are no failure: they are in ds as far as they went.
void FetchRows(IDataProvider& provider, ProviderOp op, int32_t pHandle, IDataSet& ds);

}  // namespace tovk
