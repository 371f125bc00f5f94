#pragma once
// TzvProgressDelegate: paints the encoder list's "Progress" column: "Waiting" (0), "Completed"
// (100), "Aborted" (-1), a progress bar for the track being encoded, and nothing otherwise.
//
// Thread: main.

#include <QStyledItemDelegate>
#include <functional>

class TzvTrack;

class TzvProgressDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    /// recordAt: the record of a cell (nullptr for a group row); currentJob: the track being
    /// encoded (or nullptr).
    TzvProgressDelegate(std::function<TzvTrack*(const QModelIndex&)> recordAt,
                        std::function<const TzvTrack*()> currentJob, QObject* parent = nullptr);

    /// The text shown for progress, when it is shown as text (empty otherwise).
    static QString ProgressText(int progress);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    /// The column is not editable.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
        return nullptr;
    }

private:
    std::function<TzvTrack*(const QModelIndex&)> recordAt_;
    std::function<const TzvTrack*()> currentJob_;
};
