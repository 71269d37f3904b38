// The built plug-in as the host loads it: metadata without an object, one instance at a time, the
// module interface, the casts and the exported symbols.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "host_sdk/KorvModule.h"

#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QPointer>
#include <atomic>

// QtCore's object hooks: a callback run by every QObject constructor (slot 3). Used to see whether a
// call creates any object.
extern Q_DECL_IMPORT quintptr qtHookData[];

namespace {

// The trailing number is part of the identifier, which is matched as a whole string: the cast test
// expects "/2" to give null.
const char* const kIid = "br.com.korvendo.KorvModule/1";

// Global because the hook is a bare function address with no room for context, and atomic because
// QObjects can be constructed on any thread.
std::atomic<int> g_objetosCriados{0};

// Runs inside the QObject constructor, so it must not create a QObject itself or it would call
// itself again.
void contarObjeto(QObject*)
{
    ++g_objetosCriados;
}

// Counts the QObjects created while it lives.
class ContadorDeObjetos {
public:
    // Keeps the hook already installed so the destructor can put it back; that hook is not called
    // in the meantime. Counters must not be nested, since an inner one resets the shared count of
    // the outer.
    ContadorDeObjetos() : m_anterior(qtHookData[kAddQObject])
    {
        g_objetosCriados = 0;
        qtHookData[kAddQObject] = reinterpret_cast<quintptr>(&contarObjeto);
    }
    ~ContadorDeObjetos() { qtHookData[kAddQObject] = m_anterior; }
    int criados() const { return g_objetosCriados; }

private:
    static constexpr int kAddQObject = 3;
    quintptr m_anterior;
};

QString plugin()
{
    return QStringLiteral(VINDRA_PLUGIN_PATH);
}

} // namespace

TEST(ModuleLoad, MetadadosLidosSemCriarObjeto)
{
    // QPluginLoader is itself a QObject, so it is built before the counter starts.
    QPluginLoader loader(plugin());
    QJsonObject meta;
    {
        ContadorDeObjetos contador;
        meta = loader.metaData();
        EXPECT_EQ(contador.criados(), 0);
    }
    EXPECT_EQ(meta.value("IID").toString(), kIid);
    EXPECT_EQ(meta.value("className").toString(), "VindraModule");
    const QJsonObject dados = meta.value("MetaData").toObject();
    // The exact size makes a key added to the plug-in's metadata fail here until the test is
    // updated.
    EXPECT_EQ(dados.size(), 3);
    EXPECT_EQ(dados.value("nome").toString(), "Korvendo Vindra — Agricultura de Precisão");
    EXPECT_EQ(dados.value("produto").toString(), "VINDRA");
    EXPECT_EQ(dados.value("versao").toString(), "1.0");

    // The raw entry point of the loaded library hands over the block without making the object.
    QLibrary lib(plugin());
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    // Mirrors the pointer and length that the entry point returns by value. The order and types of
    // the fields must match Qt's own structure, as nothing checks the cast below.
    struct Bloco {
        const uchar* dados;
        size_t tamanho;
    };
    using Consulta = Bloco (*)();
    auto consulta = reinterpret_cast<Consulta>(lib.resolve("qt_plugin_query_metadata_v2"));
    ASSERT_NE(consulta, nullptr);
    ContadorDeObjetos contador;
    const Bloco b = consulta();
    EXPECT_EQ(contador.criados(), 0);
    ASSERT_NE(b.dados, nullptr);
    // The block is binary, but text inside it is stored as plain bytes, so a search finds the
    // names without decoding it.
    const QByteArray bytes(reinterpret_cast<const char*>(b.dados), qsizetype(b.tamanho));
    EXPECT_TRUE(bytes.contains(kIid));
    EXPECT_TRUE(bytes.contains("VindraModule"));
}

