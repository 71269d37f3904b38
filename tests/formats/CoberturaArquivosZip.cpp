// Every archive the format writers make (workbook, spreadsheet, polygon and line shapefile sets) passes
// python's zipfile integrity check and unzip -t, and both list the same entries our reader reads.
#include "formats/OdsWriter.h"
#include "formats/ShpExport.h"
#include "formats/XlsxSimples.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// A file that cannot be opened gives the same empty array as an empty file; the caller gets no
// separate error.
QByteArray ler(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Walks n equal angle steps from c + (r, 0), with the vertical radius swinging between 0.4r and r,
// so the outline is not a plain ellipse. The result has n + 1 points (n = 400 gives 401), and n
// must be at least 1 because front() needs a point.
std::vector<QPointF> anel(QPointF c, double r, int n)
{
    std::vector<QPointF> a;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        a.push_back(c + QPointF(r * std::cos(t), r * (0.7 + 0.3 * std::sin(3 * t)) * std::sin(t)));
    }
    // Closes the ring with an exact copy; computing the point at 2π would leave a rounding error
    // in y and the ends would differ.
    a.push_back(a.front());
    return a;
}

// Rows run from "T-0 ção" with 12.5 to "T-2999 ção" with 3011.5, mixing non-ASCII text and numeric
// cells.
XlsxSimples::Aba abaGrande()
{
    XlsxSimples::Aba a{QStringLiteral("Talhões"), {QStringLiteral("Nome"), QStringLiteral("Área (ha)")}, {}};
    for (int i = 0; i < 3000; ++i)
        a.linhas.push_back({QStringLiteral("T-%1 ção").arg(i), 12.5 + i});
    return a;
}

} // namespace

TEST(CoberturaArquivosZip, LeitoresReaisAceitamOQueCadaEscritorGrava)
{
    QTemporaryDir dir;
    struct Caso {
        const char* nome;
        QString arquivo;
        std::function<bool(const QString&, QString*)> gravar;
        QString entradaNaoAscii; // an entry whose name must come out in UTF-8; empty when none
    };
    const Caso casos[] = {
        {"planilha xlsx", QStringLiteral("talhoes.xlsx"),
         [](const QString& p, QString* e) {
             return XlsxSimples::escrever(p, {abaGrande(), {QStringLiteral("Resumo"), {"A"}, {{1.0}}}}, e);
         },
         {}},
        {"planilha ods", QStringLiteral("talhoes.ods"),
         [](const QString& p, QString* e) {
             // The ampersand is a character XML has to escape, and the second sheet has no rows at
             // all.
             return OdsWriter::writeSpreadsheet(
                 p, {{QStringLiteral("Talhões"), {{"Nome", "Cultura"}, {"T1 & T2", "Soja"}}}, {"Vazia", {}}}, e);
         },
         {}},
        {"polígonos", QStringLiteral("poligonos.zip"),
         [](const QString& p, QString* e) {
             return ShpExport::writeZip(p, {anel({600000, 7400000}, 300, 400), anel({601000, 7400000}, 200, 50)},
                                        QStringLiteral("Prescrição"), false, 22, nullptr, e);
         },
         QStringLiteral("Prescrição.shp")},
        {"linhas em geográficas", QStringLiteral("linhas.zip"),
         [](const QString& p, QString* e) {
             return ShpExport::writeLinesZip(p, {{{600000, 7400000}, {600100, 7400050}, {600300, 7400100}}},
                                             QStringLiteral("Curvas de nível"), true, 22, nullptr, e);
         },
         QStringLiteral("Curvas de nível.dbf")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString path = dir.filePath(c.arquivo);
        QString err;
        // A failed ASSERT leaves the whole test, so the cases after it do not run. The message is
        // built only after the call has failed, when err is already filled.
        ASSERT_TRUE(c.gravar(path, &err)) << qPrintable(err);
        const OdsWriter::ZipEntries nossas = OdsWriter::readZip(ler(path), &err);
        ASSERT_FALSE(nossas.empty()) << qPrintable(err);

        const auto s = TestSupport::rodarOraculo("zip_oracle.py", {"check", path});
        ASSERT_EQ(s.codigo, 0) << qPrintable(s.err);
        const QJsonArray lista = QJsonDocument::fromJson(s.out.toUtf8()).array();
        // The loop below indexes both lists by position, so the counts must agree first. Oracle
        // output that is not a JSON array parses to an empty list and stops here too, since nossas
        // is not empty.
        ASSERT_EQ(lista.size(), int(nossas.size()));
        // Starts true when the case expects no such name, so the check after the loop then holds.
        bool achouNaoAscii = c.entradaNaoAscii.isEmpty();
        for (int i = 0; i < lista.size(); ++i) {
            const QJsonObject o = lista[i].toObject();
            EXPECT_EQ(o["name"].toString(), nossas[size_t(i)].first);
            EXPECT_EQ(o["size"].toInt(), nossas[size_t(i)].second.size());
            const QString& nome = nossas[size_t(i)].first;
            const bool ascii = std::all_of(nome.cbegin(), nome.cend(), [](QChar ch) { return ch.unicode() < 0x80; });
            // Bit 0x800 of the ZIP flags marks a UTF-8 name. It is checked both ways:
            // "Prescrição.shp" must have it, a pure ASCII name must not.
            EXPECT_EQ(o["flags"].toInt() & 0x800, ascii ? 0 : 0x800) << qPrintable(o["name"].toString());
            achouNaoAscii = achouNaoAscii || o["name"].toString() == c.entradaNaoAscii;
        }
        EXPECT_TRUE(achouNaoAscii) << qPrintable(c.entradaNaoAscii);

        // Machines without unzip skip this part; the oracle check above has run anyway.
        if (TestSupport::existePrograma("unzip")) {
            const auto u = TestSupport::rodar("unzip", {"-tq", path});
            EXPECT_EQ(u.codigo, 0) << qPrintable(u.out + u.err);
        }
    }
}
