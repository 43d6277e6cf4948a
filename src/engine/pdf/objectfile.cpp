/*
 * Writes a PDF file front to back while counting the bytes, so that the table at its end can say
 * where each object starts. Output goes through put(), which alone moves m_offset. write() and
 * writeStream() note that offset under the object's number just before its first byte goes out.
 * finish() comes last, as it needs the offset of each number reserved.
 */
#include "engine/pdf/objectfile.h"

#include "engine/errors.h"
#include "engine/outputfile.h"
#include "engine/pdf/deflate.h"
#include "engine/pdf/pdfsyntax.h"

#include <QIODevice>
#include <cstdio>

namespace engine::pdf {

ObjectFile::ObjectFile(QIODevice *device, const QString &fileName)
    : m_device(device), m_fileName(fileName)
{
    // The comment of bytes above 127 tells a reader the file is binary.
    put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

void ObjectFile::put(const QByteArray &bytes)
{
    // A short write counts as a failure too. The offset moves only after a full write, so it
    // matches what the device took.
    if (m_device->write(bytes) != bytes.size())
        throw OutputError(OutputFile::failureMessage(m_fileName, m_device->errorString()));
    m_offset += bytes.size();
}

int ObjectFile::reserve()
{
    // The -1 marks a number given out but not written; finish() refuses to close the file while
    // one is left.
    m_offsets.push_back(-1);
    return int(m_offsets.size());
}

int ObjectFile::write(int number, const QByteArray &body)
{
    if (number == 0)
        number = reserve();
    m_offsets[size_t(number - 1)] = m_offset;
    QByteArray object;
    object.reserve(body.size() + 32);
    appendInt(object, number);
    object.append(" 0 obj\n");
    object.append(body);
    object.append("\nendobj\n");
    put(object);
    return number;
}

int ObjectFile::writeStream(int number, const QByteArray &dictionary, const QByteArray &data,
                            bool compress)
{
    const QByteArray bytes = compress ? deflate(data) : data;
    QByteArray head = "<<";
    head.append(dictionary);
    if (compress)
        head.append(" /Filter /FlateDecode");
    // The length is that of the bytes as stored, after deflating, without the line break before
    // endstream.
    head.append(" /Length ");
    appendInt(head, bytes.size());
    head.append(">>\nstream\n");
    if (number == 0)
        number = reserve();
    m_offsets[size_t(number - 1)] = m_offset;
    QByteArray start;
    appendInt(start, number);
    start.append(" 0 obj\n");
    put(start + head);
    put(bytes);
    put("\nendstream\nendobj\n");
    return number;
}

void ObjectFile::finish(const QByteArray &trailerKeys)
{
    const long long xref = m_offset;
    QByteArray table = "xref\n0 ";
    // One more than the objects written, for the free entry 0: three objects give "0 4" and /Size
    // 4.
    appendInt(table, static_cast<long long>(m_offsets.size()) + 1);
    table.append("\n0000000000 65535 f \n");
    for (const long long offset : m_offsets) {
        if (offset < 0)
            throw OutputError(OutputFile::failureMessage(
                m_fileName, QStringLiteral("o gerador de PDF não concluiu o arquivo")));
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", offset);
        // An entry has to be exactly 20 bytes, as readers find one by multiplying: 10 digits, 5
        // digits, the letter, three blanks and the line break.
        table.append(entry, 20);
    }
    table.append("trailer\n<< /Size ");
    appendInt(table, static_cast<long long>(m_offsets.size()) + 1);
    table.append(trailerKeys);
    table.append(" >>\nstartxref\n");
    appendInt(table, xref);
    table.append("\n%%EOF\n");
    put(table);
}

} // namespace engine::pdf
