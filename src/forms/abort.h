#pragma once

#include <exception>

namespace forms {

/// The silent abort: a handler throws it to stop early without any message.
/// runHandler() swallows it; nothing else should catch it.
class Abort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

} // namespace forms
