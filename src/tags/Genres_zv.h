#pragma once
// The 148 genre names of the ID3v1 genre byte (the standard list with the Winamp extensions),
// IDs 0-147. The library's genre table and the ID3v1 writer use the same names in this order.
//
// Thread-safe (constant data).

#include <QString>
#include <QStringList>

/// The names by ID: ID3Genres()[17] is "Rock".
const QStringList& ID3Genres();
/// The ID of the first name equal to name without regard to case, or -1.
int ID3GenreIndex(const QString& name);
