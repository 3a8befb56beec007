#pragma once

#include "module/BitWord.h"

#include <QWidget>

#include <array>

class QFrame;
class QLabel;

// The 32 bits of a word in four columns of eight: bit k is named by Label(1 + k) and shown,
// "0" or "1", by Label(33 + k); the value labels stand eight to a panel, Panel1..Panel4.
class TBitLabelGrid : public QWidget {
public:
    TBitLabelGrid(const std::array<QString, BitWordBits> &names, QWidget *parent);

    QLabel *Label(int number) const; // 1..64
    QFrame *Panel(int number) const; // 1..4

    // Sets the texts of the bits that differ from the word shown last; a window polling every
    // 10 ms repaints nothing while the word stays the same.
    void ShowWord(const TBitWord &word);

private:
    std::array<QLabel *, 2 * BitWordBits> Labels{};
    std::array<QFrame *, BitWordBits / BitsPerWordByte> Panels{};
    TBitWord Shown{}; // every value label starts as "0"
};
