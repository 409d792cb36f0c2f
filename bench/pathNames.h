#pragma once

#include <QString>

#include <random>

namespace bench
{

/// A path as a photo collection names them: drive, nested folders, mixed case, some accented names.
inline QString realisticPath(std::mt19937 &random)
{
    static const QStringList folders{"Pictures",
        "Holidays",
        "Été 2019",
        "Familie",
        "Ålesund",
        "camera",
        "DCIM",
        "100CANON",
        "Weddings",
        "Café Olé",
        "Señora",
        "zoo",
        "Xmas",
        "Garden",
        "Œuvres",
        "Mañana",
        "backup"};
    static const QStringList stems{"IMG_", "dsc", "Photo ", "Scan", "Élodie ", "birthday-", "P", "Ärger ", "Zürich "};
    static const QStringList endings{".jpg", ".JPG", ".gif", ".bmp", ".Jpg"};
    std::uniform_int_distribution<int> depth(1, 4);
    QString path = QStringLiteral("C:\\Users\\Me");
    for (int d = depth(random); d > 0; --d)
        path += u'\\' + folders[int(random() % folders.size())];
    path += u'\\' + stems[int(random() % stems.size())] + QString::number(random() % 10000)
        + endings[int(random() % endings.size())];
    return path;
}

} // namespace bench
