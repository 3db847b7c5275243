// Reading the book's files from the page: over http, or from the bookdata.js script the
// publishing writes beside them for a book opened from disk.
import * as B from '../swfaddress.js';

// Runs the script at url once it is loaded; rejects when it cannot be.
export function loadScript(url) {
    return new Promise(function (resolve, reject) {
        const script = document.createElement('script');
        script.src = url;
        script.onload = resolve;
        script.onerror = function () { reject(new Error(url + ' cannot be loaded')); };
        document.head.appendChild(script);
    });
}

// The bytes of a file of the book, or null when it is missing or cannot be read.
// Opened straight from disk, the browser refuses requests for the book's files (and says so
// on the console for each): the publishing also writes them into one script beside them
// (bookdata.js), which is loaded with a script tag and read instead of asking at all.
// bundleBase is the folder holding it.
let bundleBase = '';
let bundle = null;

// Sets the folder that holds bookdata.js: the book's files folder.
export function setBundleBase(base) {
    bundleBase = base;
}

function loadBundle() {
    if (!bundle) {
        bundle = loadScript(bundleBase + 'bookdata.js').then(function () { return window.TovexBookData || null; },
            function () { return null; });
    }
    return bundle;
}

async function fromBundle(url) {
    const data = await loadBundle();
    const root = new URL(bundleBase, location.href).href;
    const wanted = new URL(url, location.href).href;
    if (!data || !wanted.startsWith(root)) {
        return null;
    }
    const text = data[decodeURI(wanted.slice(root.length))];
    return typeof text === 'string' ? B.bytesOfBase64(text) : null;
}

// The answer for url that index.html asked for before the viewer's scripts had arrived (its
// window.TovexEarly: promises of responses, or of null when the request failed, by address),
// taken once; null when it asked for nothing there.
function takeEarly(url) {
    const early = typeof window === 'undefined' ? null : window.TovexEarly;
    if (!early) {
        return null;
    }
    const address = new URL(url, location.href).href;
    const answer = early[address] || null;
    delete early[address];
    return answer;
}

// The bytes of a response's body. onPart(bytes so far) is called after each part that leaves
// some of it still to come (when the length is not told, once the next part is in), until it
// answers true (it has what it wanted).
async function bodyOf(response, onPart) {
    if (!onPart || !response.body) {
        return new Uint8Array(await response.arrayBuffer());
    }
    const length = Number(response.headers.get('Content-Length')) || Infinity;
    const reader = response.body.getReader();
    const parts = [];
    let received = 0;
    let wanting = true;
    const joined = (count) => {
        const bytes = new Uint8Array(parts.slice(0, count).reduce((sum, part) => sum + part.length, 0));
        parts.slice(0, count).reduce((at, part) => { bytes.set(part, at); return at + part.length; }, 0);
        return bytes;
    };
    for (;;) {
        const part = await reader.read();
        if (part.done) {
            return joined(parts.length);
        }
        parts.push(part.value);
        received += part.value.length;
        if (wanting && received < length) {
            const known = length === Infinity ? parts.length - 1 : parts.length;
            wanting = known === 0 || !onPart(joined(known));
        }
    }
}

// onPart, when given, is called with the bytes so far while a file comes in over http.
export async function fetchOptional(url, onPart) {
    if (location.protocol === 'file:') {
        return fromBundle(url);
    }
    try {
        const response = (await takeEarly(url)) || await fetch(url, { cache: 'no-cache' });
        if (response.ok) {
            return await bodyOf(response, onPart);
        }
    } catch {
        // offline
    }
    return null;
}

// Whether the picture at url loads.
export function probeImage(url) {
    return new Promise(function (resolve) {
        const img = new Image();
        img.onload = function () { resolve(true); };
        img.onerror = function () { resolve(false); };
        img.src = url;
    });
}
