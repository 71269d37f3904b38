/*
 * Runs external programs and makes storage fail on purpose, so tests can compare results and
 * exercise write errors. The oracle, module and LibreOffice helpers go through rodar, whose Saida
 * keeps code -1 unless the process ended by itself. Disk trouble comes either from a file size
 * limit on the whole process or from a tmpfs that lives as long as its DriveMontado. Check
 * montado() before filling such a drive, because caminho() is otherwise an ordinary temporary
 * folder.
 */
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace TestSupport {

QString fonte(const QString& relativo)
{
    return QStringLiteral(VINDRA_SOURCE_DIR) + "/" + relativo;
}

QString fixture(const QString& nome)
{
    return fonte("tests/fixtures/" + nome);
}

Saida rodar(const QString& programa, const QStringList& args, int timeoutMs)
{
    Saida s;
    QProcess p;
    p.start(programa, args);
    if (!p.waitForStarted(10000))
        return s;
    if (!p.waitForFinished(timeoutMs)) {
        // Output gathered before the timeout is dropped: the caller sees code -1 and only
        // "timeout" in err.
        p.kill();
        p.waitForFinished();
        s.err = QStringLiteral("timeout");
        return s;
    }
    // After a crash exitCode() means nothing, so a crash reports -1 as well.
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.out = QString::fromUtf8(p.readAllStandardOutput());
    s.err = QString::fromUtf8(p.readAllStandardError());
    return s;
}

Saida rodarOraculo(const QString& script, const QStringList& args, int timeoutMs)
{
    return rodar(QStringLiteral("/usr/bin/python3"), QStringList{fonte("tests/oracles/" + script)} + args,
                 timeoutMs);
}

bool existePrograma(const QString& programa)
{
    if (QFileInfo(programa).isAbsolute())
        return QFileInfo::exists(programa);
    return !QStandardPaths::findExecutable(programa).isEmpty();
}

bool pythonTemModulo(const QString& modulo)
{
    return rodar(QStringLiteral("/usr/bin/python3"), {"-c", "import " + modulo}).codigo == 0;
}

Saida rodarLibreOffice(const QStringList& args, const QString& programa)
{
    constexpr int tentativas = 2;
    constexpr int timeoutMs = 5 * 60 * 1000;
    Saida s;
    QString erros;
    for (int t = 1; t <= tentativas; ++t) {
        // Declared inside the loop so that each attempt starts on an empty profile and the
        // previous one is deleted.
        QTemporaryDir perfil;
        const QString env = QStringLiteral("-env:UserInstallation=")
                            + QUrl::fromLocalFile(perfil.filePath(QStringLiteral("perfil"))).toString();
        s = rodar(programa, QStringList{env, QStringLiteral("--headless"), QStringLiteral("--norestore")} + args,
                  timeoutMs);
        erros += QStringLiteral("[tentativa %1, código %2] %3\n").arg(t).arg(s.codigo).arg(s.err.trimmed());
        if (s.codigo == 0)
            break;
    }
    s.err = erros;
    return s;
}

bool comArquivosCurtos(const std::function<void()>& f, qint64 limite, void (*aoCortar)(int))
{
    rlimit antes{};
    getrlimit(RLIMIT_FSIZE, &antes);
    // The handler goes in before the limit drops, since the default action of SIGXFSZ ends the
    // process; the restore below runs in the opposite order.
    auto sinal = std::signal(SIGXFSZ, aoCortar ? aoCortar : SIG_IGN);
    rlimit curto = antes;
    // Only the soft limit changes: an unprivileged process may raise it again up to the hard
    // limit, but could not raise a lowered hard limit.
    curto.rlim_cur = rlim_t(limite);
    const bool limitado = setrlimit(RLIMIT_FSIZE, &curto) == 0;
    if (limitado)
        f();
    setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, sinal);
    return limitado;
}

DriveMontado::DriveMontado(const QString& opcoes)
{
    if (geteuid() != 0) {
        m_motivo = QStringLiteral("montar um tmpfs pede root");
        return;
    }
    if (!m_pasta.isValid()) {
        m_motivo = QStringLiteral("sem pasta temporária");
        return;
    }
    m_montado = ::mount("tmpfs", QFile::encodeName(m_pasta.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        opcoes.toLatin1().constData())
                == 0;
    if (!m_montado)
        m_motivo = QStringLiteral("tmpfs não montado: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
}

DriveMontado::~DriveMontado()
{
    // MNT_DETACH unmounts even while a file there is still open. This runs before m_pasta is
    // destroyed, so the folder is removed after the mount has left it.
    if (m_montado)
        ::umount2(QFile::encodeName(m_pasta.path()).constData(), MNT_DETACH);
}

void DriveMontado::encher(qint64 livre) const
{
    struct statvfs v{};
    if (statvfs(QFile::encodeName(caminho()).constData(), &v) != 0)
        return;
    const qint64 resta = qint64(v.f_bavail) * qint64(v.f_frsize) - livre;
    const int fd = ::open(QFile::encodeName(caminho() + QStringLiteral("/.enchimento")).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    const QByteArray bloco(4096, 'e');
    // Only whole blocks are written: with 40960 bytes available and livre 10000, resta is 30960,
    // so seven blocks (28672 bytes) go in and 12288 stay free.
    for (qint64 escrito = 0; escrito + bloco.size() <= resta;) {
        const ssize_t n = ::write(fd, bloco.constData(), size_t(bloco.size()));
        if (n <= 0)
            break;
        escrito += n;
    }
    ::close(fd);
}

void DriveMontado::gastarInodes() const
{
    // The failing open is the only way out. With O_EXCL a second call stops at once, on the
    // existing .inode0.
    for (int i = 0;; ++i) {
        const int fd = ::open(QFile::encodeName(caminho() + QStringLiteral("/.inode%1").arg(i)).constData(),
                              O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            return;
        ::close(fd);
    }
}

QMap<QString, QByteArray> arquivosSob(const QString& pasta)
{
    QMap<QString, QByteArray> r;
    const QDir raiz(pasta);
    QDirIterator it(pasta, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString c = it.next();
        QFile f(c);
        // An unreadable file gets a marker, so it differs from an empty one. Folders without files
        // leave no entry.
        r.insert(raiz.relativeFilePath(c), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ilegível>"));
    }
    return r;
}

} // namespace TestSupport
