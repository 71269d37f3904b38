// The atomic save under every writer of the formats: a drive that fills up (a full tmpfs, or the
// file-size limit cutting writes) leaves the earlier file byte for byte and no stray file, and says why;
// the in-place fallback only where it is allowed.
#include "formats/Gravacao.h"
#include "formats/OdsWriter.h"
#include "formats/ShpExport.h"
#include "formats/XlsxSimples.h"
#include "formats/Zip.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using TestSupport::arquivosSob;

namespace {

// Some 10 KB of text that does not compress away: below the 16 KB Qt keeps in its write buffer, so
// the failure only shows when the buffer is flushed.
QString texto(int n, unsigned semente)
{
    std::mt19937 rng(semente);
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'a' + int(rng() % 26));
    return s;
}

struct Escritor {
    const char* nome;
    std::function<bool(const QString& pasta, QString* err)> gravar; // writes <pasta>/alvo
};

QString alvo(const QString& pasta)
{
    return pasta + QStringLiteral("/alvo");
}

const std::vector<Escritor>& escritores()
{
    static const std::vector<Escritor> e = {
        {"gravar", [](const QString& p, QString* err) { return Gravacao::gravar(alvo(p), texto(10000, 1).toUtf8(), err); }},
        {"writeZip",
         [](const QString& p, QString* err) { return OdsWriter::writeZip(alvo(p), {{"a.txt", texto(10000, 2).toUtf8()}}, err); }},
        {"ZipEmFluxo",
         [](const QString& p, QString* err) {
             OdsWriter::ZipEmFluxo z(alvo(p));
             const bool ok = z.abrir(err) && z.entrada("a.txt", texto(10000, 3).toUtf8());
             return z.fechar(err) && ok;
         }},
        {"ODS",
         [](const QString& p, QString* err) {
             return OdsWriter::writeSpreadsheet(alvo(p), {{QStringLiteral("T"), {{texto(10000, 4)}}}}, err);
         }},
        {"XLSX",
         [](const QString& p, QString* err) {
             return XlsxSimples::escrever(alvo(p), {{QStringLiteral("T"), {QStringLiteral("a")}, {{texto(10000, 5)}}}}, err);
         }},
        {"shapefile",
         [](const QString& p, QString* err) {
             std::vector<QPointF> anel;
             for (int i = 0; i < 300; ++i)
                 anel.emplace_back(600000 + 100 * std::cos(-i * M_PI / 150), 7400000 + 100 * std::sin(-i * M_PI / 150));
             anel.push_back(anel.front());
             return ShpExport::writeZip(alvo(p), {anel}, QStringLiteral("limite"), false, 22, nullptr, err);
         }},
        {"extractZipToDir",
         [](const QString& p, QString* err) {
             const QByteArray zip = OdsWriter::buildZip({{"alvo", texto(10000, 6).toUtf8()}}, QDateTime::currentDateTime());
             return OdsWriter::extractZipToDir(zip, p, {}, nullptr, err);
         }},
    };
    return e;
}

void antigo(const QString& pasta)
{
    QFile f(alvo(pasta));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("conteúdo anterior");
}

} // namespace

TEST(Gravacao, DriveCheioDeixaOArquivoAnterior)
{
    for (const Escritor& e : escritores()) {
        SCOPED_TRACE(e.nome);
        TestSupport::DriveMontado drive(QStringLiteral("size=40k"));
        if (!drive.montado())
            GTEST_SKIP() << drive.motivo().toStdString();
        antigo(drive.caminho());
        drive.encher();
        const auto antes = arquivosSob(drive.caminho());
        QString err;
        EXPECT_FALSE(e.gravar(drive.caminho(), &err));
        EXPECT_FALSE(err.isEmpty());
        EXPECT_EQ(arquivosSob(drive.caminho()), antes);
    }
}

TEST(Gravacao, EscritaCortadaDeixaOArquivoAnterior)
{
    for (const Escritor& e : escritores()) {
        SCOPED_TRACE(e.nome);
        QTemporaryDir dir;
        antigo(dir.path());
        const auto antes = arquivosSob(dir.path());
        QString err;
        bool ok = true;
        ASSERT_TRUE(TestSupport::comArquivosCurtos([&] { ok = e.gravar(dir.path(), &err); }));
        EXPECT_FALSE(ok);
        EXPECT_FALSE(err.isEmpty());
        EXPECT_EQ(arquivosSob(dir.path()), antes);
        // With room again the same writer goes through.
        EXPECT_TRUE(e.gravar(dir.path(), &err)) << err.toStdString();
        EXPECT_NE(arquivosSob(dir.path()), antes);
    }
}

// A folder that refuses the temporary file but lets the file itself be rewritten: in place only where
// allowed. Root writes into any folder, so the check runs in a child without root's rights.
TEST(Gravacao, EmLugarSoOndePermitido)
{
    const auto verificar = [] {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/gravacao-XXXXXX"));
        const QString permitido = dir.filePath(QStringLiteral("permitido"));
        const QString proibido = dir.filePath(QStringLiteral("proibido"));
        for (const QString& c : {permitido, proibido}) {
            QFile f(c);
            if (!f.open(QIODevice::WriteOnly) || f.write("antigo") != 6)
                return 10;
        }
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        QString err;
        int falhas = 0;
        if (Gravacao::gravar(proibido, "novo", &err, Gravacao::EmLugar::Proibido)
            || !err.startsWith(QStringLiteral("Não foi possível criar o arquivo: ")))
            falhas |= 1;
        if (!Gravacao::gravar(permitido, "novo", &err))
            falhas |= 2;
        const auto agora = arquivosSob(dir.path());
        if (agora.value(QStringLiteral("proibido")) != "antigo" || agora.value(QStringLiteral("permitido")) != "novo")
            falhas |= 4;
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return falhas;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(verificar(), 0);
        return;
    }
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0)
        _exit(setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0 ? verificar() : 20);
    int estado = 0;
    ASSERT_EQ(waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0) << "1: gravou no lugar sem permissão; 2: não gravou no lugar; 4: conteúdo";
}
