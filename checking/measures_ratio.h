#pragma once
// The measures-ratio rule (key "Expression22"): the measures total of the cost
// summary may not exceed a tenth of the building-works total. It reads the variables
// of the cost-summary calculator, so it runs in the second pass of a check run.
#include "checking/check_base.h"

namespace tovk {

class TGCHZLSGCBJ : public TCheckBase {
public:
    using TCheckBase::TCheckBase;
    void Execute(TYQDataBase* data, const TCheckProgressEvent& onProgress) override;
};

}  // namespace tovk
