#pragma once

#include "engine/element.h"

#include <QColor>
#include <QFont>

namespace engine {

/// Common look of everything that prints text. Default: Arial 10 pt, black, left/top,
/// transparent, one line.
class TextElement : public Element
{
public:
    explicit TextElement(const QString &name);

    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }
    void setFont(const QString &family, double pointSize, bool bold = false, bool italic = false);

    QColor color() const { return m_color; }
    void setColor(const QColor &color) { m_color = color; }
    /// Fill behind the text; an invalid colour means transparent.
    QColor background() const { return m_background; }
    void setBackground(const QColor &color) { m_background = color; }

    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }

    /// Wrapped text breaks into lines at the element's width and stretches its height
    /// (and with it the band's) to fit every line.
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool wrap) { m_wordWrap = wrap; }

    /// Width follows the text; a right-aligned element keeps its right edge.
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize) { m_autoSize = autoSize; }

private:
    QFont m_font;
    QColor m_color = Qt::black;
    QColor m_background;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    bool m_wordWrap = false;
    bool m_autoSize = false;
};

/// Fixed text.
class Label : public TextElement
{
public:
    using TextElement::TextElement;
    ElementKind kind() const override { return ElementKind::Label; }
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }

private:
    QString m_caption;
};

class Pipeline;

/// A field of a pipeline's current row, shown through a display format
/// ("dd/mm/yyyy", "#,0.000;-#,0.000"). Without a pipeline of its own it reads the
/// pipeline of the report it prints in.
class DataText : public TextElement
{
public:
    using TextElement::TextElement;
    ElementKind kind() const override { return ElementKind::DataText; }
    Pipeline *pipeline() const { return m_pipeline; }
    void setPipeline(Pipeline *pipeline) { m_pipeline = pipeline; }
    QString fieldName() const { return m_field; }
    void setFieldName(const QString &field) { m_field = field; }
    QString displayFormat() const { return m_format; }
    void setDisplayFormat(const QString &format) { m_format = format; }

private:
    Pipeline *m_pipeline = nullptr;
    QString m_field;
    QString m_format;
};

/// Values the engine knows while printing.
enum class Variable {
    PrintDate,            ///< the date the generation started ("dd/mm/yyyy" unless formatted)
    PrintDateTime,        ///< date and time the generation started
    PageNumber,           ///< "3"
    PageNumberDescription ///< the description with the number: "Página 3"
};

class SystemVariable : public TextElement
{
public:
    using TextElement::TextElement;
    ElementKind kind() const override { return ElementKind::SystemVariable; }
    Variable variable() const { return m_variable; }
    void setVariable(Variable variable) { m_variable = variable; }
    QString displayFormat() const { return m_format; }
    void setDisplayFormat(const QString &format) { m_format = format; }
    /// Text of PageNumberDescription, with %1 for the number.
    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }

private:
    Variable m_variable = Variable::PrintDate;
    QString m_format;
    QString m_description = QStringLiteral("Página %1");
};

/// Sum of a numeric field over the rows its report printed in this generation; prints
/// the running total (put it in the summary band for the grand total). Nulls count 0.
class Sum : public TextElement
{
public:
    using TextElement::TextElement;
    ElementKind kind() const override { return ElementKind::Sum; }
    Pipeline *pipeline() const { return m_pipeline; }
    void setPipeline(Pipeline *pipeline) { m_pipeline = pipeline; }
    QString fieldName() const { return m_field; }
    void setFieldName(const QString &field) { m_field = field; }
    QString displayFormat() const { return m_format; }
    void setDisplayFormat(const QString &format) { m_format = format; }
    double value() const { return m_value; }

    // Driven by the generator.
    void reset() { m_value = 0; }
    void accumulate(double value) { m_value += value; }

private:
    Pipeline *m_pipeline = nullptr;
    QString m_field;
    QString m_format;
    double m_value = 0;
};

} // namespace engine
