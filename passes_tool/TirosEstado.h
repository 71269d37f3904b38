#pragma once
// State of one machine passes dialog: its records, its controls and the objects its handlers share.
// One Estado per dialog, held by every handler through EstadoPtr; it goes with the last handler.

#include "passes/LimiteTrabalho.h"
#include "passes/Tiros.h"
#include "plugin/DesenhoVivo.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace FerramentaTiros {

// The plan of one plot, as the last recompute left it.
struct Linha {
    QString nome;
    Tiros::Resultado resultado;
    std::vector<QPointF> anel;         // closed ring
    std::vector<QPointF> linhaBase;    // line the passes follow; empty when none
    QPainterPath limite;               // working-boundary path when the plan used it
    QPainterPath areaTiros;            // region of the passes
    bool temLimite = false;
    std::vector<std::vector<QPointF>> plantio;
    double deslocamentoBase = -1;      // first pass's distance from linhaBase; -1 = not parallel
};

// One plot's working boundary. The indices of `lados` refer to the plot's open ring of `nVert` points.
struct CfgTalhao {
    std::vector<LimiteTrabalho::Lado> lados;
    int nVert = 0;
    std::vector<LimiteTrabalho::Recorte> recortes;
    // Fingerprint of the plot the entry was made for, kept only under an automatic name (a renumbered
    // automatic name is another plot).
    bool temMarca = false;
    QPointF centro;
    double area = 0;
};

// A direction picked on the drawing.
struct RefTiros {
    QPointF ponto;
    double fator = 0;   // phase offset in working widths
    double angulo = 0;  // degrees, counter-clockwise from east, [0, 180)
};

// The dialog's controls (owned by the dialog).
struct Controles {
    QComboBox* camada = nullptr;          // tirosCamada
    QComboBox* perfil = nullptr;          // tirosPerfil
    QLineEdit* implemento = nullptr;      // tirosImplemento
    QDoubleSpinBox* largura = nullptr;
    QSpinBox* voltas = nullptr;
    QDoubleSpinBox* velocidade = nullptr;
    QDoubleSpinBox* manobra = nullptr;    // time per manoeuvre
    QDoubleSpinBox* consumo = nullptr;
    QDoubleSpinBox* raioGiro = nullptr;
    QDoubleSpinBox* velManobra = nullptr;
    QComboBox* tipoManobra = nullptr;
    QSpinBox* pularLinhas = nullptr;
    QRadioButton* cabDentro = nullptr;
    QRadioButton* cabFora = nullptr;
    QRadioButton* linGuias = nullptr;
    QRadioButton* linGuiasPlantio = nullptr;
    QRadioButton* linPlantio = nullptr;
    QSpinBox* plantioQtd = nullptr;
    QLabel* plantioEsp = nullptr;
    QRadioButton* melhor = nullptr;
    QRadioButton* fixa = nullptr;
    QRadioButton* desnivel = nullptr;
    QRadioButton* predefinido = nullptr;
    QDoubleSpinBox* angulo = nullptr;
    QComboBox* camadaLinhas = nullptr;
    QCheckBox* continuo = nullptr;
    QPushButton* salvarPerfil = nullptr;
    QPushButton* perfis = nullptr;
    QLabel* manobraInfo = nullptr;
    QPushButton* pegar = nullptr;
    QPushButton* ladoTalhao = nullptr;
    QPushButton* linhaBase = nullptr;
    QLabel* linhaBaseInfo = nullptr;
    QLabel* inicioInfo = nullptr;
    QPushButton* inicioPegar = nullptr;
    QPushButton* inicioAuto = nullptr;
    QTableWidget* tabela = nullptr;
    QLabel* resumo = nullptr;
    QLabel* declividade = nullptr;
    QLabel* comparacao = nullptr;
    QPushButton* gerar = nullptr;
    QPushButton* tabelaDesenho = nullptr;
    QPushButton* comparar = nullptr;
    QPushButton* fechar = nullptr;
    // Working-boundary editor.
    QComboBox* limTalhao = nullptr;
    QTableWidget* limTabela = nullptr;
    QPushButton* limClicarLado = nullptr;
    QPushButton* limDividir = nullptr;
    QPushButton* limJuntar = nullptr;
    QPushButton* limRecorte = nullptr;
    QTableWidget* limRecortes = nullptr;
    QPushButton* limRemoverRecorte = nullptr;
};

struct Estado {
    JanelaDeDesenho janela;          // host, drawing and dialog, checked by every handler
    QDialog* dialogo = nullptr;
    Controles c;
    QLocale locale {QLocale::Portuguese, QLocale::Brazil};

    std::vector<Linha> tirosPorTalhao;
    std::map<QString, CfgTalhao> cfgPorTalhao;
    std::map<QString, std::vector<QPointF>> anelPorTalhao;
    std::set<QString> nomesAutomaticos;  // current plots whose name is an automatic "T-01"
    // The stored boundaries of the plots layer as this window last saw them, the entries it wrote (an
    // undefined value: removed) and, per plot it wrote, every value it saw stored there since.
    QJsonObject limitesLidos;
    std::map<QString, QJsonValue> limitesEscritos;
    std::map<QString, std::vector<QJsonValue>> limitesVistos;
    std::vector<QPointF> linhaBaseEscolhida;
    std::optional<QPointF> inicioEscolhido;
    std::optional<RefTiros> refTiros;
    QJsonArray listaPerfis;

    // Plans of the last recompute by their inputs (TirosRecalculo.cpp); planosAnteriores only during a run.
    QHash<QByteArray, Linha> planos;
    QHash<QByteArray, Linha> planosAnteriores;
    // What the last recompute read, so that the output actions notice outlines changed since.
    QString camadaLida;
    std::vector<std::vector<QPointF>> contornosLidos;
};
using EstadoPtr = std::shared_ptr<Estado>;

} // namespace FerramentaTiros
