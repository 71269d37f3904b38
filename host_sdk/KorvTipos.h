/*
 * Plain value records for the lines, texts, points, hatches, markers and rasters that pass through
 * the drawing interface in vectors. They hold their own copies of names and coordinates, keep no
 * link back to the drawing and check nothing; the defaults stand for members a caller leaves
 * unset.
 */
#pragma once
// Entity records exchanged with the host's drawing.

#include <QColor>
#include <QPointF>
#include <QString>
#include <QtGlobal>
#include <vector>

struct KorvLinha {
    std::vector<QPointF> pontos;
    QString camada;
    QColor cor;
    int estilo = 1; // 1 ordinary line, 2 reference line
};

struct KorvTexto {
    QString texto;
    QPointF posicao;
    double altura = 1.0;
    double angulo = 0.0; // degrees, counter-clockwise
    QString camada;
    QColor cor;
    int alinhamentoH = 0;
    int alinhamentoV = 0;
};

struct KorvPonto {
    QString nome;
    QPointF posicao;
    double cota = 0.0; // 0 = no elevation
    QString camada;
};

struct KorvHachura {
    std::vector<QPointF> contorno;
    QString camada;
    QColor cor;
};

struct KorvMarcador {
    QString nome;
    QPointF posicao;
    double cota = 0.0;
    QString camada;
    QColor cor;
    double tamanho = 1.0;
    double alturaTexto = 1.0;
    quint16 opcoes = 0;
};

// Carries the path and placement only; pixel values are not part of the record.
struct KorvRaster {
    QString nome;
    QString caminho;
    int epsg = 0;
    QPointF deslocamento; // subtracted from drawing coordinates
    bool elevacao = false;
};
