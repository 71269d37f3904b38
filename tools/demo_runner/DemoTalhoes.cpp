// Plots window on the sample farm: the attributes of each plot typed into the table, then labels, the
// crop map, the workbook and the plots table placed in the drawing.
#include "Demo.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QTableWidget>

#include <algorithm>

namespace {

// Holds the attributes to type for a plot and plays them through the plots window. Table rows are
// matched to these records by plot name, not by position, so the order of the rows does not
// matter. Typing comes first, because the labels, crop map, workbook and table that follow are
// made from the window once it is filled. The last step places the pending table at a corner
// computed from the outlines in the drawing.
struct Ficha {
    const char* nome;
    const char* uso;
    const char* cultura;
    const char* variedade;
    const char* safra;
    const char* espacamento;
};

// Text is kept as UTF-8 bytes and converted with fromUtf8 where it is used, which the accents and
// the × sign need. An empty string, as in the spacing of T-06, clears that cell.
const Ficha kFichas[] = {
    {"T-01", "Agricultura", "Soja", "BRS 1010 IPRO", "2025/26", "0,45 m"},
    {"T-02", "Agricultura", "Milho", "AG 8088", "2026 safrinha", "0,50 m"},
    {"T-03", "Fruticultura", "Café arábica", "Catuaí 144", "2019", "3,5 × 0,7 m"},
    {"T-04", "Agricultura", "Cana-de-açúcar", "RB 867515", "2024 (3º corte)", "1,5 m"},
    {"T-05", "Floresta plantada", "Eucalipto", "Clone I144", "2022", "3 × 2 m"},
    {"T-06", "Pastagem", "Pastagem", "Brachiaria brizantha", "2021", ""},
};

void digitar(DemoContexto& ctx, QTableWidget* tabela)
{
    for (int r = 0; r < tabela->rowCount(); ++r) {
        const QTableWidgetItem* nome = tabela->item(r, 0);
        // A row without a name item matches no record and is skipped below, so nome is not null by
        // the time its text is logged.
        const auto f = std::find_if(std::begin(kFichas), std::end(kFichas), [nome](const Ficha& x) {
            return nome && nome->text() == QString::fromUtf8(x.nome);
        });
        if (f == std::end(kFichas))
            continue;
        // The use column holds a combo box as a cell widget instead of a text item; the cast gives
        // null when there is none, and the use is then left alone.
        if (auto* uso = qobject_cast<QComboBox*>(tabela->cellWidget(r, 1)))
            uso->setCurrentText(QString::fromUtf8(f->uso));
        const char* livres[] = {f->cultura, f->variedade, f->safra, f->espacamento};
        // Columns 2 to 5 take crop, variety, season and spacing in the order of livres, so c = 3
        // writes the spacing into column 5.
        for (int c = 0; c < 4; ++c)
            tabela->item(r, 2 + c)->setText(QString::fromUtf8(livres[c]));
        ctx.log(QStringLiteral("ficha %1: %2, %3").arg(nome->text(), QString::fromUtf8(f->uso),
                                                      QString::fromUtf8(f->cultura)));
    }
    // Lets pending events run before the caller reads the summary label.
    ctx.processarEventos();
}

// A point to the east of every plot, for the table's top-left corner.
QPointF lesteDosTalhoes(DemoContexto& ctx)
{
    // Starting far below real coordinates lets the first vertex replace both values.
    double x = -1e300, y = -1e300;
    for (const HostSim::Polilinha& p : ctx.desenho().polilinhasDaCamada(QStringLiteral("TALHÕES")))
        for (const QPointF& q : p.pontos) {
            x = std::max(x, q.x());
            y = std::max(y, q.y());
        }
    // The two maxima may come from different vertices: (500, 900) and (800, 300) give the corner
    // (950, 900), level with the northernmost point.
    return {x + 150, y};
}

} // namespace

void demoTalhoes(DemoContexto& ctx)
{
    ctx.detalhe(ctx.areaDoTalhao(QStringLiteral("T-02")));
    ctx.rodarComando(QStringLiteral("TALHOES"));
    QWidget* janela = ctx.janela(QStringLiteral("vindraTalhoesDialog"));
    auto* camada = ctx.widget<QComboBox>(janela, QStringLiteral("vindraCamadaTalhoes"));
    auto* tabela = ctx.widget<QTableWidget>(janela, QStringLiteral("vindraTabela"));
    auto* resumo = ctx.widget<QLabel>(janela, QStringLiteral("vindraResumo"));
    ctx.log(QStringLiteral("camada dos talhões: %1; %2 talhão(ões)").arg(camada->currentText()).arg(tabela->rowCount()));

    digitar(ctx, tabela);
    ctx.log(QStringLiteral("resumo: %1").arg(resumo->text()));

    ctx.clicar(janela, QStringLiteral("vindraEscrever"));
    ctx.clicar(janela, QStringLiteral("vindraColorir"));

    // The name is typed without the extension; a workbook of an earlier run is replaced only when asked.
    const QString planilha = ctx.responderSalvar(QStringLiteral("talhoes"));
    // The test uses the name with its extension and must precede the click, which may create the
    // file. The answer is queued just when a file is there to be replaced.
    if (QFileInfo::exists(planilha + QStringLiteral(".xlsx")))
        ctx.responderPergunta(true);
    ctx.clicar(janela, QStringLiteral("vindraExcel"));

    ctx.clicar(janela, QStringLiteral("vindraQuadro"));
    const QPointF canto = lesteDosTalhoes(ctx);
    // The button above leaves the table waiting for a position; false here means that none was
    // waiting.
    if (!ctx.desenho().posicionarTabela(canto))
        ctx.falhar(QStringLiteral("o quadro de talhões não ficou esperando o clique"));
    ctx.log(QStringLiteral("quadro posicionado em (%1; %2)").arg(canto.x(), 0, 'f', 1).arg(canto.y(), 0, 'f', 1));
}
