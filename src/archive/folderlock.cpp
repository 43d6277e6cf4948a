/*
 * Takes an exclusive flock on a file inside the archive folder and keeps the descriptor open for
 * the object's life, so holding the lock means holding m_fd. The winner writes a note about itself
 * into the file; a loser reads that note to build its FolderBusy message.
 */
#include "archive/folderlock.h"

#include "archive/archiverun.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace archive {

namespace {

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Who holds a lock: enough for an operator to find the other run.
QByteArray holderText()
{
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    const passwd *user = getpwuid(geteuid());
    return QStringLiteral("processo %1 do usuário %2 na máquina %3, desde %4")
        .arg(QCoreApplication::applicationPid())
        .arg(user ? QString::fromLocal8Bit(user->pw_name) : QString::number(geteuid()),
             QString::fromLocal8Bit(host),
             QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))
        .toUtf8();
}

} // namespace

FolderLock::FolderLock(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral(".R10_arquivo.lock"));
    // There is no O_TRUNC because the file may hold the note of a running holder. O_CLOEXEC keeps
    // started programs from holding the lock open.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
        throw engine::OutputError(
            QStringLiteral("Não foi possível criar a trava \"%1\": %2").arg(path, systemReason()));
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // Taken before pread and close, which may overwrite errno.
        const QString reason = systemReason();
        char holder[512] = "";
        const ssize_t n = ::pread(m_fd, holder, sizeof holder - 1, 0);
        ::close(m_fd);
        // The destructor does not run when a constructor throws, so the descriptor is closed by
        // hand here.
        m_fd = -1;
        throw FolderBusy(
            QStringLiteral("A pasta \"%1\" já está sendo arquivada por outra execução (%2); "
                           "espere que ela termine.")
                .arg(folder, n > 0 ? QString::fromUtf8(holder, n).trimmed() : reason));
    }
    const QByteArray text = holderText() + '\n';
    // Emptied first, or a longer earlier note would leave its tail behind this one.
    if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, text.constData(), text.size(), 0) < 0) {
        // The lock holds without its note; only the message of a second run is poorer.
    }
}
FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace archive