TEST(ModuleLoad, MesmaInstanciaENovaDepoisDeApagada)
{
    QPluginLoader loader(plugin());
    QPointer<QObject> primeira = loader.instance();
    ASSERT_FALSE(primeira.isNull()) << loader.errorString().toStdString();
    QPluginLoader outro(plugin()); // a QObject itself: made before counting
    {
        // Two loaders on the same path share one library and one root object, so neither call may
        // construct anything.
        ContadorDeObjetos contador;
        EXPECT_EQ(loader.instance(), primeira.data());
        EXPECT_EQ(outro.instance(), primeira.data());
        EXPECT_EQ(contador.criados(), 0);
    }
    EXPECT_EQ(primeira->parent(), nullptr);

    // The library stays loaded. Its entry point holds the object through a guarded pointer, which
    // becomes null here, so the next `instance()` constructs another.
    delete primeira.data();
    EXPECT_TRUE(primeira.isNull());
    ContadorDeObjetos contador;
    QPointer<QObject> segunda = loader.instance();
    ASSERT_FALSE(segunda.isNull());
    // Exactly one also means that the module's constructor creates no further QObject.
    EXPECT_EQ(contador.criados(), 1);
    EXPECT_EQ(loader.instance(), segunda.data());
    EXPECT_EQ(contador.criados(), 1);
}

TEST(ModuleLoad, InterfaceDoModulo)
{
    QPluginLoader loader(plugin());
    QObject* o = loader.instance();
    ASSERT_NE(o, nullptr) << loader.errorString().toStdString();
    // For an interface, `qobject_cast` asks `qt_metacast` for the interface identifier, so this
    // fails if the plug-in and this test disagree on it.
    auto* m = qobject_cast<KorvModule*>(o);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->apiVersion(), 15);
    EXPECT_EQ(m->name(), "Korvendo Vindra — Agricultura de Precisão");
    EXPECT_EQ(m->version(), "1.0");
    EXPECT_STREQ(o->metaObject()->className(), "VindraModule");
    // Comparing addresses shows that the module derives directly from QObject. The equal counts
    // below show that it adds no signals, slots, invokable methods or properties.
    EXPECT_EQ(o->metaObject()->superClass(), &QObject::staticMetaObject);
    EXPECT_EQ(o->metaObject()->methodCount(), QObject::staticMetaObject.methodCount());
    EXPECT_EQ(o->metaObject()->propertyCount(), QObject::staticMetaObject.propertyCount());
}

TEST(ModuleLoad, RespostasDeQtMetacast)
{
    QPluginLoader loader(plugin());
    QObject* o = loader.instance();
    ASSERT_NE(o, nullptr);
    auto* modulo = qobject_cast<KorvModule*>(o);
    ASSERT_NE(modulo, nullptr);
    EXPECT_NE(static_cast<void*>(modulo), static_cast<void*>(o)); // the second base lies past QObject

    struct Caso {
        const char* nome;
        void* esperado;
    };
    // Expected values are raw addresses: a class name gives the start of the object, while the
    // interface name and identifier give the KorvModule part inside it. Unknown, empty and null
    // names must all give null.
    const Caso casos[] = {
        {nullptr, nullptr},
        {"VindraModule", o},
        {"KorvModule", modulo},
        {kIid, modulo},
        {"QObject", o},
        {"QWidget", nullptr},
        {"br.com.korvendo.KorvModule/2", nullptr},
        {"", nullptr},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(o->qt_metacast(c.nome), c.esperado) << (c.nome ? c.nome : "<null>");
}

TEST(ModuleLoad, ExportaSoOsDoisPontosDeEntrada)
{
    if (!TestSupport::existePrograma(QStringLiteral("nm")))
        GTEST_SKIP() << "nm ausente";
    // `-D` reads the dynamic symbol table, which is what a loader can see, and `--defined-only`
    // drops symbols imported from Qt and other libraries.
    const TestSupport::Saida s = TestSupport::rodar(QStringLiteral("nm"), {"-D", "--defined-only", plugin()});
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    QStringList simbolos;
    // The linker's own section markers are in every shared object.
    const QStringList marcadores{"__bss_start", "_edata", "_end"};
    // The name is the last field of a line such as "0000000000001139 T qt_plugin_instance".
    for (const QString& linha : s.out.split('\n', Qt::SkipEmptyParts))
        if (!marcadores.contains(linha.section(' ', -1)))
            simbolos << linha.section(' ', -1);
    simbolos.sort();
    EXPECT_EQ(simbolos, QStringList({"qt_plugin_instance", "qt_plugin_query_metadata_v2"}))
        << simbolos.join(' ').toStdString();
}
