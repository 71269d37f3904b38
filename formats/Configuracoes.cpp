#include "formats/Configuracoes.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace Configuracoes {

namespace {

// The lines of an INI text, each with the section it sits in ("[VINDRA]\x1fchave=valor").
QSet<QString> linhasDoIni(const QByteArray& texto)
{
    QSet<QString> linhas;
    QString secao;
    for (const QByteArray& bruta : texto.split('\n')) {
        const QString linha = QString::fromUtf8(bruta).trimmed();
        if (linha.isEmpty()) continue;
        if (linha.startsWith(QLatin1Char('[')))
            secao = linha;
        else
            linhas.insert(secao + QChar(0x1f) + linha);
    }
    return linhas;
}

QByteArray conteudo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

bool gravar(QSettings& cfg, const Valores& valores, QString* erro)
{
    for (const auto& [chave, valor] : valores)
        cfg.setValue(chave, valor);
    cfg.sync();
    // The same values written alone by the same writer give the lines the file must now hold. The file
    // is read as text: another QSettings on it would share this one's memory, written or not.
    QTemporaryDir pasta;
    bool ok = pasta.isValid();
    if (ok) {
        const QString sozinho = pasta.filePath(QStringLiteral("valores.ini"));
        {
            QSettings s(sozinho, cfg.format());
            for (const auto& [chave, valor] : valores)
                s.setValue(chave, valor);
        }
        const QSet<QString> guardadas = linhasDoIni(conteudo(cfg.fileName()));
        const QSet<QString> esperadas = linhasDoIni(conteudo(sozinho));
        ok = !esperadas.isEmpty() && guardadas.contains(esperadas);
    }
    if (!ok && erro)
        *erro = QStringLiteral("Não foi possível gravar as configurações em %1.").arg(cfg.fileName());
    return ok;
}

QString chaveDaReserva(const QSettings& cfg, const QString& base, const QByteArray& bytes)
{
    for (int n = 1;; ++n) {
        const QString chave = n == 1 ? base : base + QString::number(n);
        if (!cfg.contains(chave) || cfg.value(chave).toByteArray() == bytes) return chave;
    }
}

} // namespace Configuracoes
