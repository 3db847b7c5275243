// Where the pages of a book end up when a selection of them is moved to a drop position.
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
