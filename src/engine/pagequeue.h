#pragma once

#include "engine/page.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace engine {

/// Pages handed from the thread that makes them to the thread that writes them, at most
/// `capacity` waiting: the maker waits when the writer falls behind, so memory holds a
/// few pages whatever the report's length. Either side can stop the other.
class PageQueue
{
public:
    explicit PageQueue(std::size_t capacity);

    /// Waits for room; false when the other side has stopped (the page is dropped).
    bool push(Page &&page);
    /// The next page; nothing once the maker has finished or either side has stopped.
    std::optional<Page> pop();
    /// No more pages will come; those waiting are still handed out.
    void finish();
    /// Stops both sides: waiting pages are dropped and every wait returns.
    void stop();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Page> m_pages;
    std::size_t m_capacity;
    bool m_finished = false;
    bool m_stopped = false;
};

} // namespace engine
