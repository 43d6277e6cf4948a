#pragma once

#include "engine/memorypipeline.h"
#include "engine/report.h"

namespace formstest {

/// A small landscape list report: a page header with a title, one detail row per
/// pipeline row, a footer with the page number. Counts its generations.
class SampleReport
{
public:
    explicit SampleReport(int rows = 120, bool brokenField = false);

    engine::MemoryPipeline pipeline;
    engine::Report report;
    int generations = 0;
};

} // namespace formstest
