#pragma once

#include "engine/element.h"
#include "engine/report.h"

namespace engine {

/// A child report printed inside its parent's band, at the sub-report's position and on
/// the parent's pages; its rows may run over several pages. With keep-together, a block
/// that fits on one page is moved whole to the next page rather than split.
class SubReport : public Element
{
public:
    explicit SubReport(const QString &name) : Element(name), m_report(name) {}
    ElementKind kind() const override { return ElementKind::SubReport; }

    Report &report() { return m_report; }
    const Report &report() const { return m_report; }

    bool keepTogether() const { return m_keepTogether; }
    void setKeepTogether(bool keep) { m_keepTogether = keep; }

private:
    Report m_report;
    bool m_keepTogether = false;
};

} // namespace engine
