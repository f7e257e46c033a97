/*
 * Turns the result codes of the host's provider calls into exceptions, preferring the host's own
 * error text and using a fixed message when that text is empty.
 */
#include "exchange_library/host_calls.h"

#include <stdexcept>
#include <string>

namespace tovk {

RefPtr<IDataProvider> ProviderOf(IDataPush* push) {
    if (!push) throw std::runtime_error("程序没有提供项目数据接口");
    RefPtr<IDataProvider> provider;
    if (push->GetProvider(provider.put()) != kPushOk) {
        std::string reason = LastErrorText(*push);
        throw std::runtime_error(reason.empty() ? std::string("程序没有提供项目数据") : reason);
    }
    // A success code does not prove that a provider was stored, so the pointer is checked as well.
    if (!provider) throw std::runtime_error("程序没有提供项目数据");
    return provider;
}

void FetchRows(IDataProvider& provider, ProviderOp op, int32_t pHandle, IDataSet& ds) {
    switch ((provider.*op)(pHandle, &ds)) {
        case kProviderFailed: {
            std::string reason = LastErrorText(provider);
            throw std::runtime_error(reason.empty() ? std::string("程序读取项目数据失败") : reason);
        }
        case kProviderNoDataSet: throw std::runtime_error("程序没有把项目数据放入数据集");
        default: return;
    }
}

}  // namespace tovk
