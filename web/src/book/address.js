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
    const text = browserAddress(url).trim();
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

// An address as the browser's URL parser reads it: control characters and spaces (U+0000 to U+0020)
// dropped from both ends, tabs and line breaks dropped inside. Whatever is checked of an address is
// checked on this, since this is what the browser opens.
export function browserAddress(text) {
    // eslint-disable-next-line no-control-regex
    return String(text == null ? '' : text).replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '');
}

// The parameters of a mail address a mail program may be handed: the others (attach=, which some
// mail programs take as a local file to attach) are left out.
const MAIL_PARAMETERS = ['subject', 'body', 'cc', 'bcc', 'to'];

// A mail address ("mailto:...") with its recipients and only the parameters a mail may carry.
export function mailAddress(text) {
    const t = browserAddress(text).replace(/#.*$/, '');
    const query = t.indexOf('?');
    const recipients = query < 0 ? t : t.slice(0, query);
    const kept = query < 0 ? [] : t.slice(query + 1).split('&').filter(function (pair) {
        let name = pair.split('=')[0];
        try {
            name = decodeURIComponent(name);
        } catch {
            return false;
        }
        return MAIL_PARAMETERS.includes(name.trim().toLowerCase());
    });
    return recipients + (kept.length ? '?' + kept.join('&') : '');
}

// A link target the viewer may open: web and mail addresses and relative files, never script
// addresses, read as the browser will read them.
export function safeUrl(text) {
    const t = browserAddress(text).trim();
    if (!t || /^(javascript|data|vbscript):/i.test(t.replace(/\s+/g, ''))) {
        return '';
    }
    if (/^mailto:/i.test(t)) {
        return mailAddress(t);
    }
    if (/^www\./i.test(t)) {
        return 'http://' + t;
    }
    return t;
}
