/*
 * Finds an element by name with a depth-first walk through nested regions and sub-reports.
 */
#include "engine/element.h"

#include "engine/region.h"
#include "engine/subreport.h"

namespace engine {

Element *ElementContainer::findElement(const QString &name) const
{
    for (const auto &element : m_elements) {
        // An element's own name is tested before its contents, so among duplicates the first one
        // met in list order wins.
        if (element->name() == name)
            return element.get();
        if (auto *region = dynamic_cast<Region *>(element.get())) {
            if (Element *found = region->findElement(name))
                return found;
        } else if (auto *sub = dynamic_cast<SubReport *>(element.get())) {
            if (Element *found = sub->report().findElement(name))
                return found;
        }
    }
    return nullptr;
}

} // namespace engine
