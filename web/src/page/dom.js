// Building the viewer's nodes: elements with their classes and attributes, and the icons of its
// buttons.

export const ICONS = {
    bookmarks: 'M6 3h12v18l-6-4-6 4z',
    toc: 'M4 6h16M4 12h16M4 18h16',
    thumbnail: 'M4 4h6v6H4zM14 4h6v6h-6zM4 14h6v6H4zM14 14h6v6h-6z',
    print: 'M6 9V3h12v6M6 18H4v-9h16v9h-2M6 14h12v7H6z',
    download: 'M12 3v12M7 10l5 5 5-5M4 20h16',
    music: 'M9 18V5l11-2v13M9 18a3 3 0 1 1-6 0 3 3 0 0 1 6 0zM20 16a3 3 0 1 1-6 0 3 3 0 0 1 6 0z',
    mute: 'M4 9h4l5-4v14l-5-4H4zM16 9l5 6M21 9l-5 6',
    share: 'M18 8a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM6 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM18 22a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM8.6 13.5l6.8 4M15.4 6.5l-6.8 4',
    zoomin: 'M11 4a7 7 0 1 0 0 14 7 7 0 0 0 0-14zM21 21l-5-5M8 11h6M11 8v6',
    zoomout: 'M11 4a7 7 0 1 0 0 14 7 7 0 0 0 0-14zM21 21l-5-5M8 11h6',
    search: 'M11 4a7 7 0 1 0 0 14 7 7 0 0 0 0-14zM21 21l-5-5',
    fullscreen: 'M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5',
    exitfullscreen: 'M9 4v5H4M15 4v5h5M9 20v-5H4M15 20v-5h5',
    firstpage: 'M6 5v14M18 5l-9 7 9 7z',
    previous: 'M16 5l-9 7 9 7z',
    play: 'M7 4l13 8-13 8z',
    stop: 'M6 6h12v12H6z',
    next: 'M8 5l9 7-9 7z',
    lastpage: 'M18 5v14M6 5l9 7-9 7z',
    close: 'M6 6l12 12M18 6L6 18',
    more: 'M5 12h.01M12 12h.01M19 12h.01'
};

const SVG_NS = 'http://www.w3.org/2000/svg';

// A new element of tag with className and attrs (name -> value).
export function el(tag, className, attrs) {
    const node = document.createElement(tag);
    if (className) {
        node.className = className;
    }
    if (attrs) {
        Object.keys(attrs).forEach(function (k) { node.setAttribute(k, attrs[k]); });
    }
    return node;
}

// The icon of name (one of ICONS) as an SVG element.
export function icon(name) {
    const svg = document.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('viewBox', '0 0 24 24');
    svg.setAttribute('aria-hidden', 'true');
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', ICONS[name] || ICONS.close);
    svg.appendChild(path);
    return svg;
}

// Whether a control can hold the keyboard focus as it stands: in the document, shown and enabled.
export function canHoldFocus(node) {
    return !!node && node.isConnected && !node.disabled && !node.closest('[hidden]') && node.getClientRects().length > 0;
}
