/*
 * Picks colours and style sheets for the host's dark or light theme. The themed functions hand a
 * dark and a light variant to porTema, which asks escuro() and returns one of them. The two colour
 * helpers go through ajustar, which recomputes a colour in the dark theme and passes it through
 * otherwise. Nothing is cached, so a widget keeps the style it was given until someone asks again
 * and applies the answer.
 */
#include "frame/PluginTema.h"

#include "frame/Settings.h"

#include <QCoreApplication>
#include <QVariant>
#include <algorithm>

namespace PluginTema {

namespace {

const char* const kPropriedadeEscuro = "korvendoEscuro";
const char* const kChaveTema = "Aparencia/tema";
const char* const kTemaPadrao = "dark";
const char* const kTemaClaro = "classic";

QString porTema(const char* escuroTexto, const char* claroTexto)
{
    return QString::fromUtf8(escuro() ? escuroTexto : claroTexto);
}

// Keeps hue and alpha, caps the saturation and replaces the lightness, so inputs of any brightness
// end up equally light. With 0.45 and 0.20, pure red (saturation 1, lightness 0.5) becomes
// saturation 0.45, lightness 0.20.
QColor ajustar(const QColor& cor, double saturacaoMaxima, double luminosidade)
{
    if (!escuro())
        return cor;
    float h = 0, s = 0, l = 0, a = 0;
    cor.getHslF(&h, &s, &l, &a);
    // Qt gives a grey the hue -1. Its saturation is 0, so hue 0 yields the same grey.
    if (h < 0)
        h = 0;
    return QColor::fromHslF(h, std::min<float>(s, float(saturacaoMaxima)), float(luminosidade), a);
}

} // namespace

bool escuro()
{
    if (const QCoreApplication* app = QCoreApplication::instance()) {
        const QVariant v = app->property(kPropriedadeEscuro);
        // A property that was set decides even when it is false; only an unset one falls through
        // to the stored setting.
        if (v.isValid())
            return v.toBool();
    }
    const QSettings s = vindraSettings();
    return s.value(QString::fromLatin1(kChaveTema), QString::fromLatin1(kTemaPadrao)).toString()
        != QLatin1String(kTemaClaro);
}

QString nota()
{
    return porTema("#9aa4ae", "#4f5a63");
}

QString alerta()
{
    return porTema("#ffb84d", "#a65300");
}

QString erro()
{
    return porTema("#ff6b6b", "#c62828");
}

QString estiloAviso()
{
    return porTema("QLabel{background:#2e2a1c;border:1px solid #7a6526;border-radius:5px;"
                   "padding:6px 9px;color:#f1e3b5;}",
                   "QLabel{background:#fffbe6;border:1px solid #d9b84a;border-radius:5px;"
                   "padding:6px 9px;color:#3e2f00;}");
}

QString estiloSecao()
{
    return porTema("QLabel{background:#2a3138;color:#e3e8ec;font-weight:bold;padding:5px 8px;"
                   "border-radius:3px;}",
                   "QLabel{background:#e3e6e8;color:#37474f;font-weight:bold;padding:5px 8px;"
                   "border-radius:3px;}");
}

QString estiloTabela()
{
    return porTema("QTableWidget{gridline-color:#2f353c;background:#1b1f24;color:#e3e8ec;}"
                   "QTableWidget::item:selected{background:#0e639c;color:#ffffff;}",
                   "QTableWidget{gridline-color:#e0e0e0;background:#ffffff;color:#212121;}"
                   "QTableWidget::item:selected{background:#d6e9fb;color:#212121;}");
}

QString estiloPainel(const QString& objectName)
{
    // Plain replacement: arg() would also rewrite "%"-sequences inside the object name.
    QString estilo = porTema("#%1{background:#1d2126;border:1px solid #343a41;border-radius:6px;}",
                             "#%1{background:#e2e2e2;border:1px solid #a3a3a3;border-radius:6px;}");
    return estilo.replace(QLatin1String("%1"), objectName);
}

QString estiloComboDesativado()
{
    return porTema("QComboBox:disabled{color:#6f7880;background:#202328;}",
                   "QComboBox:disabled{color:#8a8a8a;background:#e6e6e6;}");
}

QString estiloRolagemTransparente()
{
    return QStringLiteral("QScrollArea{background:transparent;border:none;}"
                          "QScrollArea > QWidget > QWidget{background:transparent;}");
}

QColor fundoSuave(const QColor& cor)
{
    return ajustar(cor, 0.45, 0.20);
}

QColor textoForte(const QColor& cor)
{
    return ajustar(cor, 0.75, 0.74);
}

} // namespace PluginTema
