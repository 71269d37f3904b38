#include "TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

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
        p.kill();
        p.waitForFinished();
        s.err = QStringLiteral("timeout");
        return s;
    }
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

} // namespace TestSupport
