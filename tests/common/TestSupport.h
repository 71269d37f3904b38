#pragma once
// Helpers shared by the tests: paths of the tree and external readers run as oracles.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace TestSupport {

struct Saida {
    int codigo = -1;   // exit code; -1 when the program could not start
    QString out;
    QString err;
};

// Path of a file in the source tree, from its root.
QString fonte(const QString& relativo);
// Path of a fixture under tests/fixtures.
QString fixture(const QString& nome);

// Runs a program with arguments and waits (at most timeoutMs).
Saida rodar(const QString& programa, const QStringList& args, int timeoutMs = 120000);
// Runs tests/oracles/<script> with the system python (/usr/bin/python3, which sees python3-gdal).
Saida rodarOraculo(const QString& script, const QStringList& args, int timeoutMs = 120000);
// Whether a program is on PATH (or an absolute path that exists).
bool existePrograma(const QString& programa);
// Whether the system python imports a module.
bool pythonTemModulo(const QString& modulo);

// Runs LibreOffice headless (`soffice`, or `programa`) with `args`, a profile of its own and --norestore.
// A first start can fail while LibreOffice builds its profile, so a failed run is tried once more with a
// fresh profile. `err` holds the standard error of every attempt. Test programs that call this are run
// one at a time by CTest (the "libreoffice" resource lock).
Saida rodarLibreOffice(const QStringList& args, const QString& programa = QStringLiteral("soffice"));

// Runs f with every file this process writes cut at `limite` bytes: a write beyond fails short
// (SIGXFSZ ignored meanwhile), as on a drive that fills up. False when the limit cannot be set.
// `aoCortar`, when given, is the SIGXFSZ handler instead: it runs at each cut write, so it may only
// make system calls (a drive that also stops taking changes at that moment).
bool comArquivosCurtos(const std::function<void()>& f, qint64 limite = 4096, void (*aoCortar)(int) = nullptr);

// A small tmpfs mounted on a temporary folder for the object's life, such as a pen drive that fills up
// ("size=40k", "size=64k,nr_inodes=8"). Mounting needs root: when it fails, motivo() says why, for a skip.
class DriveMontado {
public:
    explicit DriveMontado(const QString& opcoes);
    ~DriveMontado();
    DriveMontado(const DriveMontado&) = delete;
    DriveMontado& operator=(const DriveMontado&) = delete;

    bool montado() const { return m_montado; }
    QString motivo() const { return m_motivo; }
    QString caminho() const { return m_pasta.path(); }
    // Fills what is free with one file, leaving at most `livre` bytes (whole 4 KiB pages).
    void encher(qint64 livre = 0) const;
    // Takes every free inode with empty files.
    void gastarInodes() const;

private:
    QTemporaryDir m_pasta;
    bool m_montado = false;
    QString m_motivo;
};

// Every file under a folder (relative path -> bytes): what a test compares before and after.
QMap<QString, QByteArray> arquivosSob(const QString& pasta);

} // namespace TestSupport
