#pragma once

#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

namespace engine {

enum class ElementKind {
    Label,
    DataText,
    SystemVariable,
    Sum,
    Shape,
    Line,
    Image,
    Region,
    SubReport
};

/// Something printed inside a band or region. Geometry is in millimetres, relative to
/// the band's top-left corner (for elements inside a region: the region's).
class Element
{
public:
    explicit Element(const QString &name) : m_name(name) {}
    virtual ~Element() = default;
    Element(const Element &) = delete;
    Element &operator=(const Element &) = delete;

    virtual ElementKind kind() const = 0;
    QString name() const { return m_name; }

    QRectF geometry() const { return m_geometry; }
    void setGeometry(double left, double top, double width, double height)
    {
        m_geometry = QRectF(left, top, width, height);
    }
    double left() const { return m_geometry.left(); }
    double top() const { return m_geometry.top(); }
    double width() const { return m_geometry.width(); }
    double height() const { return m_geometry.height(); }
    void setLeft(double mm) { m_geometry.moveLeft(mm); }
    void setTop(double mm) { m_geometry.moveTop(mm); }

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    /// When set, the element prints below its anchors however far they stretched: it
    /// keeps the designed gap between each anchor's designed bottom and its own top, and
    /// so follows whichever anchor ends lowest. Anchors live in the same band or region.
    const std::vector<Element *> &shiftRelativeTo() const { return m_shiftRelativeTo; }
    void setShiftRelativeTo(Element *anchor)
    {
        m_shiftRelativeTo.clear();
        if (anchor)
            m_shiftRelativeTo.push_back(anchor);
    }
    void setShiftRelativeTo(std::vector<Element *> anchors)
    {
        m_shiftRelativeTo = std::move(anchors);
    }

    /// Grows by as much as the band or region holding it grew (frames and rules of a
    /// row whose text wrapped).
    bool stretchWithParent() const { return m_stretchWithParent; }
    void setStretchWithParent(bool stretch) { m_stretchWithParent = stretch; }

    /// Never the last thing on a page: when what follows it in its band (the first piece
    /// that starts at or below its bottom, such as a sub-report's first row) goes to the
    /// next page, the element goes with it. For headings above the rows they name; it
    /// matters in bands that hold sub-reports, the only bands split between elements.
    bool keepWithNext() const { return m_keepWithNext; }
    void setKeepWithNext(bool keep) { m_keepWithNext = keep; }

private:
    QString m_name;
    QRectF m_geometry;
    bool m_visible = true;
    bool m_stretchWithParent = false;
    bool m_keepWithNext = false;
    std::vector<Element *> m_shiftRelativeTo;
};

/// Owner of an ordered list of elements (bands and regions).
class ElementContainer
{
public:
    virtual ~ElementContainer() = default;

    /// Creates an element owned by this container and returns it for set-up.
    template <class T> T *add(const QString &name)
    {
        auto element = std::make_unique<T>(name);
        T *raw = element.get();
        m_elements.push_back(std::move(element));
        return raw;
    }
    const std::vector<std::unique_ptr<Element>> &elements() const { return m_elements; }
    /// By name, searching regions and sub-reports too; null when absent.
    Element *findElement(const QString &name) const;

private:
    std::vector<std::unique_ptr<Element>> m_elements;
};

} // namespace engine
