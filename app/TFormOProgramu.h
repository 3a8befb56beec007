/*
 * Declares the About dialog, whose constructor fills the public widget pointers; the widgets
 * belong to the dialog through Qt's parent tree.
 */
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About box.
class TFormOProgramu : public QDialog {
    Q_OBJECT

public:
    explicit TFormOProgramu(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QPushButton *Button1 = nullptr;

public slots:
    void Label5Click();
    void Button1Click();

private:
    void FormCreate();
};
