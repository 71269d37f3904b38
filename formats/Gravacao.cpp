/*
 * Saves run through one QSaveFile: abrir opens it, the caller writes through dispositivo(), and
 * concluir commits it or falls back to cancelar; gravar runs that sequence for a single buffer.
 */
#include "formats/Gravacao.h"

#include <QDir>
#include <QFileInfo>

namespace Gravacao {

QString erroAoCriar(const QFileDevice& f)
{
    const QString pasta = QDir::toNativeSeparators(QFileInfo(f.fileName()).absolutePath());
    return QStringLiteral("Não foi possível criar o arquivo: %1 (pasta %2)").arg(f.errorString(), pasta);
}

QString erroAoGravar()
{
    return QStringLiteral("Falha ao gravar o conteúdo do arquivo.");
}

Arquivo::Arquivo(const QString& caminho) : m_f(caminho) {}

Arquivo::~Arquivo()
{
    // Does nothing after a successful concluir, since the commit has already closed the file.
    cancelar();
}

bool Arquivo::abrir(QString* err, EmLugar emLugar)
{
    // Must precede open(), which is where QSaveFile chooses between a temporary file and direct
    // writing.
    m_f.setDirectWriteFallback(emLugar == EmLugar::Permitido);
    if (m_f.open(QIODevice::WriteOnly))
        return true;
    if (err)
        *err = erroAoCriar(m_f);
    return false;
}

bool Arquivo::concluir(QString* err)
{
    // The error state also holds a failed write whose count the caller did not look at.
    if (m_f.isOpen() && m_f.error() == QFileDevice::NoError && m_f.flush() && m_f.error() == QFileDevice::NoError
        && m_f.commit())
        return true;
    cancelar();
    if (err)
        *err = erroAoGravar();
    return false;
}

void Arquivo::cancelar()
{
    if (!m_f.isOpen())
        return;
    // A cancelled save only removes its temporary file once committed.
    m_f.cancelWriting();
    // Returns false after cancelWriting(), so the result is ignored; it also closes the file,
    // making a second cancelar harmless.
    m_f.commit();
}

bool gravar(const QString& caminho, const QByteArray& bytes, QString* err, EmLugar emLugar)
{
    Arquivo f(caminho);
    if (!f.abrir(err, emLugar))
        return false;
    // An error (-1) or a short count fails here; empty bytes give 0 == 0 and save an empty file.
    if (f.dispositivo().write(bytes) != bytes.size()) {
        f.cancelar();
        if (err)
            *err = erroAoGravar();
        return false;
    }
    return f.concluir(err);
}

} // namespace Gravacao
