// Page addresses in the URL, and the book's paths and link addresses.

// Page address in the URL: "#page=5" (also "#/page/5", "#5" and "?page=5").
export function pageFromAddress(hash, search) {
    const h = (hash || '').replace(/^#\/?/, '');
    let m = /^(?:page[=/])?(\d+)\/?$/.exec(h) || /(?:^|&)page=(\d+)(?:&|$)/.exec(h);
    if (!m) {
        m = /[?&]page=(\d+)(?:&|$)/.exec(search || '');
    }
    return m ? Number(m[1]) : 0;
}

// The page a link address names inside this book ("#page=5", "#5"), or 0 for any other address.
export function internalPageOfUrl(url) {
    const text = String(url || '').trim();
    return text[0] === '#' ? pageFromAddress(text, '') : 0;
}

export function addressOfPage(page) {
    return '#page=' + page;
}

// Mobile page images and other book paths are relative to the files folder.
export function joinPath(base, path) {
    if (!path || /^[a-z][a-z0-9+.-]*:/i.test(path) || path[0] === '/') {
        return path;
    }
    return base + path.replace(/^\.\//, '');
}

export function isWebAddress(text) {
    return /^(https?|ftp):\/\//i.test(text || '');
}

// A link target the viewer may open: web and mail addresses and relative files,
// never script addresses.
export function safeUrl(text) {
    const t = (text || '').trim();
    if (!t || /^(javascript|data|vbscript):/i.test(t.replace(/\s+/g, ''))) {
        return '';
    }
    if (/^www\./i.test(t)) {
        return 'http://' + t;
    }
    return t;
}
