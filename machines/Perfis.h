#pragma once
// Machine profiles: the profile record (a JSON object of named fields), the stored list in the settings
// store, the changes the writers apply to it and the ".kperfil" exchange file.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QString>

namespace Perfis {

// Settings keys of the list.
QString chaveLista(); // "VINDRA/perfisImplemento": compact JSON array, stored as bytes
QString chaveSemPadrao(); // "VINDRA/perfisSemPadrao": the obsolete defaults were removed
QString chaveReserva(); // "VINDRA/perfisImplementoReserva": an unreadable stored list, kept as it was
// The spare key the stored value goes to when it is unreadable: chaveReserva(), then the same key
// numbered from 2, so that each unreadable value is kept (the one already holding it when kept before).
QString chaveDaReserva(const QSettings& cfg);

// The profile with every key but "nome" at its blank value.
QJsonObject emBranco();
// Every key of the record present: the blank profile with the given keys over it; "porLinhas" from
// "linhas" when absent; a "manobra" that is not an integer 0 to 3 reads as 0 (automatic).
QJsonObject normalizado(const QJsonObject& perfil);
// The element at `i` as an object (an element that is not an object is an empty one).
QJsonObject objeto(const QJsonArray& lista, int i);
// The stored name of a profile ("nome" read as a string, untrimmed).
QString nome(const QJsonObject& perfil);

// Index of the last profile named `nome` ignoring case, other than `excluido`; -1 when none.
int indiceDoNome(const QJsonArray& lista, const QString& nome, int excluido = -1);
// Index of the profile the user chose by its stored name and its position: the name exactly (at
// `posicao` first), else the same name ignoring case (at `posicao` first, then the last); -1 when none.
int indiceEscolhido(const QJsonArray& lista, const QString& nome, int posicao = -1);
// `base`, or the first of "base (2)", "base (3)", ... that no profile of the list has, ignoring case.
QString nomeLivre(const QJsonArray& lista, const QString& base);
// The list without the five obsolete default profiles (named, with their width and headland passes,
// and without "tipo").
QJsonArray semObsoletos(const QJsonArray& lista);

struct Leitura {
    QJsonArray perfis;
    bool ilegivel = false; // the stored value is there but is no JSON array
};
// The stored list; on the first read (flag unset) the obsolete defaults are removed and the flag set.
Leitura ler(QSettings& cfg);
// Replaces the stored list. An unreadable stored value is first copied to chaveDaReserva(). False with
// a message when the list read back from the settings file is not the one written.
bool gravar(QSettings& cfg, const QJsonArray& lista, QString* erro = nullptr);

// One writer's change, applied to the list as stored just before the write.
enum class Operacao {
    Inserir, // appends `perfil`
    Substituir, // replaces the profile the change refers to by `perfil`; appends when none
    Excluir, // removes the profile the change refers to
};
// The profile a change refers to is the one named `nome` exactly (the one at `posicao` first); without
// one, the profile at `posicao` or the only profile named so ignoring case.
struct Alteracao {
    Operacao operacao = Operacao::Inserir;
    QString nome; // the stored name the change refers to (Substituir, Excluir)
    QJsonObject perfil; // the new profile (Inserir, Substituir)
    int posicao = -1; // the position of that profile in the list the writer holds; -1 when unknown
};
// The list `lista` with the change applied.
QJsonArray aplicar(const QJsonArray& lista, const Alteracao& alteracao);
// Re-reads the stored list, applies the change and stores it; the list as stored through `resultado`.
bool alterar(QSettings& cfg, const Alteracao& alteracao, QJsonArray* resultado, QString* erro = nullptr);

// ---- Exchange file ----

// The document {"korvendo": "perfis-maquina", "versao": 1, "perfis": lista}, indented UTF-8 JSON.
QByteArray documentoDeTroca(const QJsonArray& lista);

struct Importacao {
    bool ok = false; // the file is a profiles exchange file
    QJsonArray perfis; // the profiles to add, checked, with trimmed non-empty names, not yet renamed
    int recusados = 0; // profiles refused for a number that is not finite
};
// Reads an exchange file: the marker must be "perfis-maquina"; elements without a name are skipped;
// numbers of the record are clamped to the ranges of the profiles form.
Importacao lerTroca(const QByteArray& bytes);
// The profile with its record numbers clamped to the form's ranges; false through `recusado` unless
// every number of the record is finite.
QJsonObject conferido(const QJsonObject& perfil, bool* recusado);
// Appends the imported profiles to `lista` under free names; the number appended.
int juntar(QJsonArray& lista, const QJsonArray& importados);

} // namespace Perfis
