#pragma once

#include "devicedialog/FrameLayouts.h"

#include <QFrame>

class QComboBox;
class QLabel;
class QPushButton;

// The picture of one device with a drop-down box per channel. Box N is named "cbb" + N and
// stands for channel N. Freed with its parent, or by whoever created it without one.
class TFrameSlave : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kMaxBoxes = 32;

    explicit TFrameSlave(QWidget* parent = nullptr);

    QComboBox* cbb0 = nullptr;
    QLabel* lbl0 = nullptr;
    QComboBox* cbb4 = nullptr;
    QLabel* lbl4 = nullptr;
    QComboBox* cbb1 = nullptr;
    QLabel* lbl1 = nullptr;
    QComboBox* cbb2 = nullptr;
    QLabel* lbl2 = nullptr;
    QComboBox* cbb3 = nullptr;
    QLabel* lbl3 = nullptr;
    QComboBox* cbb5 = nullptr;
    QLabel* lbl5 = nullptr;
    QComboBox* cbb6 = nullptr;
    QLabel* lbl6 = nullptr;
    QComboBox* cbb7 = nullptr;
    QLabel* lbl7 = nullptr;
    QComboBox* cbb11 = nullptr;
    QLabel* lbl11 = nullptr;
    QComboBox* cbb8 = nullptr;
    QLabel* lbl8 = nullptr;
    QComboBox* cbb9 = nullptr;
    QLabel* lbl9 = nullptr;
    QComboBox* cbb10 = nullptr;
    QLabel* lbl10 = nullptr;
    QComboBox* cbb12 = nullptr;
    QLabel* lbl12 = nullptr;
    QComboBox* cbb13 = nullptr;
    QLabel* lbl13 = nullptr;
    QComboBox* cbb14 = nullptr;
    QLabel* lbl14 = nullptr;
    QComboBox* cbb15 = nullptr;
    QLabel* lbl15 = nullptr;
    QComboBox* cbb16 = nullptr;
    QLabel* lbl16 = nullptr;
    QComboBox* cbb20 = nullptr;
    QLabel* lbl20 = nullptr;
    QComboBox* cbb17 = nullptr;
    QLabel* lbl17 = nullptr;
    QComboBox* cbb18 = nullptr;
    QLabel* lbl18 = nullptr;
    QComboBox* cbb19 = nullptr;
    QLabel* lbl19 = nullptr;
    QComboBox* cbb21 = nullptr;
    QLabel* lbl21 = nullptr;
    QComboBox* cbb22 = nullptr;
    QLabel* lbl22 = nullptr;
    QComboBox* cbb23 = nullptr;
    QLabel* lbl23 = nullptr;
    QComboBox* cbb27 = nullptr;
    QLabel* lbl27 = nullptr;
    QComboBox* cbb24 = nullptr;
    QLabel* lbl24 = nullptr;
    QComboBox* cbb25 = nullptr;
    QLabel* lbl25 = nullptr;
    QComboBox* cbb26 = nullptr;
    QLabel* lbl26 = nullptr;
    QComboBox* cbb28 = nullptr;
    QLabel* lbl28 = nullptr;
    QComboBox* cbb29 = nullptr;
    QLabel* lbl29 = nullptr;
    QComboBox* cbb30 = nullptr;
    QLabel* lbl30 = nullptr;
    QComboBox* cbb31 = nullptr;
    QLabel* lbl31 = nullptr;
    QLabel* img1 = nullptr;
    QLabel* lblValueHint = nullptr;
    QPushButton* btnRead = nullptr;
    QPushButton* btnWrite = nullptr;

    // Each is run once, on a new frame.
    void CreateQS0110();
    void CreateQS0210();
    void CreateQS0310();
    void CreateQS0410();
    void CreateQS1310();
    void CreateQS1410();
    void CreateQS1510();
    void CreateQS1710();
    void CreateQS1810();
    // The builder of a design.
    void create(FrameKind kind);

    // Shows the picture resource ":/" + imgname centred in img, scaled down to fit with its
    // proportions kept, never enlarged. A missing or unreadable picture leaves img empty.
    void loadjpg(QLabel* img, const QString& imgname);

    // Box N, found by its name; null when this frame has none.
    QComboBox* box(int n) const;
    // Boxes 0, 1, … present without a gap.
    int boxCount() const;

private:
    void build(const FrameLayout& layout);
};
