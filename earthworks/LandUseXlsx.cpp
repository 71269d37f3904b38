/*
 * Turns a computed land-use result into two outputs, a one-sheet workbook and a picture, both laid
 * out from the table that build returns for the given result and options. For the workbook,
 * planilha writes the sheet cell by cell, estilos supplies the style sheet whose positions those
 * cells refer to, and writeXlsx packs the two into an archive. The picture is measured first and
 * painted afterwards, since its size follows from the text widths. Nothing is kept between calls.
 */
#include "earthworks/LandUse.h"

#include "formats/Numeros.h"
#include "formats/OdsWriter.h"
#include "formats/XlsxSimples.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace UsageTable {

namespace {

// Style numbers given to the cells are positions in cellXfs, counted from 0: 1 title, 2 heading, 3
// bordered text, 4 whole number, 5 two decimals, 6 four decimals, 7 percentage, 8 bold bordered
// text. Inserting an entry in the middle shifts the later ones, so the numbers passed in planilha
// would have to change with it.
QString estilos()
{
    // The first two fills are the none and gray125 patterns that spreadsheet programs reserve, so
    // the grey of the headings has to come third, as fillId 2.
    return QStringLiteral(
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
          "<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00\"/>"
          "<numFmt numFmtId=\"165\" formatCode=\"#,##0.0000\"/><numFmt numFmtId=\"166\" formatCode=\"0.00%\"/></numFmts>"
          "<fonts count=\"3\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
          "<font><b/><sz val=\"13\"/><name val=\"Calibri\"/></font>"
          "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
          "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
          "<fill><patternFill patternType=\"gray125\"/></fill>"
          "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFE8E8E8\"/><bgColor indexed=\"64\"/></patternFill></fill>"
          "</fills>"
          "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
          "<border><left style=\"thin\"/><right style=\"thin\"/><top style=\"thin\"/><bottom style=\"thin\"/><diagonal/>"
          "</border></borders>"
          "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
          "<cellXfs count=\"9\">"
          "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
          "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
          "<xf numFmtId=\"0\" fontId=\"2\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" "
          "applyBorder=\"1\" applyAlignment=\"1\"><alignment horizontal=\"center\"/></xf>"
          "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyBorder=\"1\"/>"
          "<xf numFmtId=\"1\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" applyBorder=\"1\"/>"
          "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" applyBorder=\"1\"/>"
          "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" applyBorder=\"1\"/>"
          "<xf numFmtId=\"166\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" applyBorder=\"1\"/>"
          "<xf numFmtId=\"0\" fontId=\"2\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyBorder=\"1\"/>"
          "</cellXfs>"
          "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
          "</styleSheet>");
}

QString celulaTexto(const QString& ref, const QString& texto, int estilo)
{
    // The text is filled in last: a cell holding something like %1 would otherwise have its marker
    // replaced by a later arg call. Inline strings spare the workbook a shared-strings part.
    return QStringLiteral("<c r=\"%1\" t=\"inlineStr\" s=\"%2\"><is><t xml:space=\"preserve\">%3</t></is></c>")
        .arg(ref)
        .arg(estilo)
        .arg(XlsxSimples::textoDeCelula(texto));
}

// A number cell; a value that is not a number is left as an empty styled cell.
QString celulaNumero(const QString& ref, const QString& valor, int estilo)
{
    // The empty cell still carries its style, so the border of the grid has no gap.
    if (valor.isEmpty())
        return QStringLiteral("<c r=\"%1\" s=\"%2\"/>").arg(ref).arg(estilo);
    return QStringLiteral("<c r=\"%1\" s=\"%2\"><v>%3</v></c>").arg(ref).arg(estilo).arg(valor);
}

// Infinite and NaN values become an empty string, which celulaNumero writes as a blank cell and
// escritoNaArea turns back into NaN.
QString numero(double v, int decimais)
{
    return std::isfinite(v) ? Numeros::fixo(v, decimais) : QString();
}

// The sheet has fixed rows: title in 1, subtitle in 2, headings in 4 and data from 5 on, so a
// missing subtitle leaves row 2 blank and moves nothing.
QString planilha(const Result& result, const Options& options)
{
    const Table t = build(result, options);
    const int nCol = static_cast<int>(t.header.size());
    // Columns are recognised by their heading text, so these strings must match the ones build
    // writes; a column that is not in the table gives -1, which no c equals.
    const int colContagem = static_cast<int>(t.header.indexOf(QStringLiteral("Nº")));
    const int colM2 = static_cast<int>(t.header.indexOf(QStringLiteral("Área (m²)")));
    const int colHa = static_cast<int>(t.header.indexOf(QStringLiteral("Área (ha)")));
    const int colPct = static_cast<int>(t.header.indexOf(QStringLiteral("%")));
    const int colArea = colHa >= 0 ? colHa : colM2;
    const QString ultima = XlsxSimples::letrasDaColuna(std::max(1, nCol));

    // The value of the share column's area cell as it is written, so the cached share equals what a
    // spreadsheet program computes from the cells.
    auto escritoNaArea = [&](double areaM2) {
        // At six decimals a hectare value resolves 0.01 m², so 12345.678 m² is written as 1.234568
        // ha and the share is taken from that rounded number.
        const QString s = colArea == colHa ? numero(areaM2 / 10000.0, 6) : numero(areaM2, 4);
        return s.isEmpty() ? std::nan("") : s.toDouble();
    };
    const double base = escritoNaArea(result.perimeterArea);

    QString linhas;
    linhas += QStringLiteral("<row r=\"1\">%1</row>").arg(celulaTexto(QStringLiteral("A1"), options.title, 1));
    if (!options.subtitle.isEmpty())
        linhas += QStringLiteral("<row r=\"2\">%1</row>").arg(celulaTexto(QStringLiteral("A2"), options.subtitle, 0));
    QString cab;
    for (int c = 0; c < nCol; ++c)
        cab += celulaTexto(XlsxSimples::letrasDaColuna(c + 1) + QLatin1Char('4'), t.header[c], 2);
    linhas += QStringLiteral("<row r=\"4\">%1</row>").arg(cab);
    for (size_t k = 0; k < t.rows.size(); ++k) {
        const int r = 5 + static_cast<int>(k);
        const std::shared_ptr<const Row>& fonte = t.sources[k];
        const double area = fonte ? fonte->area : result.remainingArea;
        QString cels;
        for (int c = 0; c < nCol; ++c) {
            const QString ref = XlsxSimples::letrasDaColuna(c + 1) + QString::number(r);
            if (c == 0) {
                cels += celulaTexto(ref, t.rows[k].value(0), static_cast<int>(k) == t.perimeterRow ? 8 : 3);
            } else if (c == colContagem) {
                cels += fonte ? celulaNumero(ref, QString::number(fonte->polygons), 4)
                              : celulaTexto(ref, QStringLiteral("—"), 3);
            } else if (c == colM2) {
                cels += celulaNumero(ref, numero(area, 4), 5);
            } else if (c == colHa) {
                cels += celulaNumero(ref, numero(area / 10000.0, 6), 6);
            } else if (c == colPct) {
                const double cache = escritoNaArea(area) / base;
                // A perimeter so small that it is written as zero makes the quotient infinite or
                // NaN: 0.004 m² is 0.000000 ha. The dash replaces a formula that would divide by
                // zero.
                if (!(result.perimeterArea > 0) || !std::isfinite(cache)) {
                    cels += celulaTexto(ref, QStringLiteral("—"), 3);
                } else {
                    const QString letras = XlsxSimples::letrasDaColuna(colArea + 1);
                    // For the third data row with its area in column C the formula is C7/C$5, row
                    // 5 being where the perimeter is expected. Seventeen significant digits let
                    // the cached share read back as the same double.
                    cels += QStringLiteral("<c r=\"%1\" s=\"7\"><f>%2%3/%4</f><v>%5</v></c>")
                                .arg(ref, letras, QString::number(r), letras + QStringLiteral("$5"),
                                     Numeros::significativo(cache, 17));
                }
            }
        }
        linhas += QStringLiteral("<row r=\"%1\">%2</row>").arg(r).arg(cels);
    }

    QString cols = QStringLiteral("<cols><col min=\"1\" max=\"1\" width=\"30\" customWidth=\"1\"/>");
    for (int c = 1; c < nCol; ++c) {
        const int largura = c == colContagem ? 7 : (c == colPct ? 10 : 16);
        cols += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>").arg(c + 1).arg(largura);
    }
    cols += QStringLiteral("</cols>");
    const bool sub = !options.subtitle.isEmpty();
    const QString mesclas = QStringLiteral("<mergeCells count=\"%1\"><mergeCell ref=\"A1:%2\"/>%3</mergeCells>")
                                .arg(sub ? 2 : 1)
                                .arg(ultima + QLatin1Char('1'))
                                .arg(sub ? QStringLiteral("<mergeCell ref=\"A2:%1\"/>").arg(ultima + QLatin1Char('2'))
                                         : QString());
    // The three parts go in with a single arg call, so a percent sign and digit inside the cell
    // text is not taken for a marker. The format fixes the order of cols, sheetData, mergeCells
    // and pageSetup.
    return QStringLiteral("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">%1"
                         "<sheetData>%2</sheetData>%3<pageSetup orientation=\"portrait\"/></worksheet>")
        .arg(cols, linhas, mesclas);
}

} // namespace

