#include "engine/outputfile.h"

#include "engine/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
        if (!file->open(QIODevice::WriteOnly))
            throw OutputError(failureMessage(fileName, file->errorString()));
        m_file = std::move(file);
    }
}

OutputFile::~OutputFile()
{
    if (!m_committed && !m_direct)
        static_cast<QSaveFile *>(m_file.get())->cancelWriting();
    // QSaveFile removes its temporary file when it goes uncommitted.
}

QIODevice *OutputFile::device() const
{
    return m_file.get();
}

void OutputFile::commit()
{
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
