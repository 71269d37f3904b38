// Stored preferences read into widgets: a stored value that is not a finite number counts as 0, which
// the spin box then clamps to its range.
#include <gtest/gtest.h>

#include "frame/AjustesGuardados.h"
#include "frame/Settings.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

namespace {

TEST(AjustesGuardados, NumerosQueNaoSaoFinitosContamZero)
{
    struct Caso {
        const char* guardado;
        double decimal; // in a box of 0 to 60
        int inteiro;    // in a box of 0 to 10
    };
    const Caso casos[] = {{"nan", 0, 0}, {"inf", 0, 0}, {"-inf", 0, 0}, {"1e400", 0, 0}, {"abc", 0, 0},
        {"37.5", 37.5, 0}, {"900", 60, 10}, {"-2", 0, 0}, {"7", 7, 7}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.guardado);
        QDoubleSpinBox d;
        d.setRange(0, 60);
        d.setValue(12);
        QSpinBox n;
        n.setRange(0, 10);
        n.setValue(5);
        {
            QSettings cfg = vindraSettings();
            cfg.setValue(QStringLiteral("VINDRA/testeDecimal"), QString::fromLatin1(c.guardado));
            cfg.setValue(QStringLiteral("VINDRA/testeInteiro"), QString::fromLatin1(c.guardado));
        }
        lerAjustes({{QStringLiteral("VINDRA/testeDecimal"), 3.0, &d}, {QStringLiteral("VINDRA/testeInteiro"), 4, &n}});
        EXPECT_EQ(d.value(), c.decimal);
        EXPECT_EQ(n.value(), c.inteiro);
    }
    // A missing key takes the default.
    QSettings cfg = vindraSettings();
    cfg.remove(QStringLiteral("VINDRA"));
    QDoubleSpinBox d;
    d.setRange(0, 60);
    lerAjustes({{QStringLiteral("VINDRA/testeDecimal"), 3.0, &d}});
    EXPECT_EQ(d.value(), 3);
}

} // namespace
