/*
 * Makes pages on demand from one generator and keeps them until reset(). Both page() and
 * generateAll() loop over generateNext(), which stores a page, announces it and records completion
 * or failure.
 */
#include "engine/pagecache.h"

#include "engine/errors.h"
#include "engine/generator.h"

namespace engine {

PageCache::PageCache(Report &report, QObject *parent)
    : QObject(parent), m_report(report), m_generator(std::make_unique<Generator>(report))
{
}

PageCache::~PageCache() = default;

void PageCache::reset()
{
    m_pages.clear();
    m_complete = false;
    m_failure = nullptr;
    m_generator->restart();
}

const Page *PageCache::page(int number)
{
    if (number < 1)
        return nullptr;
    while (pageCount() < number && generateNext()) {
    }
    // Page 1 sits at index 0. Appending to a deque leaves its elements where they are, so a
    // returned pointer survives later pages, until reset().
    return number <= pageCount() ? &m_pages[size_t(number - 1)] : nullptr;
}

bool PageCache::generateNext()
{
    if (m_complete)
        return false;
    // A generator that failed half-way is not asked again: its data sets stand anywhere.
    if (m_failure)
        std::rethrow_exception(m_failure);
    setStatus(tr("Gerando página %1…").arg(pageCount() + 1));
    std::optional<Page> page;
    try {
        page = m_generator->nextPage();
    } catch (const Cancelled &) {
        // Stopped before the page was begun: the generator goes on from there later.
        throw;
    } catch (...) {
        m_failure = std::current_exception();
        throw;
    }
    if (page) {
        // Stored before the signal, so a slot can already fetch the page by the number it
        // receives.
        m_pages.push_back(std::move(*page));
        emit pageGenerated(pageCount());
    }
    // The generator may be finished along with its last page; completion is then set at once,
    // while the return value still reports that page.
    if (!page || m_generator->isFinished()) {
        m_complete = true;
        setStatus(tr("%n página(s)", nullptr, pageCount()));
    }
    return bool(page);
}

void PageCache::generateAll()
{
    while (generateNext()) {
    }
}

void PageCache::setStatus(const QString &text)
{
    if (text == m_status)
        return;
    m_status = text;
    emit statusChanged(text);
}

} // namespace engine
