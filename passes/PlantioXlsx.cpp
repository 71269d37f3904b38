// The planting-plan workbook: one worksheet, one row per plot, a TOTAL row; the XLSX writer's one-sheet
// package written by the ZIP writer.
#include "passes/Plantio.h"

#include "formats/Numeros.h"
#include "formats/XlsxSimples.h"
#include "formats/Zip.h"

#include <cmath>

namespace Plantio {

namespace {

const char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRelDoc[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Each value is the position of an xf entry within cellXfs in estilos(), so the two must be
// reordered or extended together.
enum Estilo { Texto = 0, Negrito = 1, Area = 2, Inteiro = 3, Total = 4 };

// The ampersand goes first; replaced later, it would turn an already escaped "&lt;" into
// "&amp;lt;".
QString escapar(const QString& t)
{
    QString s = XlsxSimples::semCaracteresProibidos(t);
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return s;
}

double arredondar(double v) { return std::round(v); } // halves away from zero

// One worksheet row being built. Cells are appended in call order and em() only sets the
// zero-based column for the next one, so callers go from left to right, as the format expects
// cells in ascending order.
struct Linha {
    int numero;
    QString xml;
    int coluna = 0;

    void texto(const QString& t, int estilo)
    {
        // The text is stored in the cell itself, so no shared string table is needed. It is the
        // last argument filled in, so a "%1" typed in a plot name is not taken for a placeholder.
        xml += QStringLiteral("<c r=\"%1%2\" t=\"inlineStr\" s=\"%3\"><is><t xml:space=\"preserve\">%4</t></is></c>")
                   .arg(XlsxSimples::letrasDaColuna(coluna + 1))
                   .arg(numero)
                   .arg(estilo)
                   .arg(escapar(t));
    }
    // A number that is not finite has no spelling a spreadsheet accepts: the cell stays empty.
    void numeroCel(double v, int estilo)
    {
        if (std::isfinite(v))
            xml += QStringLiteral("<c r=\"%1%2\" s=\"%3\"><v>%4</v></c>")
                       .arg(XlsxSimples::letrasDaColuna(coluna + 1))
                       .arg(numero)
                       .arg(estilo)
                       .arg(Numeros::fixo(v, 6));
    }
    void em(int c) { coluna = c; }
    // The row number is filled in before the cells are joined on, which keeps percent signs in
    // their text intact.
    QString fechar() const { return QStringLiteral("<row r=\"%1\">").arg(numero) + xml + QStringLiteral("</row>"); }
};

// Formats 3 and 4 are built-in thousands formats with zero and two decimals; 164 is the first
// number free for custom ones, here with four decimals for areas. Spreadsheets reserve the first
// two fills, so both are declared though every cell uses fill 0.
QString estilos()
{
    return QStringLiteral(
               "<styleSheet xmlns=\"%1\">"
               "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.0000\"/></numFmts>"
               "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
               "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
               "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
               "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
               "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
               "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
               "<cellXfs count=\"5\">"
               "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
               "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
               "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
               "<xf numFmtId=\"3\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
               "<xf numFmtId=\"4\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
               "</cellXfs></styleSheet>")
        .arg(QLatin1String(kMain));
}

} // namespace

// replantioPct only appears in a heading: the seedling counts are written as given, so they must
// already include it.
bool escreverXlsx(const QString& caminho, const std::vector<LinhaPlano>& linhas, const std::vector<Insumo>& insumos,
                  double replantioPct, QString* erro)
{
    // Eight fixed headings fill columns 0 to 7 and the inputs start at 8. The column numbers used
    // for the plot and TOTAL rows below depend on this order.
    QStringList cab = {QStringLiteral("Talhão"),
                       QStringLiteral("Espécie / clone"),
                       QStringLiteral("Espaçamento"),
                       QStringLiteral("Área útil (ha)"),
                       QStringLiteral("Covas"),
                       QStringLiteral("Mudas (+%1% replantio)").arg(Numeros::br(replantioPct, 1)),
                       QStringLiteral("Linhas"),
                       QStringLiteral("Comprimento das linhas (m)")};
    for (const Insumo& i : insumos)
        cab << QStringLiteral("%1 (%2)").arg(i.nome, unidadeDoTotal(i));

    QString dados;
    Linha topo{1, {}};
    for (int c = 0; c < cab.size(); ++c) {
        topo.em(c);
        topo.texto(cab[c], Negrito);
    }
    dados += topo.fechar();

    double sArea = 0, sCovas = 0, sMudas = 0, sLinhas = 0, sComp = 0;
    std::vector<double> sInsumos(insumos.size(), 0.0);
    // Row 1 holds the headings. Three plots take rows 2 to 4 and leave 5 for TOTAL; with no plots,
    // TOTAL lands on row 2 with zeros.
    int numero = 2;
    for (const LinhaPlano& l : linhas) {
        Linha x{numero++, {}};
        x.em(0);
        x.texto(l.talhao, Texto);
        x.em(1);
        x.texto(l.especie, Texto);
        x.em(2);
        x.texto(formatarEspacamento(l.entreLinhas, l.entrePlantas), Texto);
        x.em(3);
        x.numeroCel(l.areaUtilHa, Area);
        x.em(4);
        x.numeroCel(arredondar(l.covas), Inteiro);
        x.em(5);
        x.numeroCel(arredondar(l.mudas), Inteiro);
        x.em(6);
        x.numeroCel(l.linhas, Inteiro);
        x.em(7);
        x.numeroCel(l.comprimento, Inteiro);
        // Totals pair with inputs by position. A plot with fewer totals leaves its remaining cells
        // out and adds nothing to those sums; surplus totals are ignored.
        for (size_t j = 0; j < insumos.size() && j < l.totais.size(); ++j) {
            x.em(8 + static_cast<int>(j));
            x.numeroCel(l.totais[j], Total);
            sInsumos[j] += l.totais[j];
        }
        sArea += l.areaUtilHa;
        // Rounded before adding, so TOTAL matches the counts shown: two plots of 10.5 appear as 11
        // each and add up to 22, not 21.
        sCovas += arredondar(l.covas);
        sMudas += arredondar(l.mudas);
        sLinhas += l.linhas;
        // Length is summed unrounded; only the cell format hides its decimals.
        sComp += l.comprimento;
        dados += x.fechar();
    }
    Linha t{numero, {}};
    t.em(0);
    t.texto(QStringLiteral("TOTAL"), Negrito);
    // Listed in the order of columns 3 to 7, since the loop reads entry c - 3. Columns 1 and 2 get
    // no cell in this row.
    const double somas[] = {sArea, sCovas, sMudas, sLinhas, sComp};
    for (int c = 3; c <= 7; ++c) {
        t.em(c);
        t.numeroCel(somas[c - 3], c == 3 ? Area : Inteiro);
    }
    for (size_t j = 0; j < insumos.size(); ++j) {
        t.em(8 + static_cast<int>(j));
        t.numeroCel(sInsumos[j], Total);
    }
    dados += t.fechar();

    // The format requires cols before sheetData. Its column numbers start at 1, so the second
    // range runs from the area column through the twelfth input; further inputs get the default
    // width.
    const QString folha = QStringLiteral("<worksheet xmlns=\"%1\" xmlns:r=\"%2\"><cols>"
                                         "<col min=\"1\" max=\"3\" width=\"18\" customWidth=\"1\"/>"
                                         "<col min=\"4\" max=\"20\" width=\"16\" customWidth=\"1\"/>"
                                         "</cols><sheetData>")
                              .arg(QLatin1String(kMain), QLatin1String(kRelDoc)) +
                          dados + QStringLiteral("</sheetData></worksheet>");

    return OdsWriter::writeZip(
        caminho, XlsxSimples::pacoteDeUmaAba(QStringLiteral("Plano de plantio"), folha, estilos()), erro);
}

} // namespace Plantio
