#pragma once

#include "ScriptedDialogs.h"

#include <QtTest>

// The box a save shows when another desk got there first: the question when the record was changed
// there (answered Yes, No or Cancel), the plain error under the window's prefix when it was deleted.
#define CORVANE_VERIFY_CONFLICT_BOX(box, changedElsewhere, prefix)                                           \
    do {                                                                                                     \
        if (changedElsewhere) {                                                                              \
            QCOMPARE((box).kind, BoxKind::Question);                                                         \
            QCOMPARE((box).buttons, BoxButton::Yes | BoxButton::No | BoxButton::Cancel);                     \
            QVERIFY2((box).text.contains(QLatin1String("changed at another desk")), qPrintable((box).text)); \
        } else {                                                                                             \
            QCOMPARE((box).kind, BoxKind::Plain);                                                            \
            QVERIFY2((box).text.startsWith(QLatin1String(prefix)) &&                                         \
                         (box).text.contains(QLatin1String("deleted at another desk")) &&                    \
                         (box).text.contains(QLatin1String("Nothing was saved")),                            \
                     qPrintable((box).text));                                                                \
        }                                                                                                    \
    } while (false)
