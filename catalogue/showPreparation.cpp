// A show's preparation: the folder list and the listing under their limits, the ordering.
#include "showPreparation.h"

#include "PreparationProgress.h"
#include "ShowChoices.h"
#include "modFileNames.h"
#include "platform/MessageBoxes.h"
#include "platform/Services.h"
#include "platform/Yield.h"
#include "platform/session/MousePointer.h"

#include <QLocale>

#include <algorithm>
#include <numeric>
#include <vector>

namespace showPreparation
{

namespace
{

const QString pleaseWait = QStringLiteral("Please Wait\r\n");

std::int32_t gatherFolders(platform::Services &services,
    PreparationProgress &progress,
    const ShowChoices &choices,
    modSubDirectories::FolderWalk &folders,
    const QString &rootFolder)
{
    progress.setPhase(pleaseWait + QStringLiteral("Getting Directories"));
    progress.setBarVisible(false);
    services.mousePointer.set(platform::Pointer::Hourglass);
    services.yield();

    std::int32_t folderTotal = 1;
    if (choices.subFolders() != 0)
        folderTotal = modSubDirectories::getSubDirectories(services, folders, rootFolder);
    else
        folders.folderList[0] = rootFolder;

    services.mousePointer.set(platform::Pointer::Default);
    if (folders.overflowed) {
        services.messageBoxes.show(QStringLiteral("There were more than %1 folders found.  Only the first %1 of them "
                                                  "will be searched for images.")
                                       .arg(modSubDirectories::folderSlots - 1),
            QStringLiteral("%1 Folders").arg(modSubDirectories::folderSlots - 1),
            platform::MessageIcon::Information);
    }
    return folderTotal;
}

} // namespace

Listed listPictures(platform::Services &services,
    PreparationProgress &progress,
    const ShowChoices &choices,
    modSubDirectories::FolderWalk &folders,
    const QString &rootFolder,
    pictureList::PictureArray &pictures)
{
    const std::int32_t folderTotal = gatherFolders(services, progress, choices, folders, rootFolder);
    progress.setBarVisible(true);
    progress.setPhase(pleaseWait + QStringLiteral("Loading Images..."));
    progress.setBarMaximum(folderTotal);
    progress.setBarValue(0);
    progress.setCancelEnabled(true);
    services.yield();

    std::int32_t count = 0;
    for (std::int32_t i = 0; i < folderTotal; ++i) {
        QString folder = folders.folderList[i];
        modFileNames::setTrailingBackslash(folder, QStringLiteral("\\"));
        progress.setBarValue(progress.barValue() + 1);
        services.yield();
        if (services.flags.cancelRequested) {
            progress.finish();
            return {Outcome::Cancelled, count};
        }
        services.yield();
        if (pictureList::listPictures(services.fileSystem, folder, pictures, count)
            == pictureList::Listing::LimitReached) {
            services.messageBoxes.show(QStringLiteral("There were more than 2000 images found.  Only 2000 of them will "
                                                      "be in the slideshow."),
                QStringLiteral("2000 Images"),
                platform::MessageIcon::Information);
            break;
        }
    }
    return {count > 0 ? Outcome::Ready : Outcome::Empty, count};
}

QCollator pathCollator()
{
    QLocale locale;
    // The C (POSIX) locale names no language, and its sort keys ignore the case setting: the root collation, which
    // English uses untailored, stands in for it.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

SortKeys sortKeys(const pictureList::PictureArray &theArray, std::int32_t arrSize)
{
    const QCollator collator = pathCollator();
    SortKeys keys;
    keys.reserve(std::size_t(std::max(arrSize, 0)));
    for (std::int32_t k = 0; k < arrSize; ++k)
        keys.push_back(collator.sortKey(theArray[k]));
    return keys;
}

std::int32_t positionBeforeOrdering(const SortKeys &keys, std::int32_t position)
{
    const auto size = std::int32_t(keys.size());
    if (position < 0 || position >= size)
        return -1;
    std::vector<std::int32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Equal paths by their place in the list, as the sort's first pass takes them.
    const auto before = [&](std::int32_t a, std::int32_t b) {
        const int compared = keys[std::size_t(a)].compare(keys[std::size_t(b)]);
        return compared < 0 || (compared == 0 && a < b);
    };
    const auto nth = order.begin() + position;
    std::nth_element(order.begin(), nth, order.end(), before);
    return *nth;
}

Outcome orderPictures(platform::Services &services,
    PreparationProgress &progress,
    pictureList::PictureArray &theArray,
    std::int32_t arrSize,
    SortKeys keys)
{
    progress.setPhase(pleaseWait + QStringLiteral("Sorting Pictures..."));
    progress.setBarMinimum(0);
    progress.setBarValue(progress.barMinimum());
    progress.setBarMaximum(std::max(arrSize - 1, 1)); // a range of 0 would show a busy bar
    progress.setCancelEnabled(true);
    services.yield();

    // One sort key per entry, exchanged along with it: a locale-aware comparison of the texts themselves for each
    // of the two million comparisons would cost far more than the sort.
    if (keys.size() != std::size_t(std::max(arrSize, 0)))
        keys = sortKeys(theArray, arrSize);

    const bool &cancelRequested = services.flags.cancelRequested;
    platform::Yield &yield = services.yield;
    const bool finished = selectionSort(
        arrSize,
        [&](std::int32_t a, std::int32_t b) {
            return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0;
        },
        [&](std::int32_t a, std::int32_t b) {
            modConvienient::swapValues(theArray[a], theArray[b]);
            modConvienient::swapValues(keys[std::size_t(a)], keys[std::size_t(b)]);
        },
        [&] {
            // The flag changes only inside a yield; reading it costs next to nothing.
            if (cancelRequested)
                return false;
            yield.inTightLoop();
            return true;
        },
        [&](std::int32_t passes) {
            progress.setBarValue(passes);
            yield();
        });
    return finished ? Outcome::Ready : Outcome::Cancelled;
}

} // namespace showPreparation
