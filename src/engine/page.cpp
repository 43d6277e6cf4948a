/*
 * Searches a page's primitives by exact, case-sensitive match, in the order they are stored.
 */
#include "engine/page.h"

namespace engine {

std::vector<const Primitive *> Page::findText(const QString &text) const
{
    // The pointers aim into items, so they hold only while that vector is left unchanged.
    std::vector<const Primitive *> found;
    for (const Primitive &item : items) {
        if (item.kind == Primitive::Kind::Text && item.text == text)
            found.push_back(&item);
    }
    return found;
}

std::vector<const Primitive *> Page::findElement(const QString &name) const
{
    std::vector<const Primitive *> found;
    for (const Primitive &item : items) {
        if (item.element == name)
            found.push_back(&item);
    }
    return found;
}

} // namespace engine
