// Where the pages of a book end up when a selection of them is moved to a drop position or deleted.
#pragma once

#include <algorithm>
#include <vector>

// The new index of the page at index after the pages at sortedSelection (ascending, distinct)
// were moved to stand together, in order, where the page at insertIndex stood before the move
// (insertIndex may equal the page count). Pages in front of the drop position that were not
// moved keep their order before the moved block; the others follow it.
inline int MovedPageIndex(int index, const std::vector<int> &sortedSelection, int insertIndex)
{
    const auto first = sortedSelection.begin();
    const auto selectedBefore = [&](int i) { return int(std::lower_bound(first, sortedSelection.end(), i) - first); };
    const auto rank = std::lower_bound(first, sortedSelection.end(), index);
    if (rank != sortedSelection.end() && *rank == index)
        return insertIndex - selectedBefore(insertIndex) + int(rank - first);
    if (index < insertIndex)
        return index - selectedBefore(index);
    return index - selectedBefore(index) + int(sortedSelection.size());
}

// The new index of the page at current after the pages at sortedSelection (ascending, distinct) of
// count pages were deleted: the same page when it stays; when it goes, the first page after it that
// stays, else the last page left; 0 when no page is left.
inline int PageIndexAfterDeletion(int current, const std::vector<int> &sortedSelection, int count)
{
    const int deletedBefore =
        int(std::lower_bound(sortedSelection.begin(), sortedSelection.end(), current) - sortedSelection.begin());
    const int left = count - int(sortedSelection.size());
    return std::max(0, std::min(current - deletedBefore, left - 1));
}
