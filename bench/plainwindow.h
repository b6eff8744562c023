// The baselines' window: a plain Qt window of the form's size and place with the same five
// controls, made in code.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

struct PlainWindow
{
    PlainWindow()
    {
        window.setWindowTitle("Ovrestal");
        window.setGeometry(192, 114, 497, 364);
        label.setGeometry(16, 56, 346, 24);
        close.setGeometry(408, 328, 75, 25);
        open.setGeometry(360, 120, 123, 25);
        memo.setGeometry(8, 112, 321, 97);
        change.setGeometry(64, 240, 129, 25);
    }

    QWidget window;
    QLabel label{QString::fromUtf8("Введите новые данные о флексе:"), &window};
    QPushButton close{"&Close", &window};
    QPushButton open{QString::fromUtf8("Открыть Daxo"), &window};
    QPlainTextEdit memo{&window};
    QPushButton change{QString::fromUtf8("Изменить данные"), &window};
};
