#include <gtest/gtest.h>

#include "host_sdk/KorvModule.h"

#include <QPluginLoader>

TEST(ModuleLoad, MetadataAndInterface)
{
    QPluginLoader loader(QStringLiteral(VINDRA_PLUGIN_PATH));
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value("className").toString(), "VindraModule");
    QObject* o = loader.instance();
    ASSERT_NE(o, nullptr) << loader.errorString().toStdString();
    auto* m = qobject_cast<KorvModule*>(o);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->apiVersion(), 15);
}
