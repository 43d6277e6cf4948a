#pragma once

#include "engine/page.h"

#include <memory>
#include <optional>

namespace engine {

class Report;

/// Turns a report into pages, one pass, one page at a time: nextPage() does only the
/// work the next page needs (the bands of one main row at most beyond it). Events run as
/// the bands are printed. Errors (ReportError, database errors from event handlers or
/// pipelines) leave nextPage().
class Generator
{
public:
    explicit Generator(Report &report);
    ~Generator();
    Generator(const Generator &) = delete;
    Generator &operator=(const Generator &) = delete;

    /// Starts over from the first page (the next call re-reads the data).
    void restart();
    /// The next page, or nothing when the report is finished.
    std::optional<Page> nextPage();
    bool isFinished() const;
    /// Pages handed out since the start.
    int pagesDone() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace engine
