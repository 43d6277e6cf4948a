#pragma once

#include "engine/page.h"
#include "engine/pdf/objectfile.h"
#include "engine/pdf/picturepaint.h"
#include "engine/pdfarchive.h"

#include <QDateTime>
#include <QHash>
#include <QPointF>
#include <QSizeF>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace engine::pdf {

class Font;

/// What the document says about itself.
struct DocumentInfo
{
    QString title;
    QString creator;
    /// PDF/A-1b with this metadata (its creation time is set when the document starts).
    std::optional<PdfArchiveInfo> archive;
};

/// A PDF written page by page straight to a device: each page's content goes out as soon
/// as it is added, images once per document, fonts (subsets of the glyphs used) at the end.
/// Memory holds the fonts and the list of pages, not the pages' content.
class Document
{
public:
    Document(QIODevice *device, const QString &fileName, DocumentInfo info);
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    /// Writes a page of @p sheet points; the page's millimetres start at @p origin (points
    /// from the sheet's top-left corner).
    void addPage(const Page &page, const QSizeF &sheet, const QPointF &origin);
    /// Writes the fonts, the page tree, the catalogue and the cross-reference table.
    void finish();
    int pageCount() const { return int(m_pages.size()); }

private:
    class Content;
    /// A face of the document and the size a QFont sets text in.
    struct FontUse
    {
        QFont qfont;
        Font *face = nullptr;
        double size = 0;
    };
    const FontUse &font(const QFont &qfont);
    int image(const QImage &image);

    ObjectFile m_file;
    DocumentInfo m_info;
    QDateTime m_created;
    int m_catalog = 0;
    int m_pageTree = 0;
    int m_resources = 0;
    std::vector<int> m_pages;
    std::vector<std::unique_ptr<Font>> m_fonts;
    std::vector<FontUse> m_fontUses;
    size_t m_lastUse = 0;
    QHash<qint64, int> m_images;         ///< QImage::cacheKey() -> XObject
    PictureResources m_pictureResources; ///< this document's fonts and images, for pictures
};

} // namespace engine::pdf
