#include "engine/outputfile.h"

#include "engine/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

// Only a path that names something other than a regular file is written in place;
// renaming over a device node or a pipe would replace it with a plain file.
bool writesInPlace(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.exists() && !info.isFile() && !info.isDir();
}

} // namespace

// Between the writers and the file. A file on a disk that fills up takes part of a write
// and says nothing (the system's short write), and a buffered file then reports the
// failed rest without a reason ("Unknown error"); the writers do not look at what a write
// took either. So the file is written unbuffered, through this buffer of its own, and
// every write is carried to its end or fails with the system's reason, kept for commit().
class OutputFile::Writer : public QIODevice
{
public:
    explicit Writer(QFileDevice *file) : m_file(file) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }
    QString failure() const { return m_failure; }
    /// Writes what is still buffered; false (with failure()) when it cannot.
    bool drain()
    {
        for (qsizetype done = 0; done < m_buffer.size();) {
            errno = 0;
            const qint64 n = m_file->write(m_buffer.constData() + done, m_buffer.size() - done);
            if (n <= 0) {
                const int error = errno;
                m_failure = error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                       : m_file->errorString();
                setErrorString(m_failure);
                m_buffer.clear();
                return false;
            }
            done += n;
        }
        m_buffer.clear();
        return true;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        if (!m_failure.isEmpty())
            return -1;
        m_buffer.append(data, length);
        if (m_buffer.size() >= kBufferSize && !drain())
            return -1;
        return length;
    }

private:
    static constexpr qsizetype kBufferSize = 64 * 1024;
    QFileDevice *m_file;
    QByteArray m_buffer;
    QString m_failure;
};

QString OutputFile::failureMessage(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName, reason);
}

OutputFile::OutputFile(const QString &fileName) : m_fileName(fileName)
{
    if (fileName.isEmpty())
        throw OutputError(QStringLiteral("Nenhum arquivo de saída informado."));
    m_direct = writesInPlace(fileName);
    if (m_direct) {
        auto file = std::make_unique<QFile>(fileName);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw OutputError(failureMessage(fileName, file->errorString()));
        m_file = std::move(file);
    } else {
        auto file = std::make_unique<QSaveFile>(fileName);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw OutputError(failureMessage(fileName, file->errorString()));
        m_file = std::move(file);
    }
    m_writer = std::make_unique<Writer>(m_file.get());
}

OutputFile::~OutputFile()
{
    if (!m_committed && !m_direct)
        static_cast<QSaveFile *>(m_file.get())->cancelWriting();
    // QSaveFile removes its temporary file when it goes uncommitted.
}

QIODevice *OutputFile::device() const
{
    return m_writer.get();
}

void OutputFile::commit()
{
    if (!m_writer->drain() || !m_writer->failure().isEmpty())
        throw OutputError(failureMessage(m_fileName, m_writer->failure()));
    if (m_direct) {
        const bool flushed = m_file->flush();
        const QFileDevice::FileError error = m_file->error();
        const QString reason = m_file->errorString();
        m_file->close();
        if (!flushed || error != QFileDevice::NoError)
            throw OutputError(failureMessage(m_fileName, reason));
        m_committed = true;
        return;
    }
    auto *file = static_cast<QSaveFile *>(m_file.get());
    // A write that failed earlier (a full disk) makes commit() refuse and discard, and by
    // then the device has forgotten why ("Unknown error"): the reason is taken first.
    QString reason;
    if (file->error() != QFileDevice::NoError || !file->flush())
        reason = file->errorString();
    if (!file->commit())
        throw OutputError(
            failureMessage(m_fileName, reason.isEmpty() ? file->errorString() : reason));
    m_committed = true;
}

} // namespace engine
