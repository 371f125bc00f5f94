#pragma once
// TzvRandomSettingsForm: the random-play gadget. Random order for the lists, the library's
// normal or rated random mode with the ratings it draws from, and random order for the queue.
// Every change goes to the next-track provider at once (except while the panel fills itself);
// the panel refills on ZM_NEXTTRACKSETTINGSCHANGED.
//
// Thread: main.

#include "ui/gadgets/GadgetForm_zv.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;

class TzvRandomSettingsForm : public TzvGadgetForm {
    Q_OBJECT
public:
    explicit TzvRandomSettingsForm(QWidget* parent = nullptr);

    /// The text of the ratings box: the chosen ratings, or "No ratings selected".
    QString RatingsText() const;

protected:
    void Load() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateEnabling();
    void UpdateRatingsText();
    void ApplyRatings();

    QCheckBox* randomPlay_;
    QLabel* modeLabel_;
    QComboBox* mode_;
    QLabel* ratingsLabel_;
    QToolButton* ratings_;
    QMenu* ratingsMenu_;
    QList<QAction*> ratingActions_; // entry i stands for rating i + 1
    QLabel* help_;
    QCheckBox* queueRandom_;
};
