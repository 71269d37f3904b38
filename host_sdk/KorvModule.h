/*
 * Declares the abstract class a plug-in implements and ties it to an interface id, so that
 * qobject_cast can find it.
 */
#pragma once
// The module interface the host loads plug-ins through.

#include <QString>
#include <QtPlugin>

class KorvHost;

class KorvModule {
public:
    virtual ~KorvModule() = default;
    virtual int apiVersion() const = 0;
    virtual QString name() const = 0;
    virtual QString version() const = 0;
    virtual void install(KorvHost* host) = 0;
};

// Host and plug-in must be built with the same id, or the cast gives null.
#define KorvModule_iid "br.com.korvendo.KorvModule/1"
Q_DECLARE_INTERFACE(KorvModule, KorvModule_iid)
