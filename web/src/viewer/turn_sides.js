// Which pages a turn moves and uncovers, worked out from the view state alone (book, spreads, open
// view, one page or two): the turning and the curl made ready ahead both ask it.
import * as B from '../swfaddress.js';

// The page that turns on a move forwards or back to view `to`: the sheet that must be free to turn.
export function turningPage(state, forward, to) {
    const ltr = state.book.ltr;
    const from = B.sidesOf(state.currentPages(), ltr, state.double, state.view === 0);
    if (!state.double) {
        return forward ? from.single : B.sidesOf(state.spreads()[to], ltr, false, false).single;
    }
    return forward ? from[ltr ? 'right' : 'left'] : from[ltr ? 'left' : 'right'];
}

// What a turn from the open view to view `to` shows: the turning sheet's front and back (page
// indexes; null or undefined for none), the side it lies on (leafSide) and its hinge, the page it
// uncovers there (under) and whether it is stiff. A page curls, a stiff page (a hard cover) turns
// flat as a card on its hinge.
export function turnSides(state, to) {
    const ltr = state.book.ltr;
    const spreads = state.spreads();
    const view = state.view;
    const forward = to > view;
    const from = B.sidesOf(spreads[view], ltr, state.double, view === 0);
    const dest = B.sidesOf(spreads[to], ltr, state.double, to === 0);
    const sides = { to: to, forward: forward, from: from, dest: dest };
    if (state.double) {
        sides.leafSide = forward === ltr ? 'right' : 'left';
        sides.stays = sides.leafSide === 'right' ? 'left' : 'right';
        sides.front = from[sides.leafSide];
        sides.back = dest[sides.stays];
        sides.under = dest[sides.leafSide];
        sides.hinge = sides.leafSide === 'right' ? 'left' : 'right';
        sides.reverse = false;
    } else {
        // Back in a single view, the page before comes down over the open one.
        sides.leafSide = 'left';
        sides.hinge = ltr ? 'left' : 'right';
        sides.front = forward ? from.single : dest.single;
        sides.back = null;
        sides.under = forward ? dest.single : from.single;
        sides.reverse = !forward;
    }
    sides.stiff = [sides.front, sides.back].some((p) => p !== null && p !== undefined && state.book.pages[p].stiff);
    return sides;
}

// Puts the pages on the two sides of a turning sheet (either may be missing) into the boxes
// that show them.
export function showSides(front, back, frontNode, backNode) {
    front.replaceChildren.apply(front, frontNode ? [frontNode] : []);
    back.replaceChildren.apply(back, backNode ? [backNode] : []);
}
