// The plots workbook: a minimal XLSX package of six parts, assembled in memory and stored in a ZIP.

#include "plots/Talhoes.h"

#include "formats/Numeros.h"
#include "formats/XlsxSimples.h"
#include "formats/Zip.h"

#include <cmath>

namespace Talhoes {

namespace {

const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The values are positions in the cellXfs list of estilos(), written as each cell's s attribute.
// Reordering or inserting a format there means renumbering here, or cells silently take another
// style.
enum Estilo { Simples = 0, Negrito = 1, Hectares = 2, HectaresNegrito = 3 };

// Column letters of a 0-based column.
QString coluna(int c)
{
    // The helper counts columns from 1, so column 0 here becomes A and column 6 becomes G.
    return XlsxSimples::letrasDaColuna(c + 1);
}

// One sheet row under construction. Cells are appended in call order, and the format expects them
// left to right, so callers add columns in ascending order.
struct Linha {
    int numero;
    QString celulas;

    QString ref(int c) const { return coluna(c) + QString::number(numero); }
    void texto(int c, const QString& s, Estilo e)
    {
        // The text is substituted last: a "%1" typed in a plot name would otherwise be taken as a
        // placeholder by a later arg. Inline strings spare the package a shared strings part.
        celulas += QStringLiteral("<c r=\"%1\" s=\"%2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%3</t></is></c>")
                       .arg(ref(c))
                       .arg(int(e))
                       .arg(XlsxSimples::textoDeCelula(s));
    }
    // A value that is not a number (an outline with a bad point) leaves the cell empty: "nan" or "inf"
    // in a number cell makes the workbook unreadable.
    void numero6(int c, double v, Estilo e)
    {
        if (!std::isfinite(v))
            return;
        // Six decimals are stored although the hectare styles display four.
        celulas += QStringLiteral("<c r=\"%1\" s=\"%2\"><v>%3</v></c>").arg(ref(c)).arg(int(e)).arg(Numeros::fixo(v, 6));
    }
    // The cells go in last for the same reason: their text may contain percent markers.
    QString xml() const { return QStringLiteral("<row r=\"%1\">%2</row>").arg(numero).arg(celulas); }
};

QString planilha(const std::vector<Talhao>& talhoes)
{
    QString linhas;
    // Number of the next row, from 1; each row takes it and advances it.
    int n = 1;
    Linha cab{n++, {}};
    const char* titulos[] = {"Talhão", "Uso", "Cultura / espécie", "Variedade / clone", "Safra / plantio",
                             "Espaçamento", "Área total (ha)", "Área útil (ha)", "Descontado (ha)"};
    for (int c = 0; c < 9; ++c)
        cab.texto(c, QString::fromUtf8(titulos[c]), Negrito);
    linhas += cab.xml();

    // Sums stay in the unit of the plots and are divided only when written, so no per-row rounding
    // adds up. One non-finite area makes its sum non-finite too, which leaves that total cell
    // empty.
    double total = 0, util = 0;
    for (const Talhao& t : talhoes) {
        Linha l{n++, {}};
        // Same order as the first six titles.
        const QString textos[] = {t.nome, t.uso, t.cultura, t.variedade, t.safra, t.espacamento};
        for (int c = 0; c < 6; ++c)
            l.texto(c, textos[c], Simples);
        // Square metres to hectares: 12345 becomes 1.2345.
        l.numero6(6, t.areaTotal / 10000.0, Hectares);
        l.numero6(7, t.areaUtil / 10000.0, Hectares);
        l.numero6(8, (t.areaTotal - t.areaUtil) / 10000.0, Hectares);
        linhas += l.xml();
        total += t.areaTotal;
        util += t.areaUtil;
    }
    Linha soma{n++, {}};
    soma.texto(0, QStringLiteral("TOTAL"), Negrito);
    soma.numero6(6, total / 10000.0, HectaresNegrito);
    soma.numero6(7, util / 10000.0, HectaresNegrito);
    soma.numero6(8, (total - util) / 10000.0, HectaresNegrito);
    linhas += soma.xml();
    ++n; // one empty row between the table and the summary

    Linha resumo{n++, {}};
    resumo.texto(0, QStringLiteral("Resumo por cultura"), Negrito);
    resumo.texto(1, QStringLiteral("Talhões"), Negrito);
    // Areas sit in columns 6 and 7, under those of the plots table, with 2 to 5 left blank.
    resumo.texto(6, QStringLiteral("Área total (ha)"), Negrito);
    resumo.texto(7, QStringLiteral("Área útil (ha)"), Negrito);
    linhas += resumo.xml();
    for (const LinhaResumo& r : resumoPorCultura(talhoes)) {
        Linha l{n++, {}};
        l.texto(0, r.cultura, Simples);
        // The plain style has the General format, so a count of 3 shows as 3 and not 3.0000.
        l.numero6(1, r.quantidade, Simples);
        l.numero6(6, r.areaTotal / 10000.0, Hectares);
        l.numero6(7, r.areaUtil / 10000.0, Hectares);
        linhas += l.xml();
    }

    // Column ranges here count from 1: 7 to 9 are the area columns 6 to 8 above. The frozen pane
    // keeps row 1, the titles, in view. Both values go in through a single arg call, so percent
    // markers in the cells are left alone.
    return QStringLiteral("<worksheet xmlns=\"%1\"><sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" "
                          "topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>"
                          "<cols><col min=\"1\" max=\"1\" width=\"20\" customWidth=\"1\"/><col min=\"2\" max=\"6\" "
                          "width=\"18\" customWidth=\"1\"/><col min=\"7\" max=\"9\" width=\"16\" customWidth=\"1\"/>"
                          "</cols><sheetData>%2</sheetData></worksheet>")
        .arg(QLatin1String(kMain), linhas);
}

QString estilos()
{
    // The four cellXfs entries follow Estilo: plain, bold, hectares, bold hectares. Custom number
    // formats start at id 164, lower ids being reserved for built-in ones, and the first two fills
    // are reserved by the format. Each count attribute has to follow its list when an entry is
    // added.
    return QStringLiteral(
               "<styleSheet xmlns=\"%1\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.0000\"/>"
               "</numFmts><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><b/>"
               "<sz val=\"11\"/><name val=\"Calibri\"/></font></fonts><fills count=\"2\"><fill><patternFill "
               "patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
               "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
               "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
               "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
               "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
               "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
               "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" "
               "applyFont=\"1\"/></cellXfs></styleSheet>")
        .arg(QLatin1String(kMain));
}

} // namespace

// The sheet is built whole before anything is written; the result and the text in erro come from
// the ZIP writer.
bool escreverXlsx(const QString& caminho, const std::vector<Talhao>& talhoes, QString* erro)
{
    return OdsWriter::writeZip(caminho,
                               XlsxSimples::pacoteDeUmaAba(QStringLiteral("Talhões"), planilha(talhoes), estilos()),
                               erro);
}

} // namespace Talhoes
