#pragma once
// The program globals (data/globals.h) as they were when the guard was made, put back
// when it goes: at the end of the test, after a failed assertion and when an
// exception leaves the test. Tests that change a global hold one for the whole test,
// as a member of their fixture or a local declared before the first change.
#include <cstdint>
#include <string>

#include "data/globals.h"

namespace tovk::testing {

class GlobalsGuard {
public:
    GlobalsGuard() = default;
    GlobalsGuard(const GlobalsGuard&) = delete;
    GlobalsGuard& operator=(const GlobalsGuard&) = delete;
    ~GlobalsGuard() {
        g_AppPath = appPath_;
        g_WorkPath = workPath_;
        g_TempPath = tempPath_;
        g_RulePath = rulePath_;
        g_CheckConfigFile = checkConfigFile_;
        g_SetInfo = setInfo_;
        g_PrjAttri = prjAttri_;
        g_HasBRate = hasBRate_;
        g_MustFix = mustFix_;
        g_IsImportQDUnitPrice = importUnitPrice_;
        g_HDOnly = hdOnly_;
        g_IsImportQTXMQuantities = importOtherQuantities_;
        g_Busy = busy_;
        g_MaintenanceMode = maintenanceMode_;
        g_HotKeyId = hotKeyId_;
    }

private:
    std::string appPath_ = g_AppPath;
    std::string workPath_ = g_WorkPath;
    std::string tempPath_ = g_TempPath;
    std::string rulePath_ = g_RulePath;
    std::string checkConfigFile_ = g_CheckConfigFile;
    TsetInfo setInfo_ = g_SetInfo;
    TPrjAttri prjAttri_ = g_PrjAttri;
    bool hasBRate_ = g_HasBRate;
    bool mustFix_ = g_MustFix;
    bool importUnitPrice_ = g_IsImportQDUnitPrice;
    bool hdOnly_ = g_HDOnly;
    bool importOtherQuantities_ = g_IsImportQTXMQuantities;
    bool busy_ = g_Busy;
    bool maintenanceMode_ = g_MaintenanceMode;
    int32_t hotKeyId_ = g_HotKeyId;
};

}  // namespace tovk::testing
