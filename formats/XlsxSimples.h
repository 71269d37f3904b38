#pragma once
// Generic XLSX workbook: one worksheet per Aba, a bold header row and rows of typed cells.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

namespace XlsxSimples {

struct Aba {
    QString nome;
    QStringList cabecalho;
    std::vector<QList<QVariant>> linhas;
};

// Writes the workbook at path; false with a message in *err (the ZIP writer's, or a sheet beyond the
// format's 1,048,576 rows or 16,384 columns).
bool escrever(const QString& path, const std::vector<Aba>& abas, QString* err = nullptr);

// The sheet names as the workbook lists them: forbidden characters replaced or dropped, tab, CR and LF
// as blanks, at most 31
// characters, empty names as "Planilha N", duplicates (without regard to case) numbered " (2)", " (3)".
QStringList nomesDasAbas(const std::vector<Aba>& abas);

// The XML of a cell's text as every reader gets it back: cut to 32,767 characters (the format's limit),
// forbidden characters removed, "_xHHHH_" and CR in their escaped form, markup escaped.
QString textoDeCelula(const QString& texto);

// Column letters of column n, counted from 1: A..Z, AA, AB, ...
QString letrasDaColuna(int n);

// The six parts of a workbook of one sheet, in package order: content types, package relationships,
// workbook (naming its one sheet), workbook relationships, the sheet and the style sheet. `folha` and
// `estilos` are the root elements of the last two; every part gets the XML declaration.
std::vector<std::pair<QString, QByteArray>> pacoteDeUmaAba(const QString& nomeDaAba, const QString& folha,
                                                           const QString& estilos);

// Text with the characters XML 1.0 forbids removed (controls but tab, LF and CR; lone surrogates;
// U+FFFE and U+FFFF).
QString semCaracteresProibidos(const QString& texto);

} // namespace XlsxSimples