bool writeXlsx(const QString& path, const Result& result, const Options& options, QString* error)
{
    return OdsWriter::writeZip(
        path, XlsxSimples::pacoteDeUmaAba(QStringLiteral("Uso e Ocupação"), planilha(result, options), estilos()),
        error);
}

QImage renderPng(const Result& result, const Options& options)
{
    const Table t = build(result, options);
    QFont corpo(QStringLiteral("Arial"));
    // Sizes in pixels, not points, keep the text in step with the measured widths whatever
    // resolution the image is given below.
    corpo.setPixelSize(42);
    QFont negrito = corpo;
    negrito.setWeight(QFont::Bold);
    QFont titulo = negrito;
    titulo.setPixelSize(50);
    const QFontMetrics mc(corpo), mn(negrito), mt(titulo);
    const int h = mc.height();

    const int nCol = static_cast<int>(t.header.size());
    std::vector<int> larguras(static_cast<size_t>(nCol));
    for (int c = 0; c < nCol; ++c)
        larguras[c] = mn.horizontalAdvance(t.header[c]) + 44;
    // Widths are measured in bold because the perimeter row is drawn bold; the first column takes
    // 56 more, as its text starts 78 from the edge instead of 22 to clear the colour sample.
    for (const QStringList& linha : t.rows)
        for (int c = 0; c < nCol && c < linha.size(); ++c)
            larguras[c] = std::max(larguras[c], mn.horizontalAdvance(linha[c]) + 44 + (c == 0 ? 56 : 0));
    int soma = 0;
    for (int w : larguras)
        soma += w;
    int W = std::max({soma, mt.horizontalAdvance(options.title) + 88, mc.horizontalAdvance(options.subtitle) + 88});
    // A title wider than the columns sets the width: with columns adding up to 900 and a title
    // needing 1100, the first column gains 200, so the columns still fill W.
    if (W > soma && nCol > 0)
        larguras[0] += W - soma;
    const bool sub = !options.subtitle.isEmpty();
    const int T = mt.height() + 44 + (sub ? h + 11 : 0);
    const int R = h + 44;
    const int nLinhas = static_cast<int>(t.rows.size());
    QImage img(W + 80, T + (nLinhas + 1) * R + 80, QImage::Format_RGB32);
    img.fill(Qt::white);
    // 11811 dots per metre are 300 per inch (300 / 0.0254).
    img.setDotsPerMeterX(11811);
    img.setDotsPerMeterY(11811);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QPen pena(Qt::black, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(pena);
    p.setFont(titulo);
    p.drawText(QRect(40, 62, W, mt.height()), Qt::AlignCenter, options.title);
    if (sub) {
        p.setFont(corpo);
        p.drawText(QRect(40, mt.height() + 67, W, h), Qt::AlignCenter, options.subtitle);
    }
    const int y0 = T + 40;
    p.drawLine(40, y0, W + 40, y0);
    p.fillRect(QRect(40, y0, W, R), QColor(0xe8, 0xe8, 0xe8));
    p.setFont(negrito);
    int x = 40;
    for (int c = 0; c < nCol; ++c) {
        p.drawText(QRect(x, y0, larguras[c], R), Qt::AlignCenter, t.header[c]);
        x += larguras[c];
    }
    p.drawLine(40, y0 + R, W + 40, y0 + R);
    for (int k = 0; k < nLinhas; ++k) {
        const int topo = y0 + (k + 1) * R;
        const bool perimetro = k == t.perimeterRow;
        p.setFont(perimetro ? negrito : corpo);
        const QRect amostra(40 + 22, topo + (R - 34) / 2, 34, 34);
        const QColor cor = t.colors[static_cast<size_t>(k)];
        if (perimetro) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(cor, 5));
            p.drawRect(amostra.adjusted(2, 2, -2, -2));
        } else {
            // An invalid colour marks the remaining area, which is shown hatched in black.
            p.setBrush(cor.isValid() ? QBrush(cor) : QBrush(Qt::black, Qt::BDiagPattern));
            p.setPen(QPen(Qt::black, 2));
            p.drawRect(amostra);
        }
        // Text and rules use the painter's pen, so the black one must come back after the
        // sample's.
        p.setBrush(Qt::NoBrush);
        p.setPen(pena);
        x = 40;
        for (int c = 0; c < nCol; ++c) {
            const QString texto = t.rows[static_cast<size_t>(k)].value(c);
            if (c == 0)
                p.drawText(QRect(x + 78, topo, larguras[c] - 78 - 23, R), Qt::AlignLeft | Qt::AlignVCenter, texto);
            else
                p.drawText(QRect(x + 22, topo, larguras[c] - 22 - 23, R), Qt::AlignRight | Qt::AlignVCenter, texto);
            x += larguras[c];
        }
        p.drawLine(40, topo + R, W + 40, topo + R);
    }
    const int fundo = y0 + (nLinhas + 1) * R;
    x = 40;
    // The last column gets no line of its own; the outer frame closes it.
    for (int c = 0; c + 1 < nCol; ++c) {
        x += larguras[c];
        p.drawLine(x, y0, x, fundo);
    }
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(40, 40), QPoint(W + 39, img.height() - 41)));
    // Painting has to end before the image is handed back.
    p.end();
    return img;
}

} // namespace UsageTable
