#pragma once
// Opening files for an atomic save, shared by every writer of the module.

#include <QSaveFile>
#include <QString>

namespace Gravacao {

// Opens f for writing through a temporary file beside it; in a folder that refuses the temporary file
// but lets the file itself be written, writes it in place (there, and only there, a failure half-way
// leaves the file cut, since nothing else can replace it). False with a message naming the file's
// error and its folder in *err ("Não foi possível criar o arquivo: <erro> (pasta <pasta>)").
bool abrir(QSaveFile& f, QString* err = nullptr);

// The message of a file that could not be created, naming its folder.
QString erroAoCriar(const QFileDevice& f);

} // namespace Gravacao
