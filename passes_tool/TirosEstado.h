#pragma once
// State of one machine passes dialog: its records, its controls and the objects its handlers share.
// One Estado per dialog, held by every handler through EstadoPtr; it goes with the last handler.

#include "passes/LimiteTrabalho.h"
#include "passes/Tiros.h"
#include "frame/DesenhoVivo.h"
#include "plots/Talhoes.h"
#include "terrain/Terreno.h"

#include <QByteArray>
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

// Every input of one plot's plan, and the planting lines per pass the plan carries (0: none).
struct OrigemDoPlano {
    QByteArray chave;
    int plantio = 0;
    QByteArray chaveLimite; // what its working boundary was made from (straight plans)
};

// The controlled gradient's terrain model and automatic base lines, kept while their inputs are unchanged.
struct BasesDoDesnivel {
    bool feito = false;
    std::vector<Terreno::Ponto3> pontos; // elevation points the model was made from
    Terreno::Mdt mdt;
    struct Linha {
        std::vector<QPointF> anel; // the plot ring the line was made for
        std::vector<QPointF> base;
    };
    std::map<QString, Linha> linhas; // by plot name
};

// The geometry of a plot's passes parallel to a line: the working-boundary path, the pass region and the
// passes laid in it, kept while the ring, the boundary, the line, the width and the headland are the same.
struct GeometriaParalela {
    QByteArray chave;
    QPainterPath limite;
    QPainterPath areaTiros;
    bool temLimite = false;
    std::vector<std::vector<QPointF>> passadas;
    QString aviso;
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

// What a plot's working boundary needs of its ring, kept while the ring is the same.
struct MedidaDoAnel {
    std::vector<QPointF> anel;
    int pontos = 0;    // points of its open ring
    QPointF centro;    // its fingerprint
    double area = 0;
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
    std::map<QString, MedidaDoAnel> medidas; // by plot name (TirosLimites.cpp)
    // The stored boundaries of the plots layer as this window last saw them, the entries it wrote (an
    // undefined value: removed) and, per plot it wrote, every value it saw stored there since.
    QJsonObject limitesLidos;
    std::map<QString, QJsonValue> limitesEscritos;
    std::map<QString, std::vector<QJsonValue>> limitesVistos;
    std::vector<QPointF> linhaBaseEscolhida;
    std::optional<QPointF> inicioEscolhido;
    std::optional<RefTiros> refTiros;
    QJsonArray listaPerfis;

    // What each plan of tirosPorTalhao was made from (TirosRecalculo.cpp), so that the next recompute
    // takes over the plans whose inputs are unchanged instead of making them again.
    std::vector<OrigemDoPlano> origens;
    BasesDoDesnivel desnivel;
    std::map<QString, GeometriaParalela> geometrias; // by plot name
    // What the last recompute read, so that the output actions notice outlines changed since, and the
    // plots assembled from it (assembled again only when the outlines or the texts changed).
    QString camadaLida;
    std::vector<std::vector<QPointF>> contornosLidos;
    std::vector<Talhoes::Texto> textosLidos;
    std::vector<Talhoes::Talhao> talhoesLidos;
};
using EstadoPtr = std::shared_ptr<Estado>;

} // namespace FerramentaTiros
