#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

class QIODevice;

namespace engine::pdf {

/// The numbered objects of a PDF file as they go out: each written at once to the device,
/// its offset kept for the cross-reference table. A write the device refuses (a full disk)
/// throws OutputError at that object, so a report stops at the page that could not go out.
class ObjectFile
{
public:
    ObjectFile(QIODevice *device, const QString &fileName);

    /// Reserves an object number; the object may be written later.
    int reserve();
    /// Writes object @p number (reserved, or 0 for a new one) with this body; returns its number.
    int write(int number, const QByteArray &body);
    /// Writes a stream object: @p dictionary holds the keys other than /Length and /Filter;
    /// @p compress deflates the data.
    int writeStream(int number, const QByteArray &dictionary, const QByteArray &data,
                    bool compress = true);
    /// The cross-reference table and the trailer with these extra keys (/Root, /Info, /ID).
    void finish(const QByteArray &trailerKeys);

    QString fileName() const { return m_fileName; }

private:
    void put(const QByteArray &bytes);

    QIODevice *m_device;
    QString m_fileName;
    long long m_offset = 0;
    std::vector<long long> m_offsets; ///< by object number - 1; -1 until written
};

} // namespace engine::pdf
