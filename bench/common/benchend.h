#pragma once

#include <functional>

/// Runs `cleanup` when the benchmarks are done, while the application object still
/// exists: what a benchmark keeps for all its runs (windows, database sessions) must
/// go before the application does.
void atBenchmarksEnd(std::function<void()> cleanup);
