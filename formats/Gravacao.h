#pragma once
// Atomic saves, shared by every writer of the module: a file written through a temporary file beside
// it and put in place only once all of it reached the drive.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace Gravacao {

// Whether a folder that refuses the temporary file may have the file written in place.
enum class EmLugar { Permitido, Proibido };

// One file being saved: opened, written in pieces (seeking back is allowed), then concluded or dropped.
// Dropped when destroyed unconcluded.
class Arquivo {
public:
    explicit Arquivo(const QString& caminho);
    ~Arquivo();
    Arquivo(const Arquivo&) = delete;
    Arquivo& operator=(const Arquivo&) = delete;

    // Opens through a temporary file beside the file; in a folder that refuses the temporary file but
    // lets the file itself be written, writes it in place (there, and only there, a failure half-way
    // leaves the file cut, since nothing else can replace it) unless emLugar forbids it. False with a
    // message naming the file's error and its folder in *err ("Não foi possível criar o arquivo: <erro>
    // (pasta <pasta>)").
    bool abrir(QString* err = nullptr, EmLugar emLugar = EmLugar::Permitido);
    // The open file, to write and seek.
    QIODevice& dispositivo() { return m_f; }
    // Flushes what is still buffered and puts the file in place only when every write and the flush
    // went through (Qt 6.4's QSaveFile::commit ignores a failed flush and renames the short temporary
    // file over the old one). Otherwise drops it, so an earlier file stays as it was, and gives
    // erroAoGravar() in *err.
    bool concluir(QString* err = nullptr);
    // Drops what was written; an earlier file stays as it was.
    void cancelar();

private:
    QSaveFile m_f;
};

// The whole file at once: abrir, every byte, concluir.
bool gravar(const QString& caminho, const QByteArray& bytes, QString* err = nullptr,
            EmLugar emLugar = EmLugar::Permitido);

// The message of a file that could not be created, naming its folder.
QString erroAoCriar(const QFileDevice& f);

// The message of a file whose content could not be written: "Falha ao gravar o conteúdo do arquivo."
QString erroAoGravar();

} // namespace Gravacao
