#pragma once

#include "host_sdk/KorvModule.h"

#include <QObject>

// The plug-in object the host loads. Holds no data: install registers everything with the host.
// The instance entry point that moc writes for Q_PLUGIN_METADATA keeps the object in a function-local
// QPointer: the same object on every request, a new one once the host's loader deleted the old one.
// moc's qt_metacast answers "VindraModule", "KorvModule" and the interface id (null for a null name).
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
