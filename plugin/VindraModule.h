#pragma once

#include "host_sdk/KorvModule.h"

#include <QObject>

// The plug-in object the host loads. Holds no data: install registers everything with the host.
class VindraModule : public QObject, public KorvModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KorvModule_iid FILE "vindra.json")
    Q_INTERFACES(KorvModule)

public:
    VindraModule() : QObject(nullptr) { }
    ~VindraModule() override = default;

    int apiVersion() const override;
    QString name() const override;
    QString version() const override;
    void install(KorvHost* host) override;
};
