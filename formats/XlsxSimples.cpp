/*
 * Writes .xlsx workbooks with a bold header row and cells typed after their QVariant values.
 * escrever checks the limits of every sheet, settles the sheet names, builds the fixed XML parts
 * in memory and then lets planilha stream each sheet into its own archive entry. Sheets,
 * relationships, content types and entry names are tied together by the sheet's number, so they
 * have to change together. pacoteDeUmaAba is a separate way in: it returns the parts of a
 * one-sheet package whose sheet and style XML the caller supplies.
 */
#include "formats/XlsxSimples.h"

#include "formats/Numeros.h"
#include "formats/Xml.h"
#include "formats/Zip.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace XlsxSimples {

namespace {

constexpr int kMaxNomeAba = 31;
// Counts the header row too, so the data may take one row less.
constexpr qsizetype kMaxLinhas = 1048576;
constexpr qsizetype kMaxColunas = 16384;
// Counted in UTF-16 units of the text itself, before escaping lengthens it.
constexpr qsizetype kMaxTextoCelula = 32767;

const char kDeclaracao[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const char kNsPlanilha[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// This namespace serves the r:id attributes inside the workbook, while the package one below it is
// for the .rels parts; they are not interchangeable.
const char kNsRelacoesDoc[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char kNsRelacoesPacote[] = "http://schemas.openxmlformats.org/package/2006/relationships";
const char kNsTipos[] = "http://schemas.openxmlformats.org/package/2006/content-types";
const char kTipoPlanilha[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
const char kTipoEstilos[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const char kTipoDocumento[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// Holds what follows the opening styleSheet tag, which escrever adds, and closes that tag itself.
// Cells refer to the cellXfs entries by position, so their order has to match Estilo: plain, bold,
// four decimals, date, whole number. A new entry goes at the end, with the count attribute raised.
const char kEstilos[] =
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.0000\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"5\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"1\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "</cellXfs></styleSheet>";

// Positions in the cellXfs list of kEstilos. abrirCelula writes them as one character, so they
// must stay between 0 and 9.
enum Estilo { kTexto = 0, kCabecalho = 1, kReal = 2, kData = 3, kInteiro = 4 };

// At most `n` UTF-16 units, never splitting a surrogate pair.
QString cortar(const QString& s, qsizetype n)
{
    if (s.size() <= n)
        return s;
    // A high surrogate in the last place means its other half would be cut off, so the whole pair
    // goes: a limit of 31 may give 30 units.
    if (n > 0 && s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}


QString colunas(int c)
{
    return letrasDaColuna(c);
}

// Leaves the c element open for the caller to fill and close. The reference joins column and row,
// as in B3; inlineStr keeps the text in the cell itself, so the package needs no shared string
// table.
void abrirCelula(QString& x, const QString& coluna, const QString& linha, int estilo, bool texto)
{
    x += QLatin1String("<c r=\"");
    x += coluna;
    x += linha;
    x += texto ? QLatin1String("\" t=\"inlineStr\" s=\"") : QLatin1String("\" s=\"");
    x += QChar(u'0' + estilo);
    x += QLatin1String("\">");
}

void celulaTexto(QString& x, const QString& coluna, const QString& linha, int estilo, const QString& texto)
{
    abrirCelula(x, coluna, linha, estilo, true);
    // Without the attribute, readers may drop blanks at the ends of the text.
    x += QLatin1String("<is><t xml:space=\"preserve\">");
    x += textoDeCelula(texto);
    x += QLatin1String("</t></is></c>");
}

void celulaNumero(QString& x, const QString& coluna, const QString& linha, int estilo, double v)
{
    // Infinity and NaN have no spelling a spreadsheet accepts: the cell stays empty.
    if (!std::isfinite(v))
        return;
    abrirCelula(x, coluna, linha, estilo, false);
    x += QLatin1String("<v>");
    x += Numeros::fixo(v, 6);
    x += QLatin1String("</v></c>");
}

// Null, invalid and empty values write no cell at all. The cells after them do not shift, because
// each one carries its own reference.
void celula(QString& x, const QString& coluna, const QString& linha, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return;
    switch (v.typeId()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        // Dates are stored as days since 30 December 1899 and look like dates only through the
        // kData style. 1 March 1900 becomes 61 and 1 January 2000 becomes 36526.
        if (d.isValid())
            celulaNumero(x, coluna, linha, kData, double(QDate(1899, 12, 30).daysTo(d)));
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        celulaNumero(x, coluna, linha, kReal, v.toDouble());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        celulaNumero(x, coluna, linha, kInteiro, v.toDouble());
        return;
    // Types not listed above, bool and unsigned 64-bit integers among them, are written as the
    // text QVariant gives for them, and an empty text leaves no cell.
    default: {
        const QString texto = v.toString();
        if (!texto.isEmpty())
            celulaTexto(x, coluna, linha, kTexto, texto);
        return;
    }
    }
}

// Streams a sheet's XML into the archive entry row by row, through a buffer of about 1 MiB, so that the
// memory it takes does not grow with the sheet.
bool planilha(const Aba& aba, OdsWriter::ZipEmFluxo& zip)
{
    constexpr qsizetype kBuffer = 1 << 20;
    // Rows may be longer than the header, so the widest one decides how many column letters are
    // prepared; the loops below index that list without a check.
    qsizetype largura = aba.cabecalho.size();
    for (const auto& linha : aba.linhas)
        largura = std::max(largura, linha.size());
    QStringList letras;
    letras.reserve(largura);
    for (qsizetype i = 0; i < largura; ++i)
        letras << colunas(int(i) + 1);

    QByteArray buffer;
    // The room beyond the flush mark is for the row that carries the buffer past it.
    buffer.reserve(kBuffer + 64 * 1024);
    QString x = QLatin1String(kDeclaracao);
    x += QStringLiteral("<worksheet xmlns=\"%1\">").arg(QLatin1String(kNsPlanilha));
    // The column widths have to come before sheetData, an order the format fixes.
    x += QLatin1String("<cols><col min=\"1\" max=\"30\" width=\"18\" customWidth=\"1\"/></cols><sheetData>");
    x += QLatin1String("<row r=\"1\">");
    const QString um = QStringLiteral("1");
    for (int i = 0; i < aba.cabecalho.size(); ++i)
        celulaTexto(x, letras.at(i), um, kCabecalho, aba.cabecalho.at(i));
    x += QLatin1String("</row>");
    buffer += x.toUtf8();
    for (size_t j = 0; j < aba.linhas.size(); ++j) {
        x.clear();
        // Row 1 is the header and rows count from 1, so index 0 of the data goes to row 2.
        const QString linha = QString::number(j + 2);
        x += QLatin1String("<row r=\"");
        x += linha;
        x += QLatin1String("\">");
        const QList<QVariant>& valores = aba.linhas[j];
        for (int i = 0; i < valores.size(); ++i)
            celula(x, letras.at(i), linha, valores.at(i));
        x += QLatin1String("</row>");
        buffer += x.toUtf8();
        // Checked after whole rows, so the buffer may exceed the mark by one row. What remains at
        // the end goes out with the closing tags.
        if (buffer.size() >= kBuffer) {
            if (!zip.escrever(buffer))
                return false;
            buffer.clear();
        }
    }
    buffer += "</sheetData></worksheet>";
    return zip.escrever(buffer);
}

// A sheet the format cannot hold: more rows or columns than a spreadsheet program opens.
bool cabe(const Aba& aba, QString* err)
{
    qsizetype colunasUsadas = aba.cabecalho.size();
    for (const auto& linha : aba.linhas)
        colunasUsadas = std::max(colunasUsadas, linha.size());
    QString msg;
    // The added 1 is the header row: 1,048,575 data rows still pass. Rows are tested first, so a
    // sheet over both limits gets the message about rows.
    if (qsizetype(aba.linhas.size()) + 1 > kMaxLinhas)
        msg = QStringLiteral("A planilha \"%1\" tem linhas demais (o limite do formato é 1.048.576).");
    else if (colunasUsadas > kMaxColunas)
        msg = QStringLiteral("A planilha \"%1\" tem colunas demais (o limite do formato é 16.384).");
    if (msg.isEmpty())
        return true;
    // Uses the name as the caller gave it, which is easier to recognise than the cleaned one.
    if (err)
        *err = msg.arg(aba.nome);
    return false;
}

} // namespace

QString semCaracteresProibidos(const QString& texto)
{
    return Xml::semProibidos(texto);
}

QString textoDeCelula(const QString& texto)
{
    // Cuts before escaping, so the limit applies to the text itself and the cut cannot fall inside
    // an entity such as &amp;.
    return Xml::escapar(Xml::ooxml(cortar(texto, kMaxTextoCelula)));
}

// Returns one name per sheet, in the same order, which lets escrever pair them by index. Each name
// has at most 31 UTF-16 units and differs from the others even when case is ignored.
QStringList nomesDasAbas(const std::vector<Aba>& abas)
{
    static const QRegularExpression proibidos(QStringLiteral("[\\\\/?*\\[\\]:]"));
    QStringList nomes;
    for (size_t k = 0; k < abas.size(); ++k) {
        QString nome = semCaracteresProibidos(abas[k].nome);
        nome.replace(proibidos, QStringLiteral(" "));
        // A reader turns these into blanks in the attribute anyway; done here, the duplicate check sees it.
        for (const QChar branco : {u'\t', u'\r', u'\n'})
            nome.replace(branco, QLatin1Char(' '));
        // Spreadsheet programs refuse a name that begins or ends with an apostrophe.
        while (nome.startsWith(QLatin1Char('\'')))
            nome.remove(0, 1);
        while (nome.endsWith(QLatin1Char('\'')))
            nome.chop(1);
        // The cut can expose a new apostrophe at the end, so they are stripped again: 30 letters,
        // an apostrophe and one more letter are cut to 31 units and then lose the apostrophe.
        nome = cortar(nome, kMaxNomeAba);
        while (nome.endsWith(QLatin1Char('\'')))
            nome.chop(1);
        // A name left blank takes the sheet's position, and goes through the duplicate check below
        // like the others.
        if (nome.trimmed().isEmpty())
            nome = QStringLiteral("Planilha %1").arg(k + 1);
        // Each attempt starts again from this copy, so suffixes do not pile up. After "Dados", a
        // sheet called "dados" becomes "dados (2)", and a further one "dados (3)".
        const QString base = nome;
        for (int n = 2; nomes.contains(nome, Qt::CaseInsensitive); ++n) {
            const QString sufixo = QStringLiteral(" (%1)").arg(n);
            // Shortens the base to make room for the suffix: " (2)" takes 4 units, so at most 27
            // of the base remain.
            nome = cortar(base, kMaxNomeAba - sufixo.size()) + sufixo;
        }
        nomes << nome;
    }
    return nomes;
}

bool escrever(const QString& path, const std::vector<Aba>& abas, QString* err)
{
    // A workbook needs at least one sheet: spreadsheet programs refuse one without.
    if (abas.empty()) {
        if (err)
            *err = QStringLiteral("A pasta de trabalho não tem nenhuma planilha.");
        return false;
    }
    // All sheets are checked before the archive is opened, so one that is too large stops the
    // export before any entry is written.
    for (const Aba& aba : abas)
        if (!cabe(aba, err))
            return false;
    const QStringList nomes = nomesDasAbas(abas);
    QString tipos, folhas, relacoes;
    for (size_t i = 0; i < abas.size(); ++i) {
        const int k = int(i) + 1;
        // Relationship rId1 belongs to the styles part, so sheet k uses rId k + 1: the first sheet
        // is rId2. The same id has to appear in the relationship below, or the workbook cannot
        // find the sheet.
        folhas += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%3\"/>")
                      .arg(Xml::escapar(nomes.at(int(i))))
                      .arg(k)
                      .arg(k + 1);
        relacoes += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2\" Target=\"worksheets/sheet%3.xml\"/>")
                        .arg(k + 1)
                        .arg(QLatin1String(kTipoPlanilha))
                        .arg(k);
        // The xml extension defaults to plain application/xml, so each sheet part needs an entry
        // of its own to be recognised as a worksheet.
        tipos += QStringLiteral("<Override PartName=\"/xl/worksheets/sheet%1.xml\" ContentType=\"application/"
                                "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>")
                     .arg(k);
    }
    const QString decl = QLatin1String(kDeclaracao);
    const QString contentTypes =
        decl + QStringLiteral("<Types xmlns=\"%1\">").arg(QLatin1String(kNsTipos)) +
        QLatin1String("<Default Extension=\"rels\" ContentType=\"application/"
                      "vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                      "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>") +
        tipos +
        QLatin1String("<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
                      "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></Types>");
    // The package's entry point: readers start from this relationship to find the workbook, whose
    // own relationships lead to the sheets and styles.
    const QString rels = decl +
                         QStringLiteral("<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" Type=\"%2\" "
                                        "Target=\"xl/workbook.xml\"/></Relationships>")
                             .arg(QLatin1String(kNsRelacoesPacote), QLatin1String(kTipoDocumento));
    const QString workbook = decl +
                             QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets>")
                                 .arg(QLatin1String(kNsPlanilha), QLatin1String(kNsRelacoesDoc)) +
                             folhas + QLatin1String("</sheets></workbook>");
    const QString workbookRels =
        decl + QStringLiteral("<Relationships xmlns=\"%1\">").arg(QLatin1String(kNsRelacoesPacote)) + relacoes +
        QStringLiteral("<Relationship Id=\"rId1\" Type=\"%1\" Target=\"styles.xml\"/></Relationships>")
            .arg(QLatin1String(kTipoEstilos));
    const QString estilos = decl +
                            QStringLiteral("<styleSheet xmlns=\"%1\">").arg(QLatin1String(kNsPlanilha)) +
                            QLatin1String(kEstilos);

    // The fixed parts first, then each sheet streamed into its entry.
    OdsWriter::ZipEmFluxo zip(path);
    if (!zip.abrir(err))
        return false;
    // The chain stops at the first entry that fails, and ok then keeps the loop from starting any
    // sheet.
    bool ok = zip.entrada(QStringLiteral("[Content_Types].xml"), contentTypes.toUtf8())
        && zip.entrada(QStringLiteral("_rels/.rels"), rels.toUtf8())
        && zip.entrada(QStringLiteral("xl/workbook.xml"), workbook.toUtf8())
        && zip.entrada(QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels.toUtf8())
        && zip.entrada(QStringLiteral("xl/styles.xml"), estilos.toUtf8());
    // The contents of a sheet go between comecar and terminar, and the entry name must equal the
    // target and the part name built above.
    for (size_t i = 0; i < abas.size() && ok; ++i)
        ok = zip.comecar(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1)) && planilha(abas[i], zip)
            && zip.terminar();
    // Runs after a failed write as well, and its answer is the one returned; ok only decides when
    // to stop writing.
    return zip.fechar(err);
}

// Base 26 without a zero digit, which is why 1 is subtracted at each step; letters are found from
// the right. 27 gives A, leaves 1 and gives A again, so AA; 26 is Z and 16384 is XFD. Zero or a
// negative number gives an empty text.
QString letrasDaColuna(int n)
{
    QString letras;
    while (n > 0) {
        const int r = (n - 1) % 26;
        letras.prepend(QChar('A' + r));
        n = (n - 1) / 26;
    }
    return letras;
}

// folha and estilos must be complete root elements without an XML declaration, since it is added
// here. The sheet name is escaped but neither shortened nor made valid, so the caller has to pass
// one that follows the rules kept by nomesDasAbas.
std::vector<std::pair<QString, QByteArray>> pacoteDeUmaAba(const QString& nomeDaAba, const QString& folha,
                                                           const QString& estilos)
{
    const QString decl = QLatin1String(kDeclaracao);
    const QString tipos = QStringLiteral("<Types xmlns=\"%1\">").arg(QLatin1String(kNsTipos))
        + QLatin1String("<Default Extension=\"rels\" ContentType=\"application/"
                        "vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
                        "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
                        "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></Types>");
    const QString rels = QStringLiteral("<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" Type=\"%2\" "
                                        "Target=\"xl/workbook.xml\"/></Relationships>")
                             .arg(QLatin1String(kNsRelacoesPacote), QLatin1String(kTipoDocumento));
    // The three texts are filled in together, so a percent sign in the sheet name is not taken for
    // a placeholder.
    const QString livro = QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets><sheet name=\"%3\" "
                                         "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
                              .arg(QLatin1String(kNsPlanilha), QLatin1String(kNsRelacoesDoc), Xml::escapar(nomeDaAba));
    // The ids differ from those of escrever: here the sheet is rId1, as the workbook text above
    // expects, and the styles are rId2.
    const QString relsLivro
        = QStringLiteral("<Relationships xmlns=\"%1\">"
                         "<Relationship Id=\"rId1\" Type=\"%2\" Target=\"worksheets/sheet1.xml\"/>"
                         "<Relationship Id=\"rId2\" Type=\"%3\" Target=\"styles.xml\"/></Relationships>")
              .arg(QLatin1String(kNsRelacoesPacote), QLatin1String(kTipoPlanilha), QLatin1String(kTipoEstilos));
    return {
        {QStringLiteral("[Content_Types].xml"), (decl + tipos).toUtf8()},
        {QStringLiteral("_rels/.rels"), (decl + rels).toUtf8()},
        {QStringLiteral("xl/workbook.xml"), (decl + livro).toUtf8()},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), (decl + relsLivro).toUtf8()},
        {QStringLiteral("xl/worksheets/sheet1.xml"), (decl + folha).toUtf8()},
        {QStringLiteral("xl/styles.xml"), (decl + estilos).toUtf8()},
    };
}

} // namespace XlsxSimples
