/*
 * Paints the encoder list's Progress cells from the track behind each cell. paint gets the track
 * from recordAt and the track being encoded from currentJob. It draws a progress bar only when
 * they are the same track and the progress lies strictly between 0 and 100; otherwise it draws an
 * ordinary item with ProgressText centred.
 */
#include "ui/encoder/ProgressDelegate_zv.h"

#include "library/Track_zv.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>

TzvProgressDelegate::TzvProgressDelegate(std::function<TzvTrack*(const QModelIndex&)> recordAt,
                                         std::function<const TzvTrack*()> currentJob, QObject* parent)
    : QStyledItemDelegate(parent), recordAt_(std::move(recordAt)), currentJob_(std::move(currentJob)) {}

QString TzvProgressDelegate::ProgressText(int progress) {
    switch (progress) {
    case 0:
        return QStringLiteral("Waiting");
    case 100:
        return QStringLiteral("Completed");
    case -1:
        return QStringLiteral("Aborted");
    default:
        return {};
    }
}

void TzvProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const TzvTrack* track = recordAt_(index);
    // Rows without a track, such as group rows, get the default painting.
    if (!track) return QStyledItemDelegate::paint(painter, option, index);
    const int progress = track->Progress();
    item.text = ProgressText(progress);
    item.displayAlignment = Qt::AlignCenter;
    QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    // A track at 40 that is not the current job gets an empty cell, because ProgressText has no
    // text for 40.
    const bool running = track == currentJob_() && progress > 0 && progress < 100;
    if (!running) {
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
        return;
    }
    // The background (selection) as an ordinary cell, then the bar inside it.
    item.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    QStyleOptionProgressBar bar;
    bar.rect = option.rect.adjusted(2, 2, -2, -2);
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = progress;
    bar.text = QStringLiteral("%1%").arg(progress);
    bar.textVisible = true;
    bar.textAlignment = Qt::AlignCenter;
    bar.state = option.state | QStyle::State_Horizontal;
    bar.palette = option.palette;
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, item.widget);
}
