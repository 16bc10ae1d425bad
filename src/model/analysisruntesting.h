#pragma once
// Hooks of the analysis run for tests: included by tests/ only; the program
// never needs them.

#include "model/analysisgroup.h"

#include <functional>

namespace AnalysisRunTesting {

// Called on a category's work item, after its last entry was posted, in
// place of posting the category's finishing step; `finish` posts it (call
// it once, from any thread). Tests hold it back there to choose the order in
// which categories finish. Empty: posted at once.
using FinishingHook = std::function<void(AnalysisGroup group, std::function<void()> finish)>;
void setFinishingHook(FinishingHook hook);

// Sets the hook for a scope; its end takes it away.
class ScopedFinishingHook
{
public:
    explicit ScopedFinishingHook(FinishingHook hook) { setFinishingHook(std::move(hook)); }
    ~ScopedFinishingHook() { setFinishingHook({}); }
    ScopedFinishingHook(const ScopedFinishingHook &) = delete;
    ScopedFinishingHook &operator=(const ScopedFinishingHook &) = delete;
};

} // namespace AnalysisRunTesting
