/*
 * ParseMask walks the mask from right to left into placeholder numbers and separator texts.
 * SplitFileName cuts the name leftward from its extension, separator by separator, so the j-th
 * value from the right lands in the j-th placeholder from the right. With "%1 - %2" and "Artist -
 * Title.mp3": Placeholders [2,1], Separators [" - "]; end stops at the dot, " - " splits off
 * "Title", and "Artist" remains.
 */
#include "tags/FilenameMask_zv.h"

#include <QFileInfo>

TzvFilenameMask ParseMask(const QString& mask) {
    TzvFilenameMask result;
    bool open = false; // a separator is being collected
    for (qsizetype i = mask.size() - 1; i >= 0; --i) {
        const QChar c = mask[i];
        // Only the digit right after "%" counts: "%12" gives Placeholders [1], Separators ["2"]
        // and TrailingText.
        if (c.isDigit() && i > 0 && mask[i - 1] == u'%') {
            result.Placeholders.push_back(c.digitValue());
            open = false;
            --i; // the "%" belongs to the placeholder
        } else if (c == u'%') {
            // A lone "%" does not close the separator: "a%b" yields the single separator "ab".
            continue;
        } else {
            if (!open) {
                // Text met before any placeholder lies after the mask's last placeholder.
                if (result.Placeholders.empty()) result.TrailingText = true;
                result.Separators.append(QString());
                open = true;
            }
            // Prepending while walking leftwards keeps the characters in their order.
            result.Separators.last().prepend(c);
        }
    }
    return result;
}

QString MaskSubject(const QString& fileName, TzvSplitOptions options) {
    QString name = options.IncludePath ? fileName : QFileInfo(fileName).fileName();
    if (options.UnderscoresToSpaces) name.replace(u'_', u' ');
    return name;
}

std::array<std::optional<QString>, kMaskFieldCount>
SplitFileName(const TzvFilenameMask& mask, const QString& fileName, TzvSplitOptions options) {
    const QString name = MaskSubject(fileName, options);
    // The extension is what follows the last "." of the last path piece.
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only a dot in the last path piece marks an extension; in "dir.x/name" the whole text is
    // kept.
    qsizetype end = dot > slash ? dot : name.size();

    QStringList values; // right to left
    for (qsizetype s = 0; s < mask.Separators.size(); ++s) {
        const QString& separator = mask.Separators[s];
        if (separator.size() > end) continue;
        // Searching from end minus the separator's length finds the rightmost occurrence that ends
        // at or before end.
        const qsizetype at = name.lastIndexOf(separator, end - separator.size(), Qt::CaseInsensitive);
        if (at < 0) continue;
        // Text after the last placeholder is a fixed suffix: it ends the name, it holds no value.
        if (!(s == 0 && mask.TrailingText))
            values.append(name.mid(at + separator.size(), end - at - separator.size()));
        // Later separators are searched only to the left of this one.
        end = at;
    }
    if (end > 0) {
        const QString first = name.left(end);
        // With no "/", lastIndexOf gives -1, so mid(0) keeps the whole text.
        values.append(first.mid(first.lastIndexOf(u'/') + 1));
    }

    std::array<std::optional<QString>, kMaskFieldCount> fields;
    // Surplus values or placeholders on either side are ignored.
    for (std::size_t j = 0; j < mask.Placeholders.size() && j < std::size_t(values.size()); ++j) {
        const int field = mask.Placeholders[j];
        // %0 and out-of-range numbers leave their value unused.
        if (field > mfSkip && field < kMaskFieldCount) fields[std::size_t(field)] = values[qsizetype(j)];
    }
    return fields;
}
