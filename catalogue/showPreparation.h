// A show's preparation: the folder list, the listing under its limits, the ordering, with yields and cancel.
#pragma once

#include "catalogue/modConvienient.h"
#include "catalogue/modSubDirectories.h"
#include "catalogue/pictureList.h"

#include <QCollator>
#include <QString>

#include <cstdint>
#include <vector>

class PreparationProgress;
class ShowChoices;

namespace platform
{
struct Services;
}

/// A show's preparation under the progress window: the folder list, the listing of its pictures and their order.
namespace showPreparation
{

enum class Outcome {
    /// Pictures are listed (or ordered) and the show can start.
    Ready,
    /// The user cancelled; the progress window is closed when the listing saw it.
    Cancelled,
    /// Not a picture was found.
    Empty,
};

struct Listed {
    Outcome outcome = Outcome::Empty;
    /// Pictures at positions 0 to picCount - 1 of the list.
    std::int32_t picCount = 0;
};

/// Gathers the folders to list (rootFolder alone, or the walk beneath it when the choices ask for subfolders) under
/// "Getting Directories", then lists their pictures under "Loading Images..." with the Cancel button live: a cancel
/// is honoured at the start of each folder, and closes the progress window. rootFolder ends in a backslash. Says
/// so by message when the walk or the picture list is full.
[[nodiscard]] Listed listPictures(platform::Services &services,
    PreparationProgress &progress,
    const ShowChoices &choices,
    modSubDirectories::FolderWalk &folders,
    const QString &rootFolder,
    pictureList::PictureArray &pictures);

/// The comparison of the ordering: the user's locale (the root collation for the C locale), letter case ignored.
[[nodiscard]] QCollator pathCollator();

/// The selection sort of positions 0 to size - 1: less(a, b) tells whether position a sorts strictly before b,
/// exchange(a, b) swaps two positions (on every pass, also a position with itself). afterComparison() runs after
/// every comparison and returns false to stop the sort at once (the result is then false); afterPass(i) runs after
/// each pass with the number of passes done. Inline, as it runs two million times for a full list.
template <typename Less, typename Exchange, typename AfterComparison, typename AfterPass>
bool selectionSort(
    std::int32_t size, Less less, Exchange exchange, AfterComparison afterComparison, AfterPass afterPass)
{
    for (std::int32_t i = 0; i < size - 1;) {
        std::int32_t m = i;
        for (std::int32_t j = i + 1; j < size;) {
            if (less(j, m))
                m = j;
            modConvienient::increment(j);
            if (!afterComparison())
                return false;
        }
        exchange(m, i);
        modConvienient::increment(i);
        afterPass(i);
    }
    return true;
}

/// The ordering's sort key of each of positions 0 to arrSize - 1 of the list, in the list's order.
using SortKeys = std::vector<QCollatorSortKey>;
[[nodiscard]] SortKeys sortKeys(const pictureList::PictureArray &theArray, std::int32_t arrSize);

/// The position in the unordered list (of the given sort keys) of the entry that the ordering puts at position:
/// known before the sort, so that its picture can be decoded meanwhile. Exact for position 0 (the sort's first pass
/// takes the first of the smallest); for a later one exact while no two paths compare equal. -1 when position is
/// outside the list.
[[nodiscard]] std::int32_t positionBeforeOrdering(const SortKeys &keys, std::int32_t position);

/// Orders positions 0 to arrSize - 1 of the list by path under "Sorting Pictures...", yielding after every
/// comparison; the bar shows the passes done. keys are the list's from sortKeys when made already; none (or any
/// others) are made here. Returns Cancelled, with the list partly ordered, when the cancel flag is seen after a
/// comparison; Ready otherwise (also for fewer than two entries, which need no comparison).
[[nodiscard]] Outcome orderPictures(platform::Services &services,
    PreparationProgress &progress,
    pictureList::PictureArray &theArray,
    std::int32_t arrSize,
    SortKeys keys = {});

} // namespace showPreparation
