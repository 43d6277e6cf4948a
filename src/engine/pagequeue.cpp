/*
 * Passes pages between threads through a bounded deque. One mutex guards all state, and one
 * condition variable serves both directions, so each change wakes every waiter to recheck its own
 * condition.
 */
#include "engine/pagequeue.h"

#include <algorithm>

namespace engine {

// With a capacity of 0, push() would never find room.
PageQueue::PageQueue(std::size_t capacity) : m_capacity(std::max<std::size_t>(1, capacity)) {}

bool PageQueue::push(Page &&page)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stopped || m_pages.size() < m_capacity; });
    if (m_stopped)
        return false;
    m_pages.push_back(std::move(page));
    m_changed.notify_all();
    return true;
}

std::optional<Page> PageQueue::pop()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stopped || m_finished || !m_pages.empty(); });
    // After finish(), waiting pages still go out until the queue is empty.
    if (m_stopped || m_pages.empty())
        return std::nullopt;
    Page page = std::move(m_pages.front());
    m_pages.pop_front();
    m_changed.notify_all();
    return page;
}

void PageQueue::finish()
{
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_changed.notify_all();
}

void PageQueue::stop()
{
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_pages.clear();
    m_changed.notify_all();
}

} // namespace engine
