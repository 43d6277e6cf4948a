#include "engine/generator.h"

#include "engine/report.h"

namespace engine {

struct Generator::Private
{
    Report *report = nullptr;
    int done = 0;
    bool finished = false;
};

Generator::Generator(Report &report) : d(std::make_unique<Private>())
{
    d->report = &report;
}

Generator::~Generator() = default;

void Generator::restart()
{
    d->done = 0;
    d->finished = false;
}

std::optional<Page> Generator::nextPage()
{
    if (d->finished)
        return std::nullopt;
    d->finished = true;
    Page page;
    page.number = ++d->done;
    page.size = d->report->pageSetup().pageSize();
    return page;
}

bool Generator::isFinished() const
{
    return d->finished;
}

int Generator::pagesDone() const
{
    return d->done;
}

} // namespace engine
